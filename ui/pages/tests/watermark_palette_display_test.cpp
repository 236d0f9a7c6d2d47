// The watermark preview on a 256-colour palette display: a colour the
// display lacks gets a palette of the display's size made from the system
// palette with the colour in its middle entry, realized so the system
// palette takes it; a colour the display has needs none.
#include <memory>

#include "layout_preview_canvas.h"
#include "pages_fixture.h"
#include "platform/internal/gdi_ui_host.h"
#include "ui_pages/control_classes.h"
#include "ui_pages/watermark_preview.h"

namespace pagestest {
namespace {

constexpr int kSide = 216;
const RECT kPage{37, 8, 178, 208};

int InkCount(const Surface& s, COLORREF colour) {
  int n = 0;
  for (int y = kPage.top; y < kPage.bottom; ++y)
    for (int x = kPage.left; x < kPage.right; ++x) n += s.At(x, y) == colour;
  return n;
}

COLORREF SystemEntry(UINT index) {
  HDC screen = GetDC(nullptr);
  PALETTEENTRY e{};
  UINT got = GetSystemPaletteEntries(screen, index, 1, &e);
  ReleaseDC(nullptr, screen);
  return got == 1 ? RGB(e.peRed, e.peGreen, e.peBlue) : CLR_INVALID;
}

class WatermarkPaletteTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    if (HasFatalFailure()) return;
    plat::gdi::SetPaletteDisplay(true);
    palettesBefore_ = plat::gdi::LiveUiGdiObjects().palettes;
    view_ = std::make_unique<PreviewWindow>(WatermarkProc, u"WatermarkPaletteTest", kSide, kSide);
    ASSERT_NE(view_->hwnd(), nullptr);
    LOGFONTW lf{};
    lf.lfWeight = FW_BOLD;
    Send(WMKM_SETPAGESIZE, 0, MAKELPARAM(2100, 2970));
    Send(WMKM_SETLOGFONT, 0, LPARAM(&lf));
    Send(WMKM_SETSIZE, 0, 300);
    Send(WMKM_SETTEXT, 0, LPARAM(u"DRAFT"));
    Send(WMKM_SETKIND, 0, 3);
  }
  void TearDown() override {
    view_.reset();
    EXPECT_EQ(plat::gdi::LiveUiGdiObjects().palettes, palettesBefore_)
        << "the preview's palette goes with it";
    plat::gdi::SetPaletteDisplay(false);
    PagesTest::TearDown();
  }
  LRESULT Send(UINT msg, WPARAM wp, LPARAM lp) { return view_->Send(msg, wp, lp); }
  HPALETTE OwnPalette() {
    auto* s = static_cast<WatermarkPreviewState*>(LockControlState(view_->hwnd()));
    HPALETTE h = s ? s->hPalette : nullptr;
    UnlockControlState(view_->hwnd());
    return h;
  }

  std::unique_ptr<PreviewWindow> view_;
  size_t palettesBefore_ = 0;
};

TEST_F(WatermarkPaletteTest, AColourTheDisplayLacksGetsItsOwnPaletteEntry) {
  const COLORREF wanted = RGB(200, 0, 0);  // nearest static colour: red
  Send(WMKM_SETCOLOR, 0, LPARAM(wanted));
  EXPECT_EQ(OwnPalette(), nullptr);
  EXPECT_GT(InkCount(view_->Paint(), wanted), 50);
  HPALETTE pal = OwnPalette();
  ASSERT_NE(pal, nullptr);
  // The display's 256 entries: the static colours where the system has
  // them, the colour reserved in entry 128.
  ASSERT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 256u);
  PALETTEENTRY e[256]{};
  GetPaletteEntries(pal, 0, 256, e);
  EXPECT_EQ(RGB(e[128].peRed, e[128].peGreen, e[128].peBlue), wanted);
  EXPECT_EQ(e[128].peFlags, PC_RESERVED);
  EXPECT_EQ(RGB(e[7].peRed, e[7].peGreen, e[7].peBlue), RGB(192, 192, 192));
  EXPECT_EQ(RGB(e[255].peRed, e[255].peGreen, e[255].peBlue), RGB(255, 255, 255));
  // Realized: the first free system entry holds the colour now.
  EXPECT_EQ(SystemEntry(10), wanted);
  EXPECT_EQ(SystemEntry(11), RGB(0, 0, 0));
  // Asking again changes nothing and answers the colour.
  EXPECT_EQ(COLORREF(Send(WMKM_REALIZEPALETTE, 0, 0)), wanted);
  EXPECT_EQ(OwnPalette(), pal);
  EXPECT_EQ(SystemEntry(11), RGB(0, 0, 0));
}

TEST_F(WatermarkPaletteTest, ANewColourReplacesThePalette) {
  Send(WMKM_SETCOLOR, 0, LPARAM(RGB(200, 0, 0)));
  view_->Paint();
  ASSERT_NE(OwnPalette(), nullptr);
  const COLORREF next = RGB(0, 0, 200);
  Send(WMKM_SETCOLOR, 0, LPARAM(next));
  EXPECT_EQ(OwnPalette(), nullptr);
  EXPECT_EQ(plat::gdi::LiveUiGdiObjects().palettes, palettesBefore_);
  EXPECT_GT(InkCount(view_->Paint(), next), 50);
  EXPECT_NE(OwnPalette(), nullptr);
  EXPECT_EQ(SystemEntry(11), next);
}

TEST_F(WatermarkPaletteTest, AColourTheDisplayHasNeedsNoPalette) {
  const COLORREF red = RGB(255, 0, 0);  // a static colour
  Send(WMKM_SETCOLOR, 0, LPARAM(red));
  EXPECT_GT(InkCount(view_->Paint(), red), 50);
  EXPECT_EQ(OwnPalette(), nullptr);
  EXPECT_EQ(SystemEntry(10), RGB(0, 0, 0));
}

}  // namespace
}  // namespace pagestest
