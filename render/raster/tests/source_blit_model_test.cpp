// The source blits of the four engines (one or two bits a pixel, colour or
// K alone) through DeviceBitBlt and the colour conversion module, against a
// per-pixel model built from the module's own rules (no transform: C, M, Y
// = 255 - R, G, B and K the least; the gray form's K = 255 - (77 R + 151 G +
// 28 B) / 256; one bit: ink where the screen's threshold is below the
// level; two bits: the level table's value at the screen's cell; screens
// phased at the conversion's top-left) and GDI's ROP3 truth tables applied
// to each bit of a pixel.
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

constexpr LONG kSheetW = 64, kSheetH = 40;

const PageMode kModes[] = {
    {"portrait", false, false, 600, 0},
    {"landscape", true, false, 600, 0},
    {"landscape-back", true, true, 600, 0},
    {"portrait-back", false, true, 600, 0},
    {"two-bit", false, false, 600, RESMODE_2BPP},
    {"two-bit-landscape", true, false, 600, RESMODE_2BPP},
    {"two-bit-landscape-back", true, true, 600, RESMODE_2BPP},
    {"two-bit-portrait-back", false, true, 600, RESMODE_2BPP},
    {"mono", false, false, 600, 0, true},
    {"mono-landscape", true, false, 600, 0, true},
    {"mono-portrait-back", false, true, 600, 0, true},
    {"mono-two-bit", false, false, 600, RESMODE_2BPP, true},
    {"mono-two-bit-landscape", true, false, 600, RESMODE_2BPP, true},
    {"mono-two-bit-landscape-back", true, true, 600, RESMODE_2BPP, true},
};

