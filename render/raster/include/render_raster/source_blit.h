// Pieces the source blits of every engine share.
#pragma once

#include "platform/winddi.h"
#include "platform/windows.h"

// The bitmap header handed to the colour module: 40 bytes and room for
// 256 palette entries (or three bit-field masks).
struct BitmapInfo1064 {
  BITMAPINFOHEADER header;
  ULONG palette[256];
};
static_assert(sizeof(BitmapInfo1064) == 1064);

// Bits a pixel of a GDI bitmap format; 0 for another format.
ULONG PixelBits(ULONG iFormat);
// ORs src into dst, four bytes at a time, then the rest; returns cb.
DWORD OrBytes(BYTE* dst, const BYTE* src, DWORD cb);
