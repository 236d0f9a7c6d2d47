/*
 * Checks how the bit planes of a page are allocated, kept and freed. The fixture sets up an A4
 * colour page and notes the number of live memory blocks, and the tests compare later counts with
 * it to see what was allocated. TearDown frees the planes and expects the first count again, so a
 * leak fails whichever test caused it.
 */
#include "render_core/page_planes.h"

#include <gtest/gtest.h>

#include "platform/internal/kernel_hooks.h"
#include "render_core/plane_geometry.h"

namespace {

// A4 at 600 dpi, one bit a pixel: 595 bytes a line, 6912 declared lines.
class PagePlanesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::ResetMemoryHooks();
    blocks_ = plat::LiveMemoryBlocks();
    pdev_.wResolution = 600;
    // 4760 dots are exactly 595 bytes, so a plane takes 595 * 6912 bytes and the last byte tested
    // below is the end of the block.
    pdev_.cxRaster = 4760;
    pdev_.cyRaster = 6816;
    pdev_.devmode.wColorMode = 1;
    SetPlaneGeometry(&pdev_);
  }
  void TearDown() override {
    FreeDevicePlanes(&pdev_);
    plat::ResetMemoryHooks();
    EXPECT_EQ(plat::LiveMemoryBlocks(), blocks_);
  }
  DriverPdev pdev_{};
  size_t blocks_ = 0;
};

TEST_F(PagePlanesTest, ColourGetsFourZeroedPlanes) {
  ASSERT_TRUE(AllocatePagePlanes(&pdev_, FALSE));
  for (BYTE* p : {pdev_.pPlaneC, pdev_.pPlaneM, pdev_.pPlaneY, pdev_.pPlaneK}) {
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[595 * 6912 - 1], 0);
  }
  EXPECT_EQ(plat::LiveMemoryBlocks(), blocks_ + 4);
}

TEST_F(PagePlanesTest, MonochromeAllocatesOnlyK) {
  pdev_.devmode.wColorMode = 8;
  ASSERT_TRUE(AllocatePagePlanes(&pdev_, TRUE));
  EXPECT_EQ(pdev_.pPlaneC, nullptr);
  EXPECT_EQ(pdev_.pPlaneM, nullptr);
  EXPECT_EQ(pdev_.pPlaneY, nullptr);
  EXPECT_NE(pdev_.pPlaneK, nullptr);
  EXPECT_EQ(plat::LiveMemoryBlocks(), blocks_ + 1);
}

TEST_F(PagePlanesTest, AMissingPlaneFreesAll) {
  // Two allocations succeed before the third fails, so the unchanged block count proves that they
  // were given back.
  plat::FailNthAllocation(3);
  EXPECT_FALSE(AllocatePagePlanes(&pdev_, FALSE));
  EXPECT_EQ(pdev_.pPlaneC, nullptr);
  EXPECT_EQ(pdev_.pPlaneM, nullptr);
  EXPECT_EQ(pdev_.pPlaneK, nullptr);
  EXPECT_EQ(plat::LiveMemoryBlocks(), blocks_);
}

// Planes handed over by a reset device are used as they are, once.
TEST_F(PagePlanesTest, HandedOverPlanesAreKept) {
  ASSERT_TRUE(AllocatePagePlanes(&pdev_, FALSE));
  BYTE* c = pdev_.pPlaneC;
  c[10] = 0x5A;
  pdev_.dwJobFlags |= JOB_KEEP_PLANES;
  ASSERT_TRUE(AllocatePagePlanes(&pdev_, FALSE));
  EXPECT_EQ(pdev_.pPlaneC, c);
  EXPECT_EQ(pdev_.pPlaneC[10], 0x5A);
  EXPECT_EQ(pdev_.dwJobFlags & JOB_KEEP_PLANES, 0u);
  // Still four blocks: the second call allocated nothing, and it cleared the flag.
  EXPECT_EQ(plat::LiveMemoryBlocks(), blocks_ + 4);
}

}  // namespace
