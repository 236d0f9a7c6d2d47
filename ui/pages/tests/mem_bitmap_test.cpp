// The bitmap control: resource pictures of every depth read with their
// tables bounded, the colour adjustment, magenta transparency, the
// disabled look, and clicks and the space bar.
#include "ui_pages/mem_bitmap.h"

#include <cstring>
#include <vector>

#include "mem_bitmap_support.h"
#include "platform/internal/user_host.h"
#include "ui_core/process_state.h"
#include "ui_pages/control_classes.h"
#include "ui_pages/mem_bitmap_platform.h"

namespace pagestest {
namespace {

// ---- Resource pictures ------------------------------------------------------------

// A packed DIB written out field by field: header, masks (bit fields),
// stored table entries, rows.
struct DibSpec {
  LONG width, height;
  WORD bpp;
  DWORD compression;
  DWORD clrUsed;
  std::vector<RGBQUAD> table;  // entries stored behind the header
  std::vector<DWORD> masks;    // stored after a plain header
  std::vector<BYTE> rows;      // every row, padded to 4 bytes
};

std::vector<BYTE> Pack(const DibSpec& s) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = s.width;
  h.biHeight = s.height;
  h.biPlanes = 1;
  h.biBitCount = s.bpp;
  h.biCompression = s.compression;
  h.biClrUsed = s.clrUsed;
  std::vector<BYTE> out(sizeof h);
  std::memcpy(out.data(), &h, sizeof h);
  for (DWORD m : s.masks)
    out.insert(out.end(), reinterpret_cast<const BYTE*>(&m), reinterpret_cast<const BYTE*>(&m) + 4);
  for (const RGBQUAD& q : s.table) out.insert(out.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, 0});
  out.insert(out.end(), s.rows.begin(), s.rows.end());
  return out;
}

std::vector<RGBQUAD> Filler(size_t n) {
  // Entries that would show up as colours if the bits were read from the
  // table: every entry a distinct dark grey.
  std::vector<RGBQUAD> t(n);
  for (size_t i = 0; i < n; ++i) t[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  return t;
}

struct DecodeCase {
  const char* name;
  DibSpec spec;
  UINT colorCount;                 // table entries the picture uses
  std::vector<COLORREF> expected;  // top row first
};

std::vector<DecodeCase> DecodeCases() {
  std::vector<DecodeCase> cases;
  {
    // More stored entries than the depth allows: 256 are used, and the bits
    // follow all 300.
    std::vector<RGBQUAD> t = Filler(300);
    t[5] = RGBQUAD{0, 0, 255, 0};
    cases.push_back({"EightBitsWithTooManyEntries",
                     {2, 1, 8, BI_RGB, 300, t, {}, {5, 7, 0, 0}},
                     256,
                     {RGB(255, 0, 0), RGB(7, 7, 7)}});
  }
  cases.push_back({"FourBitsFullTable",
                   {3, 1, 4, BI_RGB, 0, Filler(16), {}, {0x12, 0xF0, 0, 0}},
                   16,
                   {RGB(1, 1, 1), RGB(2, 2, 2), RGB(15, 15, 15)}});
  // A true-colour picture with a stored table: the bits start behind it.
  cases.push_back({"TwentyFourBitsBehindTwoEntries",
                   {1, 2, 24, BI_RGB, 2, Filler(2), {}, {10, 20, 30, 0, 1, 2, 3, 0}},
                   0,
                   {RGB(3, 2, 1), RGB(30, 20, 10)}});
  cases.push_back({"SixteenBitFields565",
                   {2, 1, 16, BI_BITFIELDS, 0, {}, {0xF800, 0x07E0, 0x001F}, {0x00, 0xF8, 0xE0, 0x07}},
                   0,
                   {RGB(255, 0, 0), RGB(0, 255, 0)}});
  cases.push_back(
      {"SixteenBitsDefault555", {1, 1, 16, BI_RGB, 0, {}, {}, {0x1F, 0x00, 0, 0}}, 0, {RGB(0, 0, 255)}});
  cases.push_back({"ThirtyTwoBitFieldsBehindMasksAndOneEntry",
                   {1, 1, 32, BI_BITFIELDS, 1, Filler(1), {0xFF, 0xFF00, 0xFF0000}, {40, 50, 60, 0}},
                   0,
                   {RGB(40, 50, 60)}});
  // One field over the whole word: 0x80000000 of 0xFFFFFFFF is 127.5 of 255.
  cases.push_back({"ThirtyTwoBitFieldsOfTheWholeWord",
                   {2, 1, 32, BI_BITFIELDS, 0, {}, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
                    {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80}},
                   0,
                   {RGB(255, 255, 255), RGB(127, 127, 127)}});
  cases.push_back({"TopDownRows",
                   {1, -2, 24, BI_RGB, 0, {}, {}, {10, 20, 30, 0, 1, 2, 3, 0}},
                   0,
                   {RGB(30, 20, 10), RGB(3, 2, 1)}});
  return cases;
}

TEST(ResourceDibTest, DecodesEveryDepthFromWhereItsBitsStart) {
  for (const DecodeCase& c : DecodeCases()) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> bytes = Pack(c.spec);
    ResourceDib dib;
    ASSERT_TRUE(ReadResourceDib(bytes.data(), DWORD(bytes.size()), &dib));
    EXPECT_EQ(dib.colorCount, c.colorCount);
    std::vector<COLORREF> px;
    ASSERT_TRUE(DecodeResourceDib(dib, nullptr, 0, &px));
    EXPECT_EQ(px, c.expected);
  }
}