// A COLORREF (red in the low byte) of a colour 0x00RRGGBB: the order of a
// GDI palette's own entries.
ULONG ColorRef(ULONG rgb) {
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// A source bitmap of any format with its pixel values and their colours.
// Rows are the packed DWORD-aligned stride plus pad bytes.
struct Source {
  ULONG format = 0, bpp = 0;
  LONG cx = 0, cy = 0;
  std::vector<uint32_t> values;  // [y * cx + x]
  std::vector<ULONG> palette;    // 0x00RRGGBB by index; empty: values are colours
  std::vector<BYTE> rows;
  SURFOBJ so{};
  XLATEOBJ* xlo = nullptr;

  // ownMasks: a 16-bit source of 5-6-5 or a 32-bit one with red in the low
  // byte, its masks given by the translation (bit fields).
  Source(ULONG fmt, LONG w, LONG h, uint32_t seed, bool blackWhitePalette = false, bool ownMasks = false,
         LONG pad = 0)
      : format(fmt), cx(w), cy(h), fields(ownMasks) {
    static const ULONG kBits[] = {0, 1, 4, 8, 16, 24, 32};
    bpp = kBits[fmt];
    std::mt19937 gen(seed);
    values.resize(size_t(w * h));
    if (bpp <= 8) {
      palette.resize(size_t(1) << bpp);
      for (auto& c : palette) c = gen() & 0xFFFFFF;
      if (blackWhitePalette) palette = {0x000000, 0xFFFFFF};
      for (auto& v : values) v = gen() & ((1u << bpp) - 1);
      // A few RGB blacks for the black pass.
      palette[palette.size() - 1] = blackWhitePalette ? 0xFFFFFF : 0x000000;
    } else {
      for (auto& v : values) v = (gen() % 5 == 0) ? 0 : gen() & 0xFFFFFF;
    }
    const LONG stride = (w * LONG(bpp) + 31) / 32 * 4 + pad;
    rows.assign(size_t(stride * h), 0);
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) Put(rows.data() + size_t(y * stride), x, values[size_t(y * w + x)]);
    so.sizlBitmap = {w, h};
    so.iBitmapFormat = fmt;
    so.lDelta = stride;
    so.pvBits = so.pvScan0 = rows.data();
    so.cjBits = ULONG(rows.size());
    so.fjBitmap = BMF_TOPDOWN;
    if (bpp <= 8) {
      std::vector<ULONG> entries;
      for (ULONG c : palette) entries.push_back(ColorRef(c));
      hpal = EngCreatePalette(PAL_INDEXED, ULONG(entries.size()), entries.data(), 0, 0, 0);
      xlo = plat::gdi::CreateXlate(hpal, nullptr);
    } else if (fields) {
      hpal = bpp == 16 ? EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F)
                       : EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0x0000FF, 0x00FF00, 0xFF0000);
      xlo = plat::gdi::CreateXlate(hpal, nullptr);
    }
  }
  ~Source() {
    if (xlo != nullptr) plat::gdi::DeleteXlate(xlo);
    if (hpal != nullptr) EngDeletePalette(hpal);
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  HPALETTE hpal = nullptr;
  bool fields = false;
  void Put(BYTE* row, LONG x, uint32_t v) const {
    if (bpp == 1) {
      if (v) row[x / 8] |= BYTE(0x80 >> (x % 8));
    } else if (bpp == 4) {
      row[x / 2] |= x % 2 ? BYTE(v) : BYTE(v << 4);
    } else if (bpp == 16 && fields) {  // 5-6-5
      const uint32_t c = ((v >> 19) & 0x1F) << 11 | ((v >> 10) & 0x3F) << 5 | ((v >> 3) & 0x1F);
      row[2 * x] = BYTE(c), row[2 * x + 1] = BYTE(c >> 8);
    } else if (bpp == 32 && fields) {  // red in the low byte
      const uint32_t c = (v >> 16 & 0xFF) | (v & 0xFF00) | (v & 0xFF) << 16;
      for (int k = 0; k < 4; ++k) row[4 * x + k] = BYTE(c >> (8 * k));
    } else if (bpp == 16) {  // 5-5-5
      const uint32_t c = ((v >> 19) & 0x1F) << 10 | ((v >> 11) & 0x1F) << 5 | ((v >> 3) & 0x1F);
      row[2 * x] = BYTE(c), row[2 * x + 1] = BYTE(c >> 8);
    } else {
      for (ULONG k = 0; k < bpp / 8; ++k) row[x * LONG(bpp / 8) + LONG(k)] = BYTE(v >> (8 * k));
    }
  }
  // RGB of a pixel as 0x00RRGGBB.
  ULONG Color(LONG x, LONG y) const {
    const uint32_t v = values[size_t(y * cx + x)];
    if (!palette.empty()) return palette[v];
    if (bpp == 16 && fields) {
      const uint32_t r = (v >> 19) & 0x1F, g = (v >> 10) & 0x3F, b = (v >> 3) & 0x1F;
      return ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
    }
    if (bpp == 16) {
      auto widen = [](uint32_t c5) { return (c5 << 3) | (c5 >> 2); };
      const uint32_t r = (v >> 19) & 0x1F, g = (v >> 11) & 0x1F, b = (v >> 3) & 0x1F;
      return widen(r) << 16 | widen(g) << 8 | widen(b);
    }
    return v & 0xFFFFFF;
  }
};

bool RopInk(DWORD rop3, bool srcInk, bool destInk) {
  const int P = 1, S = srcInk ? 0 : 1, D = destInk ? 0 : 1;
  return ((rop3 >> (P * 4 + S * 2 + D)) & 1) == 0;
}

POINTL SheetOf(const PageMode& m, LONG x, LONG y) {
  if (m.landscape && !m.backTurned) return {y, kSheetH - 1 - x};
  if (m.landscape) return {kSheetW - 1 - y, x};
  if (m.backTurned) return {kSheetW - 1 - x, kSheetH - 1 - y};
  return {x, y};
}

// A ROP3 on every bit of a pixel alike.
unsigned RopPixel(DWORD rop3, unsigned src, unsigned dest, int bpp) {
  unsigned r = 0;
  for (int b = 0; b < bpp; ++b) r |= unsigned(RopInk(rop3, (src >> b) & 1, (dest >> b) & 1)) << b;
  return r;
}

// The module's levels for an RGB colour without a transform: the colour
// form, or the gray form's K for mono jobs.
void Levels(ULONG rgb, int level[4], bool gray = false) {
  const int r = int((rgb >> 16) & 0xFF), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
  level[0] = 255 - r;
  level[1] = 255 - g;
  level[2] = 255 - b;
  level[3] = std::min(level[0], std::min(level[1], level[2]));
  if (gray) level[3] = 255 - ((77 * r + 151 * g + 28 * b) >> 8);
}

