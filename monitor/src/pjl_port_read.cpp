// Port reads: chunked, completed to the form feed, and waited for.
#include "monitor/pjl_port_read.h"

#include "monitor/device_id.h"
#include "monitor/language_monitor.h"
#include "monitor/port_controls.h"

namespace {

// Reads printer replies through the lower monitor in three layers. ReadPortChunked fetches what is
// there now, ReadPortReply reads on until a PJL reply ends in a form feed, and
// ReadReplyWithTimeout repeats that until something arrives. The lower two return 0 or an error
// code, while the top one returns a BOOL and sets the last error.
const DWORD kReReadInterval = 200;
const DWORD kReReadLimit = 10000;

BOOL SpeaksPjl(const PortContext* pPort) {
  return (pPort->dwLanguages & LANG_PJL) ? TRUE : FALSE;
}

}  // namespace

// Bytes that arrived before a failed read are still counted in *pcbRead, so an error can come with
// data.
DWORD ReadPortChunked(PortContext* pPort, BYTE* pBuf, DWORD cbBuf, DWORD* pcbRead) {
  *pcbRead = 0;
  DWORD dwError = 0;
  if (!IsUsbDataAvailable(pPort, &dwError)) return dwError;
  if (!pPort->LowerMonitor.pfnReadPort) return ERROR_INVALID_FUNCTION;
  const DWORD cbChunk = pPort->cbReadChunk ? pPort->cbReadChunk : 4096;
  DWORD cbTotal = 0;
  while (cbTotal < cbBuf) {
    // A 10000-byte buffer with 4096-byte chunks is asked for as 4096, 4096 and 1808.
    const DWORD cbAsk = cbBuf - cbTotal < cbChunk ? cbBuf - cbTotal : cbChunk;
    DWORD cbGot = 0;
    if (!pPort->LowerMonitor.pfnReadPort(pPort->hPort, pBuf + cbTotal, cbAsk, &cbGot)) {
      dwError = GetLastError();
      *pcbRead = cbTotal;
      return dwError ? dwError : ERROR_READ_FAULT;
    }
    // A count above what was asked is cut down, so the total cannot pass the end of the buffer.
    cbTotal += cbGot > cbAsk ? cbAsk : cbGot;
    if (cbGot < cbAsk) break;
  }
  *pcbRead = cbTotal;
  // Silence from a parallel printer that is off or unplugged is no reply.
  if (cbTotal == 0 && !IsLptPrinterPresent(pPort)) return ERROR_DEVICE_NOT_CONNECTED;
  return 0;
}

DWORD ReadPortReply(PortContext* pPort, BYTE* pBuf, DWORD cbBuf, DWORD* pcbRead) {
  DWORD cbTotal = 0;
  const DWORD dwError = ReadPortChunked(pPort, pBuf, cbBuf, &cbTotal);
  *pcbRead = cbTotal;
  if (dwError) return dwError;
  if (cbTotal == 0 || cbTotal >= cbBuf || !SpeaksPjl(pPort) || pBuf[cbTotal - 1] == '\f') return 0;
  const DWORD dwStart = GetTickCount();
  // cbTotal is at least 1 here, so the index holds. Errors of the repeated reads are ignored: what
  // has arrived is kept, and the reply counts as read even without its form feed.
  while (pBuf[cbTotal - 1] != '\f' && cbTotal < cbBuf && GetTickCount() - dwStart < kReReadLimit) {
    Sleep(kReReadInterval);
    DWORD cbMore = 0;
    ReadPortChunked(pPort, pBuf + cbTotal, cbBuf - cbTotal, &cbMore);
    cbTotal += cbMore;
  }
  *pcbRead = cbTotal;
  return 0;
}

// A time-out is no error: it gives TRUE with *pcbRead 0, so callers must look at the count. With
// dwTimeout 0 one read is still made.
BOOL ReadReplyWithTimeout(PortContext* pPort, BYTE* pBuf, DWORD cbBuf, DWORD* pcbRead, DWORD dwTimeout) {
  *pcbRead = 0;
  if (!PortHasFlags(pPort, LMF_PORT_OPEN)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD dwStart = GetTickCount();
  for (;;) {
    const DWORD dwError = ReadPortReply(pPort, pBuf, cbBuf, pcbRead);
    if (dwError) {
      SetLastError(dwError);
      return FALSE;
    }
    if (*pcbRead || GetTickCount() - dwStart >= dwTimeout) return TRUE;
    Sleep(1);
  }
}
