// DeviceStretchBlt and DeviceStretchBltROP: the request cut into pieces
// that respect the printer's Division value and the work buffer, each
// drawn by the stretch core into the planes or by the engine.
#include <cstdint>
#include <utility>

#include "render_core/draw_hooks.h"
#include "render_core/imposition.h"
#include "render_raster/raster_engines.h"
#include "render_raster/rop_ops.h"
#include "render_raster/source_turn.h"

namespace {

// Draws a stretch request through the engine's own stretch calls or straight into the planes,
// whole or as a grid of pieces. Both entry points pack their arguments into a StretchRequest for
// StretchEntry, which picks the route, works out one split for the target and one for the source,
// and takes the larger count on each axis. StretchPieces then walks that grid row by row and stops
// at the first failure. The work buffer held in the pdev is shared state: SplitSource may replace
// it before anything is drawn.
constexpr ULONG kColorOnColor = 3;  // COLORONCOLOR

LONG AbsLong(LONG v) {
  return v < 0 ? -v : v;
}

bool PageTurned(const DriverPdev* pdev) {
  return (pdev->devmode.wPageTurn & PAGE_TURN_BITS) == PAGE_TURN_BITS;
}

// One stretch request as the caller gave it.
struct StretchRequest {
  SURFOBJ* psoDest;
  SURFOBJ* psoSrc;
  SURFOBJ* psoMask;
  CLIPOBJ* pco;
  XLATEOBJ* pxlo;
  COLORADJUSTMENT* pca;
  POINTL* pptlHTOrg;
  RECTL* prclDest;
  // Null stands for the whole source surface, from (0, 0) to sizlBitmap.
  RECTL* prclSrc;
  POINTL* pptlMask;
  // Passed on only when the target is not a device surface; otherwise COLORONCOLOR takes its
  // place.
  ULONG iMode;
  BRUSHOBJ* pbo;
  DWORD rop4;
  bool withRop;  // DeviceStretchBltROP
};

bool TakesGdiRoute(const DriverPdev* pdev, const StretchRequest& q) {
  // The null tests come first because the later tests read through pdev and ask about the source.
  if (pdev == nullptr || (pdev->dwJobFlags & JOB_ROP_OVERRIDE) != 0 || q.psoSrc == nullptr) return true;
  if (q.pco != nullptr && q.pco->iDComplexity == DC_COMPLEX && HasNonStandardStride(q.psoSrc, q.pxlo))
    return true;
  if (pdev->pfnTranslateStretchRGBBitmapToBinary == nullptr || q.psoMask != nullptr) return true;
  // A target mirrored left to right goes to the engine; one mirrored top to bottom is not turned
  // away here.
  if (q.prclDest->right < q.prclDest->left) return true;
  if (q.withRop && (q.rop4 == 0xB8B8 || q.rop4 == 0xBBBB || q.rop4 == 0xE2E2 || q.rop4 == 0xEEEE))
    return true;
  return false;
}

// Target split: pieces of at most dwDivision pixels on the engine route.
void SplitTarget(const DriverPdev* pdev, bool gdi, uint64_t A, uint64_t C, uint64_t* E, uint64_t* F) {
  *E = *F = 1;
  if (!gdi || pdev->dwDivision >= A * C) return;
  // Cuts the longer side of the current piece until its area fits. With A = 4000, C = 3000 and a
  // Division of 4,000,000, E becomes 2 (6,000,000 pixels a piece), then F becomes 2 (3,000,000),
  // which ends the loop.
  do {
    if (C / *F < A / *E)
      ++*E;
    else
      ++*F;
  } while (pdev->dwDivision < C * (A / *E) / *F);
}

// Grows the work buffer toward size (capped by dwDivision), halving the
// request after each failure.
void GrowWork(DriverPdev* pdev, uint64_t size) {
  // A large enough buffer is kept. Otherwise the old one is freed before the new one is requested,
  // so its contents are lost and pointers into it go stale.
  if (pdev->cbWork >= size) return;
  if (pdev->pWork != nullptr) GlobalFree(pdev->pWork);
  pdev->pWork = nullptr;
  pdev->cbWork = 0;
  // A size of 10,000,000 under a Division of 4,000,000 tries 4,000,000, then 2,000,000 and so on.
  // If every attempt fails, pWork stays null and cbWork 0.
  for (uint64_t want = size < pdev->dwDivision ? size : pdev->dwDivision; want != 0; want /= 2) {
    pdev->pWork = static_cast<BYTE*>(GlobalAlloc(GPTR, SIZE_T(want)));
    if (pdev->pWork != nullptr) {
      pdev->cbWork = DWORD(want);
      return;
    }
  }
}

uint64_t TurnStride(const SURFOBJ* pso, bool rgb24, uint64_t g) {
  // Three bytes a pixel, rounded up to whole DWORDs: 5 pixels take 15 bytes and give a row of 16.
  if (rgb24) return (3 * g + 3) & ~uint64_t(3);
  return g == 0 ? 0 : uint64_t(PackedStride(pso->iBitmapFormat, LONG(g)));
}

// Source split: the turned copy of one piece must fit the work buffer.
void SplitSource(DriverPdev* pdev, const StretchRequest& q, bool gdi, uint64_t G, uint64_t I, uint64_t* K,
                 uint64_t* J) {
  *K = *J = 1;
  const bool nonStd = HasNonStandardStride(q.psoSrc, q.pxlo) != 0;
  if (q.psoSrc == nullptr || !(gdi || nonStd || pdev->fLandscapeTurn != 0 || PageTurned(pdev))) return;
  const bool rgb24 = gdi || nonStd;
  const uint64_t size = I * TurnStride(q.psoSrc, rgb24, G);
  GrowWork(pdev, size);
  // With no buffer at all the source stays in one piece, as it does when it already fits.
  if (pdev->cbWork == 0 || pdev->cbWork >= size) return;
  // For a 3000 x 2000 source in 24-bit rows and a 4,000,000 byte buffer, the need falls from
  // 18,000,000 to 9,000,000 (K = 2), 4,500,000 (J = 2) and 3,000,000 (K = 3).
  do {
    if (I / *J < G / *K)
      ++*K;
    else
      ++*J;
  } while (pdev->cbWork < I * TurnStride(q.psoSrc, rgb24, G / *K) / *J);
}

BOOL EngineStretch(const StretchRequest& q, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask) {
  if (q.withRop)
    return EngStretchBltROP(q.psoDest, q.psoSrc, q.psoMask, q.pco, q.pxlo, q.pca, q.pptlHTOrg, prclDest,
                            prclSrc, pptlMask, kColorOnColor, q.pbo, q.rop4);
  return EngStretchBlt(q.psoDest, q.psoSrc, q.psoMask, q.pco, q.pxlo, q.pca, q.pptlHTOrg, prclDest, prclSrc,
                       pptlMask, kColorOnColor);
}

// A stretch without a ROP reaches the plane core as 0xCCCC, a plain source copy, with no brush.
BOOL PlaneStretch(const StretchRequest& q, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, DWORD flags) {
  return StretchBltToPlanes(q.psoDest, q.psoSrc, q.psoMask, q.pco, q.pxlo, q.pca, q.pptlHTOrg, prclDest,
                            prclSrc, pptlMask, kColorOnColor, q.withRop ? q.pbo : nullptr,
                            q.withRop ? q.rop4 : 0xCCCC, flags);
}

// Edge k of count along one axis: the longer extent is cut evenly and the
// other follows with rounding. Extents are signed; divisions truncate.
struct AxisCut {
  LONG d0, dw, s0, sw;
  LONG count;
  // The side with the smaller extent gets the even cut and the other is scaled from it, rounded by
  // half the divisor. For target 0..100, source 0..301 and count 3, edge 1 is d = 33 and s = (50 +
  // 33 * 301) / 100 = 99.
  void Edge(LONG k, LONG* d, LONG* s) const {
    // The last edge is exact, so truncation leaves no strip undrawn at the far end.
    if (k == count) {
      *d = d0 + dw;
      *s = s0 + sw;
    } else if (AbsLong(sw) >= AbsLong(dw)) {
      *d = LONG(d0 + int64_t(k) * dw / count);
      *s = dw == 0 ? s0 : LONG(s0 + ((dw + 1) / 2 + int64_t(*d - d0) * sw) / dw);
    } else {
      *s = LONG(s0 + int64_t(k) * sw / count);
      *d = sw == 0 ? d0 : LONG(d0 + ((sw + 1) / 2 + int64_t(*s - s0) * dw) / sw);
    }
  }
};

// The bounds may come in either order, as they do for a mirrored rectangle.
LONG ClampTo(LONG v, LONG a, LONG b) {
  const LONG lo = a < b ? a : b, hi = a < b ? b : a;
  return v < lo ? lo : (v > hi ? hi : v);
}

// The piece's target meets the page and the clip bounds.
bool PieceVisible(const DriverPdev* pdev, CLIPOBJ* pco, const RECTL& piece) {
  RECTL b = {0, 0, pdev->cxLogical, pdev->cyLogical};
  if (pco != nullptr && pco->iDComplexity != DC_TRIVIAL) {
    if (pco->rclBounds.left > b.left) b.left = pco->rclBounds.left;
    if (pco->rclBounds.top > b.top) b.top = pco->rclBounds.top;
    if (pco->rclBounds.right < b.right) b.right = pco->rclBounds.right;
    if (pco->rclBounds.bottom < b.bottom) b.bottom = pco->rclBounds.bottom;
  }
  // Clipping works on a copy, so the piece keeps its orientation for the stretch call.
  RECTL r = piece;
  return NormalizeAndClipRect(&r, &b) != 0;
}

BOOL StretchPieces(DriverPdev* pdev, const StretchRequest& q, bool gdi, LONG across, LONG down, DWORD flags) {
  RECTL src =
      q.prclSrc != nullptr ? *q.prclSrc : RECTL{0, 0, q.psoSrc->sizlBitmap.cx, q.psoSrc->sizlBitmap.cy};
  const RECTL& dst = *q.prclDest;
  const AxisCut cx{dst.left, dst.right - dst.left, src.left, src.right - src.left, across};
  const AxisCut cy{dst.top, dst.bottom - dst.top, src.top, src.bottom - src.top, down};
  for (LONG j = 0; j < down; ++j) {
    LONG dy0, sy0, dy1, sy1;
    cy.Edge(j, &dy0, &sy0);
    cy.Edge(j + 1, &dy1, &sy1);
    for (LONG i = 0; i < across; ++i) {
      LONG dx0, sx0, dx1, sx1;
      cx.Edge(i, &dx0, &sx0);
      cx.Edge(i + 1, &dx1, &sx1);
      RECTL pd = {ClampTo(dx0, dst.left, dst.right), ClampTo(dy0, dst.top, dst.bottom),
                  ClampTo(dx1, dst.left, dst.right), ClampTo(dy1, dst.top, dst.bottom)};
      RECTL ps = {ClampTo(sx0, src.left, src.right), ClampTo(sy0, src.top, src.bottom),
                  ClampTo(sx1, src.left, src.right), ClampTo(sy1, src.top, src.bottom)};
      // A piece that draws nothing is not a failure.
      if (pd.left == pd.right || pd.top == pd.bottom || ps.left == ps.right || ps.top == ps.bottom) continue;
      POINTL mask = q.pptlMask != nullptr ? *q.pptlMask : POINTL{0, 0};
      // The mask moves with the source: a piece that starts 500 pixels into the source reads the
      // mask 500 pixels further on.
      mask.x += ps.left - src.left;
      mask.y += ps.top - src.top;
      POINTL* pmask = q.psoMask != nullptr ? &mask : nullptr;
      if (gdi) {
        if (!EngineStretch(q, &pd, &ps, pmask)) return FALSE;
      } else if (PieceVisible(pdev, q.pco, pd)) {
        // A piece outside the page or clip is passed over and counts as success. After a failure
        // the earlier pieces stay drawn.
        if (!PlaneStretch(q, &pd, &ps, pmask, flags)) return FALSE;
      }
    }
  }
  return TRUE;
}

BOOL StretchEntry(const StretchRequest& q) {
  if (!IsDeviceSurface(q.psoDest)) {
    if (q.withRop)
      return EngStretchBltROP(q.psoDest, q.psoSrc, q.psoMask, q.pco, q.pxlo, q.pca, q.pptlHTOrg, q.prclDest,
                              q.prclSrc, q.pptlMask, q.iMode, q.pbo, q.rop4);
    return EngStretchBlt(q.psoDest, q.psoSrc, q.psoMask, q.pco, q.pxlo, q.pca, q.pptlHTOrg, q.prclDest,
                         q.prclSrc, q.pptlMask, q.iMode);
  }
  if (q.prclDest == nullptr) return FALSE;
  DriverPdev* pdev = PdevFromSurface(q.psoDest);
  const bool gdi = TakesGdiRoute(pdev, q);
  // TakesGdiRoute accepts a null pdev, so this return must come before the pdev fields are read
  // below.
  if (pdev == nullptr) return EngineStretch(q, q.prclDest, q.prclSrc, q.pptlMask);
  uint64_t A = uint64_t(AbsLong(q.prclDest->right - q.prclDest->left));
  uint64_t C = uint64_t(AbsLong(q.prclDest->bottom - q.prclDest->top));
  uint64_t G = 0, I = 0;
  if (q.psoSrc != nullptr) {
    const RECTL s =
        q.prclSrc != nullptr ? *q.prclSrc : RECTL{0, 0, q.psoSrc->sizlBitmap.cx, q.psoSrc->sizlBitmap.cy};
    G = uint64_t(AbsLong(s.right - s.left));
    I = uint64_t(AbsLong(s.bottom - s.top));
  }
  const bool landscape = pdev->fLandscapeTurn != 0;
  if (landscape) {
    std::swap(A, C);
    std::swap(G, I);
  }
  uint64_t E, F, K, J;
  SplitTarget(pdev, gdi, A, C, &E, &F);
  SplitSource(pdev, q, gdi, G, I, &K, &J);
  // The splits count along the sheet's axes; on landscape pages the
  // sheet's rows run down the page's columns.
  LONG across = LONG(E > K ? E : K), down = LONG(F > J ? F : J);
  // One grid cuts both sides: a 2 by 2 target split and a 3 by 2 source split give 3 across and 2
  // down, exchanged here for landscape.
  if (landscape) std::swap(across, down);
  const DWORD flags = IsTranslated24BppSource(q.psoSrc, q.pxlo) ? 0 : BLIT_PRIVATE_RGB;
  // A ROP stretch with 0xB8B8 is drawn whole, whatever the splits say.
  if ((across == 1 && down == 1) || (q.withRop && q.rop4 == 0xB8B8)) {
    if (gdi) return EngineStretch(q, q.prclDest, q.prclSrc, q.pptlMask);
    return PlaneStretch(q, q.prclDest, q.prclSrc, q.pptlMask, flags);
  }
  return StretchPieces(pdev, q, gdi, across, down, flags);
}

}  // namespace

BOOL DeviceStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                      POINTL* pptlMask, ULONG iMode) {
  // With withRop false, the null brush and the 0 in rop4 are not used.
  return StretchEntry({psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                       iMode, nullptr, 0, false});
}

BOOL DeviceStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                         COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                         POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  return StretchEntry({psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                       iMode, pbo, rop4, true});
}
