// Surfaces, devices and hooks: bitmap layouts, fault hooks, the abort
// switch, brush realization through the driver, and drawing on a
// device-managed surface through the driver's copy hook.
#include <gtest/gtest.h>

#include <cmath>

#include "gdi_test_support.h"

namespace {

using gditest::Bitmap;
using namespace plat::gdi;

// ---- A small test driver ------------------------------------------------------

struct DriverLog {
  // Call counts, from which the tests read which hook the engine chose and how often.
  int realize = 0, copyBits = 0, bitBlt = 0;
  // What the hooks return, so that a test can make the driver fail.
  BOOL realizeResult = TRUE, copyResult = TRUE, bltResult = TRUE;
  // When set, the matching hook calls back into the engine while it is still running.
  bool copyReenters = false, bltReenters = false, realizeReenters = false;
  // The start value -1 is neither TRUE nor FALSE, so a hook that did not call back can be told
  // from either answer.
  BOOL reentryResult = -1;
  // Arguments of the latest DrvRealizeBrush call, kept for comparison by address.
  SURFOBJ *realizeTarget = nullptr, *realizePattern = nullptr, *realizeMask = nullptr;
  XLATEOBJ* realizeXlate = nullptr;
  ULONG realizeHatch = 0;
  Bitmap* canvas = nullptr;  // what the device shows
};
// The hooks are plain functions without a context argument, so they share this global. SetUp gives
// each test a new one.
DriverLog g_log;

BOOL APIENTRY TestRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlo,
                               ULONG iHatch) {
  ++g_log.realize;
  g_log.realizeTarget = target;
  g_log.realizePattern = pattern;
  g_log.realizeMask = mask;
  g_log.realizeXlate = xlo;
  g_log.realizeHatch = iHatch;
  // Asks for the brush while it is still being realized. The engine has to answer null here
  // instead of calling this function again.
  if (g_log.realizeReenters) g_log.reentryResult = BRUSHOBJ_pvGetRbrush(pbo) != nullptr;
  // Failing before the allocation leaves no half-built realization behind.
  if (!g_log.realizeResult) return FALSE;
  // The 8 bytes hold two ULONGs, a marker and the hatch value, which the caller reads back to see
  // that it got this memory.
  auto* p = static_cast<ULONG*>(BRUSHOBJ_pvAllocRbrush(pbo, 8));
  p[0] = 0xBEEF;
  p[1] = iHatch;
  return TRUE;
}

// Plays the device's copy hook. It counts the call, hands the same copy back to the engine if
// asked, and draws on the canvas so that tests can read what the device would show. The canvas is
// an ordinary bitmap, so drawing there does not come back to the hook.
BOOL APIENTRY TestCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ*, RECTL* prcl, POINTL* pptl) {
  ++g_log.copyBits;
  if (g_log.copyReenters) g_log.reentryResult = EngCopyBits(dst, src, pco, nullptr, prcl, pptl);
  if (dst->iType == STYPE_DEVICE && g_log.canvas)
    EngCopyBits(g_log.canvas->so(), src, pco, nullptr, prcl, pptl);
  return g_log.copyResult;
}

// Only a plain source copy (0xCCCC) is accepted, because the body can do nothing but copy. It
// otherwise works as TestCopyBits does.
BOOL APIENTRY TestBitBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ*, RECTL* prcl,
                         POINTL* pptl, POINTL*, BRUSHOBJ*, POINTL*, ROP4 rop4) {
  ++g_log.bitBlt;
  EXPECT_EQ(rop4, 0xCCCCu);
  if (g_log.bltReenters) g_log.reentryResult = EngCopyBits(dst, src, pco, nullptr, prcl, pptl);
  if (dst->iType == STYPE_DEVICE && g_log.canvas)
    EngCopyBits(g_log.canvas->so(), src, pco, nullptr, prcl, pptl);
  return g_log.bltResult;
}

class EngineDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log = DriverLog{};
    ResetEngineTestSwitches();
    // The count of 3 passed below must match this table. The step through void (*)() is the usual
    // way to convert unrelated function pointer types without a compiler warning.
    DRVFN fns[] = {
        {INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&TestRealizeBrush))},
        {INDEX_DrvCopyBits, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&TestCopyBits))},
        {INDEX_DrvBitBlt, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&TestBitBlt))}};
    DRVENABLEDATA ded{DDI_DRIVER_VERSION_NT5, 3, fns};
    hdev_ = CreateDevice(&ded);
    // The address of pdev_ serves as a recognizable handle; the tests compare it and do not read
    // through it.
    SetDevicePdev(hdev_, reinterpret_cast<DHPDEV>(&pdev_));
  }
  void TearDown() override {
    DeleteDevice(hdev_);
    ResetEngineTestSwitches();
  }
  // Makes a surface tied to the test driver. The hooks flags decide which of the driver's drawing
  // functions the engine may call for it, whatever the driver table offers. Callers delete the
  // surface before TearDown deletes the device.
  HSURF DeviceSurface(FLONG hooks, LONG cx = 32, LONG cy = 24) {
    HSURF h = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(&pdev_), SIZEL{cx, cy}, BMF_24BPP);
    EXPECT_TRUE(EngAssociateSurface(h, hdev_, hooks));
    return h;
  }
  HDEV hdev_ = nullptr;
  int pdev_ = 0;
};

// ---- Surfaces ---------------------------------------------------------------

TEST_F(EngineDeviceTest, BitmapLayouts) {
  // Rows are padded to a multiple of 4 bytes: 33 pixels at 1 bpp need 5 bytes and take 8, and 5
  // pixels at 24 bpp need 15 and take 16.
  struct {
    ULONG fmt;
    LONG cx;
    LONG stride;
  } cases[] = {{BMF_1BPP, 33, 8}, {BMF_4BPP, 9, 8},   {BMF_8BPP, 5, 8},
               {BMF_16BPP, 3, 8}, {BMF_24BPP, 5, 16}, {BMF_32BPP, 3, 12}};
  for (auto& c : cases) {
    HBITMAP top = EngCreateBitmap(SIZEL{c.cx, 4}, 0, c.fmt, BMF_TOPDOWN, nullptr);
    HBITMAP bottom = EngCreateBitmap(SIZEL{c.cx, 4}, 0, c.fmt, 0, nullptr);
    SURFOBJ* t = EngLockSurface(reinterpret_cast<HSURF>(top));
    SURFOBJ* b = EngLockSurface(reinterpret_cast<HSURF>(bottom));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->lDelta, c.stride);
    EXPECT_EQ(t->pvScan0, t->pvBits);
    EXPECT_EQ(t->cjBits, static_cast<ULONG>(c.stride * 4));
    EXPECT_EQ(t->iType, STYPE_BITMAP);
    EXPECT_EQ(t->iBitmapFormat, c.fmt);
    EXPECT_EQ(b->lDelta, -c.stride);
    // Bottom-up bitmaps keep row 0 last in memory. With 4 rows it starts 3 strides after pvBits,
    // and the negative lDelta leads back from there.
    EXPECT_EQ(b->pvScan0, static_cast<uint8_t*>(b->pvBits) + 3 * c.stride);
    EngUnlockSurface(t);
    EngUnlockSurface(b);
    EngDeleteSurface(reinterpret_cast<HSURF>(top));
    EngDeleteSurface(reinterpret_cast<HSURF>(bottom));
  }
  // Caller's bits and stride: the band bitmap's form.
  std::vector<uint8_t> bits(100 * 8, 0);
  // Thirty pixels at 24 bpp need 90 bytes a row. The caller's 100 must be used as given rather
  // than replaced by the computed stride.
  HSURF h = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{30, 8}, 100, BMF_24BPP, BMF_TOPDOWN, bits.data()));
  SURFOBJ* so = EngLockSurface(h);
  EXPECT_EQ(so->pvBits, bits.data());
  EXPECT_EQ(so->lDelta, 100);
  // Just the bottom right pixel is filled. Its first byte is 7 * 100 + 29 * 3 = 787, and byte 786
  // belongs to the neighbour, so it has to stay 0.
  RECTL r{29, 7, 30, 8};
  ASSERT_TRUE(EngEraseSurface(so, &r, 0xFFFFFF));
  EXPECT_EQ(bits[7 * 100 + 29 * 3], 0xFF);
  EXPECT_EQ(bits[7 * 100 + 29 * 3 - 1], 0);
  EngUnlockSurface(so);
  EngDeleteSurface(h);
  EXPECT_EQ(EngCreateBitmap(SIZEL{30, 8}, 10, BMF_24BPP, 0, bits.data()), nullptr);  // stride too small
  // An unknown format number is refused with null.
  EXPECT_EQ(EngCreateBitmap(SIZEL{3, 3}, 0, 99, 0, nullptr), nullptr);
}

