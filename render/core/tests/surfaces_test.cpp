/*
 * These tests check how DrvEnableSurface sets up a page and how DrvDisableSurface takes it down
 * again. Depending on the colour flags, the page gets either one device surface over plane buffers
 * or a banding surface with a band bitmap. SetPlaneGeometry has to run first, after the mode
 * fields are set, because enabling relies on the sizes it derives. The fixture counts live
 * surfaces and memory blocks before it creates the device and compares them after deleting it, so
 * each test is also a leak check.
 */
#include "render_core/surfaces.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/internal/gdi_engine.h"
#include "platform/internal/kernel_hooks.h"
#include "render_core/driver_entry.h"
#include "render_core/plane_geometry.h"

namespace {

// An A4 page at 600 dpi on an engine device of this driver.
class SurfacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::ResetMemoryHooks();
    // The baselines are taken before the driver is enabled and the device is made, so both must be
    // gone again when TearDown compares.
    blocks_ = plat::LiveMemoryBlocks();
    surfaces_ = plat::gdi::LiveEngineObjects().surfaces;
    DRVENABLEDATA ded{};
    ASSERT_TRUE(DrvEnableDriver(0x20000, sizeof ded, &ded));
    hdev_ = plat::gdi::CreateDevice(&ded);
    pdev_ = std::make_unique<DriverPdev>();
    DriverPdev& p = *pdev_;
    // Both tags have to match for the record to be accepted; FailuresLeaveNothingBehind clears one
    // to get a refusal.
    p.dwSignature = p.dwSignature2 = DRIVER_PDEV_TAG;
    p.wResolution = 600;
    p.devmode.wColorMode = 1;
    p.cxRaster = p.cRasterWidth = p.cxPrintable = p.cxPageArea = p.cxLogical = 4760;
    p.cyRaster = p.cRasterLines = p.cyPrintable = p.cyPageArea = p.cyLogical = 6816;
    plat::gdi::SetDevicePdev(hdev_, reinterpret_cast<DHPDEV>(pdev_.get()));
    DrvCompletePDEV(reinterpret_cast<DHPDEV>(pdev_.get()), hdev_);
  }
  void TearDown() override {
    // The device is deleted before the counts are read, since it was not part of the baseline.
    plat::gdi::DeleteDevice(hdev_);
    EXPECT_EQ(plat::gdi::LiveEngineObjects().surfaces, surfaces_);
    EXPECT_EQ(plat::LiveMemoryBlocks(), blocks_);
  }
  DHPDEV Dhpdev() { return reinterpret_cast<DHPDEV>(pdev_.get()); }

  HDEV hdev_ = nullptr;
  std::unique_ptr<DriverPdev> pdev_;
  size_t blocks_ = 0;
  LONG surfaces_ = 0;
};

TEST_F(SurfacesTest, CompletePdevStoresTheDevice) {
  EXPECT_EQ(pdev_->hdev, hdev_);
}

TEST_F(SurfacesTest, PlaneModeDeviceSurface) {
  SetPlaneGeometry(pdev_.get());
  HSURF h = DrvEnableSurface(Dhpdev());
  ASSERT_NE(h, nullptr);
  // In this mode the returned handle is the one kept in hsurfBand, and the banding handle stays
  // null. Without N-up the cell is the whole 4760 x 6816 raster.
  EXPECT_EQ(h, pdev_->hsurfBand);
  EXPECT_EQ(pdev_->hsurfBandingDevice, nullptr);
  EXPECT_EQ(pdev_->cxCell, 4760);
  EXPECT_EQ(pdev_->cyCell, 6816);
  EXPECT_NE(pdev_->pPlaneC, nullptr);
  EXPECT_NE(pdev_->pPlaneK, nullptr);
  EXPECT_EQ(plat::gdi::LiveEngineObjects().surfaces, surfaces_ + 1);
  DrvDisableSurface(Dhpdev());
  EXPECT_EQ(pdev_->hsurfBand, nullptr);
  EXPECT_EQ(pdev_->pPlaneC, nullptr);
}

TEST_F(SurfacesTest, MonochromePlaneModeHasOnlyK) {
  // Mode 8 gives a K plane alone, while the fixture's mode 1 gives C and K as well.
  pdev_->devmode.wColorMode = 8;
  SetPlaneGeometry(pdev_.get());
  ASSERT_NE(DrvEnableSurface(Dhpdev()), nullptr);
  EXPECT_EQ(pdev_->pPlaneC, nullptr);
  EXPECT_EQ(pdev_->pPlaneY, nullptr);
  EXPECT_NE(pdev_->pPlaneK, nullptr);
  DrvDisableSurface(Dhpdev());
}

