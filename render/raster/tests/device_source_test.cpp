// The plane-mode device surface has no bits of its own: handed to the
// blit entries as a source it is refused before anything is drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "raster_test_device.h"
#include "render_core/draw_hooks.h"

namespace {

using raster_test::PageMode;
using raster_test::PlaneDevice;

// The modes vary the turn, the bits per pixel and the colour mode, as the refusal must not depend
// on which of them is active.
const PageMode kModes[] = {
    {"portrait", false, false, 600, 0},
    {"landscape", true, false, 600, 0},
    {"portrait-back", false, true, 600, 0},
    {"two-bit-landscape", true, false, 600, RESMODE_2BPP},
    {"mono", false, false, 600, 0, true},
};

enum class Entry { BitBlt, StretchBlt, StretchBltRop };

struct Call {
  const char* name;
  Entry entry;
  // Only the BitBlt and StretchBltRop entries receive this code; DeviceStretchBlt has no operation
  // parameter.
  DWORD rop4;
  RECTL target;
};

// The targets fit the 64 x 40 sheet as well as the 40 x 64 page of the landscape modes, so no call
// fails merely because its target is clipped away.
const Call kCalls[] = {
    {"BitBlt SRCCOPY", Entry::BitBlt, 0xCCCC, {2, 3, 30, 20}},
    {"BitBlt SRCAND", Entry::BitBlt, 0x8888, {2, 3, 30, 20}},
    {"BitBlt NOTSRCCOPY", Entry::BitBlt, 0x3333, {0, 0, 8, 8}},
    {"StretchBlt", Entry::StretchBlt, 0xCCCC, {1, 1, 39, 33}},
    {"StretchBltROP SRCAND", Entry::StretchBltRop, 0x8888, {1, 1, 39, 33}},
};

TEST(DeviceSurfaceSource, IsRefusedWithoutDrawing) {
  for (const PageMode& mode : kModes)
    for (const Call& c : kCalls) {
      SCOPED_TRACE(std::string(mode.name) + " " + c.name);
      // A fresh device for each pair keeps one call's planes and work memory from affecting the
      // next.
      PlaneDevice dev(mode, 64, 40, 5);
      // Screens and the colour module are set up as for a real drawing call, so missing setup does
      // not account for the refusal.
      dev.EnableScreens(6);
      DriverPdev* pdev = dev.Pdev();
      dev.UseColourModule();
      pdev->dwDivision = 0x100000;
      std::vector<BYTE> before[4];
      for (int p = 0; p < 4; ++p) before[p] = dev.Plane(p);
      // As the driver makes it: a device surface of the page's size,
      // 24 bits compatible, no bits and no stride.
      SURFOBJ source = *dev.Surface();
      source.iBitmapFormat = BMF_24BPP;
      // These hold the precondition of the test: if the fixture's surface gained bits or a stride,
      // the calls below would no longer exercise a source without bits.
      ASSERT_EQ(source.pvScan0, nullptr);
      ASSERT_EQ(source.lDelta, 0);
      RECTL trg = c.target, src{0, 0, 16, 12};
      POINTL at{0, 0};
      // Starting from TRUE makes the final check fail if an entry is ever added without a case in
      // the switch.
      BOOL ok = TRUE;
      switch (c.entry) {
        case Entry::BitBlt:
          ok = DeviceBitBlt(dev.Surface(), &source, nullptr, nullptr, nullptr, &trg, &at, nullptr, nullptr,
                            nullptr, c.rop4);
          break;
        case Entry::StretchBlt:
          ok = DeviceStretchBlt(dev.Surface(), &source, nullptr, nullptr, nullptr, nullptr, nullptr, &trg,
                                &src, nullptr, 3);
          break;
        case Entry::StretchBltRop:
          ok = DeviceStretchBltROP(dev.Surface(), &source, nullptr, nullptr, nullptr, nullptr, nullptr, &trg,
                                   &src, nullptr, 3, nullptr, c.rop4);
          break;
      }
      EXPECT_FALSE(ok);
      // The return value alone would not reveal a partial draw, so all four planes are compared,
      // even in the mono mode.
      for (int p = 0; p < 4; ++p) EXPECT_EQ(dev.Plane(p), before[p]) << "CMYK"[p];
      // A call may leave a work buffer in the device even when it refuses, so it is released here
      // and the pointer cleared before the device is destroyed.
      if (pdev->pWork != nullptr) GlobalFree(pdev->pWork);
      pdev->pWork = nullptr;
    }
}

}  // namespace
