// The override overlay on two-bit output, printed end to end in both
// rendering modes: each page must equal the same page printed without the
// overlay with the overlay ORed in, the overlay halftoned by the model with
// the two-bit screens at the sheet's top left.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/internal/host.h"
#include "print_fixture.h"
#include "render_core/halftone.h"
#include "road_model.h"

namespace e2e {
namespace {

// Reads one pixel's level from a packed model plane, the leftmost pixel in the highest bits of its
// byte. An empty plane or a pixel outside the model counts as no ink. At two bits, x = 5 lies in
// byte 1 and is shifted down by 6 - 2 * 1 = 4.
unsigned ModelLevel(const ModelPlanes& m, int p, uint32_t x, uint32_t y) {
  if (m.plane[p].empty() || x >= m.cx || y >= m.lines) return 0;
  const uint8_t* row = m.plane[p].data() + size_t(y) * m.stride;
  return m.bits == 1 ? (row[x >> 3] >> (7 - (x & 7))) & 1u : (row[x >> 2] >> (6 - 2 * (x & 3))) & 3u;
}

class PrintOverlayTest : public PrintTest {
 protected:
  // Truncating drops whatever an earlier pass left. The temporary stream closes at the end of its
  // statement, so the file is complete before the next print starts.
  void WriteOverlay(const std::vector<uint8_t>& bmp) {
    std::string host;
    ASSERT_TRUE(plat::MapPath(u"C:\\_OVERLAY.BMP", host));
    std::ofstream(host, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
  }
  // A missing file is no error here: remove then just returns false, so this may run before the
  // first overlay is written.
  void RemoveOverlay() {
    std::string host;
    ASSERT_TRUE(plat::MapPath(u"C:\\_OVERLAY.BMP", host));
    std::filesystem::remove(host);
  }
};

TEST_F(PrintOverlayTest, TwoBitPagesCarryTheOverlayInBothModes) {
  const ModelPage::Picture logo = MakePicture(0, 0, 301, 203, 17);
  const std::vector<uint8_t> bmp = BmpFile(logo);
  BITMAPINFOHEADER bih;
  // The info header follows the 14-byte file header. It is copied out because that offset is not
  // aligned for the struct; its 40 bytes end at 54, where the pixels passed to the model begin.
  std::memcpy(&bih, bmp.data() + 14, sizeof bih);
  // Ink of its own away from the overlay, so that the overlay is seen to
  // be ORed in and not to replace the page.
  const std::string page =
      WritePage("overlaid.json", R"({"page": {"width_pt": 595, "height_pt": 842}, "ops": [
      {"op": "fill_rect", "x": 300, "y": 500, "w": 120, "h": 80, "rgb": [0.2, 0.4, 0.8]},
      {"op": "fill_rect", "x": 20, "y": 790, "w": 30, "h": 30, "rgb": [0.9, 0.1, 0.1]}]})");
  std::string error;
  ColorPath color;
  ASSERT_TRUE(color.Load(installed_.driverFolder, {false, true, false}, &error)) << error;
  Screens screens;
  MakeScreens(g_htsColor2bpp, color.tone, &screens);

  for (bool jbig : {false, true}) {
    SetPrinterDword(u"DrvComp", jbig ? 1 : 0);
    for (bool banding : {true, false}) {
      SCOPED_TRACE(std::string(banding ? "banding" : "plane mode") + (jbig ? " jbig" : " raw"));
      DriverDevmode dm = BandingDevmode();
      dm.dm.dmFields |= DM_PRINTQUALITY;
      dm.dm.dmPrintQuality = -4;  // two bits a pixel
      dm.UDUiQuality = -4;
      if (!banding) dm.wColorFlags &= WORD(~COLORFLAG_MULTI_COLOR_ROP);
      // The reference print needs the overlay gone, also one left by a run that stopped early.
      // Both prints share one devmode, so only the overlay differs.
      RemoveOverlay();
      jobreader::Job plain = Read(Print({page}, dm));
      WriteOverlay(bmp);
      jobreader::Job overlaid = Read(Print({page}, dm));
      RemoveOverlay();
      ASSERT_EQ(plain.pages.size(), 1u);
      ASSERT_EQ(overlaid.pages.size(), 1u);
      const jobreader::Plane& k = overlaid.pages[0].planes[3];
      ASSERT_TRUE(k.present);
      ASSERT_EQ(k.bitsPerPixel, 2u);

      ModelPlanes model;
      model.cx = k.width, model.lines = k.lines, model.bits = 2;
      // Rounds up to whole bytes: 5 pixels take 10 bits, (10 + 7) / 8 = 2 bytes.
      model.stride = (model.cx * 2 + 7) / 8;
      for (auto& p : model.plane) p.assign(size_t(model.stride) * model.lines, 0);
      ASSERT_NE(OverlayDib(color, &bih, bmp.data() + 54, 0, 0, screens, false, &model) & COLORCONV_OK, 0u);

      size_t overlayInk = 0;
      for (int p = 0; p < 4; ++p) {
        const jobreader::Plane& got = overlaid.pages[0].planes[p];
        const jobreader::Plane& base = plain.pages[0].planes[p];
        size_t wrong = 0;
        std::string first;
        for (uint32_t y = 0; y < k.lines; ++y)
          for (uint32_t x = 0; x < k.width; ++x) {
            const unsigned o = ModelLevel(model, p, x, y);
            overlayInk += o != 0;
            // ORing works on the level's bits: page level 1 under overlay level 2 gives 3, while 1
            // and 1 stay 1.
            const unsigned want = Level(base, x, y) | o;
            const unsigned have = Level(got, x, y);
            if (have != want && wrong++ == 0)
              first = std::to_string(x) + ", " + std::to_string(y) + ": " + std::to_string(have) + " for " +
                      std::to_string(want);
          }
        EXPECT_EQ(wrong, 0u) << "plane "
                             << "CMYK"[p] << " first at " << first;
      }
      // Without this, a model with no ink would match a print that lacks the overlay. The count
      // runs over all four planes and must exceed 301 * 203 / 4 = 15275.
      EXPECT_GT(overlayInk, size_t(logo.w) * size_t(logo.h) / 4) << "the overlay inks the page";
    }
  }
}

}  // namespace
}  // namespace e2e
