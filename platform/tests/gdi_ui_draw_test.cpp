// UI drawing on memory DCs: pixels read straight from a DIB section's memory
// and compared with hand-worked expectations of GDI's rules (outlines on the
// last row and column inside, lines without their last pixel, fills sampled
// at the pixel points, ROP truth tables).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/internal/gdi_ui_host.h"
#include "platform/internal/user_host.h"
#include "platform/windows.h"

namespace {

// Checks GDI drawing by running real calls on small in-memory pictures and comparing the resulting
// bytes with expected pixels. A canvas owns a DC and its DIB section, and turns areas into rows of
// characters so that a mismatch can be read as a picture. A scope helper selects a pen, brush or
// font and later restores the old one, so it must be declared after the canvas it draws on. The
// fixture then checks that no region or palette outlived the test. Other cases cover blits,
// palettes, fonts and object queries.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A memory DC over a white 24-bit DIB section; pixels read from its memory.
class Canvas {
 public:
  Canvas(int cx, int cy, bool bottomUp = false) : cx_(cx), cy_(cy), bottomUp_(bottomUp) {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = cx;
    // A negative height asks for a top-down section, where row 0 comes first in memory.
    bmi.bmiHeader.biHeight = bottomUp ? cy : -cy;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    bm_ = CreateDIBSection(dc_, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<BYTE*>(bits);
    // The previous bitmap is kept because it has to go back before the section can be deleted.
    old_ = SelectObject(dc_, bm_);
    // DIB rows are padded to 32 bits: a width of 5 needs 120 bits, (120 + 31) / 32 = 4 words, so
    // 16 bytes.
    stride_ = ((cx * 24 + 31) / 32) * 4;
    for (int y = 0; y < cy; ++y)
      for (int x = 0; x < cx; ++x) Set(x, y, kWhite);
  }
  ~Canvas() {
    // Order matters: a bitmap still selected into a DC cannot be deleted, so the old one is put
    // back first.
    SelectObject(dc_, old_);
    DeleteObject(bm_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  // Maps a picture row to memory: in a bottom-up canvas of height 2, y = 0 is memory row 1.
  BYTE* Row(int y) const { return bits_ + size_t(bottomUp_ ? cy_ - 1 - y : y) * stride_; }
  COLORREF At(int x, int y) const {
    const BYTE* p = Row(y) + 3 * x;
    // 24-bit pixels are stored blue, green, red, while RGB takes red first.
    return RGB(p[2], p[1], p[0]);
  }
  void Set(int x, int y, COLORREF c) {
    BYTE* p = Row(y) + 3 * x;
    p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
  }
  // The picture as rows of characters: '.' white, '#' black, 'r' red, 'b' blue, '?' other.
  std::vector<std::string> Art(int x0, int y0, int x1, int y1) const {
    std::vector<std::string> rows;
    for (int y = y0; y < y1; ++y) {
      std::string r;
      for (int x = x0; x < x1; ++x) {
        COLORREF c = At(x, y);
        r += c == kWhite ? '.' : c == kBlack ? '#' : c == kRed ? 'r' : c == kBlue ? 'b' : '?';
      }
      rows.push_back(r);
    }
    return rows;
  }
  // Exact matches only; a blended shade counts for neither of the colours it lies between.
  int Count(COLORREF c) const {
    int n = 0;
    for (int y = 0; y < cy_; ++y)
      for (int x = 0; x < cx_; ++x) n += At(x, y) == c;
    return n;
  }

 private:
  int cx_, cy_;
  bool bottomUp_;
  HDC dc_ = nullptr;
  HBITMAP bm_ = nullptr;
  HGDIOBJ old_ = nullptr;
  BYTE* bits_ = nullptr;
  int stride_ = 0;
};

// Selects an object for a scope and deletes it after.
struct Use {
  HDC dc;
  HGDIOBJ obj, old;
  // Takes over ownership of the object. The members are initialized in declaration order, so the
  // selection comes last and yields the object to restore.
  Use(HDC d, HGDIOBJ o) : dc(d), obj(o), old(SelectObject(d, o)) {}
  ~Use() {
    // Deselects before deleting; the DC must still be alive here, which reverse destruction order
    // ensures when the canvas was declared first.
    SelectObject(dc, old);
    DeleteObject(obj);
  }
};

class GdiUiTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Runs after the test body's locals are destroyed, so whatever is still counted was left
    // behind by the test or the library.
    plat::gdi::UiGdiCounts c = plat::gdi::LiveUiGdiObjects();
    EXPECT_EQ(c.regions, 0u);
    EXPECT_EQ(c.palettes, 0u);
  }
};

// ---- Lines and shapes ------------------------------------------------------------

TEST_F(GdiUiTest, LineLeavesOutItsLastPixel) {
  Canvas c(8, 4);
  MoveToEx(c.dc(), 1, 1, nullptr);
  LineTo(c.dc(), 6, 1);
  LineTo(c.dc(), 6, 3);
  // (1,1)-(6,1) covers x 1..5, then (6,1)-(6,3) covers (6,1) and (6,2).
  EXPECT_EQ(c.Art(0, 0, 8, 4), (std::vector<std::string>{"........", ".######.", "......#.", "........"}));
}

TEST_F(GdiUiTest, DottedPenGapsTakeTheBackgroundOnlyWhenOpaque) {
  Canvas c(16, 2);
  Use pen(c.dc(), CreatePen(PS_DOT, 0, kBlack));
  SetBkColor(c.dc(), kRed);
  SetBkMode(c.dc(), OPAQUE);
  MoveToEx(c.dc(), 0, 0, nullptr);
  // Pixels 0 to 12 are drawn: two full on-off cycles of six, then pixel 12 starts the third dash.
  LineTo(c.dc(), 13, 0);
  SetBkMode(c.dc(), TRANSPARENT);
  MoveToEx(c.dc(), 0, 1, nullptr);
  LineTo(c.dc(), 13, 1);
  // Three on, three off.
  EXPECT_EQ(c.Art(0, 0, 16, 2), (std::vector<std::string>{"###rrr###rrr#...", "###...###...#..."}));
}

TEST_F(GdiUiTest, Rop2MixesThePenWithEachPixel) {
  // Pen 0x33CC0F over destination 0x5A0FF0, channel by channel.
  const COLORREF pen = 0x33CC0F, dst = 0x5A0FF0;
  // The complemented results are masked to 24 bits because At returns a colour with a zero top
  // byte. For example, pen & dst is 0x120C00 and pen ^ dst is 0x69C3FF.
  struct {
    int rop2;
    COLORREF want;
  } cases[] = {
      {R2_BLACK, 0},
      {R2_WHITE, 0xFFFFFF},
      {R2_COPYPEN, pen},
      {R2_NOTCOPYPEN, ~pen & 0xFFFFFF},
      {R2_NOP, dst},
      {R2_NOT, ~dst & 0xFFFFFF},
      {R2_XORPEN, pen ^ dst},
      {R2_MASKPEN, pen & dst},
      {R2_MERGEPEN, pen | dst},
      {R2_MASKPENNOT, pen & ~dst & 0xFFFFFF},
      {R2_NOTMERGEPEN, ~(pen | dst) & 0xFFFFFF},
  };
  Canvas c(2, 1);
  Use p(c.dc(), CreatePen(PS_SOLID, 0, pen));
  for (auto& k : cases) {
    // Each case needs the destination afresh, since the previous line has overwritten it.
    c.Set(0, 0, dst);
    EXPECT_EQ(SetROP2(c.dc(), k.rop2) != 0, true);
    MoveToEx(c.dc(), 0, 0, nullptr);
    // The end point is left out, so pixel 0 alone is drawn and pixel 1 must stay white in each
    // mode.
    LineTo(c.dc(), 1, 0);
    EXPECT_EQ(c.At(0, 0), k.want) << "R2 " << k.rop2;
    EXPECT_EQ(c.At(1, 0), kWhite) << "R2 " << k.rop2;
  }
  EXPECT_EQ(SetROP2(c.dc(), 0), 0);  // refused
  // A refused mode leaves the previous one in place, here the one from the last row of the table.
  EXPECT_EQ(GetROP2(c.dc()), R2_NOTMERGEPEN);
}

TEST_F(GdiUiTest, RectangleOutlineInsideAndFillWithin) {
  Canvas c(8, 6);
  Use brush(c.dc(), CreateSolidBrush(kRed));
  // Right and bottom are exclusive, so the shape covers x 1..5 and y 1..4; the default black pen
  // takes the border and leaves x 2..4, y 2..3 to the brush.
  Rectangle(c.dc(), 1, 1, 6, 5);
  EXPECT_EQ(c.Art(0, 0, 8, 6), (std::vector<std::string>{"........", ".#####..", ".#rrr#..", ".#rrr#..",
                                                         ".#####..", "........"}));
  // Without a pen the fill is a pixel smaller each way.
  Canvas d(8, 6);
  Use brush2(d.dc(), CreateSolidBrush(kBlue));
  SelectObject(d.dc(), GetStockObject(NULL_PEN));
  // The same box now fills x 1..4 and y 1..3: the last row and column, which the outline would
  // have covered, stay white.
  Rectangle(d.dc(), 1, 1, 6, 5);
  EXPECT_EQ(d.Art(0, 0, 8, 6), (std::vector<std::string>{"........", ".bbbb...", ".bbbb...", ".bbbb...",
                                                         "........", "........"}));
}

TEST_F(GdiUiTest, XorRectangleTwiceLeavesNothing) {
  Canvas c(10, 10);
  Use brush(c.dc(), CreateSolidBrush(kRed));
  SetROP2(c.dc(), R2_XORPEN);
  Rectangle(c.dc(), 0, 0, 10, 10);
  EXPECT_EQ(c.At(0, 0), kWhite);            // black pen xor white: no change
  EXPECT_EQ(c.At(1, 1), RGB(0, 255, 255));  // red brush xor white
  Rectangle(c.dc(), 0, 0, 10, 10);
  // 100 is the whole 10 x 10 canvas: the second xor cancels the first in each pixel, inside and on
  // the border.
  EXPECT_EQ(c.Count(kWhite), 100);
}

TEST_F(GdiUiTest, EllipseFillsInsideItsBoxWithTheOutlineOnTop) {
  Canvas c(12, 12);
  Use brush(c.dc(), CreateSolidBrush(kRed));
  // The exclusive edge at 11 makes the shape 11 pixels wide, 0 to 10, which puts its centre on a
  // whole pixel.
  Ellipse(c.dc(), 0, 0, 11, 11);
  // Centre (5, 5), radius 5: the four extremes are outline, the corners outside.
  EXPECT_EQ(c.At(5, 0), kBlack);
  EXPECT_EQ(c.At(0, 5), kBlack);
  EXPECT_EQ(c.At(10, 5), kBlack);
  EXPECT_EQ(c.At(5, 10), kBlack);
  EXPECT_EQ(c.At(5, 5), kRed);
  EXPECT_EQ(c.At(0, 0), kWhite);
  EXPECT_EQ(c.At(1, 1), kWhite);  // (4/5)^2 * 2 > 1
  EXPECT_EQ(c.At(11, 5), kWhite);
}

TEST_F(GdiUiTest, PolygonFillSamplesPixelPointsAndKeepsTheFillMode) {
  Canvas c(10, 10);
  Use brush(c.dc(), CreateSolidBrush(kBlue));
  SelectObject(c.dc(), GetStockObject(NULL_PEN));
  POINT tri[] = {{0, 0}, {8, 0}, {0, 8}};
  Polygon(c.dc(), tri, 3);
  // Row y holds x < 8 - y.
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(c.At(x, y) == kBlue, x < 8 - y) << x << "," << y;

  // A pentagram: its middle is crossed twice, empty by the alternate rule.
  POINT star[] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
  for (int mode : {ALTERNATE, WINDING}) {
    Canvas s(21, 21);
    Use b(s.dc(), CreateSolidBrush(kBlue));
    SelectObject(s.dc(), GetStockObject(NULL_PEN));
    SetPolyFillMode(s.dc(), mode);
    Polygon(s.dc(), star, 5);
    // The centre has a winding number of magnitude 2: even, so ALTERNATE leaves it empty, but not
    // zero, so WINDING fills it.
    EXPECT_EQ(s.At(10, 11) == kBlue, mode == WINDING) << mode;
    // At y = 3 the two edges of the tip lie at about x = 9.05 and 10.95, so 10 is the one pixel
    // point between them.
    EXPECT_EQ(s.At(10, 3), kBlue) << mode;  // a point of the star
  }
}

// ---- Regions ---------------------------------------------------------------------

TEST_F(GdiUiTest, CombinedRegionsHoldTheRightPoints) {
  // The flags belong to four probe points: (7,7) in both squares, (2,2) in the first, (12,12) in
  // the second and (12,2) in neither. AND leaves the single rectangle 5..10, hence SIMPLEREGION,
  // while DIFF leaves an L shape, hence COMPLEXREGION.
  struct {
    int mode;
    int kind;
    bool both, aOnly, bOnly, none;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, true, false, false, false},
      {RGN_OR, COMPLEXREGION, true, true, true, false},
      {RGN_XOR, COMPLEXREGION, false, true, true, false},
      {RGN_DIFF, COMPLEXREGION, false, true, false, false},
      {RGN_COPY, SIMPLEREGION, true, true, false, false},
  };
  for (auto& k : cases) {
    // CombineRgn writes into an existing region, so the output starts as an empty one. For
    // RGN_COPY the second source plays no part in the result.
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), out = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(out, a, b, k.mode), k.kind) << k.mode;
    EXPECT_EQ(PtInRegion(out, 7, 7) != 0, k.both) << k.mode;
    EXPECT_EQ(PtInRegion(out, 2, 2) != 0, k.aOnly) << k.mode;
    EXPECT_EQ(PtInRegion(out, 12, 12) != 0, k.bOnly) << k.mode;
    EXPECT_EQ(PtInRegion(out, 12, 2) != 0, k.none) << k.mode;
    // Edges: right and bottom are outside.
    EXPECT_FALSE(PtInRegion(a, 10, 5));
    // Freed in each round, or the fixture's region count would fail.
    for (HRGN r : {a, b, out}) DeleteObject(r);
  }
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(20, 0, 30, 10);
  EXPECT_EQ(CombineRgn(a, a, b, RGN_AND), NULLREGION);  // into its own source
  RECT box;
  EXPECT_EQ(GetRgnBox(a, &box), NULLREGION);
  // 9 is not a combine mode, so the call reports ERROR instead of a region kind.
  EXPECT_EQ(CombineRgn(a, a, b, 9), ERROR);
  DeleteObject(a);
  DeleteObject(b);
}