TEST_F(EngineDeviceTest, BottomUpRowZeroIsTheLastRowInMemory) {
  HSURF h = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{2, 3}, 0, BMF_8BPP, 0, nullptr));
  SURFOBJ* so = EngLockSurface(h);
  RECTL r{0, 0, 1, 1};
  ASSERT_TRUE(EngEraseSurface(so, &r, 7));
  // Two pixels at 8 bpp give a stride of 4, so row 0 of the three rows starts at byte 2 * 4 = 8.
  EXPECT_EQ(static_cast<uint8_t*>(so->pvBits)[2 * 4], 7);
  EngUnlockSurface(so);
  EngDeleteSurface(h);
}

TEST_F(EngineDeviceTest, AssociationRecordsDeviceAndHooks) {
  HSURF h = DeviceSurface(HOOK_COPYBITS | HOOK_TEXTOUT);
  SURFOBJ* so = EngLockSurface(h);
  EXPECT_EQ(so->iType, STYPE_DEVICE);
  EXPECT_EQ(so->hdev, hdev_);
  EXPECT_EQ(so->dhpdev, reinterpret_cast<DHPDEV>(&pdev_));
  EXPECT_EQ(SurfaceHooks(so), static_cast<FLONG>(HOOK_COPYBITS | HOOK_TEXTOUT));
  EXPECT_NE(HookedFunction(so, INDEX_DrvCopyBits), nullptr);
  EXPECT_EQ(HookedFunction(so, INDEX_DrvBitBlt), nullptr);  // the driver has it, the surface does not hook it
  EXPECT_NE(HookedFunction(so, INDEX_DrvRealizeBrush), nullptr);  // not a hooked call
  EXPECT_FALSE(SurfaceIsBanding(so));
  EXPECT_TRUE(EngMarkBandingSurface(h));
  EXPECT_TRUE(SurfaceIsBanding(so));
  EngUnlockSurface(so);
  EXPECT_TRUE(EngDeleteSurface(h));
  // The handle is gone after the first delete, so a second one reports failure.
  EXPECT_FALSE(EngDeleteSurface(h));
}

TEST_F(EngineDeviceTest, FailedAllocationsLeakNothing) {
  EngineCounts start = LiveEngineObjects();
  // Creating a bitmap takes at least two allocations. Whichever of them fails, the call must
  // return null and leave no surface counted.
  for (ULONG nth : {1u, 2u}) {
    FailEngineAllocation(nth);
    EXPECT_EQ(EngCreateBitmap(SIZEL{10, 10}, 0, BMF_24BPP, 0, nullptr), nullptr) << nth;
    EXPECT_EQ(LiveEngineObjects().surfaces, start.surfaces);
  }
  FailEngineAllocation(1);
  ULONG c = 0;
  EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 1, &c, 0, 0, 0), nullptr);
  EXPECT_EQ(LiveEngineObjects().palettes, start.palettes);
  // An injected fault fires once and is then used up, so this creation succeeds.
  HPALETTE pal = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  EXPECT_EQ(LiveEngineObjects().palettes, start.palettes + 1);
  EngDeletePalette(pal);
  FailEngineAllocation(3);  // the third from now
  void* first = EngAllocMem(FL_ZERO_MEMORY, 4, 0);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(*static_cast<ULONG*>(first), 0u);
  void* second = EngAllocMem(0, 4, 0);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(EngAllocMem(0, 4, 0), nullptr);
  EngFreeMem(first);
  EngFreeMem(second);
  EXPECT_EQ(LiveEngineObjects().surfaces, start.surfaces);
}

// The context points at the test's own flag, so the test can change the answer without setting the
// hook again.
BOOL JobCancelled(SURFOBJ*, void* context) {
  return *static_cast<bool*>(context) ? TRUE : FALSE;
}

