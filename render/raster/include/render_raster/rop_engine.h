// The pattern, constant and destination engine, written once for planes of
// one or two bits a pixel and for the four-plane colour set or the K plane
// alone. An engine is an instantiation of BlitRopEngine<Traits> (the
// EngineKinds of engine_kind.h); Traits gives:
//   kBpp                 1 or 2
//   kFirstPlane          0 (C, M, Y, K) or 3 (K alone)
//   kMono                mono job: no special black, the first tile set
//                        always, the brush's plane flags not recorded
//   kDrawInk             ink bits recorded whenever the engine draws
//   Screens(pdev)        the screen set the brush tiles were made with
//   Factors(pdev)        its width factors (eight, or null)
//   FetchMask(...)       the mask as a MaskStream (one bit per plane bit)
//   FillBrush(...)       the engine's pattern-brush fill
// Everything else (operation codes, span and tile geometry, brush
// resolution, mask alignment, painters) is shared.
#pragma once

#include <cstring>

#include "render_core/brush.h"
#include "render_core/driver_pdev.h"
#include "render_core/halftone.h"
#include "render_core/imposition.h"
#include "render_raster/rop_ops.h"

// Pixel layout of a plane: Bpp bits a pixel, the first pixel of a byte in
// its top bits.
template <int Bpp>
struct PixelLayout {
  static_assert(Bpp == 1 || Bpp == 2);
  static constexpr int kShift = Bpp == 1 ? 3 : 2;
  static constexpr LONG kPerByte = LONG(1) << kShift;
  static LONG ByteOf(LONG x) { return x >> kShift; }
  static int BitOffset(LONG x) { return Bpp * int(x & (kPerByte - 1)); }
};

// The bytes a span [left, right) touches: n from byte `first`, the first
// under L, the last under R (untouched when R is 0), those between whole.
// keepFirst and keepLast are the fast clear's keep masks.
struct SpanGeometry {
  LONG first;
  LONG n;
  BYTE L, R;
  BYTE keepFirst, keepLast;
};

template <int Bpp>
SpanGeometry MakeSpanGeometry(LONG left, LONG right) {
  using P = PixelLayout<Bpp>;
  SpanGeometry g;
  g.first = P::ByteOf(left);
  g.n = P::ByteOf(right + P::kPerByte) - g.first;
  g.L = BYTE(0xFF >> P::BitOffset(left));
  g.R = BYTE(0xFF << (8 - P::BitOffset(right)));
  g.keepFirst = BYTE(~g.L);
  g.keepLast = BYTE(0xFF >> P::BitOffset(right));
  if (g.n == 1) {
    g.L = BYTE(g.L & g.R);
    g.keepFirst = BYTE(g.keepFirst | g.keepLast);
  }
  return g;
}

// Plane p (0 C, 1 M, 2 Y, 3 K) of the page.
inline BYTE* PagePlane(const DriverPdev* pdev, int p) {
  switch (p) {
    case 0:
      return pdev->pPlaneC;
    case 1:
      return pdev->pPlaneM;
    case 2:
      return pdev->pPlaneY;
    default:
      return pdev->pPlaneK;
  }
}

// One plane's brush tile; bits null when the plane has none (no ink).
struct PlaneTile {
  const BYTE* bits;
  DWORD cbRow;
  DWORD cRows;
};

// A mask as one bit per plane bit: row r of the rectangle reads buffer row
// ((r + rowSkip) >> rowShift) from row0; the rectangle's left edge is bit
// xBit of a row.
struct MaskStream {
  const BYTE* row0;
  LONG lStride;
  LONG cbRow;  // bytes a row holds
  LONG xBit;
  LONG rowSkip;
  int rowShift;
};

// Mask bytes of one row lined up with the destination bytes of a span whose
// first pixel is dstBit bits below the top of its byte; bytes past the row's
// end read as 0.
class AlignedMaskRow {
 public:
  AlignedMaskRow(const MaskStream& m, LONG row, int dstBit) {
    const LONG start = m.xBit >> 3;
    p_ = m.row0 + ptrdiff_t((row + m.rowSkip) >> m.rowShift) * m.lStride + start;
    avail_ = m.cbRow - start;
    s_ = dstBit - int(m.xBit & 7);
    if (s_ < 0) {
      carry_ = avail_ > 0 ? p_[0] : 0;
      ++p_;
      --avail_;
      s_ += 8;
    }
  }
  BYTE operator[](LONG j) const {
    const BYTE cur = Byte(j);
    if (s_ == 0) return cur;
    const BYTE prev = j == 0 ? carry_ : Byte(j - 1);
    return BYTE((prev << (8 - s_)) | (cur >> s_));
  }

