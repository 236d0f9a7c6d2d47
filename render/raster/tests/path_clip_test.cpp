// Segment clipping against a rectangle whose right and bottom edges are
// excluded: columns first, then rows, each end moved onto the edge it
// crosses with y = (A.y (c - B.x) + B.y (A.x - c)) / (A.x - B.x) truncated
// toward zero (and the same with x and y exchanged). Expected ends are
// worked by hand.
#include <gtest/gtest.h>

#include "render_raster/path_stroke.h"

namespace {

struct ClipCase {
  const char* name;
  RECTL rect;
  POINTL a, b;
  bool kept;
  POINTL a2, b2;  // the ends afterwards, when kept
};

const ClipCase kClipCases[] = {
    {"inside-untouched", {0, 0, 100, 100}, {10, 10}, {50, 60}, true, {10, 10}, {50, 60}},
    // y at column 0: (10 * -30 + 30 * -10) / -40 = 15.
    {"enters-through-left", {0, 0, 100, 100}, {-10, 10}, {30, 30}, true, {0, 15}, {30, 30}},
    // Last column 49: (10 * -21 + 40 * -39) / -60 = 29.5, truncated.
    {"leaves-through-right-last-column", {0, 0, 50, 100}, {10, 10}, {70, 40}, true, {10, 10}, {49, 29}},
    // Last row 49: (20 * -41 + 40 * -39) / -80 = 29.75, truncated.
    {"leaves-through-bottom-last-row", {0, 0, 100, 50}, {20, 10}, {40, 90}, true, {20, 10}, {29, 49}},
    // Crosses column 0 at row -10, above the rectangle, then row 0 at x 5:
    // the visible part stays.
    {"steep-through-top-after-corner", {0, 0, 100, 100}, {-10, -30}, {20, 30}, true, {5, 0}, {20, 30}},
    {"steep-through-bottom", {10, 10, 60, 60}, {30, 0}, {40, 100}, true, {31, 10}, {35, 59}},
    {"wholly-left", {0, 0, 100, 100}, {-20, 5}, {-5, 50}, false, {}, {}},
    {"wholly-below", {0, 0, 100, 100}, {5, 120}, {60, 200}, false, {}, {}},
    {"vertical-on-right-edge", {0, 0, 100, 100}, {100, 5}, {100, 20}, false, {}, {}},
    {"vertical-on-last-column", {0, 0, 100, 100}, {99, -5}, {99, 20}, true, {99, 0}, {99, 20}},
    {"horizontal-on-bottom-edge", {0, 0, 100, 100}, {5, 100}, {50, 100}, false, {}, {}},
    {"horizontal-across", {0, 0, 100, 100}, {-5, 99}, {200, 99}, true, {0, 99}, {99, 99}},
    {"past-a-corner-outside", {0, 0, 100, 100}, {-10, 5}, {5, -10}, false, {}, {}},
    {"cut-to-one-point", {0, 0, 100, 100}, {-5, 0}, {0, 0}, false, {}, {}},
    {"empty-rectangle", {10, 10, 10, 40}, {0, 20}, {40, 20}, false, {}, {}},
    // Products of the ends pass 2^31: y at column 0 is 0, at column 99 it is
    // 148.5 (148), then row 99 gives x = -9801 / -148 = 66.
    {"far-ends-in-64-bits",
     {0, 0, 100, 100},
     {-1000000, -1500000},
     {1000000, 1500000},
     true,
     {0, 0},
     {66, 99}},
};

TEST(ClipSegmentToRect, HandWorkedCases) {
  for (const ClipCase& c : kClipCases) {
    SCOPED_TRACE(c.name);
    POINTL a = c.a, b = c.b;
    EXPECT_EQ(ClipSegmentToRect(&c.rect, &a, &b) != FALSE, c.kept);
    if (!c.kept) continue;
    EXPECT_EQ(a.x, c.a2.x);
    EXPECT_EQ(a.y, c.a2.y);
    EXPECT_EQ(b.x, c.b2.x);
    EXPECT_EQ(b.y, c.b2.y);
  }
}

// Whatever survives lies inside the rectangle's pixels, for segments in
// every direction around and across it.
TEST(ClipSegmentToRect, KeptEndsLieInside) {
  const RECTL r = {20, 10, 70, 45};
  for (LONG ax = -30; ax <= 120; ax += 25)
    for (LONG ay = -30; ay <= 90; ay += 20)
      for (LONG bx = -40; bx <= 130; bx += 17)
        for (LONG by = -35; by <= 95; by += 13) {
          POINTL a = {ax, ay}, b = {bx, by};
          if (!ClipSegmentToRect(&r, &a, &b)) continue;
          SCOPED_TRACE(testing::Message() << ax << "," << ay << " - " << bx << "," << by);
          for (const POINTL& p : {a, b}) {
            EXPECT_GE(p.x, r.left);
            EXPECT_LT(p.x, r.right);
            EXPECT_GE(p.y, r.top);
            EXPECT_LT(p.y, r.bottom);
          }
        }
}

TEST(PathPoints, FixRoundsToTheNearestPixelHalvesUp) {
  const struct {
    FIX v;
    LONG px;
  } cases[] = {{8, 1}, {7, 0}, {-8, 0}, {-9, -1}, {0, 0}, {16, 1}, {24, 2}, {23, 1}, {-24, -1}, {-25, -2}};
  for (const auto& c : cases) EXPECT_EQ(FixToPixel(c.v), c.px) << c.v;
}

TEST(PaintRop4FromMix, BackgroundHighForegroundLow) {
  const struct {
    MIX mix;
    DWORD rop4;
  } cases[] = {
      {0x0D0D, 0xF0F0}, {0x1010, 0xFFFF}, {0x0101, 0x0000}, {0x0F0F, 0xFAFA},
      {0x0909, 0xA0A0}, {0x0B0B, 0xAAAA}, {0x0706, 0x5A55}, {0x0D01, 0xF000},
      {0x0203, 0x050A}, {0x0E0C, 0xF5AF}, {0x0804, 0x5F0F},
  };
  for (const auto& c : cases) EXPECT_EQ(PaintRop4FromMix(c.mix), c.rop4) << std::hex << c.mix;
}

}  // namespace
