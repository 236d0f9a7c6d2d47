// The memory queries: INFO CONFIG / INFO MEMORY, the answer found behind
// the echo of the question.
#include "monitor/pjl_memory.h"

#include <cstring>

#include "monitor/job_path.h"
#include "monitor/language_monitor.h"
#include "monitor/pjl_port_read.h"
#include "monitor/pjl_requests.h"
#include "monitor/pjl_status.h"

namespace {

// Asks the printer for a memory figure in PJL and picks the number out of the reply. Both public
// queries run through QueryMemory, which holds csPortIo while it writes the question and reads
// until FindPjlMemoryAnswer succeeds, a read fails or the time is up. Printer status that arrives
// in the same replies is kept aside and applied after the port is released. PJL_MEMORY_UNKNOWN
// stands for a query that got no usable answer.
const DWORD kFirstReadDelay = 100;
const DWORD kReadTimeout = 10000;
const DWORD kQueryLimit = 20000;
const DWORD kMaxDigits = 10;

BOOL StartsWith(const BYTE* p, DWORD cb, LPCSTR psz) {
  const DWORD cch = DWORD(std::strlen(psz));
  return cb >= cch && std::memcmp(p, psz, cch) == 0;
}

// The digits up to the carriage return; none is 0.
BOOL ParseValue(const BYTE* p, DWORD cb, DWORD* pValue) {
  ULONGLONG v = 0;
  DWORD i = 0;
  for (; i < cb && p[i] >= '0' && p[i] <= '9'; ++i) {
    if (i == kMaxDigits) return FALSE;
    v = v * 10 + (p[i] - '0');
  }
  // Digits that run to the end of the data may be a number cut short, so the carriage return is
  // required. The largest value accepted is 4294967294.
  if (i == cb || p[i] != '\r' || v > 0xFFFFFFFEull) return FALSE;
  *pValue = DWORD(v);
  return TRUE;
}

DWORD QueryMemory(PortContext* pPort, LPCSTR pszQuestion, LPCSTR pszKey) {
  if (!pPort->abReadBuffer) return PJL_MEMORY_UNKNOWN;
  // One block holds two replies: one to parse into and one with the last status that parsed. A
  // failed parse thus cannot spoil a good one.
  PjlReply* pStatus = static_cast<PjlReply*>(HeapAlloc(GetProcessHeap(), 0, 2 * sizeof(PjlReply)));
  if (!pStatus) return PJL_MEMORY_UNKNOWN;
  PjlReply* pLatest = pStatus;
  PjlReply* pWork = pStatus + 1;
  pLatest->cRecords = 0;

  DWORD dwValue = PJL_MEMORY_UNKNOWN;
  // Held from the question to the answer, so that other users of this lock cannot read the reply
  // or write in between.
  EnterCriticalSection(&pPort->csPortIo);
  DWORD cb = 0;
  // A reset and an INFO line must not land in a document's data.
  if (!IsDocumentDataStarted(pPort) &&
      WritePortBytes(pPort, reinterpret_cast<const BYTE*>(PJL_UEL), PJL_UEL_BYTES, &cb) &&
      WritePortBytes(pPort, reinterpret_cast<const BYTE*>(pszQuestion), DWORD(std::strlen(pszQuestion)),
                     &cb)) {
    const DWORD dwStart = GetTickCount();
    Sleep(kFirstReadDelay);
    BYTE* pBuf = pPort->abReadBuffer;
    DWORD cbRead = 0;
    // TRUE with cbRead 0 means the read timed out in silence; the loop then goes on until
    // kQueryLimit. A port error ends it.
    while (ReadReplyWithTimeout(pPort, pBuf, LM_READ_BUFFER_SIZE, &cbRead, kReadTimeout)) {
      if (cbRead) {
        // Status that came with the answer is applied once the port is free.
        if (ParsePjlStatusReply(pBuf, cbRead, pWork, nullptr, nullptr)) {
          PjlReply* t = pLatest;
          pLatest = pWork;
          pWork = t;
        }
        if (FindPjlMemoryAnswer(pBuf, cbRead, pszQuestion, pszKey, &dwValue)) break;
      }
      // The limit is tested between reads, so a read begun just before 20000 ms still runs for its
      // own time-out.
      if (GetTickCount() - dwStart >= kQueryLimit) break;
      Sleep(kFirstReadDelay);
    }
  }
  LeaveCriticalSection(&pPort->csPortIo);

  if (pLatest->cRecords) UpdateStatusFromRecords(pPort, pLatest);
  // The two pointers may have been swapped, so the block is freed through pStatus, which still
  // holds its start.
  HeapFree(GetProcessHeap(), 0, pStatus);
  return dwValue;
}

}  // namespace

// With the echo "@PJL INFO MEMORY" and the key "TOTAL=", a following line "TOTAL=1048576" ended by
// a carriage return gives 1048576. The first line with the key decides, even if its number is
// refused, and *pValue changes on success alone.
BOOL FindPjlMemoryAnswer(const BYTE* pData, DWORD cbData, LPCSTR pszEcho, LPCSTR pszKey, DWORD* pValue) {
  const DWORD cchEcho = DWORD(std::strlen(pszEcho));
  const DWORD cchKey = DWORD(std::strlen(pszKey));
  DWORD pos = 0;
  while (pos < cbData && !(pData[pos] == '@' && StartsWith(pData + pos, cbData - pos, pszEcho))) ++pos;
  if (pos >= cbData) return FALSE;
  pos += cchEcho;
  // Whole lines until one begins with the key.
  while (pos < cbData) {
    if (StartsWith(pData + pos, cbData - pos, pszKey)) {
      return ParseValue(pData + pos + cchKey, cbData - pos - cchKey, pValue);
    }
    const void* pLf = std::memchr(pData + pos, '\n', cbData - pos);
    // Without a line feed the rest is an unfinished line, and no further line can follow in this
    // data.
    if (!pLf) return FALSE;
    pos = DWORD(static_cast<const BYTE*>(pLf) - pData) + 1;
  }
  return FALSE;
}

DWORD QueryInstalledMemory(PortContext* pPort) {
  return QueryMemory(pPort, PJL_INFO_CONFIG, "MEMORY=");
}

DWORD QueryAvailableMemory(PortContext* pPort) {
  return QueryMemory(pPort, PJL_INFO_MEMORY, "TOTAL=");
}
