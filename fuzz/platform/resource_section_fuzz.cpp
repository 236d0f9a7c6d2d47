// A module's resource section comes from a file that may come from outside
// the package (the driver data file names resource modules): whatever its
// bytes, a data-file load either fails cleanly or serves resources that stay
// within their sizes. The input is the section's content, put into a small
// ELF file as the build would.
#include <elf.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/windows.h"

namespace {

std::string g_root, g_module;

template <typename T>
void Put(std::vector<uint8_t>& out, const T& v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), p, p + sizeof v);
}

// ELF header, the section bytes, the section names, three section headers.
std::vector<uint8_t> WrapInElf(const uint8_t* data, size_t size) {
  static const char kNames[] = "\0.plat_res\0.shstrtab";
  Elf64_Ehdr eh{};
  std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
  eh.e_ident[EI_CLASS] = ELFCLASS64;
  eh.e_ident[EI_DATA] = ELFDATA2LSB;
  eh.e_ident[EI_VERSION] = EV_CURRENT;
  eh.e_type = ET_DYN;
  eh.e_machine = EM_X86_64;
  eh.e_version = EV_CURRENT;
  eh.e_ehsize = sizeof(Elf64_Ehdr);
  eh.e_shentsize = sizeof(Elf64_Shdr);
  eh.e_shnum = 3;
  eh.e_shstrndx = 2;
  size_t names = sizeof(Elf64_Ehdr) + size;
  eh.e_shoff = (names + sizeof kNames + 7) & ~size_t(7);
  std::vector<uint8_t> out;
  Put(out, eh);
  out.insert(out.end(), data, data + size);
  out.insert(out.end(), kNames, kNames + sizeof kNames);
  out.resize(eh.e_shoff, 0);
  Elf64_Shdr none{}, res{}, str{};
  res.sh_name = 1;
  res.sh_type = SHT_PROGBITS;
  res.sh_offset = sizeof(Elf64_Ehdr);
  res.sh_size = size;
  res.sh_addralign = 1;
  str.sh_name = 11;
  str.sh_type = SHT_STRTAB;
  str.sh_offset = names;
  str.sh_size = sizeof kNames;
  str.sh_addralign = 1;
  Put(out, none);
  Put(out, res);
  Put(out, str);
  return out;
}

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
  std::vector<uint8_t> file = WrapInElf(data, size);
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