 private:
  BYTE Byte(LONG j) const { return j < avail_ ? p_[j] : BYTE(0); }
  const BYTE* p_;
  LONG avail_;
  int s_;
  BYTE carry_ = 0;
};

// Everything a painter needs for one mapped rectangle.
struct RopPaintJob {
  DriverPdev* pdev;
  RECTL rc;  // sheet rectangle, inside the planes
  SpanGeometry g;
  DWORD pair;
  PlaneTile tile[4];
  LONG tileByte0;  // tile byte of span byte 0 before the modulo
  LONG tileRow0;   // tile row of span row 0 before the modulo
  const MaskStream* mask;
};

// Shared steps (rop_engine.cpp).
// Graphics black printed in CMYK (devmode colour matching and flags).
bool GraphicsBlackInCmyk(const DriverPdev* pdev);
// The realized brush of a blit: GDI's own, BRUSHOBJ_pvGetRbrush for a
// pattern brush, or the device's solid-brush cache (colour engines with the
// special black of the pairs 0xA0A0 and 0x8484, mono engines without).
// Null when none can be had; a failed realization leaves the cache key at
// BRUSH_CACHE_NO_KEY.
RealizedBrush* ResolveRopBrush(DriverPdev* pdev, SURFOBJ* psoTrg, BRUSHOBJ* pbo, DWORD pair,
                               bool specialBlack = true);
// A pattern brush whose tiles are not ready (bitmap and hatch patterns).
bool BrushNeedsConversion(const BRUSHOBJ* pbo, const RealizedBrush* brush);
// A white solid brush without pattern or mask.
bool IsWhiteSolidBrush(const RealizedBrush* brush);
// Tile block of plane p: the second set when graphics black is printed in
// CMYK outside text output.
int TileBlockOf(const DriverPdev* pdev, int p);
// Clips a sheet rectangle to the planes; false when nothing is left.
bool ClipToPlanes(const DriverPdev* pdev, RECTL* prc);

template <int Bpp, int FirstPlane>
class RopPainters {
  using P = PixelLayout<Bpp>;

 public:
  // Mono engines always take the first tile set.
  static void SetTiles(RopPaintJob* job, const RealizedBrush* brush, const HalftoneSet* screens,
                       const DWORD* factors, bool firstSetOnly = false) {
    const DriverPdev* pdev = job->pdev;
    for (int p = 0; p < 4; ++p) {
      job->tile[p] = PlaneTile{nullptr, 0, 0};
      if (brush == nullptr || screens == nullptr) continue;
      const HalftoneScreen* s = &screens->screen[p];
      const DWORD factor = factors != nullptr && factors[p] != 0 ? factors[p] : 1;
      const DWORD cbRow = BrushTileRowBytes(s, factor, Bpp == 2);
      const int block = firstSetOnly ? p : TileBlockOf(pdev, p);
      if (cbRow == 0 || BrushBlockSize(brush, block) < cbRow * s->cy) continue;
      job->tile[p] = PlaneTile{BrushBlock(brush, block), cbRow, s->cy};
    }
    job->tileByte0 = P::ByteOf(job->rc.left + pdev->xBandOrigin);
    job->tileRow0 = job->rc.top + pdev->yBandOrigin;
  }

  // Fast clear: every plane emptied in the rectangle.
  static void Clear(const RopPaintJob& job) {
    const SpanGeometry& g = job.g;
    const DWORD cb = job.pdev->cbPlaneLine;
    for (int p = FirstPlane; p < 4; ++p) {
      BYTE* plane = PagePlane(job.pdev, p);
      if (plane == nullptr) continue;
      for (LONG y = job.rc.top; y < job.rc.bottom; ++y) {
        BYTE* d = plane + size_t(y) * cb + g.first;
        d[0] &= g.keepFirst;
        if (g.n < 2) continue;
        if (g.n > 2) memset(d + 1, 0, size_t(g.n - 2));
        if (g.keepLast != 0xFF) d[g.n - 1] &= g.keepLast;
      }
    }
  }

