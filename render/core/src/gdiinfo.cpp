// GDIINFO: the page GDI draws on, its resolution and the device constants.
#include "render_core/page_geometry.h"

namespace {

// Sizes come from paper records; a missing one gives 0, never a fault.
LONG MulDivOrZero(LONGLONG a, LONGLONG b, LONGLONG c) {
  // The product is formed in 64 bits before dividing, and the quotient is truncated.
  return c == 0 ? 0 : LONG(a * b / c);
}

struct PageSize {
  LONG cx, cy;
};

// Fitted to the turned printable aspect inside the N-up page area.
PageSize KeepAspect(LONG cxArea, LONG cyArea, LONG w, LONG h) {
  if (w == 0 || h == 0) return {cxArea, cyArea};
  // The axis with the smaller percentage limits the fit. An area of 3000 x 2000 with w 2400 and h
  // 3200 compares 62 with 125, so height limits and the page is 1500 x 2000.
  if (LONGLONG(cyArea) * 100 / h < LONGLONG(cxArea) * 100 / w) return {MulDivOrZero(w, cyArea, h), cyArea};
  return {cxArea, MulDivOrZero(h, cxArea, w)};
}

// Stores the cell area in pdev and may rescale the physical size in pgdi, so FillGdiInfo has to
// set that size first.
PageSize NupPage(DriverPdev* pdev, GDIINFO* pgdi, LONG f, LONG e) {
  const DriverDevmode& dm = pdev->devmode;
  LONG cols = dm.dwNupColumns > 0 ? dm.dwNupColumns : 1;
  LONG rows = dm.dwNupRows > 0 ? dm.dwNupRows : 1;
  // On a turned page the printable axes swap, but rows still divide cyPrintable and columns
  // cxPrintable.
  if (pdev->fLandscapeTurn) {
    pdev->cxPageArea = pdev->cyPrintable / rows;
    pdev->cyPageArea = pdev->cxPrintable / cols;
  } else {
    pdev->cxPageArea = pdev->cxPrintable / cols;
    pdev->cyPageArea = pdev->cyPrintable / rows;
  }
  bool booklet = dm.UDdwFinishingMode == 1;
  // With equal columns and rows the cell is used whole, without fitting it to the aspect.
  if (cols == rows && !booklet) return {pdev->cxPageArea, pdev->cyPageArea};

  LONG w = pdev->wTurnedPrintWidth, h = pdev->wTurnedPrintHeight;
  PageSize page = KeepAspect(pdev->cxPageArea, pdev->cyPageArea, w, h);
  if (booklet && (dm.dwLayoutFlags & 0x0001) != 0 && w != 0 && h != 0) {
    // Same test as in KeepAspect, so the physical size is scaled by the axis that limited the
    // page.
    bool heightLimits = LONGLONG(pdev->cyPageArea) * 100 / h < LONGLONG(pdev->cxPageArea) * 100 / w;
    LONGLONG num = heightLimits ? pdev->cyPageArea : pdev->cxPageArea;
    // The factor is the area over the natural size at this resolution. An area of 3300 with h 3300
    // at 600 gives 3300 * 300 / (3300 * 600), halving both sizes.
    LONGLONG den = LONGLONG(heightLimits ? h : w) * pdev->wResolution;
    pgdi->ulHorzSize = ULONG(MulDivOrZero(pgdi->ulHorzSize, num * 300, den));
    pgdi->ulVertSize = ULONG(MulDivOrZero(pgdi->ulVertSize, num * 300, den));
  }
  // A booklet page never gets more than its natural size.
  if (booklet && page.cx > f) return {f, e};
  return page;
}

// Finds the largest page of the print aspect inside the printable area and records it in pdev as
// the page area.
PageSize WholeSheetPage(DriverPdev* pdev) {
  LONG g = pdev->fLandscapeTurn ? pdev->cyPrintable : pdev->cxPrintable;
  LONG k = pdev->fLandscapeTurn ? pdev->cxPrintable : pdev->cyPrintable;
  LONG pw = pdev->wPrintWidth, ph = pdev->wPrintHeight;
  PageSize page{g, k};
  if (pw != 0 && ph != 0) {
    if (LONGLONG(g) * 100 / pw < LONGLONG(k) * 100 / ph)
      page = {g, MulDivOrZero(g, ph, pw)};
    else
      page = {MulDivOrZero(k, pw, ph), k};
  }
  // Truncated percentages can tie although the ratios differ, and the fit then overshoots. With g
  // 1000, k 1009, pw 999 and ph 1000 both are 100, and cx comes out as 1007 before this cut.
  if (page.cx > g) page.cx = g;
  if (page.cy > k) page.cy = k;
  pdev->cxPageArea = page.cx;
  pdev->cyPageArea = page.cy;
  return page;
}

void SetConstants(GDIINFO* pgdi, WORD resolution) {
  pgdi->ulVersion = 0x500;
  pgdi->ulTechnology = DT_RASPRINTER;
  pgdi->cBitsPixel = 24;
  pgdi->cPlanes = 1;
  pgdi->ulNumColors = 8;
  pgdi->flRaster = 0;
  pgdi->ulDACRed = pgdi->ulDACGreen = pgdi->ulDACBlue = 0;
  pgdi->ulAspectX = pgdi->ulAspectY = 500;
  // The diagonal of the two 500 aspects, 500 times the square root of 2.
  pgdi->ulAspectXY = 707;
  pgdi->xStyleStep = pgdi->yStyleStep = 1;
  pgdi->denStyleStep = resolution / 25;
  pgdi->ulDevicePelsDPI = 0;
  pgdi->ulPrimaryOrder = PRIMARY_ORDER_ABC;
  pgdi->ulHTPatternSize = HT_PATSIZE_6x6_M;
  pgdi->ulHTOutputFormat = HT_FORMAT_24BPP;
  pgdi->flHTFlags = HT_FLAG_HAS_BLACK_DYE;

  COLORINFO& ci = pgdi->ciDevice;
  ci.Red = {6380, 3350, 0};
  ci.Green = {2345, 6075, 0};
  ci.Blue = {1410, 932, 0};
  ci.Cyan = {2000, 2450, 0};
  ci.Magenta = {5210, 2100, 0};
  ci.Yellow = {4750, 5100, 0};
  ci.AlignmentWhite = {3127, 3290, 0};
  ci.RedGamma = ci.GreenGamma = ci.BlueGamma = 12500;
  ci.MagentaInCyanDye = 585;
  ci.YellowInCyanDye = 120;
  ci.CyanInMagentaDye = 0;
  ci.YellowInMagentaDye = 0;
  ci.CyanInYellowDye = 0;
  ci.MagentaInYellowDye = 10000;
}

}  // namespace

