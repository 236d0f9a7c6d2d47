// The installed driver through the platform: client GDI loads it from the
// driver folder, enables, resets and disables devices, and the page player
// prints on it; afterwards no memory block, surface or palette is left.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "enable_fixture.h"
#include "page_player/page_player.h"
#include "platform/internal/gdi_engine.h"
#include "platform/internal/kernel_hooks.h"

namespace enable_test {
namespace {

class LifecycleTest : public EnableTest {
 protected:
  void TearDown() override {
    // GDI's last call before it unloads the driver.
    auto disable = reinterpret_cast<PFN_DrvDisableDriver>(
        reinterpret_cast<void (*)()>(GetProcAddress(driver_, "DrvDisableDriver")));
    ASSERT_NE(disable, nullptr);
    disable();
    EnableTest::TearDown();
  }
  HDC CreateDc(const std::u16string& model, const DEVMODEW* pdm) {
    std::u16string name = PrinterOf(model);
    return CreateDCW(nullptr, name.c_str(), nullptr, pdm);
  }
  // Runs the steps twice: the second run may leave no more memory blocks
  // than the first. The printer interface keeps per-process state in every
  // copy of it a model's driver folder loads (its job record table, name
  // slots), made by the first run and kept while the process lives, so a
  // plain count against the start would blame the driver for it.
  template <class F>
  void CountSecondRun(F steps) {
    steps();
    if (HasFatalFailure()) return;
    const size_t afterFirst = plat::LiveMemoryBlocks();
    steps();
    EXPECT_LE(plat::LiveMemoryBlocks(), afterFirst) << "the second run left blocks behind";
    blocks_ = afterFirst;
    blocksMayShrink_ = true;
  }
};

TEST_F(LifecycleTest, CreateResetAndDeleteDcOnEveryModel) {
  CountSecondRun([&] {
    for (const char16_t* model : {kColor, kMono, kA3, kFine}) {
      SCOPED_TRACE(plat_testing::Narrow(model));
      HDC hdc = CreateDc(model, nullptr);
      ASSERT_NE(hdc, nullptr);
      EXPECT_GT(GetDeviceCaps(hdc, HORZRES), 0);
      EXPECT_GT(GetDeviceCaps(hdc, LOGPIXELSX), 0);
      DriverDevmode dm = DefaultDevmode(model);
      dm.dm.dmFields |= DM_ORIENTATION;
      dm.dm.dmOrientation = DMORIENT_LANDSCAPE;
      ASSERT_EQ(ResetDCW(hdc, &dm.dm), hdc);
      EXPECT_GT(GetDeviceCaps(hdc, HORZRES), GetDeviceCaps(hdc, VERTRES)) << "landscape after the reset";
      EXPECT_TRUE(DeleteDC(hdc));
    }
  });
}

// A4 portrait at 600 fine: the natural page of the printable area
// (2380 x 3408 dots at 300 dpi) is 4760 x 6816 at 600 dpi.
TEST_F(LifecycleTest, GdiSeesThePageTheDriverReports) {
  CountSecondRun([&] {
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_PRINTQUALITY;
    dm.dmPaperSize = 9;
    dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dmPrintQuality = 600;
    HDC hdc = CreateDc(kColor, &dm);
    ASSERT_NE(hdc, nullptr);
    EXPECT_EQ(GetDeviceCaps(hdc, HORZRES), 4760);
    EXPECT_EQ(GetDeviceCaps(hdc, VERTRES), 6816);
    EXPECT_EQ(GetDeviceCaps(hdc, LOGPIXELSY), 600);
    EXPECT_EQ(GetDeviceCaps(hdc, PHYSICALOFFSETX), 100);
    EXPECT_TRUE(DeleteDC(hdc));
  });
}

// Pages printed by the page player, in both rendering modes, leave nothing
// behind once the DC is gone, whether the document succeeded or not.
TEST_F(LifecycleTest, PagePlayerLeavesNothingBehind) {
  std::string dir = root_.path() + "/pages";
  std::filesystem::create_directories(dir);
  std::string blank = dir + "/blank.json", filled = dir + "/filled.json";
  std::ofstream(blank) << R"({"page": {"width_pt": 595, "height_pt": 842}, "ops": []})";
  std::ofstream(filled) << R"({"page": {"width_pt": 595, "height_pt": 842}, "ops": [
      {"op": "fill_rect", "x": 72, "y": 72, "w": 200, "h": 100, "rgb": [0.2, 0.4, 0.8]}]})";
  CountSecondRun([&] {
    for (const char16_t* model : {kColor, kMono, kFine}) {
      for (bool banding : {true, false}) {
        SCOPED_TRACE(plat_testing::Narrow(model) + (banding ? " banding" : " plane mode"));
        DriverDevmode dm = DefaultDevmode(model);
        if (banding) dm.wColorFlags |= COLORFLAG_MULTI_COLOR_ROP;
        std::string error;
        bool ok = page_player::PrintPages(PrinterOf(model), {blank, filled}, u"pages", &error, &dm.dm);
        // The plane mode's drawing is not built yet; the banding mode prints.
        if (banding) {
          EXPECT_TRUE(ok) << error;
        }
      }
    }
  });
}

}  // namespace
}  // namespace enable_test
