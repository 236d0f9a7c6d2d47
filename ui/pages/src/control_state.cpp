/*
 * Keeps a control's private state in a movable, zeroed memory block whose handle sits in the
 * window's extra bytes at offset 0. Create must come first, each successful lock needs its unlock,
 * and destroy ends the life of the block.
 */
#include "ui_pages/control_classes.h"

BOOL CreateControlState(HWND hwnd, SIZE_T cb) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, cb);
  if (!h) return FALSE;
  SetWindowLongPtrW(hwnd, 0, LONG_PTR(h));
  return TRUE;
}

HGLOBAL ControlStateHandle(HWND hwnd) {
  return reinterpret_cast<HGLOBAL>(GetWindowLongPtrW(hwnd, 0));
}

// Null if the window has no state, for instance before creation or after destruction.
void* LockControlState(HWND hwnd) {
  HGLOBAL h = ControlStateHandle(hwnd);
  return h ? GlobalLock(h) : nullptr;
}

void UnlockControlState(HWND hwnd) {
  if (HGLOBAL h = ControlStateHandle(hwnd)) GlobalUnlock(h);
}

void DestroyControlState(HWND hwnd) {
  HGLOBAL h = ControlStateHandle(hwnd);
  if (!h) return;
  // Cleared first, so later calls see no state instead of a freed handle.
  SetWindowLongPtrW(hwnd, 0, 0);
  GlobalFree(h);
}

LRESULT RealizeControlPalette(HWND hwnd, HPALETTE hPalette) {
  if (!hPalette) return 0;
  HDC dc = GetDC(hwnd);
  if (!dc) return 0;
  HPALETTE old = SelectPalette(dc, hPalette, FALSE);
  UINT changed = RealizePalette(dc);
  // The old palette goes back before the DC is released, since a palette should not stay selected
  // in a released DC.
  SelectPalette(dc, old, FALSE);
  ReleaseDC(hwnd, dc);
  if (changed == UINT(GDI_ERROR)) return 0;
  // Changed entries mean the pixels on screen may show wrong colours, so the control is repainted.
  if (changed > 0) InvalidateRect(hwnd, nullptr, TRUE);
  return LRESULT(changed);
}
