// Imposition: where a logical page lands on the sheet raster. N-up grids and
// their cell orders, booklets, the binding margin and its per-page shift, the
// 180-degree page turns of back sides, the mapping of drawing rectangles
// from the logical page onto the sheet, and the frame lines around N-up
// cells.
#pragma once

#include "platform/winddi.h"
#include "platform/windows.h"

struct DriverPdev;

// Page-turn bits of the devmode's page-turn word: both set = 180 degrees.
#define PAGE_TURN_BITS 0x0003

// dwLayoutFlags: LAYOUT_RIGHT_TO_LEFT, LAYOUT_TWO_PAGES_PER_SIDE.
#include "render_core/devmode_rewrite.h"

// wBandArea
#define BAND_AREA_EDGE_MASK 0x000F
#define BAND_AREA_MARGIN_ON 0x0010

// Binding edges.
#define BINDING_EDGE_LEFT 1
#define BINDING_EDGE_TOP 2
#define BINDING_EDGE_RIGHT 3
#define BINDING_EDGE_BOTTOM 4

// Frame line styles (UDdwPageBorder); anything else is solid.
#define FRAME_STYLE_DASH 2
#define FRAME_STYLE_DOT 3
#define FRAME_STYLE_DASH_DOT 4
#define FRAME_STYLE_DASH_DOT_DOT 5

// Binding edge for the page (sets nBindingEdge) and the binding margin in
// device pixels (0 when the margin is off).
SHORT BindingMargin(DriverPdev* pdev);

// Binding shift of page number nPage (1-based): xBindingShift, yBindingShift.
void BindingShift(DriverPdev* pdev, LONG nPage);

// bNupTurn for a new sheet.
void NupTurnBits(DriverPdev* pdev);

// The cell order code for the current side; makes the front/back pair on
// first use.
DWORD NupOrderCode(DriverPdev* pdev);

// Sets the devmode's page-turn bits for the current N-up page.
void NupPageTurn(DriverPdev* pdev);

// Sets xCellOrigin, yCellOrigin for the current page; returns the cell's
// row on the sheet (0 without N-up).
LONG PlaceNupPage(DriverPdev* pdev);

// Moves a single page to the far end of a turned long sheet.
void AlignLongPage(DriverPdev* pdev);

// Page-turn bits and the duplex side at a page end.
void BackSideTurn(DriverPdev* pdev);

// The whole imposition step of a page start: sheet start, binding, cell
// placement and the cell count. bFirstPage: first page of the document.
void ImposePageStart(DriverPdev* pdev, BOOL bFirstPage);

// Driver scaling of N-up and booklet pages (banding mode): GDI draws each
// page at its natural size and the band converter scales it to the page's
// size on the sheet (cxNupPage x cyNupPage).
BOOL DriverScalesNupPage(const DriverPdev* pdev);

// Logical-page rectangle (right and bottom excluded) onto the sheet raster,
// in place. The clamped form cuts negative left/top edges to 0.
void MapRectToSheet(const DriverPdev* pdev, RECTL* prcl);
void MapRectToSheetUnclamped(const DriverPdev* pdev, RECTL* prcl);

// Top-left corner of N-up cell iCell (1-based; 0 stands for the last cell)
// in logical pixels.
void NupCellOffset(const DriverPdev* pdev, LONG iCell, POINTL* pptl);

// Fills a rectangle of a 24-bit band bitmap with white; right and bottom
// excluded, clipped to the bitmap. FALSE without a usable bitmap.
BOOL EraseBandRect(SURFOBJ* pso, const RECTL* prcl, ULONG iColor);

// Frame lines around the N-up cells, drawn into the black plane at the
// binding shift. pPlane: at least cy lines of cbLine bytes; cx, cy: the
// width in plane pixels and the lines that may be drawn; lPhase: where
// vertical lines start in their pattern. Nothing is drawn for a 1 x 1 grid,
// with frames off, or in a booklet or layout 2.
void DrawNupFrames(DriverPdev* pdev, BYTE* pPlane, LONG cbLine, LONG cx, LONG cy, LONG lPhase);
void DrawNupFrames2bpp(DriverPdev* pdev, BYTE* pPlane, LONG cbLine, LONG cx, LONG cy, LONG lPhase);
void DrawNupFramesDoubled(DriverPdev* pdev, BYTE* pPlane, LONG cbLine, LONG cx, LONG cy, LONG lPhase);
// The frames of DrawNupFrames2bpp (pixel value 3) on a two-bit banding
// sheet, whose raster line y is one-bit lines of cbLine bytes: its low bits
// at plane line 4y, its high bits at 4y + 1; cy counts raster lines.
void DrawNupFramesSplit2bpp(DriverPdev* pdev, BYTE* pPlane, LONG cbLine, LONG cx, LONG cy, LONG lPhase);

// A frame line pattern: up to six alternating ink/gap runs, in pixels or
// lines; cRuns 0 is solid.
struct FrameLinePattern {
  LONG aRun[6];
  LONG cRuns;
  LONG cPeriod;
};

// The pattern of a style; vertical lines in the doubled modes are twice as
// long in lines.
void FrameLinePatternFor(LONG lStyle, LONG lResolution, BOOL bDoubledLines, FrameLinePattern* pPattern);

// Line painters. Horizontal lines: pixels [x0, x1) of line y, the pattern
// counted in whole bytes from x0. Vertical lines: lines [y0, y1) at pixel
// x, the pattern starting at lPhase.
void FrameLineH1bpp(BYTE* pPlane, LONG cbLine, LONG y, LONG x0, LONG x1, const FrameLinePattern* pPattern);
void FrameLineH2bpp(BYTE* pPlane, LONG cbLine, LONG y, LONG x0, LONG x1, const FrameLinePattern* pPattern);
void FrameLineV1bpp(BYTE* pPlane, LONG cbLine, LONG x, LONG y0, LONG y1, const FrameLinePattern* pPattern,
                    LONG lPhase);
void FrameLineV2bpp(BYTE* pPlane, LONG cbLine, LONG x, LONG y0, LONG y1, const FrameLinePattern* pPattern,
                    LONG lPhase);
