// Where the current page lands on the sheet: the N-up cell, or the booklet
// page with its gutter and centring.
#include "imposition_internal.h"

namespace {

// The shared names of the booklet arithmetic.
struct BookletGeometry {
  bool T, L, S, K, R;
  LONG u, t;  // sheet raster across and along the binding
  LONG w, v;  // logical page extents matching u and t
  LONG B;     // spare length along t for two pages
  LONG sx, sy;
  LONG c;
};

BookletGeometry MakeBookletGeometry(const DriverPdev* pdev, LONG c) {
  BookletGeometry g;
  g.T = pdev->fFeedTurned != 0;
  g.L = pdev->fLandscapeTurn != 0;
  g.S = ImpSheetLandscape(pdev);
  g.K = ImpBackSide(pdev);
  g.R = ImpRightToLeft(pdev);
  g.u = g.T ? pdev->cyRaster : pdev->cxRaster;
  g.t = g.T ? pdev->cxRaster : pdev->cyRaster;
  const bool across = g.T != g.L;
  g.w = across ? ImpSheetPageCy(pdev) : ImpSheetPageCx(pdev);
  g.v = across ? ImpSheetPageCx(pdev) : ImpSheetPageCy(pdev);
  g.B = g.t - 2 * g.v;
  g.sx = pdev->xBindingShift;
  g.sy = pdev->yBindingShift;
  g.c = c;
  return g;
}

// Two booklet pages per sheet side: the gutter offset o and the offset a
// across it.
void TwoPagesPerSide(const DriverPdev* pdev, const BookletGeometry& g, LONG* po, LONG* pa) {
  LONG A = g.c, E = g.c;
  if (g.S) {
    if (g.R)
      A = g.c ^ 2;
    else
      E = g.c + 1;
  }
  const bool far = (A & 0x02) != 0;
  LONG o;
  if ((g.u - 2 * g.w - g.sx) / 4 < (g.B - 2 * g.sy) / 2) {
    o = g.B / 4;
    const bool big = g.sy / 2 < o;
    const LONG F = 2 * o - g.sy / 2;
    if (g.L && g.R) {
      if (!big) o = far ? F + pdev->cyNupSheet - g.t : (pdev->cyNupSheet + g.sy - g.t) / 2;
      o = -o;
    } else if (!big) {
      o = far ? (g.sy + g.t - pdev->cyNupSheet) / 2 : F;
    }
  } else {
    LONG nearO = 0, farO = g.sy;
    if (g.T && g.S == g.K) nearO = g.sy, farO = 0;
    o = far ? farO : nearO;
  }
  const bool evenTakesThree = g.T && g.S != g.K;
  const bool odd = (E & 1) != 0;
  const LONG m = (evenTakesThree ? !odd : odd) ? 3 * g.sx : g.sx;
  *po = o;
  *pa = m / 2 + (pdev->cxNupSheet - 2 * g.w) / 4;
}

// Scale in percent of a fit to the output paper, rounded to the nearest.
LONG FitPercent(const DriverPdev* pdev) {
  const DriverDevmode& dm = pdev->devmode;
  if ((dm.dwFitFlags & FIT_TO_OUTPUT_PAPER) == 0) return 100;
  LONG outLength = dm.wOutputCustomLength, outWidth = dm.wOutputCustomWidth;
  if (dm.dm.dmPaperSize == 69) {
    const LONG t = outLength;
    outLength = outWidth;
    outWidth = t;
  }
  const LONG length = dm.dm.dmPaperLength, width = dm.dm.dmPaperWidth;
  if (length <= 0 || width <= 0) return 100;  // no paper size to scale from
  const LONG byLength = (outLength * 1000 + length * 5) / (length * 10);
  const LONG byWidth = (outWidth * 1000 + width * 5) / (width * 10);
  return byLength < byWidth ? byLength : byWidth;
}

// One booklet page per sheet side.
void OnePagePerSide(const DriverPdev* pdev, const BookletGeometry& g, LONG* po, LONG* pa) {
  LONG o = pdev->nBookletGutter;
  LONG a = g.sx;
  LONG F = g.sy;
  const LONG G = (g.u - 2 * g.sx - g.w) / 2;
  const LONG H = pdev->nBookletAdjust;
  const bool even = (g.c & 1) == 0;
  const bool turned = ImpPageTurned(pdev);

  if (FitPercent(pdev) > 100) {
    if (2 * o < F) {
      if (even) {
        o = g.t / 2 - F / 2 - g.v;
      } else {
        if (H != 0 || (g.B - F) / 2 < G) F -= H / 2;
        o = F / 2;
      }
    }
    if (!g.L) {
      if (turned)
        o = -o, a -= G;
      else
        a += G;
    } else if (!g.T) {
      if (turned)
        a -= G;
      else
        o = -o, a += G;
    } else {
      if (turned)
        o = -o, a += G;
      else
        a -= G;
    }
  } else {
    if (2 * o < F) {
      o = F - H / 2;
      const bool evenSide = g.T ? (g.S == g.K ? even : !even) : even;
      if (evenSide)
        o = g.t / 2 - F / 2 - g.v;
      else if (H == 0 && (g.B - F) / 2 >= G)
        o = F / 2;
    }
    if (g.R) o = g.t - pdev->cyNupSheet - o;
    if ((!g.T && g.L && !turned) || g.L == turned)
      a += G;
    else
      a -= G;
  }
  *po = o;
  *pa = a;
}

// Cell index on the sheet; right-to-left booklets fill from the far end.
LONG SheetCell(const DriverPdev* pdev) {
  LONG c = pdev->nCellIndex;
  if (ImpBooklet(pdev) && ImpRightToLeft(pdev)) {
    const bool two = ImpTwoPagesPerSide(pdev);
    const bool landscape = ImpSheetLandscape(pdev);
    if (two && !landscape)
      c = 3 - c;
    else if (!two && landscape)
      c = 1 - c;
  }
  return c;
}

void SetOrigin(DriverPdev* pdev, LONG x, LONG y) {
  pdev->xCellOrigin = x;
  pdev->yCellOrigin = y;
}

}  // namespace

