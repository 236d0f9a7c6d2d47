// Stand-ins for the device raster engine of the plane mode, which is not
// built yet: each refuses, so a plane-mode job fails cleanly instead of
// printing something wrong. Weak, so the real definitions replace them.
#include "render_core/banding.h"
#include "render_core/draw_hooks.h"

__attribute__((weak)) BOOL DeviceBitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*,
                                        POINTL*, BRUSHOBJ*, POINTL*, ROP4) {
  return FALSE;
}
__attribute__((weak)) BOOL DeviceCopyBits(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) {
  return FALSE;
}
__attribute__((weak)) BOOL DeviceStretchBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*,
                                            COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*, POINTL*, ULONG) {
  return FALSE;
}
__attribute__((weak)) BOOL DeviceStretchBltROP(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*,
                                               COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*, POINTL*, ULONG,
                                               BRUSHOBJ*, DWORD) {
  return FALSE;
}
__attribute__((weak)) BOOL RenderTextViaGlyphBitmap(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*,
                                                    BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) {
  return FALSE;
}
__attribute__((weak)) BOOL StrokePathOwn(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*,
                                         LINEATTRS*, MIX) {
  return FALSE;
}
__attribute__((weak)) BOOL PaintViaBitBlt(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX) {
  return FALSE;
}

// The plane mode's document bodies.
__attribute__((weak)) BOOL StartDocDevice(DriverPdev*, LPWSTR) {
  return FALSE;
}
__attribute__((weak)) BOOL StartPageDevice(DriverPdev*) {
  return FALSE;
}
__attribute__((weak)) BOOL SendPageDevice(DriverPdev*) {
  return FALSE;
}
__attribute__((weak)) BOOL EndDocDevice(DriverPdev*) {
  return FALSE;
}
__attribute__((weak)) BOOL FlushDevicePage(DriverPdev*) {
  return FALSE;
}
