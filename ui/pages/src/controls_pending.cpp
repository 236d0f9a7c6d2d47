// Mouse capture until the window manager offers it: the controls only ask
// for it, and a headless manager has no pointer to route.
#include "ui_pages/mem_bitmap_platform.h"

extern "C" __attribute__((weak)) HWND WINAPI SetCapture(HWND) {
  return nullptr;
}
extern "C" __attribute__((weak)) BOOL WINAPI ReleaseCapture() {
  return TRUE;
}
