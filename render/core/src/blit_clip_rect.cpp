// A target rectangle cut by one clip rectangle.
#include <cstdint>

#include "render_core/plane_mode.h"

namespace {

// Edges lie anywhere in 32 bits, so a difference of two may not fit; a
// point moved past the range stays at its end.
LONG Saturate(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return LONG(v);
}

void Advance(LONG* coordinate, int64_t by) {
  *coordinate = Saturate(int64_t(*coordinate) + by);
}

}  // namespace

BOOL IntersectClipRect(RECTL* prclOut, const RECTL* prclTrg, const RECTL* prclClip, POINTL* pptlSrc,
                       POINTL* pptlSecond) {
  RECTL r = *prclTrg;
  if (prclClip->left >= r.left) {
    const int64_t dx = int64_t(prclClip->left) - r.left;
    if (pptlSrc) Advance(&pptlSrc->x, dx);
    if (pptlSecond) Advance(&pptlSecond->x, dx);
    r.left = prclClip->left;
  }
  if (prclClip->top >= r.top) {
    const int64_t dy = int64_t(prclClip->top) - r.top;
    if (pptlSrc) Advance(&pptlSrc->y, dy);
    if (pptlSecond) Advance(&pptlSecond->y, dy);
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
