// The line style along one segment's major axis: dashes drawn, gaps
// skipped, and the place in the current unit carried to the next segment
// in percent of a unit.
#pragma once

#include <cstdint>

#include "render_raster/path_stroke.h"

namespace span_style {

inline bool IsGap(const LINEATTRS* pla, DWORD element) {
  return ((element & 1u) ^ ((pla->fl & LA_STARTGAP) != 0 ? 1u : 0u)) == 1u;
}

inline void NextElement(const LINEATTRS* pla, LineStyleState* st) {
  if (++st->dwElement >= pla->cstyle) st->dwElement = 0;
  st->lUnitsLeft = pla->pstyle[st->dwElement].l;
}

// One unit of the current element used up.
inline void UseUnit(const LINEATTRS* pla, LineStyleState* st) {
  if (--st->lUnitsLeft == 0) NextElement(pla, st);
}

// Runs the style over the positions a .. b - 1 (forward; b is never drawn)
// or b down to a (reversed, both drawn), calling draw(p) for each position
// that falls in a dash. st->dwStepsPerUnit is not 0.
template <class Draw>
void Run(const LINEATTRS* pla, LineStyleState* st, LONG a, LONG b, bool reversed, Draw draw) {
  const int64_t E = st->dwStepsPerUnit;
  const LONG dir = reversed ? -1 : 1;
  auto pastEnd = [&](int64_t p) { return reversed ? p < a : p > b; };
  auto toEnd = [&](LONG p) { return int64_t(reversed ? p - a : b - p); };
  int64_t count = E * st->dwProgress / 100;
  LONG p = reversed ? b : a;

  // A gap in progress: skip whole units from the start.
  while (IsGap(pla, st->dwElement)) {
    const int64_t target = p + dir * (E - count);
    if (pastEnd(target)) {
      st->dwProgress = DWORD((count + toEnd(p) + 1) * 100 / E);
      return;
    }
    p = LONG(target);
    count = 0;
    UseUnit(pla, st);
  }

  for (; reversed ? p >= a : p < b; p += dir) {
    if (count < E) {
      ++count;
    } else {
      count = 0;
      if (--st->lUnitsLeft == 0) {
        NextElement(pla, st);
        // The first skip is taken whatever the new element is.
        do {
          if (pastEnd(p + dir * E)) {
            st->dwProgress = DWORD(toEnd(p) * 100 / E);
            return;
          }
          p = LONG(p + dir * E);
          UseUnit(pla, st);
        } while (IsGap(pla, st->dwElement));
        if (!reversed && p == b) break;  // the forward end stays undrawn
      }
    }
    draw(p);
  }
  st->dwProgress = DWORD(count * 100 / E);
}

}  // namespace span_style
