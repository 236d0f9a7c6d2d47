// Steps every pattern, constant and destination engine shares: brush
// resolution through the solid-brush cache, tile set choice, plane clip.
#include "render_raster/rop_engine.h"

#include "render_core/plane_geometry.h"

namespace {

// Finds the realized brush a raster operation paints with and answers what the engines ask about
// it. ResolveRopBrush returns a brush already realized, fetches a patterned one through
// BRUSHOBJ_pvGetRbrush, and sends a solid colour to SolidBrush, which reuses the one brush kept in
// the device state while dwSolidBrushKey matches. The key and pSolidBrush must therefore change
// together.
constexpr DWORD kSpecialBlackKey = 0x8FFFFFFFu;
constexpr DWORD kRgbMask = 0x00FFFFFFu;

bool BlackPair(DWORD pair) {
  return pair == PAIR_ROP_OVERRIDE || pair == 0x8484;
}

// Realizes an internal solid brush and keeps it under key; a failure
// forgets the key so no stale brush stands in for the colour.
RealizedBrush* RefillSolidBrush(DriverPdev* pdev, SURFOBJ* psoTrg, DWORD key, ULONG iHatch) {
  RealizedBrush* brush = RealizeBrush(nullptr, psoTrg, nullptr, nullptr, nullptr, iHatch);
  pdev->dwSolidBrushKey = brush != nullptr ? key : BRUSH_CACHE_NO_KEY;
  return brush;
}

// Black under a black pair is kept under kSpecialBlackKey, not under 0, unless graphics black goes
// to CMYK. Ordinary black and special black thus never match each other's key.
RealizedBrush* SolidBrush(DriverPdev* pdev, SURFOBJ* psoTrg, DWORD color, DWORD pair, bool specialBlack) {
  if (!specialBlack) {
    if (color != pdev->dwSolidBrushKey)
      return RefillSolidBrush(pdev, psoTrg, color, color | BRUSH_DITHER_COLOR);
  } else if (color != pdev->dwSolidBrushKey || (color == 0 && BlackPair(pair))) {
    if (!BlackPair(pair) || color != 0 || GraphicsBlackInCmyk(pdev))
      return RefillSolidBrush(pdev, psoTrg, color, color | BRUSH_DITHER_COLOR);
    pdev->fPlanesDrawn = 1;
    if (pdev->dwSolidBrushKey != kSpecialBlackKey)
      return RefillSolidBrush(pdev, psoTrg, kSpecialBlackKey,
                              color | BRUSH_DITHER_COLOR | BRUSH_SPECIAL_BLACK);
  }
  // Without a brush the key is dropped too, so the next call realizes one instead of matching a
  // stale key.
  if (pdev->pSolidBrush == nullptr) pdev->dwSolidBrushKey = BRUSH_CACHE_NO_KEY;
  return pdev->pSolidBrush;
}

}  // namespace

bool GraphicsBlackInCmyk(const DriverPdev* pdev) {
  const DriverDevmode& dm = pdev->devmode;
  return (dm.wColorMatchMode == 0 || (dm.wColorFlags & COLORFLAG_BLACK_FROM_MODULE) != 0) &&
         (dm.wColorFlags & COLORFLAG_GRAPHICS_BLACK_CMYK) != 0;
}

RealizedBrush* ResolveRopBrush(DriverPdev* pdev, SURFOBJ* psoTrg, BRUSHOBJ* pbo, DWORD pair,
                               bool specialBlack) {
  if (pbo->pvRbrush != nullptr) return static_cast<RealizedBrush*>(pbo->pvRbrush);
  if (pbo->iSolidColor == 0xFFFFFFFFu) return static_cast<RealizedBrush*>(BRUSHOBJ_pvGetRbrush(pbo));
  return SolidBrush(pdev, psoTrg, pbo->iSolidColor, pair, specialBlack);
}

bool BrushNeedsConversion(const BRUSHOBJ* pbo, const RealizedBrush* brush) {
  return pbo->iSolidColor == 0xFFFFFFFFu && (brush->dwColor & BRUSH_DITHER_COLOR) == 0;
}

bool IsWhiteSolidBrush(const RealizedBrush* brush) {
  return (brush->dwColor & kRgbMask) == kRgbMask && brush->psoPattern == nullptr && brush->psoMask == nullptr;
}

// The second set of blocks starts at 4: plane 2 reads block 6 there, block 2 otherwise.
int TileBlockOf(const DriverPdev* pdev, int p) {
  const bool second = (pdev->dwPlaneFlags & 0x10001u) == PLANE_GRAPHICS_BLACK_CMYK;
  return second ? 4 + p : p;
}

// Trims the rectangle in place, even when nothing is left and the result is false. Right and
// bottom are exclusive, so they may equal the plane size.
bool ClipToPlanes(const DriverPdev* pdev, RECTL* prc) {
  if (prc->left < 0) prc->left = 0;
  if (prc->top < 0) prc->top = 0;
  const LONG cx = LONG(pdev->cxPlane), cy = LONG(pdev->cPageLinesRounded);
  if (prc->right > cx) prc->right = cx;
  if (prc->bottom > cy) prc->bottom = cy;
  return prc->left < prc->right && prc->top < prc->bottom;
}
