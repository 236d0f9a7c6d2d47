// A version block comes from a module's file: VerQueryValueW must stay
// inside it whatever its lengths say.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/windows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Blocks are DWORD-aligned in memory, as GetFileVersionInfoW hands them out.
  std::vector<uint32_t> block((size + 3) / 4 + 1);
  if (size < 2) return 0;
  std::memcpy(block.data(), data, size);
  // VerQueryValueW takes no size: the root's length is the block's, as
  // GetFileVersionInfoW guarantees. Everything inside is the attacker's.
  uint16_t rootLength = static_cast<uint16_t>(size > 0xFFFF ? 0xFFFF : size);
  std::memcpy(block.data(), &rootLength, 2);
  const WCHAR* queries[] = {u"\\", u"\\VarFileInfo\\Translation", u"\\StringFileInfo\\040904B0\\FileVersion",
                            u"\\StringFileInfo\\040904b0\\ProductName", u"\\StringFileInfo"};
  for (const WCHAR* q : queries) {
    LPVOID out = nullptr;
    UINT len = 0;
    if (VerQueryValueW(block.data(), q, &out, &len) && out && len) {
      // The answer must lie inside the block.
      const auto* p = static_cast<const uint8_t*>(out);
      const auto* begin = reinterpret_cast<const uint8_t*>(block.data());
      if (p < begin || p > begin + block.size() * 4) __builtin_trap();
      volatile uint8_t sink = p[0];
      (void)sink;
    }
  }
  return 0;
}
