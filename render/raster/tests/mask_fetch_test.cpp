// ROP4 masks fetched under sheet rectangles, compared with the mask pixel
// of the page point that the page-to-sheet mapping puts there.
#include "render_raster/mask_fetch.h"

#include <gtest/gtest.h>

#include <memory>

#include "raster_test_support.h"
#include "render_core/driver_pdev.h"

namespace {

using namespace raster_test;

std::unique_ptr<DriverPdev> Device(int kind) {
  auto pdev = std::make_unique<DriverPdev>();
  pdev->fLandscapeTurn = kind == 1 || kind == 3;
  pdev->devmode.wPageTurn = kind == 1 || kind == 2 ? 3 : 0;
  return pdev;
}

// A page of kPageW x kPageH pixels meets a sheet of (kSheetW, kSheetH).
constexpr LONG kPageW = 40, kPageH = 30;

struct Mapped {
  RECTL sheet;
  POINTL (*toPage)(LONG X, LONG Y);  // sheet pixel -> page pixel
};

Mapped MapFor(int kind, const RECTL& p) {
  switch (kind) {
    case 3:  // page (x, y) at sheet (y, H - 1 - x), H = page width
      return {{p.top, kPageW - p.right, p.bottom, kPageW - p.left}, [](LONG X, LONG Y) {
                return POINTL{kPageW - 1 - Y, X};
              }};
    case 1:  // page (x, y) at sheet (W - 1 - y, x), W = page height
      return {{kPageH - p.bottom, p.left, kPageH - p.top, p.right}, [](LONG X, LONG Y) {
                return POINTL{Y, kPageH - 1 - X};
              }};
    default:  // page (x, y) at sheet (W - 1 - x, H - 1 - y)
      return {{kPageW - p.right, kPageH - p.bottom, kPageW - p.left, kPageH - p.top}, [](LONG X, LONG Y) {
                return POINTL{kPageW - 1 - X, kPageH - 1 - Y};
              }};
  }
}

bool Bit(const BYTE* row, LONG x) {
  return (row[x >> 3] >> (7 - (x & 7))) & 1;
}
// A widened row: both bits of pixel x, or -1 when they differ.
int WideBit(const BYTE* row, LONG x) {
  const int hi = (row[x >> 2] >> (7 - 2 * (x & 3))) & 1, lo = (row[x >> 2] >> (6 - 2 * (x & 3))) & 1;
  return hi == lo ? hi : -1;
}

const RECTL kPageRects[] = {{3, 2, 17, 11}, {0, 0, 40, 30}, {9, 5, 10, 6}, {21, 13, 38, 29}};

TEST(FetchMaskBits, EveryTurnMatchesTheSheetMapping) {
  for (bool bottomUp : {false, true}) {
    TestBitmap mask(45, 37, BMF_1BPP, bottomUp, 9);
    for (int kind : {1, 2, 3}) {
      for (const RECTL& page : kPageRects) {
        const POINTL m0{page.left + 2, page.top + 1};  // mask pixel under the page rectangle's corner
        const Mapped map = MapFor(kind, page);
        auto pdev = Device(kind);
        POINTL m = m0;
        LONG stride = 0;
        BYTE* bits = FetchMaskBits(pdev.get(), &mask.so, &stride, &m, &map.sheet);
        ASSERT_NE(bits, nullptr);
        const RECTL& r = map.sheet;
        if (kind != 2) {
          EXPECT_EQ(stride, ((r.right + 8) >> 3) - (r.left >> 3));
          EXPECT_EQ(m.x, r.left & 7);
          EXPECT_EQ(m.y, 0);
        } else {
          EXPECT_EQ(stride, bottomUp ? -mask.so.lDelta : mask.so.lDelta);
        }
        for (LONG Y = r.top; Y < r.bottom; ++Y)
          for (LONG X = r.left; X < r.right; ++X) {
            const POINTL pg = map.toPage(X, Y);
            const bool want = mask.At(m0.x + pg.x - page.left, m0.y + pg.y - page.top) != 0;
            const BYTE* row = bits + (m.y + Y - r.top) * stride;
            ASSERT_EQ(Bit(row, m.x + X - r.left), want)
                << "kind " << kind << " bu " << bottomUp << " " << X << "," << Y;
          }
        GlobalFree(bits);
      }
    }
  }
}

TEST(FetchMaskBits, UprightPagesUseTheMaskItself) {
  TestBitmap mask(20, 4, BMF_1BPP, true, 3);
  auto pdev = Device(0);
  POINTL m{5, 1};
  LONG stride = 0;
  const RECTL r{0, 0, 4, 2};
  EXPECT_EQ(FetchMaskBits(pdev.get(), &mask.so, &stride, &m, &r), mask.so.pvScan0);
  EXPECT_EQ(stride, mask.so.lDelta);
  EXPECT_EQ(m.x, 5);
  EXPECT_EQ(m.y, 1);
}

// The doubled fetch works on the halved sheet rectangle; every mask pixel
// becomes two equal bits.
TEST(FetchMaskBitsDoubled, EveryTurnMatchesTheSheetMappingWidened) {
  TestBitmap mask(45, 37, BMF_1BPP, false, 11);
  for (int kind : {0, 1, 2, 3}) {
    for (const RECTL& page : kPageRects) {
      const POINTL m0{page.left + 2, page.top + 1};
      const Mapped map = MapFor(kind == 0 ? 2 : kind, page);
      RECTL r = kind == 0 ? page : map.sheet;
      const RECTL doubled{2 * r.left, 2 * r.top, 2 * r.right, 2 * r.bottom};
      auto pdev = Device(kind);
      POINTL m = m0;
      LONG stride = 0;
      BYTE* bits = FetchMaskBitsDoubled(pdev.get(), &mask.so, &stride, &m, &doubled);
      ASSERT_NE(bits, nullptr);
      if (kind == 1 || kind == 3) {
        EXPECT_EQ(stride, 2 * (((r.right + 4) / 4) - r.left / 4));
        EXPECT_EQ(m.x, r.left % 4);
      } else {
        EXPECT_EQ(stride, 2 * mask.so.lDelta);
      }
      for (LONG Y = r.top; Y < r.bottom; ++Y)
        for (LONG X = r.left; X < r.right; ++X) {
          const POINTL pg = kind == 0 ? POINTL{X, Y} : map.toPage(X, Y);
          const int want = mask.At(m0.x + pg.x - page.left, m0.y + pg.y - page.top) != 0;
          const BYTE* row = bits + (m.y + Y - r.top) * stride;
          ASSERT_EQ(WideBit(row, m.x + X - r.left), want) << "kind " << kind << " " << X << "," << Y;
        }
      GlobalFree(bits);
    }
  }
}

}  // namespace
