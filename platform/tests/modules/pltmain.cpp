// Test module with a DllMain that logs its notices and refuses to attach
// when PLTMAIN_REFUSE is set. Exports one function.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/windows.h"

namespace {

void Log(const char* what, HINSTANCE self) {
  const char* path = std::getenv("PLTMAIN_LOG");
  if (!path) return;
  WCHAR name[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(self, name, MAX_PATH);
  std::string file;
  for (DWORD i = 0; i < n; ++i) file += name[i] < 0x80 ? char(name[i]) : '?';
  if (FILE* f = std::fopen(path, "a")) {
    std::fputs(what, f);
    std::fputc(' ', f);
    std::fputs(file.c_str(), f);
    std::fputc('\n', f);
    std::fclose(f);
  }
}

}  // namespace

DLLEXPORT BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID) {
  if (fdwReason == DLL_PROCESS_ATTACH) {
    Log("attach", hinstDLL);
    const char* refuse = std::getenv("PLTMAIN_REFUSE");
    return refuse && *refuse == '1' ? FALSE : TRUE;
  }
  if (fdwReason == DLL_PROCESS_DETACH) Log("detach", hinstDLL);
  return TRUE;
}

DLLEXPORT int PlatTestAdd(int a, int b) {
  return a + b;
}
DLLEXPORT int PlatTestSecond(void) {
  return 2;
}
