// The installed driver through the platform: client GDI loads it from the
// driver folder, enables, resets and disables devices, and the page player
// prints on it; afterwards no memory block, surface or palette is left.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "enable_fixture.h"
#include "page_player/page_player.h"
#include "platform/internal/gdi_engine.h"
#include "platform/internal/kernel_hooks.h"

namespace enable_test {
namespace {

// A transform block of one empty stage: the fixed part and one stage record.
constexpr DWORD kOneStageBlock = 4848 + 4 * 19200 + 128;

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

// Pages printed by the page player print in both rendering modes and leave
// nothing behind once the DC is gone.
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
        EXPECT_TRUE(page_player::PrintPages(PrinterOf(model), {blank, filled}, u"pages", &error, &dm.dm))
            << error;
      }
    }
  });
}

// The colour module goes at the end of a document. Colour data that
// arrives on the same DC afterwards is kept as a blob and nothing of the
// gone module is called; the next document on the DC prints.
TEST_F(LifecycleTest, ColourDataAfterEndDocCallsNoUnloadedModule) {
  std::vector<BYTE> blob(kOneStageBlock, 0);
  const DWORD total = kOneStageBlock, stages = 1;
  memcpy(blob.data(), &total, 4);
  memcpy(blob.data() + 2752, &stages, 4);
  CountSecondRun([&] {
    for (bool banding : {true, false}) {
      SCOPED_TRACE(banding ? "banding" : "plane mode");
      DriverDevmode dm = DefaultDevmode(kColor);
      if (banding) dm.wColorFlags |= COLORFLAG_MULTI_COLOR_ROP;
      HDC hdc = CreateDc(kColor, &dm.dm);
      ASSERT_NE(hdc, nullptr);
      DOCINFOW di{};
      di.cbSize = sizeof di;
      for (int doc = 0; doc < 2; ++doc) {
        EXPECT_GT(StartDocW(hdc, &di), 0);
        EXPECT_GT(StartPage(hdc), 0);
        EXPECT_GT(EndPage(hdc), 0);
        EXPECT_GT(EndDoc(hdc), 0);
        for (int code : {11043, 11040, 11072})
          EXPECT_EQ(ExtEscape(hdc, code, int(blob.size()), reinterpret_cast<LPCSTR>(blob.data()), 0, nullptr),
                    1)
              << code;
      }
      EXPECT_TRUE(DeleteDC(hdc));
    }
  });
}

// An overlay sent on a DC that never starts a document goes with the DC.
TEST_F(LifecycleTest, OverlayWithoutADocumentLeavesNothing) {
  // 8 x 2 pixels of 1 bit: header, two palette entries, two 4-byte rows.
  std::vector<BYTE> dib(40 + 8 + 8, 0xA5);
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = 8;
  h.biHeight = 2;
  h.biPlanes = 1;
  h.biBitCount = 1;
  memcpy(dib.data(), &h, sizeof h);
  CountSecondRun([&] {
    for (bool banding : {true, false}) {
      DriverDevmode dm = DefaultDevmode(kColor);
      if (banding) dm.wColorFlags |= COLORFLAG_MULTI_COLOR_ROP;
      HDC hdc = CreateDc(kColor, &dm.dm);
      ASSERT_NE(hdc, nullptr);
      EXPECT_EQ(ExtEscape(hdc, 11050, int(dib.size()), reinterpret_cast<LPCSTR>(dib.data()), 0, nullptr), 1);
      EXPECT_TRUE(DeleteDC(hdc));
    }
  });
}

// A document needs its compression module even when "DrvComp" turns the
// coding off: without it the document does not start, in either mode.
TEST_F(LifecycleTest, DocumentWithoutItsCompressionModuleDoesNotStart) {
  std::u16string name = PrinterOf(kColor);
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &access));
  std::u16string module = u"NOSUCHCM.DLL";
  ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"CompressModule3"), REG_SZ,
                            reinterpret_cast<LPBYTE>(module.data()), DWORD((module.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
  // What a failed start made is released too.
  CountSecondRun([&] {
    for (DWORD compress : {0u, 1u}) {
      ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"DrvComp"), REG_DWORD,
                                reinterpret_cast<LPBYTE>(&compress), sizeof compress),
                DWORD(ERROR_SUCCESS));
      for (bool banding : {true, false}) {
        SCOPED_TRACE(std::string("DrvComp ") + (compress ? "1 " : "0 ") +
                     (banding ? "banding" : "plane mode"));
        DriverDevmode dm = DefaultDevmode(kColor);
        if (banding) dm.wColorFlags |= COLORFLAG_MULTI_COLOR_ROP;
        HDC hdc = CreateDc(kColor, &dm.dm);
        ASSERT_NE(hdc, nullptr);
        DOCINFOW di{};
        di.cbSize = sizeof di;
        EXPECT_LE(StartDocW(hdc, &di), 0);
        EXPECT_TRUE(DeleteDC(hdc));
      }
    }
  });
  ClosePrinter(printer);
}

}  // namespace
}  // namespace enable_test
