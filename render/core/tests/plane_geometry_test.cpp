/*
 * Checks how a raster size, a resolution and mode bits become the dimensions of the bit planes,
 * and how many lines are then allocated for them. SetPlaneGeometry reads its inputs from a
 * DriverPdev and writes the plane width, line bytes, rounded line count and flags back into it.
 * PlaneAllocLines is called on the same object afterwards, and its result is held against the
 * rounded count, so the geometry must be set first.
 */
#include "render_core/plane_geometry.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Case {
  const char* name;
  WORD resolution, resMode;
  bool banding;
  LONG cxRaster, cyRaster;
  DWORD cxPlane, cbPlaneLine, pageLines;
};

// Banding is expressed only through the colour flag; the raster sizes are given directly, so no
// paper setup has to run first.
std::unique_ptr<DriverPdev> Make(const Case& c) {
  auto p = std::make_unique<DriverPdev>();
  p->wResolution = c.resolution;
  p->wResMode = c.resMode;
  p->devmode.wColorFlags = c.banding ? COLORFLAG_MULTI_COLOR_ROP : 0;
  p->cxRaster = c.cxRaster;
  p->cyRaster = c.cyRaster;
  p->devmode.dm.dmCopies = 3;
  return p;
}

// A4 at 600 dpi: 4760 x 6816 printable; 6816 lines round to 6912.
TEST(SetPlaneGeometry, WidthsAndRoundedPageLines) {
  // Widths round up to 8 pixels and lines to blocks of 256. Doubling at 300 dpi comes after
  // rounding: 2380 becomes 2384, then 4768, and 3408 becomes 3584, then 7168. Two-bit modes
  // multiply the lines by four before rounding: 6816 gives 27264, then 27392. Their line bytes
  // double only without banding, 1190 against 595.
  const Case cases[] = {
      {"600 plane", 600, 0, false, 4760, 6816, 4760, 595, 6912},
      {"600 banding", 600, 0, true, 4761, 6816, 4768, 596, 6912},
      {"600 fine", 600, 0x01, false, 4760, 6816, 4760, 595, 13824},
      {"300 doubled", 300, 0x10, false, 2380, 3408, 4768, 596, 7168},
      {"300 bit without 300 dpi", 600, 0x10, false, 4760, 6816, 4760, 595, 6912},
      {"600 two-bit plane", 600, 0x02, false, 4760, 6816, 4760, 1190, 27392},
      {"600 two-bit banding", 600, 0x02, true, 4760, 6816, 4760, 595, 27392},
      {"1200 two-bit plane", 1200, 0x02, false, 9520, 13632, 9520, 2380, 54528},
      {"1200 one-bit", 1200, 0, false, 9520, 13632, 9520, 1190, 13824},
      {"exact block", 600, 0, false, 8, 512, 8, 1, 512},
  };
  for (const Case& c : cases) {
    auto p = Make(c);
    SetPlaneGeometry(p.get());
    EXPECT_EQ(p->cxPlane, c.cxPlane) << c.name;
    EXPECT_EQ(p->cbPlaneLine, c.cbPlaneLine) << c.name;
    EXPECT_EQ(p->cPageLinesRounded, c.pageLines) << c.name;
    EXPECT_EQ(p->cBlockLines, 256u) << c.name;
    EXPECT_EQ(p->cCopies, 3u) << c.name;
    // The detail bit needs both 300 dpi and mode bit 0x10; the row with that bit at 600 dpi must
    // leave it clear.
    EXPECT_EQ((p->devmode.wDetailFlags & 0x08) != 0, c.resolution == 300 && (c.resMode & 0x10)) << c.name;
  }
}

TEST(SetPlaneGeometry, GraphicsBlackInAllFourInks) {
  // The flag needs colour bit 0x0200 together with either match mode 0 or colour bit 0x0001. Bit
  // 0x0001 alone is not enough.
  const struct {
    WORD colorFlags;
    SHORT matchMode;
    DWORD want;
  } cases[] = {
      {0x0200, 0, 0x10000}, {0x0200, 1, 0}, {0x0201, 1, 0x10000}, {0x0001, 0, 0}, {0x0000, 0, 0},
  };
  for (const auto& c : cases) {
    DriverPdev p{};
    p.devmode.wColorFlags = c.colorFlags;
    p.devmode.wColorMatchMode = c.matchMode;
    SetPlaneGeometry(&p);
    EXPECT_EQ(p.dwPlaneFlags, c.want) << std::hex << c.colorFlags << " " << c.matchMode;
  }
}

// The planes hold at least the lines they are declared with, so a
// conversion of the last block never writes past them.
TEST(PlaneAllocLines, CoverTheDeclaredLines) {
  // A raster of 6912 lines fills exactly 27 blocks and leaves no spare line, so the allocation
  // grows to 6913. At 6816 lines the rounding already leaves room.
  const struct {
    const char* name;
    WORD resMode;
    bool banding;
    LONG cy;
    DWORD want;
  } cases[] = {
      {"device one-bit", 0, false, 6816, 6912},     {"banding one-bit", 0, true, 6816, 6912},
      {"device fine", 0x01, false, 6816, 13824},    {"banding two-bit", 0x02, true, 6816, 27392},
      {"device two-bit", 0x02, false, 6816, 27392}, {"raster fills its blocks", 0, false, 6912, 6913},
  };
  for (const auto& c : cases) {
    DriverPdev p{};
    p.wResolution = 600;
    p.wResMode = c.resMode;
    p.devmode.wColorFlags = c.banding ? COLORFLAG_MULTI_COLOR_ROP : 0;
    p.cxRaster = 4760;
    p.cyRaster = c.cy;
    SetPlaneGeometry(&p);
    // The banding argument repeats the choice stored in the colour flags; the two have to agree.
    DWORD lines = PlaneAllocLines(&p, c.banding);
    EXPECT_EQ(lines, c.want) << c.name;
    EXPECT_GE(lines, p.cPageLinesRounded) << c.name;
  }
}

}  // namespace
