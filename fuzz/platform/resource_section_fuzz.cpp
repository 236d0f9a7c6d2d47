// A module's resource section comes from a file that may come from outside
// the package (the driver data file names resource modules): whatever its
// bytes, a data-file load either fails cleanly or serves resources that stay
// within their sizes. The input is the section's content, put into a small
// ELF file as the build would, its size and CRC made good so that the
// entries behind the checks are what is fuzzed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "elf_module.h"
#include "platform/windows.h"

namespace {

std::string g_root, g_module;

BOOL CALLBACK OnLanguage(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR) {
  HRSRC r = FindResourceExW(module, type, name, language);
  if (!r) return TRUE;
  DWORD size = SizeofResource(module, r);
  const auto* p = static_cast<const volatile uint8_t*>(LockResource(LoadResource(module, r)));
  if (size && !p) __builtin_trap();
  uint8_t sum = 0;
  for (DWORD i = 0; i < size; ++i) sum = uint8_t(sum + p[i]);
  (void)sum;
  return TRUE;
}

BOOL CALLBACK OnName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR) {
  EnumResourceLanguagesW(module, type, name, OnLanguage, 0);
  return TRUE;
}

BOOL CALLBACK OnType(HMODULE module, LPWSTR type, LONG_PTR) {
  EnumResourceNamesW(module, type, OnName, 0);
  return TRUE;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vrdx-fuzz-res-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) std::abort();
  g_root = tmpl;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
  });
  std::filesystem::path root = tmpl;
  std::filesystem::create_directories(root / "C" / "Windows" / "System32");
  setenv("PLATFORM_ROOT", root.c_str(), 1);
  g_module = (root / "C" / "Windows" / "System32" / "FUZZRES.DLL").string();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> section(data, data + size);
  fuzz::SealSection(section);
  std::vector<uint8_t> file = fuzz::WrapInElf(section.data(), section.size());
  {
    std::ofstream out(g_module, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  HMODULE h = LoadLibraryExW(u"C:\\Windows\\System32\\FUZZRES.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!h) return 0;
  EnumResourceTypesW(h, OnType, 0);
  WCHAR text[64];
  for (UINT id : {0u, 1u, 5u, 100u, 300u}) LoadStringW(h, id, text, 64);
  FreeLibrary(h);
  return 0;
}