TEST_F(EngineDeviceTest, CheckAbortAsksTheSwitchAndTheHook) {
  EXPECT_FALSE(EngCheckAbort(nullptr));
  // The switch and the hook work independently: either one is enough to report an abort, and the
  // surface may be null.
  SetTestAbort(true);
  EXPECT_TRUE(EngCheckAbort(nullptr));
  SetTestAbort(false);
  bool cancelled = false;
  SetAbortHook(&JobCancelled, &cancelled);
  EXPECT_FALSE(EngCheckAbort(nullptr));
  cancelled = true;
  EXPECT_TRUE(EngCheckAbort(nullptr));
  // The hook is removed before the local flag it points to goes out of scope.
  SetAbortHook(nullptr, nullptr);
  EXPECT_FALSE(EngCheckAbort(nullptr));
}

// ---- Brush realization ----------------------------------------------------------

TEST_F(EngineDeviceTest, GetRbrushCallsTheDriversRealizeBrushOnce) {
  HSURF h = DeviceSurface(HOOK_BITBLT);
  SURFOBJ* target = EngLockSurface(h);
  Bitmap pattern(8, 8, BMF_24BPP), mask(8, 8, BMF_1BPP);
  XLATEOBJ* xlo = CreateXlate(nullptr, nullptr);
  BrushDesc desc;
  desc.psoPattern = pattern.so();
  desc.psoMask = mask.so();
  desc.pxlo = xlo;
  desc.iHatch = HS_CROSS;
  BRUSHOBJ* pbo = CreateBrushObject(desc);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(pbo), nullptr);  // no target yet
  EXPECT_EQ(g_log.realize, 0);
  SetBrushTarget(pbo, target);
  // Counted before the first realization, so the checks below see one added by the brush and given
  // back with it.
  LONG live = LiveEngineObjects().realizedBrushes;
  auto* r = static_cast<ULONG*>(BRUSHOBJ_pvGetRbrush(pbo));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r[0], 0xBEEFu);
  EXPECT_EQ(r[1], static_cast<ULONG>(HS_CROSS));
  EXPECT_EQ(g_log.realize, 1);
  EXPECT_EQ(g_log.realizeTarget, target);
  EXPECT_EQ(g_log.realizePattern, pattern.so());
  EXPECT_EQ(g_log.realizeMask, mask.so());
  EXPECT_EQ(g_log.realizeXlate, xlo);
  EXPECT_EQ(LiveEngineObjects().realizedBrushes, live + 1);
  // The realization is kept with the brush: a second request returns the same pointer and the
  // driver is not called again.
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(pbo), r);
  EXPECT_EQ(g_log.realize, 1);
  // Deleting the brush also frees its realization. It goes before the translation and the surface,
  // which it refers to.
  DeleteBrushObject(pbo);
  EXPECT_EQ(LiveEngineObjects().realizedBrushes, live);
  DeleteXlate(xlo);
  EngUnlockSurface(target);
  EngDeleteSurface(h);
}

TEST_F(EngineDeviceTest, RealizeFailureAndReentry) {
  HSURF h = DeviceSurface(HOOK_BITBLT);
  SURFOBJ* target = EngLockSurface(h);
  BrushDesc desc;
  // RB_DITHERCOLOR is a flag combined with the colour in the lower bits. The driver must receive
  // the whole value unchanged.
  desc.iHatch = RB_DITHERCOLOR | 0x00336699;
  BRUSHOBJ* pbo = CreateBrushObject(desc);
  SetBrushTarget(pbo, target);
  g_log.realizeResult = FALSE;
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(pbo), nullptr);
  EXPECT_EQ(g_log.realizeHatch, static_cast<ULONG>(RB_DITHERCOLOR | 0x00336699));
  g_log.realizeResult = TRUE;
  g_log.realizeReenters = true;
  // A failed realization is not remembered, so this request calls the driver again. The total of 2
  // below is one failure and one success; the nested request adds nothing.
  EXPECT_NE(BRUSHOBJ_pvGetRbrush(pbo), nullptr);
  EXPECT_EQ(g_log.reentryResult, FALSE);  // no second DrvRealizeBrush from inside the first
  EXPECT_EQ(g_log.realize, 2);
  DeleteBrushObject(pbo);
  EngUnlockSurface(target);
  EngDeleteSurface(h);
}

