// The monitor instance: InitializePrintMonitor2, Shutdown, DllMain.
#include "monitor/language_monitor.h"
#include "monitor/monitor_entry.h"

namespace {

// DllMain sets it when the process loads the module; MonitorModule reads it.
HMODULE g_hModule = nullptr;

// Exactly Windows 2000 (5.0) gets the shorter table of that system.
BOOL IsWindows2000(void) {
  OSVERSIONINFOEXW v = {};
  v.dwOSVersionInfoSize = sizeof v;
  v.dwMajorVersion = 5;
  v.dwMinorVersion = 0;
  // Both conditions must be in the mask; with the major version alone, 5.1 would count as Windows
  // 2000 too.
  ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_EQUAL);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_EQUAL);
  return VerifyVersionInfoW(&v, VER_MAJORVERSION | VER_MINORVERSION, mask);
}

void FillTable(MONITOR2* pTable) {
  // cbSize tells the spooler how far the table reaches, so it must match the running system.
  pTable->cbSize = MonitorTableSize();
  pTable->pfnOpenPortEx = OpenPortEx;
  pTable->pfnStartDocPort = StartDocPort;
  pTable->pfnWritePort = WritePort;
  pTable->pfnReadPort = ReadPort;
  pTable->pfnEndDocPort = EndDocPort;
  pTable->pfnClosePort = ClosePort;
  pTable->pfnGetPrinterDataFromPort = GetPrinterDataFromPort;
  pTable->pfnShutdown = Shutdown;
}

}  // namespace

HMODULE MonitorModule(void) {
  return g_hModule;
}

DWORD MonitorTableSize(void) {
  const bool b64 = sizeof(void*) == 8;
  if (IsWindows2000()) return b64 ? LM_MONITOR2_SIZE_W2K_64 : LM_MONITOR2_SIZE_W2K_32;
  return b64 ? LM_MONITOR2_SIZE_64 : LM_MONITOR2_SIZE_32;
}

DLLEXPORT LPMONITOR2 WINAPI InitializePrintMonitor2(PMONITORINIT pMonitorInit, PHANDLE phMonitor) {
  // Zeroed memory leaves table entries that FillTable does not set at null.
  auto* pMonitor =
      static_cast<LanguageMonitor*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(LanguageMonitor)));
  if (!pMonitor) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  FillTable(&pMonitor->Monitor2);
  pMonitor->pMonitorInit = pMonitorInit;
  pMonitor->pPortList = nullptr;
  InitializeCriticalSection(&pMonitor->csMonitor);
  // The handle is the instance itself, which Shutdown casts back. The returned table lies inside
  // the same block, so Shutdown ends both and neither may be used after it.
  if (phMonitor) *phMonitor = pMonitor;
  return &pMonitor->Monitor2;
}

VOID WINAPI Shutdown(HANDLE hMonitor) {
  if (!hMonitor) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  auto* pMonitor = static_cast<LanguageMonitor*>(hMonitor);
  // The lock lies in the block, so it goes before the memory does.
  DeleteCriticalSection(&pMonitor->csMonitor);
  HeapFree(GetProcessHeap(), 0, pMonitor);
}

DLLEXPORT BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
  if (dwReason == DLL_PROCESS_ATTACH) g_hModule = hInstance;
  return TRUE;
}
