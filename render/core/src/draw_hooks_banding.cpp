// Drawing hooks. In the banding mode GDI's engine draws every call into the
// 24-bit band bitmap, which the band flush then converts; the plane mode
// goes to the device raster engine.
#include "render_core/draw_hooks.h"
#include "render_core/driver_entry.h"
#include "render_core/plane_mode.h"

// These hooks choose who draws each GDI call. PdevFromSurface finds the device record behind a
// surface, and the record's mode then decides: in the banding mode, blits, text and strokes aimed
// at the device surface are redirected to the band bitmap, locked for that one engine call, while
// the plane mode uses its own routines. Calls for other surfaces go to the engine unless the plane
// mode claims or skips them. A surface without a valid record yields null and counts as foreign.
DriverPdev* PdevFromSurface(SURFOBJ* pso) {
  if (pso == nullptr) return nullptr;
  DriverPdev* pdev = reinterpret_cast<DriverPdev*>(pso->dhpdev);
  return PdevTagsGood(pdev) ? pdev : nullptr;
}

namespace {

// The band bitmap held locked for one engine call.
class LockedBand {
 public:
  // The lock can fail and leave so_ null, so each hook tests get() before drawing and returns
  // FALSE without it.
  explicit LockedBand(DriverPdev* pdev) : so_(EngLockSurface(pdev->hsurfBand)) {}
  // Runs after the engine call in the hook's return statement has finished, so the band stays
  // locked for the whole drawing.
  ~LockedBand() {
    if (so_) EngUnlockSurface(so_);
  }
  // A copy would unlock the same surface a second time.
  LockedBand(const LockedBand&) = delete;
  LockedBand& operator=(const LockedBand&) = delete;
  SURFOBJ* get() const { return so_; }

 private:
  SURFOBJ* so_;
};

// The banding record behind a device-surface target, else null.
DriverPdev* BandingTarget(SURFOBJ* pso) {
  // PdevFromSurface looks only at dhpdev, so the kind of surface is tested first; otherwise
  // drawing meant for a bitmap tied to the same device would land in the band.
  if (!IsDeviceSurface(pso)) return nullptr;
  DriverPdev* pdev = PdevFromSurface(pso);
  return pdev && PdevEngineBanding(pdev) ? pdev : nullptr;
}

}  // namespace

DLLEXPORT BOOL APIENTRY DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                  XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                                  BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  if (DriverPdev* pdev = BandingTarget(psoTrg)) {
    LockedBand band(pdev);
    return band.get() && EngBitBlt(band.get(), psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo,
                                   pptlBrush, rop4);
  }
  if (IsDeviceSurface(psoTrg)) {
    // These raster operations take a route that gets neither psoMask nor pptlMask.
    if (IsSourceChoiceRop(rop4))
      return BlitBrushThroughSource(psoTrg, psoSrc, pco, pxlo, prclTrg, pptlSrc, pbo, pptlBrush, rop4);
    return DeviceBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
  }
  return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}

DLLEXPORT BOOL APIENTRY DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                    RECTL* prclDest, POINTL* pptlSrc) {
  // The source's record wins when both are device surfaces.
  DriverPdev* pdev = IsDeviceSurface(psoSrc) ? PdevFromSurface(psoSrc) : nullptr;
  // The destination is asked only when the source gave no record, which includes a source device
  // surface whose record fails the tag check.
  if (!pdev && IsDeviceSurface(psoDest)) pdev = PdevFromSurface(psoDest);
  if (!pdev) return EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
  if (PdevEngineBanding(pdev)) {
    LockedBand band(pdev);
    if (!band.get()) return FALSE;
    // Either side that is the device surface is swapped for the band. If both are, the engine
    // copies within the one locked bitmap.
    return EngCopyBits(IsDeviceSurface(psoDest) ? band.get() : psoDest,
                       IsDeviceSurface(psoSrc) ? band.get() : psoSrc, pco, pxlo, prclDest, pptlSrc);
  }
  // Reading back in the plane mode passes on only the destination and its rectangle; the source
  // point, clipping and colour translation play no part.
  if (IsDeviceSurface(psoSrc)) return CopyFromDeviceSurface(psoDest, prclDest);
  return DeviceCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
}

