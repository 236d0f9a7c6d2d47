// Fills with a pattern brush whose tiles are not ready (bitmap and hatch
// patterns): the prepared pattern is converted by the colour module piece
// by piece, each piece a run of whole tile columns and rows in sheet
// coordinates, and combined with the page by the operation pair. One
// template for the four engines.
#include <algorithm>
#include <cstring>

#include "render_core/brush.h"
#include "render_core/draw_hooks.h"
#include "render_core/halftone.h"
#include "render_core/imposition.h"
#include "render_raster/brush_fill.h"
#include "render_raster/engine_kind.h"
#include "render_raster/raster_engines.h"
#include "render_raster/rop_engine.h"
#include "render_raster/rop_ops.h"
#include "render_raster/source_blit.h"

namespace {

constexpr WORD kJobOptionBit = 0x0008;  // DRVESC_SET_JOB_OPTION

// The conversion planes of one fill and what the colour module is told.
struct FillPlanes {
  BYTE* bits = nullptr;
  LONG cbRow = 0, cRows = 0;
  size_t PlaneBytes() const { return size_t(cbRow) * size_t(cRows); }
};

// One piece: [x0, x1) x [y0, y1) on the sheet, taken from (fx, by) of the
// repeated pattern.
struct FillPiece {
  LONG x0, y0, x1, y1;
  LONG fx, by;
};

template <class K>
class PatternFill {
  using P = PixelLayout<K::kBpp>;

 public:
  PatternFill(DriverPdev* pdev, BrushFillContext* ctx, DWORD pair) : pdev_(pdev), ctx_(ctx), pair_(pair) {}

  void Run(const RECTL& rc) {
    const SURFOBJ* rep = ctx_->psoRepeated;
    const LONG u = rep->sizlBitmap.cx, v = rep->sizlBitmap.cy;
    const DWORD fg = pair_ >> 8, bg = pair_ & 0xFF;
    masked_ = fg != bg;
    if (masked_ && ctx_->psoRepeatedMask == nullptr) return;
    // Without a mask a piece starts at its left edge's place in its byte,
    // so the rows are sized for that offset plus the repeated width.
    const LONG lead = masked_ ? 0 : P::kPerByte - 1;
    planes_.cbRow = ConversionRowBytes<K::kBpp>(u + lead);
    planes_.cRows = v;
    planes_.bits = static_cast<BYTE*>(GlobalAlloc(GPTR, SIZE_T(K::kPlanes) * planes_.PlaneBytes()));
    if (planes_.bits == nullptr) return;
    ConversionPlaneSet<K>(&set_, planes_.bits, planes_.cbRow * 8 / K::kBpp, v, planes_.cbRow);
    if constexpr (K::kMono)
      transform_ = pdev_->ahTransform[0];
    else
      transform_ = ChooseTransform(pdev_, ctx_->cBitsPerPixel, false);

    const LONG B = LONG(FloorMod(rc.top, DWORD(v))), F = LONG(FloorMod(rc.left, DWORD(u)));
    for (LONG y0 = rc.top; y0 < rc.bottom;) {
      const LONG by = y0 == rc.top ? B : 0;
      const LONG y1 = std::min(rc.bottom, y0 - by + v);
      for (LONG x0 = rc.left; x0 < rc.right;) {
        const LONG fx = x0 == rc.left ? F : 0;
        const LONG x1 = std::min(rc.right, x0 - fx + u);
        Piece(FillPiece{x0, y0, x1, y1, fx, by});
        x0 = x1;
      }
      y0 = y1;
    }
    GlobalFree(planes_.bits);
  }

 private:
  BYTE* ConvPlane(int p) const { return planes_.bits + size_t(p - K::kFirstPlane) * planes_.PlaneBytes(); }