TEST(ResourceDibTest, RefusesTablesAndBitsBeyondTheResource) {
  struct Case {
    const char* name;
    DibSpec spec;
    size_t cut;  // bytes taken off the end
  } cases[] = {
      {"EntriesPastTheEnd", {1, 1, 8, BI_RGB, 100000, Filler(4), {}, {0, 0, 0, 0}}, 0},
      {"RowsCutShort", {4, 4, 24, BI_RGB, 0, {}, {}, std::vector<BYTE>(48)}, 1},
      {"RunLengthCoded", {1, 1, 8, 1 /* BI_RLE8 */, 0, Filler(256), {}, {0, 0, 0, 0}}, 0},
      {"ZeroWidth", {0, 1, 24, BI_RGB, 0, {}, {}, {}}, 0},
      {"BitFieldsAtEightBits", {1, 1, 8, BI_BITFIELDS, 0, Filler(256), {1, 2, 4}, {0, 0, 0, 0}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> bytes = Pack(c.spec);
    bytes.resize(bytes.size() - c.cut);
    ResourceDib dib;
    EXPECT_FALSE(ReadResourceDib(bytes.data(), DWORD(bytes.size()), &dib));
  }
  ResourceDib dib;
  EXPECT_FALSE(ReadResourceDib(nullptr, 0, &dib));
}

// ---- Colour adjustment ------------------------------------------------------------

TEST(ColorAdjustTest, BrightnessAndContrastPerChannel) {
  struct Case {
    int brightness, contrast;
    BYTE in, out;
  } cases[] = {
      {0, 0, 77, 77},    // no change
      {0, 128, 3, 128},  // flat grey
      {0, 128, 250, 128},
      {0, -128, 3, 128},  // f = 0, e = 12800
      {0, -128, 250, 128},
      {10, 20, 100, 104},  // f = 12800 / 108 = 118, e = -2360 + 1000: (11800 - 1360) / 100
      {-255, 0, 200, 0},   // clamped at 0
      {255, 0, 10, 255},   // clamped at 255
      {0, -64, 200, 164},  // f = 50, e = 6400: (10000 + 6400) / 100
      {0, 300, 200, 128},  // contrast clamped to 128
  };
  for (const Case& c : cases) {
    int f, e;
    ChannelFactors(c.brightness, c.contrast, &f, &e);
    EXPECT_EQ(AdjustChannel(c.in, f, e), c.out)
        << "b " << c.brightness << " c " << c.contrast << " v " << int(c.in);
  }
}

TEST(ColorAdjustTest, SaturationThroughHueSaturationValue) {
  struct Case {
    const char* name;
    SHORT saturation;
    BYTE in[3], out[3];
  } cases[] = {
      {"GreyOfTheLargestChannel", -100, {200, 100, 50}, {200, 200, 200}},
      {"FullySaturatedSameHue",
       100,
       {200, 100, 50},
       {200, 66, 0}},  // hue 20, fraction 33: t = (100 - 67) x 2
      {"GreyStaysGreyWhenSaturated", 50, {90, 90, 90}, {90, 90, 90}},
      {"GreyStaysGreyWhenDesaturated", -50, {90, 90, 90}, {90, 90, 90}},
      {"BlackStaysBlack", 100, {0, 0, 0}, {0, 0, 0}},
      {"BlueSector",
       100,
       {50, 100, 200},
       {0, 68, 200}},  // hue 220, sector 3, fraction 66: q = (100 - 66) x 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColorAdjustRecord a{};
    a.saturation = c.saturation;
    BYTE r = c.in[0], g = c.in[1], b = c.in[2];
    AdjustColor(a, &r, &g, &b);
    EXPECT_EQ(r, c.out[0]);
    EXPECT_EQ(g, c.out[1]);
    EXPECT_EQ(b, c.out[2]);
  }
}

// ---- The control ----------------------------------------------------------------

// The page picture 130 of the dialog module: 32 x 40, magenta around a
// white sheet with a dark outline and text lines from (8, 5).
constexpr int kX = 4, kY = 4;
constexpr POINT kCorner{1, 1}, kPaper{20, 20}, kTextLine{10, 5}, kBelowText{10, 7};
constexpr COLORREF kTextInk = RGB(90, 90, 160);

class BitmapControlTest : public ControlsTest {
 protected:
  HWND Make(DWORD style, int cx = 40, int cy = 48) {
    HWND c = MakeControl(u"ZEBBITMAP_CTL", style | MBS_TOP | MBS_LEFT, kX, kY, cx, cy);
    EXPECT_NE(c, nullptr);
    SendMessageW(c, MBM_SETBITMAP, WPARAM(dialogs_), 130);
    return c;
  }
  COLORREF Pixel(const sheetshot::Picture& p, POINT at) { return p.At(kX + at.x, kY + at.y); }
};

TEST_F(BitmapControlTest, MagentaShowsTheParentUnlessOpaque) {
  Make(0);
  sheetshot::Picture p = Shot();
  EXPECT_EQ(Pixel(p, kCorner), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(Pixel(p, kPaper), RGB(255, 255, 255));
  EXPECT_EQ(Pixel(p, kTextLine), kTextInk);
  Keep(p, "bitmap_control");
  DestroyWindow(parent_);
  parent_ = nullptr;
  Make(MBS_OPAQUE);
  EXPECT_EQ(Pixel(Shot(), kCorner), RGB(255, 0, 255));
}

TEST_F(BitmapControlTest, DisabledPictureIsEmbossed) {
  HWND c = Make(0);
  SendMessageW(c, MBM_SETVALUE2, 1, 1);
  sheetshot::Picture p = Shot();
  Keep(p, "bitmap_control_disabled");
  // The dark parts in the grey-text colour, their highlight one pixel down
  // and right, light parts and magenta show the parent.
  EXPECT_EQ(Pixel(p, kTextLine), GetSysColor(COLOR_GRAYTEXT));
  EXPECT_EQ(Pixel(p, kBelowText), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(Pixel(p, kPaper), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(Pixel(p, kCorner), GetSysColor(COLOR_BTNFACE));
}

TEST_F(BitmapControlTest, ColorAdjustmentReachesThePictureAtTheNextBitmap) {
  HWND c = Make(MBS_COLORADJUST);
  ColorAdjustRecord flat{0, 0, 0, 128, 128, 128, 0};
  SendMessageW(c, MBM_SETCOLORADJUST, 0, LPARAM(&flat));
  EXPECT_EQ(Pixel(Shot(), kTextLine), kTextInk);
  SendMessageW(c, MBM_SETBITMAP, WPARAM(dialogs_), 130);
  EXPECT_EQ(Pixel(Shot(), kTextLine), RGB(128, 128, 128));
  EXPECT_EQ(SendMessageW(c, MBM_ISPICTURE, 0, 0), 1);
}

TEST_F(BitmapControlTest, ClicksAndSpaceBarNotifyTheParent) {
  struct Case {
    const char* name;
    DWORD style;
    bool disabled;
    LPARAM down, up;
    bool notified;
  } cases[] = {
      {"EndsInside", MBS_PUSHBUTTON, false, At(10, 10), At(12, 12), true},
      {"EndsOutside", MBS_PUSHBUTTON, false, At(10, 10), At(36, 44), false},
      {"StartsOutside", MBS_PUSHBUTTON, false, At(36, 44), At(10, 10), false},
      {"Disabled", MBS_PUSHBUTTON, true, At(10, 10), At(10, 10), false},
      {"NotAButton", 0, false, At(10, 10), At(10, 10), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND h = Make(c.style);
    if (c.disabled) SendMessageW(h, MBM_SETVALUE2, 1, 0);
    Commands().clear();
    SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, c.down);
    SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, c.up);
    SendMessageW(h, WM_LBUTTONUP, 0, c.up);
    if (c.notified) {
      ASSERT_EQ(Commands().size(), 1u);
      EXPECT_EQ(Commands()[0].first, WPARAM(77));
      EXPECT_EQ(Commands()[0].second, MBN_CLICKED);
    } else {
      EXPECT_TRUE(Commands().empty());
    }
    Commands().clear();
    SendMessageW(h, WM_KEYUP, VK_SPACE, 0);
    EXPECT_EQ(Commands().size(), (c.style & MBS_PUSHBUTTON) && !c.disabled ? 1u : 0u);
    DestroyWindow(parent_);
    parent_ = nullptr;
  }
}

TEST_F(BitmapControlTest, ValuesAndAMissingPicture) {
  HWND c = MakeControl(u"ZEBBITMAP_CTL", MBS_PUSHBUTTON, kX, kY, 40, 48);
  SendMessageW(c, MBM_SETBITMAP, WPARAM(dialogs_), 9999);  // not in the module
  SendMessageW(c, MBM_SETVALUE, 5, 0);
  EXPECT_EQ(SendMessageW(c, MBM_GETVALUE, 0, 0), 5);
  EXPECT_EQ(SendMessageW(c, MBM_GETBITMAPID, 0, 0), 9999);
  // Nothing to draw: the parent shows through everywhere.
  EXPECT_EQ(Shot().At(kX + 10, kY + 10), GetSysColor(COLOR_BTNFACE));
}

// The classic button frame: raised edges, sunken once the value is set.
TEST_F(BitmapControlTest, ClassicFrameRaisedAndSunken) {
  HWND c = Make(MBS_BUTTONFRAME);
  // The picture sits 2 pixels in; the frame's outer edge is the client's
  // edge, its inner edge one pixel in.
  struct Probe {
    const char* name;
    POINT at;
    int raised, sunken;  // system colours
  } probes[] = {
      {"OuterLeft", {0, 10}, COLOR_BTNFACE, COLOR_BTNSHADOW},
      {"InnerLeft", {1, 10}, COLOR_BTNHIGHLIGHT, COLOR_WINDOWFRAME},
      {"OuterRight", {35, 20}, COLOR_WINDOWFRAME, COLOR_BTNHIGHLIGHT},
      {"InnerBottom", {10, 42}, COLOR_BTNSHADOW, COLOR_BTNFACE},
  };
  sheetshot::Picture raised = Shot();
  SendMessageW(c, MBM_SETVALUE, 1, 1);
  sheetshot::Picture sunken = Shot();
  Keep(sunken, "bitmap_control_classic_selected");
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(Pixel(raised, p.at), GetSysColor(p.raised));
    EXPECT_EQ(Pixel(sunken, p.at), GetSysColor(p.sunken));
  }
}

// The first move over a button asks for the leave once; the leave ends
// the hover and the next move asks again.
TEST_F(BitmapControlTest, HoverTracksTheMouseLeaveOnce) {
  plat::user::DeclareThemeModules(true);
  BindThemeFunctions();
  HWND c = Make(MBS_PUSHBUTTON);
  auto tracked = [] {
    int n = 0;
    for (const plat::user::UserCall& call : plat::user::TakeUserCalls()) n += call.name == "TrackMouseEvent";
    return n;
  };
  tracked();
  SendMessageW(c, WM_MOUSEMOVE, 0, At(10, 10));
  SendMessageW(c, WM_MOUSEMOVE, 0, At(11, 10));
  EXPECT_EQ(tracked(), 1);
  SendMessageW(c, WM_MOUSELEAVE, 0, 0);
  SendMessageW(c, WM_MOUSEMOVE, 0, At(10, 10));
  EXPECT_EQ(tracked(), 1);
  DestroyWindow(parent_);
  parent_ = nullptr;
  UnbindThemeFunctions();
  themesAvailable = 0;
  plat::user::DeclareThemeModules(false);
}

// A bitmap the caller made stays the caller's: the control neither draws
// over it nor deletes it when it goes.
TEST_F(BitmapControlTest, NeverDeletesABitmapItDidNotMake) {
  HBITMAP mine = CreateBitmap(4, 4, 1, 1, nullptr);
  ASSERT_NE(mine, nullptr);
  HWND c = MakeControl(u"ZEBBITMAP_CTL", 0, kX, kY, 40, 48);
  SendMessageW(c, MBM_SETBITMAP, 0, LPARAM(ULONG_PTR(mine)));
  SendMessageW(c, MBM_SETBITMAP, 0, 0);
  DestroyWindow(parent_);
  parent_ = nullptr;
  BITMAP bm{};
  EXPECT_EQ(GetObjectW(mine, sizeof bm, &bm), int(sizeof bm));
  DeleteObject(mine);
}

TEST_F(BitmapControlTest, StateBlockAndThemeHandlesGoWithTheWindow) {
  plat::user::DeclareThemeModules(true);
  BindThemeFunctions();
  HWND c = Make(MBS_BUTTONFRAME | MBS_PUSHBUTTON);
  EXPECT_NE(ControlStateHandle(c), nullptr);
  sheetshot::Picture p = Shot();
  Keep(p, "bitmap_control_themed");
  DestroyWindow(parent_);
  parent_ = nullptr;
  EXPECT_EQ(plat::user::LiveUserObjects().actCtxs, 0u);
  UnbindThemeFunctions();
  themesAvailable = 0;
  plat::user::DeclareThemeModules(false);
}

}  // namespace
}  // namespace pagestest
