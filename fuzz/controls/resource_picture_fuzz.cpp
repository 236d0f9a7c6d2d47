// A bitmap resource of a dialog module, read as the controls read it: the
// header, table and bits must lie within the resource's size, the decoded
// picture has the header's size, and the colour table built from it holds
// at most the depth's entries.
#include <cstdint>
#include <cstring>
#include <vector>

#include "ui_pages/mem_bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact copy, so reading past the resource is caught.
  std::vector<BYTE> bytes(data, data + size);
  ResourceDib dib;
  if (!ReadResourceDib(bytes.data(), DWORD(bytes.size()), &dib)) return 0;
  if (dib.width <= 0 || dib.height <= 0 || dib.colorCount > 256) __builtin_trap();
  if (dib.bitCount > 8 && dib.colorCount != 0) __builtin_trap();
  // Keep the decode bounded: the header may claim a large picture whose
  // bits are all present.
  if (uint64_t(dib.width) * uint64_t(dib.height) > (1u << 22)) return 0;
  std::vector<COLORREF> pixels;
  if (!DecodeResourceDib(dib, nullptr, 0, &pixels)) __builtin_trap();
  if (pixels.size() != size_t(dib.width) * size_t(dib.height)) __builtin_trap();
  ColorAdjustRecord adjust{};
  if (size >= 14) std::memcpy(&adjust, data, sizeof adjust);
  if (HPALETTE pal = BuildPictureTable(bytes.data(), DWORD(bytes.size()), &adjust)) {
    WORD entries = 0;
    GetObjectW(pal, sizeof entries, &entries);
    if (entries != dib.colorCount) __builtin_trap();
    DeleteObject(pal);
  }
  return 0;
}
