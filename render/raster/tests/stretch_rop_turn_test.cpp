// DeviceStretchBltROP at 1:1 on every turn of the page: the source is turned
// to the sheet first and merged over the sheet piece, so every source ROP
// draws what DeviceBitBlt draws of the same picture, and SRCAND on blank
// planes draws what SRCCOPY draws. Pictures of pure colours (each channel
// 0 or 255) print the same under any screen and phase, so conversions in
// sheet and in page orientation can be compared pixel for pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/internal/gdi_engine.h"
#include "raster_test_device.h"
#include "render_core/draw_hooks.h"

namespace {

using raster_test::PageMode;
using raster_test::PlaneDevice;

constexpr LONG kSheetW = 64, kSheetH = 40;

const PageMode kTurns[] = {
    {"portrait", false, false, 600, 0},
    {"portrait-back", false, true, 600, 0},
    {"landscape", true, false, 600, 0},
    {"landscape-back", true, true, 600, 0},
    {"two-bit-portrait", false, false, 600, RESMODE_2BPP},
    {"two-bit-portrait-back", false, true, 600, RESMODE_2BPP},
    {"two-bit-landscape", true, false, 600, RESMODE_2BPP},
    {"two-bit-landscape-back", true, true, 600, RESMODE_2BPP},
    {"mono-landscape", true, false, 600, 0, true},
    {"mono-two-bit-portrait-back", false, true, 600, RESMODE_2BPP, true},
    {"mono-two-bit-landscape-back", true, true, 600, RESMODE_2BPP, true},
};

// Colours whose channels are 0 or 255; mono jobs take black and white only,
// as their grey form has no other level free of the screen.
const ULONG kPure[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};

// A 24-bit top-down picture of pure colours, or a 1-bit one with a palette
// of two of them.
struct PurePicture {
  LONG cx, cy;
  std::vector<BYTE> rows;
  SURFOBJ so{};
  HPALETTE hpal = nullptr;
  XLATEOBJ* xlo = nullptr;

  PurePicture(ULONG format, LONG w, LONG h, bool mono, uint32_t seed) : cx(w), cy(h) {
    std::mt19937 gen(seed);
    const ULONG colours = mono ? 2 : 8;
    const LONG bpp = format == BMF_1BPP ? 1 : 24;
    const LONG stride = (w * bpp + 31) / 32 * 4;
    rows.assign(size_t(stride * h), 0);
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) {
        BYTE* row = rows.data() + size_t(y * stride);
        if (bpp == 1) {
          if (gen() & 1) row[x / 8] |= BYTE(0x80 >> (x % 8));
          continue;
        }
        const ULONG c = kPure[gen() % colours];
        row[3 * x] = BYTE(c), row[3 * x + 1] = BYTE(c >> 8), row[3 * x + 2] = BYTE(c >> 16);
      }
    so.sizlBitmap = {w, h};
    so.iBitmapFormat = format;
    so.lDelta = stride;
    so.pvBits = so.pvScan0 = rows.data();
    so.cjBits = ULONG(rows.size());
    so.fjBitmap = BMF_TOPDOWN;
    if (bpp == 1) {
      // Index 0 a colour (black for mono jobs), index 1 white.
      const ULONG entries[2] = {mono ? 0x000000u : 0x0000FFu, 0xFFFFFFu};
      hpal = EngCreatePalette(PAL_INDEXED, 2, const_cast<ULONG*>(entries), 0, 0, 0);
      xlo = plat::gdi::CreateXlate(hpal, nullptr);
    }
  }
  ~PurePicture() {
    if (xlo != nullptr) plat::gdi::DeleteXlate(xlo);
    if (hpal != nullptr) EngDeletePalette(hpal);
  }
  PurePicture(const PurePicture&) = delete;
  PurePicture& operator=(const PurePicture&) = delete;
};

// A plane-mode device with the colour module and screens whose two-bit
// level tables give paper at level 0 and full ink at level 255.
struct Device {
  PlaneDevice dev;
  Device(const PageMode& mode, uint32_t seed, bool blank) : dev(mode, kSheetW, kSheetH, seed) {
    dev.EnableScreens(seed + 1);
    DriverPdev* pdev = dev.Pdev();
    dev.UseColourModule();
    pdev->dwDivision = 0x100000;
    for (HalftoneSet* set : {&pdev->htColor, &pdev->htColorTurned, &pdev->htMono, &pdev->htMonoTurned})
      for (HalftoneScreen& s : set->screen) {
        if (s.pLevelTable == nullptr) continue;
        for (DWORD cell = 0; cell < s.nLevels; ++cell) {
          s.pLevelTable[cell] = 0;
          s.pLevelTable[255 * s.nLevels + cell] = 3;
        }
      }
    if (blank)
      for (int p = 0; p < 4; ++p) std::fill(dev.Plane(p).begin(), dev.Plane(p).end(), 0);
  }
  ~Device() {
    if (dev.Pdev()->pWork != nullptr) GlobalFree(dev.Pdev()->pWork);
  }
  BOOL Stretch(PurePicture& pic, RECTL trg, RECTL src, DWORD rop4) {
    return DeviceStretchBltROP(dev.Surface(), &pic.so, nullptr, nullptr, pic.xlo, nullptr, nullptr, &trg,
                               &src, nullptr, COLORONCOLOR, nullptr, rop4);
  }
};

