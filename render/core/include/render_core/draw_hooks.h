// The drawing hooks' routing: on the device surface the banding mode draws
// with the engine into the band bitmap, the plane mode hands the call to the
// device raster engine; other targets go to the engine.
#pragma once

#include "render_core/driver_pdev.h"

// The record behind a surface of this driver, or null when the surface is
// not one of its own (no device handle or bad tags).
DriverPdev* PdevFromSurface(SURFOBJ* pso);
// True for the device surface (the banding device surface or the plane
// mode's device surface).
inline bool IsDeviceSurface(const SURFOBJ* pso) {
  return pso != nullptr && pso->iType == STYPE_DEVICE;
}

// Plane-mode bodies of the device raster engine.
BOOL DeviceBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                  RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                  ROP4 rop4);
BOOL DeviceCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                    POINTL* pptlSrc);
BOOL DeviceStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                      POINTL* pptlMask, ULONG iMode);
BOOL DeviceStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                         COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                         POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
BOOL RenderTextViaGlyphBitmap(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                              RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                              MIX mix);
BOOL StrokePathOwn(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                   POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
BOOL PaintViaBitBlt(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
