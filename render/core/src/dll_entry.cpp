// Process attach and detach of the rendering driver.
#include "driverdata/host.h"
#include "driverdata/model_cache.h"
#include "render_core/driver_entry.h"

// Attaching to a process sets up the state the rest of the driver shares: the module handle, the
// lock, the host record that hands both to the driver data code, and the Windows version.
HMODULE g_hDriverModule = nullptr;
CRITICAL_SECTION g_DriverLock;
OSVERSIONINFOW g_OsVersion;
WCHAR g_wszDriverPath[MAX_PATH];

namespace {

void RegisterRendererHost(HMODULE hModule) {
  DriverDataHost host{};
  host.variant = DriverVariantRenderer;
  host.hModule = hModule;
  host.lock = &g_DriverLock;
  SetDriverDataHost(&host);
}

}  // namespace

DLLEXPORT BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) {
  (void)lpvReserved;
  if (fdwReason == DLL_PROCESS_ATTACH) {
    g_hDriverModule = hinstDLL;
    InitializeCriticalSection(&g_DriverLock);
    RegisterRendererHost(hinstDLL);
    g_OsVersion = OSVERSIONINFOW{};
    g_OsVersion.dwOSVersionInfoSize = sizeof(g_OsVersion);
    GetVersionExW(&g_OsVersion);
  } else if (fdwReason == DLL_PROCESS_DETACH) {
    // The host record points at g_DriverLock, so it is withdrawn before the lock is deleted.
    SetDriverDataHost(nullptr);
    DeleteCriticalSection(&g_DriverLock);
  }
  return TRUE;
}