TEST_F(GdiUiTest, PolygonRegionFillAndFrame) {
  Canvas c(8, 8);
  POINT tri[] = {{0, 0}, {6, 0}, {0, 6}};
  HRGN r = CreatePolygonRgn(tri, 3, ALTERNATE);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(PtInRegion(r, 2, 3));   // 2 < 6 - 3
  EXPECT_FALSE(PtInRegion(r, 3, 3));  // on the slanted edge: out
  HBRUSH blue = CreateSolidBrush(kBlue), red = CreateSolidBrush(kRed);
  FillRgn(c.dc(), r, blue);
  // The frame lies within the region: row 1 holds x 0..4, and just its ends, 0 and 4, turn red
  // over the blue fill. It must follow the fill, which would otherwise cover it.
  FrameRgn(c.dc(), r, red, 1, 1);
  EXPECT_EQ(c.Art(0, 0, 7, 7), (std::vector<std::string>{"rrrrrr.", "rbbbr..", "rbbr...", "rbr....",
                                                         "rr.....", "r......", "......."}));
  RECT box;
  // The rows have different lengths, so the region is complex although its box is a plain 6 x 6.
  EXPECT_EQ(GetRgnBox(r, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 6);
  EXPECT_EQ(box.bottom, 6);
  // Two points enclose no area, so no region is made.
  EXPECT_EQ(CreatePolygonRgn(tri, 2, ALTERNATE), nullptr);
  for (HGDIOBJ o : {HGDIOBJ(r), HGDIOBJ(blue), HGDIOBJ(red)}) DeleteObject(o);
}

// ---- Blits -------------------------------------------------------------------------

TEST_F(GdiUiTest, Rop3TruthTablesOnTheClassicOperands) {
  // With pattern 0xF0, source 0xCC and destination 0xAA in every channel the
  // result of a ROP3 is its own code.
  BYTE rops[] = {0xCC, 0xEE, 0x88, 0x66, 0x44, 0x33, 0x11, 0xC0, 0xBB,
                 0xF0, 0xFB, 0x5A, 0x55, 0x00, 0xFF, 0xB8, 0xE2};
  Canvas src(1, 1), dst(1, 1);
  // Bit n of 0xF0, 0xCC and 0xAA spells n itself as P, S, D. For n = 5 they are 1, 0, 1, which
  // picks bit 5 of the code, so all eight table entries are tested in one pixel.
  src.Set(0, 0, 0xCCCCCC);
  Use brush(dst.dc(), CreateSolidBrush(0xF0F0F0));
  for (BYTE rop : rops) {
    dst.Set(0, 0, 0xAAAAAA);
    // Just the operation's index byte, bits 16 to 23, is filled in; the low word, which named
    // codes such as SRCCOPY also set, stays zero.
    DWORD rop3 = DWORD(rop) << 16;
    EXPECT_TRUE(BitBlt(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, rop3));
    // The multiplication repeats the code in all three channels: 0xB8 becomes 0xB8B8B8.
    EXPECT_EQ(dst.At(0, 0), COLORREF(rop) * 0x010101) << std::hex << int(rop);
  }
}

TEST_F(GdiUiTest, MonochromeSourceTakesTheTextAndBackgroundColours) {
  HDC mono = CreateCompatibleDC(nullptr);
  // On a little-endian machine the low byte of each word comes first in memory, and its top bit is
  // the leftmost pixel: 0x40 sets pixel 1, 0x80 sets pixel 0.
  const WORD rows[2] = {0x40, 0x80};  // .#.. / #... as words, rows padded to 16 bits
  HBITMAP bm = CreateBitmap(4, 2, 1, 1, rows);
  HGDIOBJ old = SelectObject(mono, bm);
  Canvas c(4, 2);
  SetTextColor(c.dc(), kRed);
  SetBkColor(c.dc(), kBlue);
  // Clear source bits become the destination's text colour and set bits its background colour, so
  // ".#.." turns into "rbrr".
  BitBlt(c.dc(), 0, 0, 4, 2, mono, 0, 0, SRCCOPY);
  EXPECT_EQ(c.Art(0, 0, 4, 2), (std::vector<std::string>{"rbrr", "brrr"}));
  SelectObject(mono, old);
  DeleteObject(bm);
  DeleteDC(mono);
}

TEST_F(GdiUiTest, StretchBltEnlargesAndMirrors) {
  Canvas src(2, 1), dst(8, 2);
  src.Set(0, 0, kRed);
  src.Set(1, 0, kBlue);
  // Each source pixel is doubled across, giving "rrbb" in the first row.
  StretchBlt(dst.dc(), 0, 0, 4, 1, src.dc(), 0, 0, 2, 1, SRCCOPY);
  StretchBlt(dst.dc(), 4, 1, -4, 1, src.dc(), 0, 0, 2, 1, SRCCOPY);  // mirrored into x 0..3
  EXPECT_EQ(dst.Art(0, 0, 8, 2), (std::vector<std::string>{"rrbb....", "bbrr...."}));
}

TEST_F(GdiUiTest, BottomUpDibsLandRightWayUp) {
  // A 2 x 2 bottom-up DIB: its first row in memory is the picture's bottom.
  BYTE bits[2][8] = {{0, 0, 255, 255, 0, 0, 0, 0},     // bottom: red, blue (BGR)
                     {0, 0, 0, 255, 255, 255, 0, 0}};  // top: black, white
  BITMAPINFO bmi{};
  // The positive height marks the rows as bottom-up. Two pixels take 6 bytes and are padded to 8,
  // which is the row size of the array.
  bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  Canvas c(3, 3);
  // The return value is the number of scan lines set, here both.
  EXPECT_EQ(SetDIBitsToDevice(c.dc(), 1, 1, 2, 2, 0, 0, 0, 2, bits, &bmi, DIB_RGB_COLORS), 2);
  EXPECT_EQ(c.Art(0, 0, 3, 3), (std::vector<std::string>{"...", ".#.", ".rb"}));
  // And a bottom-up DIB section keeps its rows in that order in memory.
  Canvas up(2, 2, true);
  RECT top{0, 0, 2, 1};
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(up.dc(), &top, red);
  DeleteObject(red);
  EXPECT_EQ(up.Row(0), up.Row(1) + ((2 * 24 + 31) / 32) * 4);  // the top row is last in memory
  EXPECT_EQ(up.Art(0, 0, 2, 2), (std::vector<std::string>{"rr", ".."}));
}

TEST_F(GdiUiTest, MemoryDcStartsMonochromeAndSelectHandsBackThePrevious) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP mono = CreateCompatibleBitmap(dc, 4, 4);  // compatible with the 1x1 monochrome default
  HGDIOBJ first = SelectObject(dc, mono);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 1);
  // A monochrome bitmap keeps one bit for each pixel, so the light grey has to read back as white
  // and the dark red as black.
  SetPixel(dc, 0, 0, RGB(200, 200, 200));
  SetPixel(dc, 1, 0, RGB(120, 0, 0));
  EXPECT_EQ(GetPixel(dc, 0, 0), kWhite);
  EXPECT_EQ(GetPixel(dc, 1, 0), kBlack);
  // The bitmap has to leave the DC before the DeleteObject below can succeed.
  EXPECT_EQ(SelectObject(dc, first), HGDIOBJ(mono));
  EXPECT_TRUE(DeleteObject(mono));
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  DeleteDC(dc);
}

