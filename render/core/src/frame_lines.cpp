// Frame line patterns and the painters that draw them into 1-bit and 2-bit
// planes.
#include "imposition_internal.h"

namespace {

// Nearest multiple of 8, halves up.
LONG Round8(LONG n) {
  // For example 100 becomes 104, and 12, halfway between 8 and 16, becomes 16.
  return (n + 4) / 8 * 8;
}

// Even-numbered runs are ink and odd ones gaps. A pattern without runs counts as solid, the same
// rule ForEachInkRun follows.
bool InkAt(const FrameLinePattern* p, LONG pos) {
  if (p->cRuns == 0 || p->cPeriod <= 0) return true;
  pos = ImpFloorMod(pos, p->cPeriod);
  for (LONG i = 0; i < p->cRuns; ++i) {
    if (pos < p->aRun[i]) return (i & 1) == 0;
    pos -= p->aRun[i];
  }
  return false;
}

// Calls fill(from, to) for every ink run of the pattern laid from base over
// [x0, x1).
template <typename Fill>
void ForEachInkRun(const FrameLinePattern* p, LONG base, LONG x0, LONG x1, Fill fill) {
  if (x0 >= x1) return;
  if (p->cRuns == 0 || p->cPeriod <= 0) return fill(x0, x1);
  // Start at the period boundary at or before x0, so that the phase depends on base and not on
  // where the span is cut. With base 0, period 168 and x0 200, the walk starts at 168.
  LONG start = base + ImpFloorDiv(x0 - base, p->cPeriod) * p->cPeriod;
  while (start < x1) {
    LONG at = start;
    for (LONG i = 0; i < p->cRuns && at < x1; ++i) {
      const LONG end = at + p->aRun[i];
      if ((i & 1) == 0) {
        // The first and last runs may reach past the span, so each is cut to [x0, x1) and dropped
        // if nothing is left.
        const LONG from = at > x0 ? at : x0, to = end < x1 ? end : x1;
        if (from < to) fill(from, to);
      }
      at = end;
    }
    start += p->cPeriod;
  }
}

// Only whole bytes inside the span are stored outright; edge pixels are ORed in to keep their
// neighbours. From 6 to 20 this sets bits 6 and 7, stores byte 1, then sets bits 16 to 19.
void SetBits1bpp(BYTE* line, LONG from, LONG to) {
  for (LONG x = from; x < to;) {
    if ((x & 7) == 0 && to - x >= 8) {
      const LONG n = (to - x) / 8;
      for (LONG i = 0; i < n; ++i) line[x / 8 + i] = 0xFF;
      x += n * 8;
    } else {
      line[x / 8] |= (BYTE)(0x80u >> (x & 7));
      ++x;
    }
  }
}

void SetPixels2bpp(BYTE* line, LONG from, LONG to) {
  for (LONG x = from; x < to; ++x) line[x / 4] |= (BYTE)(0xC0u >> (2 * (x & 3)));
}

}  // namespace

// At 600 without doubling, dash is 100 rounded to 104, gap 60 to 64 and dot 28 to 32, so dash-dot
// has a period of 264. Doubled lines get runs about twice as long to keep the same look. A style
// outside the four cases leaves all runs zero and so draws solid.
void FrameLinePatternFor(LONG lStyle, LONG lResolution, BOOL bDoubledLines, FrameLinePattern* pPattern) {
  const LONG dash = Round8(lResolution / (bDoubledLines ? 3 : 6));
  const LONG gap = Round8(lResolution / (bDoubledLines ? 5 : 10));
  const LONG dot = Round8(lResolution / (bDoubledLines ? 10 : 21));
  LONG runs[6] = {};
  LONG n = 0;
  switch (lStyle) {
    case FRAME_STYLE_DASH:
      runs[0] = dash, runs[1] = gap, n = 2;
      break;
    case FRAME_STYLE_DOT:
      runs[0] = dot, runs[1] = gap, n = 2;
      break;
    case FRAME_STYLE_DASH_DOT:
      runs[0] = dash, runs[1] = gap, runs[2] = dot, runs[3] = gap, n = 4;
      break;
    case FRAME_STYLE_DASH_DOT_DOT:
      runs[0] = dash, runs[1] = gap, runs[2] = dot, runs[3] = gap, runs[4] = dot, runs[5] = gap, n = 6;
      break;
  }
  LONG period = 0;
  for (LONG i = 0; i < 6; ++i) {
    pPattern->aRun[i] = runs[i];
    period += runs[i];
  }
  // A resolution too small for any run leaves the line solid.
  pPattern->cRuns = period > 0 ? n : 0;
  pPattern->cPeriod = period;
}

// Clips x to the plane but not y, so the caller must pass a line that exists.
void FrameLineH1bpp(BYTE* pPlane, LONG cbLine, LONG y, LONG x0, LONG x1, const FrameLinePattern* pPattern) {
  BYTE* line = pPlane + (ptrdiff_t)y * cbLine;
  const LONG base = ImpFloorDiv(x0, 8) * 8;  // the pattern runs in whole bytes
  // Clipping comes after base is taken from the original x0, so a line starting left of the plane
  // keeps its pattern position. As runs are multiples of 8, their edges fall on byte boundaries.
  const LONG from = x0 < 0 ? 0 : x0, to = x1 > cbLine * 8 ? cbLine * 8 : x1;
  ForEachInkRun(pPattern, base, from, to, [&](LONG a, LONG b) { SetBits1bpp(line, a, b); });
}

void FrameLineH2bpp(BYTE* pPlane, LONG cbLine, LONG y, LONG x0, LONG x1, const FrameLinePattern* pPattern) {
  BYTE* line = pPlane + (ptrdiff_t)y * cbLine;
  // Four pixels fill a byte here, hence the alignment to 4.
  const LONG base = ImpFloorDiv(x0, 4) * 4;
  const LONG from = x0 < 0 ? 0 : x0, to = x1 > cbLine * 4 ? cbLine * 4 : x1;
  ForEachInkRun(pPattern, base, from, to, [&](LONG a, LONG b) { SetPixels2bpp(line, a, b); });
}

// lPhase is the pattern position at y0, which lets a caller continue a line from one band to the
// next. Rows above the plane are skipped but still counted in the phase. The caller must keep y1
// within the plane height.
void FrameLineV1bpp(BYTE* pPlane, LONG cbLine, LONG x, LONG y0, LONG y1, const FrameLinePattern* pPattern,
                    LONG lPhase) {
  if (x < 0 || x >= cbLine * 8) return;
  const BYTE bit = (BYTE)(0x80u >> (x & 7));
  for (LONG y = y0 < 0 ? 0 : y0; y < y1; ++y)
    if (InkAt(pPattern, lPhase + (y - y0))) pPlane[(ptrdiff_t)y * cbLine + x / 8] |= bit;
}

void FrameLineV2bpp(BYTE* pPlane, LONG cbLine, LONG x, LONG y0, LONG y1, const FrameLinePattern* pPattern,
                    LONG lPhase) {
  if (x < 0 || x >= cbLine * 4) return;
  // Both bits of the pixel are set, giving value 3; the leftmost pixel sits in the top two bits.
  const BYTE bits = (BYTE)(0xC0u >> (2 * (x & 3)));
  for (LONG y = y0 < 0 ? 0 : y0; y < y1; ++y)
    if (InkAt(pPattern, lPhase + (y - y0))) pPlane[(ptrdiff_t)y * cbLine + x / 4] |= bits;
}
