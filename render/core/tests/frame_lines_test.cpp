/*
 * Tests the solid and dashed frame lines drawn around the pages of an N-up sheet, from the bottom
 * layer up. Run lists come from FrameLinePatternFor and go to the line painters for one and two
 * bits per pixel, whose planes are compared pixel by pixel with ModelInk. The sheet tests start
 * from MakeSheet, change a few fields, paint a blank plane, and compare it with a FrameModel or
 * with ModelInk.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "render_core/driver_pdev.h"
#include "render_core/imposition.h"

namespace {

std::vector<LONG> Runs(const FrameLinePattern& p) {
  return std::vector<LONG>(p.aRun, p.aRun + p.cRuns);
}

// dash = dpi / 6, gap = dpi / 10, dot = dpi / 21, each to the nearest
// multiple of 8; vertical lines in the doubled modes use dpi / 3, / 5, / 10.
TEST(FrameLinePatternFor, RunLengths) {
  // At 600 dpi the dash is 600 / 6 = 100, midway between 96 and 104, so the expected 104 shows
  // that ties go up. At 3 dpi the dash rounds to 0 and the list stays empty, as for a solid line.
  const struct {
    const char* name;
    LONG style, dpi;
    bool doubled;
    std::vector<LONG> runs;
  } cases[] = {
      {"dash at 600", 2, 600, false, {104, 64}},
      {"dot at 600", 3, 600, false, {32, 64}},
      {"dash dot at 600", 4, 600, false, {104, 64, 32, 64}},
      {"dash dot dot at 600", 5, 600, false, {104, 64, 32, 64, 32, 64}},
      {"dash at 300", 2, 300, false, {48, 32}},
      {"dash dot at 300", 4, 300, false, {48, 32, 16, 32}},
      {"dash dot at 1200", 4, 1200, false, {200, 120, 56, 120}},
      {"doubled dash dot at 600", 4, 600, true, {200, 120, 64, 120}},
      {"doubled dash dot dot at 300", 5, 300, true, {104, 64, 32, 64, 32, 64}},
      {"solid 0", 0, 600, false, {}},
      {"solid 1", 1, 600, false, {}},
      {"solid 6", 6, 600, false, {}},
      {"too fine for any run", 2, 3, false, {}},
  };
  for (const auto& c : cases) {
    FrameLinePattern p;
    FrameLinePatternFor(c.style, c.dpi, c.doubled, &p);
    EXPECT_EQ(Runs(p), c.runs) << c.name;
    LONG period = 0;
    for (LONG r : c.runs) period += r;
    // For an empty run list the reported period is left unchecked.
    if (!c.runs.empty()) {
      EXPECT_EQ(p.cPeriod, period) << c.name;
    }
  }
}

// The reference: ink at position pos (any sign) of a run list.
bool ModelInk(const std::vector<LONG>& runs, LONG pos) {
  // No runs means a solid line, inked at any position.
  if (runs.empty()) return true;
  LONG period = 0;
  for (LONG r : runs) period += r;
  pos %= period;
  // In C++ the remainder keeps the sign, so -10 over a period of 168 becomes 158, which falls in
  // the gap of {104, 64}.
  if (pos < 0) pos += period;
  for (size_t i = 0; i < runs.size(); ++i) {
    // Runs alternate between ink and gap, ink first, so even indexes are ink.
    if (pos < runs[i]) return i % 2 == 0;
    pos -= runs[i];
  }
  return false;
}

// The leftmost pixel is the top bit of its byte: x = 9 is in byte 1 at shift 6.
bool Bit1(const std::vector<BYTE>& plane, LONG cbLine, LONG x, LONG y) {
  return (plane[y * cbLine + x / 8] >> (7 - x % 8)) & 1;
}

// Four pixels share a byte, the leftmost in the top two bits: x = 6 is in byte 1 at shift 2.
int Pixel2(const std::vector<BYTE>& plane, LONG cbLine, LONG x, LONG y) {
  return (plane[y * cbLine + x / 4] >> (6 - 2 * (x % 4))) & 3;
}

// Horizontal lines count the pattern from the byte that holds x0.
TEST(FrameLineH1bpp, DashesInWholeBytesFromTheStartByte) {
  FrameLinePattern pat;
  FrameLinePatternFor(FRAME_STYLE_DASH, 600, FALSE, &pat);
  const LONG cbLine = 64;  // 512 pixels
  // The last two spans leave the 512-pixel line on the right and on the left, so they also test
  // clipping.
  const struct { LONG x0, x1; } spans[] = {{13, 500}, {0, 512}, {8, 9}, {100, 700}, {-20, 40}};
  for (const auto& s : spans) {
    std::vector<BYTE> plane(3 * cbLine, 0);
    plane[0] = 0x01;  // ink already there stays
    FrameLineH1bpp(plane.data(), cbLine, 1, s.x0, s.x1, &pat);
    // Rounds down to a byte start for negative x0 too: -20 gives -27 / 8 = -3, so -24, where plain
    // division would give -16. For x0 = 13 the pattern starts at 8 and the first dash inks 13 to
    // 111.
    const LONG base = (s.x0 >= 0 ? s.x0 : s.x0 - 7) / 8 * 8;
    for (LONG x = 0; x < 512; ++x) {
      const bool want = x >= s.x0 && x < s.x1 && ModelInk({104, 64}, x - base);
      ASSERT_EQ(Bit1(plane, cbLine, x, 1), want) << "span " << s.x0 << ".." << s.x1 << " at " << x;
      ASSERT_FALSE(Bit1(plane, cbLine, x, 2));
    }
    EXPECT_EQ(plane[0], 0x01);
  }
}

TEST(FrameLineH2bpp, PixelsOfValueThree) {
  FrameLinePattern pat;
  FrameLinePatternFor(FRAME_STYLE_DASH_DOT, 300, FALSE, &pat);  // 48, 32, 16, 32
  const LONG cbLine = 40;                                       // 160 pixels
  for (LONG x0 : {0L, 5L, 11L}) {
    std::vector<BYTE> plane(cbLine, 0);
    FrameLineH2bpp(plane.data(), cbLine, 0, x0, 1000, &pat);
    // A byte holds four pixels here, so x0 = 11 starts the pattern at 8 and the first dash inks 11
    // to 55.
    const LONG base = x0 / 4 * 4;
    for (LONG x = 0; x < 160; ++x)
      ASSERT_EQ(Pixel2(plane, cbLine, x, 0), x >= x0 && ModelInk({48, 32, 16, 32}, x - base) ? 3 : 0)
          << "x0 " << x0 << " at " << x;
  }
}

// Vertical lines take their pattern position from the caller's phase; a
// negative phase continues the pattern backwards.
TEST(FrameLineV, PatternContinuesFromThePhase) {
  FrameLinePattern pat;
  FrameLinePatternFor(FRAME_STYLE_DASH, 600, FALSE, &pat);
  const LONG cbLine = 2, lines = 400;
  // The phase is the pattern position at the first line drawn, y = 5. Phase 200 is 32 into the
  // second period, leaving 72 lines of dash; phase -10 gives 10 blank lines before a full dash.
  for (LONG phase : {0L, 50L, 168L, 200L, -10L, -400L}) {
    std::vector<BYTE> one(lines * cbLine, 0), two(lines * cbLine, 0);
    FrameLineV1bpp(one.data(), cbLine, 9, 5, 390, &pat, phase);
    FrameLineV2bpp(two.data(), cbLine, 6, 5, 390, &pat, phase);
    for (LONG y = 0; y < lines; ++y) {
      const bool want = y >= 5 && y < 390 && ModelInk({104, 64}, phase + y - 5);
      ASSERT_EQ(Bit1(one, cbLine, 9, y), want) << "phase " << phase << " line " << y;
      ASSERT_EQ(Pixel2(two, cbLine, 6, y), want ? 3 : 0) << "phase " << phase << " line " << y;
      // The neighbouring columns must stay blank, including those in the same byte as column 9.
      for (LONG x = 0; x < 16; ++x)
        if (x != 9) {
          ASSERT_FALSE(Bit1(one, cbLine, x, y));
        }
    }
  }
}

TEST(FrameLineV, OutsideTheLineDrawsNothing) {
  FrameLinePattern solid;
  FrameLinePatternFor(0, 600, FALSE, &solid);
  // Two bytes a line hold 16 one-bit or 8 two-bit pixels, so columns 16 and 8 are the first ones
  // outside. Without a bounds check they would land at the start of the next line, where the scan
  // below finds them.
  std::vector<BYTE> plane(4 * 2, 0);
  FrameLineV1bpp(plane.data(), 2, 16, 0, 4, &solid, 0);
  FrameLineV1bpp(plane.data(), 2, -1, 0, 4, &solid, 0);
  FrameLineV2bpp(plane.data(), 2, 8, 0, 4, &solid, 0);
  for (BYTE b : plane) EXPECT_EQ(b, 0);
}

// A 2 x 2 sheet of 40 x 20 logical pixels (cells 20 x 10) at binding shift
// (3, 2), solid frames.
std::unique_ptr<DriverPdev> MakeSheet() {
  // Tests change these fields before painting. wPageBorder switches the frames on, while
  // UDdwPageBorder picks the line style.
  auto p = std::make_unique<DriverPdev>();
  p->wResolution = 600;
  p->devmode.dwNupColumns = 2;
  p->devmode.dwNupRows = 2;
  p->devmode.dwNupPages = 4;
  p->devmode.wPageBorder = 1;
  p->devmode.UDdwPageBorder = 1;
  p->fNup = NUP_ACTIVE;
  p->cxNupSheet = 40;
  p->cyNupSheet = 20;
  p->xBindingShift = 3;
  p->yBindingShift = 2;
  return p;
}

// The expected frame in a plain model: horizontal rows hRows spanning
// [hx0, hx1) in painter pixels, vertical columns vCols spanning [vy0, vy1).
struct FrameModel {
  std::vector<LONG> hRows;
  LONG hx0, hx1;
  std::vector<LONG> vCols;
  LONG vy0, vy1;
  // hScale widens only the span of the rows. The columns and both vertical values must already be
  // given in plane units.
  bool Ink(LONG x, LONG y, LONG hScale) const {
    for (LONG r : hRows)
      if (y == r && x >= hx0 * hScale && x < hx1 * hScale) return true;
    for (LONG c : vCols)
      if (x == c && y >= vy0 && y < vy1) return true;
    return false;
  }
};

// Visits the whole plane, so missing ink and stray ink both fail.
void ExpectFrame1bpp(const std::vector<BYTE>& plane, LONG cbLine, LONG lines, const FrameModel& m,
                     LONG hScale, const char* name) {
  for (LONG y = 0; y < lines; ++y)
    for (LONG x = 0; x < cbLine * 8; ++x)
      ASSERT_EQ(Bit1(plane, cbLine, x, y), m.Ink(x, y, hScale)) << name << " " << x << "," << y;
}

TEST(DrawNupFrames, SolidGridOneBit) {
  auto p = MakeSheet();
  std::vector<BYTE> plane(30 * 8, 0);
  DrawNupFrames(p.get(), plane.data(), 8, 64, 30, 0);
  // Top at 2, row bottoms at 2 + 10 - 1 and 2 + 20 - 1; left at 3, column
  // rights at 3 + 20 - 1 and 3 + 40 - 1.
  ExpectFrame1bpp(plane, 8, 30, {{2, 11, 21}, 3, 43, {3, 22, 42}, 2, 22}, 1, "1 bit");
}

TEST(DrawNupFrames, TurnedFeedLaysRowsAcross) {
  auto p = MakeSheet();
  p->devmode.dwNupColumns = 1;  // 2-up: 1 column, 2 rows
  p->devmode.dwNupPages = 2;
  p->fFeedTurned = 1;
  p->cxNupSheet = 20;  // cells: 40 / 2 rows across, 20 / 1 column down
  p->cyNupSheet = 40;
  std::vector<BYTE> plane(30 * 8, 0);
  // The sheet's 40 now runs across the plane and its 20 down: the row edges fall at 3 + 20 - 1 and
  // 3 + 40 - 1, and the single column ends at 2 + 20 - 1.
  DrawNupFrames(p.get(), plane.data(), 8, 64, 30, 0);
  ExpectFrame1bpp(plane, 8, 30, {{2, 21}, 3, 43, {3, 22, 42}, 2, 22}, 1, "turned feed");
}

TEST(DrawNupFrames, FineModeDoublesLines) {
  auto p = MakeSheet();
  p->wResMode = RESMODE_600_FINE;
  std::vector<BYTE> plane(50 * 8, 0);
  DrawNupFrames(p.get(), plane.data(), 8, 64, 50, 0);
  ExpectFrame1bpp(plane, 8, 50, {{4, 5, 22, 23, 42, 43}, 3, 43, {3, 22, 42}, 4, 44}, 1, "600 fine");
}

TEST(DrawNupFrames, DoubledModeDoublesBothAxes) {
  auto p = MakeSheet();
  p->wResolution = 300;
  p->wResMode = RESMODE_300_DOUBLED;
  std::vector<BYTE> plane(50 * 16, 0);
  DrawNupFramesDoubled(p.get(), plane.data(), 16, 128, 50, 0);
  // Rows and columns move to twice their position but stay one pixel thick: row 11 goes to 22,
  // column 42 to 84. The row span 3 to 43 is scaled by the final 2 to 6 to 86.
  ExpectFrame1bpp(plane, 16, 50, {{4, 22, 42}, 3, 43, {6, 44, 84}, 4, 44}, 2, "300 doubled");
}

TEST(DrawNupFrames, TwoBitPlaneTwoLinesThick) {
  auto p = MakeSheet();
  p->wResMode = RESMODE_2BPP;
  std::vector<BYTE> plane(30 * 16, 0);
  DrawNupFrames2bpp(p.get(), plane.data(), 16, 64, 30, 0);
  const FrameModel m = {{2, 3, 11, 12, 21, 22}, 3, 43, {3, 22, 42}, 2, 22};
  for (LONG y = 0; y < 30; ++y)
    for (LONG x = 0; x < 64; ++x) ASSERT_EQ(Pixel2(plane, 16, x, y), m.Ink(x, y, 1) ? 3 : 0) << x << "," << y;
}

// At 600 fine, vertical lines run the doubled pattern (200 on, 120 off) in
// plane lines; the horizontal lines the plain one (104 on, 64 off).
TEST(DrawNupFrames, DashedFineModePatterns) {
  auto p = MakeSheet();
  p->wResMode = RESMODE_600_FINE;
  p->devmode.UDdwPageBorder = FRAME_STYLE_DASH;
  p->cxNupSheet = 400;
  p->cyNupSheet = 400;
  p->xBindingShift = p->yBindingShift = 0;
  const LONG cbLine = 50, lines = 800;
  std::vector<BYTE> plane(lines * cbLine, 0);
  DrawNupFrames(p.get(), plane.data(), cbLine, 400, lines, 0);
  for (LONG y = 2; y < lines; ++y) ASSERT_EQ(Bit1(plane, cbLine, 0, y), ModelInk({200, 120}, y)) << y;
  for (LONG x = 0; x < 400; ++x) {
    const bool vertical = x == 0 || x == 199 || x == 399;
    ASSERT_EQ(Bit1(plane, cbLine, x, 0), vertical || ModelInk({104, 64}, x)) << x;
  }
}

TEST(DrawNupFrames, NothingWhenFramesDoNotApply) {
  const struct {
    const char* name;
    void (*set)(DriverPdev*);
  } cases[] = {
      {"1 x 1", [](DriverPdev* p) { p->devmode.dwNupColumns = p->devmode.dwNupRows = 1; }},
      {"frames off", [](DriverPdev* p) { p->devmode.wPageBorder = 0; }},
      {"booklet", [](DriverPdev* p) { p->devmode.UDdwFinishingMode = 1; }},
      {"layout 2", [](DriverPdev* p) { p->devmode.UDdwFinishingMode = 2; }},
  };
  for (const auto& c : cases) {
    auto p = MakeSheet();
    c.set(p.get());
    // Sized for the widest calls below, at 16 bytes a line. The three painters share it, since
    // none of them may leave ink.
    std::vector<BYTE> plane(30 * 16, 0);
    DrawNupFrames(p.get(), plane.data(), 8, 64, 30, 0);
    DrawNupFrames2bpp(p.get(), plane.data(), 16, 64, 30, 0);
    DrawNupFramesDoubled(p.get(), plane.data(), 16, 128, 30, 0);
    for (BYTE b : plane) ASSERT_EQ(b, 0) << c.name;
  }
}

// Lines past the plane's width or line count are cut off, never written
// beyond the buffer (the vector is exactly the plane's size).
TEST(DrawNupFrames, ClippedToThePlane) {
  auto p = MakeSheet();
  p->cxNupSheet = 100;
  p->cyNupSheet = 60;
  std::vector<BYTE> plane(20 * 4, 0);
  // The model keeps the unclipped ends 103 and 62, as the comparison visits only pixels inside the
  // plane. A row running on past pixel 31 would show up as ink at the left of the next line.
  DrawNupFrames(p.get(), plane.data(), 4, 32, 20, 0);
  // Lines at y 2 and 2 + 30 - 1 (cut off); x 3 and 3 + 50 - 1 (cut off).
  ExpectFrame1bpp(plane, 4, 20, {{2}, 3, 103, {3}, 2, 62}, 1, "clipped");
}

}  // namespace
