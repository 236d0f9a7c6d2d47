// A long styled diagonal stroked into the page planes at 1200 dpi, corner
// to corner of an A4 sheet (9921 x 14031 pixels): through DrvStrokePath,
// the clip, the style step and the span painter. Pixels a second are the
// major-axis positions walked.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/internal/gdi_engine.h"
#include "render_core/brush.h"
#include "render_core/driver_entry.h"
#include "render_core/driver_pdev.h"

namespace {

// Strokes one prepared path again and again through the driver entry point, with the device,
// brush, path and clip all built before timing starts. The realized brush is laid out by hand in a
// byte buffer and handed over through the brush object. The two benchmark arguments choose the
// plane depth and whether four planes or only black exist.
constexpr LONG kWidth = 9921, kHeight = 14031;
// The second four repeat the first four, so indexing by b % 4 for the brush tiles gives the same
// factor as indexing by b.
constexpr DWORD kFactors[8] = {2, 2, 1, 1, 2, 2, 1, 1};

// A plane-mode device of the sheet with hand screens and one brush.
struct Sheet {
  std::unique_ptr<DriverPdev> pdev = std::make_unique<DriverPdev>();
  std::vector<BYTE> planes[4];
  std::vector<BYTE> brush;
  SURFOBJ surface{};

  Sheet(bool twoBit, bool color) {
    DriverPdev* p = pdev.get();
    p->dwSignature = p->dwSignature2 = DRIVER_PDEV_TAG;
    p->devmode.wColorMode = color ? 1 : 0;
    p->wResolution = 1200;
    p->wResMode = twoBit ? RESMODE_2BPP : 0;
    p->cxLogical = p->cxPageArea = kWidth;
    p->cyLogical = p->cyPageArea = kHeight;
    // The width is rounded up to whole bytes: 9921 becomes 9928, or 1241 bytes a line at one bit
    // and 2482 at two.
    p->cxPlane = (kWidth + 7) / 8 * 8;
    p->cbPlaneLine = p->cxPlane / 8 * (twoBit ? 2 : 1);
    p->cPageLinesRounded = kHeight;
    // A mono sheet starts at index 3, so only black gets memory; the other vectors stay empty and
    // their plane pointers become null.
    for (int i = color ? 0 : 3; i < 4; ++i) planes[i].assign(size_t(p->cbPlaneLine) * kHeight, 0);
    p->pPlaneC = planes[0].empty() ? nullptr : planes[0].data();
    p->pPlaneM = planes[1].empty() ? nullptr : planes[1].data();
    p->pPlaneY = planes[2].empty() ? nullptr : planes[2].data();
    p->pPlaneK = planes[3].data();
    for (HalftoneSet* set : {&p->htColor, &p->htMono})
      for (auto& s : set->screen) s.cx = s.cy = 16;
    p->pColorWidthFactors = p->pMonoWidthFactors = kFactors;
    p->dwSolidBrushKey = BRUSH_CACHE_NO_KEY;
    // Eight tile blocks of 16 rows.
    DWORD at = sizeof(RealizedBrush);
    // This reserves 1,024 bytes after the header, filled with a pattern that has half its bits
    // set. The eight tile sizes added up below must fit in it.
    brush.assign(at + 8 * 16 * 8, 0x5A);
    auto* rb = reinterpret_cast<RealizedBrush*>(brush.data());
    *rb = RealizedBrush{};
    for (int b = 0; b < 8; ++b) {
      // Offsets count from the start of the record, header included. The ninth entry marks the end
      // of the last tile.
      rb->adwOffset[b] = at;
      at += BrushTileSize(&p->htColor.screen[b % 4], kFactors[b % 4], twoBit);
    }
    rb->adwOffset[8] = rb->dwTilesEnd = at;
    rb->fPlanes = BRUSH_INK_C | BRUSH_INK_M | BRUSH_INK_Y | BRUSH_INK_K;
    surface.iType = STYPE_DEVICE;
    surface.dhpdev = reinterpret_cast<DHPDEV>(p);
    surface.dhsurf = reinterpret_cast<DHSURF>(p);
    surface.sizlBitmap = {kWidth, kHeight};
  }
};

void BM_StyledDiagonal1200(benchmark::State& state) {
  Sheet sheet(state.range(0) == 2, state.range(1) != 0);
  BRUSHOBJ bo{0x336699, sheet.brush.data(), 0};
  // Without the geometric flag, style lengths are read as integers, hence the l member. The
  // pattern is 3 on, 2 off, 1 on, 2 off, repeating every 8 style units.
  FLOAT_LONG style[4];
  style[0].l = 3;
  style[1].l = 2;
  style[2].l = 1;
  style[3].l = 2;
  LINEATTRS la{};
  la.fl = LA_STYLED;
  la.cstyle = 4;
  la.pstyle = style;
  PATHOBJ* ppo = plat::gdi::CreatePath();
  plat::gdi::PathMoveTo(ppo, POINTFIX{0, 0});
  // Path coordinates are 28.4 fixed point, so pixels are multiplied by 16. The end is the last
  // pixel of the sheet, 9920 x 14030, which lies inside the clip.
  const POINTFIX end{(kWidth - 1) * 16, (kHeight - 1) * 16};
  plat::gdi::PathLinesTo(ppo, &end, 1);
  CLIPOBJ* pco = plat::gdi::CreateTrivialClip(RECTL{0, 0, kWidth, kHeight});
  POINTL org{0, 0};
  for (auto _ : state) {
    if (!DrvStrokePath(&sheet.surface, ppo, pco, nullptr, &bo, &org, &la, 0x0D0D))
      state.SkipWithError("stroke");
    benchmark::ClobberMemory();
  }
  // The line is steeper than 45 degrees, so y is the major axis, with 14030 steps a stroke.
  state.SetItemsProcessed(state.iterations() * (kHeight - 1));
  state.SetLabel(std::string(state.range(0) == 2 ? "2bpp " : "1bpp ") + (state.range(1) ? "colour" : "mono"));
  plat::gdi::DeleteClip(pco);
  plat::gdi::DeletePath(ppo);
}
BENCHMARK(BM_StyledDiagonal1200)->Args({1, 1})->Args({2, 1})->Args({1, 0})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
