// Turning converted 1-bit and 2-bit planes to sheet orientation.
#include "render_raster/plane_turn.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Transposes a block of per x per pixels (8 x 8 at one bit, 4 x 4 at two):
// pixel i of out[k] = pixel k of in[i].
template <int Bits>
inline void TransposeBlock(const BYTE* in, BYTE* out) {
  if constexpr (Bits == 1) {
    uint64_t x = 0;
    for (int i = 0; i < 8; ++i) x |= uint64_t(in[i]) << (56 - 8 * i);
    uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x ^= t ^ (t << 28);
    for (int k = 0; k < 8; ++k) out[k] = BYTE(x >> (56 - 8 * k));
  } else {
    uint32_t x = 0;
    for (int i = 0; i < 4; ++i) x |= uint32_t(in[i]) << (24 - 8 * i);
    uint32_t t = (x ^ (x >> 6)) & 0x00CC00CCu;
    x ^= t ^ (t << 6);
    t = (x ^ (x >> 12)) & 0x0000F0F0u;
    x ^= t ^ (t << 12);
    for (int k = 0; k < 4; ++k) out[k] = BYTE(x >> (24 - 8 * k));
  }
}

// Quarter turns by blocks (landscape: output row r, pixel c = input row c,
// column w - 1 - r; turned landscape back side: output row r, pixel c =
// input row h - 1 - c, column r): for output byte q of the output rows of
// one input byte column B, the input rows that give its pixels, transposed.
template <int Bits>
void TurnQuarter(TurnKind kind, const BYTE* src, BYTE* dst, LONG w, LONG h, LONG inRow, LONG outRow) {
  constexpr int per = 8 / Bits;
  const LONG inBytes = (w + per - 1) / per;
  for (LONG q = 0; q < outRow; ++q) {
    for (LONG B = 0; B < inBytes; ++B) {
      BYTE col[8], t[8];
      for (int i = 0; i < per; ++i) {
        // Output pixel per q + i comes from input row c.
        const LONG c = kind == TURN_CCW90 ? per * q + i : h - 1 - (per * q + i);
        col[i] = per * q + i < h ? src[size_t(c) * size_t(inRow) + size_t(B)] : BYTE(0);
      }
      TransposeBlock<Bits>(col, t);
      // t[k] holds input column per B + k.
      for (int k = 0; k < per; ++k) {
        const LONG column = per * B + k;
        if (column >= w) break;
        const LONG r = kind == TURN_CCW90 ? w - 1 - column : column;
        dst[size_t(r) * size_t(outRow) + size_t(q)] = t[k];
      }
    }
  }
}

// A byte's pixels in reverse order.
template <int Bits>
struct ReverseTable {
  BYTE v[256];
  ReverseTable() {
    constexpr int per = 8 / Bits;
    for (int i = 0; i < 256; ++i) {
      BYTE r = 0;
      for (int k = 0; k < per; ++k)
        r |= BYTE(((i >> (Bits * k)) & ((1 << Bits) - 1)) << (8 - Bits * (k + 1)));
      v[i] = r;
    }
  }
};

// Half turn: output pixel x of a row is input pixel w - 1 - x.
template <int Bits>
void TurnHalf(const BYTE* src, BYTE* dst, LONG w, LONG h, LONG row) {
  static const ReverseTable<Bits> kReverse;
  constexpr int per = 8 / Bits;
  for (LONG y = 0; y < h; ++y) {
    const BYTE* in = src + size_t(h - 1 - y) * size_t(row);
    BYTE* out = dst + size_t(y) * size_t(row);
    for (LONG j = 0; j < row; ++j) {
      // Input pixels lo .. lo + per - 1 in order, then reversed.
      const LONG lo = w - per - per * j;
      BYTE win = 0;
      if (lo >= 0) {
        const LONG b = lo * Bits;
        const int sh = int(b & 7);
        win = sh == 0 ? in[b >> 3] : BYTE((in[b >> 3] << sh) | (in[(b >> 3) + 1] >> (8 - sh)));
      } else {
        for (LONG x = 0; x < per + lo; ++x) OrPx(&win, x - lo, Bits, GetPx(in, x, Bits));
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
  // Every byte is written below; only the rows past w of a quarter turn are
  // cleared.
  BYTE* out = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, SIZE_T(total)));
  if (out == nullptr) return nullptr;
  for (DWORD p = 0; p < cPlanes; ++p) {
    const BYTE* src = in + inPlane * p;
    BYTE* dst = out + outPlane * p;
    if (quarter) memset(dst + size_t(w) * size_t(outRow), 0, size_t(outRows - w) * size_t(outRow));
    if (quarter && bits == 1)
      TurnQuarter<1>(kind, src, dst, w, h, inRow, outRow);
    else if (quarter)
      TurnQuarter<2>(kind, src, dst, w, h, inRow, outRow);
    else if (bits == 1)
      TurnHalf<1>(src, dst, w, h, inRow);
    else
      TurnHalf<2>(src, dst, w, h, inRow);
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
