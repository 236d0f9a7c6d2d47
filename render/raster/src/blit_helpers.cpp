// Small rectangle and source checks of the blit entry points.
#include "render_raster/raster_engines.h"
#include "render_raster/source_turn.h"

namespace {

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
  return prcl->left < prcl->right && prcl->top < prcl->bottom;
}

// The blit hooks' helpers; weak until the hooks bring their own.
__attribute__((weak)) BOOL IntersectClipRect(RECTL* prclOut, const RECTL* prclTrg, const RECTL* prclClip,
                                             POINTL* pptlSrc, POINTL* pptlSecond) {
  RECTL r = *prclTrg;
  if (prclClip->left >= r.left) {
    const LONG dx = prclClip->left - r.left;
    if (pptlSrc != nullptr) pptlSrc->x += dx;
    if (pptlSecond != nullptr) pptlSecond->x += dx;
    r.left = prclClip->left;
  }
  if (prclClip->top >= r.top) {
    const LONG dy = prclClip->top - r.top;
    if (pptlSrc != nullptr) pptlSrc->y += dy;
    if (pptlSecond != nullptr) pptlSecond->y += dy;
    r.top = prclClip->top;
  }
  if (prclClip->right < r.right) r.right = prclClip->right;
  if (prclClip->bottom < r.bottom) r.bottom = prclClip->bottom;
  const BOOL ok = r.left < r.right && r.top < r.bottom;
  if (!ok) {
    r.left = r.right;
    r.top = r.bottom;
  }
  *prclOut = r;
  return ok;
}

__attribute__((weak)) BOOL IsTranslated24BppSource(SURFOBJ* psoSrc, XLATEOBJ* pxlo) {
  if (psoSrc == nullptr || psoSrc->iBitmapFormat != BMF_24BPP || pxlo == nullptr) return FALSE;
  return XLATEOBJ_iXlate(pxlo, 0x123456) != 0x123456;
}