// ---- Palettes, system colours, focus rectangles, window DCs -------------------------

TEST_F(GdiUiTest, PaletteIndicesResolveThroughTheSelectedPalette) {
  // LOGPALETTE already holds one entry, so two more make the three used here; the alignment makes
  // the byte buffer fit for the structure.
  alignas(LOGPALETTE) BYTE buf[sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY)];
  auto* lp = reinterpret_cast<LOGPALETTE*>(buf);
  lp->palVersion = 0x300;
  lp->palNumEntries = 3;
  PALETTEENTRY* e = lp->palPalEntry;
  e[0] = {255, 0, 0, 0};
  e[1] = {0, 0, 255, 0};
  e[2] = {0, 0, 0, 0};
  HPALETTE pal = CreatePalette(lp);
  ASSERT_NE(pal, nullptr);
  Canvas c(2, 1);
  HPALETTE old = SelectPalette(c.dc(), pal, FALSE);
  EXPECT_NE(old, nullptr);  // the default palette
  // Nothing is remapped on a true-colour display, so the count is zero.
  EXPECT_EQ(RealizePalette(c.dc()), 0u);
  SetPixel(c.dc(), 0, 0, PALETTEINDEX(1));
  SetPixel(c.dc(), 1, 0, PALETTEINDEX(7));  // past the palette: black
  EXPECT_EQ(c.At(0, 0), kBlue);
  EXPECT_EQ(c.At(1, 0), kBlack);
  // The squared distance to entry 0 is 5^2 + 10^2 + 10^2 = 225, far below that to blue or black.
  EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(250, 10, 10)), 0u);
  PALETTEENTRY got[4];
  // Four entries are asked for from index 1, but just 1 and 2 exist; got[0] is therefore the blue
  // one.
  EXPECT_EQ(GetPaletteEntries(pal, 1, 4, got), 2u);
  EXPECT_EQ(got[0].peBlue, 255);
  // Puts the default palette back first, as a palette should not be deleted while a DC has it
  // selected.
  SelectPalette(c.dc(), old, FALSE);
  DeleteObject(pal);
  DeleteObject(old);  // a stock object stays
  // With no buffer the call returns the size of the palette, which shows that the handle still
  // works after the delete.
  EXPECT_EQ(GetPaletteEntries(old, 0, 0, nullptr), 20u);
}

