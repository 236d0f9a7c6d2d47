// Child process of the shared-object tests: another process of the same
// run (PLATFORM_RUN_ID is inherited).
//   plat_shared_child mutex <name> [forever]  take the mutex, say the wait result, hold until stdin
//                                             closes (or until killed)
//   plat_shared_child wait <name>  say the result of a try, then wait without a limit, say that
//                                  result and release what it took
//   plat_shared_child map <name> <value>  open or create a 4 KB mapping, say the last error and the
//                                         first DWORD, store <value> there, hold until stdin closes
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/windows.h"

namespace {

void Say(unsigned long value) {
  std::printf("%lu\n", value);
  std::fflush(stdout);
}

void HoldUntilReleased() {
  char c;
  while (::read(0, &c, 1) > 0) {
  }
}

int HoldMutex(const char* name, bool forever) {
  HANDLE m = CreateMutexA(nullptr, FALSE, name);
  if (!m) return 3;
  Say(WaitForSingleObject(m, INFINITE));
  if (forever) Sleep(INFINITE);
  HoldUntilReleased();
  ReleaseMutex(m);
  CloseHandle(m);
  return 0;
}

int WaitFor(const char* name) {
  HANDLE m = CreateMutexA(nullptr, FALSE, name);
  if (!m) return 3;
  DWORD r = WaitForSingleObject(m, 0);
  Say(r);
  if (r == WAIT_TIMEOUT) r = WaitForSingleObject(m, INFINITE);
  Say(r);
  ReleaseMutex(m);
  CloseHandle(m);
  return 0;
}

int Map(const char* name, const char* value) {
  HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name);
  if (!h) return 3;
  Say(GetLastError());
  auto* view = static_cast<DWORD*>(MapViewOfFile(h, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
  if (!view) return 4;
  Say(view[0]);
  view[0] = DWORD(std::strtoul(value, nullptr, 10));
  Say(0);
  HoldUntilReleased();
  UnmapViewOfFile(view);
  CloseHandle(h);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string cmd = argv[1];
  if (cmd == "mutex") return HoldMutex(argv[2], argc > 3 && std::string(argv[3]) == "forever");
  if (cmd == "wait") return WaitFor(argv[2]);
  if (cmd == "map" && argc == 4) return Map(argv[2], argv[3]);
  return 2;
}
