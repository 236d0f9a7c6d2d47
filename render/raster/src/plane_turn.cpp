// Turning converted 1-bit and 2-bit planes to sheet orientation.
#include "render_raster/plane_turn.h"

#include <cstddef>
#include <cstdint>

#include "render_core/driver_pdev.h"
#include "render_raster/source_turn.h"

namespace {

// Pixels of `bits` bits (1 or 2) in rows, most significant first.
inline unsigned GetPx(const BYTE* row, LONG x, int bits) {
  const int shift = 8 - bits - (x * bits) % 8;
  return (row[(x * bits) >> 3] >> shift) & ((1u << bits) - 1);
}

inline void OrPx(BYTE* row, LONG x, int bits, unsigned v) {
  const int shift = 8 - bits - (x * bits) % 8;
  row[(x * bits) >> 3] |= BYTE(v << shift);
}

// 8 x 8 bit transpose: out[k] bit (7 - i) = in[i] bit (7 - k).
inline void Transpose8(const BYTE in[8], BYTE out[8]) {
  uint64_t x = 0;
  for (int i = 0; i < 8; ++i) x |= uint64_t(in[i]) << (56 - 8 * i);
  uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
  x ^= t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
  x ^= t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
  x ^= t ^ (t << 28);
  for (int k = 0; k < 8; ++k) out[k] = BYTE(x >> (56 - 8 * k));
}

// One-bit quarter turns by 8 x 8 blocks: for output byte q of the rows
// from 8 B on, the eight input rows that give its bits, transposed.
void TurnQuarter1(TurnKind kind, const BYTE* src, BYTE* dst, LONG w, LONG h, LONG inRow, LONG outRow) {
  const LONG inBytes = (w + 7) >> 3;
  for (LONG q = 0; q < outRow; ++q) {
    for (LONG B = 0; B < inBytes; ++B) {
      BYTE col[8], t[8];
      for (int i = 0; i < 8; ++i) {
        // Output bit 8 q + i comes from input row c.
        const LONG c = kind == TURN_CCW90 ? 8 * q + i : h - 1 - (8 * q + i);
        col[i] = c >= 0 && c < h && 8 * q + i < h ? src[size_t(c) * size_t(inRow) + size_t(B)] : BYTE(0);
      }
      Transpose8(col, t);
      // t[k] holds input column 8 B + k.
      for (int k = 0; k < 8; ++k) {
        const LONG column = 8 * B + k;
        if (column >= w) break;
        const LONG r = kind == TURN_CCW90 ? w - 1 - column : column;
        dst[size_t(r) * size_t(outRow) + size_t(q)] = t[k];
      }
    }
  }
}

// One-bit half turn: output pixel x of a row is input pixel w - 1 - x.
void TurnHalf1(const BYTE* src, BYTE* dst, LONG w, LONG h, LONG row) {
  static const struct Reverse {
    BYTE v[256];
    Reverse() {
      for (int i = 0; i < 256; ++i) {
        BYTE r = 0;
        for (int b = 0; b < 8; ++b)
          if (i & (1 << b)) r |= BYTE(0x80 >> b);
        v[i] = r;
      }
    }
  } kReverse;
  for (LONG y = 0; y < h; ++y) {
    const BYTE* in = src + size_t(h - 1 - y) * size_t(row);
    BYTE* out = dst + size_t(y) * size_t(row);
    for (LONG j = 0; j < row; ++j) {
      // Input pixels s - 7 .. s, s = w - 1 - 8 j, read in order, reversed.
      const LONG lo = w - 8 - 8 * j;
      BYTE win = 0;
      if (lo >= 0) {
        const int sh = int(lo & 7);
        win = sh == 0 ? in[lo >> 3] : BYTE((in[lo >> 3] << sh) | (in[(lo >> 3) + 1] >> (8 - sh)));
      } else {
        for (LONG x = 0; x < 8 + lo; ++x)
          if ((in[x >> 3] >> (7 - (x & 7))) & 1) win |= BYTE(0x80 >> (x - lo));
      }
      out[j] = kReverse.v[win];
    }
  }
}

BYTE* TurnPlanes(DriverPdev* pdev, BYTE* in, LONG w, LONG h, DWORD cPlanes, int bits) {
  const TurnKind kind = SourceTurnKind(pdev);
  if (kind == TURN_NONE || in == nullptr) return in;
  if (w < 1 || h < 1 || cPlanes == 0) return in;
  const int perByte = 8 / bits;
  const LONG inRow = (w + perByte - 1) / perByte;
  const bool quarter = kind != TURN_HALF;
  const LONG outRows = quarter ? (w + perByte - 1) / perByte * perByte : h;
  const LONG outRow = quarter ? (h + perByte - 1) / perByte : inRow;
  const uint64_t inPlane = uint64_t(inRow) * uint64_t(h), outPlane = uint64_t(outRow) * uint64_t(outRows);
  const uint64_t total = outPlane * cPlanes;
  if (total == 0 || total > 0x7FFFFFFFu) return nullptr;
  BYTE* out = static_cast<BYTE*>(GlobalAlloc(GPTR, SIZE_T(total)));
  if (out == nullptr) return nullptr;
  for (DWORD p = 0; p < cPlanes; ++p) {
    const BYTE* src = in + inPlane * p;
    BYTE* dst = out + outPlane * p;
    if (bits == 1) {
      if (quarter)
        TurnQuarter1(kind, src, dst, w, h, inRow, outRow);
      else
        TurnHalf1(src, dst, w, h, inRow);
      continue;
    }
    for (LONG r = 0; r < (quarter ? w : h); ++r) {
      BYTE* row = dst + size_t(r) * size_t(outRow);
      if (kind == TURN_CCW90) {  // output row r, pixel c = input row c, column w - 1 - r
        for (LONG c = 0; c < h; ++c) OrPx(row, c, bits, GetPx(src + size_t(c) * inRow, w - 1 - r, bits));
      } else if (kind == TURN_CW90) {  // output row r, pixel c = input row h - 1 - c, column r
        for (LONG c = 0; c < h; ++c) OrPx(row, c, bits, GetPx(src + size_t(h - 1 - c) * inRow, r, bits));
      } else {  // output row r, pixel x = input row h - 1 - r, pixel w - 1 - x
        const BYTE* from = src + size_t(h - 1 - r) * inRow;
        for (LONG x = 0; x < w; ++x) OrPx(row, x, bits, GetPx(from, w - 1 - x, bits));
      }
    }
  }
  GlobalFree(in);
  return out;
}

}  // namespace

BYTE* RotateBits(DriverPdev* pdev, BYTE* pPlanes, LONG w, LONG h, const RECTL*, DWORD cPlanes) {
  return TurnPlanes(pdev, pPlanes, w, h, cPlanes, 1);
}

BYTE* RotateBits2bpp(DriverPdev* pdev, BYTE* pPlanes, LONG w, LONG h, const RECTL*, DWORD cPlanes) {
  return TurnPlanes(pdev, pPlanes, w, h, cPlanes, 2);
}