LONG PlaceNupPage(DriverPdev* pdev) {
  if (!ImpNup(pdev)) {
    SetOrigin(pdev, pdev->xBindingShift, pdev->yBindingShift);
    return 0;
  }
  const LONG columns = pdev->devmode.dwNupColumns, rows = pdev->devmode.dwNupRows;
  const LONG c = SheetCell(pdev);
  LONG d, e, cellWidth, cellHeight;
  if (pdev->fFeedTurned) {
    d = rows, e = columns;
    cellWidth = pdev->cyNupSheet / rows, cellHeight = pdev->cxNupSheet / columns;
  } else {
    d = columns, e = rows;
    cellWidth = pdev->cxNupSheet / columns, cellHeight = pdev->cyNupSheet / rows;
  }
  LONG col, row;
  NupCellPosition(NupOrderCode(pdev), c, d, e, &col, &row);
  NupPageTurn(pdev);

  if (!ImpBooklet(pdev)) {
    SetOrigin(pdev, col * cellWidth + pdev->xBindingShift, row * cellHeight + pdev->yBindingShift);
    return row;
  }
  const BookletGeometry g = MakeBookletGeometry(pdev, c);
  LONG o, a;
  if (ImpTwoPagesPerSide(pdev))
    TwoPagesPerSide(pdev, g, &o, &a);
  else
    OnePagePerSide(pdev, g, &o, &a);
  if (g.T)
    SetOrigin(pdev, col * cellWidth + o, row * cellHeight + a);
  else
    SetOrigin(pdev, col * cellWidth + a, row * cellHeight + o);
  return row;
}
