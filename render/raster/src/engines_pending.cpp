// Stand-ins for the engines and helpers still to come: each refuses, so a
// request they would serve fails cleanly (or goes to the engine) instead of
// printing something wrong. Weak, so the real definitions replace them.
#include "render_core/draw_hooks.h"
#include "render_raster/raster_engines.h"

// Supplies link-time defaults for the raster engines and the brush fill context, so the program
// links whether or not a full engine is present. A normal definition of the same function wins
// over a weak one without any change here, provided its name and parameter types match exactly.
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

// FALSE also answers the call without a rectangle, which asks whether a pair can be filled.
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

// The pattern fill template takes null as nothing to draw and still returns TRUE.
PENDING BrushFillContext* CreateBrushFill() {
  return nullptr;
}
// Refuses whether or not a context is given, so the support query gets the same answer.
PENDING BOOL PrepareBrushFill(SURFOBJ*, BRUSHOBJ*, POINTL*, DWORD, BrushFillContext*, const RECTL*) {
  return FALSE;
}
// Has nothing to release, because the CreateBrushFill above hands out no context.
PENDING void FreeBrushFill(BrushFillContext*) {}
