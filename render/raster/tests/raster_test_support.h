// Test bitmaps of every GDI format, kept both as pixel values and as bits.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "platform/winddi.h"
#include "platform/windows.h"

namespace raster_test {

inline constexpr ULONG kBits[] = {0, 1, 4, 8, 16, 24, 32};  // by BMF_ number

// A bitmap kept both as pixel values (the model) and as packed GDI bits.
struct TestBitmap {
  LONG cx, cy;
  ULONG fmt;
  bool bottomUp;
  std::vector<uint32_t> pix;  // pix[y * cx + x]
  std::vector<BYTE> bytes;
  SURFOBJ so{};

  TestBitmap(LONG w, LONG h, ULONG format, bool bu, uint32_t seed) : cx(w), cy(h), fmt(format), bottomUp(bu) {
    const ULONG bpp = kBits[fmt];
    std::mt19937 gen(seed);
    pix.resize(size_t(w * h));
    for (auto& v : pix) v = bpp == 32 ? uint32_t(gen()) : uint32_t(gen()) & ((1u << bpp) - 1);
    const LONG stride = LONG((w * bpp + 31) / 32 * 4);
    bytes.assign(size_t(stride * h), 0xA5);  // padding garbage that must not leak
    for (LONG y = 0; y < h; ++y) {
      BYTE* row = bytes.data() + size_t(bu ? (h - 1 - y) : y) * stride;
      for (LONG x = 0; x < w; ++x) Put(row, x, pix[size_t(y * w + x)], bpp);
    }
    so.sizlBitmap = {w, h};
    so.iBitmapFormat = fmt;
    so.lDelta = bu ? -stride : stride;
    so.pvScan0 = bytes.data() + (bu ? size_t(stride) * (h - 1) : 0);
    so.pvBits = bytes.data();
    so.cjBits = ULONG(bytes.size());
  }

  static void Put(BYTE* row, LONG x, uint32_t v, ULONG bpp) {
    if (bpp == 1) {
      row[x / 8] = BYTE((row[x / 8] & ~(0x80 >> (x % 8))) | (v ? 0x80 >> (x % 8) : 0));
    } else if (bpp == 4) {
      row[x / 2] = x % 2 ? BYTE((row[x / 2] & 0xF0) | v) : BYTE((row[x / 2] & 0x0F) | v << 4);
    } else {
      for (ULONG k = 0; k < bpp / 8; ++k) row[x * LONG(bpp / 8) + LONG(k)] = BYTE(v >> (8 * k));
    }
  }
  uint32_t At(LONG x, LONG y) const { return pix[size_t(y * cx + x)]; }
};

inline uint32_t Get(const BYTE* row, LONG x, ULONG bpp) {
  if (bpp == 1) return (row[x / 8] >> (7 - x % 8)) & 1;
  if (bpp == 4) return x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
  uint32_t v = 0;
  for (ULONG k = 0; k < bpp / 8; ++k) v |= uint32_t(row[x * LONG(bpp / 8) + LONG(k)]) << (8 * k);
  return v;
}

}  // namespace raster_test
