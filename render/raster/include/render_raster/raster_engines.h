// The device raster engines and the entry points' building blocks. An
// engine is chosen by the job: colour or mono, one or two bits a pixel;
// each has a blit of pattern, constant and destination codes (BlitRop*), a
// source-bitmap blit through the colour module (BlitSource*) and a
// pattern-brush fill through the colour module (FillBrush*).
#pragma once

#include "render_core/driver_pdev.h"
#include "render_core/plane_mode.h"

struct BrushFillContext;

// Blit flags of the source engines.
#define BLIT_SWAP_PALETTE_RB 0x1u
#define BLIT_PRIVATE_RGB 0x2u    // source is not a translated 24-bit source
#define BLIT_SOURCE_TURNED 0x4u  // source already in sheet orientation

// A call without a target rectangle validates and draws nothing.
typedef BOOL (*PFN_BlitRop)(SURFOBJ* psoTrg, SURFOBJ* psoMask, XLATEOBJ* pxlo, RECTL* prclTrg,
                            POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD pair);
typedef BOOL (*PFN_BlitSource)(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                               RECTL* prclTrg, RECTL* prclSrc, RECTL* prclPiece, POINTL* pptlMask,
                               BRUSHOBJ* pbo, DWORD pair, DWORD flags);
typedef BOOL (*PFN_FillBrush)(SURFOBJ* psoTrg, XLATEOBJ* pxlo, RECTL* prclTrg, BRUSHOBJ* pbo,
                              POINTL* pptlBrush, DWORD pair, BrushFillContext* ctx);

BOOL BlitRop1bppColor(SURFOBJ* psoTrg, SURFOBJ* psoMask, XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlMask,
                      BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD pair);
BOOL BlitRop2bppColor(SURFOBJ* psoTrg, SURFOBJ* psoMask, XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlMask,
                      BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD pair);
BOOL BlitRop1bppMono(SURFOBJ* psoTrg, SURFOBJ* psoMask, XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlMask,
                     BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD pair);
BOOL BlitRop2bppMono(SURFOBJ* psoTrg, SURFOBJ* psoMask, XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlMask,
                     BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD pair);

BOOL BlitSource1bppColor(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, XLATEOBJ* pxlo, RECTL* prclTrg,
                         RECTL* prclSrc, RECTL* prclPiece, POINTL* pptlMask, BRUSHOBJ* pbo, DWORD pair,
                         DWORD flags);
BOOL BlitSource2bppColor(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, XLATEOBJ* pxlo, RECTL* prclTrg,
                         RECTL* prclSrc, RECTL* prclPiece, POINTL* pptlMask, BRUSHOBJ* pbo, DWORD pair,
                         DWORD flags);
BOOL BlitSource1bppMono(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, XLATEOBJ* pxlo, RECTL* prclTrg,
                        RECTL* prclSrc, RECTL* prclPiece, POINTL* pptlMask, BRUSHOBJ* pbo, DWORD pair,
                        DWORD flags);
BOOL BlitSource2bppMono(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, XLATEOBJ* pxlo, RECTL* prclTrg,
                        RECTL* prclSrc, RECTL* prclPiece, POINTL* pptlMask, BRUSHOBJ* pbo, DWORD pair,
                        DWORD flags);

BOOL FillBrush1bppColor(SURFOBJ* psoTrg, XLATEOBJ* pxlo, RECTL* prclTrg, BRUSHOBJ* pbo, POINTL* pptlBrush,
                        DWORD pair, BrushFillContext* ctx);
BOOL FillBrush2bppColor(SURFOBJ* psoTrg, XLATEOBJ* pxlo, RECTL* prclTrg, BRUSHOBJ* pbo, POINTL* pptlBrush,
                        DWORD pair, BrushFillContext* ctx);
BOOL FillBrush1bppMono(SURFOBJ* psoTrg, XLATEOBJ* pxlo, RECTL* prclTrg, BRUSHOBJ* pbo, POINTL* pptlBrush,
                       DWORD pair, BrushFillContext* ctx);
BOOL FillBrush2bppMono(SURFOBJ* psoTrg, XLATEOBJ* pxlo, RECTL* prclTrg, BRUSHOBJ* pbo, POINTL* pptlBrush,
                       DWORD pair, BrushFillContext* ctx);

// Pattern-brush fill context: made and prepared once for every clip piece
// of a complex-clip blit. PrepareBrushFill with no context or bounds only
// checks the brush and pair.
BrushFillContext* CreateBrushFill();
BOOL PrepareBrushFill(SURFOBJ* psoTrg, BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD pair, BrushFillContext* ctx,
                      const RECTL* prclBounds);
void FreeBrushFill(BrushFillContext* ctx);

// The engine of the job.
bool JobDrawsColor(const DriverPdev* pdev);
BOOL DispatchRopBlit(SURFOBJ* psoTrg, SURFOBJ* psoMask, XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlMask,
                     BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD pair);
BOOL DispatchSourceBlit(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, XLATEOBJ* pxlo, RECTL* prclTrg,
                        RECTL* prclSrc, RECTL* prclPiece, POINTL* pptlMask, BRUSHOBJ* pbo, DWORD pair,
                        DWORD flags);
BOOL DispatchBrushFill(SURFOBJ* psoTrg, XLATEOBJ* pxlo, RECTL* prclTrg, BRUSHOBJ* pbo, POINTL* pptlBrush,
                       DWORD pair, BrushFillContext* ctx);

// One clipped blit (no target rectangle: validation).
BOOL BlitDeviceRect(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, XLATEOBJ* pxlo, RECTL* prclTrg,
                    POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD pair,
                    DWORD flags);
// The stretch core.
BOOL StretchBltToPlanes(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclTrg, RECTL* prclSrc,
                        POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4, DWORD flags);

// |lDelta| differs from the packed DWORD-aligned stride of the format.
BOOL HasNonStandardStride(const SURFOBJ* pso, const XLATEOBJ* pxlo);
// Orders the rectangle's edges and clips it to the bound (whose edges may
// be reversed); TRUE when something is left.
BOOL NormalizeAndClipRect(RECTL* prcl, const RECTL* prclBound);
