// Client GDI's drawing calls on memory DCs, drawn at once into the selected
// bitmap (printer DCs record their calls for the page instead).
#pragma once

#include "ui_canvas.h"

namespace plat::gdi::ui {

BOOL LineTo(Dc* dc, int x, int y);
BOOL Rectangle(Dc* dc, int left, int top, int right, int bottom);
int FillRect(Dc* dc, const RECT* rc, HBRUSH brush);
BOOL Polyline(Dc* dc, const POINT* pts, int count);
BOOL Polygon(Dc* dc, const POINT* pts, int count);
BOOL ExtTextOut(Dc* dc, int x, int y, UINT options, const RECT* rc, LPCWSTR text, UINT count, const INT* dx);
BOOL PatBlt(Dc* dc, int x, int y, int w, int h, DWORD rop);
BOOL BitBlt(Dc* dc, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop);
int StretchDIBits(Dc* dc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                  const void* bits, const BITMAPINFO* bmi, UINT usage, DWORD rop);
int SetDIBitsToDevice(Dc* dc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage);
// GetDeviceCaps of the screen a memory DC stands for.
int ScreenCaps(const Dc* dc, int index);
// Regions and palettes live here; true when h was one (and is now gone).
bool DeleteUiObject(HGDIOBJ h);

}  // namespace plat::gdi::ui
