// Status read for the job path itself: after a failed write, for the
// life-warning decision, and the status reset at the start of a document.
#include "monitor/dcs_inquiry.h"
#include "monitor/language_monitor.h"
#include "monitor/monitor_settings.h"
#include "monitor/pjl_port_read.h"
#include "monitor/pjl_reply.h"
#include "monitor/pjl_requests.h"
#include "monitor/pjl_status.h"
#include "monitor/queue_status.h"
#include "monitor/shared_block.h"
#include "monitor/snmp_client.h"
#include "monitor/snmp_status.h"
#include "monitor/status_tables.h"
#include "monitor/status_thread.h"

namespace {

// RefreshNetwork passes a change on to the queue only in this job mode.
constexpr DWORD kNormalJob = 2;

// TRUE means that the main or sub code changed, not that the read worked. A failed read, an empty
// reply and an unchanged status all give FALSE.
BOOL RefreshLocal(PortContext* pPort) {
  PjlReply* pReply = static_cast<PjlReply*>(HeapAlloc(GetProcessHeap(), 0, sizeof(PjlReply)));
  if (!pReply) return FALSE;
  // HeapAlloc does not zero the memory here, so the record count must be set before the parser
  // uses it.
  pReply->cRecords = 0;
  // Parsing stays inside this lock because abReadBuffer belongs to the port and the status thread
  // reads into it too.
  EnterCriticalSection(&pPort->csPortIo);
  DWORD cbRead = 0;
  const DWORD dwError = ReadPortReply(pPort, pPort->abReadBuffer, LM_READ_BUFFER_SIZE, &cbRead);
  if (!dwError && cbRead) {
    if (pPort->dwPortKind == LM_PORT_USB && pPort->dwAdjustDCS != 0)
      ParseDcsInquiryReply(pPort, pPort->abReadBuffer, cbRead, nullptr, 0, nullptr);
    ParsePjlStatusReply(pPort->abReadBuffer, cbRead, pReply, nullptr, nullptr);
  }
  LeaveCriticalSection(&pPort->csPortIo);
  BOOL bChanged = FALSE;
  if (!dwError && cbRead) {
    CRITICAL_SECTION* pcs = &pPort->pMonitor->csMonitor;
    EnterCriticalSection(pcs);
    // The old codes are taken under the same csMonitor hold as the update, so the comparison sees
    // only what this reply changed.
    const DWORD dwMain = pPort->dwMainCode, dwSub = pPort->dwSubCode;
    UpdateStatusFromRecords(pPort, pReply);
    bChanged = pPort->dwMainCode != dwMain || pPort->dwSubCode != dwSub;
    LeaveCriticalSection(pcs);
  }
  HeapFree(GetProcessHeap(), 0, pReply);
  return bChanged;
}

// Unlike the local path, a change of the online state alone counts as a change. The SNMP read is
// done before csMonitor is taken, so its network wait does not hold the lock.
BOOL RefreshNetwork(PortContext* pPort) {
  DWORD dwMain = 0, dwSub = 0, dwOnline = 0;
  if (!ReadSnmpPrinterStatus(pPort, &dwMain, &dwSub, &dwOnline)) return FALSE;
  CRITICAL_SECTION* pcs = &pPort->pMonitor->csMonitor;
  EnterCriticalSection(pcs);
  const BOOL bChanged =
      dwMain != pPort->dwMainCode || dwSub != pPort->dwSubCode || dwOnline != pPort->dwOnline;
  if (bChanged) {
    pPort->dwMainCode = dwMain;
    pPort->dwSubCode = dwSub;
    pPort->dwOnline = dwOnline;
    if (pPort->dwJobMode == kNormalJob)
      SetQueueStatus(pPort, SelectEffectiveStatusCode(dwMain, dwSub, dwOnline), dwOnline);
  }
  LeaveCriticalSection(pcs);
  return bChanged;
}

DWORD CurrentMainCode(PortContext* pPort) {
  EnterCriticalSection(&pPort->pMonitor->csMonitor);
  const DWORD dw = pPort->dwMainCode;
  LeaveCriticalSection(&pPort->pMonitor->csMonitor);
  return dw;
}

}  // namespace

// TRUE when no status thread runs or no printer error is flagged, FALSE when one is. An error
// already known is reported without waiting.
BOOL WaitForStatusAfterWriteFailure(PortContext* pPort) {
  if (!PortHasFlags(pPort, LMF_STATUS_ALIVE)) return TRUE;
  if (PortHasFlags(pPort, LMF_PRINTER_ERROR)) return FALSE;
  // The status thread clears this flag at the end of a poll round, which ends the loop below. The
  // loop also ends if the thread stops or the time runs out.
  PortSetFlags(pPort, LMF_STATUS_WANTED);
  const DWORD dwStart = GetTickCount();
  while (PortHasFlags(pPort, LMF_STATUS_WANTED) && PortHasFlags(pPort, LMF_STATUS_ALIVE) &&
         GetTickCount() - dwStart <= STATUS_WRITE_WAIT_MS) {
    // The thread waits on the event without a limit while it idles, so it must be woken or it
    // would not poll. The check repeats because it may go idle after the first pass.
    if (PortHasFlags(pPort, LMF_STATUS_WAITING) && pPort->hStatusWake) SetEvent(pPort->hStatusWake);
    Sleep(0);
  }
  return !PortHasFlags(pPort, LMF_PRINTER_ERROR);
}

BOOL RefreshPrinterStatus(PortContext* pPort) {
  return pPort->dwPortKind == LM_PORT_NETWORK ? RefreshNetwork(pPort) : RefreshLocal(pPort);
}

// TRUE only when the PJL poll could not be sent. FALSE covers the rest, including a time limit
// that passes without a status.
BOOL RequestFreshStatus(PortContext* pPort) {
  RefreshPrinterStatus(pPort);
  // A network port has been asked by SNMP already, and a local port with a nonzero main code needs
  // no request.
  if (pPort->dwPortKind == LM_PORT_NETWORK || CurrentMainCode(pPort) != 0) return FALSE;
  if (!SendPjlStatusPoll(pPort)) return TRUE;
  const DWORD dwStart = GetTickCount();
  while (GetTickCount() - dwStart < STATUS_FRESH_LIMIT_MS) {
    Sleep(STATUS_FRESH_STEP_MS);
    // Both tests are needed: a change may lead to code 0, and the wait is for a nonzero code.
    if (RefreshPrinterStatus(pPort) && CurrentMainCode(pPort) != 0) break;
  }
  return FALSE;
}

// Clears what the previous document left in the port and the shared block, then reads the poll
// intervals again. StatusThreadProc copies its interval once at its start, so new values reach
// only a thread started after this.
void ResetJobStatusAndIntervals(PortContext* pPort, LPCSTR pszDocument) {
  __atomic_store_n(&pPort->dwSnmpFlags, 0u, __ATOMIC_RELEASE);
  pPort->cbRequestWritten = 0;
  pPort->bRequestDone = 0;
  pPort->bFirstWriteFailed = 0;
  ResetSharedDocument(pPort, pszDocument);
  ReadPollIntervals(pPort);
}
