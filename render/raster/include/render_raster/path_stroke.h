// Paths in the plane mode: one-pixel polylines walked, rounded and mapped
// to sheet coordinates, clipped segment by segment, thickened for the
// y-doubled mode and the line-adjust flag, and handed to a span painter;
// paints become pattern blits.
#pragma once

#include "platform/winddi.h"
#include "platform/windows.h"

struct DriverPdev;

// wDetailFlags: thicken one-pixel lines by a row or column (set with the
// 300 doubled mode).
#define DETAIL_ADJUST_LINE 0x0008u

// Mixes with a meaning of their own in a stroke (both layers the same).
#define MIX_STROKE_BLACK 0x0101u
#define MIX_STROKE_WHITE 0x1010u
#define MIX_STROKE_NOP 0x0B0Bu
#define MIX_STROKE_MASKPEN 0x0909u

// The running position in the line style of one stroke.
struct LineStyleState {
  DWORD dwElement;       // index into the style array; even = dash (odd with LA_STARTGAP)
  LONG lUnitsLeft;       // style units left in the element
  DWORD dwStepsPerUnit;  // major-axis steps per unit of this segment; 0 = not styled
  DWORD dwProgress;      // the current unit's advance, percent of dwStepsPerUnit
};
static_assert(sizeof(LineStyleState) == 16);

// The ROP3 that combines pattern and destination as the R2 code (mod 16)
// combines pen and destination.
extern const BYTE MixRop3Table[16];

// ROP4 of a paint: background mix in the high byte, foreground in the low.
DWORD PaintRop4FromMix(MIX mix);

// FIX 28.4 to the nearest pixel, halves upward.
inline LONG FixToPixel(FIX v) {
  return ((v >> 3) + 1) >> 1;
}

// A logical-page point onto the sheet, unclamped (a point off the sheet
// keeps its coordinates and is cut off by the clipping).
void MapPointToSheet(const DriverPdev* pdev, POINTL* ppt);

// Clips the segment A-B in place to prcl, right and bottom edges excluded:
// columns first, then rows. FALSE when nothing (or a single point) is left.
BOOL ClipSegmentToRect(const RECTL* prcl, POINTL* pA, POINTL* pB);

// Major-axis steps per style unit (1/25 inch along the line) of a clipped
// segment; 0 when its measured length is 0.
DWORD StyleStepsPerUnit(const DriverPdev* pdev, POINTL a, POINTL b, BOOL xMajor);

// One segment in sheet coordinates against one clip rectangle (right and
// bottom excluded), with its extra rows or columns.
BOOL StrokeSegment(DriverPdev* pdev, SURFOBJ* pso, BRUSHOBJ* pbo, const RECTL* prclClip, POINTL from,
                   POINTL to, LINEATTRS* pla, LineStyleState* pstyle, MIX mix);
// The same against every rectangle of a complex clip that meets the clip
// bounds; prclScratch receives each rectangle in turn.
BOOL StrokeSegmentClipped(DriverPdev* pdev, SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, RECTL* prclScratch,
                          POINTL from, POINTL to, LINEATTRS* pla, LineStyleState* pstyle, MIX mix);
