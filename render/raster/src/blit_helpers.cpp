// Small rectangle and source checks of the blit entry points.
#include "render_raster/raster_engines.h"
#include "render_raster/source_turn.h"

namespace {

// Tells whether a surface's rows are packed as a standard bitmap's would be, and cuts one
// rectangle by another whatever order their edges come in. The two checks are independent and keep
// no state.
LONG AbsLong(LONG v) {
  return v < 0 ? -v : v;
}

void Order(LONG* a, LONG* b) {
  if (*a > *b) {
    const LONG t = *a;
    *a = *b;
    *b = t;
  }
}

}  // namespace

BOOL HasNonStandardStride(const SURFOBJ* pso, const XLATEOBJ*) {
  if (pso == nullptr) return FALSE;
  const LONG cx = AbsLong(pso->sizlBitmap.cx);
  LONG packed;
  switch (pso->iBitmapFormat) {
    case BMF_1BPP:
      // Rows are rounded up to whole 4-byte units: 33 pixels give 64 >> 3 = 8 bytes.
      packed = (AbsLong(pso->sizlBitmap.cx + 31) >> 3) & ~3;
      break;
    case BMF_4BPP:
      packed = ((cx + 7) >> 3) * 4;
      break;
    case BMF_8BPP:
    case BMF_16BPP:
    case BMF_24BPP:
    case BMF_32BPP: {
      static const LONG kBytes[] = {1, 2, 3, 4};
      packed = (kBytes[pso->iBitmapFormat - BMF_8BPP] * cx + 3) & ~3;
      break;
    }
    default:
      // With an unknown format no packed size can be worked out, so any nonzero stride counts as
      // non-standard.
      return pso->lDelta != 0;
  }
  return AbsLong(pso->lDelta) != packed;
}

BOOL NormalizeAndClipRect(RECTL* prcl, const RECTL* prclBound) {
  Order(&prcl->left, &prcl->right);
  Order(&prcl->top, &prcl->bottom);
  RECTL b = *prclBound;
  Order(&b.left, &b.right);
  Order(&b.top, &b.bottom);
  if (prcl->left < b.left) prcl->left = b.left;
  if (prcl->top < b.top) prcl->top = b.top;
  if (prcl->right > b.right) prcl->right = b.right;
  if (prcl->bottom > b.bottom) prcl->bottom = b.bottom;
  // False means nothing is left, and prcl may then be inverted.
  return prcl->left < prcl->right && prcl->top < prcl->bottom;
}
