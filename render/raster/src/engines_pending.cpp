// Stand-ins for the engines and helpers still to come: each refuses, so a
// request they would serve fails cleanly (or goes to the engine) instead of
// printing something wrong. Weak, so the real definitions replace them.
#include <cstring>

#include "render_core/draw_hooks.h"
#include "render_raster/mask_fetch.h"
#include "render_raster/raster_engines.h"
#include "render_raster/source_turn.h"

#define PENDING __attribute__((weak))

PENDING BOOL BlitRop2bppColor(SURFOBJ*, SURFOBJ*, XLATEOBJ*, RECTL*, POINTL*, BRUSHOBJ*, POINTL*, DWORD) {
  return FALSE;
}
PENDING BOOL BlitRop1bppMono(SURFOBJ*, SURFOBJ*, XLATEOBJ*, RECTL*, POINTL*, BRUSHOBJ*, POINTL*, DWORD) {
  return FALSE;
}
PENDING BOOL BlitRop2bppMono(SURFOBJ*, SURFOBJ*, XLATEOBJ*, RECTL*, POINTL*, BRUSHOBJ*, POINTL*, DWORD) {
  return FALSE;
}

PENDING BOOL BlitSource1bppColor(SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, RECTL*, RECTL*, RECTL*, POINTL*,
                                 BRUSHOBJ*, DWORD, DWORD) {
  return FALSE;
}
PENDING BOOL BlitSource2bppColor(SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, RECTL*, RECTL*, RECTL*, POINTL*,
                                 BRUSHOBJ*, DWORD, DWORD) {
  return FALSE;
}
PENDING BOOL BlitSource1bppMono(SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, RECTL*, RECTL*, RECTL*, POINTL*,
                                BRUSHOBJ*, DWORD, DWORD) {
  return FALSE;
}
PENDING BOOL BlitSource2bppMono(SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, RECTL*, RECTL*, RECTL*, POINTL*,
                                BRUSHOBJ*, DWORD, DWORD) {
  return FALSE;
}

PENDING BOOL FillBrush1bppColor(SURFOBJ*, XLATEOBJ*, RECTL*, BRUSHOBJ*, POINTL*, DWORD, BrushFillContext*) {
  return FALSE;
}
PENDING BOOL FillBrush2bppColor(SURFOBJ*, XLATEOBJ*, RECTL*, BRUSHOBJ*, POINTL*, DWORD, BrushFillContext*) {
  return FALSE;
}
PENDING BOOL FillBrush1bppMono(SURFOBJ*, XLATEOBJ*, RECTL*, BRUSHOBJ*, POINTL*, DWORD, BrushFillContext*) {
  return FALSE;
}
PENDING BOOL FillBrush2bppMono(SURFOBJ*, XLATEOBJ*, RECTL*, BRUSHOBJ*, POINTL*, DWORD, BrushFillContext*) {
  return FALSE;
}

PENDING BrushFillContext* CreateBrushFill() {
  return nullptr;
}
PENDING BOOL PrepareBrushFill(SURFOBJ*, BRUSHOBJ*, POINTL*, DWORD, BrushFillContext*, const RECTL*) {
  return FALSE;
}
PENDING void FreeBrushFill(BrushFillContext*) {}

// Mask fetches: only the untouched page (no turn) is served here.
PENDING BYTE* FetchMaskBits(DriverPdev* pdev, const SURFOBJ* psoMask, LONG* plStride, POINTL*, const RECTL*) {
  if (SourceTurnKind(pdev) != TURN_NONE || psoMask->pvScan0 == nullptr) return nullptr;
  *plStride = psoMask->lDelta;
  return static_cast<BYTE*>(psoMask->pvScan0);
}

PENDING BYTE* FetchMaskBitsDoubled(DriverPdev* pdev, const SURFOBJ* psoMask, LONG* plStride, POINTL*,
                                   const RECTL*) {
  if (SourceTurnKind(pdev) != TURN_NONE || psoMask->pvScan0 == nullptr) return nullptr;
  const LONG cb = psoMask->lDelta < 0 ? -psoMask->lDelta : psoMask->lDelta;
  const LONG cy = psoMask->sizlBitmap.cy < 0 ? -psoMask->sizlBitmap.cy : psoMask->sizlBitmap.cy;
  BYTE* out = static_cast<BYTE*>(GlobalAlloc(GPTR, SIZE_T(2 * cb) * SIZE_T(cy)));
  if (out == nullptr) return nullptr;
  for (LONG y = 0; y < cy; ++y) {
    const BYTE* s = static_cast<const BYTE*>(psoMask->pvScan0) + ptrdiff_t(y) * psoMask->lDelta;
    BYTE* d = out + size_t(y) * 2 * cb;
    for (LONG i = 0; i < cb; ++i) {
      WORD w = 0;
      for (int b = 0; b < 8; ++b)
        if ((s[i] >> (7 - b)) & 1) w |= WORD(0xC000 >> (2 * b));
      d[2 * i] = BYTE(w >> 8);
      d[2 * i + 1] = BYTE(w);
    }
  }
  *plStride = 2 * cb;
  return out;
}