// ---- Drawing on a device-managed surface -------------------------------------------

TEST_F(EngineDeviceTest, PaintOnDeviceSurfaceGoesThroughCopyBits) {
  Bitmap canvas(32, 24, BMF_24BPP);
  g_log.canvas = &canvas;
  HSURF h = DeviceSurface(HOOK_COPYBITS | HOOK_BITBLT);
  SURFOBJ* dev = EngLockSurface(h);
  RECTL rects[] = {{2, 3, 9, 8}, {20, 10, 31, 23}};
  CLIPOBJ* pco = CreateClip(rects, 2, nullptr);
  BRUSHOBJ* pbo = CreateBrushObject(BrushDesc{0x4080C0});
  ASSERT_TRUE(EngPaint(dev, pco, pbo, nullptr, R2_COPYPEN));
  // Both clip rectangles travel in a single hook call, and with both hooks available the engine
  // picks DrvCopyBits for a solid brush.
  EXPECT_EQ(g_log.copyBits, 1);
  EXPECT_EQ(g_log.bitBlt, 0);
  for (LONG y = 0; y < 24; ++y)
    for (LONG x = 0; x < 32; ++x) {
      bool in = gditest::Inside(rects[0], x, y) || gditest::Inside(rects[1], x, y);
      ASSERT_EQ(canvas.Get(x, y), in ? 0x4080C0u : 0u) << x << "," << y;
    }
  DeleteBrushObject(pbo);
  DeleteClip(pco);
  EngUnlockSurface(dev);
  EngDeleteSurface(h);
}

// Alternate-rule inside test at a pixel centre, on the polygon's own edges.
bool InsidePolygon(const std::vector<POINTFIX>& poly, double px, double py) {
  bool in = false;
  for (size_t i = 0; i < poly.size(); ++i) {
    // Path coordinates are fixed point with 4 fraction bits, so 16 units make one pixel.
    double x0 = poly[i].x / 16.0, y0 = poly[i].y / 16.0;
    double x1 = poly[(i + 1) % poly.size()].x / 16.0, y1 = poly[(i + 1) % poly.size()].y / 16.0;
    // Toggles for each edge that crosses the row at or left of the point. Counting an end on the
    // row as above it makes a shared corner count once, and horizontal edges are skipped, so the
    // division has no zero divisor.
    if ((y0 <= py) != (y1 <= py) && x0 + (py - y0) * (x1 - x0) / (y1 - y0) <= px) in = !in;
  }
  return in;
}

