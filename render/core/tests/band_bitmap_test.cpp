#include "render_core/band_bitmap.h"

#include <gtest/gtest.h>

#include "platform/internal/kernel_hooks.h"

namespace {

// A4 at 600 dpi: a 4760 x 6816 logical page.
class BandBitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::ResetMemoryHooks();
    blocks_ = plat::LiveMemoryBlocks();
    pdev_.cxLogical = 4760;
    pdev_.cyLogical = 6816;
    pdev_.cyCell = 6816;
  }
  void TearDown() override {
    FreeBandBits(&pdev_);
    plat::ResetMemoryHooks();
    EXPECT_EQ(plat::LiveMemoryBlocks(), blocks_);
  }
  DriverPdev pdev_{};
  size_t blocks_ = 0;
};

// 6816 / 512 + 1 = 14 bands, one more before the first try: 15 bands of
// 6816 / 15 = 454 lines, rounded up to 456; 4760 pixels rounded to 4768.
TEST_F(BandBitsTest, FirstTryPortrait) {
  ASSERT_TRUE(AllocateBandBits(&pdev_));
  EXPECT_EQ(pdev_.cBands, 15u);
  EXPECT_EQ(pdev_.cxBand, 4768);
  EXPECT_EQ(pdev_.cyBand, 456);
  ASSERT_NE(pdev_.pBandBits, nullptr);
  pdev_.pBandBits[4768 * 456 * 3 - 1] = 1;
}

TEST_F(BandBitsTest, FirstTryLandscape) {
  pdev_.fLandscapeTurn = 1;
  pdev_.cxLogical = 6816;
  pdev_.cyLogical = 4760;
  ASSERT_TRUE(AllocateBandBits(&pdev_));
  EXPECT_EQ(pdev_.cBands, 15u);
  EXPECT_EQ(pdev_.cxBand, 456);
  EXPECT_EQ(pdev_.cyBand, 4768);
}

// Bands of at most 100 lines fit: 6816 / 71 = 96 is the first (70 bands
// give 97, rounded to 104).
TEST_F(BandBitsTest, ShrinksWhileMemoryIsShort) {
  plat::FailAllocationsAbove(4768 * 100 * 3);
  ASSERT_TRUE(AllocateBandBits(&pdev_));
  EXPECT_EQ(pdev_.cBands, 71u);
  EXPECT_EQ(pdev_.cyBand, 96);
  EXPECT_EQ(pdev_.cxBand, 4768);
}

// Nothing fits: the bands shrink to 8 lines and give up; 6816 / 758 is
// the first quotient below 9.
TEST_F(BandBitsTest, GivesUpAtTheMinimum) {
  plat::FailAllocationsAbove(1);
  EXPECT_FALSE(AllocateBandBits(&pdev_));
  EXPECT_EQ(pdev_.pBandBits, nullptr);
  EXPECT_EQ(pdev_.cyBand, 8);
  EXPECT_EQ(pdev_.cBands, 758u);
}

TEST_F(BandBitsTest, LandscapeGivesUpAtThirtyTwoPixels) {
  pdev_.fLandscapeTurn = 1;
  pdev_.cxLogical = 6816;
  pdev_.cyLogical = 4760;
  plat::FailAllocationsAbove(1);
  EXPECT_FALSE(AllocateBandBits(&pdev_));
  // 6816 / 207 is the first quotient below 33.
  EXPECT_EQ(pdev_.cxBand, 32);
  EXPECT_EQ(pdev_.cBands, 207u);
  EXPECT_EQ(pdev_.cyBand, 4768);
}

}  // namespace
