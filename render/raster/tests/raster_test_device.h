// A plane-mode device built by hand for the raster engine tests: a
// DriverPdev with four one-bit page planes, small hand screens, a device
// surface, and realized brushes with random tiles laid out as brush
// realization lays them out.
#pragma once

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "render_core/brush.h"
#include "render_core/driver_pdev.h"

namespace raster_test {

// How the logical page meets the sheet and how it is scaled.
struct PageMode {
  const char* name;
  bool landscape;
  bool backTurned;
  WORD resolution;
  WORD resMode;
};

inline constexpr DWORD kWidthFactors[8] = {2, 2, 1, 1, 2, 2, 1, 1};

class PlaneDevice {
 public:
  // Sheet of sheetW x sheetH page pixels (before doubling).
  PlaneDevice(const PageMode& mode, LONG sheetW, LONG sheetH, uint32_t seed) : mode_(mode) {
    pdev_ = std::make_unique<DriverPdev>();
    DriverPdev* p = pdev_.get();
    p->dwSignature = p->dwSignature2 = DRIVER_PDEV_TAG;
    p->devmode.wColorMode = 1;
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
    p->cbPlaneLine = p->cxPlane / 8;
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
    p->pColorWidthFactors = kWidthFactors;
    p->dwSolidBrushKey = BRUSH_CACHE_NO_KEY;
    surface_.iType = STYPE_DEVICE;
    surface_.dhpdev = reinterpret_cast<DHPDEV>(p);
    surface_.dhsurf = reinterpret_cast<DHSURF>(p);
    surface_.sizlBitmap = {p->cxLogical, p->cyLogical};
  }

  // Threshold matrices (0..254) for the colour module: htColor for
  // conversions in sheet orientation, htColorTurned for those turned after
  // (the same screens on a page that is not turned).
  void EnableScreens(uint32_t seed) {
    std::mt19937 gen(seed);
    const bool turned = mode_.landscape || mode_.backTurned;
    for (HalftoneSet* set : {&pdev_->htColor, &pdev_->htColorTurned}) {
      if (!turned && set == &pdev_->htColorTurned) {
        *set = pdev_->htColor;
        break;
      }
      for (int i = 0; i < 4; ++i) {
        HalftoneScreen& s = set->screen[i];
        s.cx = pdev_->htColor.screen[i].cx;
        s.cy = pdev_->htColor.screen[i].cy;
        s.cbStride = s.cx;
        matrices_.emplace_back(size_t(s.cx * s.cy));
        for (auto& t : matrices_.back()) t = BYTE(gen() % 255);
        s.pMatrix = matrices_.back().data();
      }
    }
  }
  // The threshold of a screen at (x, y) with phase (0, 0), floor modulo.
  static BYTE Threshold(const HalftoneScreen& s, LONG x, LONG y) {
    const LONG W = LONG(s.cx), H = LONG(s.cy);
    return s.pMatrix[size_t(((y % H + H) % H) * LONG(s.cbStride) + (x % W + W) % W)];
  }

  bool Fine() const { return (mode_.resMode & RESMODE_600_FINE) != 0; }
  bool Doubled() const { return mode_.resolution == 300 && (mode_.resMode & RESMODE_300_DOUBLED) != 0; }
  LONG XScale() const { return xScale_; }
  LONG YScale() const { return yScale_; }
  DriverPdev* Pdev() { return pdev_.get(); }
  SURFOBJ* Surface() { return &surface_; }
  std::vector<BYTE>& Plane(int p) { return planes_[p]; }
  const PageMode& Mode() const { return mode_; }

  // A realized dithered solid brush with random tiles in both sets; a
  // plane listed in absent has no tile.
  RealizedBrush* MakeBrush(uint32_t seed, DWORD color, unsigned absentMask = 0) {
    const DriverPdev* p = pdev_.get();
    DWORD cb[8];
    size_t total = sizeof(RealizedBrush);
    for (int b = 0; b < 8; ++b) {
      const HalftoneScreen& s = p->htColor.screen[b % 4];
      cb[b] = (absentMask >> (b % 4)) & 1 ? 0 : (kWidthFactors[b] * s.cx + 7) / 8 * s.cy;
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
};

}  // namespace raster_test
