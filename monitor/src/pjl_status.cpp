// Replies made status: parsed under the port's I/O lock, applied under
// csMonitor and the port's mutex.
#include "monitor/pjl_status.h"

#include "monitor/device_id.h"
#include "monitor/language_monitor.h"
#include "monitor/pjl_port_read.h"
#include "monitor/pjl_requests.h"
#include "monitor/port_controls.h"
#include "monitor/queue_status.h"
#include "monitor/status_publish.h"
#include "monitor/status_tables.h"

namespace {

const DWORD kNormalJob = 2;

BOOL IsNormalJob(const PortContext* pPort) {
  return pPort->dwJobMode == kNormalJob;
}

// Uses the current status fields, so they must be set before the call. Both callers hold
// csMonitor, which keeps the three values from one status together.
void QueueCurrentStatus(PortContext* pPort) {
  SetQueueStatus(pPort, SelectEffectiveStatusCode(pPort->dwMainCode, pPort->dwSubCode, pPort->dwOnline),
                 pPort->dwOnline);
}

// A status the monitor makes itself: current, in the block and, for a
// normal job, on the queue. Called under csMonitor.
void SetOwnStatus(PortContext* pPort, DWORD dwCode) {
  pPort->dwMainCode = dwCode;
  pPort->dwSubCode = 0;
  pPort->dwOnline = 0;
  PublishStatusWords(pPort, dwCode, 0, 0);
  if (IsNormalJob(pPort)) SetQueueStatus(pPort, dwCode, 0);
}

}  // namespace

// The result is the error of the read, not of the parse. Bytes that arrived before an error are
// still parsed, so pReply->cRecords tells whether there is a status to apply.
DWORD ReadPjlStatusReply(PortContext* pPort, PjlReply* pReply, DWORD* pcbRead) {
  pReply->cRecords = 0;
  *pcbRead = 0;
  if (!pPort->abReadBuffer) return ERROR_NOT_ENOUGH_MEMORY;
  EnterCriticalSection(&pPort->csPortIo);
  const DWORD dwError = ReadPortReply(pPort, pPort->abReadBuffer, LM_READ_BUFFER_SIZE, pcbRead);
  // Parsed before csPortIo is released, because the read buffer belongs to the port and the next
  // read under that lock overwrites it.
  if (*pcbRead) ParsePjlStatusReply(pPort->abReadBuffer, *pcbRead, pReply, nullptr, nullptr);
  LeaveCriticalSection(&pPort->csPortIo);
  return dwError;
}

// FALSE means there was no record, and then none of the outputs is touched. Each output pointer
// may be null.
BOOL ApplyPjlStatusRecords(PortContext* pPort, const PjlReply* pReply, DWORD* pdwOnline, DWORD* pdwMainCode,
                           DWORD* pdwSubCode) {
  if (!pReply || pReply->cRecords == 0) return FALSE;
  const PjlStatusRecord* pLast = &pReply->last;
  const DWORD dwMain = PjlMainCode(pLast);
  const DWORD dwSub = PjlSubCode(pLast);
  const DWORD dwOnline = pLast->dwOnline;

  // A reply without extra codes leaves no stale codes of an earlier one.
  DWORD adwCodes[SHARED_CODE_SLOTS];
  PublishCodeList(pPort, adwCodes, BuildPjlCodeList(pLast, adwCodes, SHARED_CODE_SLOTS));

  EnterCriticalSection(&pPort->pMonitor->csMonitor);
  // The previous codes are filled in only from the second record on, so the count must be tested
  // first. Records 10001 and then 40000 make 40000 current here; a single record is published but
  // leaves the current codes to the caller.
  if (pReply->cRecords >= 2 && (dwMain != pReply->dwPrevMainCode || dwSub != pReply->dwPrevSubCode)) {
    pPort->dwMainCode = dwMain;
    pPort->dwSubCode = dwSub;
    pPort->dwOnline = dwOnline;
  }
  // Stored under csMonitor because UpdateStatusFromRecords passes the port's own dwOnline here.
  if (pdwOnline) *pdwOnline = dwOnline;
  LeaveCriticalSection(&pPort->pMonitor->csMonitor);

  // csMonitor is released here when this is called directly, but still held when the call comes
  // from UpdateStatusFromRecords, which has entered it once more.
  PublishStatusWords(pPort, dwMain, dwSub, dwOnline);
  if (pdwMainCode) *pdwMainCode = dwMain;
  if (pdwSubCode) *pdwSubCode = dwSub;
  return TRUE;
}

