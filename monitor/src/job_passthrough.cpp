// The document calls until the job data path is built: the port's bytes
// and controls pass to the port monitor below, with the shared block's
// document steps and the job-start status check at the first write. The
// job data path's definitions replace these.
#include <cstring>

#include "monitor/language_monitor.h"
#include "monitor/monitor_entry.h"
#include "monitor/port_seams.h"
#include "monitor/shared_block.h"

namespace {

// The document's name (first member of the document information) in the
// process code page; empty without one.
void DocumentName(LPBYTE pDocInfo, LPSTR pszName, int cbName) {
  pszName[0] = 0;
  if (!pDocInfo) return;
  LPCWSTR pwszName = *reinterpret_cast<LPWSTR*>(pDocInfo);
  // The length of -1 converts the terminating NUL too. A name that does not fit in cbName bytes
  // fails the conversion and ends up empty, not cut short.
  if (pwszName && WideCharToMultiByte(CP_ACP, 0, pwszName, -1, pszName, cbName, nullptr, nullptr) <= 0)
    pszName[0] = 0;
}

}  // namespace

// A strong StartDocPort in the link takes the place of this weak one without a duplicate-symbol
// error. This one marks the document as started, waits for the status monitor, starts the port
// below and only then arms the first-write check.
__attribute__((weak)) BOOL WINAPI StartDocPort(HANDLE hPort, LPWSTR pPrinterName, DWORD JobId, DWORD Level,
                                               LPBYTE pDocInfo) {
  auto* pPort = static_cast<PortContext*>(hPort);
  if (!pPort) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LanguageMonitor* pMonitor = pPort->pMonitor;
  CHAR szDocument[256];
  DocumentName(pDocInfo, szDocument, sizeof szDocument);
  EnterCriticalSection(&pMonitor->csMonitor);
  pPort->dwJobId = JobId;
  pPort->dwDocLevel = Level;
  PortSetFlags(pPort, LMF_DOC_STARTED);
  ResetSharedDocument(pPort, szDocument[0] ? szDocument : nullptr);
  LeaveCriticalSection(&pMonitor->csMonitor);
  // Waits with csMonitor released, so threads that need the lock can go on. The port below has not
  // started yet, so there is no lower start to undo.
  if (WaitWhileStatusMonitorBusy(pPort)) {
    PortClearFlags(pPort, LMF_DOC_STARTED);
    SetLastError(ERROR_BUSY);
    return FALSE;
  }
  if (!pPort->LowerMonitor.pfnStartDocPort(pPort->hPort, pPrinterName, JobId, Level, pDocInfo)) {
    // Saved first, because the clean-up calls may change the thread's last error.
    const DWORD dwError = GetLastError();
    SetSharedJobActive(pPort, FALSE);
    PortClearFlags(pPort, LMF_DOC_STARTED);
    SetLastError(dwError);
    return FALSE;
  }
  EnterCriticalSection(&pMonitor->csMonitor);
  PortClearFlags(pPort, LMF_CLEAR_AT_STARTDOC);
  // Set after the clear so that it stands whatever bits LMF_CLEAR_AT_STARTDOC holds; WritePort
  // takes it as the mark of the first write.
  PortSetFlags(pPort, LMF_NO_DATA_YET);
  pPort->cbRequestWritten = 0;
  pPort->bRequestDone = 0;
  pPort->bFirstWriteFailed = 0;
  ClearSharedDocWords(pPort);
  LeaveCriticalSection(&pMonitor->csMonitor);
  return TRUE;
}

__attribute__((weak)) BOOL WINAPI WritePort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten) {
  auto* pPort = static_cast<PortContext*>(hPort);
  if (!pPort) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // PortClearFlags hands back the flags as they were, so one call both tests and clears the mark,
  // and later writes skip the check. A failed check is only noted; the bytes still go to the port
  // below.
  if ((PortClearFlags(pPort, LMF_NO_DATA_YET) & LMF_NO_DATA_YET) && !pPort->bNoStatus &&
      !pPort->bRequestDone && !CheckInitialStatus(pPort))
    pPort->bFirstWriteFailed = 1;
  EnterCriticalSection(&pPort->csPortIo);
  const BOOL ok = pPort->LowerMonitor.pfnWritePort(pPort->hPort, pBuffer, cbBuf, pcbWritten);
  LeaveCriticalSection(&pPort->csPortIo);
  return ok;
}

__attribute__((weak)) BOOL WINAPI ReadPort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead) {
  auto* pPort = static_cast<PortContext*>(hPort);
  if (!pPort) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // WritePort holds the same lock, so reads and writes do not overlap on the port.
  EnterCriticalSection(&pPort->csPortIo);
  const BOOL ok = pPort->LowerMonitor.pfnReadPort(pPort->hPort, pBuffer, cbBuffer, pcbRead);
  LeaveCriticalSection(&pPort->csPortIo);
  return ok;
}

__attribute__((weak)) BOOL WINAPI EndDocPort(HANDLE hPort) {
  auto* pPort = static_cast<PortContext*>(hPort);
  if (!pPort) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A port monitor without this entry counts as a success. The result is returned only after the
  // shared job and the started flag are cleared, so a failed end does not leave the document
  // marked as running.
  const BOOL ok = pPort->LowerMonitor.pfnEndDocPort ? pPort->LowerMonitor.pfnEndDocPort(pPort->hPort) : TRUE;
  EnterCriticalSection(&pPort->pMonitor->csMonitor);
  SetSharedJobActive(pPort, FALSE);
  PortClearFlags(pPort, LMF_DOC_STARTED);
  LeaveCriticalSection(&pPort->pMonitor->csMonitor);
  return ok;
}

__attribute__((weak)) BOOL WINAPI GetPrinterDataFromPort(HANDLE hPort, DWORD ControlID, LPWSTR pValueName,
                                                         LPWSTR lpInBuffer, DWORD cbInBuffer,
                                                         LPWSTR lpOutBuffer, DWORD cbOutBuffer,
                                                         LPDWORD lpcbReturned) {
  auto* pPort = static_cast<PortContext*>(hPort);
  if (!pPort) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!pPort->LowerMonitor.pfnGetPrinterDataFromPort) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  EnterCriticalSection(&pPort->csPortIo);
  const BOOL ok = pPort->LowerMonitor.pfnGetPrinterDataFromPort(
      pPort->hPort, ControlID, pValueName, lpInBuffer, cbInBuffer, lpOutBuffer, cbOutBuffer, lpcbReturned);
  LeaveCriticalSection(&pPort->csPortIo);
  return ok;
}
