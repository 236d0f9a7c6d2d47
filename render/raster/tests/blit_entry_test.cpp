// Blit entry points and the pattern engine's rules that the pixel model
// does not cover: the operation table against GDI's ROP definitions, brush
// resolution and the solid-brush cache, refusals that draw nothing, the
// fast clear by hand, the copy of a 1-bit source for a monochrome job and
// the rectangle helpers.
#include <gtest/gtest.h>

#include <vector>

#include "platform/internal/gdi_engine.h"
#include "raster_test_device.h"
#include "render_core/draw_hooks.h"
#include "render_raster/raster_engines.h"
#include "render_raster/rop_ops.h"

namespace {

using raster_test::PageMode;
using raster_test::PlaneDevice;

const PageMode kPortrait = {"portrait", false, false, 600, 0};

// ---- Operation codes ----------------------------------------------------------

// Every supported ROP3 against its truth table on RGB bits (bit P*4+S*2+D);
// operand X is the pattern for pattern codes, the source otherwise.
TEST(RopOpTable, CodesAreTheRop3sOnInkBits) {
  const DWORD supported[] = {0x00, 0xFF, 0xAA, 0x55, 0xCC, 0x33, 0x88, 0xEE, 0x66, 0x99,
                             0x44, 0x11, 0xBB, 0x22, 0xDD, 0x77, 0xF0, 0x0F, 0xA0, 0xFA,
                             0x5A, 0xA5, 0x50, 0x05, 0xAF, 0x0A, 0xF5, 0x5F};
  int count = 0;
  for (DWORD rop3 = 0; rop3 < 256; ++rop3) {
    bool listed = false;
    for (DWORD s : supported) listed |= s == rop3;
    const DWORD code = RopOpTable[rop3];
    if (!listed) {
      EXPECT_EQ(code, 0u) << std::hex << rop3;
      continue;
    }
    ++count;
    ASSERT_NE(code, 0u) << std::hex << rop3;
    for (int x = 0; x < 2; ++x)
      for (int d = 0; d < 2; ++d) {
        // Ink bits; the unused operand takes either value.
        for (int other = 0; other < 2; ++other) {
          const bool pat = (code & 0x80) != 0;
          const int P = pat ? !x : !other, S = pat ? !other : !x, D = !d;
          const int inkExpected = ((rop3 >> (P * 4 + S * 2 + D)) & 1) ? 0 : 1;
          const BYTE got = EvalOp(code, x ? 0xFF : 0x00, d ? 0xFF : 0x00);
          EXPECT_EQ(got, inkExpected ? 0xFF : 0x00)
              << std::hex << "rop3 " << rop3 << " X " << x << " D " << d;
        }
      }
  }
  EXPECT_EQ(count, 28);
}

TEST(RopOpTable, Rop4BecomesForegroundHighBackgroundLow) {
  EXPECT_EQ(OpPairFromRop4(0xAAF0), 0x840Au);
  EXPECT_EQ(OpPairFromRop4(0xCCCC), 0x0404u);
  EXPECT_EQ(OpPairFromRop4(0x5A5A), 0xB6B6u);
  EXPECT_EQ(OpPairFromRop4(0xF0AA), 0x0A84u);
}

// ---- Device fixture -----------------------------------------------------------

DWORD g_translateCalls = 0;
BOOL FakeTranslate(HANDLE, const COLOR* in, DWORD n, COLORTYPE, COLOR* out, COLORTYPE) {
  ++g_translateCalls;
  for (DWORD i = 0; i < n; ++i) {
    out[i] = COLOR{};
    out[i].cmyk.cyan = WORD(0xFFFF - in[i].rgb.red);
    out[i].cmyk.magenta = WORD(0xFFFF - in[i].rgb.green);
    out[i].cmyk.yellow = WORD(0xFFFF - in[i].rgb.blue);
  }
  return TRUE;
}

class BlitEntryTest : public ::testing::Test {
 protected:
  BlitEntryTest() : dev_(kPortrait, 64, 40, 3) {}
  void TearDown() override {
    DriverPdev* p = dev_.Pdev();
    if (p->pSolidBrush != nullptr) GlobalFree(p->pSolidBrush);
    p->pSolidBrush = nullptr;
    if (p->pWork != nullptr) GlobalFree(p->pWork);
  }
  std::vector<std::vector<BYTE>> Snapshot() {
    std::vector<std::vector<BYTE>> v;
    for (int p = 0; p < 4; ++p) v.push_back(dev_.Plane(p));
    return v;
  }
  BOOL Blit(RECTL r, BRUSHOBJ* pbo, DWORD rop4, CLIPOBJ* pco = nullptr, SURFOBJ* mask = nullptr) {
    POINTL org{0, 0};
    return DeviceBitBlt(dev_.Surface(), nullptr, mask, pco, nullptr, &r, nullptr, &org, pbo, &org, rop4);
  }
  BYTE PlaneByte(int p, LONG y, LONG i) { return dev_.Plane(p)[size_t(y) * dev_.Pdev()->cbPlaneLine + i]; }
  PlaneDevice dev_;
};

// ---- Constant and destination operations --------------------------------------

TEST_F(BlitEntryTest, ConstantOperationsWithoutBrushUseTheSubstitute) {
  // The substitute brush is solid black; a cached brush of that key serves.
  dev_.Pdev()->pSolidBrush = nullptr;
  dev_.Pdev()->dwSolidBrushKey = 0;
  RealizedBrush* cached = dev_.MakeBrush(1, 0);
  dev_.Pdev()->pSolidBrush = nullptr;  // owned by the fixture, not GlobalAlloc
  const struct {
    DWORD rop4;
    BYTE expect[2];  // byte 2 of a row before (0x5A) -> after, for D = 0x5A
  } cases[] = {{0x0000, {0x5A, 0xFF}}, {0xFFFF, {0x5A, 0x00}}, {0x5555, {0x5A, 0xA5}}};
  for (const auto& c : cases) {
    for (int p = 0; p < 4; ++p)
      for (LONG y = 0; y < 40; ++y) dev_.Plane(p)[size_t(y) * 8 + 2] = 0x5A;
    dev_.Pdev()->pSolidBrush = cached;
    ASSERT_TRUE(Blit({16, 4, 24, 10}, nullptr, c.rop4)) << std::hex << c.rop4;
    dev_.Pdev()->pSolidBrush = nullptr;
    for (int p = 0; p < 4; ++p) {
      EXPECT_EQ(PlaneByte(p, 3, 2), c.expect[0]);
      EXPECT_EQ(PlaneByte(p, 4, 2), c.expect[1]) << std::hex << c.rop4 << " plane " << p;
      EXPECT_EQ(PlaneByte(p, 9, 2), c.expect[1]);
      EXPECT_EQ(PlaneByte(p, 10, 2), c.expect[0]);
    }
  }
}

TEST_F(BlitEntryTest, RefusalsDrawNothing) {
  RealizedBrush* brush = dev_.MakeBrush(2, 0x102030);
  BRUSHOBJ bo{0x102030, brush, 0};
  const RECTL rects[] = {{0, 0, 20, 10}, {30, 5, 60, 25}};
  CLIPOBJ* complex = plat::gdi::CreateClip(rects, 2, nullptr);
  const auto before = Snapshot();
  // Destination only without a brush; unsupported ROPs; source codes
  // without a source; differing codes without a mask.
  EXPECT_FALSE(Blit({0, 0, 64, 40}, nullptr, 0xAAAA));
  EXPECT_FALSE(Blit({0, 0, 64, 40}, &bo, 0xCACA));
  EXPECT_FALSE(Blit({0, 0, 64, 40}, &bo, 0xCACA, complex));
  EXPECT_FALSE(Blit({0, 0, 64, 40}, &bo, 0xCCCC, complex));
  EXPECT_FALSE(Blit({0, 0, 64, 40}, &bo, 0xAAF0));
  EXPECT_FALSE(Blit({0, 0, 64, 40}, &bo, 0xF0F0 | 0x1200));
  plat::gdi::DeleteClip(complex);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(BlitEntryTest, UnknownClipComplexityFails) {
  RealizedBrush* brush = dev_.MakeBrush(2, 0x102030);
  BRUSHOBJ bo{0x102030, brush, 0};
  CLIPOBJ odd{};
  odd.rclBounds = {0, 0, 64, 40};
  odd.iDComplexity = 2;
  const auto before = Snapshot();
  EXPECT_FALSE(Blit({0, 0, 64, 40}, &bo, 0xF0F0, &odd));
  EXPECT_EQ(Snapshot(), before);
}

// ---- Fast clear by hand -------------------------------------------------------

TEST_F(BlitEntryTest, WhiteSolidPatternCopyClearsUnderEdgeMasks) {
  RealizedBrush* white = dev_.MakeBrush(3, 0xFFFFFF);  // random tiles: must not be read
  BRUSHOBJ bo{0xFFFFFF, white, 0};
  for (int p = 0; p < 4; ++p) std::fill(dev_.Plane(p).begin(), dev_.Plane(p).end(), 0xFF);
  ASSERT_TRUE(Blit({3, 1, 13, 3}, &bo, 0xF0F0));   // bytes 0-1: keep 0xE0, 0x07
  ASSERT_TRUE(Blit({18, 5, 22, 6}, &bo, 0xF0F0));  // one byte: keep 0xC3
  ASSERT_TRUE(Blit({40, 7, 56, 8}, &bo, 0xF0F0));  // right on a byte boundary
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(PlaneByte(p, 0, 0), 0xFF);
    EXPECT_EQ(PlaneByte(p, 1, 0), 0xE0);
    EXPECT_EQ(PlaneByte(p, 1, 1), 0x07);
    EXPECT_EQ(PlaneByte(p, 2, 1), 0x07);
    EXPECT_EQ(PlaneByte(p, 3, 1), 0xFF);
    EXPECT_EQ(PlaneByte(p, 5, 2), 0xC3);
    EXPECT_EQ(PlaneByte(p, 7, 4), 0xFF);
    EXPECT_EQ(PlaneByte(p, 7, 5), 0x00);
    EXPECT_EQ(PlaneByte(p, 7, 6), 0x00);
    EXPECT_EQ(PlaneByte(p, 7, 7), 0xFF);
  }
}

// ---- Solid-brush cache ----------------------------------------------------------

TEST_F(BlitEntryTest, SpecialBlackIsRealizedOnceForTheBlackPairs) {
  BRUSHOBJ black{0x000000, nullptr, 0};
  ASSERT_TRUE(Blit({0, 0, 16, 4}, &black, 0xF0F0));
  DriverPdev* p = dev_.Pdev();
  EXPECT_EQ(p->dwSolidBrushKey, 0x8FFFFFFFu);
  EXPECT_EQ(p->fPlanesDrawn, 1u);
  EXPECT_NE(p->fInkPlanes & BRUSH_INK_K, 0u);
  const RealizedBrush* first = p->pSolidBrush;
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(Blit({0, 4, 16, 8}, &black, 0xF0F0));
  EXPECT_EQ(p->pSolidBrush, first);
  // Every block of the special black is full: all four planes inked.
  for (int pl = 0; pl < 4; ++pl)
    for (LONG y = 0; y < 8; ++y) EXPECT_EQ(PlaneByte(pl, y, 1), 0xFF) << pl;
}

TEST_F(BlitEntryTest, SolidColourIsRealizedOnceAndReused) {
  DriverPdev* p = dev_.Pdev();
  p->pfnTranslateColors = FakeTranslate;
  g_translateCalls = 0;
  BRUSHOBJ red{0x0000FF, nullptr, 0};
  ASSERT_TRUE(Blit({0, 0, 16, 4}, &red, 0xF0F0));
  EXPECT_EQ(p->dwSolidBrushKey, 0x0000FFu);
  const DWORD calls = g_translateCalls;
  EXPECT_GT(calls, 0u);
  ASSERT_TRUE(Blit({0, 4, 16, 8}, &red, 0xA0A0));
  EXPECT_EQ(g_translateCalls, calls);
}

// A colour that cannot be realized fails and leaves no key behind, so the
// previous colour's brush never stands in for it.
TEST_F(BlitEntryTest, FailedRealizationForgetsTheKey) {
  DriverPdev* p = dev_.Pdev();
  p->pfnTranslateColors = FakeTranslate;
  BRUSHOBJ red{0x0000FF, nullptr, 0};
  ASSERT_TRUE(Blit({0, 0, 16, 4}, &red, 0xF0F0));
  p->pfnTranslateColors = nullptr;
  const auto before = Snapshot();
  BRUSHOBJ blue{0xFF0000, nullptr, 0};
  EXPECT_FALSE(Blit({0, 0, 64, 40}, &blue, 0xF0F0));
  EXPECT_EQ(p->dwSolidBrushKey, BRUSH_CACHE_NO_KEY);
  EXPECT_EQ(Snapshot(), before);
  // Red again: realized afresh, drawn.
  p->pfnTranslateColors = FakeTranslate;
  EXPECT_TRUE(Blit({0, 0, 16, 4}, &red, 0xF0F0));
  EXPECT_EQ(p->dwSolidBrushKey, 0x0000FFu);
}

// The special black puts full ink in every plane at one and two bits a
// pixel, on either page turn, and nothing outside the target.
TEST(SpecialBlack, FullInkInEveryPlaneAtOneAndTwoBits) {
  const PageMode modes[] = {kPortrait,
                            {"two-bit", false, false, 600, RESMODE_2BPP},
                            {"two-bit-landscape", true, false, 600, RESMODE_2BPP}};
  for (const PageMode& mode : modes) {
    SCOPED_TRACE(mode.name);
    PlaneDevice dev(mode, 64, 40, 5);
    std::vector<BYTE> before[4];
    for (int p = 0; p < 4; ++p) before[p] = dev.Plane(p);
    BRUSHOBJ black{0x000000, nullptr, 0};
    RECTL r{5, 3, 27, 9};
    POINTL org{0, 0};
    ASSERT_TRUE(DeviceBitBlt(dev.Surface(), nullptr, nullptr, nullptr, nullptr, &r, nullptr, &org, &black,
                             &org, 0xF0F0));
    DriverPdev* pdev = dev.Pdev();
    EXPECT_EQ(pdev->dwSolidBrushKey, 0x8FFFFFFFu);
    EXPECT_EQ(pdev->fPlanesDrawn, 1u);
    const unsigned full = (1u << dev.Bpp()) - 1;
    for (int p = 0; p < 4; ++p)
      for (LONG y = 0; y < 40; ++y)
        for (LONG x = 0; x < 64; ++x) {
          // Page pixel of sheet pixel (x, y).
          const POINTL page = mode.landscape ? POINTL{39 - y, x} : POINTL{x, y};
          const bool inside = page.x >= r.left && page.x < r.right && page.y >= r.top && page.y < r.bottom;
          ASSERT_EQ(dev.Pixel(dev.Plane(p), x, y), inside ? full : dev.Pixel(before[p], x, y))
              << "plane " << p << " at " << x << "," << y;
        }
    GlobalFree(pdev->pSolidBrush);
    pdev->pSolidBrush = nullptr;
  }
}

// Mono engines know no special black: black under the black pairs is
// realized like any colour, once, and the sheet is not marked drawn by it.
TEST_F(BlitEntryTest, MonoEnginesRealizeBlackLikeAnyColour) {
  DriverPdev* p = dev_.Pdev();
  p->devmode.wColorMode = 0;
  p->pfnTranslateColors = FakeTranslate;
  g_translateCalls = 0;
  BRUSHOBJ black{0x000000, nullptr, 0};
  ASSERT_TRUE(Blit({0, 0, 16, 4}, &black, 0xA0A0));
  EXPECT_EQ(p->dwSolidBrushKey, 0u);
  EXPECT_EQ(p->fPlanesDrawn, 0u);
  const DWORD calls = g_translateCalls;
  EXPECT_GT(calls, 0u);
  ASSERT_TRUE(Blit({0, 4, 16, 8}, &black, 0xF0F0));
  EXPECT_EQ(g_translateCalls, calls);
  EXPECT_EQ(p->dwSolidBrushKey, 0u);
  EXPECT_EQ(p->fPlanesDrawn, 0u);
}

// ---- Other targets ----------------------------------------------------------------

// A 1-bit source copied into a 24-bit bitmap of a monochrome job comes out
// pure black (index 1) and white (index 0).
TEST_F(BlitEntryTest, MonochromeCopyOfOneBitSourceIsBlackAndWhite) {
  dev_.Pdev()->devmode.wColorMode = 0;
  std::vector<BYTE> dst(size_t(12) * 4, 0x33);
  SURFOBJ target{};
  target.sizlBitmap = {4, 4};
  target.iBitmapFormat = BMF_24BPP;
  target.lDelta = 12;
  target.pvBits = target.pvScan0 = dst.data();
  target.cjBits = ULONG(dst.size());
  target.fjBitmap = BMF_TOPDOWN;
  target.dhpdev = reinterpret_cast<DHPDEV>(dev_.Pdev());
  std::vector<BYTE> src = {0xA0, 0, 0, 0, 0x50, 0, 0, 0, 0xF0, 0, 0, 0, 0x00, 0, 0, 0};
  SURFOBJ source{};
  source.sizlBitmap = {4, 4};
  source.iBitmapFormat = BMF_1BPP;
  source.lDelta = 4;
  source.pvBits = source.pvScan0 = src.data();
  source.cjBits = ULONG(src.size());
  source.fjBitmap = BMF_TOPDOWN;
  RECTL r{0, 0, 4, 4};
  POINTL org{0, 0};
  ASSERT_TRUE(DeviceCopyBits(&target, &source, nullptr, nullptr, &r, &org));
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x) {
      const bool ink = (src[size_t(y) * 4] >> (7 - x)) & 1;
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(dst[size_t(y * 12 + x * 3 + k)], ink ? 0x00 : 0xFF) << x << "," << y;
    }
}

