// Conversion planes turned to sheet orientation.
#include "render_raster/plane_turn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "render_core/driver_pdev.h"

namespace {

// Checks one-bit and two-bit plane rotation against known results: one small piece worked by hand,
// upright pages that must come back untouched, and random planes compared with a per-pixel
// mapping. Each input is copied into a fixed global block before the call, because the results are
// measured with GlobalSize and released with GlobalFree. The tests release only the block a call
// returns, which for an upright page is the input block itself.
BYTE* Planes(const std::vector<BYTE>& bytes) {
  BYTE* p = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, bytes.size()));
  memcpy(p, bytes.data(), bytes.size());
  return p;
}

std::unique_ptr<DriverPdev> Device(bool landscape, bool backTurned) {
  auto pdev = std::make_unique<DriverPdev>();
  pdev->fLandscapeTurn = landscape;
  pdev->devmode.wPageTurn = backTurned ? 3 : 0;
  return pdev;
}

// Input rows 100 / 011 of a 3 x 2 piece, by hand.
TEST(RotateBits, SmallPieceByHand) {
  // With the plain landscape turn, ink at (0,0), (1,1) and (2,1) lands at sheet (0,2), (1,1) and
  // (1,0), giving rows 0x40, 0x40, 0x80. The three turned rows are padded to eight, while the half
  // turn keeps two.
  struct {
    bool landscape, back;
    std::vector<BYTE> out;
  } cases[] = {
      {true, false, {0x40, 0x40, 0x80, 0, 0, 0, 0, 0}},
      {true, true, {0x40, 0x80, 0x80, 0, 0, 0, 0, 0}},
      {false, true, {0xC0, 0x20}},
  };
  for (const auto& c : cases) {
    auto pdev = Device(c.landscape, c.back);
    const RECTL sheet{0, 0, 2, 3};
    BYTE* out = RotateBits(pdev.get(), Planes({0x80, 0x60}), 3, 2, &sheet, 1);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(GlobalSize(out), c.out.size());
    EXPECT_EQ(std::vector<BYTE>(out, out + c.out.size()), c.out);
    GlobalFree(out);
  }
}

TEST(RotateBits, UprightPagesKeepTheirPlanes) {
  auto pdev = Device(false, false);
  BYTE* in = Planes({0x80, 0x60});
  const RECTL sheet{0, 0, 3, 2};
  // Both calls must return the same pointer, so the block stays valid for the second call and is
  // freed once.
  EXPECT_EQ(RotateBits(pdev.get(), in, 3, 2, &sheet, 1), in);
  EXPECT_EQ(RotateBits2bpp(pdev.get(), in, 3, 2, &sheet, 1), in);
  GlobalFree(in);
}

// Every kind at one and two bits a pixel, several planes, odd sizes: each
// page pixel (x, y) of the piece lands where the page-to-sheet mapping puts
// it (landscape: sheet (y, w - 1 - x); turned landscape back side:
// (h - 1 - y, x); half turn: (w - 1 - x, h - 1 - y)), padding zero.
TEST(RotateBits, EveryKindMatchesTheSheetMapping) {
  for (int bits : {1, 2}) {
    // Kind 1 is the landscape back side, 2 the half turn, 3 the plain landscape turn.
    for (int kind : {1, 2, 3}) {
      for (auto [w, h] :
           {std::pair{13, 5}, std::pair{8, 9}, std::pair{1, 17}, std::pair{6, 1}, std::pair{37, 23}}) {
        const int per = 8 / bits;
        const int inRow = (w + per - 1) / per, planes = 3;
        std::mt19937 gen(unsigned(w * 100 + h * 10 + kind + bits));
        std::vector<BYTE> in(size_t(inRow * h * planes));
        for (BYTE& b : in) b = BYTE(gen());
        auto pix = [&](const BYTE* plane, int row, int x, int rowBytes) {
          // Pixels run from the high bits down: at two bits, x = 5 is in byte 1, shifted right by
          // 4.
          return (plane[row * rowBytes + x * bits / 8] >> (8 - bits - x * bits % 8)) & ((1 << bits) - 1);
        };
        auto pdev = Device(kind != 2, kind != 3);
        // The expected sizes below come from w and h, not from this 1 x 1 rectangle.
        const RECTL sheet{0, 0, 1, 1};
        BYTE* out = bits == 1 ? RotateBits(pdev.get(), Planes(in), w, h, &sheet, planes)
                              : RotateBits2bpp(pdev.get(), Planes(in), w, h, &sheet, planes);
        ASSERT_NE(out, nullptr);
        // A quarter turn makes columns into rows, rounded up to a whole byte's worth of pixels: w
        // = 13 gives 16 rows at either depth, and h = 5 gives 1 byte a row at one bit, 2 at two
        // bits.
        const int outRows = kind == 2 ? h : (w + per - 1) / per * per;
        const int outRow = kind == 2 ? inRow : (h + per - 1) / per;
        ASSERT_EQ(GlobalSize(out), size_t(outRows * outRow * planes));
        // One entry per output pixel, padding included, so entries no source pixel reaches stay
        // zero and the final comparison also proves the padding.
        std::vector<int> want(size_t(outRows * outRow * per * planes), 0);
        for (int p = 0; p < planes; ++p)
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
              int sx, sy;
              if (kind == 3)
                sx = y, sy = w - 1 - x;
              else if (kind == 1)
                sx = h - 1 - y, sy = x;
              else
                sx = w - 1 - x, sy = h - 1 - y;
              want[size_t((p * outRows + sy) * outRow * per + sx)] =
                  pix(in.data() + p * inRow * h, y, x, inRow);
            }
        for (int p = 0; p < planes; ++p)
          for (int r = 0; r < outRows; ++r)
            for (int x = 0; x < outRow * per; ++x)
              ASSERT_EQ(pix(out + p * outRows * outRow, r, x, outRow),
                        want[size_t((p * outRows + r) * outRow * per + x)])
                  << bits << " bits, kind " << kind << ", " << w << "x" << h << " plane " << p << " row " << r
                  << " px " << x;
        GlobalFree(out);
      }
    }
  }
}

}  // namespace
