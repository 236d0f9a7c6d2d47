// A plane-mode device for the path and span painter tests: planes of one
// or two bits a pixel, colour or black only, small hand screens, brushes
// with random tiles laid out as brush realization lays them out, and
// pixel access written from the plane layout (two bits: big-endian 16-bit
// groups of eight pixels).
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "render_core/brush.h"
#include "render_core/driver_pdev.h"

namespace path_test {

inline constexpr DWORD kColorFactors[8] = {2, 2, 1, 1, 2, 2, 1, 1};
inline constexpr DWORD kMonoFactors[8] = {1, 1, 1, 2, 1, 1, 1, 2};

struct DeviceSpec {
  LONG cx, cy;  // page pixels
  WORD resolution = 600;
  WORD resMode = 0;
  bool color = true;
  bool onlyK = false;  // no C, M, Y planes (large sheets)
  bool landscape = false;
};

class PathDevice {
 public:
  explicit PathDevice(const DeviceSpec& spec, uint32_t seed = 0) : spec_(spec) {
    pdev_ = std::make_unique<DriverPdev>();
    DriverPdev* p = pdev_.get();
    p->dwSignature = p->dwSignature2 = DRIVER_PDEV_TAG;
    p->devmode.wColorMode = spec.color ? 1 : 0;
    p->devmode.wColorMatchMode = 1;
    p->wResolution = spec.resolution;
    p->wResMode = spec.resMode;
    p->fLandscapeTurn = spec.landscape ? 1 : 0;
    p->cxLogical = p->cxPageArea = spec.landscape ? spec.cy : spec.cx;
    p->cyLogical = p->cyPageArea = spec.landscape ? spec.cx : spec.cy;
    const LONG xs = Doubled300() ? 2 : 1, ys = Doubled300() || YDoubled() ? 2 : 1;
    p->cxPlane = DWORD((spec.cx * xs + 7) / 8 * 8);
    p->cbPlaneLine = p->cxPlane / 8 * DWORD(Bpp());
    p->cPageLinesRounded = DWORD(spec.cy * ys);
    std::mt19937 gen(seed);
    for (int i = 0; i < 4; ++i) {
      if (spec.onlyK && i != 3) continue;
      planes_[i].resize(size_t(p->cbPlaneLine) * p->cPageLinesRounded);
      if (seed != 0)
        for (auto& b : planes_[i]) b = BYTE(gen());
    }
    p->pPlaneC = Data(0);
    p->pPlaneM = Data(1);
    p->pPlaneY = Data(2);
    p->pPlaneK = Data(3);
    // Colour: C 4 x 4, M 8 x 3, Y 24 x 5, K 16 x 2; black only: K 8 x 3.
    const DWORD sizes[4][2] = {{4, 4}, {8, 3}, {24, 5}, {16, 2}};
    for (int i = 0; i < 4; ++i) {
      p->htColor.screen[i].cx = sizes[i][0];
      p->htColor.screen[i].cy = sizes[i][1];
    }
    p->htMono.screen[3].cx = 8;
    p->htMono.screen[3].cy = 3;
    p->pColorWidthFactors = kColorFactors;
    p->pMonoWidthFactors = kMonoFactors;
    p->dwSolidBrushKey = BRUSH_CACHE_NO_KEY;
    surface_.iType = STYPE_DEVICE;
    surface_.dhpdev = reinterpret_cast<DHPDEV>(p);
    surface_.dhsurf = reinterpret_cast<DHSURF>(p);
    surface_.sizlBitmap = {p->cxLogical, p->cyLogical};
  }
  ~PathDevice() {
    if (pdev_->pSolidBrush != nullptr) GlobalFree(pdev_->pSolidBrush);
  }

  int Bpp() const { return (spec_.resMode & RESMODE_2BPP) != 0 ? 2 : 1; }
  bool YDoubled() const { return (spec_.resMode & RESMODE_600_FINE) != 0; }
  bool Doubled300() const { return spec_.resolution == 300 && (spec_.resMode & RESMODE_300_DOUBLED) != 0; }
  DriverPdev* Pdev() { return pdev_.get(); }
  SURFOBJ* Surface() { return &surface_; }
  BYTE* Data(int p) { return planes_[p].empty() ? nullptr : planes_[p].data(); }
  std::vector<BYTE>& Plane(int p) { return planes_[p]; }
  LONG Width() const { return LONG(pdev_->cxPlane); }
  LONG Rows() const { return LONG(pdev_->cPageLinesRounded); }