  // No mask, n >= 2: fast paths for the common codes, the general
  // evaluation otherwise.
  static void Span(const RopPaintJob& job) {
    for (int p = FirstPlane; p < 4; ++p) {
      const DWORD code = EffectiveCode(job.pair >> 8, job.tile[p]);
      if (code == OP_DEST) continue;
      ForRows(job, p, [&](BYTE* d, const BYTE* t, LONG) {
        EdgeByte(job, p, code, d, t, 0, job.g.L);
        InnerRun(job, p, code, d, t);
        if (job.g.R != 0) EdgeByte(job, p, code, d, t, job.g.n - 1, job.g.R);
      });
    }
  }

  // Mask, n >= 2: foreground or background code per bit.
  static void SpanMasked(const RopPaintJob& job) { Masked(job); }

  // Mask, n >= 2, pairs 0x840A and 0xA00A: the tile copied or ORed in
  // where the mask is 1, D kept where it is 0. The tile byte steps along
  // the row; rows the mask leaves empty are not read, and paper under a
  // clearing mask stays unwritten.
  static void SpanMaskedPattern(const RopPaintJob& job) {
    const bool copy = (job.pair >> 8) == OP_PAT_COPY;
    const int dstBit = P::BitOffset(job.rc.left);
    const LONG n = job.g.n;
    // The planes drawn, walked together a row at a time: the mask row is
    // lined up once for all of them.
    struct Lane {
      BYTE* plane;
      const PlaneTile* tile;
      DWORD tc0;
      DWORD tr;  // tile row of the current span row
    } lanes[4];
    int cLanes = 0;
    for (int p = FirstPlane; p < 4; ++p) {
      BYTE* plane = PagePlane(job.pdev, p);
      const PlaneTile& tile = job.tile[p];
      if (plane == nullptr || (tile.bits == nullptr && !copy)) continue;
      const bool tiled = tile.bits != nullptr;
      lanes[cLanes++] = Lane{plane + job.g.first, &tile, tiled ? FloorMod(job.tileByte0, tile.cbRow) : 0,
                             tiled ? FloorMod(job.tileRow0, tile.cRows) : 0};
    }
    if (cLanes == 0) return;
    constexpr LONG kChunk = 256;
    constexpr LONG kAhead = 32;
    BYTE w[kChunk];
    const size_t cb = job.pdev->cbPlaneLine;
    for (LONG y = job.rc.top, k = 0; y < job.rc.bottom; ++y, ++k) {
      const AlignedMaskRow m(*job.mask, k, dstBit);
      const size_t row = size_t(y) * cb;
      // Landscape text walks down a narrow column: ask for the rows ahead.
      if (y + kAhead < job.rc.bottom)
        for (int i = 0; i < cLanes; ++i) __builtin_prefetch(lanes[i].plane + row + kAhead * cb, 1);
      for (LONG j0 = 0; j0 < n; j0 += kChunk) {
        const LONG cnt = n - j0 < kChunk ? n - j0 : kChunk;
        BYTE any = 0;
        for (LONG j = 0; j < cnt; ++j) {
          w[j] = BYTE(EdgeMask(job.g, j0 + j) & m[j0 + j]);
          any |= w[j];
        }
        if (any == 0) continue;  // a gap between glyphs: no plane is read
        for (int i = 0; i < cLanes; ++i) {
          const Lane& lane = lanes[i];
          BYTE* d = lane.plane + row + j0;
          if (lane.tile->bits == nullptr) {
            for (LONG j = 0; j < cnt; ++j)
              if (w[j] != 0 && (d[j] & w[j]) != 0) d[j] = BYTE(d[j] & ~w[j]);
            continue;
          }
          const BYTE* t = lane.tile->bits + size_t(lane.tr) * lane.tile->cbRow;
          DWORD tc = (lane.tc0 + DWORD(j0)) % lane.tile->cbRow;
          for (LONG j = 0; j < cnt; ++j) {
            if (w[j] != 0) d[j] = copy ? BYTE((d[j] & ~w[j]) | (t[tc] & w[j])) : BYTE(d[j] | (t[tc] & w[j]));
            if (++tc == lane.tile->cbRow) tc = 0;
          }
        }
      }
      for (int i = 0; i < cLanes; ++i)
        if (lanes[i].tile->bits != nullptr && ++lanes[i].tr == lanes[i].tile->cRows) lanes[i].tr = 0;
    }
  }