TEST_F(GdiUiTest, SystemBrushesPaintTheirColourAndSurviveDeletion) {
  Canvas c(1, 1);
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  // The system owns this brush, so the delete must have no effect on the FillRect that follows.
  DeleteObject(face);
  RECT r{0, 0, 1, 1};
  FillRect(c.dc(), &r, face);
  EXPECT_EQ(c.At(0, 0), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), kWhite);
  EXPECT_EQ(GetSysColorBrush(99), nullptr);
}

TEST_F(GdiUiTest, FocusRectangleInvertsEveryOtherPixelAndUndoesItself) {
  Canvas c(6, 4);
  RECT r{0, 0, 6, 4};
  // On the border, the pixels with even x + y are inverted: (4,0), (5,1) and (0,2) turn black,
  // while (5,0) stays white. The interior is untouched.
  DrawFocusRect(c.dc(), &r);
  EXPECT_EQ(c.Art(0, 0, 6, 4), (std::vector<std::string>{"#.#.#.", ".....#", "#.....", ".#.#.#"}));
  DrawFocusRect(c.dc(), &r);
  // 24 is the whole 6 x 4 canvas: inverting the same pixels again restores them.
  EXPECT_EQ(c.Count(kWhite), 24);
}

TEST_F(GdiUiTest, WindowDcsAreCountedUntilReleased) {
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  EXPECT_EQ(plat::user::LiveUserObjects().dcs, 1u);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  // A second release of the same handle has to fail, and the live count below must stay at zero.
  EXPECT_EQ(ReleaseDC(nullptr, screen), 0);
  EXPECT_EQ(plat::user::LiveUserObjects().dcs, 0u);
}

