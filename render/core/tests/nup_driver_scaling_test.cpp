// Driver scaling of N-up pages: which page GDI is given and which page the
// sheet is laid out with, in both rendering modes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "render_core/devmode_rewrite.h"
#include "render_core/imposition.h"
#include "render_core/pdev_enable.h"

namespace {

// A4 at 600 dpi (printable 2380 x 3408 in 1/300 inch: 4760 x 6816 dots),
// 4-up, driver scaling on, in the banding mode.
std::unique_ptr<DriverPdev> FourUpA4() {
  auto p = std::make_unique<DriverPdev>();
  p->wResolution = 600;
  p->devmode.dm.dmScale = 100;
  p->devmode.dm.dmOrientation = DMORIENT_PORTRAIT;
  p->devmode.wDetailFlags = DETAIL_DRIVER_SCALING;
  p->devmode.wColorFlags = COLORFLAG_MULTI_COLOR_ROP;
  p->devmode.dwNupColumns = p->devmode.dwNupRows = 2;
  p->fNup = NUP_ACTIVE;
  p->wPhysWidth = 2480;
  p->wPhysHeight = 3508;
  p->wPrintWidth = p->wTurnedPrintWidth = 2380;
  p->wPrintHeight = p->wTurnedPrintHeight = 3408;
  p->wPrintOffsetX = p->wPrintOffsetY = 50;
  p->lPaperWidth = 20150;
  p->lPaperHeight = 28854;
  p->cxPrintable = p->cxRaster = p->cRasterWidth = 4760;
  p->cyPrintable = p->cyRaster = p->cRasterLines = 6816;
  return p;
}

struct Layout {
  ULONG horzRes, vertRes;  // the page GDI draws
  LONG cxLogical, cyLogical;
  LONG cxNupPage, cyNupPage;  // the page on the sheet
  LONG cxNupSheet, cyNupSheet;
  BOOL scaled;
};

void Expect(const char* name, DriverPdev* p, const Layout& w) {
  GDIINFO gdi;
  memset(&gdi, 0, sizeof gdi);
  BuildGdiInfo(p, sizeof gdi, &gdi);
  EXPECT_EQ(gdi.ulHorzRes, w.horzRes) << name;
  EXPECT_EQ(gdi.ulVertRes, w.vertRes) << name;
  EXPECT_EQ(p->cxLogical, w.cxLogical) << name;
  EXPECT_EQ(p->cyLogical, w.cyLogical) << name;
  EXPECT_EQ(p->cxNupPage, w.cxNupPage) << name;
  EXPECT_EQ(p->cyNupPage, w.cyNupPage) << name;
  EXPECT_EQ(p->cxNupSheet, w.cxNupSheet) << name;
  EXPECT_EQ(p->cyNupSheet, w.cyNupSheet) << name;
  EXPECT_EQ(DriverScalesNupPage(p), w.scaled) << name;
}

TEST(DriverScaling, FourUpPageGdiDrawsAndSheetPage) {
  // Banding: GDI draws the natural page, 600 x 2380 / 300 by 600 x 3408 /
  // 300, at the full resolution; the sheet is still four cells of a quarter.
  auto banding = FourUpA4();
  Expect("banding", banding.get(), {4760, 6816, 4760, 6816, 2380, 3408, 4760, 6816, TRUE});
  GDIINFO gdi;
  memset(&gdi, 0, sizeof gdi);
  BuildGdiInfo(banding.get(), sizeof gdi, &gdi);
  EXPECT_EQ(gdi.ulLogPixelsX, 600u);
  // The bands run over the page GDI draws.
  EXPECT_EQ(banding->cxPageArea, 4760);
  EXPECT_EQ(banding->cyPageArea, 6816);

  // The raster engine does not scale: GDI draws each page at its cell's size.
  auto plane = FourUpA4();
  plane->devmode.wColorFlags = 0;
  Expect("plane mode", plane.get(), {2380, 3408, 2380, 3408, 2380, 3408, 4760, 6816, FALSE});

  auto byGdi = FourUpA4();
  byGdi->devmode.wDetailFlags = 0;
  Expect("scaling off", byGdi.get(), {2380, 3408, 2380, 3408, 2380, 3408, 4760, 6816, FALSE});
}

// 2-up (2 x 1) of a portrait job: the page lies turned in half the sheet
// and keeps its aspect there, while GDI still draws the whole natural page.
TEST(DriverScaling, TwoUpKeepsTheAspectOnTheSheet) {
  auto p = FourUpA4();
  p->devmode.dwNupColumns = 2;
  p->devmode.dwNupRows = 1;
  p->fNup = NUP_ACTIVE | NUP_UNEQUAL_GRID;
  p->fLandscapeTurn = 1;
  // Area across the turned cell: 6816 / 1 by 4760 / 2; the portrait page
  // fits its height: 2380 x 2380 / 3408 = 1662 wide.
  Expect("2-up", p.get(), {4760, 6816, 4760, 6816, 1662, 2380, 4760, 6816, TRUE});
}

}  // namespace
