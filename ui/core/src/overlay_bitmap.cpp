// Packing of the overlay bitmap resource for escape 11050.
#include "ui_core/overlay_bitmap.h"

#include <cstring>

namespace {

constexpr DWORD kHeaderBytes = sizeof(BITMAPINFOHEADER);

DWORD FullPaletteEntries(WORD bits) {
  return bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
}

// Where the parts of a resource lie: header, stored palette, bits.
struct OverlayLayout {
  BITMAPINFOHEADER header;
  DWORD packed;      // bytes sent
  DWORD fullColors;  // palette entries sent
  DWORD usedColors;  // palette entries stored
  DWORD bitsBytes;
};

// The layout, when the resource holds all its header declares. Sizes are
// added in 64 bits: a header size or palette count from the resource must
// not wrap a bound.
bool ReadLayout(const BYTE* src, DWORD have, OverlayLayout* l) {
  if (!src || have < kHeaderBytes) return false;
  std::memcpy(&l->header, src, kHeaderBytes);
  l->packed = OverlayBitmapBytes(&l->header);
  if (l->packed == 0) return false;
  l->fullColors = FullPaletteEntries(l->header.biBitCount);
  DWORD used = l->header.biClrUsed;
  l->usedColors = l->fullColors && used && used < l->fullColors ? used : l->fullColors;
  l->bitsBytes = l->packed - kHeaderBytes - 4 * l->fullColors;
  unsigned long long needed = static_cast<unsigned long long>(l->header.biSize) + 4ull * l->usedColors +
                              l->bitsBytes;
  return needed <= have;
}

}  // namespace

DWORD OverlayBitmapBytes(const BITMAPINFOHEADER* bih) {
  if (bih->biSize < sizeof(BITMAPINFOHEADER) || bih->biWidth <= 0) return 0;
  int bits = bih->biBitCount;
  DWORD palette = FullPaletteEntries(WORD(bits));
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return 0;
  unsigned long long row = ((static_cast<unsigned long long>(bih->biWidth) * bits + 7) / 8 + 3) / 4 * 4;
  if (row > 0x7fffffffull) return 0;  // row x height must not wrap 64 bits
  long long height = bih->biHeight < 0 ? -static_cast<long long>(bih->biHeight) : bih->biHeight;
  unsigned long long total = 40 + 4ull * palette + row * static_cast<unsigned long long>(height);
  return total > 0x7fffffffull ? 0 : static_cast<DWORD>(total);
}

DWORD PackOverlayBitmap(const void* resource, DWORD have, BYTE* out, DWORD cbOut) {
  const BYTE* src = static_cast<const BYTE*>(resource);
  OverlayLayout l{};
  if (!ReadLayout(src, have, &l)) return 0;
  if (!out || cbOut < l.packed) return l.packed;
  std::memset(out, 0, l.packed);
  BITMAPINFOHEADER header = l.header;
  header.biSize = kHeaderBytes;
  header.biClrUsed = 0;
  std::memcpy(out, &header, kHeaderBytes);
  const BYTE* palette = src + l.header.biSize;
  std::memcpy(out + kHeaderBytes, palette, 4 * l.usedColors);
  std::memcpy(out + kHeaderBytes + 4 * l.fullColors, palette + 4 * l.usedColors, l.bitsBytes);
  return l.packed;
}