// A pie of fan-shaped wedges, as a chart draws it: each wedge is filled on
// its own, and a later wedge's box covers corners of the earlier ones next
// to the centre. What the device showed outside a wedge must stay.
TEST_F(EngineDeviceTest, FillOnDeviceSurfaceKeepsPixelsOutsideThePath) {
  // A ground colour other than black shows up an engine that sends a cleared box to the device
  // along with the shape.
  const ULONG kGround = 0x202020;
  Bitmap canvas(64, 56, BMF_24BPP);
  for (LONG y = 0; y < canvas.cy(); ++y)
    for (LONG x = 0; x < canvas.cx(); ++x) canvas.Set(x, y, kGround);
  g_log.canvas = &canvas;
  HSURF h = DeviceSurface(HOOK_COPYBITS | HOOK_BITBLT, 64, 56);
  SURFOBJ* dev = EngLockSurface(h);
  const double kPi = 3.14159265358979;
  const double cuts[] = {0, 0.9, 2.1, 3.0, 4.2, 5.3, 2 * kPi};
  const ULONG colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00};
  std::vector<std::vector<POINTFIX>> wedges;
  RECTL clipRects[] = {{0, 0, 64, 25}, {0, 31, 64, 56}};  // the last wedge through a gap
  for (int w = 0; w < 6; ++w) {
    std::vector<POINTFIX> poly{POINTFIX{30 * 16, 27 * 16}};
    // Thirteen points follow an arc of radius 22 from one cut to the next, rounded to whole pixels
    // and scaled by 16. The sine is subtracted because y grows downwards.
    for (int k = 0; k <= 12; ++k) {
      double t = cuts[w] + (cuts[w + 1] - cuts[w]) * k / 12;
      poly.push_back(POINTFIX{static_cast<FIX>(std::lround(30 + 22 * std::cos(t))) * 16,
                              static_cast<FIX>(std::lround(27 - 22 * std::sin(t))) * 16});
    }
    PATHOBJ* ppo = CreatePath();
    PathMoveTo(ppo, poly[0]);
    PathLinesTo(ppo, &poly[1], static_cast<ULONG>(poly.size() - 1));
    PathCloseFigure(ppo);
    CLIPOBJ* pco = w == 5 ? CreateClip(clipRects, 2, nullptr) : nullptr;
    BRUSHOBJ* pbo = CreateBrushObject(BrushDesc{colours[w]});
    ASSERT_TRUE(EngFillPath(dev, ppo, pco, pbo, nullptr, R2_COPYPEN, FP_ALTERNATEMODE)) << w;
    DeleteBrushObject(pbo);
    if (pco) DeleteClip(pco);
    DeletePath(ppo);
    wedges.push_back(std::move(poly));
  }
  for (LONG y = 0; y < canvas.cy(); ++y)
    for (LONG x = 0; x < canvas.cx(); ++x) {
      ULONG want = kGround;
      // Wedges are checked in drawing order, so where two share a pixel the later colour wins, as
      // on the canvas.
      for (int w = 0; w < 6; ++w) {
        // Rows 25 to 30 fall in the clip's gap, so the last wedge must leave them as the earlier
        // ones did.
        bool clipped = w == 5 && y >= 25 && y < 31;
        if (!clipped && InsidePolygon(wedges[w], x, y)) want = colours[w];
      }
      ASSERT_EQ(canvas.Get(x, y), want) << x << "," << y;
    }
  EngUnlockSurface(dev);
  EngDeleteSurface(h);
}

TEST_F(EngineDeviceTest, StrokeOnDeviceSurfaceKeepsPixelsOutsideTheLine) {
  const ULONG kGround = 0x202020;
  Bitmap canvas(40, 40, BMF_24BPP);
  for (LONG y = 0; y < canvas.cy(); ++y)
    for (LONG x = 0; x < canvas.cx(); ++x) canvas.Set(x, y, kGround);
  g_log.canvas = &canvas;
  HSURF h = DeviceSurface(HOOK_COPYBITS | HOOK_BITBLT, 40, 40);
  SURFOBJ* dev = EngLockSurface(h);
  for (bool wide : {false, true}) {
    PATHOBJ* ppo = CreatePath();
    PathMoveTo(ppo, POINTFIX{4 * 16, 4 * 16});
    POINTFIX end{36 * 16, 30 * 16};
    PathLinesTo(ppo, &end, 1);
    LINEATTRS la{};
    if (wide) {
      // The width is a union: geometric lines read the float member and cosmetic lines the integer
      // one, so the flag and the member set must agree.
      la.fl = LA_GEOMETRIC;
      la.elWidth.e = 4.0f;
      la.iEndCap = ENDCAP_BUTT;
      la.iJoin = JOIN_MITER;
    } else {
      la.elWidth.l = 1;
    }
    BRUSHOBJ* pbo = CreateBrushObject(BrushDesc{0xFFFFFF});
    ASSERT_TRUE(EngStrokePath(dev, ppo, nullptr, nullptr, pbo, nullptr, &la, R2_COPYPEN));
    // White only near the segment; the rest of the line's box untouched.
    int white = 0;
    for (LONG y = 0; y < canvas.cy(); ++y)
      for (LONG x = 0; x < canvas.cx(); ++x) {
        // Distance from the pixel to the line through (4, 4) and (36, 30), whose direction is (32,
        // 26). The limits allow one pixel beyond the half width: 2 + 1 = 3 for the wide line and 1
        // for the thin one.
        double d = std::abs(26.0 * (x - 4) - 32.0 * (y - 4)) / std::hypot(32.0, 26.0);
        ULONG got = canvas.Get(x, y);
        if (got == 0xFFFFFFu) ++white;
        if (d > (wide ? 3.0 : 1.0)) {
          ASSERT_EQ(got, kGround) << wide << " " << x << "," << y;
        }
      }
    // The segment spans 32 columns, so even the thin line needs that many pixels. Without this
    // check a canvas left blank would pass.
    EXPECT_GE(white, 32) << wide;
    // Restores the ground so the second pass does not see pixels from the first.
    for (LONG y = 0; y < canvas.cy(); ++y)
      for (LONG x = 0; x < canvas.cx(); ++x) canvas.Set(x, y, kGround);
    DeleteBrushObject(pbo);
    DeletePath(ppo);
  }
  EngUnlockSurface(dev);
  EngDeleteSurface(h);
}

