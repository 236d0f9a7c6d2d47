// DeviceBitBlt and DeviceCopyBits: the ROP4 as an operation pair, one
// validation per request, the clip cut into rectangles, one engine call
// per rectangle.
#include "clip_enum.h"
#include "render_core/brush.h"
#include "render_core/draw_hooks.h"
#include "render_raster/raster_engines.h"
#include "render_raster/rop_ops.h"

namespace {

// Draws blit and copy requests on a device surface and hands those for other surfaces to the GDI
// engine. DeviceBitBlt and DeviceCopyBits turn the ROP4 into an operation pair, have
// BlitDeviceRect check the request with a null target rectangle, and then pass a BlitRequest to
// BlitClipped. That function cuts the target by the clip and sends what is left on to
// BlitDeviceRect, which takes the source or the brush path. Brush requests under a complex clip
// can share one prepared fill through BlitComplex. The request owns nothing it points to, so it
// must not outlive the call that built it.
bool RopOverride(const DriverPdev* pdev) {
  return (pdev->dwJobFlags & JOB_ROP_OVERRIDE) != 0;
}

DWORD SourceFlags(SURFOBJ* psoSrc, XLATEOBJ* pxlo) {
  return IsTranslated24BppSource(psoSrc, pxlo) ? 0 : BLIT_PRIVATE_RGB;
}

// A trivial translation changes no colour, so it becomes null and later code has a single case to
// test.
XLATEOBJ* DropTrivial(XLATEOBJ* pxlo) {
  return pxlo != nullptr && (pxlo->flXlate & XO_TRIVIAL) != 0 ? nullptr : pxlo;
}

// Narrows a in place and can leave it inverted: 0..10 cut by 20..30 gives 20..10. Callers must
// test for an empty result before they draw.
void Intersect(RECTL* a, const RECTL& b) {
  if (b.left > a->left) a->left = b.left;
  if (b.top > a->top) a->top = b.top;
  if (b.right < a->right) a->right = b.right;
  if (b.bottom < a->bottom) a->bottom = b.bottom;
}

// One request of DeviceBitBlt or DeviceCopyBits after validation.
struct BlitRequest {
  SURFOBJ* psoTrg;
  SURFOBJ* psoSrc;
  SURFOBJ* psoMask;
  XLATEOBJ* pxlo;
  const RECTL* prclTrg;
  POINTL ptlSrc;
  POINTL* pptlMask;  // null without a mask surface
  BRUSHOBJ* pbo;
  POINTL* pptlBrush;
  DWORD pair;
  DWORD flags;
};

// The target cut by one clip piece; the source and mask points follow.
BOOL BlitPiece(const BlitRequest& q, const RECTL& clip) {
  RECTL rc;
  // Local copies, because the cut moves both points and the next piece must start again from the
  // request's own.
  POINTL src = q.ptlSrc, mask = q.pptlMask != nullptr ? *q.pptlMask : POINTL{0, 0};
  // A piece outside the target counts as success, since there is nothing to draw.
  if (!IntersectClipRect(&rc, q.prclTrg, &clip, &src, &mask)) return TRUE;
  return BlitDeviceRect(q.psoTrg, q.psoSrc, q.psoMask, q.pxlo, &rc, &src,
                        q.pptlMask != nullptr ? &mask : nullptr, q.pbo, q.pptlBrush, q.pair, q.flags);
}

// A brush piece: through the prepared fill when there is one.
BOOL FillPiece(const BlitRequest& q, BrushFillContext* ctx, const RECTL& clip) {
  RECTL rc;
  POINTL mask = q.pptlMask != nullptr ? *q.pptlMask : POINTL{0, 0};
  if (!IntersectClipRect(&rc, q.prclTrg, &clip, nullptr, &mask)) return TRUE;
  if (ctx != nullptr) return DispatchBrushFill(q.psoTrg, q.pxlo, &rc, q.pbo, q.pptlBrush, q.pair, ctx);
  return DispatchRopBlit(q.psoTrg, q.psoMask, q.pxlo, &rc, q.pptlMask != nullptr ? &mask : nullptr, q.pbo,
                         q.pptlBrush, q.pair);
}

// A pattern brush whose tiles are not ready, prepared once for every piece.
BrushFillContext* PrepareComplexFill(const BlitRequest& q, CLIPOBJ* pco) {
  // GDI sets iSolidColor to 0xFFFFFFFF for a brush that is not one solid colour. A null result
  // here is no error: FillPiece then draws through DispatchRopBlit.
  if (q.pbo->iSolidColor != 0xFFFFFFFFu || q.pbo->pvRbrush == nullptr) return nullptr;
  if ((static_cast<const RealizedBrush*>(q.pbo->pvRbrush)->dwColor & BRUSH_DITHER_COLOR) != 0) return nullptr;
  BrushFillContext* ctx = CreateBrushFill();
  if (ctx == nullptr) return nullptr;
  // Prepared over the bounds of the whole clip, because this one context serves all its pieces.
  if (!PrepareBrushFill(q.psoTrg, q.pbo, q.pptlBrush, q.pair, ctx, &pco->rclBounds)) {
    FreeBrushFill(ctx);
    return nullptr;
  }
  return ctx;
}

BOOL BlitComplex(DriverPdev* pdev, const BlitRequest& q, CLIPOBJ* pco, const RECTL& bounds) {
  // A request without source and brush also goes this way, since BlitDeviceRect supplies a
  // substitute brush and PrepareComplexFill would read through the null one.
  if (q.psoSrc != nullptr || q.pbo == nullptr)
    return ForEachClipRect(pco, CD_ANY, bounds, [&](const RECTL& r) { return BlitPiece(q, r); });
  BrushFillContext* ctx = PrepareComplexFill(q, pco);
  BOOL ok;
  if (pdev->fLandscapeTurn != 0) {
    RECTL area = *q.prclTrg;
    Intersect(&area, bounds);
    ok = ForColumnRuns(pco, area, [&](const RECTL& r) { return FillPiece(q, ctx, r); });
  } else {
    ok = ForEachClipRect(pco, CD_ANY, bounds, [&](const RECTL& r) { return FillPiece(q, ctx, r); });
  }
  // The pieces share the context, so it is released only after the enumeration, whether or not
  // that succeeded.
  if (ctx != nullptr) FreeBrushFill(ctx);
  return ok;
}

// Cuts the request by the clip object and draws every piece.
BOOL BlitClipped(DriverPdev* pdev, const BlitRequest& q, CLIPOBJ* pco, RECTL bounds, bool columnRuns) {
  if (pco != nullptr) {
    Intersect(&bounds, pco->rclBounds);
    if (pco->iDComplexity == DC_COMPLEX) {
      if (columnRuns) return BlitComplex(pdev, q, pco, bounds);
      return ForEachClipRect(pco, CD_ANY, bounds, [&](const RECTL& r) { return BlitPiece(q, r); });
    }
    // Beyond a complex clip only trivial and rectangular ones are known; for these the bounds
    // already hold the whole cut.
    if (pco->iDComplexity != DC_TRIVIAL && pco->iDComplexity != DC_RECT) return FALSE;
  }
  RECTL rc;
  POINTL src = q.ptlSrc, mask = q.pptlMask != nullptr ? *q.pptlMask : POINTL{0, 0};
  if (!IntersectClipRect(&rc, q.prclTrg, &bounds, &src, &mask)) return TRUE;
  return BlitDeviceRect(q.psoTrg, q.psoSrc, q.psoMask, q.pxlo, &rc, &src,
                        q.pptlMask != nullptr ? &mask : nullptr, q.pbo, q.pptlBrush, q.pair, q.flags);
}

// A 1-bit source copied into a 24-bit bitmap: index 1 black, index 0 white.
void ForceBlackAndWhite(SURFOBJ* psoDest, CLIPOBJ* pco, const RECTL& rclDest) {
  RECTL r = rclDest;
  if (pco != nullptr && pco->iDComplexity != DC_TRIVIAL) Intersect(&r, pco->rclBounds);
  // Keeps the writes inside the bitmap, as the target rectangle may reach past its edges.
  Intersect(&r, RECTL{0, 0, psoDest->sizlBitmap.cx, psoDest->sizlBitmap.cy});
  if (r.left >= r.right || r.top >= r.bottom || psoDest->pvScan0 == nullptr) return;
  for (LONG y = r.top; y < r.bottom; ++y) {
    // The signed product lets a negative lDelta step backwards through memory from the top row.
    BYTE* p = static_cast<BYTE*>(psoDest->pvScan0) + ptrdiff_t(y) * psoDest->lDelta + 3 * r.left;
    for (LONG x = r.left; x < r.right; ++x, p += 3) {
      // The low bit of the first byte still tells the index: 1 becomes 00 00 00 and 0 becomes FF
      // FF FF.
      const BYTE v = (p[0] & 1) != 0 ? 0x00 : 0xFF;
      p[0] = p[1] = p[2] = v;
    }
  }
}

}  // namespace

