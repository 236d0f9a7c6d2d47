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
