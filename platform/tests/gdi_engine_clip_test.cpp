// Clip objects: bounds at every complexity, enumeration in batches, the
// directions, and the shuffled CD_ANY switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "gdi_test_support.h"

namespace {

using namespace plat::gdi;

// Laid out as the enumeration call fills it: a count, then the rectangles. The size passed to
// CLIPOBJ_bEnum is what limits a batch to 50.
struct Batch {
  ULONG c;
  RECTL arcl[50];
};

// Starts an enumeration and collects its batches, storing in count what CLIPOBJ_cEnumStart
// returned. FALSE arrives together with the last batch, so each batch is stored before the loop
// tests more, and an empty region still gives one empty batch. The cap of 1000 ends the loop if
// the engine keeps returning TRUE.
std::vector<std::vector<RECTL>> EnumAll(CLIPOBJ* pco, ULONG dir, ULONG* count, ULONG limit = 0xFFFFFFFF) {
  *count = CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, dir, limit);
  std::vector<std::vector<RECTL>> batches;
  BOOL more;
  do {
    Batch b{};
    more = CLIPOBJ_bEnum(pco, sizeof(b), reinterpret_cast<ULONG*>(&b));
    batches.emplace_back(b.arcl, b.arcl + b.c);
  } while (more && batches.size() < 1000);
  return batches;
}

// This is the reference the engine is compared with: a plain search that does not care whether the
// rectangles overlap.
bool Covered(const std::vector<RECTL>& rects, LONG x, LONG y) {
  for (const RECTL& r : rects)
    if (gditest::Inside(r, x, y)) return true;
  return false;
}

TEST(ClipObject, BoundsAtEveryComplexity) {
  CLIPOBJ* trivial = CreateTrivialClip(RECTL{0, 0, 640, 480});
  EXPECT_EQ(trivial->iDComplexity, DC_TRIVIAL);
  EXPECT_EQ(trivial->rclBounds.right, 640);
  RECTL one{5, 6, 7, 8};
  CLIPOBJ* rect = CreateClip(&one, 1, nullptr);
  EXPECT_EQ(rect->iDComplexity, DC_RECT);
  EXPECT_EQ(rect->rclBounds.left, 5);
  EXPECT_EQ(rect->rclBounds.bottom, 8);
  RECTL two[] = {{10, 10, 20, 20}, {30, 5, 40, 12}};
  CLIPOBJ* complex = CreateClip(two, 2, nullptr);
  EXPECT_EQ(complex->iDComplexity, DC_COMPLEX);
  EXPECT_EQ(complex->rclBounds.left, 10);
  EXPECT_EQ(complex->rclBounds.top, 5);
  EXPECT_EQ(complex->rclBounds.right, 40);
  EXPECT_EQ(complex->rclBounds.bottom, 20);
  // The limit cuts the first rectangle to 10..15 on both axes and drops the second, which starts
  // at x 30. One rectangle is left, so the clip becomes DC_RECT.
  RECTL limit{0, 0, 15, 15};
  CLIPOBJ* limited = CreateClip(two, 2, &limit);
  EXPECT_EQ(limited->iDComplexity, DC_RECT);
  EXPECT_EQ(limited->rclBounds.right, 15);
  // Left equals right, so the rectangle has no area and the region is empty.
  RECTL nothing{3, 3, 3, 9};
  CLIPOBJ* empty = CreateClip(&nothing, 1, nullptr);
  EXPECT_EQ(empty->rclBounds.left, empty->rclBounds.right);
  ULONG n = 0;
  auto batches = EnumAll(empty, CD_RIGHTDOWN, &n);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(batches.size(), 1u);
  EXPECT_TRUE(batches[0].empty());
  for (CLIPOBJ* c : {trivial, rect, complex, limited, empty}) DeleteClip(c);
}

