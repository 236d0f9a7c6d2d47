// Hooks whose work is not built yet: each refuses, so GDI falls back or the
// job fails cleanly instead of printing something wrong.
#include "render_core/driver_entry.h"

DLLEXPORT DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*,
                                        HDEV, LPWSTR, HANDLE) {
  return nullptr;
}
DLLEXPORT BOOL APIENTRY DrvResetPDEV(DHPDEV, DHPDEV) {
  return FALSE;
}
DLLEXPORT ULONG APIENTRY DrvDitherColor(DHPDEV, ULONG, ULONG, ULONG*) {
  return 0;
}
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
DLLEXPORT BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) {
  return FALSE;
}