BOOL BlitDeviceRect(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, XLATEOBJ* pxlo, RECTL* prclTrg,
                    POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD pair,
                    DWORD flags) {
  if (psoSrc != nullptr) {
    const POINTL org = pptlSrc != nullptr ? *pptlSrc : POINTL{0, 0};
    RECTL src = {org.x, org.y, psoSrc->sizlBitmap.cx, psoSrc->sizlBitmap.cy};
    RECTL piece = {0, 0, 0, 0};
    if (prclTrg != nullptr) {
      const LONG w = prclTrg->right - prclTrg->left, h = prclTrg->bottom - prclTrg->top;
      // The source takes the target's size, so nothing is stretched: target 100..160 with org.x 20
      // reads source 20..80. The absolute value covers a mirrored target.
      src.right = org.x + (w < 0 ? -w : w);
      src.bottom = org.y + (h < 0 ? -h : h);
      piece = *prclTrg;
      // Only the piece loses its negative part. The target stays whole, so with left at -5 the
      // source still lines up with -5 while drawing starts at 0.
      if (piece.left < 0) piece.left = 0;
      if (piece.top < 0) piece.top = 0;
    }
    return DispatchSourceBlit(psoTrg, psoSrc, psoMask, pxlo, prclTrg, &src, &piece, pptlMask, pbo, pair,
                              flags);
  }
  BRUSHOBJ substitute = {0, nullptr, 0};
  if (pbo == nullptr) {
    // Without a brush only these three pairs may go on, using the zeroed substitute; others are
    // refused.
    if (pair != 0x0808 && pair != 0x0C0C && pair != 0x0D0D) return FALSE;
    pbo = &substitute;
  }
  RECTL rc, *prc = nullptr;
  if (prclTrg != nullptr) {
    // The dispatcher gets a copy, so the caller's rectangle stays as it was. A null target stays
    // null and keeps the call a check.
    rc = *prclTrg;
    prc = &rc;
  }
  return DispatchRopBlit(psoTrg, psoMask, pxlo, prc, pptlMask, pbo, pptlBrush, pair);
}