  // No mask, n = 1: one byte a row under L, the tile walked row by row.
  static void Column(const RopPaintJob& job) {
    for (int p = FirstPlane; p < 4; ++p) {
      const DWORD code = job.pair >> 8;
      ForRows(job, p, [&](BYTE* d, const BYTE* t, LONG) { EdgeByte(job, p, code, d, t, 0, job.g.L); });
    }
  }

  // Mask, n = 1.
  static void ColumnMasked(const RopPaintJob& job) { Masked(job); }

  // The painter for the job's shape.
  static void Paint(const RopPaintJob& job) {
    if (job.mask == nullptr) {
      if (job.g.n == 1)
        Column(job);
      else
        Span(job);
    } else if (job.g.n == 1) {
      ColumnMasked(job);
    } else if (job.pair == 0x840A || job.pair == 0xA00A) {
      SpanMaskedPattern(job);
    } else {
      SpanMasked(job);
    }
  }

 private:
  static BYTE EdgeMask(const SpanGeometry& g, LONG j) {
    if (j == 0) return g.L;
    return j == g.n - 1 ? g.R : BYTE(0xFF);
  }

  // Copy codes on a plane without a tile draw no ink (or all ink inverted).
  static DWORD EffectiveCode(DWORD code, const PlaneTile& tile) {
    if (tile.bits != nullptr) return code;
    if (code == OP_PAT_COPY || code == OP_SRC_COPY) return OP_NO_INK;
    if (code == OP_NOT_PAT_COPY || code == OP_NOT_SRC_COPY) return OP_ALL_INK;
    return code;
  }

  // Calls f(first destination byte, tile row or null, span row) per row.
  template <class F>
  static void ForRows(const RopPaintJob& job, int p, F f) {
    BYTE* plane = PagePlane(job.pdev, p);
    if (plane == nullptr) return;
    const PlaneTile& tile = job.tile[p];
    const DWORD cb = job.pdev->cbPlaneLine;
    for (LONG y = job.rc.top, k = 0; y < job.rc.bottom; ++y, ++k) {
      const BYTE* t = nullptr;
      if (tile.bits != nullptr) t = tile.bits + size_t(FloorMod(job.tileRow0 + k, tile.cRows)) * tile.cbRow;
      f(plane + size_t(y) * cb + job.g.first, t, k);
    }
  }

  static BYTE TileByte(const RopPaintJob& job, const BYTE* t, int p, LONG j) {
    if (t == nullptr) return 0;
    return t[FloorMod(job.tileByte0 + j, job.tile[p].cbRow)];
  }

  static void EdgeByte(const RopPaintJob& job, int p, DWORD code, BYTE* d, const BYTE* t, LONG j, BYTE em) {
    const BYTE r = EvalOp(code, TileByte(job, t, p, j), d[j]);
    d[j] = BYTE((em & r) | (~em & d[j]));
  }

