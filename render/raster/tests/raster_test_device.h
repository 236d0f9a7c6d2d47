// A plane-mode device built by hand for the raster engine tests: a
// DriverPdev with four page planes of one or two bits a pixel (colour jobs)
// or K alone (mono jobs), small hand screens, a device surface, and
// realized brushes with random tiles laid out as brush realization lays
// them out.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "render_core/brush.h"
#include "render_core/driver_pdev.h"

// The colour module's stretch conversions the engines call through the
// PDEV (linked into the test program).
extern "C" DWORD TranslateStretchRGBBitmapToBinary(HANDLE hTransform, const void* pBits,
                                                   const BITMAPINFOHEADER* pHeader, const RECTL* prclSrc,
                                                   const RECTL* prclDst, const OutputPlaneSet* pPlanes,
                                                   const RECTL* prclClip, const HalftoneSet* pScreens, DWORD);
extern "C" DWORD TranslateStretchRGBBitmapToGrayBinary(HANDLE hTransform, const void* pBits,
                                                       const BITMAPINFOHEADER* pHeader, const RECTL* prclSrc,
                                                       const RECTL* prclDst, const OutputPlaneSet* pPlanes,
                                                       const RECTL* prclClip, const HalftoneSet* pScreens,
                                                       DWORD);

namespace raster_test {

// How the logical page meets the sheet and how it is scaled.
struct PageMode {
  const char* name;
  bool landscape;
  bool backTurned;
  WORD resolution;
  WORD resMode;
  bool mono = false;  // the job is not drawn in colour
};

inline constexpr DWORD kWidthFactors[8] = {2, 2, 1, 1, 2, 2, 1, 1};
inline constexpr DWORD kMonoWidthFactors[8] = {1, 1, 1, 2, 1, 1, 1, 2};

class PlaneDevice {
 public:
  // Sheet of sheetW x sheetH page pixels (before doubling).
  PlaneDevice(const PageMode& mode, LONG sheetW, LONG sheetH, uint32_t seed) : mode_(mode) {
    pdev_ = std::make_unique<DriverPdev>();
    DriverPdev* p = pdev_.get();
    p->dwSignature = p->dwSignature2 = DRIVER_PDEV_TAG;
    p->devmode.wColorMode = mode.mono ? 0 : 1;
    p->devmode.wColorMatchMode = 1;
    p->wResolution = mode.resolution;
    p->wResMode = mode.resMode;
    p->fLandscapeTurn = mode.landscape ? 1 : 0;
    if (mode.backTurned) p->devmode.wPageTurn = 3;
    p->cxLogical = mode.landscape ? sheetH : sheetW;
    p->cyLogical = mode.landscape ? sheetW : sheetH;
    p->cxPageArea = p->cxLogical;
    p->cyPageArea = p->cyLogical;
    xScale_ = Doubled() ? 2 : 1;
    yScale_ = Doubled() || Fine() ? 2 : 1;
    p->cxPlane = DWORD(sheetW * xScale_);
    bpp_ = (mode.resMode & RESMODE_2BPP) != 0 ? 2 : 1;
    p->cbPlaneLine = p->cxPlane * DWORD(bpp_) / 8;
    p->cPageLinesRounded = DWORD(sheetH * yScale_);
    std::mt19937 gen(seed);
    for (auto& plane : planes_) {
      plane.resize(size_t(p->cbPlaneLine) * p->cPageLinesRounded);
      for (auto& b : plane) b = BYTE(gen());
    }
    p->pPlaneC = planes_[0].data();
    p->pPlaneM = planes_[1].data();
    p->pPlaneY = planes_[2].data();
    p->pPlaneK = planes_[3].data();
    // C 4 x 4, M 8 x 3, Y 24 x 5, K 16 x 2.
    const DWORD sizes[4][2] = {{4, 4}, {8, 3}, {24, 5}, {16, 2}};
    for (int i = 0; i < 4; ++i) {
      p->htColor.screen[i].cx = sizes[i][0];
      p->htColor.screen[i].cy = sizes[i][1];
    }
    // Mono K 12 x 3.
    p->htMono.screen[3].cx = 12;
    p->htMono.screen[3].cy = 3;
    p->pColorWidthFactors = kWidthFactors;
    p->pMonoWidthFactors = kMonoWidthFactors;
    p->dwSolidBrushKey = BRUSH_CACHE_NO_KEY;
    surface_.iType = STYPE_DEVICE;
    surface_.dhpdev = reinterpret_cast<DHPDEV>(p);
    surface_.dhsurf = reinterpret_cast<DHSURF>(p);
    surface_.sizlBitmap = {p->cxLogical, p->cyLogical};
  }

