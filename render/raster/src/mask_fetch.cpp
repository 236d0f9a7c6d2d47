// Fetching a ROP4 mask under a sheet rectangle in sheet orientation.
#include "render_raster/mask_fetch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "render_core/driver_pdev.h"
#include "render_raster/source_turn.h"

namespace {

BYTE Reverse(BYTE b) {
  b = BYTE((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = BYTE((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return BYTE((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// Each bit doubled: the high nibble makes the first byte.
void Widen(BYTE b, BYTE* out) {
  for (int half = 0; half < 2; ++half) {
    const unsigned n = half == 0 ? b >> 4 : b & 15;
    BYTE w = 0;
    for (int i = 0; i < 4; ++i)
      if (n & (8 >> i)) w |= BYTE(0xC0 >> (2 * i));
    out[half] = w;
  }
}

BYTE* Alloc(uint64_t cb) {
  if (cb == 0 || cb > 0x7FFFFFFFu) return nullptr;
  return static_cast<BYTE*>(GlobalAlloc(GPTR, SIZE_T(cb)));
}

LONG Saturate(int64_t v) {
  return LONG(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Pixel width of a mask row with `widen` bits a pixel; place pixel q.
void PutPixel(BYTE* row, LONG q, bool widen) {
  if (widen)
    row[q >> 2] |= BYTE(0xC0 >> (2 * (q & 3)));
  else
    row[q >> 3] |= BYTE(0x80 >> (q & 7));
}

// The rectangle's sheet column X is a mask row on landscape pages: sheet
// row Y is mask pixel m.x + r.bottom - 1 - Y of mask row m.y + X - r.left
// (turned counter-clockwise) or mask pixel m.x + Y - r.top of mask row
// m.y + r.right - 1 - X (clockwise). Each mask row is read once, a byte of
// paper at a time.
BYTE* FetchLandscape(const SURFOBJ* so, TurnKind kind, const RECTL& r, bool widen, LONG* plStride,
                     POINTL* m) {
  if (r.right <= r.left || r.bottom <= r.top || r.left < 0 || r.top < 0) return nullptr;
  const LONG rows = (r.bottom - r.top + 7) & ~7;
  const LONG a = widen ? 2 * (((r.right + 4) / 4) - r.left / 4) : ((r.right + 8) >> 3) - (r.left >> 3);
  BYTE* out = Alloc(uint64_t(rows) * uint64_t(a));
  if (out == nullptr) return nullptr;
  const LONG first = widen ? (r.left & 3) : (r.left & 7);
  const bool ccw = kind == TURN_CCW90;
  // Mask pixels [lo, hi) of a row hold the rectangle's sheet rows. The
  // position may lie far off the mask (a clip moves it on by what it cuts
  // off, up to the largest coordinate): rows and columns are found in 64
  // bits, and only those on the mask are read.
  const int64_t mx = m->x, my = m->y;
  const LONG lo = LONG(std::clamp<int64_t>(mx, 0, so->sizlBitmap.cx));
  const LONG hi = LONG(std::clamp<int64_t>(mx + (r.bottom - r.top), lo, so->sizlBitmap.cx));
  for (LONG X = r.left; X < r.right; ++X) {
    const int64_t row = ccw ? my + X - r.left : my + r.right - 1 - X;
    if (row < 0 || row >= so->sizlBitmap.cy) continue;
    const LONG sy = LONG(row);
    const BYTE* src = static_cast<const BYTE*>(so->pvScan0) + ptrdiff_t(sy) * so->lDelta;
    const LONG q = first + X - r.left;
    for (LONG sx = lo; sx < hi; ++sx) {
      if ((sx & 7) == 0 && src[sx >> 3] == 0 && sx + 8 <= hi) {
        sx += 7;
        continue;
      }
      if (((src[sx >> 3] >> (7 - (sx & 7))) & 1) == 0) continue;
      const LONG Y = LONG(ccw ? mx + r.bottom - 1 - sx : r.top + sx - mx);
      PutPixel(out + size_t(Y - r.top) * size_t(a), q, widen);
    }
  }
  *m = {first, 0};
  *plStride = a;
  return out;
}

BYTE* FetchHalfTurn(const SURFOBJ* so, const RECTL& r, bool widen, LONG* plStride, POINTL* m) {
  const LONG s = so->lDelta < 0 ? -so->lDelta : so->lDelta, h = so->sizlBitmap.cy;
  const LONG outStride = widen ? 2 * s : s;
  BYTE* out = Alloc(uint64_t(h) * uint64_t(outStride) + (widen ? 2 : 1));
  if (out == nullptr) return nullptr;
  for (LONG y = 0; y < h; ++y) {
    const BYTE* in = static_cast<const BYTE*>(so->pvScan0) + ptrdiff_t(h - 1 - y) * so->lDelta;
    BYTE* row = out + size_t(y) * size_t(outStride);
    for (LONG k = 0; k < s; ++k) {
      const BYTE b = Reverse(in[s - 1 - k]);
      if (widen)
        Widen(b, row + 2 * k);
      else
        row[k] = b;
    }
  }
  // A position far off the mask stays far off it, held to the coordinate
  // range.
  *m = {Saturate(int64_t(8) * s + r.left - r.right - m->x), Saturate(int64_t(h) + r.top - r.bottom - m->y)};
  *plStride = outStride;
  return out;
}

bool MaskUsable(const SURFOBJ* so, const LONG* plStride, const POINTL* m, const RECTL* r) {
  return so != nullptr && so->pvScan0 != nullptr && so->iBitmapFormat == BMF_1BPP && plStride != nullptr &&
         m != nullptr && r != nullptr;
}

}  // namespace

BYTE* FetchMaskBits(DriverPdev* pdev, const SURFOBJ* psoMask, LONG* plStride, POINTL* pptlMask,
                    const RECTL* prclSheet) {
  if (!MaskUsable(psoMask, plStride, pptlMask, prclSheet)) return nullptr;
  const TurnKind kind = SourceTurnKind(pdev);
  if (kind == TURN_CCW90 || kind == TURN_CW90)
    return FetchLandscape(psoMask, kind, *prclSheet, false, plStride, pptlMask);
  if (kind == TURN_HALF) return FetchHalfTurn(psoMask, *prclSheet, false, plStride, pptlMask);
  *plStride = psoMask->lDelta;
  return static_cast<BYTE*>(psoMask->pvScan0);
}

BYTE* FetchMaskBitsDoubled(DriverPdev* pdev, const SURFOBJ* psoMask, LONG* plStride, POINTL* pptlMask,
                           const RECTL* prclSheet) {
  if (!MaskUsable(psoMask, plStride, pptlMask, prclSheet)) return nullptr;
  const RECTL half{prclSheet->left / 2, prclSheet->top / 2, prclSheet->right / 2, prclSheet->bottom / 2};
  const TurnKind kind = SourceTurnKind(pdev);
  if (kind == TURN_CCW90 || kind == TURN_CW90)
    return FetchLandscape(psoMask, kind, half, true, plStride, pptlMask);
  if (kind == TURN_HALF) return FetchHalfTurn(psoMask, half, true, plStride, pptlMask);
  const LONG s = psoMask->lDelta < 0 ? -psoMask->lDelta : psoMask->lDelta, h = psoMask->sizlBitmap.cy;
  BYTE* out = Alloc(uint64_t(h) * uint64_t(2 * s));
  if (out == nullptr) return nullptr;
  for (LONG y = 0; y < h; ++y) {
    const BYTE* in = static_cast<const BYTE*>(psoMask->pvScan0) + ptrdiff_t(y) * psoMask->lDelta;
    for (LONG k = 0; k < s; ++k) Widen(in[k], out + size_t(y) * size_t(2 * s) + 2 * k);
  }
  *plStride = 2 * s;
  return out;
}
