// Drawing rectangles from the logical page onto the sheet raster.
#include "imposition_internal.h"

namespace {

// A: the page's extent down the sheet; B: across it.
struct TurnExtents {
  LONG A, B;
};

TurnExtents NupGridExtents(const DriverPdev* pdev, bool byFeed) {
  const LONG columns = pdev->devmode.dwNupColumns, rows = pdev->devmode.dwNupRows;
  // With the feed turned, columns divide the raster's lines instead of its width: 6000 lines and 2
  // columns give A = 3000.
  if (byFeed && pdev->fFeedTurned) return {pdev->cRasterLines / columns, pdev->cRasterWidth / rows};
  return {pdev->cRasterLines / rows, pdev->cRasterWidth / columns};
}

TurnExtents Extents(const DriverPdev* pdev, bool unclamped) {
  const bool L = pdev->fLandscapeTurn != 0;
  if (unclamped && (ImpNup(pdev) || ImpBooklet(pdev))) return NupGridExtents(pdev, false);
  if (ImpBooklet(pdev)) {
    const LONG cx = ImpSheetPageCx(pdev), cy = ImpSheetPageCy(pdev);
    TurnExtents x = L ? TurnExtents{cx, cy} : TurnExtents{cy, cx};
    // This condition picks the two turns in MapRect that measure from A, so adding half the spare
    // length moves the page: cyRaster 1000, A 400 and shift 20 add 90, giving 490.
    if (!pdev->fFeedTurned && L != ImpPageTurned(pdev))
      x.A += (pdev->cyRaster - 2 * x.A - pdev->yBindingShift) / 2;
    return x;
  }
  if (ImpNup(pdev)) return NupGridExtents(pdev, true);
  return L ? TurnExtents{pdev->cxPageArea, pdev->cyPageArea}
           : TurnExtents{pdev->cyPageArea, pdev->cxPageArea};
}

bool Doubled300(const DriverPdev* pdev) {
  return pdev->wResolution == 300 && (pdev->wResMode & RESMODE_300_DOUBLED) != 0;
}

void MapRect(const DriverPdev* pdev, RECTL* prcl, bool unclamped) {
  const TurnExtents x = Extents(pdev, unclamped);
  const LONG A = x.A, B = x.B;
  const bool turned = ImpPageTurned(pdev);
  const RECTL r = *prcl;
  RECTL m = r;
  if (pdev->fLandscapeTurn) {
    if (!turned)
      m = {r.top, A - r.right, r.bottom, A - r.left};
    else
      m = {B - r.bottom, r.left, B - r.top, r.right};
  } else if (turned) {
    // Opposite edges swap so that left stays below right: with A = 100 and B = 80, {10, 20, 30,
    // 40} becomes {50, 60, 70, 80}.
    m = {B - r.right, A - r.bottom, B - r.left, A - r.top};
  }
  // Clamping comes before the cell origin is added, so it cuts at the cell's edge rather than the
  // sheet's; right and bottom are left alone.
  if (!unclamped) {
    if (m.left < 0) m.left = 0;
    if (m.top < 0) m.top = 0;
  }
  m.left += pdev->xCellOrigin;
  m.right += pdev->xCellOrigin;
  m.top += pdev->yCellOrigin;
  m.bottom += pdev->yCellOrigin;
  // Doubling follows the origin shift so that the origin is scaled too. This mode stretches only
  // the vertical axis.
  if ((pdev->wResMode & RESMODE_600_FINE) != 0) {
    m.top *= 2;
    m.bottom *= 2;
  }
  if (Doubled300(pdev)) {
    m.left *= 2;
    m.top *= 2;
    m.right *= 2;
    m.bottom *= 2;
  }
  *prcl = m;
}

}  // namespace

void MapRectToSheet(const DriverPdev* pdev, RECTL* prcl) {
  MapRect(pdev, prcl, false);
}

void MapRectToSheetUnclamped(const DriverPdev* pdev, RECTL* prcl) {
  MapRect(pdev, prcl, true);
}