// ---- Text and fonts ------------------------------------------------------------------

LOGFONTW Font(int height) {
  LOGFONTW lf{};
  // A negative height asks for the character height rather than the cell height, which includes
  // internal leading.
  lf.lfHeight = -height;
  const char16_t face[] = u"Arial";
  // The array's end lies past its terminating null, so the terminator is copied too.
  std::copy(std::begin(face), std::end(face), lf.lfFaceName);
  return lf;
}

TEST_F(GdiUiTest, TextInkStaysInItsBoxAndOpaqueFillsIt) {
  Canvas c(120, 40);
  LOGFONTW lf = Font(16);
  Use font(c.dc(), CreateFontIndirectW(&lf));
  SIZE ext{};
  ASSERT_TRUE(GetTextExtentPoint32W(c.dc(), u"Hello", 5, &ext));
  EXPECT_GT(ext.cx, 20);
  // A new DC starts out OPAQUE; without this call the background would be painted as well.
  SetBkMode(c.dc(), TRANSPARENT);
  SetTextColor(c.dc(), kBlack);
  TextOutW(c.dc(), 10, 5, u"Hello", 5);
  int ink = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x)
      if (c.At(x, y) == kBlack) {
        // Counts the ink as well as checking its place, because text that drew nothing would pass
        // the box check.
        ++ink;
        EXPECT_TRUE(x >= 10 && x < 10 + ext.cx && y >= 5 && y < 5 + ext.cy) << x << "," << y;
      }
  EXPECT_GT(ink, 40);
  // Opaque: the whole box takes the background colour first.
  Canvas o(120, 40);
  // Makes a second font, since each Use deletes the object it was given.
  Use font2(o.dc(), CreateFontIndirectW(&lf));
  SetBkColor(o.dc(), kRed);
  TextOutW(o.dc(), 10, 5, u"Hello", 5);
  EXPECT_EQ(o.At(10, 5), kRed);
  // The box is half-open: its last pixel is at extent - 1, and the column at the extent itself
  // must stay white.
  EXPECT_EQ(o.At(10 + ext.cx - 1, 5 + ext.cy - 1), kRed);
  EXPECT_EQ(o.At(10 + ext.cx, 5), kWhite);
  // Paper and ink together must make up exactly the box area, so a blended edge shade would break
  // the sum.
  EXPECT_EQ(o.Count(kRed) + o.Count(kBlack), ext.cx * ext.cy);
}