// Bits of plane p that differ, and the ink bits of either device.
struct Comparison {
  LONG differ = 0, inkA = 0, inkB = 0;
};
Comparison Compare(PlaneDevice& a, PlaneDevice& b, int p) {
  Comparison c;
  const std::vector<BYTE>& pa = a.Plane(p);
  const std::vector<BYTE>& pb = b.Plane(p);
  for (size_t i = 0; i < pa.size(); ++i) {
    c.differ += __builtin_popcount(unsigned(pa[i] ^ pb[i]));
    c.inkA += __builtin_popcount(pa[i]);
    c.inkB += __builtin_popcount(pb[i]);
  }
  return c;
}

const struct Placement {
  const char* name;
  RECTL target;
  POINTL src;
} kPlacements[] = {
    {"inside", {5, 3, 31, 20}, {3, 4}},
    {"over the top-left edges", {-3, -2, 15, 12}, {0, 0}},
    {"over the bottom-right edges", {27, 30, 45, 70}, {2, 1}},
};

RECTL SourceRect(const Placement& pl) {
  return {pl.src.x, pl.src.y, pl.src.x + pl.target.right - pl.target.left,
          pl.src.y + pl.target.bottom - pl.target.top};
}

TEST(StretchRopTurn, SrcAndOnBlankPlanesDrawsAsSrcCopy) {
  uint32_t seed = 40;
  for (const PageMode& mode : kTurns)
    for (ULONG format : {BMF_24BPP, BMF_1BPP})
      for (const Placement& pl : kPlacements) {
        SCOPED_TRACE(std::string(mode.name) + (format == BMF_1BPP ? " 1-bit " : " 24-bit ") + pl.name);
        PurePicture pic(format, 48, 72, mode.mono, seed++);
        Device copy(mode, seed, true), and_(mode, seed, true);
        const RECTL src = SourceRect(pl);
        ASSERT_TRUE(copy.Stretch(pic, pl.target, src, 0xCCCC));
        ASSERT_TRUE(and_.Stretch(pic, pl.target, src, 0x8888));
        LONG ink = 0;
        for (int p = copy.dev.FirstPlane(); p < 4; ++p) {
          const Comparison c = Compare(copy.dev, and_.dev, p);
          EXPECT_EQ(c.differ, 0) << "plane "
                                 << "CMYK"[p] << ": ink " << c.inkB << " against " << c.inkA;
          ink += c.inkA;
        }
        EXPECT_GT(ink, 0);
      }
}

// Every source ROP the stretch engines draw themselves (SRCPAINT and
// MERGEPAINT go to GDI's stretch), on random page planes.
const DWORD kSourceRops[] = {0xCCCC, 0x3333, 0x8888, 0x6666, 0x9999, 0x4444, 0x1111, 0x2222, 0xDDDD, 0x7777};

TEST(StretchRopTurn, EverySourceRopDrawsAsBitBltAtOneToOne) {
  uint32_t seed = 90;
  for (const PageMode& mode : kTurns)
    for (ULONG format : {BMF_24BPP, BMF_1BPP}) {
      PurePicture pic(format, 48, 72, mode.mono, seed++);
      for (DWORD rop4 : kSourceRops)
        for (const Placement& pl : kPlacements) {
          char name[160];
          snprintf(name, sizeof name, "%s %s rop4=%04X %s", mode.name,
                   format == BMF_1BPP ? "1-bit" : "24-bit", unsigned(rop4), pl.name);
          SCOPED_TRACE(name);
          Device blt(mode, seed, false), stretch(mode, seed, false);
          ++seed;
          RECTL trg = pl.target;
          POINTL org = pl.src;
          ASSERT_TRUE(DeviceBitBlt(blt.dev.Surface(), &pic.so, nullptr, nullptr, pic.xlo, &trg, &org, nullptr,
                                   nullptr, nullptr, rop4));
          ASSERT_TRUE(stretch.Stretch(pic, pl.target, SourceRect(pl), rop4));
          for (int p = 0; p < 4; ++p) {
            const Comparison c = Compare(blt.dev, stretch.dev, p);
            EXPECT_EQ(c.differ, 0) << "plane "
                                   << "CMYK"[p];
          }
        }
    }
}

}  // namespace
