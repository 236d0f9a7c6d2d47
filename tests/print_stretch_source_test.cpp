// StretchDIBits printed end to end in the banding mode and in the plane
// mode (one and two bits a pixel): at 1:1 on a blank landscape page SRCAND
// prints exactly what SRCCOPY prints, and a source rectangle wholly off its
// picture prints nothing.
#include <algorithm>

#include "gdi_page_print.h"

namespace e2e {
namespace {

// A top-down 24-bit DIB of a colour picture.
struct Dib {
  BITMAPINFO bmi{};
  std::vector<uint8_t> bits;
  Dib(int w, int h, uint32_t seed) {
    const ModelPage::Picture pic = MakePicture(0, 0, w, h, seed);
    const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
    bits.assign(stride * size_t(h), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c)
          bits[size_t(y) * stride + size_t(x) * 3 + size_t(c)] =
              pic.rgb[(size_t(y) * w + x) * 3 + size_t(2 - c)];
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
  }
  int Stretch(HDC hdc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, DWORD rop) const {
    return StretchDIBits(hdc, x, y, w, h, sx, sy, sw, sh, bits.data(), &bmi, DIB_RGB_COLORS, rop);
  }
};

DriverDevmode Landscape(DriverDevmode dm) {
  dm.dm.dmFields |= DM_ORIENTATION;
  dm.dm.dmOrientation = DMORIENT_LANDSCAPE;
  return dm;
}

// Plane pixels (one or two bits) that differ between two printed planes;
// bytes are compared first, the pixels of differing bytes counted.
size_t DifferentPixels(const jobreader::Plane& a, const jobreader::Plane& b) {
  const uint32_t width = std::max(a.width, b.width), lines = std::max(a.lines, b.lines);
  const uint32_t perByte = 8 / std::max(1u, a.bitsPerPixel);
  auto byteAt = [](const jobreader::Plane& p, uint32_t y, uint32_t i) -> uint8_t {
    if (!p.present || p.blank || y >= p.lines || i >= p.stride) return 0;
    return p.bits[size_t(y) * p.stride + i];
  };
  size_t n = 0;
  for (uint32_t y = 0; y < lines; ++y)
    for (uint32_t i = 0; i * perByte < width; ++i) {
      if (byteAt(a, y, i) == byteAt(b, y, i)) continue;
      for (uint32_t x = i * perByte; x < (i + 1) * perByte; ++x) n += Level(a, x, y) != Level(b, x, y);
    }
  return n;
}

// Bytes of a printed plane that hold ink.
size_t InkBytes(const jobreader::Plane& p) {
  if (!p.present || p.blank) return 0;
  return size_t(std::count_if(p.bits.begin(), p.bits.end(), [](uint8_t v) { return v != 0; }));
}

class PrintStretchSourceTest : public GdiPagePrintTest {};

TEST_F(PrintStretchSourceTest, SrcAndOnBlankLandscapePagePrintsAsSrcCopy) {
  SetPrinterDword(u"DrvComp", 0);
  const Dib dib(211, 137, 5);
  auto page = [&](DWORD rop) {
    return
        [&dib, rop](HDC hdc) { EXPECT_EQ(dib.Stretch(hdc, 301, 203, 211, 137, 0, 0, 211, 137, rop), 137); };
  };
  for (const Road& road : kRoads) {
    SCOPED_TRACE(road.name);
    jobreader::Job job;
    ASSERT_TRUE(
        PrintDrawn(Landscape(Devmode(road.planes, road.quality)), {page(SRCCOPY), page(SRCAND)}, &job));
    ASSERT_EQ(job.pages.size(), 2u);
    size_t ink = 0;
    for (int p = 0; p < 4; ++p) {
      EXPECT_EQ(DifferentPixels(job.pages[0].planes[p], job.pages[1].planes[p]), 0u) << "CMYK"[p];
      ink += InkBytes(job.pages[0].planes[p]);
    }
    EXPECT_GT(ink, 0u);
  }
}

// A 4 x 4 picture stretched to 300 x 300 from a source rectangle beside,
// above, below or far off it prints nothing; from its own pixels it inks.
TEST_F(PrintStretchSourceTest, SourceWhollyOffThePicturePrintsNothing) {
  SetPrinterDword(u"DrvComp", 0);
  const Dib dib(4, 4, 9);
  // One page a source rectangle.
  static const struct {
    const char* name;
    int sx, sy;
    bool inks;
  } sources[] = {
      {"inside", 0, 0, true},       {"right of it", 4, 0, false}, {"below it", 0, 4, false},
      {"left of it", -4, 0, false}, {"above it", 0, -4, false},   {"far off", 1000, 1000, false},
  };
  std::vector<DrawFn> pages;
  for (const auto& s : sources)
    pages.push_back([&dib, &s](HDC hdc) { dib.Stretch(hdc, 400, 500, 300, 300, s.sx, s.sy, 4, 4, SRCCOPY); });
  for (const Road& road : kRoads) {
    SCOPED_TRACE(road.name);
    jobreader::Job job;
    ASSERT_TRUE(PrintDrawn(Devmode(road.planes, road.quality), pages, &job));
    ASSERT_EQ(job.pages.size(), std::size(sources));
    for (size_t i = 0; i < std::size(sources); ++i) {
      size_t ink = 0;
      for (int p = 0; p < 4; ++p) ink += InkBytes(job.pages[i].planes[p]);
      if (sources[i].inks) {
        EXPECT_GT(ink, 0u) << sources[i].name;
      } else {
        EXPECT_EQ(ink, 0u) << sources[i].name;
      }
    }
  }
}

}  // namespace
}  // namespace e2e
