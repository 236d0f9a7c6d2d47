/*
 * Runs FillGdiInfo on hand-built DriverPdev values and compares the page metrics it reports with
 * literals worked out from A4. PortraitA4 is the base sheet, and LandscapeA4 and the scale, fit
 * and N-up cases each change a few of its fields. Check makes the call and compares both outputs:
 * the GDIINFO, and the page area that the call leaves in the pdev. Because the pdev is written to,
 * each page-size case starts from a fresh one. The remaining tests cover an all-zero pdev and the
 * values that do not depend on the page.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "render_core/page_geometry.h"

namespace {

// A4 at 600 dpi in 1/300 inch: physical 2480 x 3508, printable 2380 x 3408
// at offsets 50, 50; 0.01 mm sizes 2380 x 254 / 30 and 3408 x 254 / 30.
std::unique_ptr<DriverPdev> PortraitA4() {
  auto p = std::make_unique<DriverPdev>();
  p->wResolution = 600;
  p->devmode.dm.dmScale = 100;
  p->wPhysWidth = 2480;
  p->wPhysHeight = 3508;
  p->wPrintWidth = p->wTurnedPrintWidth = 2380;
  p->wPrintHeight = p->wTurnedPrintHeight = 3408;
  p->wPrintOffsetX = p->wPrintOffsetY = 50;
  // The division truncates: 2380 x 254 / 30 is 20150.67, stored as 20150.
  p->lPaperWidth = 20150;
  p->lPaperHeight = 28854;
  // Device pixels, unlike the 1/300 inch fields above: 2380 x 600 / 300 = 4760.
  p->cxPrintable = 4760;
  p->cyPrintable = 6816;
  return p;
}

// The same sheet with the page turned: printable sizes, physical size and
// paper sizes swapped.
std::unique_ptr<DriverPdev> LandscapeA4() {
  auto p = PortraitA4();
  // cxPrintable and cyPrintable keep their portrait values, yet the landscape case expects a 6816
  // x 4760 page area, so the swap has to come from this flag.
  p->fLandscapeTurn = 1;
  p->wPhysWidth = 3508;
  p->wPhysHeight = 2480;
  p->wPrintWidth = p->wTurnedPrintWidth = 3408;
  p->wPrintHeight = p->wTurnedPrintHeight = 2380;
  p->lPaperWidth = 28854;
  p->lPaperHeight = 20150;
  return p;
}

// Expected results, filled by position in the tests, so the member order must not change. One
// logPixels serves both axes; the last two members are compared with the pdev, not the GDIINFO.
struct Want {
  ULONG horzSize, vertSize, horzRes, vertRes, logPixels;
  LONG offX, offY, physX, physY;
  LONG cxPageArea, cyPageArea;
};

void Check(const char* name, DriverPdev* p, BOOL fit, const Want& w) {
  GDIINFO gdi;
  memset(&gdi, 0, sizeof gdi);
  FillGdiInfo(p, &gdi, fit);
  EXPECT_EQ(gdi.ulHorzSize, w.horzSize) << name;
  EXPECT_EQ(gdi.ulVertSize, w.vertSize) << name;
  EXPECT_EQ(gdi.ulHorzRes, w.horzRes) << name;
  EXPECT_EQ(gdi.ulVertRes, w.vertRes) << name;
  EXPECT_EQ(gdi.ulLogPixelsX, w.logPixels) << name;
  EXPECT_EQ(gdi.ulLogPixelsY, w.logPixels) << name;
  EXPECT_EQ(gdi.ptlPhysOffset.x, w.offX) << name;
  EXPECT_EQ(gdi.ptlPhysOffset.y, w.offY) << name;
  EXPECT_EQ(gdi.szlPhysSize.cx, w.physX) << name;
  EXPECT_EQ(gdi.szlPhysSize.cy, w.physY) << name;
  EXPECT_EQ(p->cxPageArea, w.cxPageArea) << name;
  EXPECT_EQ(p->cyPageArea, w.cyPageArea) << name;
}

TEST(FillGdiInfo, PageSizesAndResolution) {
  auto portrait = PortraitA4();
  Check("portrait", portrait.get(), FALSE, {201, 288, 4760, 6816, 600, 100, 100, 4960, 7016, 4760, 6816});

  auto half = PortraitA4();
  half->devmode.dm.dmScale = 50;
  // Half scale doubles the reported size, 20150 x 100 / 50 = 40300 or 403 mm, and halves the dpi
  // to 300, while pixel counts stay the same.
  Check("scale 50", half.get(), FALSE, {403, 577, 4760, 6816, 300, 100, 100, 4960, 7016, 4760, 6816});

  auto landscape = LandscapeA4();
  Check("landscape", landscape.get(), FALSE, {288, 201, 6816, 4760, 600, 100, 100, 7016, 4960, 6816, 4760});

  // Fit: the natural size of the turned printable area, 600 x 2000 / 300.
  auto fit = PortraitA4();
  fit->wTurnedPrintWidth = 2000;
  // The dpi falls with the narrower width, 600 x 2000 / 2380 = 504 truncated, and holds for both
  // axes though the height is unchanged.
  Check("fit", fit.get(), TRUE, {201, 288, 4000, 6816, 504, 100, 100, 4960, 7016, 4000, 6816});

  // 2-up portrait (1 x 2): the page is turned and keeps its aspect in half
  // the sheet: area 6816 / 2 x 4760, page 2380 x 4760 / 3408 wide.
  auto twoUp = PortraitA4();
  twoUp->fNup = NUP_ACTIVE | NUP_UNEQUAL_GRID;
  twoUp->fLandscapeTurn = 1;
  twoUp->devmode.dwNupColumns = 1;
  twoUp->devmode.dwNupRows = 2;
  // Everything shrinks by 4760 / 6816, truncated: 600 dpi becomes 419, offset 100 becomes 69 and
  // width 4960 becomes 3463. The millimetre sizes remain those of the full sheet.
  Check("2-up", twoUp.get(), FALSE, {201, 288, 3324, 4760, 419, 69, 69, 3463, 4899, 3408, 4760});

  // 4-up (2 x 2): each page gets the whole cell.
  auto fourUp = PortraitA4();
  fourUp->fNup = NUP_ACTIVE;
  fourUp->devmode.dwNupColumns = 2;
  fourUp->devmode.dwNupRows = 2;
  Check("4-up", fourUp.get(), FALSE, {201, 288, 2380, 3408, 300, 50, 50, 2480, 3508, 2380, 3408});
}

// A paper without sizes gives zeros, never a division fault.
TEST(FillGdiInfo, EmptyPaperDividesByNothing) {
  DriverPdev p{};
  GDIINFO gdi{};
  FillGdiInfo(&p, &gdi, FALSE);
  // Overwrites the same gdi, so the expectations below see the state after the fit call; the first
  // call only has to return.
  FillGdiInfo(&p, &gdi, TRUE);
  EXPECT_EQ(gdi.ulHorzRes, 0u);
  EXPECT_EQ(gdi.ulLogPixelsX, 0u);
}

TEST(FillGdiInfo, Constants) {
  auto p = PortraitA4();
  GDIINFO gdi;
  // A non-zero fill makes the zero expectations meaningful: a field FillGdiInfo skipped would read
  // 0xCDCDCDCD.
  memset(&gdi, 0xCD, sizeof gdi);
  FillGdiInfo(p.get(), &gdi, FALSE);
  EXPECT_EQ(gdi.ulVersion, 0x500u);
  EXPECT_EQ(gdi.ulTechnology, 2u);
  EXPECT_EQ(gdi.cBitsPixel, 24u);
  EXPECT_EQ(gdi.cPlanes, 1u);
  EXPECT_EQ(gdi.ulNumColors, 8u);
  EXPECT_EQ(gdi.flRaster, 0u);
  EXPECT_EQ(gdi.ulDACRed + gdi.ulDACGreen + gdi.ulDACBlue, 0u);
  EXPECT_EQ(gdi.ulAspectX, 500u);
  EXPECT_EQ(gdi.ulAspectY, 500u);
  // The diagonal of the two aspects: 500 x sqrt(2) = 707.1, cut to 707.
  EXPECT_EQ(gdi.ulAspectXY, 707u);
  EXPECT_EQ(gdi.xStyleStep, 1);
  EXPECT_EQ(gdi.yStyleStep, 1);
  EXPECT_EQ(gdi.denStyleStep, 24);
  EXPECT_EQ(gdi.ulDevicePelsDPI, 0u);
  EXPECT_EQ(gdi.ulPrimaryOrder, 0u);
  EXPECT_EQ(gdi.ulHTPatternSize, 5u);
  EXPECT_EQ(gdi.ulHTOutputFormat, 6u);
  EXPECT_EQ(gdi.flHTFlags, 2u);
  // COLORINFO values carry four implied decimals, so 6380 means 0.6380 and a gamma of 12500 means
  // 1.25.
  const COLORINFO& ci = gdi.ciDevice;
  EXPECT_EQ(ci.Red.x, 6380);
  EXPECT_EQ(ci.Red.y, 3350);
  EXPECT_EQ(ci.Green.x, 2345);
  EXPECT_EQ(ci.Blue.y, 932);
  EXPECT_EQ(ci.Cyan.y, 2450);
  EXPECT_EQ(ci.Magenta.x, 5210);
  EXPECT_EQ(ci.Yellow.y, 5100);
  EXPECT_EQ(ci.AlignmentWhite.x, 3127);
  EXPECT_EQ(ci.AlignmentWhite.y, 3290);
  EXPECT_EQ(ci.Red.Y + ci.Green.Y + ci.Blue.Y + ci.AlignmentWhite.Y, 0);
  EXPECT_EQ(ci.RedGamma, 12500);
  EXPECT_EQ(ci.BlueGamma, 12500);
  EXPECT_EQ(ci.MagentaInCyanDye, 585);
  EXPECT_EQ(ci.YellowInCyanDye, 120);
  EXPECT_EQ(ci.MagentaInYellowDye, 10000);
  EXPECT_EQ(ci.CyanInYellowDye, 0);
}

}  // namespace
