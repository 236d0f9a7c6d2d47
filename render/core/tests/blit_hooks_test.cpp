// The blit hooks' helpers: a target cut by a clip rectangle, the 1-bit mask
// made from a source, and the black-and-white and translated-source tests.
#include <gtest/gtest.h>

#include <vector>

#include "platform/windows.h"
#include "render_core/plane_mode.h"

namespace {

// RECTL is a plain C struct with no operator==, so the edges are compared one by one and
// EXPECT_TRUE is used on the result.
bool SameRect(const RECTL& a, const RECTL& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The result is the larger left and top and the smaller right and bottom: target 0,0,100,100 with
// clip 10,20,50,200 gives 10,20,50,100, and the points move by 10,20. Right and bottom edges are
// exclusive, so rectangles that merely touch do not overlap. Without overlap the answer is FALSE
// and the output is an empty rectangle at the target's bottom right corner, yet the points still
// move.
TEST(IntersectClipRectTest, CutsTheTargetAndAdvancesBothPoints) {
  const struct {
    const char* name;
    RECTL trg, clip;
    BOOL ok;
    RECTL out;
    POINTL move;  // what both points advance by
  } cases[] = {
      {"ClipInsideOnTwoSides", {0, 0, 100, 100}, {10, 20, 50, 200}, TRUE, {10, 20, 50, 100}, {10, 20}},
      {"ClipLargerEverywhere", {5, 6, 50, 60}, {0, 0, 100, 100}, TRUE, {5, 6, 50, 60}, {0, 0}},
      {"EqualEdgesMoveByZero", {5, 6, 50, 60}, {5, 6, 50, 60}, TRUE, {5, 6, 50, 60}, {0, 0}},
      {"NegativeCoordinates", {-40, -30, 10, 10}, {-25, -35, 5, 0}, TRUE, {-25, -30, 5, 0}, {15, 0}},
      {"DisjointRight", {0, 0, 10, 10}, {20, 0, 30, 10}, FALSE, {10, 10, 10, 10}, {20, 0}},
      {"TouchingBelow", {0, 0, 10, 10}, {0, 10, 10, 20}, FALSE, {10, 10, 10, 10}, {0, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RECTL out;
    // The four start values differ, so a mix-up of the two points or of x and y shows in the
    // checks below.
    POINTL src = {100, 200}, second = {7, 9};
    EXPECT_EQ(IntersectClipRect(&out, &c.trg, &c.clip, &src, &second), c.ok);
    EXPECT_TRUE(SameRect(out, c.out)) << out.left << "," << out.top << "," << out.right << "," << out.bottom;
    EXPECT_EQ(src.x, 100 + c.move.x);
    EXPECT_EQ(src.y, 200 + c.move.y);
    EXPECT_EQ(second.x, 7 + c.move.x);
    EXPECT_EQ(second.y, 9 + c.move.y);
    // Without points the rectangle is the same.
    RECTL bare;
    EXPECT_EQ(IntersectClipRect(&bare, &c.trg, &c.clip, nullptr, nullptr), c.ok);
    EXPECT_TRUE(SameRect(bare, c.out));
  }
}

// Edges far apart in 32 bits: the points move by differences that do not
// fit in 32 bits and stop at the end of the range.
TEST(IntersectClipRectTest, FarEdgesMoveThePointsWithoutOverflow) {
  // kFar is 2^30. From kMin to kFar is 3 x 2^30, more than a LONG holds, so 100 plus that distance
  // stops at kMax. In FarLeftTargetNearOrigin the distance is 2^31 + 4: added to -kFar it gives
  // kFar + 4, which fits. Limiting the distance before the addition would give kFar - 1 there, so
  // the limit belongs to the sum alone.
  constexpr LONG kMin = INT32_MIN, kMax = INT32_MAX, kFar = 0x40000000;
  const struct {
    const char* name;
    RECTL trg, clip;
    POINTL src, second;
    BOOL ok;
    RECTL out;
    POINTL srcOut, secondOut;
  } cases[] = {
      {"WholeRangeCutFarRight",
       {kMin, kMin, kMax, kMax},
       {kFar, kFar, kFar + 16, kFar + 16},
       {100, 200},
       {7, 9},
       TRUE,
       {kFar, kFar, kFar + 16, kFar + 16},
       {kMax, kMax},
       {kMax, kMax}},
      {"FarLeftTargetNearOrigin",
       {-kFar - 5, 0, 10, 10},
       {kFar - 1, 0, kFar, 10},
       {kFar, 3},
       {-kFar, 0},
       FALSE,
       {10, 10, 10, 10},
       {kMax, 3},
       {kFar + 4, 0}},
      {"JustFits",
       {0, 0, 10, 10},
       {5, 0, 10, 10},
       {kMax - 5, 0},
       {kMin, 0},
       TRUE,
       {5, 0, 10, 10},
       {kMax, 0},
       {kMin + 5, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RECTL out;
    POINTL src = c.src, second = c.second;
    EXPECT_EQ(IntersectClipRect(&out, &c.trg, &c.clip, &src, &second), c.ok);
    EXPECT_TRUE(SameRect(out, c.out)) << out.left << "," << out.top << "," << out.right << "," << out.bottom;
    EXPECT_EQ(src.x, c.srcOut.x);
    EXPECT_EQ(src.y, c.srcOut.y);
    EXPECT_EQ(second.x, c.secondOut.x);
    EXPECT_EQ(second.y, c.secondOut.y);
  }
}

// A source bitmap over caller-held bits, and a 1-bit top-down mask of the
// same size.
class SourceSurfaces : public ::testing::Test {
 protected:
  // The vector is moved into the fixture because the bitmap is laid over its memory and does not
  // copy it. A test may therefore change bits_ after this call and the surface sees the change.
  SURFOBJ* Source(ULONG format, LONG cx, LONG cy, std::vector<BYTE> bits, LONG stride,
                  bool bottomUp = false) {
    bits_ = std::move(bits);
    // A flag value of 0 makes the bitmap bottom-up: its first row in memory is then the lowest row
    // of the picture.
    hbmSrc_ = EngCreateBitmap(SIZEL{cx, cy}, stride, format, bottomUp ? 0 : BMF_TOPDOWN, bits_.data());
    src_ = EngLockSurface(reinterpret_cast<HSURF>(hbmSrc_));
    return src_;
  }
  SURFOBJ* Mask(LONG cx, LONG cy) {
    // With no bits and a width of 0 the engine allocates the rows and picks their pitch, so a
    // reader has to step by lDelta.
    hbmMask_ = EngCreateBitmap(SIZEL{cx, cy}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
    mask_ = EngLockSurface(reinterpret_cast<HSURF>(hbmMask_));
    return mask_;
  }
  std::vector<BYTE> MaskRow(LONG y, size_t n) {
    // pvScan0 is the top row. The product is formed as ptrdiff_t because lDelta is signed and
    // would be negative for a bottom-up surface.
    const BYTE* p = static_cast<const BYTE*>(mask_->pvScan0) + ptrdiff_t(y) * mask_->lDelta;
    return std::vector<BYTE>(p, p + n);
  }
  // Each surface is unlocked before its bitmap is deleted. The null checks let tests that make no
  // mask, or no surface yet, pass through here.
  void TearDown() override {
    if (src_) EngUnlockSurface(src_);
    if (mask_) EngUnlockSurface(mask_);
    if (hbmSrc_) EngDeleteSurface(reinterpret_cast<HSURF>(hbmSrc_));
    if (hbmMask_) EngDeleteSurface(reinterpret_cast<HSURF>(hbmMask_));
  }
  std::vector<BYTE> bits_;
  HBITMAP hbmSrc_ = nullptr, hbmMask_ = nullptr;
  SURFOBJ *src_ = nullptr, *mask_ = nullptr;
};

// The result points into the caller's vector, which must outlive it and must not grow meanwhile.
// The non-const reference also keeps a temporary table from being passed.
XLATEOBJ TableXlate(std::vector<ULONG>& table) {
  XLATEOBJ x = {};
  x.flXlate = XO_TABLE;
  x.cEntries = ULONG(table.size());
  x.pulXlate = table.data();
  return x;
}

using BuildSourceMaskTest = SourceSurfaces;

TEST_F(BuildSourceMaskTest, OneBitRowsCopiedOrInverted) {
  // Two rows, bottom-up: the first row in memory is the bottom one.
  Source(BMF_1BPP, 16, 2, {0x0F, 0xA5, 0, 0, 0xF0, 0x3C, 0, 0}, 4, true);
  Mask(16, 2);
  BuildSourceMask(src_, mask_, nullptr, FALSE);
  // The mask is top-down, so its row 0 takes the source's second row in memory, F0 3C.
  EXPECT_EQ(MaskRow(0, 2), (std::vector<BYTE>{0xF0, 0x3C}));
  EXPECT_EQ(MaskRow(1, 2), (std::vector<BYTE>{0x0F, 0xA5}));
  // The mask is not cleared in between. Row 0 can become 0F C3 only if the old F0 3C is replaced;
  // merging the two would leave FF FF.
  BuildSourceMask(src_, mask_, nullptr, TRUE);
  EXPECT_EQ(MaskRow(0, 2), (std::vector<BYTE>{0x0F, 0xC3}));
  EXPECT_EQ(MaskRow(1, 2), (std::vector<BYTE>{0xF0, 0x5A}));
}

// One row of nine pixels in every wider format: values 0, 1, 0, x, 0, 0, y,
// 0, z; the mask is 1 where the (translated) value is zero with invert set,
// non-zero without.
TEST_F(BuildSourceMaskTest, WiderFormatsReadPixelByPixel) {
  const struct {
    const char* name;
    ULONG format;
    // The non-zero byte is not the first of its pixel in some places: pixel 3 is 00 03 at 16 bits
    // and 00 00 00 03 at 32 bits. A check of the lowest byte alone would take such a pixel for
    // zero.
    std::vector<BYTE> row;
  } cases[] = {
      {"4bpp", BMF_4BPP, {0x01, 0x03, 0x00, 0x50, 0x20, 0, 0, 0}},
      {"8bpp", BMF_8BPP, {0, 1, 0, 3, 0, 0, 5, 0, 2, 0, 0, 0}},
      {"16bpp", BMF_16BPP, {0, 0, 1, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 5, 0, 0, 2, 0, 0, 0}},
      {"24bpp", BMF_24BPP, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0,
                            0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 2, 0, 0}},
      {"32bpp", BMF_32BPP, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0,
                            0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The surfaces of the previous case are released by hand, and the members must then be nulled,
    // since the framework runs TearDown once more after the test. On the first pass there is
    // nothing to release.
    TearDown();
    src_ = mask_ = nullptr;
    hbmSrc_ = hbmMask_ = nullptr;
    Source(c.format, 9, 1, c.row, LONG(c.row.size()));
    Mask(9, 1);
    // Pixels 1, 3, 6 and 8 are non-zero: 0101 0010 1.
    BuildSourceMask(src_, mask_, nullptr, FALSE);
    EXPECT_EQ(MaskRow(0, 2), (std::vector<BYTE>{0x52, 0x80}));
    BuildSourceMask(src_, mask_, nullptr, TRUE);
    // The second byte holds just the ninth pixel, which is non-zero and so gives 0. The seven bits
    // past the width stay 0 as well; inverting the whole byte 0x80 would have given 0x7F.
    EXPECT_EQ(MaskRow(0, 2), (std::vector<BYTE>{0xAD, 0x00}));
  }
}

TEST_F(BuildSourceMaskTest, TranslationDecidesWhatIsZero) {
  // Index 0 maps to white, 1 to black, 2 to red.
  std::vector<ULONG> table = {0xFFFFFF, 0x000000, 0x0000FF};
  XLATEOBJ x = TableXlate(table);
  Source(BMF_8BPP, 4, 1, {0, 1, 2, 1}, 4);
  Mask(4, 1);
  // The value after translation counts, not the index: index 0 becomes white and is non-zero,
  // index 1 becomes black and is zero. Pixels 0, 1, 2, 1 thus give 0101.
  BuildSourceMask(src_, mask_, &x, TRUE);
  EXPECT_EQ(MaskRow(0, 1)[0], 0x50);  // the black pixels 1 and 3
  BuildSourceMask(src_, mask_, &x, FALSE);
  EXPECT_EQ(MaskRow(0, 1)[0], 0xA0);
}

using BlackAndWhiteTest = SourceSurfaces;

TEST_F(BlackAndWhiteTest, OnlyBlackAndWhiteAfterTranslation) {
  std::vector<ULONG> bw = {0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000};
  // Differs from bw in index 2 alone, which both rows use, so one grey entry is enough to turn the
  // answer.
  std::vector<ULONG> grey = {0x000000, 0xFFFFFF, 0x808080, 0x000000};
  XLATEOBJ xbw = TableXlate(bw), xgrey = TableXlate(grey);
  Source(BMF_8BPP, 4, 2, {0, 1, 2, 3, 3, 2, 1, 0}, 4);
  EXPECT_TRUE(IsSourceBlackAndWhite(src_, &xbw));
  EXPECT_FALSE(IsSourceBlackAndWhite(src_, &xgrey));
}

TEST_F(BlackAndWhiteTest, UntranslatedTrueColour) {
  Source(BMF_24BPP, 2, 1, {0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0}, 8);
  EXPECT_TRUE(IsSourceBlackAndWhite(src_, nullptr));
  // The write goes to the memory the locked surface reads, so no new bitmap is needed.
  bits_[3] = 0xFE;  // one blue byte off white
  EXPECT_FALSE(IsSourceBlackAndWhite(src_, nullptr));
}

TEST_F(BlackAndWhiteTest, Translated24BitSource) {
  std::vector<BYTE> px(12, 0);
  Source(BMF_24BPP, 2, 2, px, 8);
  XLATEOBJ trivial = {};
  trivial.flXlate = XO_TRIVIAL;
  // A missing translation and a trivial one both leave colours as they are, and neither counts as
  // translated.
  EXPECT_FALSE(IsTranslated24BppSource(src_, nullptr));
  EXPECT_FALSE(IsTranslated24BppSource(src_, &trivial));
  std::vector<ULONG> table = {1};
  XLATEOBJ changing = TableXlate(table);  // 0x123456 is past the table: 0
  EXPECT_TRUE(IsTranslated24BppSource(src_, &changing));
  // Without a source the answer is FALSE even for the translation that has just given TRUE.
  EXPECT_FALSE(IsTranslated24BppSource(nullptr, &changing));
}

}  // namespace
