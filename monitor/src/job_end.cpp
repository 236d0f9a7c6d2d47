// ReadPort and EndDocPort: replies read for the spooler, and the end of a
// document undoing what its start set.
#include "monitor/capability_file.h"
#include "monitor/job_path.h"
#include "monitor/language_monitor.h"
#include "monitor/monitor_entry.h"
#include "monitor/port_controls.h"
#include "monitor/queue_status.h"
#include "monitor/shared_block.h"
#include "monitor/snmp_client.h"
#include "monitor/spooler_queries.h"
#include "monitor/status_thread.h"

namespace {

constexpr DWORD kEndStopStepMs = 100;

// Step 3: a deleted job's bytes still in a USB printer's buffer are dropped.
void ClearBufferOfDeletedJob(PortContext* pPort, BOOL bDataWritten) {
  if (pPort->dwPortKind != LM_PORT_USB || !bDataWritten || pPort->dwUSBBufferClear != 1) return;
  EnterCriticalSection(&pPort->pMonitor->csMonitor);
  const BOOL bDeleting = IsJobBeingDeleted(pPort->hPrinter, pPort->dwJobId);
  LeaveCriticalSection(&pPort->pMonitor->csMonitor);
  if (bDeleting) ClearUsbBuffer(pPort);
}

// Step 4's port part: a WSD port gets a zero-byte write for an empty
// document, then the port monitor's end.
void EndAtPort(PortContext* pPort, BOOL bDataWritten) {
  EnterCriticalSection(&pPort->csPortIo);
  if (!bDataWritten && _strnicmp(pPort->pszPortName, "WSD", 3) == 0) {
    DWORD cb = 0;
    BYTE b = 0;
    pPort->LowerMonitor.pfnWritePort(pPort->hPort, &b, 0, &cb);
  }
  if (pPort->LowerMonitor.pfnEndDocPort) pPort->LowerMonitor.pfnEndDocPort(pPort->hPort);
  LeaveCriticalSection(&pPort->csPortIo);
  if (pPort->dwPortKind == LM_PORT_LPT) RestoreIeee1284Mode(pPort);
}

// Step 4's spooler part: the queue status taken back, the job marked as
// ejected, the printer handle closed.
void EndAtSpooler(PortContext* pPort, BOOL bDataWritten) {
  EnterCriticalSection(&pPort->pMonitor->csMonitor);
  if (pPort->dwJobMode == LM_JOB_NORMAL && !pPort->hPrinter) OpenPortPrinter(pPort);
  if (pPort->hPrinter) {
    if (PortHasFlags(pPort, LMF_QUEUE_STATUS_SET)) {
      // A status word of 0: the queue shows no printer status any more.
      DWORD dwNone = 0;
      if (pPort->bPrinterAccess == 2)
        SetPrinterA(pPort->hPrinter, 0, reinterpret_cast<LPBYTE>(&dwNone), PRINTER_CONTROL_SET_STATUS);
      PortClearFlags(pPort, LMF_QUEUE_STATUS_SET);
    }
    SetJobA(pPort->hPrinter, pPort->dwJobId, 0, nullptr, JOB_CONTROL_LAST_PAGE_EJECTED);
    ClosePrinter(pPort->hPrinter);
    pPort->hPrinter = nullptr;
  }
  pPort->bPrinterAccess = 0;
  if (bDataWritten && !PortHasFlags(pPort, LMF_DCS_REQUEST)) pPort->dwLastJobEndTick = GetTickCount();
  LeaveCriticalSection(&pPort->pMonitor->csMonitor);
}

}  // namespace

BOOL WINAPI ReadPort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead) {
  auto* pPort = static_cast<PortContext*>(hPort);
  if (!pPort || !pBuffer || cbBuffer == 0 || !pcbRead) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pcbRead = 0;
  if (!PortHasFlags(pPort, LMF_PORT_OPEN)) return FALSE;
  EnterCriticalSection(&pPort->csPortIo);
  const BOOL ok = pPort->LowerMonitor.pfnReadPort(pPort->hPort, pBuffer, cbBuffer, pcbRead);
  const DWORD dwError = ok ? 0 : GetLastError();
  LeaveCriticalSection(&pPort->csPortIo);
  if (!ok) SetLastError(dwError);
  return ok;
}

BOOL WINAPI EndDocPort(HANDLE hPort) {
  auto* pPort = static_cast<PortContext*>(hPort);
  if (!pPort) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  StopStatusThread(pPort, kEndStopStepMs);
  const BOOL bDataWritten = !PortHasFlags(pPort, LMF_NO_DATA_YET);
  ClearBufferOfDeletedJob(pPort, bDataWritten);
  EndAtPort(pPort, bDataWritten);
  EndAtSpooler(pPort, bDataWritten);
  UnloadSnmpClient(pPort);

  EnterCriticalSection(&pPort->pMonitor->csMonitor);
  FreeCapabilityValues(pPort);
  SetSharedJobActive(pPort, FALSE);
  PortClearFlags(pPort, LMF_DOC_STARTED);
  LeaveCriticalSection(&pPort->pMonitor->csMonitor);
  return TRUE;
}
