// The overlay through the installed colour conversion module: placements
// that start left of the sheet and inside a byte, at 600 and 300 dpi, in
// colour and monochrome, compared with a plain model of the module's NULL
// transform (C, M, Y = 255 - R, G, B; K the smallest; gray K = 255 - Y)
// and a flat threshold of 127.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "overlay_test_support.h"
#include "platform/internal/loader_hooks.h"
#include "platform_testing/driver_fixture.h"
#include "render_core/driver_entry.h"
#include "render_core/outside_modules.h"
#include "render_core/overlay.h"

namespace {

using namespace overlay_test;

// Forty-eight one-bit dots fill six bytes, so kWidth and kLine must change together; the check
// finds a dot's byte as Y * kLine + X / 8.
constexpr LONG kWidth = 48, kLines = 20, kLine = 6;

class OverlayModuleTest : public plat_testing::DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    std::u16string name = kPrinterName;
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &d));
    // The full path of the driver file goes into the global g_wszDriverPath before the colour
    // module is loaded by its bare name; TearDown empties it again, since it outlives the test.
    std::u16string path = installed_.driverFolder + u"\\VRDX_UM.DLL";
    lstrcpynW(g_wszDriverPath, path.c_str(), MAX_PATH);
    pdev_ = std::make_unique<DriverPdev>();
    pdev_->hPrinter = printer_;
    std::u16string value = u"ColorModule3", module = u"VRDXCMSU.DLL";
    // The size counts bytes and includes the terminating zero that REG_SZ data carries: 12
    // characters give (12 + 1) * 2 = 26. The value has to be stored before ReadPrinterDataSettings
    // runs below.
    ASSERT_EQ(SetPrinterDataW(printer_, value.data(), REG_SZ, reinterpret_cast<LPBYTE>(module.data()),
                              DWORD((module.size() + 1) * 2)),
              DWORD(ERROR_SUCCESS));
    ReadPrinterDataSettings(pdev_.get());
    pdev_->devmode.wColorMode = 1;
    ASSERT_TRUE(LoadColorModule(pdev_.get()));
    pdev_->devmode.dm.dmYResolution = 600;
    pdev_->cRasterWidth = kWidth;
    pdev_->cRasterLines = kLines;
    pdev_->cbPlaneLine = kLine;
    // Each screen is a single cell whose pointer refers to threshold_, so a dot depends on its own
    // level alone and Ink can predict it without knowing the position.
    for (HalftoneSet* set : {&pdev_->htColor, &pdev_->htMono})
      for (HalftoneScreen& s : set->screen) s = {1, 1, 0, 0, 1, 0, &threshold_, nullptr, 0, 0};
  }
  void TearDown() override {
    ReleaseOverlay(pdev_.get());
    if (pdev_->pOverlayDib) GlobalFree(pdev_->pOverlayDib);
    UnloadColorModule(pdev_.get());
    PlatLoaderResetHooks();
    g_wszDriverPath[0] = 0;
    if (printer_) ClosePrinter(printer_);
  }
  // Copies the DIB into GlobalAlloc memory because TearDown releases it with GlobalFree. Call it
  // once per test, as a second call would replace the pointer without freeing the first block.
  void Store(const std::vector<BYTE>& dib) {
    pdev_->pOverlayDib = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, dib.size()));
    memcpy(pdev_->pOverlayDib, dib.data(), dib.size());
  }

  BYTE threshold_ = 127;
  HANDLE printer_ = nullptr;
  std::unique_ptr<DriverPdev> pdev_;
};

// The dot expected for one pixel; planes run 0 to 3 as C, M, Y, K. The gray weights add up to 256,
// so white stays 255. Red (0xFF0000) inks M and Y in colour, while in gray its luminance is 76 and
// K = 179 exceeds 127. 0x606060 gives level 159 and inks all four planes.
bool Ink(uint32_t rgb, int plane, bool gray) {
  const int r = rgb >> 16 & 255, g = rgb >> 8 & 255, b = rgb & 255;
  if (gray) return plane == 3 && 255 - ((77 * r + 151 * g + 28 * b) >> 8) > 127;
  const int lv[4] = {255 - r, 255 - g, 255 - b, std::min(255 - r, std::min(255 - g, 255 - b))};
  return lv[plane] > 127;
}

