// Fills with bitmap pattern brushes (tiles not ready: the pattern goes
// through the colour module) in the four engines, through DeviceBitBlt,
// against a per-pixel model: the pattern pixel of each page point relative
// to the brush origin, its colour's levels by the module's own rules
// halftoned at the sheet pixel, the brush's mask choosing the code, GDI's
// ROP3 truth table on every bit of a pixel, and the clip as a pixel set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/internal/gdi_engine.h"
#include "platform/internal/kernel_hooks.h"
#include "raster_test_device.h"
#include "raster_test_support.h"
#include "render_core/draw_hooks.h"
#include "render_raster/raster_engines.h"

namespace {

using raster_test::MaskBitmap;
using raster_test::PageMode;
using raster_test::PlaneDevice;
using raster_test::TestBitmap;

constexpr LONG kSheetW = 64, kSheetH = 40;
constexpr WORD kJobOption = 0x0008;  // patterns keep their size

const PageMode kModes[] = {
    {"portrait", false, false, 600, 0},
    {"landscape", true, false, 600, 0},
    {"landscape-back", true, true, 600, 0},
    {"portrait-back", false, true, 600, 0},
    {"doubled-300", false, false, 300, RESMODE_300_DOUBLED},
    {"two-bit", false, false, 600, RESMODE_2BPP},
    {"two-bit-landscape", true, false, 600, RESMODE_2BPP},
    {"two-bit-landscape-back", true, true, 600, RESMODE_2BPP},
    {"mono", false, false, 600, 0, true},
    {"mono-landscape-back", true, true, 600, 0, true},
    {"mono-two-bit", false, false, 600, RESMODE_2BPP, true},
    {"mono-two-bit-landscape", true, false, 600, RESMODE_2BPP, true},
};

// A realized pattern brush as brush realization lays it out: the header,
// the pattern rows top-down, the palette (colours 0x00RRGGBB); its mask
// described by a surface of its own.
struct PatternBrush {
  TestBitmap pattern;
  std::vector<ULONG> palette;
  std::vector<BYTE> block;
  std::unique_ptr<MaskBitmap> mask;