  // Screens for the colour module: threshold matrices (0..254) for one-bit
  // planes; cell indexes and a level table (256 levels x 5 cells, values
  // 0..3) for two-bit planes. htColor/htMono for conversions in sheet
  // orientation, the turned sets for those turned after (the same screens
  // on a page that is not turned).
  void EnableScreens(uint32_t seed) {
    std::mt19937 gen(seed);
    const bool turned = mode_.landscape || mode_.backTurned;
    for (auto [base, alt] : {std::pair{&pdev_->htColor, &pdev_->htColorTurned},
                             std::pair{&pdev_->htMono, &pdev_->htMonoTurned}}) {
      for (HalftoneSet* set : {base, alt}) {
        if (!turned && set == alt) {
          *set = *base;
          break;
        }
        for (int i = 0; i < 4; ++i) {
          HalftoneScreen& s = set->screen[i];
          s.cx = base->screen[i].cx;
          s.cy = base->screen[i].cy;
          s.cbStride = s.cx;
          if (s.cx == 0) continue;
          matrices_.emplace_back(size_t(s.cx * s.cy));
          for (auto& t : matrices_.back()) t = BYTE(bpp_ == 1 ? gen() % 255 : gen() % kCells);
          s.pMatrix = matrices_.back().data();
          if (bpp_ == 2) {
            matrices_.emplace_back(size_t(256 * kCells));
            for (auto& t : matrices_.back()) t = BYTE(gen() % 4);
            s.pLevelTable = matrices_.back().data();
            s.nLevels = kCells;
            s.dwLevelBits = 8;
          }
        }
      }
    }
  }
  // The module's pixel value (0/1, or 0..3) of a level under a screen at
  // (x, y) with phase (0, 0), floor modulo.
  static unsigned Halftone(const HalftoneScreen& s, int bpp, int level, LONG x, LONG y) {
    const LONG W = LONG(s.cx), H = LONG(s.cy);
    const BYTE cell = s.pMatrix[size_t(((y % H + H) % H) * LONG(s.cbStride) + (x % W + W) % W)];
    if (bpp == 1) return level > cell ? 1 : 0;
    return s.pLevelTable[size_t(level) * s.nLevels + std::min<DWORD>(cell, s.nLevels - 1)] & 3;
  }
  static BYTE Threshold(const HalftoneScreen& s, LONG x, LONG y) {
    const LONG W = LONG(s.cx), H = LONG(s.cy);
    return s.pMatrix[size_t(((y % H + H) % H) * LONG(s.cbStride) + (x % W + W) % W)];
  }

  // Pixel (x, y) of plane p: 1 or 2 bits.
  unsigned Pixel(const std::vector<BYTE>& plane, LONG x, LONG y) const {
    const LONG bit = x * bpp_;
    return (plane[size_t(y) * pdev_->cbPlaneLine + size_t(bit / 8)] >> (8 - bpp_ - bit % 8)) &
           ((1u << bpp_) - 1);
  }
  void SetPixel(std::vector<BYTE>& plane, LONG x, LONG y, unsigned v) const {
    const LONG bit = x * bpp_;
    BYTE& b = plane[size_t(y) * pdev_->cbPlaneLine + size_t(bit / 8)];
    const int shift = 8 - bpp_ - bit % 8;
    b = BYTE((b & ~(((1u << bpp_) - 1) << shift)) | (v << shift));
  }
  // Planes the engine draws: C, M, Y, K, or K alone.
  int FirstPlane() const { return mode_.mono ? 3 : 0; }
  int Bpp() const { return bpp_; }
  // The screens brush tiles are made with, and their width factors.
  const HalftoneSet& TileScreens() const { return mode_.mono ? pdev_->htMono : pdev_->htColor; }
  const DWORD* TileFactors() const { return mode_.mono ? kMonoWidthFactors : kWidthFactors; }