// The screens a conversion uses: sheet orientation or turned after.
const HalftoneSet& ScreensOf(PlaneDevice& dev, bool turnedAfter) {
  DriverPdev* pdev = dev.Pdev();
  if (dev.Mode().mono) return turnedAfter ? pdev->htMonoTurned : pdev->htMono;
  return turnedAfter ? pdev->htColorTurned : pdev->htColor;
}

struct SourceCase {
  DWORD rop4;
  RECTL target;
  POINTL srcOrg;
  std::vector<RECTL> clip;
  const MaskBitmap* mask;
  POINTL maskOrg;
};

void ApplyModel(PlaneDevice& dev, std::vector<BYTE> planes[4], const Source& src, const SourceCase& c) {
  const DriverPdev* pdev = dev.Pdev();
  const PageMode& m = dev.Mode();
  const int bpp = dev.Bpp();
  const unsigned full = (1u << bpp) - 1;
  const bool turnedPage = m.landscape || m.backTurned;
  for (LONG y = c.target.top; y < c.target.bottom; ++y)
    for (LONG x = c.target.left; x < c.target.right; ++x) {
      if (x < 0 || y < 0 || x >= pdev->cxLogical || y >= pdev->cyLogical) continue;
      bool inClip = c.clip.empty();
      for (const RECTL& r : c.clip) inClip |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      if (!inClip) continue;
      DWORD rop3 = c.rop4 & 0xFF;
      if (c.mask != nullptr && !c.mask->At(c.maskOrg.x + x - c.target.left, c.maskOrg.y + y - c.target.top))
        rop3 = (c.rop4 >> 8) & 0xFF;
      const LONG sx = c.srcOrg.x + x - c.target.left, sy = c.srcOrg.y + y - c.target.top;
      ULONG rgb = src.Color(sx, sy);
      // A 1-bit source without mask under an inverting code converts the
      // inverted palette and then takes X as it is.
      const bool invertPalette =
          src.bpp == 1 && c.mask == nullptr &&
          (rop3 == 0x33 || rop3 == 0x44 || rop3 == 0xBB || rop3 == 0x22 || rop3 == 0xDD);
      if (invertPalette) rgb = ~rgb & 0xFFFFFF;
      int level[4];
      Levels(rgb, level, m.mono);
      const POINTL s = SheetOf(m, x, y);
      for (int p = dev.FirstPlane(); p < 4; ++p) {
        // Conversions that are turned afterwards use the turned screens in
        // page coordinates.
        const HalftoneScreen& scr = ScreensOf(dev, true).screen[p];
        const POINTL at = turnedPage ? POINTL{x, y} : s;
        unsigned ink = PlaneDevice::Halftone(scr, bpp, level[p], at.x, at.y);
        if ((rop3 == 0xEE || rop3 == 0xBB) && src.Color(sx, sy) == 0) ink = full;
        const unsigned srcInk = invertPalette ? ~ink & full : ink;
        dev.SetPixel(planes[p], s.x, s.y, RopPixel(rop3, srcInk, dev.Pixel(planes[p], s.x, s.y), bpp));
      }
    }
}

