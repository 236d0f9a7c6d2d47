// A hive's journal lies under the machine root where any process can write
// it: whatever records follow its header, the registry either refuses the
// hive (ERROR_BADDB) or serves keys and values that stay within their sizes.
// Each record's CRC (the field after its last tab) is made good by the
// target, so the fields behind the check are what is fuzzed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <zlib.h>

#include "platform/windows.h"

namespace {

std::string g_root, g_hive;
std::string g_header;  // the journal header naming the sound base file

void Walk(HKEY key, int depth) {
  if (depth > 4) return;
  for (DWORD i = 0; i < 16; ++i) {
    WCHAR name[256];
    DWORD cch = 256, type = 0;
    BYTE data[64];
    DWORD cb = sizeof(data);
    LONG r = RegEnumValueW(key, i, name, &cch, nullptr, &type, data, &cb);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r == ERROR_SUCCESS && (cch >= 256 || name[cch] != 0 || cb > sizeof(data))) std::abort();
  }
  for (DWORD i = 0; i < 8; ++i) {
    WCHAR name[256];
    DWORD cch = 256;
    if (RegEnumKeyExW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (cch >= 256 || name[cch] != 0) std::abort();
    HKEY sub = nullptr;
    if (RegOpenKeyExW(key, name, 0, KEY_READ, &sub) == ERROR_SUCCESS) {
      Walk(sub, depth + 1);
      RegCloseKey(sub);
    }
  }
}

// Raises the hive's change counter (the first 8 bytes of its lock file), as
// a writer does, so the registry takes the new journal in.
void BumpCounter() {
  std::FILE* f = std::fopen((g_hive + ".lock").c_str(), "r+b");
  if (!f) return;
  uint64_t g = 0;
  if (std::fread(&g, sizeof g, 1, f) != 1) g = 0;
  ++g;
  std::fseek(f, 0, SEEK_SET);
  std::fwrite(&g, sizeof g, 1, f);
  std::fclose(f);
}

// The records with the CRC of each line written over its last field.
std::string Sealed(const uint8_t* data, size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  std::string out;
  for (size_t pos = 0; pos < in.size();) {
    size_t eol = in.find('\n', pos);
    const bool whole = eol != std::string::npos;
    std::string line = in.substr(pos, whole ? eol - pos : std::string::npos);
    pos = whole ? eol + 1 : in.size();
    size_t tab = line.rfind('\t');
    if (tab != std::string::npos) {
      const uint32_t crc =
          uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(line.data()), uInt(tab)));
      char hex[9];
      std::snprintf(hex, sizeof hex, "%08X", unsigned(crc));
      line.resize(tab + 1);
      line += hex;
    }
    out += line;
    if (whole) out += '\n';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vrdx-fuzz-journal-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) std::abort();
  g_root = tmpl;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
  });
  std::filesystem::create_directories(g_root + "/C/Windows");
  setenv("PLATFORM_ROOT", g_root.c_str(), 1);
  g_hive = g_root + "/Registry/HKLM.hive";
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Corvane\\USB001", 0, nullptr, 0, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) == ERROR_SUCCESS) {
    DWORD v = 7;
    RegSetValueExW(key, u"ValueDay", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
    RegCloseKey(key);
  }
  std::ifstream journal(g_hive + ".log", std::ios::binary);
  std::getline(journal, g_header);
  g_header += '\n';
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(g_hive + ".log", std::ios::binary | std::ios::trunc);
    out << g_header << Sealed(data, size);
  }
  BumpCounter();
  Walk(HKEY_LOCAL_MACHINE, 0);
  return 0;
}
