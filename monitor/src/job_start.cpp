// StartDocPort: the document's printer, capability settings and status
// reading prepared around the port monitor's own start.
//
// Lock order: csMonitor -> the port's csPortIo -> the port's mutex. Port
// I/O and the waits for other threads run without csMonitor.
#include <cstring>
#include <vector>

#include "monitor/capability_file.h"
#include "monitor/dcs_inquiry.h"
#include "monitor/device_id.h"
#include "monitor/job_path.h"
#include "monitor/language_monitor.h"
#include "monitor/monitor_entry.h"
#include "monitor/monitor_settings.h"
#include "monitor/port_controls.h"
#include "monitor/port_seams.h"
#include "monitor/queue_status.h"
#include "monitor/shared_block.h"
#include "monitor/snmp_client.h"
#include "monitor/spooler_queries.h"
#include "monitor/status_thread.h"

namespace {

constexpr DWORD kStartWaitStepMs = 100;

// The document's name (first member of every document information level)
// in the process code page; empty without one.
void DocumentName(const BYTE* pDocInfo, LPSTR pszName, int cbName) {
  // pDocInfo must not be null here; StartDocPort turns that away before the call.
  pszName[0] = 0;
  LPCWSTR pwszName = *reinterpret_cast<const LPWSTR*>(pDocInfo);
  // A name too long for cbName fails the conversion and becomes empty rather than cut.
  if (pwszName && WideCharToMultiByte(CP_ACP, 0, pwszName, -1, pszName, cbName, nullptr, nullptr) <= 0)
    pszName[0] = 0;
}

BOOL Fail(DWORD dwError) {
  SetLastError(dwError);
  return FALSE;
}

// Step 2: the spooler may name another printer for this document.
BOOL TakePrinterName(PortContext* pPort, LPCWSTR pwszPrinter) {
  // A name of LM_NAME_CHARS or more bytes does not fit with its NUL, and StartDocPort reports it
  // as an invalid parameter.
  CHAR szName[LM_NAME_CHARS];
  if (WideCharToMultiByte(CP_ACP, 0, pwszPrinter, -1, szName, sizeof szName, nullptr, nullptr) <= 0)
    return FALSE;
  CRITICAL_SECTION* pcs = &pPort->pMonitor->csMonitor;
  EnterCriticalSection(pcs);
  BOOL ok = TRUE;
  if (!pPort->pszPrinterName || std::strcmp(pPort->pszPrinterName, szName) != 0) {
    const size_t cb = std::strlen(szName) + 1;
    // The copy is made before the old name is freed, so a failed allocation leaves the port with
    // its former name.
    auto* psz = static_cast<LPSTR>(LocalAlloc(LPTR, cb));
    if (psz) {
      std::memcpy(psz, szName, cb);
      if (pPort->pszPrinterName) LocalFree(pPort->pszPrinterName);
      pPort->pszPrinterName = psz;
    } else {
      ok = FALSE;
    }
  }
  LeaveCriticalSection(pcs);
  return ok;
}

// Step 3: a fresh printer handle for the document.
void ReopenPrinter(PortContext* pPort) {
  CRITICAL_SECTION* pcs = &pPort->pMonitor->csMonitor;
  EnterCriticalSection(pcs);
  // The old handle may belong to the name TakePrinterName has just replaced. The lock covers the
  // whole exchange, so no other holder of csMonitor sees a closed handle. The outcome is not
  // checked here; later steps test hPrinter before they use it.
  if (pPort->hPrinter) ClosePrinter(pPort->hPrinter);
  pPort->hPrinter = nullptr;
  pPort->bPrinterAccess = 0;
  OpenPortPrinter(pPort);
  LeaveCriticalSection(pcs);
}

// Steps 4 and 5: the network option library may know the printer now.
void ClassifyForDocument(PortContext* pPort) {
  if (DetectNetworkPrinter(pPort)) {
    // Only a port that was not yet a network one loads Winsock, and it does so before csMonitor is
    // taken.
    if (!pPort->bNetwork) LoadWinsock(pPort);
    EnterCriticalSection(&pPort->pMonitor->csMonitor);
    pPort->bNetwork = 1;
    pPort->dwPortKind = LM_PORT_NETWORK;
    pPort->dwPortSubtype = LM_SUBTYPE_NETWORK;
    pPort->bNoStatus = 0;
    LeaveCriticalSection(&pPort->pMonitor->csMonitor);
  }
  // Read after the detection, so a port just found to be a network one keeps its status reading;
  // kinds other than these three lose it.
  const DWORD k = pPort->dwPortKind;
  if (k != LM_PORT_LPT && k != LM_PORT_USB && k != LM_PORT_NETWORK) pPort->bNoStatus = 1;
}

// Step 7: the model's capability settings through the printer's driver.
void ReadDocumentCapabilities(PortContext* pPort) {
  CRITICAL_SECTION* pcs = &pPort->pMonitor->csMonitor;
  EnterCriticalSection(pcs);
  BOOL bKnown = FALSE;
  if (pPort->hPrinter) {
    // pDriverName points into info, so the buffer must live until ReadCapabilityFile returns.
    const std::vector<BYTE> info = QueryPrinterInfo(pPort->hPrinter, 2);
    if (!info.empty()) {
      LPCSTR pszDriver = reinterpret_cast<const PRINTER_INFO_2A*>(info.data())->pDriverName;
      bKnown = pszDriver && ReadCapabilityFile(pPort, pszDriver);
    }
  }
  // No printer handle, no driver name and no known settings all end the same way: the document
  // prints without status.
  if (!bKnown) pPort->bNoStatus = 1;
  const DWORD r = pPort->dwStatusRequest;
  // Requests 1 and 2 pass through; a 3, for example, becomes 0, which keeps
  // StartOrWakeStatusThread from starting the thread.
  pPort->dwStatusRequestMode = (r == 1 || r == 2) ? r : 0;
  LeaveCriticalSection(pcs);
}

void FreeCapabilities(PortContext* pPort) {
  EnterCriticalSection(&pPort->pMonitor->csMonitor);
  FreeCapabilityValues(pPort);
  LeaveCriticalSection(&pPort->pMonitor->csMonitor);
}

// Step 12's document state: flags, job, shared words, queue status.
void BeginDocumentState(PortContext* pPort, DWORD JobId, DWORD Level, const BYTE* pDocInfo) {
  CRITICAL_SECTION* pcs = &pPort->pMonitor->csMonitor;
  EnterCriticalSection(pcs);
  // Cleared first, so that LMF_NO_DATA_YET stands even if it is among the cleared bits.
  PortClearFlags(pPort, LMF_CLEAR_AT_STARTDOC);
  PortSetFlags(pPort, LMF_NO_DATA_YET);
  pPort->dwJobId = JobId;
  pPort->dwDocLevel = Level;
  pPort->dwJobMode = JobModeOf(Level, pDocInfo);
  ClearSharedDocWords(pPort);
  pPort->dwQueueStatus = 0;
  LeaveCriticalSection(pcs);
}

// Step 12's sensor-density inquiry on a USB port of a PJL printer whose
// model asks for it at every document.
void InquireAtStart(PortContext* pPort) {
  // Only 2 asks here; any value but 0 lets WritePort answer the loader's own request job.
  if (!(pPort->dwLanguages & LANG_PJL) || pPort->dwAdjustDCS != 2 || pPort->dwPortKind != LM_PORT_USB) return;
  BYTE abAnswer[DCS_ROAD_BUFFER_BYTES];
  DWORD cb = 0;
  InquireSensorDensity(pPort, abAnswer, sizeof abAnswer, &cb);
}

// Step 13: the status thread runs while the document does.
void StartOrWakeStatusThread(PortContext* pPort) {
  if (pPort->dwStatusRequestMode == 0 || pPort->bNoStatus) return;
  // A thread still running is woken rather than started a second time.
  if (PortHasFlags(pPort, LMF_STATUS_ALIVE) && pPort->hStatusWake) {
    SetEvent(pPort->hStatusWake);
    return;
  }
  StartStatusThread(pPort);
}

}  // namespace

