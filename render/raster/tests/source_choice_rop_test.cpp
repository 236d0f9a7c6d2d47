// The two ROPs whose source chooses between brush and destination, 0xB8B8
// (brush where the source is black) and 0xE2E2 (brush where it is white),
// drawn in the plane mode through DrvBitBlt as a masked brush blit, against
// a per-pixel model: the brush tile at the sheet pixel where the source
// picks the brush, the page as it was elsewhere.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/internal/gdi_engine.h"
#include "raster_test_device.h"
#include "raster_test_support.h"
#include "render_core/driver_entry.h"

namespace {

using raster_test::PageMode;
using raster_test::PlaneDevice;
using raster_test::TestBitmap;

constexpr LONG kSheetW = 64, kSheetH = 40;

const PageMode kModes[] = {
    {"portrait", false, false, 600, 0},
    {"landscape", true, false, 600, 0},
    {"portrait-back", false, true, 600, 0},
    {"fine-600", false, false, 600, RESMODE_600_FINE},
    {"doubled-300", false, false, 300, RESMODE_300_DOUBLED},
    {"two-bit-landscape", true, false, 600, RESMODE_2BPP},
    {"mono", false, false, 600, 0, true},
};

POINTL SheetOf(const PageMode& m, LONG x, LONG y) {
  if (m.landscape && !m.backTurned) return {y, kSheetH - 1 - x};
  if (m.landscape) return {kSheetW - 1 - y, x};
  if (m.backTurned) return {kSheetW - 1 - x, kSheetH - 1 - y};
  return {x, y};
}

// The brush tile's pixel at sheet pixel (X, Y): tile rows follow the sheet
// row, tile bytes the sheet byte; the first tile set.
unsigned TilePixel(const PlaneDevice& dev, const RealizedBrush* brush, int plane, LONG X, LONG Y) {
  const HalftoneScreen& s = dev.TileScreens().screen[plane];
  const int bpp = dev.Bpp();
  const DWORD rowBytes = (dev.TileFactors()[plane] * s.cx * DWORD(bpp) + 7) / 8;
  const LONG perByte = 8 / bpp;
  const BYTE* tile = reinterpret_cast<const BYTE*>(brush) + brush->adwOffset[plane];
  const BYTE b = tile[(Y % LONG(s.cy)) * LONG(rowBytes) + (X / perByte) % LONG(rowBytes)];
  return (b >> (8 - bpp - bpp * (X % perByte))) & ((1u << bpp) - 1);
}

// A black-and-white source: a one-bit bitmap whose palette runs either
// way, or a 24-bit picture of black and white pixels.
struct ChoiceSource {
  const char* name;
  ULONG format;
  bool whiteFirst;  // one bit: index 0 white, index 1 black
};

const ChoiceSource kSources[] = {
    {"one bit, black first", BMF_1BPP, false},
    {"one bit, white first", BMF_1BPP, true},
    {"24-bit", BMF_24BPP, false},
};

TEST(SourceChoiceRop, BrushWhereTheSourceChoosesItDestinationElsewhere) {
  uint32_t seed = 40;
  for (const PageMode& mode : kModes)
    for (const ChoiceSource& cs : kSources)
      for (DWORD rop4 : {0xB8B8u, 0xE2E2u}) {
        SCOPED_TRACE(std::string(mode.name) + " " + cs.name + (rop4 == 0xB8B8 ? " B8B8" : " E2E2"));
        PlaneDevice dev(mode, kSheetW, kSheetH, seed++);
        dev.EnableScreens(seed++);
        RealizedBrush* brush = dev.MakeBrush(seed++, 0x406080);
        BRUSHOBJ bo{0x406080, brush, 0};
        TestBitmap src(48, 30, cs.format, false, seed++);
        if (cs.format == BMF_24BPP)  // black or white pixels
          for (LONG y = 0; y < src.cy; ++y)
            for (LONG x = 0; x < src.cx; ++x) {
              const uint32_t v = (src.At(x, y) & 1) != 0 ? 0xFFFFFF : 0;
              src.pix[size_t(y * src.cx + x)] = v;
              TestBitmap::Put(src.bytes.data() + size_t(y) * size_t(src.so.lDelta), x, v, 24);
            }
        const ULONG colors[2] = {cs.whiteFirst ? 0xFFFFFFu : 0u, cs.whiteFirst ? 0u : 0xFFFFFFu};
        XLATEOBJ* xlo = cs.format == BMF_1BPP ? plat::gdi::CreateXlateFromTable(colors, 2, colors) : nullptr;
        auto black = [&](LONG x, LONG y) {
          const uint32_t v = src.At(x, y);
          return cs.format == BMF_1BPP ? colors[v] == 0 : v == 0;
        };
        const RECTL target{-3, 4, 33, 29};
        const POINTL srcOrg{5, 2};
        std::vector<BYTE> expect[4];
        for (int p = 0; p < 4; ++p) expect[p] = dev.Plane(p);
        const DriverPdev* pdev = dev.Pdev();
        for (LONG y = target.top; y < target.bottom; ++y)
          for (LONG x = target.left; x < target.right; ++x) {
            if (x < 0 || y < 0 || x >= pdev->cxLogical || y >= pdev->cyLogical) continue;
            const bool isBlack = black(srcOrg.x + x - target.left, srcOrg.y + y - target.top);
            if (isBlack != (rop4 == 0xB8B8)) continue;
            const POINTL s = SheetOf(mode, x, y);
            for (LONG dy = 0; dy < dev.YScale(); ++dy)
              for (LONG dx = 0; dx < dev.XScale(); ++dx) {
                const LONG X = s.x * dev.XScale() + dx, Y = s.y * dev.YScale() + dy;
                for (int p = dev.FirstPlane(); p < 4; ++p)
                  dev.SetPixel(expect[p], X, Y, TilePixel(dev, brush, p, X, Y));
              }
          }
        RECTL trg = target;
        POINTL at = srcOrg, brushOrg{0, 0};
        const BOOL ok = DrvBitBlt(dev.Surface(), &src.so, nullptr, nullptr, xlo, &trg, &at, nullptr, &bo,
                                  &brushOrg, rop4);
        if (xlo != nullptr) plat::gdi::DeleteXlate(xlo);
        ASSERT_TRUE(ok);
        for (int p = 0; p < 4; ++p) {
          LONG diffs = 0;
          for (LONG Y = 0; Y < LONG(pdev->cPageLinesRounded); ++Y)
            for (LONG X = 0; X < LONG(pdev->cxPlane); ++X)
              diffs += dev.Pixel(dev.Plane(p), X, Y) != dev.Pixel(expect[p], X, Y);
          EXPECT_EQ(diffs, 0) << "CMYK"[p];
        }
      }
}

}  // namespace