TEST_F(OverlayModuleTest, MatchesThePlainModel) {
  // 14 x 5: black, red, grey and white in a lopsided pattern.
  const uint32_t colours[4] = {0x000000, 0xFF0000, 0x606060, 0xFFFFFF};
  std::vector<uint32_t> pix(14 * 5);
  // The extra step after column 9 breaks the repeat of four: in row 0, column 9 is red and column
  // 10 is white where grey would follow. A placement that is off by four columns therefore shows
  // up.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 14; ++x) pix[size_t(y * 14 + x)] = colours[(x + 3 * y + (x > 9)) % 4];
  Store(MakeDib(24, 14, 5, pix));
  // Offsets are in 600 dpi dots and are halved at 300 dpi, as is the bitmap: 14 x 5 becomes 7 x 2.
  // On the back they count from the opposite corner: 48 - 39 - 14 = -5 and 20 - 1 - 5 = 14. At 300
  // dpi, 90 becomes 45 and 48 - 45 - 7 = -4.
  const struct {
    const char* name;
    LONG xOverlay, yOverlay;
    bool back, half, mono;
    LONG x, y, w, h;  // expected placement on the sheet
  } cases[] = {
      {"x 13", 13, 2, false, false, false, 13, 2, 14, 5},
      {"mirrored to x -5", 39, 1, true, false, false, -5, 14, 14, 5},
      {"left of the sheet", -9, 0, false, false, false, -9, 0, 14, 5},
      {"300 dpi", 26, 4, false, true, false, 13, 2, 7, 2},
      {"300 dpi mirrored", 90, 4, true, true, false, -4, 16, 7, 2},
      {"monochrome", 3, 15, false, false, true, 3, 15, 14, 5},
  };
  for (const auto& c : cases) {
    // Drops what the previous case prepared, as side, resolution and colour mode change below; the
    // DIB stored above serves every case.
    ReleaseOverlay(pdev_.get());
    pdev_->xOverlay = c.xOverlay;
    pdev_->yOverlay = c.yOverlay;
    pdev_->dwDuplexSide = c.back ? DUPLEX_SIDE_BACK : 0;
    pdev_->devmode.dm.dmDuplex = 2;
    pdev_->devmode.dm.dmYResolution = c.half ? 300 : 600;
    pdev_->devmode.wColorMode = c.mono ? 0 : 1;
    std::vector<BYTE> planes[4];
    BYTE* targets[4];
    for (int p = 0; p < 4; ++p) {
      planes[p].assign(size_t(kLines * kLine), 0);
      targets[p] = planes[p].data();
    }
    ASSERT_TRUE(OverlayBand(pdev_.get(), 0, kLines, kWidth, targets)) << c.name;
    for (int p = 0; p < 4; ++p)
      for (LONG Y = 0; Y < kLines; ++Y)
        for (LONG X = 0; X < kWidth; ++X) {
          // Dots outside the placement must stay clear. With x = -9, sheet column 0 shows bitmap
          // column 9.
          bool want = false;
          LONG ox = X - c.x, oy = Y - c.y;
          if (ox >= 0 && ox < c.w && oy >= 0 && oy < c.h) {
            if (c.back) ox = c.w - 1 - ox, oy = c.h - 1 - oy;
            // The bitmap is turned first, then sampled at pixel centres.
            LONG sx = c.half ? 2 * ox + 1 : ox, sy = c.half ? 2 * oy + 1 : oy;
            // Takes back the turn made above, samples in the turned bitmap, then maps to the
            // stored one. For sheet column 0 at x = -4, ox is 2 here, so sx = 13 - (2 * 4 + 1) =
            // 4; sampling before turning would give 5.
            if (c.back && c.half) sx = 13 - (2 * (c.w - 1 - ox) + 1), sy = 4 - (2 * (c.h - 1 - oy) + 1);
            want = Ink(pix[size_t(sy * 14 + sx)], p, c.mono);
          }
          // The leftmost dot is the top bit: X = 13 is mask 0x04 in byte 1.
          const bool got = planes[p][size_t(Y * kLine + X / 8)] & (0x80 >> (X % 8));
          ASSERT_EQ(got, want) << c.name << " plane " << p << " at " << X << "," << Y;
        }
  }
}

}  // namespace