TEST_F(GdiUiTest, DrawTextMeasuresWrapsAndDropsPrefixes) {
  Canvas c(200, 100);
  LOGFONTW lf = Font(14);
  Use font(c.dc(), CreateFontIndirectW(&lf));
  SIZE one{};
  GetTextExtentPoint32W(c.dc(), u"Paper size", 10, &one);
  RECT calc{0, 0, 200, 0};
  // DT_CALCRECT draws nothing and updates the rectangle instead. The return value is the text
  // height, and the width has to match the ten characters left once the prefix is dropped.
  EXPECT_EQ(DrawTextW(c.dc(), u"&Paper size", -1, &calc, DT_CALCRECT | DT_SINGLELINE), one.cy);
  EXPECT_EQ(calc.right, one.cx);
  // One pixel too narrow for the text, so it breaks at the space into two lines.
  RECT narrow{0, 0, one.cx - 1, 0};
  EXPECT_EQ(DrawTextW(c.dc(), u"Paper size", -1, &narrow, DT_CALCRECT | DT_WORDBREAK), 2 * one.cy);
  // "&&" is one ampersand: the same pixels as the text without prefixes.
  Canvas a(200, 30), b(200, 30);
  // Both canvases borrow the font that the earlier Use owns; being declared after it, their DCs
  // are destroyed before the font is deleted.
  for (Canvas* k : {&a, &b}) SelectObject(k->dc(), GetCurrentObject(c.dc(), OBJ_FONT));
  RECT r{0, 0, 200, 30};
  DrawTextW(a.dc(), u"A&&B", -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  DrawTextW(b.dc(), u"A&B", -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  EXPECT_EQ(a.Art(0, 0, 200, 30), b.Art(0, 0, 200, 30));
  EXPECT_GT(a.Count(kBlack), 0);
  // Centred: as much paper left of the ink as right of it, within a pixel.
  int left = 200, right = -1;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 200; ++x)
      if (a.At(x, y) != kWhite) left = std::min(left, x), right = std::max(right, x);
  EXPECT_LE(std::abs(left - (199 - right)), 3);
}

// Appends "face/charset" to the vector passed through lp, with a "*" after the face if the font is
// not TrueType. The entry is added before the size is tested, so the third is still recorded and
// then the zero return stops the enumeration.
int CALLBACK CollectFaces(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM lp) {
  auto* out = reinterpret_cast<std::vector<std::string>*>(lp);
  std::string s;
  for (const WCHAR* p = lf->lfFaceName; *p; ++p) s += char(*p);
  out->push_back(s + (type == TRUETYPE_FONTTYPE ? "" : "*") + "/" + std::to_string(lf->lfCharSet));
  return out->size() < 3;
}

TEST_F(GdiUiTest, FontFamiliesComeFromTheScriptedList) {
  plat::gdi::SetFontFamilies({{u"Alpha", ANSI_CHARSET, FF_SWISS, TRUETYPE_FONTTYPE},
                              {u"Beta", SYMBOL_CHARSET, FF_DECORATIVE, TRUETYPE_FONTTYPE},
                              {u"Gamma", ANSI_CHARSET, FF_ROMAN, RASTER_FONTTYPE},
                              {u"Delta", ANSI_CHARSET, FF_ROMAN, TRUETYPE_FONTTYPE}});
  HDC dc = GetDC(nullptr);
  struct {
    const char16_t* face;
    BYTE charset;
    std::vector<std::string> want;
  } cases[] = {
      {u"", DEFAULT_CHARSET, {"Alpha/0", "Beta/2", "Gamma*/0"}},  // the callback stops at three
      {u"", ANSI_CHARSET, {"Alpha/0", "Gamma*/0", "Delta/0"}},
      {u"beta", DEFAULT_CHARSET, {"Beta/2"}},
      {u"Nothing", DEFAULT_CHARSET, {}},
  };
  for (auto& k : cases) {
    LOGFONTW lf{};
    // DEFAULT_CHARSET admits all character sets while ANSI_CHARSET filters out Beta. An empty face
    // matches all families, and "beta" finds "Beta" because case is ignored.
    lf.lfCharSet = k.charset;
    std::u16string f = k.face;
    // The copy leaves out the terminator; the zeroed structure supplies it.
    std::copy(f.begin(), f.end(), lf.lfFaceName);
    // A fresh vector for each case, because the callback decides when to stop from its size.
    std::vector<std::string> got;
    EnumFontFamiliesExW(dc, &lf, CollectFaces, LPARAM(&got), 0);
    EXPECT_EQ(got, k.want);
  }
  ReleaseDC(nullptr, dc);
  // The list outlives the test, so it is emptied to keep the scripted families out of later ones.
  plat::gdi::SetFontFamilies({});
}

}  // namespace

