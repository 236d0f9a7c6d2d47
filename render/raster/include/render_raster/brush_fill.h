// The prepared state of one pattern-brush fill: the brush's pattern (and
// mask) scaled, turned and phased for the sheet, repeated across the fill's
// bounds, and the bitmap header the colour module reads it with. Made by
// the complex-clip blit for all its pieces, or by a fill for one call.
#pragma once

#include "platform/winddi.h"
#include "platform/windows.h"
#include "render_raster/source_blit.h"

struct RealizedBrush;

struct BrushFillContext {
  RealizedBrush* brush;
  SURFOBJ* psoPattern;       // prepared pattern
  SURFOBJ* psoMask;          // prepared mask, or null
  SURFOBJ* psoRepeated;      // repeated pattern, or psoPattern
  SURFOBJ* psoRepeatedMask;  // repeated mask, or psoMask
  BitmapInfo1064* pInfo;     // header of the repeated pattern
  ULONG cBitsPerPixel;       // of the brush pattern; 0 for another format
};

// The lowest address of a surface's rows, as a bitmap header addresses them.
const BYTE* SurfaceBitsBase(const SURFOBJ* pso);
