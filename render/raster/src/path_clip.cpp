// A segment cut to a clip rectangle: columns first, then rows, each end
// moved onto the edge it crosses. Products in 64 bits: FIX-sized
// coordinates overflow 32.
#include <cstdint>

#include "render_raster/path_stroke.h"

namespace {

// The minor coordinate where A-B meets the line `at` of the major axis
// (A and B given as major, minor pairs; A.major != B.major).
LONG CutAt(LONG aMajor, LONG aMinor, LONG bMajor, LONG bMinor, LONG at) {
  const int64_t n = int64_t(aMinor) * (int64_t(at) - bMajor) + int64_t(bMinor) * (int64_t(aMajor) - at);
  return LONG(n / (int64_t(aMajor) - bMajor));
}

// Cuts the segment to lo..hi on one axis; get and set pick the axis.
// FALSE when it lies wholly outside.
template <class Major, class Minor>
bool CutAxis(POINTL* a, POINTL* b, LONG lo, LONG hi, Major major, Minor minor) {
  if (major(*a) == major(*b)) return major(*a) >= lo && major(*a) <= hi;
  if ((major(*a) < lo && major(*b) < lo) || (major(*a) > hi && major(*b) > hi)) return false;
  for (POINTL* e : {a, b}) {
    const LONG edge = major(*e) < lo ? lo : major(*e) > hi ? hi : major(*e);
    if (edge == major(*e)) continue;
    minor(*e) = CutAt(major(*a), minor(*a), major(*b), minor(*b), edge);
    major(*e) = edge;
  }
  return true;
}

LONG& X(POINTL& p) {
  return p.x;
}
LONG& Y(POINTL& p) {
  return p.y;
}

}  // namespace

BOOL ClipSegmentToRect(const RECTL* prcl, POINTL* pA, POINTL* pB) {
  const LONG right = prcl->right - 1, bottom = prcl->bottom - 1;
  if (right < prcl->left || bottom < prcl->top) return FALSE;
  if (!CutAxis(pA, pB, prcl->left, right, X, Y)) return FALSE;
  if (!CutAxis(pA, pB, prcl->top, bottom, Y, X)) return FALSE;
  // After the columns every x lies in range, so a row cut stays in range.
  if (pA->x < prcl->left || pA->x > right || pB->x < prcl->left || pB->x > right) return FALSE;
  return pA->x != pB->x || pA->y != pB->y;
}
