// ZBJIWMK.DLL: the job-information watermark add-on.
#include <atomic>
#include <cstring>

#include "jobinfo/jobinfo.h"

namespace {
// Reports whether the watermark is on from a single flag and counts the calls of two exports. The
// flag and both counters are atomics, so no export here takes a lock.
std::atomic<bool> g_on{true};
std::atomic<DWORD> g_isOnCalls{0}, g_settingCalls{0};
}  // namespace

extern "C" {

DLLEXPORT BOOL WINAPI JobInfoWMK_IsJobInfoWMK_ONW(LPCWSTR) {
  ++g_isOnCalls;
  return g_on ? TRUE : FALSE;
}

DLLEXPORT int WINAPI JobInfoWMK_SettingW(HWND, LPCWSTR) {
  ++g_settingCalls;
  return 1;
}

DLLEXPORT void WINAPI JobInfoWmkSetOn(BOOL on) {
  g_on = on != FALSE;
}

// The name must match exactly, case included. Null or an unknown name gives 0, the same as an
// export not yet called.
DLLEXPORT DWORD WINAPI JobInfoCalls(LPCSTR exportName) {
  if (!exportName) return 0;
  if (std::strcmp(exportName, "JobInfoWMK_IsJobInfoWMK_ONW") == 0) return g_isOnCalls;
  if (std::strcmp(exportName, "JobInfoWMK_SettingW") == 0) return g_settingCalls;
  return 0;
}

DLLEXPORT void WINAPI JobInfoReset(void) {
  g_on = true;
  g_isOnCalls = 0;
  g_settingCalls = 0;
}

}  // extern "C"
