// Source bitmaps turned to sheet orientation, and source pixels read as
// 24-bit rows. GDI draws in page orientation; the planes lie in sheet
// orientation, so every source bitmap is turned the way the page is.
#pragma once

#include "platform/winddi.h"
#include "platform/windows.h"

struct DriverPdev;

// How a logical page meets the sheet.
enum TurnKind {
  TURN_NONE = 0,
  TURN_CW90 = 1,   // landscape turned back side: 90 degrees clockwise
  TURN_HALF = 2,   // portrait turned back side: 180 degrees
  TURN_CCW90 = 3,  // landscape: 90 degrees counter-clockwise
};

// The turn kind from the landscape turn and the devmode's page-turn bits 0
// and 1 (both set: turned back side).
TurnKind SourceTurnKind(const DriverPdev* pdev);

// Bytes per DWORD-aligned row of cx pixels of a GDI bitmap format (BMF_1BPP
// to BMF_32BPP); 0 for another format or a width below 1.
LONG PackedStride(ULONG iFormat, LONG cx);

// A turner: the source rectangle (inside the bitmap, right and bottom
// exclusive) turned by kind into rows of *plStride bytes. For the quarter
// turns the output has one row per rectangle column. The bits are pdev's
// pWork when it is large enough, else a new GlobalAlloc block the caller
// frees with GlobalFree. NULL for a rectangle outside the bitmap, a kind of
// TURN_NONE or no memory.
typedef BYTE* (*PFN_TurnSource)(DriverPdev* pdev, const SURFOBJ* pso, const RECTL* prcl, TurnKind kind,
                                LONG* plStride);

BYTE* TurnSource1bpp(DriverPdev* pdev, const SURFOBJ* pso, const RECTL* prcl, TurnKind kind, LONG* plStride);
BYTE* TurnSource4bpp(DriverPdev* pdev, const SURFOBJ* pso, const RECTL* prcl, TurnKind kind, LONG* plStride);
BYTE* TurnSource8bpp(DriverPdev* pdev, const SURFOBJ* pso, const RECTL* prcl, TurnKind kind, LONG* plStride);
BYTE* TurnSource16bpp(DriverPdev* pdev, const SURFOBJ* pso, const RECTL* prcl, TurnKind kind, LONG* plStride);
BYTE* TurnSource24bpp(DriverPdev* pdev, const SURFOBJ* pso, const RECTL* prcl, TurnKind kind, LONG* plStride);
BYTE* TurnSource32bpp(DriverPdev* pdev, const SURFOBJ* pso, const RECTL* prcl, TurnKind kind, LONG* plStride);

// The source rectangle turned by the device's turn kind, through the
// turner of the source's format. NULL when no turn is needed, for another
// format, or when no buffer can be had.
BYTE* RotateSourceBitmap(DriverPdev* pdev, const SURFOBJ* pso, const RECTL* prcl, LONG* plStride);

// Source pixels of a 1..32-bit surface as 24-bit rows: size->cx pixels of
// size->cy rows from *pptlSrc, each value through pxlo when given, its low
// three bytes written in order; output rows of (3 cx + 3) & ~3 bytes. The
// caller keeps the area inside the surface.
void FetchSourceRgb(const SURFOBJ* pso, BYTE* pOut, XLATEOBJ* pxlo, const POINTL* pptlSrc,
                    ULONG cBitsPerPixel, const SIZEL* psize);
