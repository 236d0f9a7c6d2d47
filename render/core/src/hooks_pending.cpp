// Hooks whose work is not built yet: each refuses, so GDI falls back or the
// job fails cleanly instead of printing something wrong.
#include "render_core/driver_entry.h"

DLLEXPORT BOOL APIENTRY DrvStartPage(SURFOBJ*) {
  return FALSE;
}
DLLEXPORT BOOL APIENTRY DrvStartDoc(SURFOBJ*, LPWSTR, DWORD) {
  return FALSE;
}
DLLEXPORT BOOL APIENTRY DrvSendPage(SURFOBJ*) {
  return FALSE;
}
DLLEXPORT BOOL APIENTRY DrvEndDoc(SURFOBJ*, FLONG) {
  return FALSE;
}
DLLEXPORT BOOL APIENTRY DrvStartBanding(SURFOBJ*, POINTL*) {
  return FALSE;
}
DLLEXPORT BOOL APIENTRY DrvNextBand(SURFOBJ*, POINTL*) {
  return FALSE;
}
