// Plain pictures of the standard controls, drawn from the state they report
// through their own messages, onto a DC of the control's size.
#pragma once

#include <string>

#include "platform/windows.h"

namespace sheetshot {

// The class name as the window manager keeps it.
std::u16string ClassOf(HWND h);
// True for the classes drawn here; other classes paint themselves.
bool IsStandardClass(const std::u16string& cls);
// Draws the control (its owner-drawn parts through WM_DRAWITEM).
void DrawStandardControl(HWND h, const std::u16string& cls, HDC dc, LONG cx, LONG cy);

}  // namespace sheetshot
