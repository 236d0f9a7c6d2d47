// A hive file lies under the machine root where any process can write it:
// whatever its bytes, the registry either refuses it (ERROR_BADDB) or serves
// keys and values that stay within their sizes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_root.h"
#include "platform/windows.h"

namespace {
std::string g_hive;

void Walk(HKEY key, int depth) {
  if (depth > 4) return;
  for (DWORD i = 0; i < 16; ++i) {
    WCHAR name[256];
    DWORD cch = 256;
    DWORD type = 0;
    BYTE data[64];
    DWORD cb = sizeof(data);
    LONG r = RegEnumValueW(key, i, name, &cch, nullptr, &type, data, &cb);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r == ERROR_SUCCESS && (cch >= 256 || name[cch] != 0 || cb > sizeof(data))) std::abort();
  }
  for (DWORD i = 0; i < 8; ++i) {
    WCHAR name[256];
    DWORD cch = 256;
    LONG r = RegEnumKeyExW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
    if (r != ERROR_SUCCESS) break;
    if (cch >= 256 || name[cch] != 0) std::abort();
    HKEY sub = nullptr;
    if (RegOpenKeyExW(key, name, 0, KEY_READ, &sub) == ERROR_SUCCESS) {
      Walk(sub, depth + 1);
      RegCloseKey(sub);
    }
  }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::filesystem::path root = fuzz::MakeRoot();
  std::filesystem::create_directories(root / "Registry");
  g_hive = (root / "Registry" / "HKLM.hive").string();
  // A sound hive to mutate from.
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Corvane\\USB001", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) == ERROR_SUCCESS) {
    DWORD v = 7;
    RegSetValueExW(key, u"ValueDay", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
    RegSetValueExW(key, u"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"abc"), 8);
    RegCloseKey(key);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Replaced as the registry itself replaces it: a new file renamed over.
  std::string tmp = g_hive + ".fuzz";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::rename(tmp.c_str(), g_hive.c_str());
  Walk(HKEY_LOCAL_MACHINE, 0);
  return 0;
}
