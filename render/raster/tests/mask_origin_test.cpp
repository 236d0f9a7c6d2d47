// A ROP4 mask whose origin lies far off the mask, 2^30 pixels either way:
// no overflow and no read outside the mask; the mask there reads as
// clear, so every pixel takes the background code.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster_test_device.h"
#include "render_core/draw_hooks.h"

namespace {

using raster_test::MaskBitmap;
using raster_test::PageMode;
using raster_test::PlaneDevice;

const PageMode kModes[] = {
    {"portrait", false, false, 600, 0},
    {"fine-600", false, false, 600, RESMODE_600_FINE},
    {"doubled-300", false, false, 300, RESMODE_300_DOUBLED},
    {"portrait-back", false, true, 600, 0},
    {"two-bit", false, false, 600, RESMODE_2BPP},
    {"two-bit-portrait-back", false, true, 600, RESMODE_2BPP},
    {"mono-two-bit", false, false, 600, RESMODE_2BPP, true},
};

constexpr LONG kFar = LONG(1) << 30;

const struct {
  const char* name;
  POINTL maskOrg;
} kOrigins[] = {
    {"far right", {kFar, 0}},
    {"far right, last pixel", {kFar + (kFar - 1), 0}},
    {"far down", {0, kFar}},
    {"far up", {0, -kFar}},
    {"far left", {-kFar, 0}},
    {"far right and down", {kFar, kFar}},
    {"farthest left and up", {INT32_MIN, INT32_MIN}},
};

TEST(FarMaskOrigin, ReadsAsClearMask) {
  MaskBitmap mask(64, 48, false, 3);
  for (const PageMode& mode : kModes)
    for (const auto& o : kOrigins) {
      SCOPED_TRACE(std::string(mode.name) + " " + o.name);
      PlaneDevice dev(mode, 64, 40, 7);
      RealizedBrush* brush = dev.MakeBrush(8, 0x123456);
      BRUSHOBJ bo{0x123456, brush, 0};
      // Mask set: D; mask clear: all ink.
      RECTL trg{3, 2, 40, 30};
      POINTL org = o.maskOrg, brushOrg{0, 0};
      ASSERT_TRUE(DeviceBitBlt(dev.Surface(), nullptr, &mask.so, nullptr, nullptr, &trg, nullptr, &org, &bo,
                               &brushOrg, 0x00AA));
      const DriverPdev* pdev = dev.Pdev();
      const unsigned full = (1u << dev.Bpp()) - 1;
      LONG wrong = 0;
      for (LONG y = trg.top; y < trg.bottom; ++y)
        for (LONG x = trg.left; x < trg.right; ++x) {
          LONG X = x, Y = y;
          if (mode.backTurned) X = 63 - x, Y = 39 - y;
          for (LONG dy = 0; dy < dev.YScale(); ++dy)
            for (LONG dx = 0; dx < dev.XScale(); ++dx)
              for (int p = dev.FirstPlane(); p < 4; ++p)
                wrong += dev.Pixel(dev.Plane(p), X * dev.XScale() + dx, Y * dev.YScale() + dy) != full;
        }
      EXPECT_EQ(wrong, 0) << "of " << (trg.right - trg.left) * (trg.bottom - trg.top) << " pixels in "
                          << pdev->cxPlane << " x " << pdev->cPageLinesRounded << " planes";
    }
}

// A target reaching 2^30 pixels left of a landscape page: the clip to the
// page moves the mask origin on by as much, past the largest coordinate,
// and the mask under the page's turn still reads as clear without
// overflowing. ROP4 0xAAF0 leaves the planes as they were; 0x00AA inks the
// target's part on the page and nothing else.
TEST(FarMaskOrigin, LandscapeTargetFarLeftOfThePage) {
  const PageMode modes[] = {
      {"landscape", true, false, 600, 0},
      {"landscape-back", true, true, 600, 0},
      {"fine-landscape", true, false, 600, RESMODE_600_FINE},
      {"doubled-landscape", true, false, 300, RESMODE_300_DOUBLED},
      {"two-bit-landscape", true, false, 600, RESMODE_2BPP},
      {"mono-two-bit-landscape-back", true, true, 600, RESMODE_2BPP, true},
  };
  const struct {
    DWORD rop4;
    bool inks;
  } rops[] = {{0xAAF0, false}, {0x00AA, true}};
  MaskBitmap mask(64, 48, false, 3);
  const POINTL origins[] = {{kFar, 2}, {INT32_MIN, INT32_MIN}};
  for (const PageMode& mode : modes)
    for (const auto& r : rops)
      for (const POINTL& o : origins) {
        SCOPED_TRACE(std::string(mode.name) + (r.inks ? " 0x00AA" : " 0xAAF0") + " mask at " +
                     std::to_string(o.x) + ", " + std::to_string(o.y));
        PlaneDevice dev(mode, 64, 40, 7);
        std::vector<BYTE> expect[4];
        const unsigned full = (1u << dev.Bpp()) - 1;
        for (int p = 0; p < 4; ++p) {
          expect[p] = dev.Plane(p);
          if (!r.inks || p < dev.FirstPlane()) continue;
          // Page pixels [0, 20) x [3, 9) on the sheet.
          for (LONG y = 3; y < 9; ++y)
            for (LONG x = 0; x < 20; ++x) {
              const LONG X = mode.backTurned ? 63 - y : y, Y = mode.backTurned ? x : 39 - x;
              for (LONG dy = 0; dy < dev.YScale(); ++dy)
                for (LONG dx = 0; dx < dev.XScale(); ++dx)
                  dev.SetPixel(expect[p], X * dev.XScale() + dx, Y * dev.YScale() + dy, full);
            }
        }
        RealizedBrush* brush = dev.MakeBrush(8, 0x123456);
        BRUSHOBJ bo{0x123456, brush, 0};
        RECTL trg{-kFar, 3, 20, 9};
        POINTL org = o, brushOrg{0, 0};
        ASSERT_TRUE(DeviceBitBlt(dev.Surface(), nullptr, &mask.so, nullptr, nullptr, &trg, nullptr, &org, &bo,
                                 &brushOrg, r.rop4));
        for (int p = 0; p < 4; ++p)
          EXPECT_TRUE(dev.Plane(p) == expect[p]) << "plane "
                                                 << "CMYK"[p];
      }
}

}  // namespace
