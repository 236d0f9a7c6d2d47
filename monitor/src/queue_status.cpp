// Queue status: the bits of the effective code, set with SetPrinter.
#include "monitor/queue_status.h"

#include "monitor/language_monitor.h"
#include "monitor/status_tables.h"

namespace {

// Turns a main code, sub code and online state into queue status bits, shows them on the printer
// queue and keeps the port's remembered codes and flags in step. PublishQueueStatus compares the
// new pair with the last one and goes through SetQueueStatus, which opens the printer when needed.
// Both enter csMonitor; the nested entry works because a critical section can be re-entered by the
// thread that owns it.
const DWORD kNormalJob = 2;

// The level of a status as the queue would show it.
DWORD EffectiveLevel(DWORD dwMainCode, DWORD dwSubCode, DWORD dwOnline, DWORD* pdwCode) {
  *pdwCode = SelectEffectiveStatusCode(dwMainCode, dwSubCode, dwOnline);
  StatusCodeEntry entry;
  ClassifyStatusCode(*pdwCode, dwOnline, &entry);
  return entry.dwLevel;
}

}  // namespace

BOOL OpenPortPrinter(PortContext* pPort) {
  // An open handle is reused with the access it was opened with, so a port that got access 1 does
  // not try for 2 again while hPrinter is set.
  if (pPort->hPrinter) return TRUE;
  if (!pPort->pszPrinterName) return FALSE;
  // Full access is tried first, since changing a queue's status needs more than the default
  // rights. Access 2 records that this worked; 1 marks a default open, with which SetQueueStatus
  // leaves the queue alone.
  PRINTER_DEFAULTSA defaults = {nullptr, nullptr, GENERIC_ALL};
  HANDLE hPrinter = nullptr;
  if (OpenPrinterA(pPort->pszPrinterName, &hPrinter, &defaults)) {
    pPort->hPrinter = hPrinter;
    pPort->bPrinterAccess = 2;
    return TRUE;
  }
  if (OpenPrinterA(pPort->pszPrinterName, &hPrinter, nullptr)) {
    pPort->hPrinter = hPrinter;
    pPort->bPrinterAccess = 1;
    return TRUE;
  }
  return FALSE;
}

void SetQueueStatus(PortContext* pPort, DWORD dwCode, DWORD dwOnline) {
  EnterCriticalSection(&pPort->pMonitor->csMonitor);
  DWORD dwBits = PRINTER_STATUS_NOT_AVAILABLE;
  if (PortHasFlags(pPort, LMF_STATUS_CAPABLE)) {
    StatusCodeEntry entry;
    ClassifyStatusCode(dwCode, dwOnline, &entry);
    dwBits = entry.dwStatusBits;
  }
  if (pPort->dwJobMode == kNormalJob) {
    OpenPortPrinter(pPort);
    if (pPort->hPrinter && pPort->bPrinterAccess == 2 &&
        SetPrinterA(pPort->hPrinter, 0, reinterpret_cast<LPBYTE>(&dwBits), PRINTER_CONTROL_SET_STATUS))
      PortSetFlags(pPort, LMF_QUEUE_STATUS_SET);
  }
  // The bits are recorded even when the queue was not touched or SetPrinter failed;
  // LMF_QUEUE_STATUS_SET is what tells that the call succeeded.
  pPort->dwQueueStatus = dwBits;
  LeaveCriticalSection(&pPort->pMonitor->csMonitor);
}

void PublishQueueStatus(PortContext* pPort, DWORD dwMainCode, DWORD dwSubCode, DWORD dwOnline,
                        DWORD* pdwInError) {
  EnterCriticalSection(&pPort->pMonitor->csMonitor);
  DWORD dwCode;
  const DWORD dwLevel = EffectiveLevel(dwMainCode, dwSubCode, dwOnline, &dwCode);
  if (dwMainCode == pPort->dwMainCode && dwSubCode == pPort->dwSubCode) {
    // Unchanged: only an error is shown again, unless the queue holds a status.
    if (IsErrorLevel(dwLevel)) {
      *pdwInError |= STATUS_VIEW_IN_ERROR;
      PortSetFlags(pPort, LMF_PRINTER_ERROR);
      // Resending only while the flag is clear retries a status that never reached the queue,
      // without repeating one that did.
      if (!PortHasFlags(pPort, LMF_QUEUE_STATUS_SET)) SetQueueStatus(pPort, dwCode, dwOnline);
    }
  } else {
    SetQueueStatus(pPort, dwCode, dwOnline);
    if (IsErrorLevel(dwLevel)) {
      *pdwInError |= STATUS_VIEW_IN_ERROR;
      PortSetFlags(pPort, LMF_PRINTER_ERROR);
    } else {
      *pdwInError &= ~STATUS_VIEW_IN_ERROR;
      PortClearFlags(pPort, LMF_PRINTER_ERROR);
    }
    // The new pair is stored last, because the comparison above needs the previous one.
    pPort->dwMainCode = dwMainCode;
    pPort->dwSubCode = dwSubCode;
  }
  LeaveCriticalSection(&pPort->pMonitor->csMonitor);
}