  // Bytes 1 .. n - 2 of a row.
  static void InnerRun(const RopPaintJob& job, int p, DWORD code, BYTE* d, const BYTE* t) {
    const LONG count = job.g.n - 2;
    if (count <= 0) return;
    BYTE* run = d + 1;
    const LONG cbRow = t != nullptr ? LONG(job.tile[p].cbRow) : 1;
    const LONG t0 = LONG(FloorMod(job.tileByte0 + 1, DWORD(cbRow)));
    switch (code) {
      case OP_ALL_INK:
        memset(run, 0xFF, size_t(count));
        return;
      case OP_NO_INK:
        memset(run, 0x00, size_t(count));
        return;
      case OP_PAT_COPY:
      case OP_SRC_COPY:
        for (LONG j = 0, tc = t0; j < count;) {
          const LONG piece = count - j < cbRow - tc ? count - j : cbRow - tc;
          memcpy(run + j, t + tc, size_t(piece));
          j += piece;
          tc = 0;
        }
        return;
      case OP_PAT_OR:
        if (t == nullptr) return;
        for (LONG j = 0, tc = t0; j < count; ++j, tc = tc + 1 == cbRow ? 0 : tc + 1) run[j] |= t[tc];
        return;
      case OP_PAT_INVERT:
        for (LONG j = 0, tc = t0; j < count; ++j, tc = tc + 1 == cbRow ? 0 : tc + 1)
          run[j] = BYTE(run[j] ^ BYTE(~(t != nullptr ? t[tc] : BYTE(0))));
        return;
      default:
        for (LONG j = 0, tc = t0; j < count; ++j, tc = tc + 1 == cbRow ? 0 : tc + 1)
          run[j] = EvalOp(code, t != nullptr ? t[tc] : BYTE(0), run[j]);
        return;
    }
  }

  static void Masked(const RopPaintJob& job) {
    const int dstBit = P::BitOffset(job.rc.left);
    for (int p = FirstPlane; p < 4; ++p) {
      ForRows(job, p, [&](BYTE* d, const BYTE* t, LONG k) {
        const AlignedMaskRow m(*job.mask, k, dstBit);
        for (LONG j = 0; j < job.g.n; ++j) {
          const BYTE em = EdgeMask(job.g, j);
          if (em == 0) continue;
          const BYTE r = EvalPair(job.pair, m[j], TileByte(job, t, p, j), d[j]);
          d[j] = BYTE((em & r) | (~em & d[j]));
        }
      });
    }
  }
};

// BlitRop of an engine: brush resolution, pair checks, validation call,
// mapping, fast clear and the painter.
template <class Traits>
BOOL BlitRopEngine(SURFOBJ* psoTrg, SURFOBJ* psoMask, XLATEOBJ* pxlo, RECTL* prcl, POINTL* pptlMask,
                   BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD pair, DriverPdev* pdev) {
  using Painters = RopPainters<Traits::kBpp, Traits::kFirstPlane>;
  if (psoTrg == nullptr || pbo == nullptr || pdev == nullptr) return FALSE;
  RealizedBrush* brush = ResolveRopBrush(pdev, psoTrg, pbo, pair, !Traits::kMono);
  if (brush == nullptr) return FALSE;
  if (!Traits::kMono) pdev->fInkPlanes |= brush->fPlanes;
  if (BrushNeedsConversion(pbo, brush)) return Traits::FillBrush(psoTrg, pxlo, prcl, pbo, pptlBrush, pair);
  if (!RopPairAcceptable(pair, psoMask != nullptr)) return FALSE;
  if (prcl == nullptr) return TRUE;

  MapRectToSheet(pdev, prcl);
  RopPaintJob job{};
  job.pdev = pdev;
  job.rc = *prcl;
  if (!ClipToPlanes(pdev, &job.rc)) return TRUE;
  job.g = MakeSpanGeometry<Traits::kBpp>(job.rc.left, job.rc.right);
  job.pair = pair;
  pdev->fInkPlanes |= Traits::kDrawInk;

  const DWORD fg = pair >> 8;
  if (psoMask == nullptr && (fg == OP_NO_INK || (fg == OP_PAT_COPY && IsWhiteSolidBrush(brush)))) {
    Painters::Clear(job);
    return TRUE;
  }
  Painters::SetTiles(&job, brush, Traits::Screens(pdev), Traits::Factors(pdev), Traits::kMono);
  MaskStream mask{};
  BYTE* owned = nullptr;
  if (psoMask != nullptr) {
    const POINTL org = pptlMask != nullptr ? *pptlMask : POINTL{0, 0};
    if (!Traits::FetchMask(pdev, psoMask, org, *prcl, &mask, &owned)) return FALSE;
    // The mask was fetched for the whole mapped rectangle; a plane clip
    // moves its top-left corner.
    mask.xBit += Traits::kBpp * (job.rc.left - prcl->left);
    mask.rowSkip += job.rc.top - prcl->top;
    job.mask = &mask;
  }
  Painters::Paint(job);
  if (owned != nullptr) GlobalFree(owned);
  return TRUE;
}
