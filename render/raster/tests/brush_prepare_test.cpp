// Brush patterns and masks prepared for the planes: their size from the
// device scale, and their pixels such that tiling them from the sheet's
// origin gives, at each sheet pixel, the pattern pixel of the page point
// there relative to the brush origin (fills at any position join).
#include "render_raster/brush_prepare.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "raster_test_support.h"
#include "render_core/brush.h"
#include "render_core/driver_pdev.h"

namespace {

using namespace raster_test;

// A realized brush record holding a pattern (and a mask) as DrvRealizeBrush
// lays them out: the header, then the pattern rows top-down.
struct TestBrush {
  // The record and its pattern rows share one allocation, so brush() is a cast of the block's
  // start and stays valid only while the block is not resized.
  std::vector<BYTE> block;
  // This is a copy of the mask's surface description whose bits still belong to the TestBitmap, so
  // that bitmap must outlive the brush. Since psoMask points at this member, copying or moving a
  // TestBrush would leave the record pointing into the old object.
  SURFOBJ mask{};
  TestBrush(const TestBitmap& pat, DWORD color, const TestBitmap* maskBits = nullptr) {
    // A bottom-up bitmap has a negative lDelta, while the record needs a positive row size.
    const LONG stride = pat.so.lDelta < 0 ? -pat.so.lDelta : pat.so.lDelta;
    block.assign(sizeof(RealizedBrush) + size_t(stride * pat.cy), 0);
    RealizedBrush* b = brush();
    b->cxPattern = DWORD(pat.cx);
    b->cyPattern = DWORD(pat.cy);
    b->cbPatternRow = DWORD(stride);
    b->iPatternFormat = pat.fmt;
    b->fPatternFlags = BMF_TOPDOWN;
    b->dwColor = color;
    // Stepping from pvScan0 by the signed lDelta visits rows from the top in either orientation,
    // so the copied rows match the BMF_TOPDOWN flag set above.
    for (LONG y = 0; y < pat.cy; ++y)
      memcpy(block.data() + sizeof(RealizedBrush) + size_t(y * stride),
             static_cast<const BYTE*>(pat.so.pvScan0) + ptrdiff_t(y) * pat.so.lDelta, size_t(stride));
    if (maskBits != nullptr) {
      mask = maskBits->so;
      b->psoMask = &mask;
    }
  }
  RealizedBrush* brush() { return reinterpret_cast<RealizedBrush*>(block.data()); }
};

// Kinds 1 and 3 swap the axes, and kinds 1 and 2 set wPageTurn; PageOf must describe the same four
// turns. The page sides are unequal, so an offset taken from the wrong side moves the pattern and
// shows up in the comparisons.
std::unique_ptr<DriverPdev> Device(int kind, WORD resolution = 600, WORD resMode = 0) {
  auto pdev = std::make_unique<DriverPdev>();
  pdev->fLandscapeTurn = kind == 1 || kind == 3;
  pdev->devmode.wPageTurn = kind == 1 || kind == 2 ? 3 : 0;
  pdev->wResolution = resolution;
  pdev->wResMode = resMode;
  pdev->devmode.dm.dmYResolution = SHORT(resolution);
  pdev->cxPageArea = 37;
  pdev->cyPageArea = 29;
  return pdev;
}

// The % operator keeps the sign of the dividend, which would index outside the pattern left of or
// above the brush origin. Mod(-3, 5) gives 2, where -3 % 5 gives -3.
LONG Mod(LONG a, LONG m) {
  return ((a % m) + m) % m;
}

// The 8 x 8 pattern makes each factor easy to read: scale 2 at 600 gives 32, four device pixels
// per pattern pixel, and fine mode doubles only the height to 64. A hatch ignores the scale but
// still doubles in height in fine mode.
TEST(PrepareBrushPattern, SizeFollowsTheDeviceScale) {
  struct {
    const char* name;
    bool hatch;
    WORD res, resMode;
    SHORT hbrMode;
    bool jobOption;
    LONG w, h;
  } cases[] = {
      {"hatch at 600", true, 600, 0, 2, false, 8, 8},
      {"hatch in fine mode", true, 600, RESMODE_600_FINE, 2, false, 8, 16},
      {"pattern scale 2 at 600", false, 600, 0, 2, false, 32, 32},
      {"pattern scale 2 fine", false, 600, RESMODE_600_FINE, 2, false, 32, 64},
      {"pattern scale 0 at 600", false, 600, 0, 0, false, 16, 16},
      {"pattern with the job option", false, 600, 0, 2, true, 16, 16},
      {"pattern at 300", false, 300, 0, 1, false, 8, 8},
      {"pattern 300 doubled", false, 300, RESMODE_300_DOUBLED, 1, false, 16, 16},
  };
  TestBitmap pat(8, 8, BMF_1BPP, false, 1);
  for (const auto& c : cases) {
    // A small dwColor marks a hatch, while the larger value takes the bitmap pattern path that
    // follows UDfHbrMode and the job option.
    TestBrush tb(pat, c.hatch ? 3 : 0x00123456);
    auto pdev = Device(0, c.res, c.resMode);
    pdev->devmode.UDfHbrMode = c.hbrMode;
    pdev->devmode.wJobOption = c.jobOption ? 0x0008 : 0;
    SURFOBJ* so = PrepareBrushPattern(pdev.get(), tb.brush(), nullptr);
    ASSERT_NE(so, nullptr) << c.name;
    EXPECT_EQ(so->sizlBitmap.cx, c.w) << c.name;
    EXPECT_EQ(so->sizlBitmap.cy, c.h) << c.name;
    // Rows of the 1-bit result are padded to four bytes: a width of 8 gives (39 >> 3) & ~3 = 4,
    // and 32 also gives 4.
    EXPECT_EQ(so->lDelta, ((c.w + 31) >> 3) & ~3) << c.name;
    FreePreparedSurface(tb.brush(), so);
  }
}

// Page pixel of sheet pixel (X, Y) for each turn (page area 37 x 29).
POINTL PageOf(int kind, LONG X, LONG Y) {
  switch (kind) {
    case 3:
      return {37 - 1 - Y, X};
    case 1:
      return {Y, 29 - 1 - X};
    case 2:
      return {37 - 1 - X, 29 - 1 - Y};
    default:
      return {X, Y};
  }
}

// Each sheet pixel is looked up twice, once in the prepared tile by plain modulo from the sheet's
// origin and once in the source pattern through PageOf. For kind 3 and origin (2, 1), sheet pixel
// (0, 0) is page point (36, 0), so it must hold pattern pixel (4, 2).
TEST(PrepareBrushPattern, TilesJoinAtEveryTurnAndOrigin) {
  const POINTL origins[] = {{0, 0}, {2, 1}, {-3, 7}, {11, -5}};
  for (ULONG fmt : {ULONG(BMF_1BPP), ULONG(BMF_4BPP), ULONG(BMF_8BPP), ULONG(BMF_24BPP)}) {
    TestBitmap pat(5, 3, fmt, false, fmt * 3);
    TestBrush tb(pat, 2);  // a hatch: no scaling
    for (int kind : {0, 1, 2, 3}) {
      for (const POINTL& org : origins) {
        auto pdev = Device(kind);
        SURFOBJ* so = PrepareBrushPattern(pdev.get(), tb.brush(), &org);
        ASSERT_NE(so, nullptr);
        const LONG W = so->sizlBitmap.cx, H = so->sizlBitmap.cy;
        // A quarter turn exchanges the sides, 5 x 3 becoming 3 x 5, so the product is checked here
        // and the pixel loop catches sides in the wrong order.
        ASSERT_EQ(W * H, 15);
        // The square of 29 fits the sheet in both orientations, and it spans several periods of
        // either side.
        for (LONG Y = 0; Y < 29; ++Y)
          for (LONG X = 0; X < 29; ++X) {
            const POINTL p = PageOf(kind, X, Y);
            const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + (Y % H) * so->lDelta;
            ASSERT_EQ(Get(row, X % W, kBits[fmt]), pat.At(Mod(p.x - org.x, 5), Mod(p.y - org.y, 3)))
                << "fmt " << fmt << " kind " << kind << " origin " << org.x << "," << org.y << " at " << X
                << "," << Y;
          }
        FreePreparedSurface(tb.brush(), so);
      }
    }
  }
}

// A scaled pattern: every pattern pixel becomes d x v device pixels.
TEST(PrepareBrushPattern, ScaledPixelsReplicated) {
  TestBitmap pat(5, 3, BMF_8BPP, false, 77);
  TestBrush tb(pat, 0x00FFFFFF);
  auto pdev = Device(0, 600, RESMODE_600_FINE);
  pdev->devmode.UDfHbrMode = 1;  // d 2, v 4
  const POINTL org{1, 2};
  SURFOBJ* so = PrepareBrushPattern(pdev.get(), tb.brush(), &org);
  ASSERT_EQ(so->sizlBitmap.cx, 10);
  ASSERT_EQ(so->sizlBitmap.cy, 12);
  // The area covers three tile widths and two tile heights, so the seams are compared too.
  for (LONG Y = 0; Y < 24; ++Y)
    for (LONG X = 0; X < 30; ++X) {
      const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + (Y % 12) * so->lDelta;
      // The origin counts pattern pixels here, not device pixels: origin (1, 2) moves the tile 2
      // pixels across and 8 lines down. Sheet pixel (0, 0) therefore shows pattern pixel (4, 1).
      ASSERT_EQ(Get(row, X % 10, 8), pat.At(Mod(X / 2 - org.x, 5), Mod(Y / 4 - org.y, 3))) << X << "," << Y;
    }
  FreePreparedSurface(tb.brush(), so);
}

// A brush without a mask yields null, which here means there is nothing to prepare and not that
// preparation failed.
TEST(PrepareBrushMask, NoneWithoutAMaskAndTurnedWithOne) {
  TestBitmap pat(4, 4, BMF_8BPP, false, 5);
  TestBrush plain(pat, 1);
  auto pdev = Device(3);
  EXPECT_EQ(PrepareBrushMask(pdev.get(), plain.brush(), nullptr), nullptr);

  // The mask's size differs from the 4 x 4 pattern's, so the 3 x 7 result can only come from the
  // mask's own sides, exchanged by the turn.
  TestBitmap mask(7, 3, BMF_1BPP, true, 6);
  TestBrush tb(pat, 1, &mask);
  const POINTL org{3, 1};
  SURFOBJ* so = PrepareBrushMask(pdev.get(), tb.brush(), &org);
  ASSERT_NE(so, nullptr);
  EXPECT_EQ(so->sizlBitmap.cx, 3);
  EXPECT_EQ(so->sizlBitmap.cy, 7);
  // 21 is a multiple of both sides, so whole periods are compared in each direction.
  for (LONG Y = 0; Y < 21; ++Y)
    for (LONG X = 0; X < 21; ++X) {
      const POINTL p = PageOf(3, X, Y);
      const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + (Y % 7) * so->lDelta;
      ASSERT_EQ(Get(row, X % 3, 1), mask.At(Mod(p.x - org.x, 7), Mod(p.y - org.y, 3))) << X << "," << Y;
    }
  FreePreparedSurface(tb.brush(), so);
}

}  // namespace
