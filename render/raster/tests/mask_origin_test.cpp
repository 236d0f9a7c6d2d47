// A ROP4 mask whose origin lies far off the mask, 2^30 pixels either way:
// no overflow and no read outside the mask; the mask there reads as
// clear, so every pixel takes the background code.
#include <gtest/gtest.h>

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

}  // namespace