namespace {

TEST_F(GdiUiTest, GetObjectReadsBackEachKind) {
  LOGFONTW lf = Font(12);
  lf.lfWeight = FW_BOLD;
  HFONT font = CreateFontIndirectW(&lf);
  LOGFONTW back{};
  // The return value is the number of bytes stored, so a full structure gives its own size.
  EXPECT_EQ(GetObjectW(font, sizeof back, &back), int(sizeof back));
  EXPECT_EQ(back.lfHeight, -12);
  EXPECT_EQ(back.lfWeight, FW_BOLD);
  EXPECT_EQ(GetObjectW(font, 0, nullptr), int(sizeof(LOGFONTW)));  // the size asked

  HPEN pen = CreatePen(PS_DASH, 0, kRed);
  LOGPEN lp{};
  EXPECT_EQ(GetObjectW(pen, sizeof lp, &lp), int(sizeof lp));
  EXPECT_EQ(lp.lopnStyle, UINT(PS_DASH));
  EXPECT_EQ(lp.lopnColor, kRed);

  HBRUSH hatch = CreateHatchBrush(HS_CROSS, kBlue);
  LOGBRUSH lb{};
  EXPECT_EQ(GetObjectW(hatch, sizeof lb, &lb), int(sizeof lb));
  EXPECT_EQ(lb.lbStyle, UINT(BS_HATCHED));
  EXPECT_EQ(lb.lbHatch, ULONG_PTR(HS_CROSS));

  HBITMAP ddb = CreateBitmap(10, 3, 1, 1, nullptr);
  BITMAP bm{};
  EXPECT_EQ(GetObjectW(ddb, sizeof bm, &bm), int(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 10);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(bm.bmWidthBytes, 2);  // rows of a DDB are padded to 16 bits
  // A device-dependent bitmap does not expose its pixel memory, unlike the section below.
  EXPECT_EQ(bm.bmBits, nullptr);

  BITMAPINFO bmi{};
  // Five 24-bit pixels take 15 bytes, which rounds up to the 16 expected further down.
  bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 5, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  DIBSECTION ds{};
  EXPECT_EQ(GetObjectW(section, sizeof ds, &ds), int(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmBits, bits);
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 16);  // DIB rows are padded to 32 bits
  EXPECT_EQ(ds.dsBmih.biHeight, 4);
  // The buffer size chooses the answer: the same section fills just a BITMAP when that is all
  // there is room for.
  EXPECT_EQ(GetObjectW(section, sizeof(BITMAP), &bm), int(sizeof(BITMAP)));

  for (HGDIOBJ o : {HGDIOBJ(font), HGDIOBJ(pen), HGDIOBJ(hatch), HGDIOBJ(ddb), HGDIOBJ(section)})
    DeleteObject(o);
  // Clears the error so that the code read below must come from the failing call.
  SetLastError(0);
  // The font was deleted just above, so its handle is stale and nothing is stored.
  EXPECT_EQ(GetObjectW(font, sizeof back, &back), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

}  // namespace