void FillGdiInfo(DriverPdev* pdev, GDIINFO* pgdi, BOOL fFit) {
  const DriverDevmode& dm = pdev->devmode;
  LONG scale = dm.dm.dmScale;
  pgdi->ulHorzSize = ULONG(MulDivOrZero(pdev->lPaperWidth, 1, scale));
  pgdi->ulVertSize = ULONG(MulDivOrZero(pdev->lPaperHeight, 1, scale));

  // Print sizes count in 300ths of an inch, so a width of 2400 at resolution 600 gives 4800
  // pixels.
  LONG f = MulDivOrZero(pdev->wResolution, pdev->wTurnedPrintWidth, 300);
  LONG e = MulDivOrZero(pdev->wResolution, pdev->wTurnedPrintHeight, 300);
  PageSize page;
  // Each branch also sets cxPageArea and cyPageArea, so pdev is updated along with pgdi.
  if (fFit) {
    pdev->cxPageArea = f;
    pdev->cyPageArea = e;
    page = {f, e};
  } else if (pdev->fNup & NUP_ACTIVE) {
    page = NupPage(pdev, pgdi, f, e);
  } else {
    page = WholeSheetPage(pdev);
  }

  pgdi->ulHorzRes = ULONG(page.cx);
  pgdi->ulVertRes = ULONG(page.cy);
  // Both axes share the value derived from the width. A page.cx of 4800 at scale 100 on paper
  // width 21000 gives 4800 * 100 * 254 / 210000 = 580. A zero paper width yields 0.
  pgdi->ulLogPixelsX = pgdi->ulLogPixelsY =
      ULONG(MulDivOrZero(LONGLONG(page.cx) * scale, 254, LONGLONG(pdev->lPaperWidth) * 10));

  // Offsets and physical size all use the factor page.cy / th, so x and y shrink alike with the
  // page; if th is 0 all four become 0.
  LONG th = pdev->wTurnedPrintHeight;
  pgdi->ptlPhysOffset.x = MulDivOrZero(page.cy, pdev->wPrintOffsetX, th);
  pgdi->ptlPhysOffset.y = MulDivOrZero(page.cy, pdev->wPrintOffsetY, th);
  pgdi->szlPhysSize.cx = MulDivOrZero(page.cy, pdev->wPhysWidth, th);
  pgdi->szlPhysSize.cy = MulDivOrZero(page.cy, pdev->wPhysHeight, th);

  SetConstants(pgdi, pdev->wResolution);
}
