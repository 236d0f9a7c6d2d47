// WritePort: the first write's work (status monitor, sensor-density
// request, job-start check, life warning) and the busy retry of failed
// writes.
//
// USB and LPT writes run under the port's I/O lock, so they never
// interleave with the status thread's reads and controls on the device;
// csMonitor is never held while the port is written.
#include <cstring>

#include "monitor/dcs_inquiry.h"
#include "monitor/device_id.h"
#include "monitor/job_path.h"
#include "monitor/language_monitor.h"
#include "monitor/life_warning.h"
#include "monitor/monitor_entry.h"
#include "monitor/pjl_status.h"
#include "monitor/shared_block.h"
#include "monitor/status_thread.h"

namespace {

// What the first-write steps decided.
enum class FirstWrite { Pass, Answered, Failed };

BOOL IsDcsRequest(const PortContext* pPort, const BYTE* pData, DWORD cb) {
  return (pPort->dwLanguages & LANG_PJL) && pPort->dwAdjustDCS != 0 && pPort->dwPortKind == LM_PORT_USB &&
         cb == DCS_REQUEST_BYTES && std::memcmp(pData, DCS_REQUEST_NAME, DCS_REQUEST_BYTES) == 0;
}

// Step 2.3: the loader's request job is answered here, never printed.
void AnswerDcsRequest(PortContext* pPort) {
  PortSetFlags(pPort, LMF_DCS_REQUEST);
  BYTE abAnswer[DCS_ROAD_BUFFER_BYTES];
  DWORD cb = 0;
  InquireSensorDensity(pPort, abAnswer, sizeof abAnswer, &cb);
}

// Step 2.4: the job-start check and the life warning. Channel jobs carry
// no PJL of the monitor's and are not checked.
FirstWrite CheckBeforeFirstData(PortContext* pPort, LPDWORD pcbWritten) {
  if (pPort->bNoStatus || pPort->dwJobMode != LM_JOB_NORMAL) return FirstWrite::Pass;
  if (!pPort->bRequestDone && !CheckInitialStatus(pPort)) {
    pPort->bFirstWriteFailed = 1;
    return FirstWrite::Failed;
  }
  if (pPort->bFirstWriteFailed) {
    // The spooler hands the same bytes again once the printer answers.
    pPort->bFirstWriteFailed = 0;
    *pcbWritten = 0;
    return FirstWrite::Answered;
  }
  if (!PortHasFlags(pPort, LMF_JOB_CANCELLED) && pPort->dwStatusRequestMode != 0 &&
      !DecideWarningAtWrite(pPort)) {
    SetLastError(ERROR_IO_DEVICE);
    return FirstWrite::Failed;
  }
  return FirstWrite::Pass;
}

FirstWrite FirstWriteOfDocument(PortContext* pPort, const BYTE* pData, DWORD cb, LPDWORD pcbWritten) {
  EnsureStatusMonitor(pPort);
  SetSharedJobData(pPort, 1);
  if (IsDcsRequest(pPort, pData, cb)) {
    AnswerDcsRequest(pPort);
    *pcbWritten = DCS_REQUEST_BYTES;
    return FirstWrite::Answered;
  }
  const FirstWrite result = CheckBeforeFirstData(pPort, pcbWritten);
  if (result != FirstWrite::Pass) return result;
  // Under the port's I/O lock: a question to the printer that is under way
  // ends before the document's data begins.
  EnterCriticalSection(&pPort->csPortIo);
  PortClearFlags(pPort, LMF_NO_DATA_YET);
  LeaveCriticalSection(&pPort->csPortIo);
  if (pPort->dwStatusRequestMode != 0 && !pPort->bNoStatus && pPort->hStatusWake)
    SetEvent(pPort->hStatusWake);
  return FirstWrite::Pass;
}

BOOL WriteToLowerPort(PortContext* pPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten) {
  const BOOL bDevice = pPort->dwPortKind == LM_PORT_USB || pPort->dwPortKind == LM_PORT_LPT;
  if (bDevice) EnterCriticalSection(&pPort->csPortIo);
  const BOOL ok = pPort->LowerMonitor.pfnWritePort(pPort->hPort, pBuffer, cbBuf, pcbWritten);
  const DWORD dwError = ok ? 0 : GetLastError();
  if (bDevice) LeaveCriticalSection(&pPort->csPortIo);
  if (!ok) SetLastError(dwError ? dwError : ERROR_WRITE_FAULT);
  return ok;
}

// Step 6: a failed write is reported as success while the printer is only
// busy and the busy time-out has not passed since the run began.
BOOL RetryFailedWrite(PortContext* pPort, DWORD dwError) {
  PortSetFlags(pPort, LMF_WRITE_FAILING);
  if (GetTickCount() - pPort->dwWriteStartTick < pPort->dwBusyTimeOut) {
    if (WaitForStatusAfterWriteFailure(pPort)) return TRUE;
    PortClearFlags(pPort, LMF_WRITE_FAILING);
  }
  SetLastError(dwError);
  return FALSE;
}

}  // namespace

BOOL IsDocumentDataStarted(const PortContext* pPort) {
  const DWORD dwFlags = pPort->dwFlags.load();
  return (dwFlags & LMF_DOC_STARTED) && !(dwFlags & LMF_NO_DATA_YET);
}

BOOL WINAPI WritePort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten) {
  auto* pPort = static_cast<PortContext*>(hPort);
  if (!pPort || !pBuffer || cbBuf == 0 || !pcbWritten) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pcbWritten = 0;
  if (!PortHasFlags(pPort, LMF_PORT_OPEN)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (PortHasFlags(pPort, LMF_NO_DATA_YET)) {
    switch (FirstWriteOfDocument(pPort, pBuffer, cbBuf, pcbWritten)) {
      case FirstWrite::Answered:
        return TRUE;
      case FirstWrite::Failed:
        return FALSE;
      case FirstWrite::Pass:
        break;
    }
  }
  if (!PortHasFlags(pPort, LMF_WRITE_FAILING)) pPort->dwWriteStartTick = GetTickCount();
  if (!WriteToLowerPort(pPort, pBuffer, cbBuf, pcbWritten)) return RetryFailedWrite(pPort, GetLastError());
  PortClearFlags(pPort, LMF_WRITE_FAILING);
  Sleep(0);
  return TRUE;
}
