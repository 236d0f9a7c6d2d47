// What the renderer hands the colour module: the band header, the plane
// descriptor, and which entry point a job calls with which arguments.
#include "render_core/color_calls.h"

#include <gtest/gtest.h>

#include <memory>

#include "enable_fixture.h"
#include "render_core/driver_entry.h"

namespace {

TEST(ColorCalls, BandHeaderIsTopDown24BitMarkedAsTheDrivers) {
  struct Case {
    LONG cx, lines;
    // Lines are padded to four bytes: five pixels take 15 bytes, stored as 16, and three such
    // lines make 48. At 4768 pixels a line is 14304 bytes, already a multiple of 4, so that row
    // has no padding.
    DWORD sizeImage;  // lines x (cx x 3 rounded up to 4)
  } cases[] = {{5, 3, 48}, {4, 2, 24}, {4768, 456, 4768 * 3 * 456}, {1, 1, 4}};
  for (const Case& c : cases) {
    BITMAPINFOHEADER bih;
    // The filler exposes fields left unwritten: the zero checks below hold only if the function
    // really stored those zeros.
    memset(&bih, 0xEE, sizeof bih);
    MakeBandBitmapHeader(c.cx, c.lines, &bih);
    EXPECT_EQ(bih.biSize, 40u);
    EXPECT_EQ(bih.biWidth, c.cx);
    // A negative height is how a Windows bitmap header says that the first line in memory is the
    // top one.
    EXPECT_EQ(bih.biHeight, -c.lines);
    EXPECT_EQ(bih.biPlanes, 1);
    EXPECT_EQ(bih.biBitCount, 24);
    EXPECT_EQ(bih.biCompression, 0x10000u);
    EXPECT_EQ(bih.biSizeImage, c.sizeImage) << c.cx << " x " << c.lines;
    EXPECT_EQ(bih.biClrUsed, 0u);
    EXPECT_EQ(bih.biXPelsPerMeter, 0);
  }
}

TEST(ColorCalls, PagePlaneSetFollowsColourAndDepth) {
  // Only the addresses matter; the test compares pointers and never reads these bytes.
  BYTE c, m, y, k;
  struct Case {
    const char* name;
    WORD colorMode, resMode, colorFlags;
    // The depth told to the module, which can differ from the job's own: the second and fourth
    // rows share resMode 0x02, but the flag in the fourth turns 2 bits into 1.
    DWORD planes, bits;
    bool cmy;
  } cases[] = {
      {"colour one bit", 1, 0x01, 0, 4, 1, true},
      {"colour two bits", 1, 0x02, 0, 4, 2, true},
      {"mono two bits", 8, 0x02, 0, 1, 2, false},
      {"banding two bits are split into one-bit lines", 1, 0x02, COLORFLAG_MULTI_COLOR_ROP, 4, 1, true},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    auto p = std::make_unique<DriverPdev>();
    p->devmode.wColorMode = t.colorMode;
    p->wResMode = t.resMode;
    p->devmode.wColorFlags = t.colorFlags;
    p->cxPlane = 4768;
    p->cbPlaneLine = 1192;
    p->cPageLinesRounded = 19200;
    p->pPlaneC = &c, p->pPlaneM = &m, p->pPlaneY = &y, p->pPlaneK = &k;
    OutputPlaneSet set;
    memset(&set, 0xEE, sizeof set);
    MakePagePlaneSet(p.get(), &set);
    EXPECT_EQ(set.cx, 4768u);
    EXPECT_EQ(set.cLines, 19200u);
    EXPECT_EQ(set.cbLine, 1192u);
    EXPECT_EQ(set.cPlanes, t.planes);
    EXPECT_EQ(set.cBitsPerPixel, t.bits);
    EXPECT_EQ(set.dwPad, 0u);
    // The pdev holds all four pointers in every row, so the mono row shows that the mode empties
    // the colour slots, not a missing plane.
    EXPECT_EQ(set.pPlane[0], t.cmy ? &c : nullptr);
    EXPECT_EQ(set.pPlane[2], t.cmy ? &y : nullptr);
    EXPECT_EQ(set.pPlane[3], &k) << "K always in the fourth slot";
  }
}

// Fake entry points that note which one ran and with what.
struct Seen {
  int which = 0;  // 1 colour, 2 gray, 3 super colour
  HANDLE transform = nullptr;
  const OutputPlaneSet* planes = nullptr;
  const HalftoneSet* screens = nullptr;
  // Starts nonzero so that the later check for 0 passes only if a fake stored the argument it
  // received.
  DWORD reserved = 0xFFFF;
  HMODULE superColor = nullptr;
} g_seen;

DWORD FakeColor(HANDLE t, const void*, const BITMAPINFOHEADER*, const RECTL*, const RECTL*,
                const OutputPlaneSet* p, const RECTL*, const HalftoneSet* s, DWORD r) {
  // The values go in by position, so moving or adding a field in Seen shifts them in all three
  // fakes. The last is null because this entry point takes no module handle.
  g_seen = {1, t, p, s, r, nullptr};
  // Each fake returns a different ink bit, so the result also tells which one ran and that it came
  // back to the caller unchanged.
  return COLORCONV_OK | COLORCONV_INK_C;
}
DWORD FakeGray(HANDLE t, const void*, const BITMAPINFOHEADER*, const RECTL*, const RECTL*,
               const OutputPlaneSet* p, const RECTL*, const HalftoneSet* s, DWORD r) {
  g_seen = {2, t, p, s, r, nullptr};
  return COLORCONV_OK | COLORCONV_INK_K;
}
DWORD FakeSuper(HANDLE t, const void*, const BITMAPINFOHEADER*, const RECTL*, const RECTL*,
                const OutputPlaneSet* p, const RECTL*, const HalftoneSet* s, DWORD r, HMODULE h) {
  g_seen = {3, t, p, s, r, h};
  return COLORCONV_OK | COLORCONV_INK_M;
}

TEST(ColorCalls, StretchGoesToTheEntryPointOfTheJob) {
  // An arbitrary value that is only compared, never used as a real module.
  HMODULE super = reinterpret_cast<HMODULE>(0x5C);
  struct Case {
    const char* name;
    WORD colorMode;
    bool superLoaded;
    int which;
    DWORD result;
  } cases[] = {
      {"colour", 1, false, 1, COLORCONV_OK | COLORCONV_INK_C},
      {"colour with super colour", 1, true, 3, COLORCONV_OK | COLORCONV_INK_M},
      {"mono", 8, false, 2, COLORCONV_OK | COLORCONV_INK_K},
      {"mono ignores super colour", 8, true, 2, COLORCONV_OK | COLORCONV_INK_K},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = std::make_unique<DriverPdev>();
    p->devmode.wColorMode = c.colorMode;
    // All three entry points are set in every row, leaving the colour mode and the module handle
    // to decide. A mono job must take the gray one even with the handle present.
    p->pfnTranslateStretchRGBBitmapToBinary = FakeColor;
    p->pfnTranslateStretchRGBBitmapToGrayBinary = FakeGray;
    p->pfnTranslateStretchRGBBitmapToBinarySC = FakeSuper;
    p->hSuperColorModule = c.superLoaded ? super : nullptr;
    OutputPlaneSet set{};
    HalftoneSet screens{};
    BITMAPINFOHEADER bih{};
    RECTL r{0, 0, 1, 1};
    HANDLE t = reinterpret_cast<HANDLE>(0x77);
    // Clears the previous row's record; if no fake runs, which stays 0 and the row fails.
    g_seen = Seen{};
    EXPECT_EQ(StretchToPlanes(p.get(), t, "", &bih, &r, &r, &set, &r, &screens), c.result);
    EXPECT_EQ(g_seen.which, c.which);
    EXPECT_EQ(g_seen.transform, t);
    EXPECT_EQ(g_seen.planes, &set);
    EXPECT_EQ(g_seen.screens, &screens);
    EXPECT_EQ(g_seen.reserved, 0u);
    EXPECT_EQ(g_seen.superColor, c.which == 3 ? super : nullptr);
  }
  // No entry point is assigned here, and the header, planes and screens are null, so the call has
  // to return 0 without needing any of them.
  auto none = std::make_unique<DriverPdev>();
  none->devmode.wColorMode = 1;
  RECTL r{0, 0, 1, 1};
  EXPECT_EQ(StretchToPlanes(none.get(), nullptr, "", nullptr, &r, &r, nullptr, &r, nullptr), 0u)
      << "no module loaded";
}

// The page planes of every fixture mode hold at least the lines their
// descriptor declares to the colour module (the rounded page lines can be
// more than the raster lines).
using PlaneSetTest = enable_test::EnableTest;
TEST_F(PlaneSetTest, PlanesHoldTheLinesTheyAreDeclaredWith) {
  struct Case {
    const char16_t* model;
    // Positive values are dots per inch; negative ones are the Windows DMRES_ constants, from -4
    // for high to -1 for draft.
    SHORT quality;
  } cases[] = {{enable_test::kColor, 600}, {enable_test::kColor, -4}, {enable_test::kColor, -1},
               {enable_test::kMono, 600},  {enable_test::kFine, -4},  {enable_test::kFine, -3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality);
    DriverDevmode dm = DefaultDevmode(c.model);
    dm.dm.dmPaperSize = 9;
    dm.dm.dmPrintQuality = c.quality;
    enable_test::Enabled e = Enable(c.model, &dm.dm);
    ASSERT_NE(e.pdev, nullptr);
    DHPDEV d = reinterpret_cast<DHPDEV>(e.pdev);
    // The planes are examined between enabling and disabling the surface, and teardown runs in
    // reverse order: surface first, then the pdev.
    ASSERT_NE(DrvEnableSurface(d), nullptr);
    OutputPlaneSet set;
    MakePagePlaneSet(e.pdev, &set);
    // GlobalSize may report more than was asked for, hence "at least" rather than equal. The
    // factors are widened before multiplying so that a 64-bit build does not wrap the product at
    // 32 bits.
    EXPECT_GE(SIZE_T(GlobalSize(e.pdev->pPlaneK)), SIZE_T(set.cLines) * set.cbLine);
    if (set.pPlane[0] != nullptr)
      EXPECT_GE(SIZE_T(GlobalSize(set.pPlane[0])), SIZE_T(set.cLines) * set.cbLine);
    DrvDisableSurface(d);
    Disable(e.pdev);
  }
}

}  // namespace
