// The engine of the job: colour or mono, one or two bits a pixel.
#include "render_core/draw_hooks.h"
#include "render_raster/raster_engines.h"

namespace {

// Routes blits and brush fills to the engine built for the job's colour mode and pixel depth. The
// three entry points look up a set of function pointers from the target surface's device state,
// pass their arguments on unchanged and return the engine's result. The lookup is repeated on each
// call, so the choice follows the current state.
struct EngineSet {
  PFN_BlitRop rop;
  PFN_BlitSource source;
  PFN_FillBrush fill;
};

// First index 1 is colour, second 1 is two bits a pixel: a mono job with RESMODE_2BPP set takes
// [0][1].
const EngineSet kEngines[2][2] = {
    {{BlitRop1bppMono, BlitSource1bppMono, FillBrush1bppMono},
     {BlitRop2bppMono, BlitSource2bppMono, FillBrush2bppMono}},
    {{BlitRop1bppColor, BlitSource1bppColor, FillBrush1bppColor},
     {BlitRop2bppColor, BlitSource2bppColor, FillBrush2bppColor}},
};

const EngineSet* EnginesOf(SURFOBJ* psoTrg) {
  const DriverPdev* pdev = PdevFromSurface(psoTrg);
  if (pdev == nullptr) return nullptr;
  return &kEngines[JobDrawsColor(pdev) ? 1 : 0][(pdev->wResMode & RESMODE_2BPP) != 0 ? 1 : 0];
}

}  // namespace

// Anoto mode 2 selects the mono engines even when the colour mode is 1.
bool JobDrawsColor(const DriverPdev* pdev) {
  return pdev->devmode.wColorMode == 1 && pdev->wAnotoMode != 2;
}

BOOL DispatchRopBlit(SURFOBJ* psoTrg, SURFOBJ* psoMask, XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlMask,
                     BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD pair) {
  const EngineSet* e = EnginesOf(psoTrg);
  // Without a device state the test short-circuits and the caller gets FALSE with nothing drawn.
  return e != nullptr && e->rop(psoTrg, psoMask, pxlo, prclTrg, pptlMask, pbo, pptlBrush, pair);
}

BOOL DispatchSourceBlit(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, XLATEOBJ* pxlo, RECTL* prclTrg,
                        RECTL* prclSrc, RECTL* prclPiece, POINTL* pptlMask, BRUSHOBJ* pbo, DWORD pair,
                        DWORD flags) {
  const EngineSet* e = EnginesOf(psoTrg);
  return e != nullptr &&
         e->source(psoTrg, psoSrc, psoMask, pxlo, prclTrg, prclSrc, prclPiece, pptlMask, pbo, pair, flags);
}

BOOL DispatchBrushFill(SURFOBJ* psoTrg, XLATEOBJ* pxlo, RECTL* prclTrg, BRUSHOBJ* pbo, POINTL* pptlBrush,
                       DWORD pair, BrushFillContext* ctx) {
  const EngineSet* e = EnginesOf(psoTrg);
  return e != nullptr && e->fill(psoTrg, pxlo, prclTrg, pbo, pptlBrush, pair, ctx);
}
