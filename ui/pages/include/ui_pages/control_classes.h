// The four window classes of the pages' custom controls and the rules
// their window procedures share: the whole state in one movable global
// block whose handle sits at index 0 of the window's extra bytes.
#pragma once

#include "platform/windows.h"

#define CONTROL_CLASS_COUNT 4
#define CONTROL_CLASS_NAME_CCH 128
#define CONTROL_WINDOW_EXTRA 8
#define CONTROL_CLASS_STYLE (CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS)

struct ControlClassInfo {
  LPCWSTR fallbackName;
  UINT nameStringId;  // in the dialog resource module
  WNDPROC proc;
  BOOL buttonFaceBackground;
};

// The table in registration order.
const ControlClassInfo* ControlClassTable();

// Registers the four classes under the printer interface DLL; an earlier
// registration is kept. A failure unregisters this class and every class
// before it, last first, and returns FALSE.
BOOL RegisterControlClasses(HMODULE hDialogModule);
// The class name of a table row: the dialog module's string, else the
// fallback. Returns out.
LPWSTR LoadControlClassName(HMODULE hDialogModule, int row, LPWSTR out, int cchOut);

DLLEXPORT LRESULT CALLBACK MemBmpWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
DLLEXPORT LRESULT CALLBACK RgnSelectWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
DLLEXPORT LRESULT CALLBACK WatermarkProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
DLLEXPORT LRESULT CALLBACK LayoutPreviewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// State blocks of the controls.
// Allocates the zeroed movable block and stores its handle; FALSE on
// failure (nothing stored).
BOOL CreateControlState(HWND hwnd, SIZE_T cb);
// The window's block, or NULL.
HGLOBAL ControlStateHandle(HWND hwnd);
// Locks the window's block for one message; NULL for a window without one.
void* LockControlState(HWND hwnd);
void UnlockControlState(HWND hwnd);
// Frees the block and clears the extra bytes.
void DestroyControlState(HWND hwnd);

// WM_QUERYNEWPALETTE of a control with a palette of its own (or none):
// realizes it on the window's DC, repaints when entries changed; the
// number changed, 0 without a palette or on failure.
LRESULT RealizeControlPalette(HWND hwnd, HPALETTE hPalette);
