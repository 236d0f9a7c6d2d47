// BuildGdiInfo: the GDIINFO of a new device, with the binding margin taken
// from the printable sheet.
#include <cstring>

#include "render_core/imposition.h"
#include "render_core/page_geometry.h"
#include "render_core/pdev_enable.h"

namespace {

constexpr LONG kFinishingBooklet = 1;
constexpr WORD kDetailDriverScaling = 0x0001;

// a * b / c, or 0 when c is not positive: sizes come from paper records.
LONG ScaleOrZero(LONG a, LONG b, LONG c) {
  return c <= 0 ? 0 : LONG(LONGLONG(a) * b / c);
}

bool Booklet(const DriverPdev* pdev) {
  return pdev->devmode.UDdwFinishingMode == kFinishingBooklet;
}

bool Nup(const DriverPdev* pdev) {
  return (pdev->fNup & NUP_ACTIVE) != 0;
}

bool BindingEdgeOdd(const DriverPdev* pdev) {
  return (pdev->devmode.wBandArea & 0x0001) != 0;
}

// The page's extents on the sheet's x and y axes.
LONG PageAcross(const DriverPdev* pdev, const GDIINFO& gdi) {
  return LONG(pdev->fLandscapeTurn ? gdi.ulVertRes : gdi.ulHorzRes);
}
LONG PageDown(const DriverPdev* pdev, const GDIINFO& gdi) {
  return LONG(pdev->fLandscapeTurn ? gdi.ulHorzRes : gdi.ulVertRes);
}

// Spare length of a booklet page pair along the sheet.
LONG BookletSpare(const DriverPdev* pdev, const GDIINFO& gdi) {
  if (!Booklet(pdev)) return 0;
  const DriverDevmode& dm = pdev->devmode;
  bool twoPerSide = (dm.dwLayoutFlags & LAYOUT_TWO_PAGES_PER_SIDE) != 0;
  bool byHeight = (dm.dm.dmOrientation == DMORIENT_PORTRAIT && twoPerSide) ||
                  (dm.dm.dmOrientation == DMORIENT_LANDSCAPE && !twoPerSide);
  LONG pair = 2 * LONG(byHeight ? gdi.ulVertRes : gdi.ulHorzRes);
  return (pdev->cyPrintable - pair) / 2;
}

// The printable sheet less the binding margin d across the binding edge;
// m is the part of d the page's spare room cannot take.
void ShrinkPrintable(DriverPdev* pdev, LONG d, LONG m) {
  bool odd = BindingEdgeOdd(pdev);
  LONG& along = odd ? pdev->cxPrintable : pdev->cyPrintable;
  LONG& other = odd ? pdev->cyPrintable : pdev->cxPrintable;
  LONG before = along;
  LONG after = Nup(pdev) ? along - d : ScaleOrZero(along - d, along, along - m);
  if (after <= 0 || before <= 0) return;
  along = after;
  other = ScaleOrZero(other, after, before);
  if (pdev->fFeedTurned) {
    pdev->cRasterLines = pdev->cxPrintable;
    pdev->cRasterWidth = pdev->cyPrintable;
  } else {
    pdev->cRasterLines = pdev->cyPrintable;
    pdev->cRasterWidth = pdev->cxPrintable;
  }
}

LONG CentreShift(const DriverPdev* pdev, const GDIINFO& gdi, LONG cxBefore, LONG cyBefore) {
  if (!Booklet(pdev) && ((pdev->devmode.wBandArea & BAND_AREA_MARGIN_ON) == 0 || pdev->wBindingMargin == 0))
    return 0;
  if (BindingEdgeOdd(pdev)) return (cyBefore - (Nup(pdev) ? pdev->cyPrintable : PageDown(pdev, gdi))) / 2;
  return (cxBefore - (Nup(pdev) ? pdev->cxPrintable : PageAcross(pdev, gdi))) / 2;
}

void SetNupSheet(DriverPdev* pdev) {
  LONG cols = pdev->devmode.dwNupColumns > 0 ? LONG(pdev->devmode.dwNupColumns) : 1;
  LONG rows = pdev->devmode.dwNupRows > 0 ? LONG(pdev->devmode.dwNupRows) : 1;
  if (pdev->fLandscapeTurn) {
    pdev->cxNupSheet = pdev->cyPageArea * cols;
    pdev->cyNupSheet = pdev->cxPageArea * rows;
  } else {
    pdev->cxNupSheet = pdev->cxPageArea * cols;
    pdev->cyNupSheet = pdev->cyPageArea * rows;
  }
}

}  // namespace

void BuildGdiInfo(DriverPdev* pdev, ULONG cjCaps, GDIINFO* pgdi) {
  GDIINFO gdi;
  memset(&gdi, 0, sizeof gdi);
  size_t n = pgdi == nullptr ? 0 : (cjCaps < sizeof gdi ? cjCaps : sizeof gdi);
  if (n != 0) memcpy(&gdi, pgdi, n);
  // N-up and booklet pages are laid out at their size on the sheet first;
  // with driver scaling GDI is then given the natural page (below).
  const BOOL fit = (pdev->devmode.wDetailFlags & kDetailDriverScaling) != 0 && !Nup(pdev);

  FillGdiInfo(pdev, &gdi, fit);
  LONG spare = BookletSpare(pdev, gdi);
  LONG d = BindingMargin(pdev);
  pdev->wBindingMargin = SHORT(d);

  LONG s = 0;
  if (!Nup(pdev))
    s = BindingEdgeOdd(pdev) ? pdev->cxPrintable - PageAcross(pdev, gdi)
                             : pdev->cyPrintable - PageDown(pdev, gdi);

  const LONG cxBefore = pdev->cxPrintable, cyBefore = pdev->cyPrintable;
  bool marginOn = (pdev->devmode.wBandArea & BAND_AREA_MARGIN_ON) != 0;
  if (2 * spare < d || (!Booklet(pdev) && marginOn && !Nup(pdev) && s < d)) {
    if (Booklet(pdev) && pdev->cyPrintable > 0) {
      pdev->nBookletAdjust = ScaleOrZero(pdev->cyPrintable - d, 2 * spare, pdev->cyPrintable);
      d -= pdev->nBookletAdjust;
    }
    ShrinkPrintable(pdev, d, s < d ? s : d);
    FillGdiInfo(pdev, &gdi, fit);
  }
  if (Booklet(pdev)) pdev->nBookletGutter = spare / 2;
  pdev->cxLogical = LONG(gdi.ulHorzRes);
  pdev->cyLogical = LONG(gdi.ulVertRes);
  pdev->nCentreShift = CentreShift(pdev, gdi, cxBefore, cyBefore);
  SetNupSheet(pdev);
  pdev->cxNupPage = pdev->cxLogical;
  pdev->cyNupPage = pdev->cyLogical;
  if (DriverScalesNupPage(pdev)) {
    FillGdiInfo(pdev, &gdi, TRUE);
    pdev->cxLogical = LONG(gdi.ulHorzRes);
    pdev->cyLogical = LONG(gdi.ulVertRes);
  }

  if (n != 0) memcpy(pgdi, &gdi, n);
}
