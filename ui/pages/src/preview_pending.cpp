// Stand-ins for calls the platform does not serve yet: no popup menus, a
// screen at the origin, a true-colour display with no system palette.
#include "ui_pages/preview_pending.h"

__attribute__((weak)) HMENU WINAPI CreatePopupMenu(void) {
  return nullptr;
}
__attribute__((weak)) BOOL WINAPI AppendMenuW(HMENU, UINT, UINT_PTR, LPCWSTR) {
  return FALSE;
}
__attribute__((weak)) BOOL WINAPI TrackPopupMenu(HMENU, UINT, int, int, int, HWND, const RECT*) {
  return FALSE;
}
__attribute__((weak)) BOOL WINAPI DestroyMenu(HMENU) {
  return FALSE;
}
__attribute__((weak)) BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT) {
  return hWnd != nullptr;
}
__attribute__((weak)) UINT WINAPI GetSystemPaletteEntries(HDC, UINT, UINT, LPPALETTEENTRY) {
  return 0;
}
__attribute__((weak)) COLORREF WINAPI GetNearestColor(HDC, COLORREF color) {
  return color & 0xFFFFFF;
}