// A region of overlapping rectangles: the enumerated rectangles are
// disjoint, cover the union exactly, come 50 at a time, and the last
// batch comes with FALSE.
TEST(ClipObject, BatchesOfFiftyCoverTheUnionOnce) {
  std::vector<RECTL> in;
  // Neighbours in this staircase overlap: each box is 17 by 5 and the next one starts only 3 right
  // and 2 down. The second loop adds one-row boxes running the other way, which forces more
  // splitting.
  for (LONG i = 0; i < 40; ++i) in.push_back(RECTL{i * 3, i * 2, i * 3 + 17, i * 2 + 5});
  for (LONG i = 0; i < 40; ++i) in.push_back(RECTL{200 - i * 4, i * 2 + 1, 206 - i * 4, i * 2 + 2});
  CLIPOBJ* pco = CreateClip(in.data(), static_cast<ULONG>(in.size()), nullptr);
  ULONG n = 0;
  auto batches = EnumAll(pco, CD_RIGHTDOWN, &n, 50);
  EXPECT_EQ(n, 0xFFFFFFFFu);  // more than the limit
  std::vector<RECTL> all;
  for (size_t i = 0; i < batches.size(); ++i) {
    if (i + 1 < batches.size()) {
      EXPECT_EQ(batches[i].size(), 50u);
    }
    EXPECT_FALSE(batches[i].empty());
    all.insert(all.end(), batches[i].begin(), batches[i].end());
  }
  EXPECT_GT(batches.size(), 1u);
  // The boxes reach x 206 and y 83, so the scan also covers a margin outside the region on every
  // side.
  for (LONG y = -1; y < 90; ++y)
    for (LONG x = -1; x < 220; ++x) {
      int hits = 0;
      // Counting hits finds both kinds of error: 0 where the union should be covered, and 2 where
      // enumerated rectangles overlap.
      for (const RECTL& r : all) hits += gditest::Inside(r, x, y);
      ASSERT_EQ(hits, Covered(in, x, y) ? 1 : 0) << x << "," << y;
    }
  DeleteClip(pco);
}

TEST(ClipObject, ExactMultipleEndsWithFalseOnTheLastFullBatch) {
  std::vector<RECTL> in;
  // Empty rows between the strips keep them from merging, so the region has exactly 100
  // rectangles. If the second full batch came with TRUE, a third batch would follow and the size
  // check would fail.
  for (LONG i = 0; i < 100; ++i) in.push_back(RECTL{0, i * 2, 5, i * 2 + 1});
  CLIPOBJ* pco = CreateClip(in.data(), 100, nullptr);
  ULONG n = 0;
  auto batches = EnumAll(pco, CD_ANY, &n);
  EXPECT_EQ(n, 100u);
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[1].size(), 50u);
  DeleteClip(pco);
}

// Compares top first, then left, each reversed by its direction bit. Equal corners give false, so
// a rectangle enumerated twice also fails the order test.
bool Before(const RECTL& a, const RECTL& b, ULONG dir) {
  bool up = dir & CD_UPWARDS, left = dir & CD_LEFTWARDS;
  if (a.top != b.top) return up ? a.top > b.top : a.top < b.top;
  return left ? a.left > b.left : a.left < b.left;
}

TEST(ClipObject, DirectionsOrderRectangles) {
  RECTL in[] = {{0, 0, 4, 4}, {10, 0, 14, 4}, {20, 2, 24, 9}, {0, 6, 3, 9}, {5, 12, 9, 15}, {30, 12, 31, 13}};
  CLIPOBJ* pco = CreateClip(in, 6, nullptr);
  for (ULONG dir : {CD_RIGHTDOWN, CD_LEFTDOWN, CD_RIGHTUP, CD_LEFTUP}) {
    ULONG n = 0;
    auto batches = EnumAll(pco, dir, &n);
    std::vector<RECTL> all = batches[0];
    // The engine may split rectangles that share rows, so the test asks for enough of them to
    // compare rather than an exact number.
    ASSERT_GT(all.size(), 3u);
    for (size_t i = 1; i < all.size(); ++i)
      EXPECT_TRUE(Before(all[i - 1], all[i], dir)) << "direction " << dir << " " << i;
  }
  DeleteClip(pco);
}

