// Window-manager calls and values the bitmap and region controls use that
// the platform headers do not give yet.
#pragma once

#include "platform/windows.h"

#ifndef WM_THEMECHANGED
#define WM_THEMECHANGED 0x031A
#endif
#ifndef VK_SPACE
#define VK_SPACE 0x20
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#endif
#ifndef TME_LEAVE
#define TME_LEAVE 0x00000002
typedef struct tagTRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
} TRACKMOUSEEVENT;
#endif
// Theme parts and states.
#define BP_PUSHBUTTON 1
#define PBS_NORMAL 1
#define PBS_HOT 2
#define PBS_PRESSED 3
#define PBS_DISABLED 4
#define TABP_BODY 10

extern "C" HWND WINAPI SetCapture(HWND hwnd);
extern "C" BOOL WINAPI ReleaseCapture();

// The window's rectangle in its parent's client coordinates.
RECT RectInParent(HWND hwnd);
// Frames a rectangle one pixel wide with a brush.
void FrameWithBrush(HDC hdc, const RECT& rc, HBRUSH brush);
