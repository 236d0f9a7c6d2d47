// Pieces the source blits of every engine share.
#pragma once

#include "platform/winddi.h"
#include "platform/windows.h"
#include "render_core/driver_pdev.h"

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
// The transform slot of a conversion: colour sources and patterns take
// slot 0; 1-bit and black-and-white ones slot 1, or slot 2 when graphics
// black is printed in CMYK outside text and that slot is filled; Anoto
// drawing mode 1 uses the three slots after.
HANDLE ChooseTransform(const DriverPdev* pdev, ULONG bpp, bool blackAndWhite);
// Ink bits of the colour module's result (bit 0 is its success flag).
#define COLORCONV_INK_BITS 0x1Eu
