// Stand-ins for the device raster engine of the plane mode, which is not
// built yet: each refuses, so a plane-mode job fails cleanly instead of
// printing something wrong. Weak, so the real definitions replace them.
#include "render_core/banding.h"
#include "render_core/draw_hooks.h"

__attribute__((weak)) BOOL StrokePathOwn(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*,
                                         LINEATTRS*, MIX) {
  return FALSE;
}
__attribute__((weak)) BOOL PaintViaBitBlt(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX) {
  return FALSE;
}

