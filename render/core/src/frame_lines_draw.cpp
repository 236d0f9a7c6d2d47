// Frame lines around the cells of an N-up sheet, in the black plane.
#include "imposition_internal.h"

namespace {

enum class Painter { Bits1, Bits2 };

// How a variant lays logical sheet pixels onto its plane.
struct FrameLayout {
  Painter horizontal, vertical;
  LONG xScaleV;    // plane pixels per logical pixel for vertical lines
  LONG xScaleH;    // painter pixels per logical pixel for horizontal lines
  LONG yScale;     // plane lines per logical line
  LONG thickness;  // plane lines of a horizontal line
  LONG cxLimitH;   // plane width in the horizontal painter's pixels
  LONG cxLimitV;   // plane width in the vertical painter's pixels
};

bool FramesWanted(const DriverPdev* pdev) {
  const DriverDevmode& dm = pdev->devmode;
  if (dm.dwNupColumns == 1 && dm.dwNupRows == 1) return false;
  return dm.wPageBorder != 0 && dm.UDdwFinishingMode != 1 && dm.UDdwFinishingMode != 2;
}

bool LinesDoubled(const DriverPdev* pdev) {
  return (pdev->wResMode & RESMODE_600_FINE) != 0 ||
         (pdev->wResolution == 300 && (pdev->wResMode & RESMODE_300_DOUBLED) != 0);
}

void DrawFrames(DriverPdev* pdev, BYTE* pPlane, LONG cbLine, LONG cy, LONG lPhase, const FrameLayout& f) {
  if (pPlane == nullptr || cbLine <= 0 || cy <= 0 || !FramesWanted(pdev)) return;
  const DriverDevmode& dm = pdev->devmode;
  const LONG columns = dm.dwNupColumns, rows = dm.dwNupRows;
  if (columns <= 0 || rows <= 0) return;
  LONG nx, ny, cw, ch;
  if (pdev->fFeedTurned)
    nx = rows, ny = columns, cw = pdev->cyNupSheet / rows, ch = pdev->cxNupSheet / columns;
  else
    nx = columns, ny = rows, cw = pdev->cxNupSheet / columns, ch = pdev->cyNupSheet / rows;
  const LONG x0 = pdev->xBindingShift, y0 = pdev->yBindingShift;

  FrameLinePattern hPattern, vPattern;
  FrameLinePatternFor(dm.UDdwPageBorder, pdev->wResolution, FALSE, &hPattern);
  FrameLinePatternFor(dm.UDdwPageBorder, pdev->wResolution, LinesDoubled(pdev), &vPattern);

  // Outer top line, then the bottom line of every cell row.
  LONG hx1 = (x0 + nx * cw) * f.xScaleH;
  if (hx1 > f.cxLimitH) hx1 = f.cxLimitH;
  for (LONG i = 0; i <= ny; ++i) {
    const LONG y = (y0 + (i == 0 ? 0 : i * ch - 1)) * f.yScale;
    for (LONG k = 0; k < f.thickness; ++k) {
      if (y + k < 0 || y + k >= cy) continue;
      if (f.horizontal == Painter::Bits1)
        FrameLineH1bpp(pPlane, cbLine, y + k, x0 * f.xScaleH, hx1, &hPattern);
      else
        FrameLineH2bpp(pPlane, cbLine, y + k, x0 * f.xScaleH, hx1, &hPattern);
    }
  }
  // Outer left line, then the right line of every cell column.
  const LONG vy0 = y0 * f.yScale;
  LONG vy1 = (y0 + ny * ch) * f.yScale;
  if (vy1 > cy) vy1 = cy;
  for (LONG j = 0; j <= nx; ++j) {
    const LONG x = (x0 + (j == 0 ? 0 : j * cw - 1)) * f.xScaleV;
    if (x >= f.cxLimitV) continue;
    if (f.vertical == Painter::Bits1)
      FrameLineV1bpp(pPlane, cbLine, x, vy0, vy1, &vPattern, lPhase);
    else
      FrameLineV2bpp(pPlane, cbLine, x, vy0, vy1, &vPattern, lPhase);
  }
}

}  // namespace

void DrawNupFrames(DriverPdev* pdev, BYTE* pPlane, LONG cbLine, LONG cx, LONG cy, LONG lPhase) {
  const bool fine = (pdev->wResMode & RESMODE_600_FINE) != 0;
  const LONG limit = cx < cbLine * 8 ? cx : cbLine * 8;
  DrawFrames(pdev, pPlane, cbLine, cy, lPhase,
             {Painter::Bits1, Painter::Bits1, 1, 1, fine ? 2 : 1, fine ? 2 : 1, limit, cbLine * 8});
}

void DrawNupFrames2bpp(DriverPdev* pdev, BYTE* pPlane, LONG cbLine, LONG cx, LONG cy, LONG lPhase) {
  const LONG limit = cx < cbLine * 4 ? cx : cbLine * 4;
  DrawFrames(pdev, pPlane, cbLine, cy, lPhase,
             {Painter::Bits2, Painter::Bits2, 1, 1, 1, 2, limit, cbLine * 4});
}

// Pixel value 3 is a bit in both the low and the high line: the one-bit
// painters draw each of the two with a stride of four plane lines.
void DrawNupFramesSplit2bpp(DriverPdev* pdev, BYTE* pPlane, LONG cbLine, LONG cx, LONG cy, LONG lPhase) {
  if (pPlane == nullptr) return;
  const LONG limit = cx < cbLine * 8 ? cx : cbLine * 8;
  for (LONG half = 0; half < 2; ++half)
    DrawFrames(pdev, pPlane + half * cbLine, cbLine * 4, cy, lPhase,
               {Painter::Bits1, Painter::Bits1, 1, 1, 1, 2, limit, limit});
}

// Both axes doubled: a horizontal line's pixel is a 2-bit pair, a vertical
// line one plane pixel at the doubled position.
void DrawNupFramesDoubled(DriverPdev* pdev, BYTE* pPlane, LONG cbLine, LONG cx, LONG cy, LONG lPhase) {
  const LONG limit = (cx < cbLine * 8 ? cx : cbLine * 8) / 2;
  DrawFrames(pdev, pPlane, cbLine, cy, lPhase,
             {Painter::Bits2, Painter::Bits1, 2, 1, 2, 1, limit, cbLine * 8});
}
