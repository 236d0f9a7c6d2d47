// Building and writing the PJL requests. Every write to the port goes
// through the port monitor below, under the port's I/O lock.
#include "monitor/pjl_requests.h"

#include <cstring>

#include "monitor/language_monitor.h"

namespace {

// Appends the texts in order; 0 when they do not fit.
DWORD Join(BYTE* pBuf, DWORD cbBuf, std::initializer_list<const char*> texts) {
  DWORD n = 0;
  for (const char* psz : texts) {
    const DWORD cch = DWORD(std::strlen(psz));
    // n never exceeds cbBuf, so the subtraction cannot wrap. With cbBuf 10 and n 8, a text of 3
    // finds room for 2 and the join gives 0, though earlier texts are already in the buffer. No
    // terminator is written or counted.
    if (cbBuf - n < cch) return 0;
    std::memcpy(pBuf + n, psz, cch);
    n += cch;
  }
  return n;
}

}  // namespace

// Equal arguments give equal bytes. SendPjlStatusRequest depends on this: it builds the request
// anew on each call and goes on from a byte offset into it.
DWORD BuildPjlStatusRequest(DWORD dwMode, BOOL bDinquire, BYTE* pBuf, DWORD cbBuf) {
  const char* pszDinquire = bDinquire ? PJL_DINQUIRE_DCS : "";
  switch (dwMode) {
    case 1:
      return Join(pBuf, cbBuf, {PJL_UEL, PJL_USTATUS_DEVICE_ON, PJL_INFO_STATUS, pszDinquire, PJL_UEL});
    case 2:
      return Join(pBuf, cbBuf, {PJL_UEL, PJL_USTATUS_ZEBDEVICE_ON, PJL_INFO_ZEBSTATUS, pszDinquire, PJL_UEL});
    default:
      return Join(pBuf, cbBuf, {PJL_UEL, pszDinquire, PJL_UEL});
  }
}

DWORD BuildPjlStatusPoll(DWORD dwMode, BYTE* pBuf, DWORD cbBuf) {
  return Join(pBuf, cbBuf, {PJL_UEL, dwMode == 1 ? PJL_INFO_STATUS : PJL_INFO_ZEBSTATUS, PJL_UEL});
}

// *pcbWritten holds the bytes taken on failure too, and never more than cb, so a caller can add it
// to an offset into its buffer.
BOOL WritePortBytes(PortContext* pPort, const BYTE* pData, DWORD cb, DWORD* pcbWritten) {
  *pcbWritten = 0;
  if (!pPort->LowerMonitor.pfnWritePort) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  DWORD cbWritten = 0;
  const BOOL bOk = pPort->LowerMonitor.pfnWritePort(pPort->hPort, const_cast<BYTE*>(pData), cb, &cbWritten);
  *pcbWritten = cbWritten > cb ? cb : cbWritten;
  if (!bOk) return FALSE;
  if (*pcbWritten == cb) return TRUE;
  SetLastError(ERROR_IO_DEVICE);  // taken in part: not an error of the port monitor's
  return FALSE;
}

BOOL SendPjlStatusRequest(PortContext* pPort) {
  BYTE abRequest[PJL_REQUEST_MAX];
  const DWORD cb =
      BuildPjlStatusRequest(pPort->dwStatusRequestMode, pPort->dwAdjustDCS != 0, abRequest, sizeof abRequest);
  EnterCriticalSection(&pPort->csPortIo);
  // A request cut short is resumed, not repeated: if 40 of 60 bytes went out, the next call writes
  // the last 20 from offset 40. Once all are written, further calls send nothing and give TRUE.
  BOOL bComplete = pPort->cbRequestWritten >= cb;
  if (!bComplete) {
    DWORD cbWritten = 0;
    bComplete =
        WritePortBytes(pPort, abRequest + pPort->cbRequestWritten, cb - pPort->cbRequestWritten, &cbWritten);
    // Counted even when the write failed, or the bytes already taken would be sent twice.
    pPort->cbRequestWritten += cbWritten;
  }
  LeaveCriticalSection(&pPort->csPortIo);
  return bComplete;
}

// Unlike the status request, a poll keeps no progress: each call writes the whole text from its
// first byte.
BOOL SendPjlStatusPoll(PortContext* pPort) {
  BYTE abPoll[PJL_REQUEST_MAX];
  const DWORD cb = BuildPjlStatusPoll(pPort->dwStatusRequestMode, abPoll, sizeof abPoll);
  EnterCriticalSection(&pPort->csPortIo);
  DWORD cbWritten = 0;
  const BOOL bComplete = WritePortBytes(pPort, abPoll, cb, &cbWritten);
  LeaveCriticalSection(&pPort->csPortIo);
  return bComplete;
}
