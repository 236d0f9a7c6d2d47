#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "render_core/driver_pdev.h"
#include "render_core/imposition.h"

namespace {

struct MapCase {
  const char* name;
  RECTL in, want;
};

void ExpectMapped(const DriverPdev* p, const MapCase& c, bool unclamped = false) {
  RECTL r = c.in;
  if (unclamped)
    MapRectToSheetUnclamped(p, &r);
  else
    MapRectToSheet(p, &r);
  EXPECT_EQ(r.left, c.want.left) << c.name;
  EXPECT_EQ(r.top, c.want.top) << c.name;
  EXPECT_EQ(r.right, c.want.right) << c.name;
  EXPECT_EQ(r.bottom, c.want.bottom) << c.name;
}

// A single page of 1000 x 2000 at the cell origin (10, 20).
std::unique_ptr<DriverPdev> MakePage(bool landscape, bool turned) {
  auto p = std::make_unique<DriverPdev>();
  p->wResolution = 600;
  p->fLandscapeTurn = landscape;
  p->cxPageArea = landscape ? 2000 : 1000;  // the logical page's width
  p->cyPageArea = landscape ? 1000 : 2000;
  p->xCellOrigin = 10;
  p->yCellOrigin = 20;
  p->devmode.wPageTurn = turned ? 3 : 1;
  return p;
}

TEST(MapRectToSheet, SinglePageTurns) {
  const struct {
    bool landscape, turned;
    MapCase c;
  } cases[] = {
      {false, false, {"upright", {0, 0, 100, 50}, {10, 20, 110, 70}}},
      // The page's top-left corner lands at the sheet's bottom-right.
      {false, true, {"half turn", {0, 0, 100, 50}, {910, 1970, 1010, 2020}}},
      {false, true, {"half turn, bottom-right corner", {900, 1950, 1000, 2000}, {10, 20, 110, 70}}},
      // Landscape: (x, y) goes to (y, 2000 - x).
      {true, false, {"landscape", {0, 0, 100, 50}, {10, 1920, 60, 2020}}},
      {true, true, {"landscape, half turn", {0, 0, 100, 50}, {960, 20, 1010, 120}}},
      {false, false, {"negative edges clamped", {-5, -7, 10, 10}, {10, 20, 20, 30}}},
      {false, true, {"half turn, clamped", {0, 0, 1100, 100}, {10, 1920, 1010, 2020}}},
  };
  for (const auto& c : cases) ExpectMapped(MakePage(c.landscape, c.turned).get(), c.c);
}

TEST(MapRectToSheet, UnclampedKeepsNegativeEdges) {
  ExpectMapped(MakePage(false, false).get(), {"upright", {-5, -7, 10, 10}, {5, 13, 20, 30}}, true);
  ExpectMapped(MakePage(false, true).get(), {"half turn", {0, 0, 1100, 100}, {-90, 1920, 1010, 2020}}, true);
}

TEST(MapRectToSheet, OutputScaleModes) {
  const struct {
    const char* name;
    WORD dpi, mode;
    RECTL want;
  } cases[] = {
      {"plain", 600, 0, {10, 20, 110, 70}},
      {"600 fine", 600, RESMODE_600_FINE, {10, 40, 110, 140}},
      {"300 doubled", 300, RESMODE_300_DOUBLED, {20, 40, 220, 140}},
      {"doubled bit at 600 dpi", 600, RESMODE_300_DOUBLED, {10, 20, 110, 70}},
      {"two bits", 600, RESMODE_2BPP, {10, 20, 110, 70}},
  };
  for (const auto& c : cases) {
    auto p = MakePage(false, false);
    p->wResolution = c.dpi;
    p->wResMode = c.mode;
    ExpectMapped(p.get(), {c.name, {0, 0, 100, 50}, c.want});
  }
}

// A 2 x 3 grid on a raster of 6000 lines of 4200 pixels, half turn, origin 0.
TEST(MapRectToSheet, NupCellExtents) {
  const struct {
    const char* name;
    bool feedTurned, unclamped;
    RECTL want;
  } cases[] = {
      // A = 6000 / 3 rows, B = 4200 / 2 columns.
      {"upright feed", false, false, {2000, 1950, 2100, 2000}},
      // A = 6000 / 2 columns, B = 4200 / 3 rows.
      {"turned feed", true, false, {1300, 2950, 1400, 3000}},
      {"turned feed, unclamped", true, true, {2000, 1950, 2100, 2000}},
  };
  for (const auto& c : cases) {
    auto p = MakePage(false, true);
    p->fNup = NUP_ACTIVE | NUP_UNEQUAL_GRID;
    p->devmode.dwNupColumns = 2;
    p->devmode.dwNupRows = 3;
    p->cRasterLines = 6000;
    p->cRasterWidth = 4200;
    p->fFeedTurned = c.feedTurned;
    p->xCellOrigin = p->yCellOrigin = 0;
    ExpectMapped(p.get(), {c.name, {0, 0, 100, 50}, c.want}, c.unclamped);
  }
}

// A booklet page 2800 x 3900 (A = 2800 with a landscape turn, else 3900) on a sheet of 6000 lines, binding
// shift y 100.
TEST(MapRectToSheet, BookletPageExtents) {
  const struct {
    const char* name;
    bool landscape, turned, feedTurned, unclamped;
    RECTL want;
  } cases[] = {
      // A = 2800 + (6000 - 5600 - 100) / 2 = 2950.
      {"landscape", true, false, false, false, {0, 2850, 50, 2950}},
      // Landscape and turned: A stays 2800, B = 3900.
      {"landscape, half turn", true, true, false, false, {3850, 0, 3900, 100}},
      // A = 3900 + (6000 - 7800 - 100) / 2 = 2950 (truncated), B = 2800.
      {"portrait, half turn", false, true, false, false, {2700, 2900, 2800, 2950}},
      // A turned feed keeps A = 2800.
      {"landscape, turned feed", true, false, true, false, {0, 2700, 50, 2800}},
      // Unclamped: the grid, A = 6000 / 2 rows, B = 4000 / 1 column.
      {"portrait, half turn, unclamped", false, true, false, true, {3900, 2950, 4000, 3000}},
  };
  for (const auto& c : cases) {
    auto p = MakePage(c.landscape, c.turned);
    p->devmode.UDdwFinishingMode = 1;
    p->fNup = NUP_ACTIVE | NUP_UNEQUAL_GRID;
    p->devmode.dwNupColumns = 1;
    p->devmode.dwNupRows = 2;
    p->fFeedTurned = c.feedTurned;
    p->cxLogical = 2800;
    p->cyLogical = 3900;
    p->cyRaster = 6000;
    p->cRasterLines = 6000;
    p->cRasterWidth = 4000;
    p->yBindingShift = 100;
    p->xCellOrigin = p->yCellOrigin = 0;
    ExpectMapped(p.get(), {c.name, {0, 0, 100, 50}, c.want}, c.unclamped);
  }
}

TEST(NupCellOffset, CellCornersByOrderWord) {
  const struct {
    const char* name;
    short orientation;
    DWORD order;
    bool landscapeTurn;
    LONG columns, rows, pages;
    LONG index;
    POINTL want;
  } cases[] = {
      // Portrait word 4: rows top down, right to left; cells 1000 x 1500.
      {"first", 1, 0x20004, false, 2, 2, 4, 1, {1000, 0}},
      {"second", 1, 0x20004, false, 2, 2, 4, 2, {0, 0}},
      {"third", 1, 0x20004, false, 2, 2, 4, 3, {1000, 1500}},
      {"0 is the last", 1, 0x20004, false, 2, 2, 4, 0, {0, 1500}},
      // Landscape word 0x20000: columns left to right, top down; under a
      // landscape turn 2 across (rows) and 3 down (columns).
      {"landscape first", 2, 0x20001, true, 3, 2, 6, 1, {0, 0}},
      {"landscape second", 2, 0x20001, true, 3, 2, 6, 2, {0, 1500}},
      {"landscape fourth", 2, 0x20001, true, 3, 2, 6, 4, {1000, 0}},
      {"landscape last", 2, 0x20001, true, 3, 2, 6, 0, {1000, 3000}},
      {"no order counts as 1", 1, 0x20000, false, 2, 2, 4, 2, {1000, 0}},
      // 0x30: the lowest set bit, 16, rows bottom up.
      {"lowest bit of the word", 1, 0x20030, false, 2, 2, 4, 1, {0, 1500}},
  };
  for (const auto& c : cases) {
    auto p = std::make_unique<DriverPdev>();
    p->devmode.dm.dmOrientation = c.orientation;
    p->devmode.dwNupOrder = c.order;
    p->fLandscapeTurn = c.landscapeTurn;
    p->devmode.dwNupColumns = c.columns;
    p->devmode.dwNupRows = c.rows;
    p->devmode.dwNupPages = c.pages;
    p->cxPageArea = 1000;
    p->cyPageArea = 1500;
    POINTL pt = {-1, -1};
    NupCellOffset(p.get(), c.index, &pt);
    EXPECT_EQ(pt.x, c.want.x) << c.name;
    EXPECT_EQ(pt.y, c.want.y) << c.name;
  }
}

// A 5 x 4 band of 24-bit pixels with 16-byte rows (one pad byte).
struct BandFixture {
  std::vector<BYTE> bits = std::vector<BYTE>(4 * 16, 0x11);
  SURFOBJ so = {};
  explicit BandFixture(bool bottomUp = false) {
    so.sizlBitmap = {5, 4};
    so.iBitmapFormat = BMF_24BPP;
    so.lDelta = bottomUp ? -16 : 16;
    so.pvScan0 = bottomUp ? bits.data() + 3 * 16 : bits.data();
  }
  // Whether pixel (x, y) of the surface is white; row y as the surface sees it.
  bool White(LONG x, LONG y) const {
    const BYTE* px = static_cast<const BYTE*>(so.pvScan0) + y * so.lDelta + x * 3;
    return px[0] == 0xFF && px[1] == 0xFF && px[2] == 0xFF;
  }
};

TEST(EraseBandRect, WhiteInsideTheClippedRectangleOnly) {
  const struct {
    const char* name;
    RECTL rc;
    RECTL white;  // the expected white area
    bool bottomUp;
  } cases[] = {
      {"inner", {1, 1, 3, 3}, {1, 1, 3, 3}, false},         {"clipped", {-2, -2, 10, 1}, {0, 0, 5, 1}, false},
      {"whole", {0, 0, 5, 4}, {0, 0, 5, 4}, false},         {"empty", {3, 3, 3, 4}, {0, 0, 0, 0}, false},
      {"bottom-up rows", {0, 2, 2, 4}, {0, 2, 2, 4}, true},
  };
  for (const auto& c : cases) {
    BandFixture f(c.bottomUp);
    ASSERT_TRUE(EraseBandRect(&f.so, &c.rc, 0xFFFFFF)) << c.name;
    for (LONG y = 0; y < 4; ++y)
      for (LONG x = 0; x < 5; ++x) {
        const bool in = x >= c.white.left && x < c.white.right && y >= c.white.top && y < c.white.bottom;
        EXPECT_EQ(f.White(x, y), in) << c.name << " at " << x << "," << y;
      }
    // The pad byte at the end of each row is never touched.
    for (LONG y = 0; y < 4; ++y) EXPECT_EQ(f.bits[y * 16 + 15], 0x11) << c.name;
  }
}

TEST(EraseBandRect, RefusesWhatIsNotABandBitmap) {
  BandFixture f;
  const RECTL rc = {0, 0, 5, 4};
  EXPECT_FALSE(EraseBandRect(nullptr, &rc, 0xFFFFFF));
  EXPECT_FALSE(EraseBandRect(&f.so, nullptr, 0xFFFFFF));
  f.so.iBitmapFormat = BMF_32BPP;
  EXPECT_FALSE(EraseBandRect(&f.so, &rc, 0xFFFFFF));
  for (BYTE b : f.bits) EXPECT_EQ(b, 0x11);
}

}  // namespace
