// A target rectangle cut by one clip rectangle.
#include "render_core/plane_mode.h"

BOOL IntersectClipRect(RECTL* prclOut, const RECTL* prclTrg, const RECTL* prclClip, POINTL* pptlSrc,
                       POINTL* pptlSecond) {
  RECTL r = *prclTrg;
  if (prclClip->left >= r.left) {
    const LONG dx = prclClip->left - r.left;
    if (pptlSrc) pptlSrc->x += dx;
    if (pptlSecond) pptlSecond->x += dx;
    r.left = prclClip->left;
  }
  if (prclClip->top >= r.top) {
    const LONG dy = prclClip->top - r.top;
    if (pptlSrc) pptlSrc->y += dy;
    if (pptlSecond) pptlSecond->y += dy;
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
