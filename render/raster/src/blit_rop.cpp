// The blits of pattern, constant and destination codes of the four
// engines: one engine template over bits a pixel and plane set.
#include "render_core/draw_hooks.h"
#include "render_raster/engine_kind.h"
#include "render_raster/raster_engines.h"
#include "render_raster/rop_engine.h"

namespace {

// Gives the dispatcher four plain functions over one shared blit engine. Each public function
// fixes the engine kind as a template argument, and BlitRop looks up the device from the target
// surface before it hands everything to BlitRopEngine. No state is kept here, and the engine's
// result is returned unchanged.
template <class K>
BOOL BlitRop(SURFOBJ* psoTrg, SURFOBJ* psoMask, XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlMask,
             BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD pair) {
  // A null target gives a null device instead of a lookup through it, so the decision about such a
  // call is left to the engine.
  DriverPdev* pdev = psoTrg != nullptr ? PdevFromSurface(psoTrg) : nullptr;
  return BlitRopEngine<K>(psoTrg, psoMask, pxlo, prclTrg, pptlMask, pbo, pptlBrush, pair, pdev);
}

}  // namespace

BOOL BlitRop1bppColor(SURFOBJ* psoTrg, SURFOBJ* psoMask, XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlMask,
                      BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD pair) {
  return BlitRop<Color1bpp>(psoTrg, psoMask, pxlo, prclTrg, pptlMask, pbo, pptlBrush, pair);
}

BOOL BlitRop2bppColor(SURFOBJ* psoTrg, SURFOBJ* psoMask, XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlMask,
                      BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD pair) {
  return BlitRop<Color2bpp>(psoTrg, psoMask, pxlo, prclTrg, pptlMask, pbo, pptlBrush, pair);
}

// The mono kinds differ from the colour ones only in the template argument; arguments and result
// pass through alike.
BOOL BlitRop1bppMono(SURFOBJ* psoTrg, SURFOBJ* psoMask, XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlMask,
                     BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD pair) {
  return BlitRop<Mono1bpp>(psoTrg, psoMask, pxlo, prclTrg, pptlMask, pbo, pptlBrush, pair);
}

BOOL BlitRop2bppMono(SURFOBJ* psoTrg, SURFOBJ* psoMask, XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlMask,
                     BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD pair) {
  return BlitRop<Mono2bpp>(psoTrg, psoMask, pxlo, prclTrg, pptlMask, pbo, pptlBrush, pair);
}