  PatternBrush(LONG w, LONG h, ULONG fmt, uint32_t seed, bool withMask, DWORD style = 6)
      : pattern(w, h, fmt, false, seed) {
    std::mt19937 gen(seed + 9);
    const ULONG bpp = raster_test::kBits[fmt];
    if (bpp <= 8) {
      palette.resize(size_t(1) << bpp);
      for (auto& c : palette) c = gen() & 0xFFFFFF;
      palette[0] = 0x000000;
    }
    const LONG stride = pattern.so.lDelta;
    const size_t cbPattern = size_t(stride) * size_t(h);
    block.assign(sizeof(RealizedBrush) + cbPattern + palette.size() * 4, 0);
    RealizedBrush* b = Brush();
    b->cxPattern = DWORD(w);
    b->cyPattern = DWORD(h);
    b->cbPatternRow = DWORD(stride);
    b->iPatternFormat = fmt;
    b->fPatternFlags = BMF_TOPDOWN;
    b->dwColor = style;  // a bitmap pattern (6 on) or a hatch (0 to 5)
    memcpy(block.data() + sizeof(RealizedBrush), pattern.bytes.data(), cbPattern);
    b->dwPaletteOffset = DWORD(sizeof(RealizedBrush) + cbPattern);
    b->cPalette = DWORD(palette.size());
    if (!palette.empty()) memcpy(block.data() + b->dwPaletteOffset, palette.data(), palette.size() * 4);
    for (int k = 0; k <= 8; ++k) b->adwOffset[k] = DWORD(block.size());
    if (withMask) {
      mask = std::make_unique<MaskBitmap>(w, h, (seed & 1) != 0, seed + 5);
      b->psoMask = &mask->so;
    }
  }
  RealizedBrush* Brush() { return reinterpret_cast<RealizedBrush*>(block.data()); }
  ULONG Color(LONG x, LONG y) const {
    const uint32_t v = pattern.At(x, y);
    return palette.empty() ? v & 0xFFFFFF : palette[v];
  }
};

LONG Mod(LONG a, LONG m) {
  return ((a % m) + m) % m;
}

bool RopInk(DWORD rop3, bool patternInk, bool destInk) {
  const int P = patternInk ? 0 : 1, S = 1, D = destInk ? 0 : 1;
  return ((rop3 >> (P * 4 + S * 2 + D)) & 1) == 0;
}

unsigned RopPixel(DWORD rop3, unsigned pattern, unsigned dest, int bpp) {
  unsigned r = 0;
  for (int b = 0; b < bpp; ++b) r |= unsigned(RopInk(rop3, (pattern >> b) & 1, (dest >> b) & 1)) << b;
  return r;
}

POINTL SheetOf(const PageMode& m, LONG x, LONG y) {
  if (m.landscape && !m.backTurned) return {y, kSheetH - 1 - x};
  if (m.landscape) return {kSheetW - 1 - y, x};
  if (m.backTurned) return {kSheetW - 1 - x, kSheetH - 1 - y};
  return {x, y};
}

void Levels(ULONG rgb, int level[4], bool gray) {
  const int r = int((rgb >> 16) & 0xFF), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
  level[0] = 255 - r;
  level[1] = 255 - g;
  level[2] = 255 - b;
  level[3] = std::min(level[0], std::min(level[1], level[2]));
  if (gray) level[3] = 255 - ((77 * r + 151 * g + 28 * b) >> 8);
}

struct FillCase {
  DWORD rop4;
  RECTL target;
  POINTL brushOrg;
  std::vector<RECTL> clip;
  ULONG shuffleSeed;
};

void ApplyModel(PlaneDevice& dev, std::vector<BYTE> planes[4], const PatternBrush& pb, const FillCase& c) {
  DriverPdev* pdev = dev.Pdev();
  const PageMode& m = dev.Mode();
  const int bpp = dev.Bpp();
  const HalftoneSet& screens = m.mono ? pdev->htMono : pdev->htColor;
  const DWORD pair = (c.rop4 & 0xFF) == 0xA0 || (c.rop4 & 0xFF) == 0xFA ? c.rop4 : 0;
  const bool blackIntoColours =
      !m.mono && ((pair == 0xA0A0 && (pdev->devmode.wJobOption & kJobOption) == 0) || pair == 0xFAFA);
  for (LONG y = c.target.top; y < c.target.bottom; ++y)
    for (LONG x = c.target.left; x < c.target.right; ++x) {
      if (x < 0 || y < 0 || x >= pdev->cxLogical || y >= pdev->cyLogical) continue;
      bool inClip = c.clip.empty();
      for (const RECTL& r : c.clip) inClip |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      if (!inClip) continue;
      const LONG px = Mod(x - c.brushOrg.x, pb.pattern.cx), py = Mod(y - c.brushOrg.y, pb.pattern.cy);
      DWORD rop3 = c.rop4 & 0xFF;
      if (pb.mask != nullptr && !pb.mask->At(px, py)) rop3 = (c.rop4 >> 8) & 0xFF;
      int level[4];
      Levels(pb.Color(px, py), level, m.mono);
      const POINTL s = SheetOf(m, x, y);
      for (LONG dy = 0; dy < dev.YScale(); ++dy)
        for (LONG dx = 0; dx < dev.XScale(); ++dx) {
          const LONG X = s.x * dev.XScale() + dx, Y = s.y * dev.YScale() + dy;
          unsigned ink[4] = {};
          for (int p = dev.FirstPlane(); p < 4; ++p)
            ink[p] = PlaneDevice::Halftone(screens.screen[p], bpp, level[p], X, Y);
          if (blackIntoColours)
            for (int p = 0; p < 3; ++p) ink[p] |= ink[3];
          for (int p = dev.FirstPlane(); p < 4; ++p)
            dev.SetPixel(planes[p], X, Y, RopPixel(rop3, ink[p], dev.Pixel(planes[p], X, Y), bpp));
        }
    }
}

::testing::AssertionResult SamePlane(PlaneDevice& dev, int p, const std::vector<BYTE>& expect) {
  const LONG rows = LONG(dev.Pdev()->cPageLinesRounded);
  LONG diffs = 0, fx = -1, fy = -1;
  for (LONG y = 0; y < rows; ++y)
    for (LONG x = 0; x < LONG(dev.Pdev()->cxPlane); ++x)
      if (dev.Pixel(dev.Plane(p), x, y) != dev.Pixel(expect, x, y) && diffs++ == 0) fx = x, fy = y;
  if (diffs == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "plane " << p << ": " << diffs << " pixels differ, first at sheet (" << fx << ", " << fy
         << "), engine " << dev.Pixel(dev.Plane(p), fx, fy) << " model " << dev.Pixel(expect, fx, fy);
}

PlaneDevice* NewDevice(const PageMode& mode, uint32_t seed) {
  auto* dev = new PlaneDevice(mode, kSheetW, kSheetH, seed);
  dev->EnableScreens(seed + 1);
  DriverPdev* pdev = dev->Pdev();
  dev->UseColourModule();
  pdev->devmode.wJobOption = kJobOption;
  return dev;
}

void RunCase(PlaneDevice& dev, PatternBrush& pb, const FillCase& c) {
  char name[200];
  snprintf(name, sizeof name, "%s fmt=%u %dx%d rop4=%04X rect=(%d,%d,%d,%d) org=(%d,%d) clip=%zu/%u%s",
           dev.Mode().name, unsigned(pb.pattern.fmt), int(pb.pattern.cx), int(pb.pattern.cy),
           unsigned(c.rop4), int(c.target.left), int(c.target.top), int(c.target.right), int(c.target.bottom),
           int(c.brushOrg.x), int(c.brushOrg.y), c.clip.size(), unsigned(c.shuffleSeed),
           pb.mask ? " masked" : "");
  SCOPED_TRACE(name);
  std::vector<BYTE> expect[4];
  for (int p = 0; p < 4; ++p) expect[p] = dev.Plane(p);
  ApplyModel(dev, expect, pb, c);
  BRUSHOBJ bo{0xFFFFFFFFu, pb.Brush(), 0};
  CLIPOBJ* pco =
      c.clip.empty() ? nullptr : plat::gdi::CreateClip(c.clip.data(), ULONG(c.clip.size()), nullptr);
  plat::gdi::SetClipShuffleAny(c.shuffleSeed != 0, c.shuffleSeed);
  RECTL trg = c.target;
  POINTL org = c.brushOrg;
  const BOOL ok =
      DeviceBitBlt(dev.Surface(), nullptr, nullptr, pco, nullptr, &trg, nullptr, nullptr, &bo, &org, c.rop4);
  plat::gdi::ResetEngineTestSwitches();
  if (pco != nullptr) plat::gdi::DeleteClip(pco);
  ASSERT_TRUE(ok);
  for (int p = 0; p < 4; ++p) ASSERT_TRUE(SamePlane(dev, p, expect[p]));
  // Only ink bits are recorded: the module's success bit is not one.
  EXPECT_EQ(dev.Pdev()->fInkPlanes & ~0x1Eu, 0u);
}

const DWORD kPlainRops[] = {0xF0F0, 0x0F0F, 0xA0A0, 0x5A5A, 0xA5A5, 0x0505, 0xFAFA, 0x5F5F};
const DWORD kMaskedRops[] = {0xAAF0, 0xAAA0, 0xF05A, 0x55A5};

const RECTL kTargets[] = {
    {3, 2, 5, 9},     // inside one byte
    {5, 3, 61, 20},   // many bytes, several pattern periods
    {-4, -3, 13, 7},  // negative edges
    {0, 0, 64, 64},   // the whole page and beyond
    {9, 4, 41, 33},   // a width of 32
    {31, 5, 58, 25},  // a start offset past the row padding of 29- and 15-pixel patterns
};

const std::vector<RECTL> kComplex = {{0, 0, 20, 10}, {30, 5, 60, 25}, {10, 20, 40, 38}, {2, 12, 9, 60}};

struct PatternShape {
  LONG w, h;
  ULONG fmt;
};
const PatternShape kShapes[] = {
    {8, 8, BMF_1BPP},  {5, 3, BMF_4BPP},  {7, 6, BMF_8BPP},  {13, 4, BMF_24BPP},
    {32, 2, BMF_8BPP}, {3, 11, BMF_1BPP}, {29, 3, BMF_4BPP}, {15, 3, BMF_8BPP},
};

TEST(FillBrushModel, PatternBrushesInEveryEngineTurnAndClip) {
  uint32_t seed = 1;
  for (const PageMode& mode : kModes)
    for (const PatternShape& shape : kShapes) {
      PatternBrush pb(shape.w, shape.h, shape.fmt, seed, false);
      for (DWORD rop4 : kPlainRops)
        for (const RECTL& r : kTargets) {
          const POINTL org{LONG(seed % 7) - 3, LONG(seed % 5)};
          // The clip kinds take turns: none, a rectangle, complex in either order.
          const int clip = int(seed % 4);
          std::unique_ptr<PlaneDevice> dev(NewDevice(mode, seed++));
          FillCase c{rop4, r, org, {}, 0};
          if (clip == 1) c.clip = {{4, 2, 50, 30}};
          if (clip >= 2) c.clip = kComplex, c.shuffleSeed = clip == 3 ? 7 : 0;
          RunCase(*dev, pb, c);
        }
    }
}

// The brush's own mask chooses the foreground code where it is 1.
TEST(FillBrushModel, BrushMaskSelectsForegroundAndBackground) {
  uint32_t seed = 900;
  for (const PageMode& mode : kModes)
    for (const PatternShape& shape : {kShapes[0], kShapes[2], kShapes[3]}) {
      PatternBrush pb(shape.w, shape.h, shape.fmt, seed, true);
      for (DWORD rop4 : kMaskedRops)
        for (const RECTL& r : kTargets) {
          std::unique_ptr<PlaneDevice> dev(NewDevice(mode, seed++));
          RunCase(*dev, pb, {rop4, r, {2, -1}, seed % 2 ? kComplex : std::vector<RECTL>{}, 0});
        }
    }
}

// Two fills side by side continue one pattern and one dither.
TEST(FillBrushModel, AdjacentFillsJoin) {
  for (const PageMode& mode : {kModes[0], kModes[1], kModes[6]}) {
    std::unique_ptr<PlaneDevice> one(NewDevice(mode, 41)), two(NewDevice(mode, 41));
    PatternBrush pb(7, 5, BMF_8BPP, 42, false);
    BRUSHOBJ bo{0xFFFFFFFFu, pb.Brush(), 0};
    POINTL org{1, 2};
    RECTL whole{3, 4, 50, 30}, left{3, 4, 21, 30}, right{21, 4, 50, 30};
    ASSERT_TRUE(DeviceBitBlt(one->Surface(), nullptr, nullptr, nullptr, nullptr, &whole, nullptr, nullptr,
                             &bo, &org, 0xF0F0));
    ASSERT_TRUE(DeviceBitBlt(two->Surface(), nullptr, nullptr, nullptr, nullptr, &left, nullptr, nullptr, &bo,
                             &org, 0xF0F0));
    ASSERT_TRUE(DeviceBitBlt(two->Surface(), nullptr, nullptr, nullptr, nullptr, &right, nullptr, nullptr,
                             &bo, &org, 0xF0F0));
    for (int p = 0; p < 4; ++p) EXPECT_EQ(one->Plane(p), two->Plane(p)) << mode.name << " plane " << p;
  }
}

// Under the job's pairs that print black in every ink (D OR P without the
// job option, D AND P) the converted black joins C, M and Y; a hatch brush
// keeps its size whatever the option.
TEST(FillBrushModel, BlackJoinsTheColoursForTheBlackPairs) {
  for (WORD option : {WORD(0), kJobOption})
    for (DWORD rop4 : {0xA0A0u, 0xFAFAu, 0xF0F0u}) {
      std::unique_ptr<PlaneDevice> dev(NewDevice(kModes[0], 61));
      dev->Pdev()->devmode.wJobOption = option;
      PatternBrush pb(8, 8, BMF_1BPP, 62, false, 3);
      RunCase(*dev, pb, {rop4, {2, 3, 45, 33}, {0, 0}, {}, 0});
    }
}

// Whichever allocation of a fill fails, the fill still succeeds, draws
// nothing it should not (no pixel outside the target changes) and leaves no
// block behind.
TEST(FillBrushModel, AllocationFailuresLoseNothing) {
  for (const PageMode& mode : {kModes[1], kModes[7], kModes[9]})
    for (int n = 1; n <= 14; ++n) {
      SCOPED_TRACE(std::string(mode.name) + " allocation " + std::to_string(n));
      std::unique_ptr<PlaneDevice> dev(NewDevice(mode, 81));
      PatternBrush pb(7, 5, BMF_8BPP, 82, true);
      BRUSHOBJ bo{0xFFFFFFFFu, pb.Brush(), 0};
      std::vector<BYTE> before[4];
      for (int p = 0; p < 4; ++p) before[p] = dev->Plane(p);
      RECTL r{20, 3, 40, 30};
      std::vector<bool> inside(size_t(kSheetW * kSheetH), false);
      for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) {
          const POINTL at = SheetOf(mode, x, y);
          inside[size_t(at.y * kSheetW + at.x)] = true;
        }
      const size_t blocks = plat::LiveMemoryBlocks();
      POINTL org{1, 1};
      plat::FailNthAllocation(n);
      const BOOL ok = DispatchBrushFill(dev->Surface(), nullptr, &r, &bo, &org, 0x840A, nullptr);
      plat::ResetMemoryHooks();
      EXPECT_TRUE(ok);
      EXPECT_EQ(plat::LiveMemoryBlocks(), blocks);
      for (int p = dev->FirstPlane(); p < 4; ++p)
        for (LONG y = 0; y < kSheetH; ++y)
          for (LONG x = 0; x < kSheetW; ++x)
            if (!inside[size_t(y * kSheetW + x)]) {
              ASSERT_EQ(dev->Pixel(dev->Plane(p), x, y), dev->Pixel(before[p], x, y)) << x << "," << y;
            }
    }
}

// A validation call (no rectangle) checks the brush and pair only; a brush
// without a pattern, or codes that differ without the brush's mask, fail.
TEST(FillBrushModel, ValidationAndRefusals) {
  std::unique_ptr<PlaneDevice> dev(NewDevice(kModes[0], 71));
  PatternBrush pb(8, 8, BMF_8BPP, 72, false);
  BRUSHOBJ bo{0xFFFFFFFFu, pb.Brush(), 0};
  const std::vector<BYTE> before = dev->Plane(0);
  EXPECT_TRUE(FillBrush1bppColor(dev->Surface(), nullptr, nullptr, &bo, nullptr, 0x8484, nullptr));
  EXPECT_FALSE(FillBrush1bppColor(dev->Surface(), nullptr, nullptr, &bo, nullptr, 0x840A, nullptr));
  EXPECT_FALSE(FillBrush1bppColor(dev->Surface(), nullptr, nullptr, &bo, nullptr, 0x0404, nullptr));
  EXPECT_FALSE(FillBrush1bppColor(dev->Surface(), nullptr, nullptr, nullptr, nullptr, 0x8484, nullptr));
  RECTL r{0, 0, 10, 10};
  EXPECT_FALSE(DeviceBitBlt(dev->Surface(), nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, &bo,
                            nullptr, 0xAAF0));
  pb.Brush()->cxPattern = 0;
  EXPECT_FALSE(FillBrush1bppColor(dev->Surface(), nullptr, nullptr, &bo, nullptr, 0x8484, nullptr));
  EXPECT_EQ(dev->Plane(0), before);
}

}  // namespace
