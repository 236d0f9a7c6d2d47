// The one-bit colour engine's blit of pattern, constant and destination
// codes: the shared engine on four one-bit planes.
#include "render_core/draw_hooks.h"
#include "render_raster/raster_engines.h"
#include "render_raster/rop_engine.h"

// Ties the shared blit engine to the one-bit colour case. The entry point finds the device and
// starts BlitRopEngine, which is given its screens, width factors, mask reader and brush fill
// through the static members of Color1bpp.
bool FetchMaskStream1bpp(DriverPdev* pdev, SURFOBJ* psoMask, POINTL org, const RECTL& sheet, MaskStream* ms,
                         BYTE** owned);

namespace {

// Holds no data of its own, so the engine needs the type and not an object.
struct Color1bpp {
  static constexpr int kBpp = 1;
  static constexpr int kFirstPlane = 0;
  static constexpr DWORD kDrawInk = 0;
  // Returns an address inside the device, so pdev must not be null and the result lasts only as
  // long as the device.
  static const HalftoneSet* Screens(const DriverPdev* pdev) { return &pdev->htColor; }
  static const DWORD* Factors(const DriverPdev* pdev) { return pdev->pColorWidthFactors; }
  static bool FetchMask(DriverPdev* pdev, SURFOBJ* psoMask, POINTL org, const RECTL& sheet, MaskStream* ms,
                        BYTE** owned) {
    return FetchMaskStream1bpp(pdev, psoMask, org, sheet, ms, owned);
  }
  static BOOL FillBrush(SURFOBJ* psoTrg, XLATEOBJ* pxlo, RECTL* prcl, BRUSHOBJ* pbo, POINTL* pptlBrush,
                        DWORD pair) {
    return FillBrush1bppColor(psoTrg, pxlo, prcl, pbo, pptlBrush, pair, nullptr);
  }
};

}  // namespace

BOOL BlitRop1bppColor(SURFOBJ* psoTrg, SURFOBJ* psoMask, XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlMask,
                      BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD pair) {
  DriverPdev* pdev = psoTrg != nullptr ? PdevFromSurface(psoTrg) : nullptr;
  return BlitRopEngine<Color1bpp>(psoTrg, psoMask, pxlo, prclTrg, pptlMask, pbo, pptlBrush, pair, pdev);
}
