// Child process of the registry tests: writes values as a second process.
//   plat_registry_child set <HKLM subkey> <value name> <dword>
//   plat_registry_child many <HKLM subkey> <name prefix> <count>
//   plat_registry_child big <HKLM subkey> <value name> <bytes>  (REG_BINARY of that size)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/windows.h"

namespace {

std::u16string Wide(const char* s) {
  std::u16string out;
  for (; *s; ++s) out += char16_t(static_cast<unsigned char>(*s));
  return out;
}

int SetOne(HKEY key, const std::u16string& name, DWORD value) {
  return RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  std::string cmd = argv[1];
  HKEY key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(argv[2]).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return 3;
  int rc = 0;
  if (cmd == "set") {
    rc = SetOne(key, Wide(argv[3]), DWORD(std::strtoul(argv[4], nullptr, 10)));
  } else if (cmd == "many") {
    int count = std::atoi(argv[4]);
    for (int i = 0; i < count && rc == 0; ++i)
      rc = SetOne(key, Wide(argv[3]) + Wide(std::to_string(i).c_str()), DWORD(i));
  } else if (cmd == "big") {
    std::vector<BYTE> data(std::strtoul(argv[4], nullptr, 10), 0x5A);
    rc = RegSetValueExW(key, Wide(argv[3]).c_str(), 0, REG_BINARY, data.data(), DWORD(data.size()));
  } else {
    rc = 2;
  }
  RegCloseKey(key);
  return rc == 0 ? 0 : 4;
}
