// The stretch core: the source turned to sheet orientation when the page
// is turned, the clip cut into pieces, each piece through the source
// engine of the job.
#include <utility>

#include "clip_enum.h"
#include "render_core/draw_hooks.h"
#include "render_core/imposition.h"
#include "render_raster/raster_engines.h"
#include "render_raster/rop_ops.h"
#include "render_raster/source_turn.h"

namespace {

// The source as the engines see it: the caller's, or a turned copy.
struct StretchSource {
  // Header of the turned copy. pso then points at this member, so the struct must stay where it is
  // while pso is in use.
  SURFOBJ so;
  SURFOBJ* pso;
  RECTL rcSrc;
  RECTL rcDest;
  BYTE* turned;  // freed unless it is pWork
  DWORD flags;
};

// A page that is both feed-turned and n-up is left alone, even in landscape.
bool NeedsTurn(const DriverPdev* pdev) {
  if (pdev->fFeedTurned != 0 && pdev->fNup != 0) return false;
  return pdev->fLandscapeTurn != 0 || (pdev->devmode.wPageTurn & PAGE_TURN_BITS) == PAGE_TURN_BITS;
}

// If no turned copy can be made, the structure is left unchanged and the blit goes on with the
// caller's source, without BLIT_SOURCE_TURNED.
void TurnSource(DriverPdev* pdev, StretchSource* s) {
  if (!NeedsTurn(pdev)) return;
  const bool landscape = pdev->fLandscapeTurn != 0;
  SURFOBJ view = *s->pso;
  RECTL rc = s->rcSrc;
  const bool mirroredV = s->rcDest.bottom < s->rcDest.top;
  // A vertical mirror is moved from the destination to the source before a quarter turn: the view
  // starts at the last row and steps backwards. In a bitmap 10 rows high, rows 2 to 5 become rows
  // 5 to 8 of the view.
  if (landscape && mirroredV) {
    const LONG h = view.sizlBitmap.cy;
    view.pvScan0 = static_cast<BYTE*>(view.pvScan0) + ptrdiff_t(h - 1) * view.lDelta;
    view.lDelta = -view.lDelta;
    rc.top = h - s->rcSrc.bottom;
    rc.bottom = h - s->rcSrc.top;
  }
  LONG stride = 0;
  BYTE* bits = RotateSourceBitmap(pdev, &view, &rc, &stride);
  if (bits == nullptr) return;
  LONG w = rc.right - rc.left, h = rc.bottom - rc.top;
  if (w < 0) w = -w;
  if (h < 0) h = -h;
  // A quarter turn exchanges width and height; a half turn keeps them.
  if (landscape) std::swap(w, h);
  s->so = view;
  s->so.pvBits = bits;
  s->so.pvScan0 = bits;
  s->so.fjBitmap |= BMF_TOPDOWN;
  s->so.sizlBitmap = {w, h};
  s->so.lDelta = stride;
  s->so.cjBits = ULONG(stride) * ULONG(h);
  s->pso = &s->so;
  // The copy holds only the source rectangle, so reading now starts at its origin.
  s->rcSrc = {0, 0, w, h};
  // The mirror is already in the turned pixels, so the destination is put upright; otherwise it
  // would be applied twice.
  if (landscape && mirroredV) std::swap(s->rcDest.top, s->rcDest.bottom);
  s->turned = bits;
  s->flags |= BLIT_SOURCE_TURNED;
}

}  // namespace

BOOL StretchBltToPlanes(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        COLORADJUSTMENT*, POINTL*, RECTL* prclTrg, RECTL* prclSrc, POINTL* pptlMask, ULONG,
                        BRUSHOBJ* pbo, DWORD rop4, DWORD flags) {
  DriverPdev* pdev = PdevFromSurface(psoTrg);
  if (pdev == nullptr || psoSrc == nullptr || prclTrg == nullptr) return FALSE;
  const DWORD pair = OpPairFromRop4(rop4);
  StretchSource s{};
  s.pso = psoSrc;
  s.rcSrc = prclSrc != nullptr ? *prclSrc : RECTL{0, 0, psoSrc->sizlBitmap.cx, psoSrc->sizlBitmap.cy};
  s.rcDest = *prclTrg;
  s.flags = flags;
  // This call, without destination or clip rectangle, comes before the turn, so a refusal leaves
  // no buffer to free.
  if (!DispatchSourceBlit(psoTrg, psoSrc, psoMask, pxlo, nullptr, &s.rcSrc, nullptr, pptlMask, pbo, pair,
                          flags))
    return FALSE;
  // Dropped only after the call above, which still sees the caller's translation.
  if (pxlo != nullptr && (pxlo->flXlate & XO_TRIVIAL) != 0) pxlo = nullptr;
  POINTL mask = {0, 0};
  POINTL* pmask = nullptr;
  // The mask origin defaults to (0,0), and without a mask no origin is passed on.
  if (psoMask != nullptr) {
    if (pptlMask != nullptr) mask = *pptlMask;
    pmask = &mask;
  }
  TurnSource(pdev, &s);

  // Pieces are held to the logical page as well as to the clip bounds.
  RECTL bounds = {0, 0, pdev->cxLogical, pdev->cyLogical};
  if (pco != nullptr) {
    if (pco->rclBounds.left > bounds.left) bounds.left = pco->rclBounds.left;
    if (pco->rclBounds.top > bounds.top) bounds.top = pco->rclBounds.top;
    if (pco->rclBounds.right < bounds.right) bounds.right = pco->rclBounds.right;
    if (pco->rclBounds.bottom < bounds.bottom) bounds.bottom = pco->rclBounds.bottom;
  }
  auto draw = [&](const RECTL& clip) -> BOOL {
    RECTL piece = clip;
    // A clip piece that misses the destination has nothing to draw and counts as success.
    if (!NormalizeAndClipRect(&piece, &s.rcDest)) return TRUE;
    return DispatchSourceBlit(psoTrg, s.pso, psoMask, pxlo, &s.rcDest, &s.rcSrc, &piece, pmask, pbo, pair,
                              s.flags);
  };
  BOOL ok;
  if (pco == nullptr || pco->iDComplexity < DC_COMPLEX) {
    RECTL piece = bounds;
    ok = NormalizeAndClipRect(&piece, &s.rcDest) &&
         DispatchSourceBlit(psoTrg, s.pso, psoMask, pxlo, &s.rcDest, &s.rcSrc, &piece, pmask, pbo, pair,
                            s.flags);
  } else if (pco->iDComplexity != DC_COMPLEX) {
    // A complexity beyond DC_COMPLEX is refused, but the turned copy is still released below.
    ok = FALSE;
  } else if (pdev->fLandscapeTurn == 0) {
    ok = ForEachClipRect(pco, CD_ANY, bounds, draw);
  } else {
    RECTL area = s.rcDest;
    // In landscape the clip is cut into column runs over the visible destination; an empty area is
    // a success.
    ok = NormalizeAndClipRect(&area, &bounds) ? ForColumnRuns(pco, area, draw) : TRUE;
  }
  // Released only after the last piece, as s.pso reads from it. pWork belongs to the device state
  // and must not be freed here.
  if (s.turned != nullptr && s.turned != pdev->pWork) GlobalFree(s.turned);
  return ok;
}
