// A version resource comes from a module's file: the input is that
// resource, put into a module file as the build would. GetFileVersionInfoW
// hands it out in a buffer of exactly the size GetFileVersionInfoSizeW asks
// for, and every answer of VerQueryValueW must start and end inside it,
// whatever lengths the resource declares.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "elf_module.h"
#include "fuzz_root.h"
#include "platform/windows.h"

namespace {

std::string g_module;
constexpr const WCHAR* kModule = u"C:\\Windows\\System32\\FUZZVER.DLL";

struct Query {
  const WCHAR* path;
  const char16_t* key;  // the last part, whose block answers; nullptr: the root
};
const Query kQueries[] = {
    {u"\\", nullptr},
    {u"\\VarFileInfo\\Translation", u"Translation"},
    {u"\\StringFileInfo", u"StringFileInfo"},
    {u"\\StringFileInfo\\040904B0\\FileVersion", u"FileVersion"},
    {u"\\StringFileInfo\\040904b0\\ProductName", u"ProductName"},
    {u"\\Missing", u"Missing"},
};

// The header of the block whose value starts at p: the value follows the
// 6-byte header and the key with its NUL, on a DWORD boundary.
const uint8_t* HeaderOf(const Query& q, const uint8_t* block, const uint8_t* p) {
  if (!q.key) return block;
  size_t keyBytes = 2 * (std::char_traits<char16_t>::length(q.key) + 1);
  return p - ((6 + keyBytes + 3) & ~size_t(3));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_module = fuzz::HostPath("C/Windows/System32/FUZZVER.DLL");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFF) return 0;
  std::vector<uint8_t> section = fuzz::SectionWithOne(16, 1, 0x0409, data, size);  // RT_VERSION 1
  std::vector<uint8_t> file = fuzz::WrapInElf(section.data(), section.size());
  fuzz::WriteHostFile(g_module, file.data(), file.size());

  DWORD want = GetFileVersionInfoSizeW(kModule, nullptr);
  if (!want) return 0;
  if (want > size) __builtin_trap();
  // Exactly as large as asked: a read past it is a heap overflow.
  auto* block = static_cast<uint8_t*>(std::malloc(want));
  if (!GetFileVersionInfoW(kModule, 0, want, block)) __builtin_trap();
  for (const Query& q : kQueries) {
    LPVOID out = nullptr;
    UINT len = 0;
    if (!VerQueryValueW(block, q.path, &out, &len) || !out) continue;
    const auto* p = static_cast<const uint8_t*>(out);
    if (p < block || p > block + want) __builtin_trap();
    if (!len) continue;
    // Text values count characters, others bytes.
    const uint8_t* header = HeaderOf(q, block, p);
    if (header < block) __builtin_trap();
    const size_t bytes = len * ((header[4] | header[5] << 8) == 1 ? 2 : 1);
    if (size_t(block + want - p) < bytes) __builtin_trap();
    uint8_t sum = 0;
    for (size_t i = 0; i < bytes; ++i) sum = uint8_t(sum + static_cast<const volatile uint8_t*>(p)[i]);
    (void)sum;
  }
  std::free(block);
  return 0;
}
