// Engine bitmaps for tests, read and written through a plain model of the
// bitmap memory layout (not through the engine).
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "platform/internal/gdi_engine.h"
#include "platform/windows.h"

namespace gditest {

// Gives tests a bitmap created and locked by the engine but accessed by plain byte arithmetic on
// its memory, so results can be compared with an independent model. Pixel access finds the row
// address first, then picks bytes or bits by the depth that the format code maps to. Free helpers
// model a raster operation bit by bit and a half-open rectangle test.
inline ULONG Bpp(ULONG fmt) {
  switch (fmt) {
    case BMF_1BPP:
      return 1;
    case BMF_4BPP:
      return 4;
    case BMF_8BPP:
      return 8;
    case BMF_16BPP:
      return 16;
    case BMF_24BPP:
      return 24;
    default:
      return 32;
  }
}

inline ULONG Mask(ULONG fmt) {
  // Full depth is split off because shifting a 32-bit 1 by 32 is undefined; for 4 bits this gives
  // (1 << 4) - 1 = 15.
  return Bpp(fmt) == 32 ? 0xFFFFFFFFu : (1u << Bpp(fmt)) - 1;
}

// An engine bitmap owned by the test.
class Bitmap {
 public:
  Bitmap(LONG cx, LONG cy, ULONG fmt, FLONG fl = BMF_TOPDOWN) : fmt_(fmt) {
    h_ = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{cx, cy}, 0, fmt, fl, nullptr));
    so_ = EngLockSurface(h_);
  }
  ~Bitmap() {
    // The lock goes before the surface that it refers to.
    EngUnlockSurface(so_);
    EngDeleteSurface(h_);
  }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  SURFOBJ* so() const { return so_; }
  LONG cx() const { return so_->sizlBitmap.cx; }
  LONG cy() const { return so_->sizlBitmap.cy; }

  uint8_t* Row(LONG y) const {
    // The stride is signed, so y counts from the top even where rows run backwards in memory.
    return static_cast<uint8_t*>(so_->pvScan0) + static_cast<ptrdiff_t>(y) * so_->lDelta;
  }
  ULONG Get(LONG x, LONG y) const {
    const uint8_t* r = Row(y);
    switch (Bpp(fmt_)) {
      case 1:
        // The leftmost pixel is the top bit: x = 10 reads byte 1, shifted right by 5.
        return (r[x / 8] >> (7 - x % 8)) & 1;
      case 4:
        return x % 2 ? r[x / 2] & 15 : r[x / 2] >> 4;
      case 8:
        return r[x];
      case 16:
        return r[2 * x] | r[2 * x + 1] << 8;
      case 24:
        return r[3 * x] | r[3 * x + 1] << 8 | r[3 * x + 2] << 16;
      default:
        return r[4 * x] | r[4 * x + 1] << 8 | r[4 * x + 2] << 16 | static_cast<ULONG>(r[4 * x + 3]) << 24;
    }
  }
  void Set(LONG x, LONG y, ULONG v) {
    uint8_t* r = Row(y);
    switch (Bpp(fmt_)) {
      case 1:
        // Clears just this pixel's bit, so its seven neighbours survive.
        r[x / 8] = static_cast<uint8_t>((r[x / 8] & ~(0x80 >> (x % 8))) | ((v & 1) << (7 - x % 8)));
        break;
      case 4:
        r[x / 2] = x % 2 ? static_cast<uint8_t>((r[x / 2] & 0xF0) | (v & 15))
                         : static_cast<uint8_t>((r[x / 2] & 0x0F) | (v & 15) << 4);
        break;
      default:
        // Whole-byte depths store the low byte first, matching the shifts in Get.
        for (ULONG b = 0; b < Bpp(fmt_) / 8; ++b)
          r[Bpp(fmt_) / 8 * x + b] = static_cast<uint8_t>(v >> (8 * b));
    }
  }
  void Randomize(std::mt19937& rng) {
    for (LONG y = 0; y < cy(); ++y)
      for (LONG x = 0; x < cx(); ++x) Set(x, y, rng() & Mask(fmt_));
  }
  std::vector<ULONG> Pixels() const {
    std::vector<ULONG> v;
    for (LONG y = 0; y < cy(); ++y)
      for (LONG x = 0; x < cx(); ++x) v.push_back(Get(x, y));
    return v;
  }

 private:
  ULONG fmt_;
  HSURF h_;
  SURFOBJ* so_;
};

// Bit by bit: result bit = bit (4P + 2S + D) of the ROP3.
inline ULONG ModelRop3(uint8_t rop, ULONG p, ULONG s, ULONG d, ULONG mask) {
  ULONG r = 0;
  for (int b = 0; b < 32; ++b) {
    // P = 1, S = 0, D = 1 gives index 5; code 0x5A has bit 5 clear, as P xor D requires.
    int idx = ((p >> b) & 1) << 2 | ((s >> b) & 1) << 1 | ((d >> b) & 1);
    r |= static_cast<ULONG>((rop >> idx) & 1) << b;
  }
  return r & mask;
}

inline bool Inside(const RECTL& r, LONG x, LONG y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace gditest
