// Frame lines of a full 2 x 2 sheet of blank pages, printed end to end in
// every print quality and both rendering modes, read back from the job and
// compared pixel by pixel with the lines worked out by hand: the outer top
// and left lines and the bottom and right line of every cell, one dot wide,
// two lines thick where the lines are doubled (fine) or carry two bits.
#include <string>
#include <vector>

#include "print_fixture.h"
#include "render_core/devmode_rewrite.h"
#include "road_model.h"

namespace e2e {
namespace {

struct Quality {
  const char* name;
  SHORT index;
  DWORD bits;   // bits a pixel of the planes
  LONG xScale;  // plane pixels a page pixel
  LONG yScale;  // plane lines a page line
  LONG hThick;  // plane lines of a horizontal line
  LONG hWidth;  // plane pixels of a horizontal line's page pixel
};

// Qualities of the model's list: -1 300 dpi doubled, -2 600, -3 600 fine,
// -4 two bits a pixel.
const Quality kQualities[] = {
    {"600", -2, 1, 1, 1, 1, 1},
    {"fine", -3, 1, 1, 2, 2, 1},
    {"twoBit", -4, 2, 1, 1, 2, 1},
    {"300doubled", -1, 1, 2, 2, 1, 2},
};

// The frame's level (0 or the plane's full level) at plane pixel (x, y) of
// a sheet of 2 x 2 cells of cw x ch page pixels.
unsigned FrameLevel(const Quality& q, LONG cw, LONG ch, LONG x, LONG y) {
  const unsigned full = q.bits == 2 ? 3u : 1u;
  const LONG rows[] = {0, ch - 1, 2 * ch - 1}, columns[] = {0, cw - 1, 2 * cw - 1};
  for (LONG r : rows)
    if (y >= r * q.yScale && y < r * q.yScale + q.hThick && x < 2 * cw * q.hWidth) return full;
  for (LONG c : columns)
    if (x == c * q.xScale && y < 2 * ch * q.yScale) return full;
  return 0;
}

class PrintNupFramesTest : public PrintTest {};

TEST_F(PrintNupFramesTest, FrameLinesInEveryQualityAndMode) {
  const std::string blank =
      WritePage("blank.json", R"({"page": {"width_pt": 595, "height_pt": 842}, "ops": []})");
  SetPrinterDword(u"DrvComp", 0);
  for (const Quality& q : kQualities) {
    for (bool banding : {true, false}) {
      SCOPED_TRACE(std::string(q.name) + (banding ? " banding" : " plane mode"));
      DriverDevmode whole = BandingDevmode();
      whole.dm.dmFields |= DM_PRINTQUALITY;
      whole.dm.dmPrintQuality = q.index;
      whole.UDUiQuality = q.index;
      if (!banding) whole.wColorFlags &= WORD(~COLORFLAG_MULTI_COLOR_ROP);
      DriverDevmode dm = whole;
      dm.UDmultipage = 2;                               // 2 x 2
      dm.wDetailFlags &= WORD(~DETAIL_DRIVER_SCALING);  // GDI draws each page at its cell's size
      dm.wPageBorder = 1;
      dm.UDdwPageBorder = 1;  // solid
      dm.UDBlankPaper_Skip = 0;
      DeviceGeometry sheet, cell;
      ASSERT_TRUE(QueryGeometry(kPrinterName, whole, &sheet));
      ASSERT_TRUE(QueryGeometry(kPrinterName, dm, &cell));
      ASSERT_EQ(cell.cx, sheet.cx / 2);
      ASSERT_EQ(cell.cy, sheet.cy / 2);

      jobreader::Job job = Read(Print({blank, blank, blank, blank}, dm));
      ASSERT_EQ(job.pages.size(), 1u);
      const jobreader::Plane& k = job.pages[0].planes[3];
      ASSERT_TRUE(k.present);
      ASSERT_EQ(k.bitsPerPixel, q.bits);
      ASSERT_GE(LONG(k.width), 2 * cell.cx * q.xScale);
      ASSERT_GE(LONG(k.lines), 2 * cell.cy * q.yScale);
      size_t wrong = 0;
      std::string first;
      for (uint32_t y = 0; y < k.lines; ++y)
        for (uint32_t x = 0; x < k.width; ++x) {
          const unsigned want = FrameLevel(q, cell.cx, cell.cy, LONG(x), LONG(y));
          const unsigned got = Level(k, x, y);
          if (got == want) continue;
          if (wrong++ == 0)
            first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(got) +
                    " for " + std::to_string(want);
        }
      EXPECT_EQ(wrong, 0u) << "first at " << first << "; cell " << cell.cx << " x " << cell.cy << ", plane "
                           << k.width << " x " << k.lines;
      for (int p = 0; p < 3; ++p) {
        const jobreader::Plane& c = job.pages[0].planes[p];
        for (uint32_t y = 0; c.present && y < c.lines; ++y)
          for (uint32_t x = 0; x < c.width; ++x) ASSERT_EQ(Level(c, x, y), 0u) << "CMY"[p];
      }
    }
  }
}

}  // namespace
}  // namespace e2e
