// Clip enumeration of the blit entry points: rectangles 50 at a time, and
// on landscape pages the merge into one-pixel column runs.
#pragma once

#include "platform/winddi.h"
#include "platform/windows.h"

struct ClipBatch {
  ULONG c;
  RECTL arcl[50];
};
static_assert(sizeof(ClipBatch) == 804);

// Calls draw(rect) for every clip rectangle that touches bounds (edges
// compared inclusively), cut to bounds. A FALSE from draw ends with FALSE.
template <class F>
BOOL ForEachClipRect(CLIPOBJ* pco, ULONG iDirection, const RECTL& bounds, F draw) {
  ClipBatch batch;
  CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, iDirection, 50);
  BOOL more;
  do {
    more = CLIPOBJ_bEnum(pco, sizeof(batch), reinterpret_cast<ULONG*>(&batch));
    for (ULONG i = 0; i < batch.c && i < 50; ++i) {
      RECTL r = batch.arcl[i];
      if (r.left > bounds.right || r.right < bounds.left || r.top > bounds.bottom || r.bottom < bounds.top)
        continue;
      if (r.left < bounds.left) r.left = bounds.left;
      if (r.top < bounds.top) r.top = bounds.top;
      if (r.right > bounds.right) r.right = bounds.right;
      if (r.bottom > bounds.bottom) r.bottom = bounds.bottom;
      if (!draw(r)) return FALSE;
    }
  } while (more);
  return TRUE;
}

// Column runs over area: vertically touching clip rectangles become one
// strip per column, drawn as (x, top, x + 1, bottom) cut to area. FALSE
// when the run table cannot be had or a draw fails.
template <class F>
BOOL ForColumnRuns(CLIPOBJ* pco, const RECTL& area, F draw) {
  const LONG cx = area.right - area.left;
  if (cx <= 0 || area.bottom <= area.top) return TRUE;
  struct Run {
    LONG top, bottom;
  };
  Run* runs = static_cast<Run*>(GlobalAlloc(GPTR, SIZE_T(cx) * sizeof(Run)));
  if (runs == nullptr) return FALSE;
  auto emit = [&](LONG x, LONG top, LONG bottom) {
    RECTL r = {x, top < area.top ? area.top : top, x + 1, bottom > area.bottom ? area.bottom : bottom};
    return r.top >= r.bottom || draw(r);
  };
  ClipBatch batch;
  CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 50);
  BOOL more, ok = TRUE;
  do {
    more = CLIPOBJ_bEnum(pco, sizeof(batch), reinterpret_cast<ULONG*>(&batch));
    for (ULONG i = 0; ok && i < batch.c && i < 50; ++i) {
      const RECTL& r = batch.arcl[i];
      if (r.top > area.bottom || r.bottom < area.top) continue;
      const LONG x0 = r.left > area.left ? r.left : area.left;
      const LONG x1 = r.right < area.right ? r.right : area.right;
      for (LONG x = x0; ok && x < x1; ++x) {
        Run& run = runs[x - area.left];
        if (run.bottom != r.top) {
          if (run.bottom != 0) ok = emit(x, run.top, run.bottom);
          run.top = r.top;
        }
        run.bottom = r.bottom;
      }
    }
  } while (ok && more);
  for (LONG i = 0; ok && i < cx; ++i)
    if (runs[i].bottom != 0) ok = emit(area.left + i, runs[i].top, runs[i].bottom);
  GlobalFree(runs);
  return ok;
}
