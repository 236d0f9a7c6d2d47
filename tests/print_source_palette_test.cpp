// A one-bit bitmap drawn on a colour page takes the DC's text colour for
// its 0 bits and the background colour for its 1 bits. Printed end to end
// in the banding mode and in the plane mode (one and two bits a pixel), the
// text colour keeps its own inks: red prints magenta and yellow, blue cyan
// and magenta; the background (white) prints nothing.
#include "gdi_page_print.h"

namespace e2e {
namespace {

constexpr int kW = 96, kH = 40;
constexpr LONG kX = 301;

// 0 bits on the left half, 1 bits on the right half, at (kX, top).
void DrawHalves(HDC hdc, LONG top, COLORREF text) {
  const int stride = (kW + 15) / 16 * 2;
  std::vector<BYTE> bits(size_t(stride) * kH, 0);
  for (int y = 0; y < kH; ++y)
    for (int x = kW / 2; x < kW; ++x) bits[size_t(y) * stride + size_t(x / 8)] |= BYTE(0x80 >> (x % 8));
  HBITMAP bm = CreateBitmap(kW, kH, 1, 1, bits.data());
  HDC mem = CreateCompatibleDC(hdc);
  SelectObject(mem, bm);
  SetTextColor(hdc, text);
  SetBkColor(hdc, RGB(255, 255, 255));
  EXPECT_TRUE(BitBlt(hdc, kX, top, kW, kH, mem, 0, 0, SRCCOPY));
  DeleteDC(mem);
  DeleteObject(bm);
}

const struct {
  const char* name;
  COLORREF text;
  LONG y;
  bool ink[3];  // cyan, magenta, yellow
} kColours[] = {
    {"red", RGB(255, 0, 0), 403, {false, true, true}},
    {"blue", RGB(0, 0, 255), 503, {true, true, false}},
};

void DrawEveryColour(HDC hdc) {
  for (const auto& colour : kColours) DrawHalves(hdc, colour.y, colour.text);
}

class PrintSourcePaletteTest : public GdiPagePrintTest {};

TEST_F(PrintSourcePaletteTest, TextColourOfOneBitBitmapKeepsItsInks) {
  SetPrinterDword(u"DrvComp", 0);
  for (const Road& road : kRoads) {
    SCOPED_TRACE(road.name);
    jobreader::Job job;
    ASSERT_TRUE(PrintDrawn(Devmode(road.planes, road.quality), {DrawEveryColour}, &job));
    ASSERT_EQ(job.pages.size(), 1u);
    const jobreader::Page& page = job.pages[0];
    ASSERT_EQ(page.planeCount, 4u);
    for (const auto& colour : kColours) {
      SCOPED_TRACE(colour.name);
      const RECTL text{kX + 2, colour.y + 2, kX + kW / 2 - 2, colour.y + kH - 2};
      const RECTL paper{kX + kW / 2 + 2, colour.y + 2, kX + kW - 2, colour.y + kH - 2};
      for (int p = 0; p < 3; ++p) {
        const double got = PlaneCoverage(page.planes[p], text);
        if (colour.ink[p]) {
          EXPECT_GT(got, 0.5) << "CMY"[p];
        } else {
          EXPECT_LT(got, 0.1) << "CMY"[p];
        }
      }
      for (int p = 0; p < 4; ++p) EXPECT_EQ(PlaneCoverage(page.planes[p], paper), 0.0) << "CMYK"[p];
    }
  }
}

}  // namespace
}  // namespace e2e
