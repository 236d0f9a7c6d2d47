// Black text printed end to end in the plane mode, where the driver renders
// the glyphs into a mask of its own and paints the mask with the brush,
// compared dot for dot with the same page in the banding mode, where the
// engine draws the glyphs into the band: black prints solid (as the box on
// the page shows) in the same planes in both modes, so every plane must
// hold the same glyph dots.
#include <string>
#include <vector>

#include "print_fixture.h"
#include "road_model.h"

namespace e2e {
namespace {

class PrintTextPlaneTest : public PrintTest {};

TEST_F(PrintTextPlaneTest, GlyphDotsMatchTheBandingMode) {
  // Strings starting on and off 32-dot columns, two sizes, and a black box
  // that shows black prints solid in both modes.
  const std::string page = WritePage("text.json", R"({"page": {"width_pt": 595, "height_pt": 842}, "ops": [
      {"op": "text", "x": 72, "y": 700, "size": 24, "font": "DejaVu Sans", "text": "Kalto-C 600", "rgb": [0, 0, 0]},
      {"op": "text", "x": 75.3, "y": 640, "size": 9, "font": "DejaVu Sans", "text": "small print, gj|", "rgb": [0, 0, 0]},
      {"op": "text", "x": 300.1, "y": 400, "size": 40, "font": "DejaVu Sans", "text": "Wq@", "rgb": [0, 0, 0]},
      {"op": "fill_rect", "x": 72, "y": 100, "w": 50, "h": 20, "rgb": [0, 0, 0]}]})");
  SetPrinterDword(u"DrvComp", 0);
  jobreader::Job jobs[2];
  DeviceGeometry g;
  for (int banding = 0; banding < 2; ++banding) {
    DriverDevmode dm = BandingDevmode();
    dm.dm.dmFields |= DM_PRINTQUALITY;
    dm.dm.dmPrintQuality = -2;
    dm.UDUiQuality = -2;
    if (!banding) dm.wColorFlags &= WORD(~COLORFLAG_MULTI_COLOR_ROP);
    ASSERT_TRUE(QueryGeometry(kPrinterName, dm, &g));
    jobs[banding] = Read(Print({page}, dm));
    ASSERT_EQ(jobs[banding].pages.size(), 1u);
    ASSERT_TRUE(jobs[banding].pages[0].planes[3].present);
  }
  const jobreader::Plane& k = jobs[1].pages[0].planes[3];
  ASSERT_EQ(jobs[0].pages[0].planes[3].width, k.width);
  ASSERT_EQ(jobs[0].pages[0].planes[3].lines, k.lines);

  // The box: 50 x 20 points at (72, 100) from the bottom left, solid in the
  // same planes in both modes.
  const double dots = g.dpiX / 72.0;
  const uint32_t bx = uint32_t(72 * dots - g.offX) + 4, by = uint32_t((842 - 120) * dots - g.offY) + 4;
  unsigned boxPlanes = 0;
  for (int p = 0; p < 4; ++p)
    if (Level(jobs[1].pages[0].planes[p], bx, by) != 0) boxPlanes |= 1u << p;
  ASSERT_NE(boxPlanes, 0u);
  for (const jobreader::Job& job : jobs)
    for (int p = 0; p < 4; ++p)
      for (uint32_t y = by; y < by + uint32_t(12 * dots); ++y)
        for (uint32_t x = bx; x < bx + uint32_t(40 * dots); ++x)
          ASSERT_EQ(Level(job.pages[0].planes[p], x, y), (boxPlanes >> p) & 1u)
              << "CMYK"[p] << x << ", " << y;

  // Every plane, dot for dot.
  size_t ink = 0;
  for (int p = 0; p < 4; ++p) {
    const jobreader::Plane& plane = jobs[0].pages[0].planes[p];
    const jobreader::Plane& band = jobs[1].pages[0].planes[p];
    size_t wrong = 0;
    std::string first;
    for (uint32_t y = 0; y < k.lines; ++y)
      for (uint32_t x = 0; x < k.width; ++x) {
        const unsigned want = Level(band, x, y), got = Level(plane, x, y);
        ink += want;
        if (got != want && wrong++ == 0)
          first = std::to_string(x) + ", " + std::to_string(y) + ": " + std::to_string(got) + " for " +
                  std::to_string(want);
      }
    EXPECT_EQ(wrong, 0u) << "CMYK"[p] << " first at " << first;
  }
  EXPECT_GT(ink, size_t(50 * 20 * dots * dots) * 2) << "the glyphs ink the page beside the box";
}

}  // namespace
}  // namespace e2e
