// Byte-format turns walk the source in square tiles and write into a work
// buffer that is not cleared first: pictures wider and taller than a tile,
// with ragged last tiles, must still match the plain turn table pixel for
// pixel, and the row pads of a dirty work buffer must come out zero.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/internal/gdi_engine.h"
#include "raster_test_support.h"
#include "render_core/driver_pdev.h"
#include "render_raster/source_turn.h"

namespace {

using namespace raster_test;

// The source pixel of output row i, pixel j, per turn kind.
POINTL TableSource(int kind, const RECTL& r, LONG i, LONG j) {
  switch (kind) {
    case 1:  // clockwise
      return {r.left + i, r.bottom - 1 - j};
    case 2:  // half
      return {r.right - 1 - j, r.bottom - 1 - i};
    default:  // counter-clockwise
      return {r.right - 1 - i, r.top + j};
  }
}

TEST(RotateSourceBitmap, LargeByteFormatsInDirtyWorkBufferMatchTurnTable) {
  const struct {
    bool landscape, back;
    int kind;
  } turns[] = {{true, true, 1}, {false, true, 2}, {true, false, 3}};
  // Whole picture, an inner rectangle with ragged tiles on every side, one column.
  const RECTL rects[] = {{0, 0, 71, 97}, {5, 3, 70, 66}, {33, 0, 34, 97}};
  for (ULONG fmt : {BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP}) {
    const ULONG bpp = kBits[fmt];
    for (bool bottomUp : {false, true}) {
      TestBitmap bm(71, 97, fmt, bottomUp, fmt * 11 + bottomUp);
      for (const auto& t : turns) {
        for (const RECTL& r : rects) {
          auto pdev = std::make_unique<DriverPdev>();
          pdev->fLandscapeTurn = t.landscape;
          pdev->devmode.wPageTurn = t.back ? 3 : 0;
          std::vector<BYTE> work(size_t(71 + 4) * 97 * 4, 0xEE);
          pdev->pWork = work.data();
          pdev->cbWork = DWORD(work.size());
          LONG stride = 0;
          BYTE* out = RotateSourceBitmap(pdev.get(), &bm.so, &r, &stride);
          ASSERT_EQ(out, work.data());
          const LONG w = r.right - r.left, h = r.bottom - r.top;
          const LONG rows = t.kind == 2 ? h : w, perRow = t.kind == 2 ? w : h;
          ASSERT_EQ(stride, LONG((perRow * bpp + 31) / 32 * 4));
          for (LONG i = 0; i < rows; ++i) {
            const BYTE* row = out + i * stride;
            for (LONG j = 0; j < perRow; ++j) {
              const POINTL s = TableSource(t.kind, r, i, j);
              ASSERT_EQ(Get(row, j, bpp), bm.At(s.x, s.y))
                  << "fmt " << fmt << " bottom-up " << bottomUp << " kind " << t.kind << " row " << i
                  << " px " << j;
            }
            for (LONG b = perRow * LONG(bpp) / 8; b < stride; ++b)
              ASSERT_EQ(row[b], 0) << "pad of row " << i << " kind " << t.kind;
          }
        }
      }
    }
  }
}

}  // namespace
