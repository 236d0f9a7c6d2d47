// Child process of the file and profile tests: a second process of the
// same machine (PLATFORM_ROOT is inherited).
//   plat_kernel_child hold <path> <access> <share>   open, say the error, hold until stdin closes
//   plat_kernel_child open <path> <access> <share>   open an existing file, say the error
//   plat_kernel_child replace <path> <access> <share> CREATE_ALWAYS, say the error
//   plat_kernel_child ini <file> <section> <key prefix> <count>
// <access> and <share> are letters of r, w, d ("-" for none). The error is
// written as a decimal line on stdout.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/windows.h"

namespace {

std::u16string Wide(const std::string& s) {
  std::u16string out;
  for (char c : s) out += char16_t(static_cast<unsigned char>(c));
  return out;
}

DWORD Access(const std::string& s) {
  DWORD a = 0;
  for (char c : s) a |= c == 'r' ? GENERIC_READ : c == 'w' ? GENERIC_WRITE : c == 'd' ? DELETE : 0;
  return a;
}

DWORD Share(const std::string& s) {
  DWORD a = 0;
  for (char c : s)
    a |= c == 'r' ? FILE_SHARE_READ : c == 'w' ? FILE_SHARE_WRITE : c == 'd' ? FILE_SHARE_DELETE : 0;
  return a;
}

void Say(DWORD error) {
  std::printf("%lu\n", static_cast<unsigned long>(error));
  std::fflush(stdout);
}

int OpenFile(const std::string& cmd, char** argv) {
  DWORD disposition = cmd == "hold" ? OPEN_ALWAYS : cmd == "replace" ? CREATE_ALWAYS : OPEN_EXISTING;
  HANDLE h = CreateFileW(Wide(argv[2]).c_str(), Access(argv[3]), Share(argv[4]), nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  Say(h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS);
  if (cmd == "hold") {
    char c;
    while (::read(0, &c, 1) > 0) {
    }
  }
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return 0;
}

int WriteKeys(char** argv) {
  std::u16string file = Wide(argv[2]), section = Wide(argv[3]), prefix = Wide(argv[4]);
  int count = std::atoi(argv[5]);
  for (int i = 0; i < count; ++i) {
    std::u16string n = Wide(std::to_string(i));
    if (!WritePrivateProfileStringW(section.c_str(), (prefix + n).c_str(), n.c_str(), file.c_str())) return 4;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  std::string cmd = argv[1];
  if ((cmd == "hold" || cmd == "open" || cmd == "replace") && argc == 5) return OpenFile(cmd, argv);
  if (cmd == "ini" && argc == 6) return WriteKeys(argv);
  return 2;
}
