// GetPrinterDataFromPort: controls pass to the port monitor; three named
// values are answered by the monitor from the printer.
#include <cstdio>
#include <cstring>

#include "monitor/dcs_inquiry.h"
#include "monitor/device_id.h"
#include "monitor/language_monitor.h"
#include "monitor/monitor_entry.h"
#include "monitor/monitor_settings.h"
#include "monitor/pjl_memory.h"
#include "monitor/registry_writer.h"

namespace {

// Serves data queries on a port along two paths. A nonzero control code goes to the lower port
// monitor under the port's I/O lock, while code zero picks a value by name, which is worked out
// here from the printer. Named values need a status-capable port with PJL among its languages, and
// a memory figure is also handed to the registry writer once the caller's buffer is filled.
// Refusals made here report ERROR_INVALID_PARAMETER, whereas a failure of the lower monitor keeps
// its own error code.
constexpr DWORD kUsbResetControl = 7;
constexpr DWORD kValueNameBytes = 256;

BOOL Fail(DWORD dwError) {
  SetLastError(dwError);
  return FALSE;
}

BOOL PassControl(PortContext* pPort, DWORD ControlID, LPWSTR pValueName, LPWSTR lpInBuffer, DWORD cbInBuffer,
                 LPWSTR lpOutBuffer, DWORD cbOutBuffer, LPDWORD lpcbReturned) {
  auto pfn = pPort->LowerMonitor.pfnGetPrinterDataFromPort;
  if (!pfn) return Fail(ERROR_INVALID_PARAMETER);
  // On USB, control 7 becomes the USB print driver's soft-reset request. That request takes no
  // name and no data, so the caller's name and buffers are dropped; lpcbReturned is still passed
  // on.
  if (pPort->dwPortKind == LM_PORT_USB && ControlID == kUsbResetControl) {
    ControlID = IOCTL_USBPRINT_SOFT_RESET;
    pValueName = nullptr;
    lpInBuffer = lpOutBuffer = nullptr;
    cbInBuffer = cbOutBuffer = 0;
  }
  EnterCriticalSection(&pPort->csPortIo);
  const BOOL ok = pfn(pPort->hPort, ControlID, pValueName, lpInBuffer, cbInBuffer, lpOutBuffer, cbOutBuffer,
                      lpcbReturned);
  // The error is read inside the section and set again after leaving it, so the unlock cannot
  // replace the code the caller will read.
  const DWORD dwError = ok ? 0 : GetLastError();
  LeaveCriticalSection(&pPort->csPortIo);
  if (!ok) SetLastError(dwError);
  return ok;
}

// The memory answer is kept as printer data of the same name.
void StoreMemoryValue(PortContext* pPort, LPCSTR pszName, DWORD dwValue) {
  // Without a printer name there is no key to write under. The query itself still succeeds,
  // because storing reports nothing back.
  if (!pPort->pszPrinterName) return;
  CHAR szKey[LM_NAME_CHARS + 96];
  const int n = std::snprintf(szKey, sizeof szKey, LM_PRINTER_DATA_KEY, pPort->pszPrinterName);
  // snprintf returns the length it needed, so a result of sizeof szKey or more means the path was
  // cut; a cut path would name another key.
  if (n <= 0 || size_t(n) >= sizeof szKey) return;
  RegistryWriteRequest request = {HKEY_LOCAL_MACHINE,
                                  szKey,
                                  0,
                                  KEY_ALL_ACCESS,
                                  pszName,
                                  REG_DWORD,
                                  reinterpret_cast<const BYTE*>(&dwValue),
                                  sizeof dwValue};
  // The request points at locals of this call. That holds because PostRegistryWrite returns only
  // after the writer has answered or its thread has ended.
  PostRegistryWrite(pPort, &request);
}

BOOL AnswerMemory(PortContext* pPort, LPCSTR pszName, BOOL bInstalled, LPWSTR lpOutBuffer, DWORD cbOutBuffer,
                  LPDWORD lpcbReturned) {
  if (pPort->dwPortKind == LM_PORT_NETWORK || !(pPort->dwLanguages & LANG_PJL))
    return Fail(ERROR_INVALID_PARAMETER);
  const DWORD dwValue = bInstalled ? QueryInstalledMemory(pPort) : QueryAvailableMemory(pPort);
  if (dwValue == PJL_MEMORY_UNKNOWN || !lpOutBuffer || cbOutBuffer < sizeof(DWORD))
    return Fail(ERROR_INVALID_PARAMETER);
  // The buffer is typed as wide characters though it receives a raw DWORD; copying bytes avoids
  // relying on its alignment.
  std::memcpy(lpOutBuffer, &dwValue, sizeof dwValue);
  if (lpcbReturned) *lpcbReturned = sizeof dwValue;
  StoreMemoryValue(pPort, pszName, dwValue);
  return TRUE;
}

BOOL AnswerSensorDensity(PortContext* pPort, LPWSTR lpOutBuffer, DWORD cbOutBuffer, LPDWORD lpcbReturned) {
  if (!(pPort->dwLanguages & LANG_PJL) || pPort->dwAdjustDCS == 0 || !lpOutBuffer)
    return Fail(ERROR_INVALID_PARAMETER);
  DWORD cb = 0;
  if (!InquireSensorDensity(pPort, reinterpret_cast<BYTE*>(lpOutBuffer), cbOutBuffer, &cb))
    return Fail(ERROR_INVALID_PARAMETER);
  if (lpcbReturned) *lpcbReturned = cb;
  return TRUE;
}

}  // namespace

BOOL WINAPI GetPrinterDataFromPort(HANDLE hPort, DWORD ControlID, LPWSTR pValueName, LPWSTR lpInBuffer,
                                   DWORD cbInBuffer, LPWSTR lpOutBuffer, DWORD cbOutBuffer,
                                   LPDWORD lpcbReturned) {
  auto* pPort = static_cast<PortContext*>(hPort);
  if (!pPort) return Fail(ERROR_INVALID_PARAMETER);
  if (ControlID != 0)
    return PassControl(pPort, ControlID, pValueName, lpInBuffer, cbInBuffer, lpOutBuffer, cbOutBuffer,
                       lpcbReturned);
  CHAR szName[kValueNameBytes];
  // Length -1 converts the terminating NUL too, so name and NUL must fit in 256 bytes. A longer
  // name makes the conversion return 0 and is refused, not cut.
  if (!pValueName ||
      WideCharToMultiByte(CP_OEMCP, 0, pValueName, -1, szName, sizeof szName, nullptr, nullptr) <= 0)
    return Fail(ERROR_INVALID_PARAMETER);
  if (!PortHasFlags(pPort, LMF_STATUS_CAPABLE)) return Fail(ERROR_INVALID_PARAMETER);
  // Names match regardless of case. The memory values are stored under the fixed spelling passed
  // below, not under the caller's spelling.
  if (lstrcmpiA(szName, DCS_REQUEST_NAME) == 0)
    return AnswerSensorDensity(pPort, lpOutBuffer, cbOutBuffer, lpcbReturned);
  if (lstrcmpiA(szName, "Installed Memory") == 0)
    return AnswerMemory(pPort, "Installed Memory", TRUE, lpOutBuffer, cbOutBuffer, lpcbReturned);
  if (lstrcmpiA(szName, "Available Memory") == 0)
    return AnswerMemory(pPort, "Available Memory", FALSE, lpOutBuffer, cbOutBuffer, lpcbReturned);
  return Fail(ERROR_INVALID_PARAMETER);
}