// A level 2 document with JobId 0 carries its own mode; level 1, or level 2 with JobId 7, gives
// LM_JOB_NORMAL. WritePort runs its job-start check only for that mode.
DWORD JobModeOf(DWORD dwLevel, const BYTE* pDocInfo) {
  if (dwLevel == 2 && pDocInfo) {
    const auto* p = reinterpret_cast<const DOC_INFO_2W*>(pDocInfo);
    if (p->JobId == 0) return p->dwMode;
  }
  return LM_JOB_NORMAL;
}

// Gives milliseconds: the LPT port's write time-out if it is not 0, else the printer's retry time
// (45 seconds becomes 45000) if that is not 0, else the monitor's setting. RetryFailedWrite
// measures a run of failed writes against it.
DWORD ComputeBusyTimeOut(PortContext* pPort) {
  if (pPort->dwPortKind == LM_PORT_LPT) {
    COMMTIMEOUTS timeouts = {};
    DWORD cb = 0;
    if (SendPortControl(pPort, IOCTL_SERIAL_GET_TIMEOUTS, nullptr, 0, &timeouts, sizeof timeouts, &cb) &&
        cb >= sizeof timeouts && timeouts.WriteTotalTimeoutConstant)
      return timeouts.WriteTotalTimeoutConstant;
  }
  if (pPort->hPrinter) {
    const std::vector<BYTE> info = QueryPrinterInfo(pPort->hPrinter, 5);
    if (info.size() >= sizeof(PRINTER_INFO_5A)) {
      const DWORD dwSeconds = reinterpret_cast<const PRINTER_INFO_5A*>(info.data())->TransmissionRetryTimeout;
      if (dwSeconds) return dwSeconds * 1000;
    }
  }
  return ReadBusyTimeOut(pPort);
}

