// EngStretchBlt and EngStretchBltROP against nearest-neighbour sampling of
// pixel centres: enlarging, shrinking, mirroring, edges, clips, masks.
#include <gtest/gtest.h>

#include <cmath>

#include "gdi_test_support.h"

namespace {

using gditest::Bitmap;
using gditest::Inside;
using namespace plat::gdi;

// Source pixel for destination offset i of n, over a source span of m
// starting at s, mirrored or not.
LONG Sample(LONG i, LONG n, LONG s, LONG m, bool mirror) {
  // Takes the centre of the destination pixel back to the source and rounds down. Shrinking 7 to 3
  // gives 1.17, 3.5 and 5.83, so pixels 1, 3 and 5 are picked. Working in double also keeps the
  // product from overflowing for very large spans.
  LONG j = static_cast<LONG>(std::floor((i + 0.5) * m / n));
  // For i from 0 to n - 1, j stays within 0 to m - 1, so mirroring counts back from the last pixel
  // and cannot leave the span.
  return s + (mirror ? m - 1 - j : j);
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
struct StretchCase {
  const char* name;
  RECTL dst;  // as passed (may be inverted)
  RECTL src;
};

class StretchTest : public ::testing::TestWithParam<StretchCase> {};

TEST_P(StretchTest, NearestSourcePixel) {
  const StretchCase& c = GetParam();
  std::mt19937 rng(9);
  Bitmap src(20, 16, BMF_24BPP), dst(40, 36, BMF_24BPP);
  src.Randomize(rng);
  dst.Randomize(rng);
  // Pixels outside the destination rectangle must keep their old random values, so these are saved
  // before the call.
  std::vector<ULONG> before = dst.Pixels();
  RECTL d = c.dst, s = c.src;
  ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr,
                            COLORONCOLOR));
  // Inverted rectangles are put in order for the sampling model, and the inversion is kept only as
  // the mirror flags below.
  RECTL od{std::min(d.left, d.right), std::min(d.top, d.bottom), std::max(d.left, d.right),
           std::max(d.top, d.bottom)};
  RECTL os{std::min(s.left, s.right), std::min(s.top, s.bottom), std::max(s.left, s.right),
           std::max(s.top, s.bottom)};
  // An axis is mirrored when exactly one of the two rectangles is inverted on it. If both are, the
  // reversals cancel, as in MirrorBoth.
  bool mx = (d.left > d.right) != (s.left > s.right), my = (d.top > d.bottom) != (s.top > s.bottom);
  for (LONG y = 0; y < 36; ++y)
    for (LONG x = 0; x < 40; ++x) {
      ULONG want = before[static_cast<size_t>(y * 40 + x)];
      if (Inside(od, x, y))
        want = src.Get(Sample(x - od.left, od.right - od.left, os.left, os.right - os.left, mx),
                       Sample(y - od.top, od.bottom - od.top, os.top, os.bottom - os.top, my));
      ASSERT_EQ(dst.Get(x, y), want) << x << "," << y;
    }
}