  bool Fine() const { return (mode_.resMode & RESMODE_600_FINE) != 0; }
  bool Doubled() const { return mode_.resolution == 300 && (mode_.resMode & RESMODE_300_DOUBLED) != 0; }
  LONG XScale() const { return xScale_; }
  LONG YScale() const { return yScale_; }
  DriverPdev* Pdev() { return pdev_.get(); }
  // Hands both stretch conversions of the colour module to the engines.
  void UseColourModule() {
    pdev_->pfnTranslateStretchRGBBitmapToBinary = TranslateStretchRGBBitmapToBinary;
    pdev_->pfnTranslateStretchRGBBitmapToGrayBinary = TranslateStretchRGBBitmapToGrayBinary;
  }
  SURFOBJ* Surface() { return &surface_; }
  std::vector<BYTE>& Plane(int p) { return planes_[p]; }
  const PageMode& Mode() const { return mode_; }

  // A realized dithered solid brush with random tiles in both sets; a
  // plane listed in absent has no tile.
  RealizedBrush* MakeBrush(uint32_t seed, DWORD color, unsigned absentMask = 0) {
    DWORD cb[8];
    size_t total = sizeof(RealizedBrush);
    for (int b = 0; b < 8; ++b) {
      const HalftoneScreen& s = TileScreens().screen[b % 4];
      cb[b] = (absentMask >> (b % 4)) & 1 ? 0 : (TileFactors()[b] * s.cx * DWORD(bpp_) + 7) / 8 * s.cy;
      total += cb[b];
    }
    auto mem = std::make_unique<std::vector<BYTE>>(total, 0);
    auto* brush = reinterpret_cast<RealizedBrush*>(mem->data());
    brush->dwColor = color | BRUSH_DITHER_COLOR;
    DWORD at = sizeof(RealizedBrush);
    std::mt19937 gen(seed);
    for (int b = 0; b < 8; ++b) {
      brush->adwOffset[b] = at;
      for (DWORD i = 0; i < cb[b]; ++i) (*mem)[at + i] = BYTE(gen());
      at += cb[b];
    }
    brush->adwOffset[8] = at;
    brush->dwTilesEnd = at;
    brush->fPlanes = BRUSH_INK_C | BRUSH_INK_M | BRUSH_INK_Y | BRUSH_INK_K;
    brushes_.push_back(std::move(mem));
    return brush;
  }

 private:
  PageMode mode_;
  std::unique_ptr<DriverPdev> pdev_;
  SURFOBJ surface_{};
  std::vector<BYTE> planes_[4];
  std::vector<std::unique_ptr<std::vector<BYTE>>> brushes_;
  std::vector<std::vector<BYTE>> matrices_;
  LONG xScale_ = 1, yScale_ = 1;
  int bpp_ = 1;
  static constexpr DWORD kCells = 5;
};

// A 1-bit bitmap kept as bits and as GDI rows (either order).
struct MaskBitmap {
  LONG cx, cy;
  std::vector<BYTE> bits;  // model: bits[y * cx + x]
  std::vector<BYTE> rows;
  SURFOBJ so{};

  MaskBitmap(LONG w, LONG h, bool bottomUp, uint32_t seed) : cx(w), cy(h) {
    std::mt19937 gen(seed);
    bits.resize(size_t(w * h));
    for (auto& b : bits) b = BYTE(gen() & 1);
    const LONG stride = (w + 31) / 32 * 4;
    rows.assign(size_t(stride * h), 0);
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x)
        if (bits[size_t(y * w + x)])
          rows[size_t((bottomUp ? h - 1 - y : y) * stride + x / 8)] |= BYTE(0x80 >> (x % 8));
    so.sizlBitmap = {w, h};
    so.iBitmapFormat = BMF_1BPP;
    so.lDelta = bottomUp ? -stride : stride;
    so.pvBits = rows.data();
    so.pvScan0 = rows.data() + (bottomUp ? size_t(stride) * (h - 1) : 0);
    so.cjBits = ULONG(rows.size());
    so.fjBitmap = bottomUp ? 0 : BMF_TOPDOWN;
  }
  bool At(LONG x, LONG y) const { return bits[size_t(y * cx + x)] != 0; }
  // Clears the mask in [x0, x1) x [y0, y1).
  void Clear(LONG x0, LONG y0, LONG x1, LONG y1) {
    const LONG stride = so.lDelta < 0 ? -so.lDelta : so.lDelta;
    const bool bottomUp = so.lDelta < 0;
    for (LONG y = y0; y < y1; ++y)
      for (LONG x = x0; x < x1; ++x) {
        bits[size_t(y * cx + x)] = 0;
        rows[size_t((bottomUp ? cy - 1 - y : y) * stride + x / 8)] &= BYTE(~(0x80 >> (x % 8)));
      }
  }
};

}  // namespace raster_test