BOOL WINAPI StartDocPort(HANDLE hPort, LPWSTR pPrinterName, DWORD JobId, DWORD Level, LPBYTE pDocInfo) {
  auto* pPort = static_cast<PortContext*>(hPort);
  if (!pPort || !pDocInfo || !pPrinterName || !*pPrinterName) return Fail(ERROR_INVALID_PARAMETER);
  CRITICAL_SECTION* pcs = &pPort->pMonitor->csMonitor;
  if (!TakePrinterName(pPort, pPrinterName)) return Fail(ERROR_INVALID_PARAMETER);
  ReopenPrinter(pPort);
  ClassifyForDocument(pPort);
  if (PortHasFlags(pPort, LMF_DOC_STARTED)) return Fail(ERROR_BUSY);
  // From here on a failed start must free the capability values again; after a good start
  // EndDocPort does it.
  ReadDocumentCapabilities(pPort);

  CHAR szDocument[256];
  DocumentName(pDocInfo, szDocument, sizeof szDocument);
  EnterCriticalSection(pcs);
  ResetJobStatusAndIntervals(pPort, szDocument[0] ? szDocument : nullptr);
  LeaveCriticalSection(pcs);
  if (WaitWhileStatusMonitorBusy(pPort)) {
    FreeCapabilities(pPort);
    return Fail(ERROR_BUSY);
  }
  PortSetFlags(pPort, LMF_DOC_STARTED);
  if (pPort->dwPortKind == LM_PORT_LPT) NegotiateIeee1284Mode(pPort);

  if (!pPort->LowerMonitor.pfnStartDocPort(pPort->hPort, pPrinterName, JobId, Level, pDocInfo)) {
    // Saved before the clean-up can change it.
    const DWORD dwError = GetLastError();
    PortClearFlags(pPort, LMF_DOC_STARTED);
    SetSharedJobActive(pPort, FALSE);
    FreeCapabilities(pPort);
    return Fail(dwError);
  }

  const DWORD dwBusy = ComputeBusyTimeOut(pPort);
  pPort->dwBusyTimeOut = dwBusy;
  SetPortTimeouts(pPort);
  if (pPort->dwPortKind == LM_PORT_NETWORK) LoadSnmpClient(pPort);
  UpdateStatusCapability(pPort);
  // Must precede the status thread: until LMF_NO_DATA_YET is set, IsDocumentDataStarted takes the
  // started document for one whose data is already flowing.
  BeginDocumentState(pPort, JobId, Level, pDocInfo);
  InquireAtStart(pPort);
  StartOrWakeStatusThread(pPort);
  return TRUE;
}
