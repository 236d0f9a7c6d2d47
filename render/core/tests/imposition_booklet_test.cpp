#include <gtest/gtest.h>

#include <memory>

#include "render_core/driver_pdev.h"
#include "render_core/imposition.h"

namespace {

// A booklet sheet of 4000 x 6000 raster pixels (u across, t along the
// binding) with the binding shift (sx, sy) = (20, sy).
struct BookletCase {
  const char* name;
  LONG cxRaster;
  LONG sy;
  bool landscapeTurn, landscapeSheet, rightToLeft;
  POINTL cells[4];
};

std::unique_ptr<DriverPdev> MakeBooklet(LONG columns, bool twoPerSide) {
  auto p = std::make_unique<DriverPdev>();
  p->wResolution = 600;
  p->fNup = NUP_ACTIVE | (columns != 2 ? NUP_UNEQUAL_GRID : 0);
  p->devmode.UDdwFinishingMode = 1;
  p->devmode.dwNupColumns = columns;
  p->devmode.dwNupRows = 2;
  p->devmode.dwNupPages = columns * 2;
  p->devmode.dwLayoutFlags = twoPerSide ? LAYOUT_TWO_PAGES_PER_SIDE : 0;
  p->devmode.dm.dmOrientation = DMORIENT_PORTRAIT;
  p->devmode.dm.dmDuplex = DMDUP_HORIZONTAL;
  p->devmode.dm.dmFields = DM_DUPLEX;
  p->devmode.wNoLandDirect = 1;
  p->cxRaster = 4000;
  p->cyRaster = 6000;
  p->xBindingShift = 20;
  return p;
}

// Two pages per side: logical page 1900 x 2800 upright (w = 1900 across,
// v = 2800 along), B = 6000 - 2 x 2800 = 400; N-up sheet 3900 x 5800, cells
// 1950 x 2900; a = m / 2 + (3900 - 3800) / 4 with m = 20 on even E, 60 on
// odd E.
TEST(PlaceNupPage, BookletTwoPagesPerSide) {
  const BookletCase cases[] = {
      // (4000 - 3800 - 20) / 4 = 45 < (400 - 200) / 2 = 100: o = B / 4 = 100,
      // big (50 < 100) keeps it. Order 1 (no swap on an equal grid).
      {"gutter from the spare length",
       4000,
       100,
       false,
       false,
       false,
       {{35, 100}, {2005, 100}, {35, 3000}, {2005, 3000}}},
      // 45 < (400 - 600) / 2 = -100 fails: o = sy on the far pair, 0 near.
      {"gutter from the binding shift",
       4000,
       300,
       false,
       false,
       false,
       {{35, 0}, {2005, 0}, {35, 3200}, {2005, 3200}}},
      // (3800 - 3800 - 20) / 4 = -5 < 0: o = 100, not big (100 < 100 fails),
      // F = 200 - 100 = 100: near pair F, far pair (200 + 6000 - 5800) / 2.
      {"narrow sheet", 3800, 200, false, false, false, {{35, 100}, {2005, 100}, {35, 3100}, {2005, 3100}}},
      // Landscape, right to left: order 0x100000 (16, rows bottom up), A = c
      // xor 2; big: o = -100.
      {"landscape right to left, big",
       4000,
       100,
       true,
       true,
       true,
       {{35, 2800}, {2005, 2800}, {35, -100}, {2005, -100}}},
      // Not big: far A (c = 0, 1) -(F + 5800 - 6000) = 100; near
      // -((5800 + 200 - 6000) / 2) = 0.
      {"landscape right to left, narrow",
       3800,
       200,
       true,
       true,
       true,
       {{35, 3000}, {2005, 3000}, {35, 0}, {2005, 0}}},
  };
  for (const auto& c : cases) {
    for (LONG i = 0; i < 4; ++i) {
      auto p = MakeBooklet(2, true);
      p->cxRaster = c.cxRaster;
      p->yBindingShift = c.sy;
      p->fLandscapeTurn = c.landscapeTurn;
      if (c.landscapeSheet) {
        p->fNup |= NUP_SHEET_LANDSCAPE;
        p->devmode.dm.dmOrientation = DMORIENT_LANDSCAPE;
      }
      if (c.rightToLeft) p->devmode.dwLayoutFlags |= LAYOUT_RIGHT_TO_LEFT;
      p->devmode.dwNupOrder = c.landscapeSheet ? 0x20004 : 0x20001;
      // Page extents as reported to GDI: (w, v) = (1900, 2800) either way.
      p->cxLogical = c.landscapeTurn ? 2800 : 1900;
      p->cyLogical = c.landscapeTurn ? 1900 : 2800;
      p->cxNupSheet = 3900;
      p->cyNupSheet = 5800;
      p->nCellIndex = i;
      PlaceNupPage(p.get());
      EXPECT_EQ(p->xCellOrigin, c.cells[i].x) << c.name << ", cell " << i;
      EXPECT_EQ(p->yCellOrigin, c.cells[i].y) << c.name << ", cell " << i;
    }
  }
}

// A turned feed: (u, t) = (cyRaster, cxRaster), cells 2900 wide (the sheet's
// y extent over rows) and 1950 high, and the gutter offset goes to x.
// Order 1 with a turned feed gives 32: columns left to right, bottom up.
TEST(PlaceNupPage, BookletTwoPagesPerSideTurnedFeed) {
  const struct {
    const char* name;
    LONG sy;
    POINTL cells[4];
  } cases[] = {
      {"big gutter", 100, {{100, 1985}, {100, 55}, {3000, 1985}, {3000, 55}}},
      // S = K: the near and far values are exchanged.
      {"binding shift gutter", 300, {{300, 1985}, {300, 55}, {2900, 1985}, {2900, 55}}},
  };
  for (const auto& c : cases) {
    for (LONG i = 0; i < 4; ++i) {
      auto p = MakeBooklet(2, true);
      p->fFeedTurned = 1;
      p->cxRaster = 6000;
      p->cyRaster = 4000;
      p->yBindingShift = c.sy;
      p->devmode.dwNupOrder = 0x20001;
      p->cxLogical = 2800;  // v: the turned feed alone makes cy the w
      p->cyLogical = 1900;
      p->cxNupSheet = 3900;
      p->cyNupSheet = 5800;
      p->nCellIndex = i;
      PlaceNupPage(p.get());
      EXPECT_EQ(p->xCellOrigin, c.cells[i].x) << c.name << ", cell " << i;
      EXPECT_EQ(p->yCellOrigin, c.cells[i].y) << c.name << ", cell " << i;
    }
  }
}

// One page per side, portrait pages turned on the sheet: w = cyLogical =
// 3900, v = cxLogical = 2800, B = 400, (sx, sy) = (20, 100), gutter o = 30,
// G = (4000 - 40 - 3900) / 2 = 30, H = 0. N-up sheet 3950 x 5800 in cells of
// 3950 x 2900; order 1 on the 1 x 2 grid swaps to 32: cell 0 in row 1,
// cell 1 in row 0.
TEST(PlaceNupPage, BookletOnePagePerSide) {
  const struct {
    const char* name;
    bool fit, rightToLeft, pageTurned;
    POINTL cells[2];
  } cases[] = {
      // 2o = 60 < F = 100: even o = 3000 - 50 - 2800 = 150; odd, H = 0 and
      // (400 - 100) / 2 = 150 >= G: o = F / 2 = 50. a = 20 + G.
      {"upright", false, false, false, {{50, 3050}, {50, 50}}},
      // o := 6000 - 5800 - o.
      {"right to left", false, true, false, {{50, 2950}, {50, 150}}},
      // L and turned: a += G all the same.
      {"turned page", false, false, true, {{50, 3050}, {50, 50}}},
      // Fit to A3 from A4: q = 141 > 100. L without T, not turned: o := -o,
      // a += G.
      {"fit", true, false, false, {{50, 2750}, {50, -50}}},
      // L without T, turned: a -= G, o kept.
      {"fit, turned page", true, false, true, {{-10, 3050}, {-10, 50}}},
  };
  for (const auto& c : cases) {
    for (LONG i = 0; i < 2; ++i) {
      auto p = MakeBooklet(1, false);
      p->fLandscapeTurn = 1;
      p->yBindingShift = 100;
      p->nBookletGutter = 30;
      p->devmode.dwNupOrder = 0x20001;
      if (c.rightToLeft) p->devmode.dwLayoutFlags |= LAYOUT_RIGHT_TO_LEFT;
      p->devmode.wNoLandDirect = c.pageTurned ? 0 : 1;
      if (c.fit) {
        p->devmode.dwFitFlags = FIT_TO_OUTPUT_PAPER;
        p->devmode.dm.dmPaperLength = 2970;
        p->devmode.dm.dmPaperWidth = 2100;
        p->devmode.wOutputCustomLength = 4200;
        p->devmode.wOutputCustomWidth = 2970;
      }
      p->cxLogical = 2800;
      p->cyLogical = 3900;
      p->cxNupSheet = 3950;
      p->cyNupSheet = 5800;
      p->nCellIndex = i;
      PlaceNupPage(p.get());
      EXPECT_EQ(p->devmode.wPageTurn & 3, c.pageTurned ? 3 : 0) << c.name;
      EXPECT_EQ(p->xCellOrigin, c.cells[i].x) << c.name << ", cell " << i;
      EXPECT_EQ(p->yCellOrigin, c.cells[i].y) << c.name << ", cell " << i;
    }
  }
}

// A fit to the output paper with no paper size to scale from is no fit.
TEST(PlaceNupPage, BookletFitWithoutPaperSizeKeepsFullSize) {
  auto p = MakeBooklet(1, false);
  p->fLandscapeTurn = 1;
  p->yBindingShift = 100;
  p->nBookletGutter = 30;
  p->devmode.dwNupOrder = 0x20001;
  p->devmode.dwFitFlags = FIT_TO_OUTPUT_PAPER;
  p->devmode.wOutputCustomLength = 4200;
  p->devmode.wOutputCustomWidth = 2970;
  p->cxLogical = 2800;
  p->cyLogical = 3900;
  p->cxNupSheet = 3950;
  p->cyNupSheet = 5800;
  PlaceNupPage(p.get());
  EXPECT_EQ(p->xCellOrigin, 50);
  EXPECT_EQ(p->yCellOrigin, 3050);
}

// A single page on a turned long sheet moves to its far end: cxRaster 6000,
// page 4000 high in the sheet.
TEST(AlignLongPage, FarEndOfTheTurnedSheet) {
  const struct {
    const char* name;
    bool turned, fit, nup;
    LONG pageHeight, margin, edge;
    LONG want;
  } cases[] = {
      {"no margin", true, true, false, 4000, 0, 0, 2000},
      {"margin on the left", true, true, false, 4000, 100, 1, 2000},
      {"margin on the right", true, true, false, 4000, 100, 3, 1900},
      {"margin on top", true, true, false, 4000, 100, 2, 7},
      {"margin at the bottom", true, true, false, 4000, 100, 4, 7},
      {"margin does not fit", true, true, false, 4000, 2500, 3, 7},
      {"page fills the sheet", true, true, false, 6000, 0, 0, 7},
      {"feed not turned", false, true, false, 4000, 0, 0, 7},
      {"no fit", true, false, false, 4000, 0, 0, 7},
      {"n-up", true, true, true, 4000, 0, 0, 7},
  };
  for (const auto& c : cases) {
    auto p = std::make_unique<DriverPdev>();
    p->fFeedTurned = c.turned;
    p->devmode.dwFitFlags = c.fit ? FIT_TO_OUTPUT_PAPER : 0;
    p->fNup = c.nup ? NUP_ACTIVE : 0;
    p->cxRaster = 6000;
    p->cyNupSheet = c.pageHeight;
    p->wBindingMargin = (SHORT)c.margin;
    p->nBindingEdge = c.edge;
    p->xCellOrigin = 7;
    AlignLongPage(p.get());
    EXPECT_EQ(p->xCellOrigin, c.want) << c.name;
  }
}

}  // namespace