// In PastTheEdges, offsets count from the unclipped edge: x = 0 is offset 5 of 50 and reads source
// column 2, not 0. In HugeDestination, the scale is so large that the whole bitmap shows the
// single source pixel (10, 7), and offset times source size passes the 32-bit range.
INSTANTIATE_TEST_SUITE_P(Cases, StretchTest,
                         ::testing::Values(StretchCase{"Same", {3, 4, 23, 20}, {0, 0, 20, 16}},
                                           StretchCase{"EnlargeThree", {0, 0, 30, 30}, {5, 5, 15, 15}},
                                           StretchCase{"EnlargeOdd", {1, 2, 38, 35}, {0, 0, 20, 16}},
                                           StretchCase{"ShrinkSevenToThree", {10, 10, 13, 13}, {0, 0, 7, 7}},
                                           StretchCase{"ShrinkUneven", {0, 0, 9, 5}, {1, 1, 20, 16}},
                                           StretchCase{"MirrorByDestination", {30, 2, 5, 20}, {0, 0, 20, 16}},
                                           StretchCase{"MirrorBySource", {0, 0, 25, 25}, {0, 16, 20, 0}},
                                           StretchCase{"MirrorBoth", {30, 30, 0, 0}, {20, 16, 0, 0}},
                                           StretchCase{"OnePixel", {5, 5, 35, 30}, {7, 7, 8, 8}},
                                           StretchCase{"PastTheEdges", {-5, -7, 45, 40}, {0, 0, 20, 16}},
                                           StretchCase{"HugeDestination",
                                                       {-100000000, -90000000, 100000000, 110000000},
                                                       {0, 0, 20, 16}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StretchBlt, ClipAndConversion) {
  std::mt19937 rng(4);
  Bitmap src(6, 5, BMF_8BPP), dst(30, 30, BMF_24BPP);
  // Values stay below 4 because the table that translates them has four entries.
  for (LONG y = 0; y < 5; ++y)
    for (LONG x = 0; x < 6; ++x) src.Set(x, y, rng() % 4);
  ULONG table[4] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  XLATEOBJ* xlo = CreateXlateFromTable(table, 4);
  RECTL clip[] = {{0, 0, 10, 30}, {20, 5, 30, 12}};
  CLIPOBJ* pco = CreateClip(clip, 2, nullptr);
  // The destination is 24 by 20 for a source of 6 by 5, so each source pixel becomes a block of 4
  // by 4. Column 6 is offset 4 and reads source column 1. The clip cuts through such blocks, and
  // the sampling must not shift because of it.
  RECTL d{2, 1, 26, 21}, s{0, 0, 6, 5};
  ASSERT_TRUE(
      EngStretchBlt(dst.so(), src.so(), nullptr, pco, xlo, nullptr, nullptr, &d, &s, nullptr, COLORONCOLOR));
  for (LONG y = 0; y < 30; ++y)
    for (LONG x = 0; x < 30; ++x) {
      ULONG want = 0;
      if (Inside(d, x, y) && (Inside(clip[0], x, y) || Inside(clip[1], x, y)))
        want = table[src.Get(Sample(x - 2, 24, 0, 6, false), Sample(y - 1, 20, 0, 5, false))];
      ASSERT_EQ(dst.Get(x, y), want) << x << "," << y;
    }
  DeleteClip(pco);
  DeleteXlate(xlo);
}

// The mask is sampled with the source: set bits copy, clear bits keep.
TEST(StretchBlt, MaskFollowsTheSource) {
  std::mt19937 rng(8);
  Bitmap src(8, 8, BMF_24BPP), mask(12, 12, BMF_1BPP), dst(16, 16, BMF_24BPP);
  src.Randomize(rng);
  mask.Randomize(rng);
  dst.Randomize(rng);
  std::vector<ULONG> before = dst.Pixels();
  RECTL d{0, 0, 16, 16}, s{0, 0, 8, 8};
  // Source pixel (0, 0) goes with mask pixel (3, 2). The furthest one used is (10, 9), which is
  // inside the 12 by 12 mask.
  POINTL maskAt{3, 2};
  ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), mask.so(), nullptr, nullptr, nullptr, nullptr, &d, &s,
                            &maskAt, COLORONCOLOR));
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) {
      // At exactly double size, halving gives the same pixel as sampling by centres: x = 5 maps to
      // 2.75 and so to 2. The mask is looked up at source scale, so one mask bit decides a block
      // of 2 by 2.
      LONG sx = x / 2, sy = y / 2;
      ULONG want = mask.Get(sx + 3, sy + 2) ? src.Get(sx, sy) : before[static_cast<size_t>(y * 16 + x)];
      ASSERT_EQ(dst.Get(x, y), want) << x << "," << y;
    }
}

// Brush, stretched source and old destination are combined by exclusive or, so an error in any one
// of them changes the result. Both bytes of the operation code are the same, and no mask is passed
// to choose between them.
TEST(StretchBltROP, RopWithBrushOverStretchedSource) {
  std::mt19937 rng(12);
  Bitmap src(5, 5, BMF_24BPP), dst(10, 10, BMF_24BPP);
  src.Randomize(rng);
  dst.Randomize(rng);
  std::vector<ULONG> before = dst.Pixels();
  BRUSHOBJ* pbo = CreateBrushObject(BrushDesc{0x0F0F0F});
  RECTL d{0, 0, 10, 10}, s{0, 0, 5, 5};
  ASSERT_TRUE(EngStretchBltROP(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s,
                               nullptr, COLORONCOLOR, pbo, 0x9696));
  // The old pixels come from the saved copy, since the call has already overwritten the
  // destination, and the comparison is limited to the 24 bits that a pixel holds.
  for (LONG y = 0; y < 10; ++y)
    for (LONG x = 0; x < 10; ++x)
      ASSERT_EQ(dst.Get(x, y),
                (0x0F0F0Fu ^ src.Get(x / 2, y / 2) ^ before[static_cast<size_t>(y * 10 + x)]) & 0xFFFFFF);
  DeleteBrushObject(pbo);
}

}  // namespace