  // Level of pixel (x, y) in a plane: 0/1, or 0..3 with two bits.
  static int LevelIn(const std::vector<BYTE>& plane, LONG cb, int bpp, LONG x, LONG y) {
    if (bpp == 1) return (plane[size_t(y) * cb + size_t(x / 8)] >> (7 - x % 8)) & 1;
    const size_t g = size_t(y) * cb + size_t(x / 8) * 2;
    const unsigned group = unsigned(plane[g]) << 8 | plane[g + 1];
    return int((group >> (14 - 2 * (x % 8))) & 3);
  }
  static void SetLevelIn(std::vector<BYTE>& plane, LONG cb, int bpp, LONG x, LONG y, int v) {
    if (bpp == 1) {
      BYTE& b = plane[size_t(y) * cb + size_t(x / 8)];
      b = BYTE((b & ~(0x80 >> (x % 8))) | (v ? 0x80 >> (x % 8) : 0));
      return;
    }
    const size_t g = size_t(y) * cb + size_t(x / 8) * 2;
    unsigned group = unsigned(plane[g]) << 8 | plane[g + 1];
    const int s = 14 - 2 * (x % 8);
    group = (group & ~(3u << s)) | unsigned(v) << s;
    plane[g] = BYTE(group >> 8);
    plane[g + 1] = BYTE(group);
  }
  int Level(int p, LONG x, LONG y) const {
    return LevelIn(planes_[p], LONG(pdev_->cbPlaneLine), Bpp(), x, y);
  }

  // A brush with random tiles for the device's screens, both tile sets;
  // planes in absentMask get no tile. Global memory when asked (the
  // device's own solid brush).
  RealizedBrush* MakeBrush(uint32_t seed, unsigned absentMask = 0, bool global = false) {
    DWORD cb[8];
    size_t total = sizeof(RealizedBrush);
    for (int b = 0; b < 8; ++b) {
      cb[b] = (absentMask >> (b % 4)) & 1 ? 0 : TileRowBytes(b % 4) * TileScreen(b % 4).cy;
      total += cb[b];
    }
    BYTE* mem;
    if (global) {
      mem = static_cast<BYTE*>(GlobalAlloc(GPTR, total));
    } else {
      brushes_.emplace_back(total, 0);
      mem = brushes_.back().data();
    }
    auto* brush = reinterpret_cast<RealizedBrush*>(mem);
    brush->dwColor = 0x123456 | BRUSH_DITHER_COLOR;
    std::mt19937 gen(seed);
    DWORD at = sizeof(RealizedBrush);
    for (int b = 0; b < 8; ++b) {
      brush->adwOffset[b] = at;
      for (DWORD i = 0; i < cb[b]; ++i) mem[at + i] = BYTE(gen());
      at += cb[b];
    }
    brush->adwOffset[8] = at;
    brush->dwTilesEnd = at;
    brush->fPlanes = BRUSH_INK_C | BRUSH_INK_M | BRUSH_INK_Y | BRUSH_INK_K;
    return brush;
  }

  // The screen and tile row bytes the brush tiles of plane p were made for.
  const HalftoneScreen& TileScreen(int p) const {
    return spec_.color ? pdev_->htColor.screen[p] : pdev_->htMono.screen[p];
  }
  DWORD TileRowBytes(int p) const {
    const DWORD f = spec_.color ? kColorFactors[p] : kMonoFactors[p];
    return f * TileScreen(p).cx * DWORD(Bpp()) / 8;
  }

  // The tile level under sheet pixel (x, y): the tile anchored at the
  // sheet origin; one bit: byte x / 8; two bits: the big-endian group at
  // byte offset (x / 8) * 2, both modulo the row bytes.
  int TileLevel(const RealizedBrush* brush, int block, LONG x, LONG y) const {
    const int p = block % 4;
    const DWORD rb = TileRowBytes(p), rows = TileScreen(p).cy;
    if (brush->adwOffset[block + 1] == brush->adwOffset[block] || rb == 0) return 0;
    const BYTE* tile = reinterpret_cast<const BYTE*>(brush) + brush->adwOffset[block] + size_t(y % rows) * rb;
    if (Bpp() == 1) return (tile[(x / 8) % rb] >> (7 - x % 8)) & 1;
    const DWORD g = (DWORD(x / 8) * 2) % rb;
    const unsigned group = unsigned(tile[g]) << 8 | tile[g + 1];
    return int((group >> (14 - 2 * (x % 8))) & 3);
  }

 private:
  DeviceSpec spec_;
  std::unique_ptr<DriverPdev> pdev_;
  SURFOBJ surface_{};
  std::vector<BYTE> planes_[4];
  std::vector<std::vector<BYTE>> brushes_;
};

}  // namespace path_test