// The first differing pixel, for a readable failure.
::testing::AssertionResult SamePlane(PlaneDevice& dev, int p, const std::vector<BYTE>& expect) {
  const LONG cb = LONG(dev.Pdev()->cbPlaneLine);
  const LONG rows = LONG(expect.size()) / cb;
  LONG diffs = 0, fx = -1, fy = -1;
  for (LONG y = 0; y < rows; ++y)
    for (LONG x = 0; x < LONG(dev.Pdev()->cxPlane); ++x)
      if (dev.Pixel(dev.Plane(p), x, y) != dev.Pixel(expect, x, y) && diffs++ == 0) fx = x, fy = y;
  if (diffs == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "plane " << p << ": " << diffs << " pixels differ, first at sheet (" << fx << ", " << fy
         << "), engine " << dev.Pixel(dev.Plane(p), fx, fy) << " model " << dev.Pixel(expect, fx, fy);
}

void RunCase(const PageMode& mode, const Source& src, const SourceCase& c, uint32_t seed) {
  char name[160];
  snprintf(name, sizeof name, "%s fmt=%u rop4=%04X rect=(%d,%d,%d,%d) clip=%zu%s", mode.name,
           unsigned(src.format), unsigned(c.rop4), int(c.target.left), int(c.target.top), int(c.target.right),
           int(c.target.bottom), c.clip.size(), c.mask ? " masked" : "");
  SCOPED_TRACE(name);
  PlaneDevice dev(mode, kSheetW, kSheetH, seed);
  dev.EnableScreens(seed + 1);
  dev.UseColourModule();
  std::vector<BYTE> expect[4];
  for (int p = 0; p < 4; ++p) expect[p] = dev.Plane(p);
  ApplyModel(dev, expect, src, c);
  CLIPOBJ* pco =
      c.clip.empty() ? nullptr : plat::gdi::CreateClip(c.clip.data(), ULONG(c.clip.size()), nullptr);
  RECTL trg = c.target;
  POINTL srcOrg = c.srcOrg, maskOrg = c.maskOrg;
  SURFOBJ so = src.so;
  const BOOL ok =
      DeviceBitBlt(dev.Surface(), &so, c.mask != nullptr ? const_cast<SURFOBJ*>(&c.mask->so) : nullptr, pco,
                   src.xlo, &trg, &srcOrg, &maskOrg, nullptr, nullptr, c.rop4);
  if (pco != nullptr) plat::gdi::DeleteClip(pco);
  ASSERT_TRUE(ok);
  for (int p = 0; p < 4; ++p) ASSERT_TRUE(SamePlane(dev, p, expect[p]));
  if (mode.mono) {
    EXPECT_EQ(dev.Pdev()->fInkPlanes & BRUSH_INK_K, BRUSH_INK_K);
  }
  // Only ink bits are recorded: the module's success bit is not one.
  EXPECT_EQ(dev.Pdev()->fInkPlanes & ~0x1Eu, 0u);
}

const DWORD kSourceRops[] = {0xCCCC, 0x3333, 0x8888, 0xEEEE, 0x6666, 0x9999,
                             0x4444, 0x1111, 0xBBBB, 0x2222, 0xDDDD, 0x7777};
const DWORD kMaskedSourceRops[] = {0xAACC, 0xCCAA, 0x0066, 0x33FF};
const ULONG kFormats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};

const struct {
  RECTL target;
  POINTL srcOrg;
} kPlacements[] = {
    {{3, 2, 29, 17}, {1, 2}}, {{10, 5, 11, 30}, {20, 0}}, {{-3, -2, 9, 6}, {4, 4}}, {{0, 0, 40, 40}, {0, 0}}};

TEST(SourceBlitModel, EveryFormatAndRopInEveryTurn) {
  uint32_t seed = 1;
  for (const PageMode& mode : kModes)
    for (ULONG fmt : kFormats) {
      Source src(fmt, 48, 48, seed);
      for (DWORD rop4 : kSourceRops)
        for (const auto& pl : kPlacements)
          RunCase(mode, src, {rop4, pl.target, pl.srcOrg, {}, nullptr, {}}, seed++);
    }
}

// 16 and 32-bit sources whose translation gives their bit fields.
TEST(SourceBlitModel, BitFieldSourcesTakeTheTranslationsMasks) {
  uint32_t seed = 300;
  for (const PageMode& mode : kModes)
    for (ULONG fmt : {BMF_16BPP, BMF_32BPP}) {
      Source src(fmt, 48, 48, seed, false, true);
      for (DWORD rop4 : {0xCCCCu, 0xEEEEu, 0x6666u})
        for (const auto& pl : kPlacements)
          RunCase(mode, src, {rop4, pl.target, pl.srcOrg, {}, nullptr, {}}, seed++);
    }
}

// A source whose rows are longer than the packed stride is converted
// through a 24-bit copy; the picture prints as the packed one does, also
// where a one-bit source's palette is inverted (NOTSRCCOPY, MERGEPAINT,
// SRCERASE, DSna, SDno). A 16-bit source takes its bit fields from the
// translation, as every 16-bit source GDI hands over has one.
TEST(SourceBlitModel, PaddedStrideDrawsAsThePackedStride) {
  uint32_t seed = 700;
  for (const PageMode& mode : kModes)
    for (ULONG fmt : kFormats)
      for (LONG pad : {4, 12}) {
        Source src(fmt, 48, 48, seed, false, fmt == BMF_16BPP, pad);
        const auto& pl = kPlacements[pad == 4 ? 0 : 2];
        for (DWORD rop4 : kSourceRops)
          RunCase(mode, src, {rop4, pl.target, pl.srcOrg, {}, nullptr, {}}, seed++);
      }
}

