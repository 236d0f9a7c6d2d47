// Phase of the screens against the page origin.
#include "render_core/halftone.h"

void SetHalftonePhase(HalftoneSet* pSet, LONG x, LONG y) {
  if (pSet == nullptr) return;
  for (HalftoneScreen& s : pSet->screen) {
    if (s.cx == 0 || s.cy == 0) continue;
    s.xPhase = FloorMod(x, s.cx);
    s.yPhase = FloorMod(y, s.cy);
  }
}
