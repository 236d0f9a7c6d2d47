// Window-manager and palette calls the previews make that the platform
// does not serve yet; until it does, weak stand-ins answer as a machine
// without popup menus and without a palette display would.
#pragma once

#include "platform/windows.h"

#ifndef MF_STRING
#define MF_STRING 0x0000
#define MF_SEPARATOR 0x0800
#endif
#ifndef TPM_LEFTBUTTON
#define TPM_LEFTBUTTON 0x0000
#endif

extern "C" {
HMENU WINAPI CreatePopupMenu(void);
BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd,
                           const RECT* prcRect);
BOOL WINAPI DestroyMenu(HMENU hMenu);
BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint);
UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries);
COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color);
}