TEST(SourceBlitModel, MasksAndComplexClips) {
  uint32_t seed = 500;
  const std::vector<RECTL> clip = {{0, 0, 20, 10}, {25, 5, 40, 25}, {4, 20, 30, 38}};
  MaskBitmap mask(64, 64, false, 77);
  for (const PageMode& mode : kModes)
    for (ULONG fmt : {BMF_1BPP, BMF_8BPP, BMF_24BPP}) {
      Source src(fmt, 48, 48, seed);
      for (DWORD rop4 : kMaskedSourceRops)
        for (const auto& pl : kPlacements)
          RunCase(mode, src, {rop4, pl.target, pl.srcOrg, clip, &mask, {3, 5}}, seed++);
      RunCase(mode, src, {0xCCCC, {2, 3, 37, 36}, {0, 0}, clip, nullptr, {}}, seed++);
    }
}

// SRCAND of a black-and-white 1-bit source puts the same ink in all planes.
TEST(SourceBlitModel, BlackAndWhiteSrcAndInksEveryPlaneAlike) {
  Source src(BMF_1BPP, 32, 32, 9, true);
  for (const PageMode& mode : {kModes[0], kModes[4], kModes[6]}) {
    SCOPED_TRACE(mode.name);
    PlaneDevice dev(mode, kSheetW, kSheetH, 9);
    dev.EnableScreens(10);
    dev.Pdev()->pfnTranslateStretchRGBBitmapToBinary = TranslateStretchRGBBitmapToBinary;
    for (int p = 0; p < 4; ++p) std::fill(dev.Plane(p).begin(), dev.Plane(p).end(), 0);
    RECTL trg{0, 0, 32, 32};
    POINTL org{0, 0};
    SURFOBJ so = src.so;
    ASSERT_TRUE(DeviceBitBlt(dev.Surface(), &so, nullptr, nullptr, src.xlo, &trg, &org, nullptr, nullptr,
                             nullptr, 0x8888));
    EXPECT_EQ(dev.Pdev()->fPlanesDrawn, 1u);
    EXPECT_NE(dev.Plane(3), std::vector<BYTE>(dev.Plane(3).size(), 0));
    for (int p = 0; p < 3; ++p) EXPECT_EQ(dev.Plane(p), dev.Plane(3)) << p;
  }
}

// Mono engines have no black-and-white step: the source's grey is merged
// into K like any other, C, M and Y keep what they held, and the sheet is
// not marked drawn by it.
TEST(SourceBlitModel, MonoSrcAndOfBlackAndWhiteSourceMergesLikeAnyOther) {
  Source src(BMF_1BPP, 32, 32, 9, true);
  for (const PageMode& mode : {kModes[8], kModes[11]}) {
    SCOPED_TRACE(mode.name);
    PlaneDevice dev(mode, kSheetW, kSheetH, 19);
    dev.EnableScreens(20);
    dev.UseColourModule();
    const SourceCase c{0x8888, {1, 2, 33, 34}, {0, 0}, {}, nullptr, {}};
    std::vector<BYTE> expect[4];
    for (int p = 0; p < 4; ++p) expect[p] = dev.Plane(p);
    ApplyModel(dev, expect, src, c);
    RECTL trg = c.target;
    POINTL org = c.srcOrg;
    SURFOBJ so = src.so;
    ASSERT_TRUE(DeviceBitBlt(dev.Surface(), &so, nullptr, nullptr, src.xlo, &trg, &org, nullptr, nullptr,
                             nullptr, 0x8888));
    EXPECT_EQ(dev.Pdev()->fPlanesDrawn, 0u);
    for (int p = 0; p < 4; ++p) EXPECT_TRUE(SamePlane(dev, p, expect[p]));
  }
}

// The module samples nearest neighbours: destination pixel o of dn takes
// source pixel (2o + 1) sn / (2 dn), counted from the far end along an axis
// whose target runs backwards.
LONG Sample(LONG o, LONG dn, LONG sn, bool mirrored) {
  const LONG k = LONG((2 * int64_t(o) + 1) * sn / (2 * int64_t(dn)));
  return mirrored ? sn - 1 - k : k;
}