// ---- Rectangle helpers --------------------------------------------------------------

TEST(BlitHelpers, IntersectClipRectMovesThePoints) {
  const RECTL trg{0, 0, 100, 100}, clip{10, 20, 50, 200};
  RECTL out;
  POINTL src{5, 6}, mask{1, 2};
  EXPECT_TRUE(IntersectClipRect(&out, &trg, &clip, &src, &mask));
  EXPECT_EQ(out.left, 10);
  EXPECT_EQ(out.top, 20);
  EXPECT_EQ(out.right, 50);
  EXPECT_EQ(out.bottom, 100);
  EXPECT_EQ(src.x, 15);
  EXPECT_EQ(src.y, 26);
  EXPECT_EQ(mask.x, 11);
  EXPECT_EQ(mask.y, 22);
  const RECTL away{200, 0, 300, 10};
  EXPECT_FALSE(IntersectClipRect(&out, &trg, &away, nullptr, nullptr));
  EXPECT_EQ(out.left, out.right);
}

TEST(BlitHelpers, NormalizeAndClipRectOrdersBothRectangles) {
  const struct {
    RECTL in, bound, out;
    bool ok;
  } cases[] = {
      {{10, 10, 0, 0}, {0, 0, 5, 20}, {0, 0, 5, 10}, true},
      {{0, 0, 10, 10}, {20, 30, 5, 2}, {5, 2, 10, 10}, true},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}, false},
  };
  for (const auto& c : cases) {
    RECTL r = c.in;
    EXPECT_EQ(NormalizeAndClipRect(&r, &c.bound) != 0, c.ok);
    if (c.ok) {
      EXPECT_EQ(r.left, c.out.left);
      EXPECT_EQ(r.top, c.out.top);
      EXPECT_EQ(r.right, c.out.right);
      EXPECT_EQ(r.bottom, c.out.bottom);
    }
  }
}

TEST(BlitHelpers, NonStandardStride) {
  const struct {
    ULONG format;
    LONG cx, lDelta;
    bool odd;
  } cases[] = {
      {BMF_1BPP, 33, 8, false}, {BMF_1BPP, 33, -8, false}, {BMF_1BPP, 33, 12, true},
      {BMF_4BPP, 9, 8, false},  {BMF_4BPP, 9, 4, true},    {BMF_8BPP, 5, 8, false},
      {BMF_8BPP, 5, 12, true},  {BMF_16BPP, 3, 8, false},  {BMF_24BPP, 5, 16, false},
      {BMF_24BPP, 5, 15, true}, {BMF_32BPP, 3, 12, false}, {BMF_8RLE, 3, 0, false},
      {BMF_8RLE, 3, 4, true},
  };
  for (const auto& c : cases) {
    SURFOBJ so{};
    so.iBitmapFormat = c.format;
    so.sizlBitmap = {c.cx, 4};
    so.lDelta = c.lDelta;
    EXPECT_EQ(HasNonStandardStride(&so, nullptr) != 0, c.odd) << c.format << " " << c.cx << " " << c.lDelta;
  }
  EXPECT_FALSE(HasNonStandardStride(nullptr, nullptr));
}

}  // namespace
