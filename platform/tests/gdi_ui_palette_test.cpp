// The display's palette: a true-colour screen shows every colour as asked
// and has no system palette; a palette display (set by the test) has the
// 20 static colours at both ends of its 256 entries, fills the middle as
// palettes are realized, and shows a colour as its nearest entry.
#include <gtest/gtest.h>

#include <vector>

#include "platform/internal/gdi_ui_host.h"
#include "platform/windows.h"

namespace {

// A memory DC of the screen; the display reset to true colour afterwards.
class PaletteTest : public ::testing::Test {
 protected:
  void SetUp() override { dc_ = CreateCompatibleDC(nullptr); }
  void TearDown() override {
    DeleteDC(dc_);
    plat::gdi::SetPaletteDisplay(false);
    EXPECT_EQ(plat::gdi::LiveUiGdiObjects().palettes, 0u);
  }
  HPALETTE MakePalette(const std::vector<PALETTEENTRY>& entries) {
    std::vector<BYTE> bytes(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(bytes.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = WORD(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) lp->palPalEntry[i] = entries[i];
    return CreatePalette(lp);
  }
  HDC dc_ = nullptr;
};

COLORREF Rgb(const PALETTEENTRY& e) {
  return RGB(e.peRed, e.peGreen, e.peBlue);
}

TEST_F(PaletteTest, ATrueColourScreenShowsColoursAsAskedAndHasNoSystemPalette) {
  EXPECT_EQ(GetDeviceCaps(dc_, RASTERCAPS) & RC_PALETTE, 0);
  EXPECT_EQ(GetDeviceCaps(dc_, SIZEPALETTE), 0);
  PALETTEENTRY e[4]{};
  EXPECT_EQ(GetSystemPaletteEntries(dc_, 0, 4, e), 0u);
  EXPECT_EQ(GetNearestColor(dc_, RGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_EQ(GetNearestColor(dc_, PALETTERGB(200, 100, 50)), RGB(200, 100, 50));
  // Palette indices go through the DC's palette: entry 7 of the default
  // palette is (192, 192, 192).
  EXPECT_EQ(GetNearestColor(dc_, PALETTEINDEX(7)), RGB(192, 192, 192));
  HPALETTE pal = MakePalette({{10, 20, 30, 0}, {40, 50, 60, 0}});
  HPALETTE old = SelectPalette(dc_, pal, FALSE);
  EXPECT_EQ(GetNearestColor(dc_, PALETTEINDEX(1)), RGB(40, 50, 60));
  EXPECT_EQ(GetNearestColor(dc_, PALETTEINDEX(2)), CLR_INVALID);
  EXPECT_EQ(RealizePalette(dc_), 0u);
  SelectPalette(dc_, old, FALSE);
  DeleteObject(pal);
  EXPECT_EQ(GetNearestColor(nullptr, RGB(1, 2, 3)), CLR_INVALID);
}

// A memory DC keeps a palette index as its colour and draws the entry of
// the palette selected when it draws.
TEST_F(PaletteTest, PaletteIndexColoursDrawTheSelectedPalettesEntry) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = 8;
  bmi.bmiHeader.biHeight = -8;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  BYTE* bits = nullptr;
  HBITMAP bm = CreateDIBSection(dc_, &bmi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
  ASSERT_NE(bm, nullptr);
  HGDIOBJ oldBm = SelectObject(dc_, bm);
  HPALETTE pal = MakePalette({{10, 20, 30, 0}, {40, 50, 60, 0}});
  HPALETTE oldPal = SelectPalette(dc_, pal, FALSE);
  SetBkColor(dc_, PALETTEINDEX(1));
  SetTextColor(dc_, PALETTEINDEX(0));
  // Setting again hands back the index as it was set.
  EXPECT_EQ(SetBkColor(dc_, PALETTEINDEX(1)), PALETTEINDEX(1));
  EXPECT_EQ(SetTextColor(dc_, PALETTEINDEX(0)), PALETTEINDEX(0));
  RECT rc{0, 0, 8, 8};
  ASSERT_TRUE(ExtTextOutW(dc_, 0, 0, ETO_OPAQUE, &rc, u"", 0, nullptr));
  const BYTE* px = bits + (2 * 8 + 2) * 4;  // (2, 2), blue green red
  EXPECT_EQ(RGB(px[2], px[1], px[0]), RGB(40, 50, 60));
  SelectPalette(dc_, oldPal, FALSE);
  SelectObject(dc_, oldBm);
  DeleteObject(bm);
  DeleteObject(pal);
}

TEST_F(PaletteTest, APaletteDisplayHasTheStaticColoursAtBothEnds) {
  plat::gdi::SetPaletteDisplay(true);
  HDC screen = GetDC(nullptr);
  for (HDC dc : {dc_, screen}) {
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, RC_PALETTE);
    EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), 256);
    EXPECT_EQ(GetDeviceCaps(dc, NUMRESERVED), 20);
  }
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(GetSystemPaletteEntries(dc_, 0, 0, nullptr), 256u);
  std::vector<PALETTEENTRY> sys(256);
  ASSERT_EQ(GetSystemPaletteEntries(dc_, 0, 256, sys.data()), 256u);
  // The first ten and last ten of the standard static colours.
  const struct {
    int index;
    COLORREF colour;
  } statics[] = {{0, RGB(0, 0, 0)},         {1, RGB(128, 0, 0)},     {7, RGB(192, 192, 192)},
                 {8, RGB(192, 220, 192)},   {9, RGB(166, 202, 240)}, {246, RGB(255, 251, 240)},
                 {247, RGB(160, 160, 164)}, {249, RGB(255, 0, 0)},   {255, RGB(255, 255, 255)}};
  for (const auto& s : statics) EXPECT_EQ(Rgb(sys[s.index]), s.colour) << s.index;
  for (int i = 10; i < 246; ++i) EXPECT_EQ(Rgb(sys[i]), RGB(0, 0, 0)) << i;
  // Reading from 250 gives the last six.
  PALETTEENTRY tail[10]{};
  EXPECT_EQ(GetSystemPaletteEntries(dc_, 250, 10, tail), 6u);
  EXPECT_EQ(Rgb(tail[5]), RGB(255, 255, 255));
  EXPECT_EQ(GetSystemPaletteEntries(dc_, 256, 1, tail), 0u);
}

// Nearest by squared distance over the static colours: (200, 10, 10) is
// 55^2 + 10^2 + 10^2 = 3225 from red, 72^2 + 200 = 5384 from dark red.
TEST_F(PaletteTest, APaletteDisplayShowsTheNearestEntryUntilAPaletteBringsTheColour) {
  plat::gdi::SetPaletteDisplay(true);
  const COLORREF wanted = RGB(200, 10, 10);
  EXPECT_EQ(GetNearestColor(dc_, wanted), RGB(255, 0, 0));
  // (250, 250, 250): 3 x 5^2 = 75 from white, 5^2 + 1 + 10^2 = 126 from
  // the cream (255, 251, 240).
  EXPECT_EQ(GetNearestColor(dc_, RGB(250, 250, 250)), RGB(255, 255, 255));
  EXPECT_EQ(GetNearestColor(dc_, RGB(254, 250, 236)), RGB(255, 251, 240));
  // White is a static colour already; the reserved red takes entry 10.
  HPALETTE pal = MakePalette({{255, 255, 255, 0}, {200, 10, 10, PC_RESERVED}, {1, 0, 0, PC_EXPLICIT}});
  HPALETTE old = SelectPalette(dc_, pal, FALSE);
  EXPECT_EQ(RealizePalette(dc_), 1u);
  EXPECT_EQ(RealizePalette(dc_), 0u);  // realized once, its entries stay
  PALETTEENTRY e[2]{};
  ASSERT_EQ(GetSystemPaletteEntries(dc_, 10, 2, e), 2u);
  EXPECT_EQ(Rgb(e[0]), wanted);
  EXPECT_EQ(Rgb(e[1]), RGB(0, 0, 0));
  EXPECT_EQ(GetNearestColor(dc_, wanted), wanted);
  SelectPalette(dc_, old, FALSE);
  DeleteObject(pal);
  // A fresh display forgets what was realized.
  plat::gdi::SetPaletteDisplay(true);
  EXPECT_EQ(GetNearestColor(dc_, wanted), RGB(255, 0, 0));
}

}  // namespace
