// Profile files are outside input (driver data file, model data, settings):
// any bytes must parse without reading out of bounds, and every answer must
// be terminated inside the caller's buffer.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_root.h"
#include "platform/windows.h"

namespace {
std::string g_file;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_file = fuzz::HostPath("C/Windows/FUZZ.INI");
  return 0;
}

static void CheckTerminated(const WCHAR* buf, DWORD size, DWORD got) {
  if (got >= size) std::abort();
  if (buf[got] != 0) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const WCHAR* file = u"C:\\Windows\\FUZZ.INI";
  std::vector<WCHAR> names(4096);
  DWORD n = GetPrivateProfileSectionNamesW(names.data(), static_cast<DWORD>(names.size()), file);
  CheckTerminated(names.data(), static_cast<DWORD>(names.size()), n);

  // Walk at most a few sections and their keys, with a tiny buffer too.
  int sections = 0;
  for (const WCHAR* s = names.data(); *s && sections < 8; s += lstrlenW(s) + 1, ++sections) {
    std::vector<WCHAR> keys(2048);
    DWORD k = GetPrivateProfileStringW(s, nullptr, u"", keys.data(), static_cast<DWORD>(keys.size()), file);
    CheckTerminated(keys.data(), static_cast<DWORD>(keys.size()), k);
    int count = 0;
    for (const WCHAR* key = keys.data(); *key && count < 16; key += lstrlenW(key) + 1, ++count) {
      WCHAR small[5];
      DWORD v = GetPrivateProfileStringW(s, key, u"x", small, 5, file);
      CheckTerminated(small, 5, v);
      (void)GetPrivateProfileIntW(s, key, -1, file);
    }
    std::vector<WCHAR> section(1024);
    DWORD l = GetPrivateProfileSectionW(s, section.data(), static_cast<DWORD>(section.size()), file);
    CheckTerminated(section.data(), static_cast<DWORD>(section.size()), l);
  }
  return 0;
}