struct StretchCase {
  const char* name;
  LONG srcW, srcH;
  RECTL target;  // bottom above top: mirrored vertically
  bool pieces;   // also cut into pieces by a small Division value
};

// Enlarged by two, shrunk by three, mirrored: drawn from a source turned to
// the sheet, and the same pixels when a small Division value cuts the
// stretch into pieces. (The scales keep the sampling the same counted from
// either end, so a turned conversion picks the pixels a page-oriented one
// does.) Horizontally mirrored targets go to the engine, not to the planes.
TEST(StretchModel, ScaledAndMirroredSourcesInOneOrManyPieces) {
  const StretchCase cases[] = {
      {"enlarged by two", 20, 12, {2, 3, 42, 27}, true},
      {"shrunk by three", 60, 36, {2, 3, 22, 15}, true},
      {"shrunk by three and a half", 35, 28, {3, 2, 13, 10}, false},
      {"mirrored", 20, 12, {2, 27, 42, 3}, false},
      {"shrunk and mirrored", 60, 36, {2, 15, 22, 3}, true},
  };
  const std::vector<RECTL> clip = {{0, 0, 20, 10}, {25, 5, 40, 25}, {4, 12, 30, 38}};
  uint32_t seed = 21;
  for (const StretchCase& c : cases) {
    Source src(BMF_24BPP, c.srcW, c.srcH, seed++);
    const bool mirrored = c.target.bottom < c.target.top;
    const RECTL box{c.target.left, std::min(c.target.top, c.target.bottom), c.target.right,
                    std::max(c.target.top, c.target.bottom)};
    for (const PageMode& mode : kModes)
      for (DWORD division : {0x100000u, 64u})
        for (bool clipped : {false, true}) {
          if (division == 64 && !c.pieces) continue;
          SCOPED_TRACE(std::string(c.name) + " " + mode.name + " division " + std::to_string(division) +
                       (clipped ? " clipped" : ""));
          PlaneDevice dev(mode, kSheetW, kSheetH, 22);
          dev.EnableScreens(23);
          DriverPdev* pdev = dev.Pdev();
          dev.UseColourModule();
          pdev->dwDivision = division;
          std::vector<BYTE> expect[4];
          for (int p = 0; p < 4; ++p) expect[p] = dev.Plane(p);
          const bool turnedPage = mode.landscape || mode.backTurned;
          const LONG dw = box.right - box.left, dh = box.bottom - box.top;
          for (LONG y = box.top; y < box.bottom; ++y)
            for (LONG x = box.left; x < box.right; ++x) {
              if (x >= pdev->cxLogical || y >= pdev->cyLogical) continue;
              bool inClip = !clipped;
              for (const RECTL& r : clip) inClip |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
              if (!inClip) continue;
              int level[4];
              Levels(src.Color(Sample(x - box.left, dw, c.srcW, false),
                               Sample(y - box.top, dh, c.srcH, mirrored)),
                     level, mode.mono);
              const POINTL s = SheetOf(mode, x, y);
              // Turned sources convert in sheet orientation; others through
              // the turned screens of a page that needs no turn.
              for (int p = dev.FirstPlane(); p < 4; ++p) {
                const HalftoneScreen& scr = ScreensOf(dev, !turnedPage).screen[p];
                dev.SetPixel(expect[p], s.x, s.y, PlaneDevice::Halftone(scr, dev.Bpp(), level[p], s.x, s.y));
              }
            }
          RECTL trg = c.target, srcRect{0, 0, c.srcW, c.srcH};
          SURFOBJ so = src.so;
          CLIPOBJ* pco = clipped ? plat::gdi::CreateClip(clip.data(), ULONG(clip.size()), nullptr) : nullptr;
          const BOOL ok = DeviceStretchBlt(dev.Surface(), &so, nullptr, pco, nullptr, nullptr, nullptr, &trg,
                                           &srcRect, nullptr, 3);
          if (pco != nullptr) plat::gdi::DeleteClip(pco);
          ASSERT_TRUE(ok);
          for (int p = 0; p < 4; ++p) EXPECT_TRUE(SamePlane(dev, p, expect[p]));
          if (pdev->pWork != nullptr) GlobalFree(pdev->pWork);
          pdev->pWork = nullptr;
        }
  }
}

}  // namespace