DLLEXPORT BOOL APIENTRY DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                      XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                                      RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
  if (DriverPdev* pdev = BandingTarget(psoDest)) {
    LockedBand band(pdev);
    return band.get() && EngStretchBlt(band.get(), psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest,
                                       prclSrc, pptlMask, iMode);
  }
  if (IsDeviceSurface(psoDest))
    return DeviceStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                            iMode);
  return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                       iMode);
}

DLLEXPORT BOOL APIENTRY DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                         XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                                         RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode,
                                         BRUSHOBJ* pbo, DWORD rop4) {
  if (DriverPdev* pdev = BandingTarget(psoDest)) {
    LockedBand band(pdev);
    return band.get() && EngStretchBltROP(band.get(), psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest,
                                          prclSrc, pptlMask, iMode, pbo, rop4);
  }
  if (IsDeviceSurface(psoDest))
    return DeviceStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                               pptlMask, iMode, pbo, rop4);
  // Other targets: the engine in the banding mode; the plane mode draws
  // nothing there.
  DriverPdev* pdev = PdevFromSurface(psoDest);
  // TRUE reports the call as done although nothing is drawn. Targets in the banding mode or
  // without a valid record go on to the engine.
  if (pdev && !PdevEngineBanding(pdev)) return TRUE;
  return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                          iMode, pbo, rop4);
}

DLLEXPORT BOOL APIENTRY DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                   RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                                   MIX mix) {
  if (DriverPdev* pdev = BandingTarget(pso)) {
    LockedBand band(pdev);
    return band.get() &&
           EngTextOut(band.get(), pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
  }
  if (IsDeviceSurface(pso))
    return RenderTextViaGlyphBitmap(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg,
                                    mix);
  DriverPdev* pdev = PdevFromSurface(pso);
  // The same rule as in DrvStretchBltROP: a bitmap that belongs to a plane-mode device gets no
  // text, and the call still counts as done.
  if (pdev && !PdevEngineBanding(pdev)) return TRUE;
  return EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
}

DLLEXPORT BOOL APIENTRY DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                      POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  if (DriverPdev* pdev = BandingTarget(pso)) {
    LockedBand band(pdev);
    return band.get() && EngStrokePath(band.get(), ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
  }
  DriverPdev* pdev = PdevFromSurface(pso);
  // There is no test for the kind of surface here: in the plane mode StrokePathOwn gets the
  // device's bitmaps as well as the device surface itself.
  if (pdev && !PdevEngineBanding(pdev))
    return StrokePathOwn(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
  return EngStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}

DLLEXPORT BOOL APIENTRY DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                                    POINTL* pptlBrushOrg, MIX mix, FLONG flOptions) {
  DriverPdev* pdev = PdevFromSurface(pso);
  // FALSE tells GDI that the driver left the path undone, so GDI has to break it down into simpler
  // calls. TRUE would lose the fill.
  if (pdev && !PdevEngineBanding(pdev)) return FALSE;  // the plane mode never fills paths itself
  return EngFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}

DLLEXPORT BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                             BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                             POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions) {
  DriverPdev* pdev = PdevFromSurface(pso);
  // As in DrvFillPath, FALSE hands the work back to GDI. Neither stroke nor fill has been drawn at
  // this point, so nothing comes out twice.
  if (pdev && !PdevEngineBanding(pdev)) return FALSE;
  return EngStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill,
                              flOptions);
}

DLLEXPORT BOOL APIENTRY DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  DriverPdev* pdev = PdevFromSurface(pso);
  // The plane mode turns the paint into a blit; clip region, brush, brush origin and mix are all
  // that is passed on with the surface.
  if (pdev && !PdevEngineBanding(pdev)) return PaintViaBitBlt(pso, pco, pbo, pptlBrushOrg, mix);
  return EngPaint(pso, pco, pbo, pptlBrushOrg, mix);
}