TEST(ClipObject, ShuffledAnyIsAPermutation) {
  std::vector<RECTL> in;
  for (LONG i = 0; i < 30; ++i) in.push_back(RECTL{i * 4, i, i * 4 + 2, i + 1});
  CLIPOBJ* pco = CreateClip(in.data(), 30, nullptr);
  ULONG n = 0;
  std::vector<RECTL> ordered = EnumAll(pco, CD_RIGHTDOWN, &n)[0];
  // The switch is global to the engine, so it is reset before the checks below. The fixed seed
  // gives the same shuffle on each run.
  SetClipShuffleAny(true, 42);
  std::vector<RECTL> shuffled = EnumAll(pco, CD_ANY, &n)[0];
  std::vector<RECTL> stillOrdered = EnumAll(pco, CD_RIGHTDOWN, &n)[0];
  ResetEngineTestSwitches();
  // Each input rectangle has a row to itself, so top and left identify it. Comparing sets ignores
  // order and shows that nothing was lost or added.
  auto key = [](const RECTL& r) { return std::make_pair(r.top, r.left); };
  std::set<std::pair<LONG, LONG>> a, b;
  for (auto& r : ordered) a.insert(key(r));
  for (auto& r : shuffled) b.insert(key(r));
  EXPECT_EQ(a, b);
  bool differs = false;
  for (size_t i = 0; i < ordered.size(); ++i) differs = differs || key(ordered[i]) != key(shuffled[i]);
  EXPECT_TRUE(differs);
  // The shuffle must leave an explicit direction alone, even while the switch is on.
  for (size_t i = 0; i < ordered.size(); ++i) EXPECT_EQ(key(ordered[i]), key(stillOrdered[i]));
  DeleteClip(pco);
}

TEST(ClipObject, OffsetAndLimitForBands) {
  RECTL in[] = {{100, 100, 200, 150}, {150, 140, 300, 400}};
  CLIPOBJ* page = CreateClip(in, 2, nullptr);
  RECTL band{0, 0, 1000, 100};
  // Moving up by 120 makes page row 120 band row 0. The first rectangle lands on rows -20 to 30
  // and the second on 20 to 280; the band cuts them to 0..30 and 20..100, hence the bounds checked
  // below.
  CLIPOBJ* inBand = CreateClipOffset(page, 0, -120, &band);
  std::vector<RECTL> rects = ClipRects(inBand);
  for (LONG y = 0; y < 100; ++y)
    for (LONG x = 0; x < 400; x += 7) {
      bool want = Covered(std::vector<RECTL>(in, in + 2), x, y + 120);
      bool got = Covered(rects, x, y);
      ASSERT_EQ(got, want) << x << "," << y;
    }
  EXPECT_EQ(inBand->rclBounds.top, 0);
  EXPECT_EQ(inBand->rclBounds.bottom, 100);
  DeleteClip(inBand);
  DeleteClip(page);
}

// Drawing through a complex clip touches only the clip's pixels.
TEST(ClipObject, PaintStaysInsideTheRegion) {
  gditest::Bitmap bm(40, 30, BMF_24BPP);
  RECTL in[] = {{2, 2, 10, 25}, {8, 20, 39, 28}, {30, 0, 35, 5}};
  CLIPOBJ* pco = CreateClip(in, 3, nullptr);
  BRUSHOBJ* pbo = CreateBrushObject(BrushDesc{0x00FF00});
  // The mix carries a foreground and a background operation, here both a plain brush copy.
  ASSERT_TRUE(EngPaint(bm.so(), pco, pbo, nullptr, R2_COPYPEN | R2_COPYPEN << 8));
  for (LONG y = 0; y < 30; ++y)
    for (LONG x = 0; x < 40; ++x)
      ASSERT_EQ(bm.Get(x, y), Covered(std::vector<RECTL>(in, in + 3), x, y) ? 0x00FF00u : 0u)
          << x << "," << y;
  DeleteBrushObject(pbo);
  DeleteClip(pco);
}

}  // namespace