TEST_F(EngineDeviceTest, CopyHookCallingTheEngineIsNotReentered) {
  Bitmap canvas(32, 24, BMF_24BPP), src(8, 8, BMF_24BPP);
  std::mt19937 rng(1);
  src.Randomize(rng);
  g_log.canvas = &canvas;
  HSURF h = DeviceSurface(HOOK_COPYBITS | HOOK_BITBLT);
  SURFOBJ* dev = EngLockSurface(h);
  RECTL trg{4, 4, 12, 12};
  POINTL at{0, 0};
  g_log.copyReenters = true;
  {
    // As when the driver's own DrvCopyBits hands the copy back to the engine.
    DriverHookScope scope(hdev_, INDEX_DrvCopyBits);
    // The scope marks the copy hook as already running. When the hook hands the copy back, the
    // engine must go to DrvBitBlt instead of calling the copy hook a second time.
    ASSERT_TRUE(TestCopyBits(dev, src.so(), nullptr, nullptr, &trg, &at));
  }
  EXPECT_EQ(g_log.copyBits, 1);  // only the outer call
  EXPECT_EQ(g_log.bitBlt, 1);    // the engine used the other hook
  EXPECT_EQ(g_log.reentryResult, TRUE);
  EXPECT_EQ(canvas.Get(4, 4), src.Get(0, 0));
  EXPECT_EQ(canvas.Get(11, 11), src.Get(7, 7));
  // With both hooks running there is no way left: the call fails, no loop.
  g_log = DriverLog{};
  g_log.bltReenters = true;
  {
    DriverHookScope copy(hdev_, INDEX_DrvCopyBits);
    DriverHookScope blt(hdev_, INDEX_DrvBitBlt);
    // Both hooks are marked as running and a device surface has no bits for the engine to draw on,
    // so the copy is refused before either hook is called.
    EXPECT_FALSE(EngCopyBits(dev, src.so(), nullptr, nullptr, &trg, &at));
  }
  EXPECT_EQ(g_log.copyBits + g_log.bitBlt, 0);
  EngUnlockSurface(dev);
  EngDeleteSurface(h);
}

TEST_F(EngineDeviceTest, FailingHookIsNotRetried) {
  HSURF h = DeviceSurface(HOOK_COPYBITS | HOOK_BITBLT);
  SURFOBJ* dev = EngLockSurface(h);
  BRUSHOBJ* pbo = CreateBrushObject(BrushDesc{0x112233});
  g_log.copyResult = FALSE;
  EXPECT_FALSE(EngPaint(dev, nullptr, pbo, nullptr, R2_COPYPEN));
  // FALSE from the hook is final. The engine passes the failure on and does not try DrvBitBlt,
  // although the surface hooks that too.
  EXPECT_EQ(g_log.copyBits, 1);
  EXPECT_EQ(g_log.bitBlt, 0);
  DeleteBrushObject(pbo);
  EngUnlockSurface(dev);
  EngDeleteSurface(h);
}

TEST_F(EngineDeviceTest, UnhookedDeviceSurfaceCannotBeDrawn) {
  // The driver table offers both copy functions, but this surface hooks neither. The engine has to
  // fail without calling them.
  HSURF h = DeviceSurface(HOOK_TEXTOUT);
  SURFOBJ* dev = EngLockSurface(h);
  BRUSHOBJ* pbo = CreateBrushObject(BrushDesc{0});
  EXPECT_FALSE(EngPaint(dev, nullptr, pbo, nullptr, R2_COPYPEN));
  EXPECT_EQ(g_log.copyBits + g_log.bitBlt, 0);
  DeleteBrushObject(pbo);
  EngUnlockSurface(dev);
  EngDeleteSurface(h);
}

}  // namespace
