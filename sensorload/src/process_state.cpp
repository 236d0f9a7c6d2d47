// The loader's process state: its module handle and the system version,
// taken once when the process attaches.
#include "sensorload_internal.h"

namespace sensorload {

ProcessState& Process() {
  static ProcessState state;
  return state;
}

void AttachProcess(HMODULE module) {
  ProcessState& s = Process();
  s.module = module;
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  if (GetVersionExA(&version)) {
    s.osMajor = version.dwMajorVersion;
    s.osPlatformId = version.dwPlatformId;
  }
}

bool LoadLoaderString(UINT id, char* out, int size) {
  if (size <= 0) return false;
  out[0] = '\0';
  return LoadStringA(Process().module, id, out, size) > 0;
}

bool IsVistaOrLater() {
  return Process().osMajor >= 6;
}

}  // namespace sensorload

DLLEXPORT BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) {
  (void)lpvReserved;
  if (fdwReason == DLL_PROCESS_ATTACH) sensorload::AttachProcess(hinstDLL);
  return TRUE;
}