BOOL ApplyPjlStatusReply(PortContext* pPort, const BYTE* pData, DWORD cbData, DWORD* pdwOnline,
                         DWORD* pdwMainCode, DWORD* pdwSubCode) {
  // The memory is not zeroed. The parser sets cRecords to 0 before anything else, and the other
  // fields are read only when that count calls for them.
  PjlReply* pReply = static_cast<PjlReply*>(HeapAlloc(GetProcessHeap(), 0, sizeof(PjlReply)));
  if (!pReply) return FALSE;
  ParsePjlStatusReply(pData, cbData, pReply, nullptr, nullptr);
  const BOOL bApplied = ApplyPjlStatusRecords(pPort, pReply, pdwOnline, pdwMainCode, pdwSubCode);
  HeapFree(GetProcessHeap(), 0, pReply);
  return bApplied;
}

// csMonitor is held across the whole exchange and entered again inside ApplyPjlStatusRecords,
// which a critical section allows its own thread. dwOnline is updated by every applied reply,
// while the queue is touched only when the main or sub code changes.
BOOL UpdateStatusFromRecords(PortContext* pPort, const PjlReply* pReply) {
  CRITICAL_SECTION* pcs = &pPort->pMonitor->csMonitor;
  EnterCriticalSection(pcs);
  // Compared with the status before the reply: a reply of two records
  // makes its status current while applied, and it still is a change.
  const DWORD dwOldMain = pPort->dwMainCode, dwOldSub = pPort->dwSubCode;
  DWORD dwMain = 0, dwSub = 0;
  const BOOL bApplied = ApplyPjlStatusRecords(pPort, pReply, &pPort->dwOnline, &dwMain, &dwSub);
  // If the old codes were 10001 and 0 and the reply gives 40000 and 0, the status becomes current
  // and a normal job's queue follows. The same codes again leave the queue alone.
  if (bApplied && (dwMain != dwOldMain || dwSub != dwOldSub)) {
    pPort->dwMainCode = dwMain;
    pPort->dwSubCode = dwSub;
    if (IsNormalJob(pPort)) QueueCurrentStatus(pPort);
  }
  LeaveCriticalSection(pcs);
  return bApplied;
}

BOOL UpdateStatusFromReply(PortContext* pPort, const BYTE* pData, DWORD cbData) {
  PjlReply* pReply = static_cast<PjlReply*>(HeapAlloc(GetProcessHeap(), 0, sizeof(PjlReply)));
  if (!pReply) return FALSE;
  ParsePjlStatusReply(pData, cbData, pReply, nullptr, nullptr);
  const BOOL bApplied = UpdateStatusFromRecords(pPort, pReply);
  HeapFree(GetProcessHeap(), 0, pReply);
  return bApplied;
}

BOOL CheckInitialStatus(PortContext* pPort) {
  CRITICAL_SECTION* pcs = &pPort->pMonitor->csMonitor;
  // The flag is tested again after the update, as the printer may have been asked just now and
  // have answered. Only a second miss counts as no answer.
  if (!PortHasFlags(pPort, LMF_STATUS_CAPABLE)) UpdateStatusCapability(pPort);
  if (!PortHasFlags(pPort, LMF_STATUS_CAPABLE)) {
    EnterCriticalSection(pcs);
    SetOwnStatus(pPort, STATUS_CODE_NO_ANSWER);
    LeaveCriticalSection(pcs);
    SetLastError(ERROR_IO_DEVICE);
    return FALSE;
  }
  if (!(pPort->dwLanguages & LANG_PJL)) {
    // Without PJL there is no request to send, so the step counts as done.
    pPort->bRequestDone = 1;
    return TRUE;
  }
  // Network printers answer by SNMP; channel jobs carry no PJL of ours.
  BOOL bComplete = pPort->dwPortKind == LM_PORT_NETWORK || !IsNormalJob(pPort);
  if (!bComplete) bComplete = SendPjlStatusRequest(pPort);
  // Taken at once, before the lock and the queue calls below can replace the thread's last error.
  const DWORD dwError = bComplete ? 0 : GetLastError();

  EnterCriticalSection(pcs);
  if (bComplete) {
    // A main code of 0 means no status is known yet, so there is nothing to put on the queue.
    if (IsNormalJob(pPort) && pPort->dwMainCode != 0) QueueCurrentStatus(pPort);
    pPort->bRequestDone = 1;
  } else if (pPort->dwMainCode == 0) {
    // Set only when no status is known. A status already current is kept, and the branch below
    // shows it on the queue again.
    SetOwnStatus(pPort, STATUS_CODE_REQUEST_UNSENT);
  } else if (IsNormalJob(pPort)) {
    QueueCurrentStatus(pPort);
  }
  LeaveCriticalSection(pcs);
  if (bComplete) return TRUE;
  SetLastError(dwError ? dwError : ERROR_IO_DEVICE);
  return FALSE;
}
