// Converted planes of a piece of the page turned to sheet orientation.
#pragma once

#include "platform/windows.h"

struct DriverPdev;

// Planes of w x h page pixels at one bit a pixel (rows of (w + 7) >> 3
// bytes, h rows a plane, cPlanes planes one after the other, a GlobalAlloc
// block) turned by the device's turn kind. Landscape kinds give (w + 7) & ~7
// rows of (h + 7) >> 3 bytes a plane, rows from w on zero; the half turn
// keeps the size. Returns pPlanes itself when no turn is needed; otherwise
// new planes, pPlanes freed. NULL when no buffer can be had, pPlanes kept.
// The sheet rectangle is the piece's place on the sheet (its height is w on
// landscape pages); the layout does not depend on it.
BYTE* RotateBits(DriverPdev* pdev, BYTE* pPlanes, LONG w, LONG h, const RECTL* prclSheet, DWORD cPlanes);

// The same at two bits a pixel: rows of (w + 3) >> 2 bytes; landscape kinds
// give (w + 3) & ~3 rows of (h + 3) >> 2 bytes.
BYTE* RotateBits2bpp(DriverPdev* pdev, BYTE* pPlanes, LONG w, LONG h, const RECTL* prclSheet, DWORD cPlanes);
