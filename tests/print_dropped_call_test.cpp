// A page holding a call that draws nothing (an empty or wholly clipped-away
// text or stretch) or one the driver refuses (a ROP the page planes cannot
// draw) still prints, in the banding and in the plane mode, with the rest
// of its drawing.
#include <algorithm>

#include "gdi_page_print.h"

namespace e2e {
namespace {

// The calls in kCalls are placed clear of this box: they start at 400 or beyond, or clip to
// 100..150. Its ink must therefore match on every page.
const RECT kBlack{200, 300, 260, 340};

void BlackBox(HDC hdc) {
  FillRect(hdc, &kBlack, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

void TextWith(HDC hdc, UINT options, const RECT& r, const char16_t* text) {
  LOGFONTW lf{};
  lf.lfHeight = -40;
  std::u16string face = u"Helvetica";
  // copy writes no terminator; the zeroed LOGFONTW supplies it.
  face.copy(lf.lfFaceName, face.size());
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(hdc, font);
  ExtTextOutW(hdc, 400, 500, options, &r, text, UINT(std::char_traits<char16_t>::length(text)), nullptr);
  // The font has to leave the DC before it can be deleted.
  SelectObject(hdc, old);
  DeleteObject(font);
}

const struct {
  const char* name;
  void (*draw)(HDC);
} kCalls[] = {
    {"text clipped to an empty rectangle",
     [](HDC hdc) {
       TextWith(hdc, ETO_CLIPPED, RECT{450, 510, 450, 510}, u"Clipped");
     }},
    {"text with an empty opaque rectangle",
     [](HDC hdc) {
       // Left equals right, so there is no background to fill, but without ETO_CLIPPED the
       // rectangle does not bound the glyphs.
       TextWith(hdc, ETO_OPAQUE, RECT{450, 510, 450, 560}, u"Opaque");
     }},
    {"text wholly outside its clip rectangle",
     [](HDC hdc) {
       TextWith(hdc, ETO_CLIPPED, RECT{100, 100, 150, 150}, u"Outside");
     }},
    {"stretch to no area",
     [](HDC hdc) {
       BITMAPINFOHEADER h{};
       h.biSize = sizeof h;
       h.biWidth = 2;
       h.biHeight = 2;
       h.biPlanes = 1;
       h.biBitCount = 24;
       // A row of two 24-bit pixels takes 6 bytes, padded to 8, so two rows need 16.
       const unsigned char bits[16] = {};
       StretchDIBits(hdc, 400, 400, 0, 0, 0, 0, 2, 2, bits, reinterpret_cast<const BITMAPINFO*>(&h),
                     DIB_RGB_COLORS, SRCCOPY);
     }},
    {"a ROP the page planes do not draw",
     [](HDC hdc) {
       const BYTE bits[4 * 8] = {0x0F, 0, 0, 0, 0xF0, 0, 0, 0, 0x0F, 0, 0, 0, 0xF0, 0, 0, 0,
                                 0x0F, 0, 0, 0, 0xF0, 0, 0, 0, 0x0F, 0, 0, 0, 0xF0, 0, 0, 0};
       HBITMAP bm = CreateBitmap(8, 8, 1, 1, bits);
       HDC mem = CreateCompatibleDC(hdc);
       SelectObject(mem, bm);
       // MERGECOPY ANDs the source with the brush selected in the destination, so the result
       // depends on more than the source bitmap.
       BitBlt(hdc, 400, 400, 8, 8, mem, 0, 0, MERGECOPY);
       DeleteDC(mem);
       DeleteObject(bm);
     }},
};

class PrintDroppedCallTest : public GdiPagePrintTest {};

TEST_F(PrintDroppedCallTest, PageWithACallThatDrawsNothingStillPrints) {
  SetPrinterDword(u"DrvComp", 0);
  for (bool planes : {false, true}) {
    SCOPED_TRACE(planes ? "plane mode" : "banding mode");
    // The box alone first, then the box and each call.
    std::vector<GdiPagePrintTest::DrawFn> pages = {BlackBox};
    // Page 0 holds the box alone, so kCalls[i] is on page i + 1. Capturing c by reference is sound
    // because it names an element of a static array.
    for (const auto& c : kCalls)
      pages.push_back([&c](HDC hdc) {
        BlackBox(hdc);
        c.draw(hdc);
      });
    jobreader::Job job;
    std::vector<int> ended;
    ASSERT_TRUE(PrintDrawn(Devmode(planes, -2), pages, &job, &ended));
    ASSERT_EQ(ended.size(), pages.size());
    ASSERT_EQ(job.pages.size(), pages.size());
    // Two pixels come off each side, leaving 202..258 by 302..338, so edge pixels do not affect
    // the mean.
    const RECTL box{kBlack.left + 2, kBlack.top + 2, kBlack.right - 2, kBlack.bottom - 2};
    double boxInk = 0;
    // Black may be printed in any of the planes, so the strongest one counts. Without this check,
    // blank pages would compare equal and pass.
    for (int p = 0; p < 4; ++p) boxInk = std::max(boxInk, PlaneCoverage(job.pages[0].planes[p], box));
    EXPECT_GT(boxInk, 0.9);
    for (size_t i = 0; i < std::size(kCalls); ++i) {
      SCOPED_TRACE(kCalls[i].name);
      EXPECT_GT(ended[i + 1], 0);
      // Exact equality of doubles works here: identical pixels are summed in the same order and
      // divided by the same count.
      for (int p = 0; p < 4; ++p)
        EXPECT_EQ(PlaneCoverage(job.pages[i + 1].planes[p], box), PlaneCoverage(job.pages[0].planes[p], box))
            << "CMYK"[p];
    }
  }
}

}  // namespace
}  // namespace e2e