  void Piece(const FillPiece& pc) {
    HalftoneSet* screens = K::Screens(pdev_);
    SetHalftonePhase(screens, pc.x0, pc.y0);
    const LONG o = masked_ ? 0 : LONG(pc.x0 & (P::kPerByte - 1));
    const RECTL src{pc.fx, pc.by, pc.fx + pc.x1 - pc.x0, pc.by + pc.y1 - pc.y0};
    const RECTL dst{o, 0, o + pc.x1 - pc.x0, pc.y1 - pc.y0};
    pdev_->fInkPlanes |= ConvertToPlanes<K>(pdev_, transform_, SurfaceBitsBase(ctx_->psoRepeated),
                                            &ctx_->pInfo->header, &src, &dst, &set_, &dst, screens);
    if constexpr (!K::kMono) BlackIntoColours();
    RECTL sheet{pc.x0, pc.y0, pc.x1, pc.y1};
    if (!ClipToPlanes(pdev_, &sheet)) return;
    if (masked_)
      CombineMasked(pc, sheet);
    else
      Combine(pc, sheet);
  }

  // The pairs that print black in all inks take the black plane into C, M, Y.
  void BlackIntoColours() {
    const bool jobOption = (pdev_->devmode.wJobOption & kJobOptionBit) != 0;
    if (!((pair_ == PAIR_ROP_OVERRIDE && !jobOption) || pair_ == 0x9696)) return;
    for (int p = 0; p < 3; ++p) OrBytes(ConvPlane(p), ConvPlane(3), DWORD(planes_.PlaneBytes()));
  }

  // No mask: conversion bytes line up with page bytes; one code.
  void Combine(const FillPiece& pc, const RECTL& sheet) {
    const SpanGeometry g = MakeSpanGeometry<K::kBpp>(sheet.left, sheet.right);
    const DWORD code = pair_ >> 8;
    const bool copy = code == OP_SRC_COPY || code == OP_PAT_COPY;
    const LONG j0 = g.first - P::ByteOf(pc.x0);  // conversion byte of page byte g.first
    for (int p = K::kFirstPlane; p < 4; ++p) {
      BYTE* plane = PagePlane(pdev_, p);
      if (plane == nullptr) continue;
      for (LONG y = sheet.top; y < sheet.bottom; ++y) {
        const BYTE* x = ConvPlane(p) + size_t(y - pc.y0) * size_t(planes_.cbRow) + j0;
        BYTE* d = plane + size_t(y) * pdev_->cbPlaneLine + g.first;
        for (LONG j = 0; j < g.n; ++j) {
          const BYTE em = j == 0 ? g.L : (j == g.n - 1 ? g.R : BYTE(0xFF));
          if (em == 0) continue;
          if (copy && em == 0xFF && j + 1 < g.n - 1) {
            // The inner run at once.
            const LONG run = g.n - 1 - j;
            memcpy(d + j, x + j, size_t(run));
            j += run - 1;
            continue;
          }
          const BYTE r = EvalOp(code, x[j], d[j]);
          d[j] = BYTE((em & r) | (~em & d[j]));
        }
      }
    }
  }

  static bool MaskBit(const SURFOBJ* m, LONG x, LONG y) {
    if (x < 0 || y < 0 || x >= m->sizlBitmap.cx || y >= m->sizlBitmap.cy) return false;
    const BYTE* row = static_cast<const BYTE*>(m->pvScan0) + ptrdiff_t(y) * m->lDelta;
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
  }

  // Codes that differ: the repeated mask chooses the code pixel by pixel;
  // conversion pixel i lies at sheet x0 + i.
  void CombineMasked(const FillPiece& pc, const RECTL& sheet) {
    const SpanGeometry g = MakeSpanGeometry<K::kBpp>(sheet.left, sheet.right);
    const SURFOBJ* mask = ctx_->psoRepeatedMask;
    constexpr BYTE kPixel = BYTE((1u << K::kBpp) - 1);
    for (int p = K::kFirstPlane; p < 4; ++p) {
      BYTE* plane = PagePlane(pdev_, p);
      if (plane == nullptr) continue;
      for (LONG y = sheet.top; y < sheet.bottom; ++y) {
        const LONG k = y - pc.y0;
        const BYTE* conv = ConvPlane(p) + size_t(k) * size_t(planes_.cbRow);
        BYTE* d = plane + size_t(y) * pdev_->cbPlaneLine + g.first;
        for (LONG j = 0; j < g.n; ++j) {
          const BYTE em = j == 0 ? g.L : (j == g.n - 1 ? g.R : BYTE(0xFF));
          if (em == 0) continue;
          BYTE x = 0, m = 0;
          for (LONG q = 0; q < P::kPerByte; ++q) {
            const LONG i = (g.first + j) * P::kPerByte + q - pc.x0;
            if (i < 0 || i >= pc.x1 - pc.x0) continue;
            const int shift = 8 - K::kBpp * int(q + 1);
            const int ci = K::kBpp * int(i);
            x |= BYTE(((conv[ci >> 3] >> (8 - K::kBpp - (ci & 7))) & kPixel) << shift);
            if (MaskBit(mask, pc.fx + i, pc.by + k)) m |= BYTE(kPixel << shift);
          }
          const BYTE r = EvalPair(pair_, m, x, d[j]);
          d[j] = BYTE((em & r) | (~em & d[j]));
        }
      }
    }
  }