TEST_F(SurfacesTest, BandingSurfaceWithoutNup) {
  pdev_->devmode.wColorFlags = COLORFLAG_MULTI_COLOR_ROP;
  SetPlaneGeometry(pdev_.get());
  HSURF h = DrvEnableSurface(Dhpdev());
  ASSERT_NE(h, nullptr);
  DriverPdev& p = *pdev_;
  EXPECT_EQ(h, p.hsurfBandingDevice);
  EXPECT_NE(p.hsurfBand, nullptr);
  ASSERT_NE(p.psoBand, nullptr);
  EXPECT_EQ(p.psoBand->dhpdev, Dhpdev());
  // The band is wider than the 4760-pixel raster: 4768 is 149 x 32.
  EXPECT_EQ(p.cxBand, 4768);
  EXPECT_EQ(p.cyBand, 456);
  EXPECT_EQ(p.cBandUnits, 6816u / 8);
  EXPECT_TRUE(p.dwJobFlags & JOB_BANDING_SURFACE);
  EXPECT_EQ(p.pBandBits[0], 0xFF) << "erased to white";
  // This is the band's last byte. At three bytes a pixel a row takes 14304 bytes, a multiple of 4,
  // so there is no padding and the index is 4768 x 456 x 3 - 1 = 6522623.
  EXPECT_EQ(p.pBandBits[4768 * 456 * 3 - 1], 0xFF);
  EXPECT_EQ(p.pPlaneK, nullptr) << "no sheet planes without N-up";
  // Two surfaces are live here: the banding device and the band bitmap.
  EXPECT_EQ(plat::gdi::LiveEngineObjects().surfaces, surfaces_ + 2);
  DrvDisableSurface(Dhpdev());
  EXPECT_EQ(p.pBandBits, nullptr);
  EXPECT_EQ(p.psoBand, nullptr);
  EXPECT_FALSE(p.dwJobFlags & JOB_BANDING_SURFACE);
}

// 2 x 2 on the sheet: cells of half the raster each way and sheet planes.
TEST_F(SurfacesTest, BandingSurfaceWithNupSheetPlanes) {
  DriverPdev& p = *pdev_;
  p.devmode.wColorFlags = COLORFLAG_MULTI_COLOR_ROP;
  p.fNup = NUP_ACTIVE;
  p.devmode.dwNupColumns = p.devmode.dwNupRows = 2;
  SetPlaneGeometry(&p);
  ASSERT_NE(DrvEnableSurface(Dhpdev()), nullptr);
  // 4760 / 2 = 2380 and 6816 / 2 = 3408, while the surface keeps the full sheet size.
  EXPECT_EQ(p.cxCell, 2380);
  EXPECT_EQ(p.cyCell, 3408);
  EXPECT_EQ(p.cxSurface, 4760);
  EXPECT_EQ(p.cySurface, 6816);
  EXPECT_NE(p.pPlaneC, nullptr);
  EXPECT_NE(p.pPlaneK, nullptr);
  DrvDisableSurface(Dhpdev());
  EXPECT_EQ(p.pPlaneK, nullptr);
}

TEST_F(SurfacesTest, TurnedFeedTurnsThePageForTheSurfaceOnly) {
  pdev_->fFeedTurned = 1;
  SetPlaneGeometry(pdev_.get());
  ASSERT_NE(DrvEnableSurface(Dhpdev()), nullptr);
  // Enabling sets the turn and disabling takes it back, so the record leaves the pair with the
  // value it had before.
  EXPECT_EQ(pdev_->fLandscapeTurn, 1);
  DrvDisableSurface(Dhpdev());
  EXPECT_EQ(pdev_->fLandscapeTurn, 0);
}

TEST_F(SurfacesTest, FailuresLeaveNothingBehind) {
  SetPlaneGeometry(pdev_.get());
  pdev_->dwSignature2 = 0;
  EXPECT_EQ(DrvEnableSurface(Dhpdev()), nullptr);
  // The tag is restored first; otherwise the calls below would be refused because of it and never
  // reach an allocation.
  pdev_->dwSignature2 = DRIVER_PDEV_TAG;

  // Failing the second allocation means that the first succeeded and has to be undone.
  plat::FailNthAllocation(2);
  EXPECT_EQ(DrvEnableSurface(Dhpdev()), nullptr);
  EXPECT_EQ(pdev_->pPlaneC, nullptr);
  EXPECT_EQ(pdev_->hsurfBand, nullptr);
  plat::ResetMemoryHooks();

  // The flag switches to the banding path, whose band bits must also be null after a failure.
  pdev_->devmode.wColorFlags = COLORFLAG_MULTI_COLOR_ROP;
  plat::FailAllocationsAbove(1);
  EXPECT_EQ(DrvEnableSurface(Dhpdev()), nullptr);
  EXPECT_EQ(pdev_->pBandBits, nullptr);
  plat::ResetMemoryHooks();
}

}  // namespace
