// The monitor's exports: the instance, DllMain.
#include "monitor/language_monitor.h"

namespace {
HMODULE g_hModule = nullptr;
}

HMODULE MonitorModule(void) {
  return g_hModule;
}

DLLEXPORT BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
  if (dwReason == DLL_PROCESS_ATTACH) g_hModule = hInstance;
  return TRUE;
}