BOOL DeviceBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                  RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                  ROP4 rop4) {
  DriverPdev* pdev = PdevFromSurface(psoTrg);
  if (!IsDeviceSurface(psoTrg)) {
    if (pdev != nullptr && pdev->devmode.wColorMode != 0 && RopOverride(pdev)) rop4 = 0xA8A8;
    return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
  }
  if (pdev == nullptr || prclTrg == nullptr) return FALSE;
  const DWORD pair = RopOverride(pdev) ? PAIR_ROP_OVERRIDE : OpPairFromRop4(rop4);
  const DWORD flags = SourceFlags(psoSrc, pxlo);
  // The check comes before the clipping, because an empty cut returns TRUE and would hide a
  // request the engines refuse. With a null rectangle the source engines test surfaces and pair,
  // then return before converting anything.
  if (!BlitDeviceRect(psoTrg, psoSrc, psoMask, pxlo, nullptr, pptlSrc, pptlMask, pbo, pptlBrush, pair, flags))
    return FALSE;
  BlitRequest q{psoTrg,    psoSrc, psoMask, DropTrivial(pxlo), prclTrg, {0, 0}, nullptr, pbo,
                pptlBrush, pair,   flags};
  if (pptlSrc != nullptr) q.ptlSrc = *pptlSrc;
  POINTL mask = {0, 0};
  if (psoMask != nullptr) {
    // A mask surface without a point starts at (0, 0). The variable is declared outside this block
    // because the request keeps its address until BlitClipped returns.
    if (pptlMask != nullptr) mask = *pptlMask;
    q.pptlMask = &mask;
  }
  return BlitClipped(pdev, q, pco, RECTL{0, 0, pdev->cxLogical, pdev->cyLogical}, true);
}

BOOL DeviceCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                    POINTL* pptlSrc) {
  DriverPdev* pdev = PdevFromSurface(psoDest);
  const bool device = IsDeviceSurface(psoDest) && pdev != nullptr;
  if (!IsDeviceSurface(psoDest) && pdev != nullptr && pdev->devmode.wColorMode != 0)
    return EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
  if (device && prclDest != nullptr) {
    const DWORD flags = SourceFlags(psoSrc, pxlo);
    const DWORD pair = RopOverride(pdev) ? PAIR_ROP_OVERRIDE : OpPairFromRop4(0xCCCC);
    XLATEOBJ* xlo = DropTrivial(pxlo);
    // A refused check is not final here: control falls through to EngCopyBits below.
    if (BlitDeviceRect(psoDest, psoSrc, nullptr, xlo, nullptr, pptlSrc, nullptr, nullptr, nullptr, pair,
                       flags)) {
      BlitRequest q{psoDest, psoSrc, nullptr, xlo, prclDest, {0, 0}, nullptr, nullptr, nullptr, pair, flags};
      if (pptlSrc != nullptr) q.ptlSrc = *pptlSrc;
      // Once the check has passed, the result is returned as it is, so a failure among the pieces
      // does not start a second copy through GDI.
      return BlitClipped(pdev, q, pco, RECTL{0, 0, pdev->cxLogical, pdev->cyLogical}, false);
    }
  }
  const BOOL ok = EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
  // The repaint needs a finished copy from 1-bit to 24-bit with no real translation; a translated
  // copy keeps its colours.
  if (ok && psoDest != nullptr && psoSrc != nullptr && prclDest != nullptr &&
      psoDest->iBitmapFormat == BMF_24BPP && psoSrc->iBitmapFormat == BMF_1BPP &&
      DropTrivial(pxlo) == nullptr)
    ForceBlackAndWhite(psoDest, pco, *prclDest);
  return ok;
}
