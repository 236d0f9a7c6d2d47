// A hive file lies under the machine root where any process can write it:
// whatever its bytes, the registry either refuses it (ERROR_BADDB) or serves
// keys and values that stay within their sizes. The input is the file up to
// its end line; the target writes the end line (length and CRC-32) itself,
// so the lines behind the check are what is fuzzed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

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
// The body with the end line the registry checks: "E <length> <crc>". An
// end line the input carries (the seeds are whole files) is dropped first.
std::string Sealed(const uint8_t* data, size_t size) {
  std::string body(reinterpret_cast<const char*>(data), size);
  size_t last = body.size() > 1 ? body.rfind('\n', body.size() - 2) : std::string::npos;
  last = last == std::string::npos ? 0 : last + 1;
  if (body.compare(last, 2, "E ") == 0) body.resize(last);
  if (!body.empty() && body.back() != '\n') body += '\n';
  const uint32_t crc =
      uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
  char end[40];
  std::snprintf(end, sizeof end, "E %zu %08X\n", body.size(), unsigned(crc));
  return body + end;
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
    const std::string file = Sealed(data, size);
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  std::rename(tmp.c_str(), g_hive.c_str());
  Walk(HKEY_LOCAL_MACHINE, 0);
  return 0;
}
