// Brush patterns repeated across and down into a new surface.
#include "render_raster/pattern_tile.h"

#include <gtest/gtest.h>

#include "raster_test_support.h"

namespace {

using namespace raster_test;

// Every format, whole-byte and part-byte rows, both row orders: pixel (x, y)
// of the result is pattern pixel (x mod w, y mod h), rows top-down with the
// packed stride and zero padding.
TEST(TilePatternSurface, RepeatsEveryFormat) {
  const struct { LONG w, h; } sizes[] = {{8, 2}, {5, 3}, {3, 1}, {16, 4}};
  for (ULONG fmt = BMF_1BPP; fmt <= BMF_32BPP; ++fmt) {
    const ULONG bpp = kBits[fmt];
    for (const auto& s : sizes) {
      for (bool bottomUp : {false, true}) {
        TestBitmap pat(s.w, s.h, fmt, bottomUp, fmt + s.w);
        const SIZEL repeat{3, 2};
        SURFOBJ* out = TilePatternSurface(&pat.so, &repeat);
        ASSERT_NE(out, nullptr);
        const LONG w = 3 * s.w, h = 2 * s.h, stride = LONG((w * bpp + 31) / 32 * 4);
        EXPECT_EQ(out->sizlBitmap.cx, w);
        EXPECT_EQ(out->sizlBitmap.cy, h);
        EXPECT_EQ(out->lDelta, stride);
        EXPECT_EQ(out->cjBits, ULONG(stride * h));
        EXPECT_EQ(out->pvScan0, out->pvBits);
        EXPECT_EQ(out->iBitmapFormat, fmt);
        for (LONG y = 0; y < h; ++y) {
          const BYTE* row = static_cast<const BYTE*>(out->pvScan0) + y * stride;
          for (LONG x = 0; x < w; ++x)
            ASSERT_EQ(Get(row, x, bpp), pat.At(x % s.w, y % s.h))
                << fmt << " " << s.w << " at " << x << "," << y;
          for (LONG b = (w * LONG(bpp) + 7) / 8; b < stride; ++b) ASSERT_EQ(row[b], 0);
        }
        FreeTiledSurface(out);
      }
    }
  }
}

TEST(TilePatternSurface, WithoutRepeatACopyAndRefusals) {
  TestBitmap pat(5, 3, BMF_4BPP, true, 4);
  SURFOBJ* copy = TilePatternSurface(&pat.so, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->sizlBitmap.cx, 5);
  EXPECT_EQ(copy->lDelta, 4);
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 5; ++x)
      EXPECT_EQ(Get(static_cast<const BYTE*>(copy->pvScan0) + y * 4, x, 4), pat.At(x, y));
  FreeTiledSurface(copy);
  const SIZEL none{0, 2};
  EXPECT_EQ(TilePatternSurface(&pat.so, &none), nullptr);
  SURFOBJ rle = pat.so;
  rle.iBitmapFormat = BMF_8RLE;
  EXPECT_EQ(TilePatternSurface(&rle, nullptr), nullptr);
}

}  // namespace