  DriverPdev* pdev_;
  BrushFillContext* ctx_;
  DWORD pair_;
  bool masked_ = false;
  FillPlanes planes_;
  OutputPlaneSet set_{};
  HANDLE transform_ = nullptr;
};

template <class K>
BOOL FillBrush(SURFOBJ* psoTrg, RECTL* prcl, BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD pair,
               BrushFillContext* ctx) {
  if (pbo == nullptr || psoTrg == nullptr) return FALSE;
  DriverPdev* pdev = PdevFromSurface(psoTrg);
  if (pdev == nullptr) return FALSE;
  if (prcl == nullptr) return PrepareBrushFill(psoTrg, pbo, pptlBrush, pair, nullptr, nullptr);
  RECTL rc = *prcl;
  MapRectToSheet(pdev, &rc);
  if (rc.left >= rc.right || rc.top >= rc.bottom) return TRUE;
  BrushFillContext* own = nullptr;
  if (ctx == nullptr) {
    own = CreateBrushFill();
    if (own == nullptr) return TRUE;
    if (!PrepareBrushFill(psoTrg, pbo, pptlBrush, pair, own, &rc)) {
      FreeBrushFill(own);
      return TRUE;
    }
    ctx = own;
  }
  if (ctx->psoRepeated != nullptr && ctx->pInfo != nullptr && ctx->psoRepeated->sizlBitmap.cx > 0 &&
      ctx->psoRepeated->sizlBitmap.cy > 0) {
    pdev->fInkPlanes |= K::kDrawInk;
    PatternFill<K>(pdev, ctx, pair).Run(rc);
  }
  if (own != nullptr) FreeBrushFill(own);
  return TRUE;
}

}  // namespace

BOOL FillBrush1bppColor(SURFOBJ* psoTrg, XLATEOBJ*, RECTL* prclTrg, BRUSHOBJ* pbo, POINTL* pptlBrush,
                        DWORD pair, BrushFillContext* ctx) {
  return FillBrush<Color1bpp>(psoTrg, prclTrg, pbo, pptlBrush, pair, ctx);
}

BOOL FillBrush2bppColor(SURFOBJ* psoTrg, XLATEOBJ*, RECTL* prclTrg, BRUSHOBJ* pbo, POINTL* pptlBrush,
                        DWORD pair, BrushFillContext* ctx) {
  return FillBrush<Color2bpp>(psoTrg, prclTrg, pbo, pptlBrush, pair, ctx);
}

BOOL FillBrush1bppMono(SURFOBJ* psoTrg, XLATEOBJ*, RECTL* prclTrg, BRUSHOBJ* pbo, POINTL* pptlBrush,
                       DWORD pair, BrushFillContext* ctx) {
  return FillBrush<Mono1bpp>(psoTrg, prclTrg, pbo, pptlBrush, pair, ctx);
}

BOOL FillBrush2bppMono(SURFOBJ* psoTrg, XLATEOBJ*, RECTL* prclTrg, BRUSHOBJ* pbo, POINTL* pptlBrush,
                       DWORD pair, BrushFillContext* ctx) {
  return FillBrush<Mono2bpp>(psoTrg, prclTrg, pbo, pptlBrush, pair, ctx);
}
