// The pattern, constant and destination blits of the four engines (one or
// two bits a pixel, colour or K alone), through DeviceBitBlt, against a
// plain per-pixel model: GDI's ROP3 truth table on RGB bits (ink = NOT RGB)
// applied to each bit of a pixel, the page-to-sheet turn table, the tile
// pixel at the sheet position, and the clip region as a pixel set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/internal/gdi_engine.h"
#include "raster_test_device.h"
#include "render_core/draw_hooks.h"

namespace {

using raster_test::MaskBitmap;
using raster_test::PageMode;
using raster_test::PlaneDevice;

// The sheet of a case; wide rows for the tests that need them.
LONG kSheetW = 64, kSheetH = 40;

const PageMode kModes[] = {
    {"portrait", false, false, 600, 0},
    {"landscape", true, false, 600, 0},
    {"landscape-back", true, true, 600, 0},
    {"portrait-back", false, true, 600, 0},
    {"fine-600", false, false, 600, RESMODE_600_FINE},
    {"doubled-300", false, false, 300, RESMODE_300_DOUBLED},
    {"doubled-300-landscape", true, false, 300, RESMODE_300_DOUBLED},
    {"doubled-300-landscape-back", true, true, 300, RESMODE_300_DOUBLED},
    {"two-bit", false, false, 600, RESMODE_2BPP},
    {"two-bit-landscape", true, false, 600, RESMODE_2BPP},
    {"two-bit-landscape-back", true, true, 600, RESMODE_2BPP},
    {"two-bit-portrait-back", false, true, 600, RESMODE_2BPP},
    {"mono", false, false, 600, 0, true},
    {"mono-landscape", true, false, 600, 0, true},
    {"mono-fine", false, false, 600, RESMODE_600_FINE, true},
    {"mono-two-bit", false, false, 600, RESMODE_2BPP, true},
    {"mono-two-bit-landscape-back", true, true, 600, RESMODE_2BPP, true},
};

// ---- The model --------------------------------------------------------------

// GDI's definition: bit (P * 4 + S * 2 + D) of the ROP3 on RGB bits.
bool RopInk(DWORD rop3, bool patternInk, bool destInk) {
  const int P = patternInk ? 0 : 1, S = 1, D = destInk ? 0 : 1;
  return ((rop3 >> (P * 4 + S * 2 + D)) & 1) == 0;
}

POINTL SheetOf(const PageMode& m, LONG x, LONG y) {
  if (m.landscape && !m.backTurned) return {y, kSheetH - 1 - x};
  if (m.landscape) return {kSheetW - 1 - y, x};
  if (m.backTurned) return {kSheetW - 1 - x, kSheetH - 1 - y};
  return {x, y};
}

// The tile pixel under sheet pixel (X, Y): tile rows follow the sheet row
// (band origin y added), tile bytes the sheet byte. Mono jobs take the
// first tile set always.
unsigned TilePixel(const PlaneDevice& dev, const RealizedBrush* brush, int plane, LONG X, LONG Y) {
  const DriverPdev* pdev = const_cast<PlaneDevice&>(dev).Pdev();
  const bool second = !dev.Mode().mono && (pdev->dwPlaneFlags & 0x10001) == 0x10000;
  const int block = second ? 4 + plane : plane;
  const HalftoneScreen& s = dev.TileScreens().screen[plane];
  const int bpp = dev.Bpp();
  const DWORD rowBytes = (dev.TileFactors()[block] * s.cx * DWORD(bpp) + 7) / 8;
  if (brush->adwOffset[block + 1] == brush->adwOffset[block] || rowBytes == 0) return 0;
  const LONG row = (Y + pdev->yBandOrigin) % LONG(s.cy);
  const LONG perByte = 8 / bpp;
  const LONG col = (X / perByte) % LONG(rowBytes);
  const BYTE* tile = reinterpret_cast<const BYTE*>(brush) + brush->adwOffset[block];
  return (tile[row * rowBytes + col] >> (8 - bpp - bpp * (X % perByte))) & ((1u << bpp) - 1);
}

// A ROP3 on every bit of a pixel alike.
unsigned RopPixel(DWORD rop3, unsigned pattern, unsigned dest, int bpp) {
  unsigned r = 0;
  for (int b = 0; b < bpp; ++b) r |= unsigned(RopInk(rop3, (pattern >> b) & 1, (dest >> b) & 1)) << b;
  return r;
}

struct ModelBlit {
  DWORD rop4;
  RECTL target;
  std::vector<RECTL> clip;  // empty: the whole page
  const MaskBitmap* mask;
  POINTL maskOrg;
};

// Returns the number of page pixels drawn.
int ApplyModel(PlaneDevice& dev, std::vector<BYTE> planes[4], const RealizedBrush* brush,
               const ModelBlit& b) {
  int drawn = 0;
  const DriverPdev* pdev = dev.Pdev();
  for (LONG y = b.target.top; y < b.target.bottom; ++y) {
    for (LONG x = b.target.left; x < b.target.right; ++x) {
      if (x < 0 || y < 0 || x >= pdev->cxLogical || y >= pdev->cyLogical) continue;
      bool inClip = b.clip.empty();
      for (const RECTL& r : b.clip) inClip |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      if (!inClip) continue;
      ++drawn;
      DWORD rop3 = b.rop4 & 0xFF;
      if (b.mask != nullptr && !b.mask->At(b.maskOrg.x + x - b.target.left, b.maskOrg.y + y - b.target.top))
        rop3 = (b.rop4 >> 8) & 0xFF;
      const POINTL s = SheetOf(dev.Mode(), x, y);
      for (LONG dy = 0; dy < dev.YScale(); ++dy)
        for (LONG dx = 0; dx < dev.XScale(); ++dx) {
          const LONG X = s.x * dev.XScale() + dx, Y = s.y * dev.YScale() + dy;
          for (int p = dev.FirstPlane(); p < 4; ++p)
            dev.SetPixel(
                planes[p], X, Y,
                RopPixel(rop3, TilePixel(dev, brush, p, X, Y), dev.Pixel(planes[p], X, Y), dev.Bpp()));
        }
    }
  }
  return drawn;
}

// ---- The cases --------------------------------------------------------------

const DWORD kPlainRops[] = {0x0000, 0xFFFF, 0x5555, 0xAAAA, 0xF0F0, 0x0F0F, 0xA0A0, 0xFAFA,
                            0x5A5A, 0xA5A5, 0x5050, 0x0505, 0xAFAF, 0x0A0A, 0xF5F5, 0x5F5F};
const DWORD kMaskedRops[] = {0xAAF0, 0xAAA0, 0xF05A, 0x00FF, 0x5500, 0xA50A, 0xF0AA};

const RECTL kTargets[] = {
    {3, 2, 5, 9},      // inside one byte
    {8, 1, 16, 6},     // right edge on a byte boundary
    {5, 3, 61, 20},    // many bytes, several tile periods
    {-4, -3, 13, 7},   // negative edges
    {0, 0, 64, 64},    // the whole page and beyond
    {17, 11, 18, 12},  // one pixel
    {9, 4, 23, 33},    // two to three bytes a row
};

const POINTL kMaskOrigins[] = {{0, 0}, {5, 3}, {13, 1}, {7, 6}};

struct ClipCase {
  const char* name;
  std::vector<RECTL> rects;
  ULONG shuffleSeed;  // 0: enumeration in order
};

const ClipCase kClips[] = {
    {"none", {}, 0},
    {"rect", {{4, 2, 50, 30}}, 0},
    {"complex", {{0, 0, 20, 10}, {30, 5, 60, 25}, {10, 20, 40, 38}, {2, 12, 9, 60}}, 0},
    {"complex-shuffled", {{0, 0, 20, 10}, {30, 5, 60, 25}, {10, 20, 40, 38}, {2, 12, 9, 60}}, 7},
    {"bands", {{3, 1, 37, 4}, {3, 4, 37, 9}, {6, 9, 30, 15}, {3, 15, 37, 17}, {0, 30, 40, 34}}, 0},
};

std::string CaseName(const PageMode& m, DWORD rop4, const RECTL& r, const ClipCase& c, bool masked) {
  char buf[160];
  snprintf(buf, sizeof buf, "%s rop4=%04X rect=(%d,%d,%d,%d) clip=%s%s", m.name, unsigned(rop4), int(r.left),
           int(r.top), int(r.right), int(r.bottom), c.name, masked ? " masked" : "");
  return buf;
}

void RunCase(const PageMode& mode, DWORD rop4, const RECTL& target, const ClipCase& clipCase, bool masked,
             uint32_t seed) {
  SCOPED_TRACE(CaseName(mode, rop4, target, clipCase, masked));
  PlaneDevice dev(mode, kSheetW, kSheetH, seed);
  RealizedBrush* brush = dev.MakeBrush(seed + 1, 0x123456);
  BRUSHOBJ bo{0x123456, brush, 0};
  POINTL brushOrg{0, 0};
  MaskBitmap mask(96, 96, (seed & 1) != 0, seed + 2);
  ModelBlit b{rop4, target, clipCase.rects, masked ? &mask : nullptr, kMaskOrigins[seed % 4]};

  std::vector<BYTE> expect[4];
  for (int p = 0; p < 4; ++p) expect[p] = dev.Plane(p);
  const int drawn = ApplyModel(dev, expect, brush, b);

  CLIPOBJ* pco = nullptr;
  if (!clipCase.rects.empty())
    pco = plat::gdi::CreateClip(clipCase.rects.data(), ULONG(clipCase.rects.size()), nullptr);
  plat::gdi::SetClipShuffleAny(clipCase.shuffleSeed != 0, clipCase.shuffleSeed);
  RECTL trg = target;
  POINTL maskOrg = b.maskOrg;
  const BOOL ok = DeviceBitBlt(dev.Surface(), nullptr, masked ? &mask.so : nullptr, pco, nullptr, &trg,
                               nullptr, &maskOrg, &bo, &brushOrg, rop4);
  plat::gdi::ResetEngineTestSwitches();
  if (pco != nullptr) plat::gdi::DeleteClip(pco);
  ASSERT_TRUE(ok);
  for (int p = 0; p < 4; ++p) ASSERT_EQ(dev.Plane(p), expect[p]) << "plane " << p;
  // Colour engines record the brush's inks, mono ones their K when they draw.
  const DWORD ink = mode.mono ? (drawn > 0 ? BRUSH_INK_K : 0) : brush->fPlanes;
  EXPECT_EQ(dev.Pdev()->fInkPlanes & ink, ink);
}

// ---- Tests ------------------------------------------------------------------

TEST(RopEngineModel, PatternConstantAndDestinationRopsInEveryTurnAndClip) {
  uint32_t seed = 1;
  for (const PageMode& mode : kModes)
    for (DWORD rop4 : kPlainRops)
      for (const RECTL& r : kTargets)
        for (const ClipCase& c : kClips) RunCase(mode, rop4, r, c, false, seed++);
}

TEST(RopEngineModel, MaskedRop4sSelectForegroundAndBackgroundPerPixel) {
  uint32_t seed = 100;
  for (const PageMode& mode : kModes) {
    for (DWORD rop4 : kMaskedRops)
      for (const RECTL& r : kTargets)
        for (const ClipCase& c : kClips) RunCase(mode, rop4, r, c, true, seed++);
  }
}

// Text masks over rows longer than the painter's working piece, with rows
// and stretches of rows the mask leaves empty: foreground where the mask is
// set, the destination kept elsewhere.
TEST(RopEngineModel, MaskedPatternOverLongRowsWithEmptyStretches) {
  const LONG w = 2200, h = 24;
  kSheetW = w;
  kSheetH = h;
  const PageMode modes[] = {kModes[0], kModes[1], kModes[2], kModes[8], kModes[13]};
  uint32_t seed = 900;
  for (const PageMode& mode : modes)
    for (DWORD rop4 : {0xAAF0u, 0xAAA0u}) {
      SCOPED_TRACE(CaseName(mode, rop4, {}, kClips[0], true));
      PlaneDevice dev(mode, w, h, seed);
      RealizedBrush* brush = dev.MakeBrush(seed + 1, 0x202020, seed % 2 ? 0x7u : 0u);
      BRUSHOBJ bo{0x202020, brush, 0};
      const bool turned = mode.landscape;
      const RECTL target = turned ? RECTL{0, 0, h, w} : RECTL{0, 0, w, h};
      MaskBitmap mask(w + 8, w + 8, false, seed + 2);
      const POINTL org{3, 5};
      // Page rows and columns the mask leaves empty, and a stretch wider
      // than the working piece with ink after it.
      mask.Clear(0, org.y + 4, w + 8, org.y + 7);
      mask.Clear(org.x + 4, 0, org.x + 7, w + 8);
      mask.Clear(0, org.y + 10, org.x + 1500, org.y + 13);
      mask.Clear(0, 0, org.x + 12, org.y + 1500);
      ModelBlit b{rop4, target, {}, &mask, org};
      std::vector<BYTE> expect[4];
      for (int p = 0; p < 4; ++p) expect[p] = dev.Plane(p);
      ApplyModel(dev, expect, brush, b);
      RECTL trg = target;
      POINTL maskOrg = org;
      ASSERT_TRUE(DeviceBitBlt(dev.Surface(), nullptr, &mask.so, nullptr, nullptr, &trg, nullptr, &maskOrg, &bo,
                               nullptr, rop4));
      for (int p = 0; p < 4; ++p) EXPECT_EQ(dev.Plane(p), expect[p]) << "plane " << p;
      ++seed;
    }
  kSheetW = 64;
  kSheetH = 40;
}

// Tiles run on from the band origin and use the second set while graphics
// black is printed in CMYK outside text output.
TEST(RopEngineModel, BandOriginAndSecondTileSet) {
  for (DWORD planeFlags : {0x10000u, 0x10001u}) {
    SCOPED_TRACE(planeFlags);
    PlaneDevice dev(kModes[0], kSheetW, kSheetH, 5);
    dev.Pdev()->yBandOrigin = 3;
    dev.Pdev()->dwPlaneFlags = planeFlags;
    RealizedBrush* brush = dev.MakeBrush(6, 0x00FF00);
    BRUSHOBJ bo{0x00FF00, brush, 0};
    ModelBlit b{0xF0F0, {3, 5, 50, 31}, {}, nullptr, {0, 0}};
    std::vector<BYTE> expect[4];
    for (int p = 0; p < 4; ++p) expect[p] = dev.Plane(p);
    ApplyModel(dev, expect, brush, b);
    RECTL trg = b.target;
    ASSERT_TRUE(DeviceBitBlt(dev.Surface(), nullptr, nullptr, nullptr, nullptr, &trg, nullptr, nullptr, &bo,
                             nullptr, 0xF0F0));
    for (int p = 0; p < 4; ++p) EXPECT_EQ(dev.Plane(p), expect[p]) << "plane " << p;
  }
}

// A pattern copy with a plane that has no tile leaves no ink in that plane.
TEST(RopEngineModel, AbsentTileCopiesNoInk) {
  PlaneDevice dev(kModes[0], kSheetW, kSheetH, 9);
  RealizedBrush* brush = dev.MakeBrush(10, 0x00FFFF, 0x1);  // no cyan
  BRUSHOBJ bo{0x00FFFF, brush, 0};
  for (DWORD rop4 : {0xF0F0u, 0x0F0Fu, 0x5A5Au}) {
    ModelBlit b{rop4, {2, 2, 45, 20}, {}, nullptr, {0, 0}};
    std::vector<BYTE> expect[4];
    for (int p = 0; p < 4; ++p) expect[p] = dev.Plane(p);
    ApplyModel(dev, expect, brush, b);
    RECTL trg = b.target;
    ASSERT_TRUE(DeviceBitBlt(dev.Surface(), nullptr, nullptr, nullptr, nullptr, &trg, nullptr, nullptr, &bo,
                             nullptr, rop4));
    for (int p = 0; p < 4; ++p) EXPECT_EQ(dev.Plane(p), expect[p]) << std::hex << rop4 << " plane " << p;
  }
}

// A colour job in the drawing mode 2 of the Anoto escape draws with the mono
// engines: K alone changes, C, M and Y keep what they held.
TEST(RopEngineModel, AnotoModeTwoDrawsIntoKAlone) {
  for (const PageMode& mode : {kModes[12], kModes[16]}) {
    SCOPED_TRACE(mode.name);
    ASSERT_TRUE(mode.mono);
    PlaneDevice dev(mode, kSheetW, kSheetH, 13);
    dev.Pdev()->devmode.wColorMode = 1;
    dev.Pdev()->wAnotoMode = 2;
    RealizedBrush* brush = dev.MakeBrush(14, 0x336699);
    BRUSHOBJ bo{0x336699, brush, 0};
    ModelBlit b{0x5A5A, {2, 3, 47, 29}, {}, nullptr, {0, 0}};
    std::vector<BYTE> expect[4];
    for (int p = 0; p < 4; ++p) expect[p] = dev.Plane(p);
    ApplyModel(dev, expect, brush, b);
    RECTL trg = b.target;
    ASSERT_TRUE(DeviceBitBlt(dev.Surface(), nullptr, nullptr, nullptr, nullptr, &trg, nullptr, nullptr, &bo,
                             nullptr, 0x5A5A));
    for (int p = 0; p < 4; ++p) EXPECT_EQ(dev.Plane(p), expect[p]) << "plane " << p;
  }
}

// Under the job's ROP override every device blit ORs the brush in.
TEST(RopEngineModel, RopOverrideDrawsDestOrPattern) {
  PlaneDevice dev(kModes[1], kSheetW, kSheetH, 11);
  dev.Pdev()->dwJobFlags |= JOB_ROP_OVERRIDE;
  RealizedBrush* brush = dev.MakeBrush(12, 0x0000FF);
  BRUSHOBJ bo{0x0000FF, brush, 0};
  ModelBlit b{0xA0A0, {1, 7, 33, 52}, {}, nullptr, {0, 0}};
  std::vector<BYTE> expect[4];
  for (int p = 0; p < 4; ++p) expect[p] = dev.Plane(p);
  ApplyModel(dev, expect, brush, b);
  RECTL trg = b.target;
  ASSERT_TRUE(DeviceBitBlt(dev.Surface(), nullptr, nullptr, nullptr, nullptr, &trg, nullptr, nullptr, &bo,
                           nullptr, 0xF0F0));
  for (int p = 0; p < 4; ++p) EXPECT_EQ(dev.Plane(p), expect[p]) << "plane " << p;
}

}  // namespace
