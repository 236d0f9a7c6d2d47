// The 1-bit mask of a ROP4 under a sheet rectangle, in sheet orientation.
#pragma once

#include "platform/winddi.h"
#include "platform/windows.h"

struct DriverPdev;

// *pptlMask is the mask pixel under the page rectangle's top-left corner;
// prclSheet is that rectangle mapped onto the sheet.
// - Landscape kinds: a new buffer of ((bottom - top + 7) & ~7) rows of
//   ((right + 8) >> 3) - (left >> 3) bytes; sheet pixel (X, Y) at row
//   Y - top, bit (left & 7) + X - left (most significant first); the
//   position becomes (left & 7, 0). Mask pixels outside the mask are 0.
// - Half turn: the whole mask turned by 180 degrees (rows reversed from their
//   last byte, bits reversed) in a new buffer of height x |stride| + 1
//   bytes; the position becomes (8 |stride| + left - right - mx,
//   height + top - bottom - my).
// - No turn: the mask's own pvScan0 and lDelta, position unchanged; the
//   caller frees only a result that is not the mask's pvScan0.
// New buffers are GlobalAlloc blocks; NULL without memory.
BYTE* FetchMaskBits(DriverPdev* pdev, const SURFOBJ* psoMask, LONG* plStride, POINTL* pptlMask,
                    const RECTL* prclSheet);

// The same for the 300-dpi doubled mode: the sheet rectangle's edges are
// halved and every mask pixel is written as two equal bits (mask pixel x of
// a row at the two bits 2 (x mod 4) below the top of byte x >> 2).
// Landscape rows of 2 (((r + 4) / 4) - l / 4) bytes, position (l mod 4, 0);
// half turn: the turned mask widened, rows of 2 |stride| bytes; no turn: a
// widened copy of the whole mask, position unchanged. Always a new buffer.
BYTE* FetchMaskBitsDoubled(DriverPdev* pdev, const SURFOBJ* psoMask, LONG* plStride, POINTL* pptlMask,
                           const RECTL* prclSheet);
