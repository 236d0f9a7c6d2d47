// Erasing part of the 24-bit band bitmap to paper white.
#include <cstring>

#include "imposition_internal.h"

// Paints white the part of a rectangle that lies on the bitmap. The rectangle is clipped first, so
// one that is empty or wholly outside succeeds with nothing written, while a null argument,
// missing bits or another pixel format returns FALSE.
BOOL EraseBandRect(SURFOBJ* pso, const RECTL* prcl, ULONG /*iColor*/) {
  if (pso == nullptr || prcl == nullptr || pso->pvScan0 == nullptr || pso->iBitmapFormat != BMF_24BPP)
    return FALSE;
  const LONG cx = pso->sizlBitmap.cx, cy = pso->sizlBitmap.cy;
  const LONG left = prcl->left < 0 ? 0 : prcl->left;
  const LONG top = prcl->top < 0 ? 0 : prcl->top;
  const LONG right = prcl->right > cx ? cx : prcl->right;
  const LONG bottom = prcl->bottom > cy ? cy : prcl->bottom;
  if (left >= right || top >= bottom) return TRUE;
  BYTE* line = static_cast<BYTE*>(pso->pvScan0) + (ptrdiff_t)top * pso->lDelta + (ptrdiff_t)left * 3;
  const size_t cb = (size_t)(right - left) * 3;
  for (LONG y = top; y < bottom; ++y, line += pso->lDelta) memset(line, 0xFF, cb);
  return TRUE;
}
