// The permanent overlay's bitmap as the rendering driver takes it: a
// 40-byte header, the full palette and the bits, packed from the bitmap
// resource of a model's dialog module (which comes from outside the
// package, so every size in it is checked against the resource).
#pragma once

#include "platform/windows.h"

// Bytes of a packed DIB's header, full palette and bits; 0 when the header
// is not one we send or the sizes overflow.
DWORD OverlayBitmapBytes(const BITMAPINFOHEADER* bih);

// Packs the bitmap resource of `have` bytes: its header cut to 40 bytes, a
// short palette widened with black entries, the bits behind them. Returns
// the packed size, 0 when the resource does not hold the header, palette
// and bits its header declares. With out NULL (or cbOut too small) only
// the size is returned and nothing is written.
DWORD PackOverlayBitmap(const void* resource, DWORD have, BYTE* out, DWORD cbOut);
