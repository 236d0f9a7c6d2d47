// The layout preview control: its state block, the N-up, booklet and poster
// pictures it paints, and the marks the three pictures share (frame, order
// arrow, page pictures of the picture module, the whole-degree sine table).
#pragma once

#include "platform/windows.h"

// State block of a layout preview (zero at creation). Lengths in 0.1 mm.
struct LayoutPreviewState {
  SHORT paperWidth, paperHeight;
  SHORT orientation;  // 1 portrait, 2 landscape
  SHORT maxSheetWidth, maxSheetHeight;
  WORD nupCode;  // <256 pages per sheet; else high byte columns, low byte rows
  LONG showPageBorders;
  SHORT paperKind;
  SHORT pageOrder;  // 0 default, 1 LRLR, 2 LLRR, 3 RLRL, 4 RRLL
  SHORT duplexMode;
  SHORT bindingEdge;  // 0 none, 1 left, 2 top, 3 right, 4 bottom
  SHORT bindingMargin;
  SHORT layoutType;  // 0 N-up, 1 booklet, 2 poster
  SHORT outputWidth, outputHeight;
  SHORT punchCode;
  SHORT stapleCorner;  // 0 none, 1 top-left, 2 top-right, 3 bottom-right, 4 bottom-left
  SHORT posterPages;   // 2, 4, 9, -1 custom grid
  SHORT posterColumns, posterRows;
  LONG registrationMarks;
  LONG overlapStrips;
  SHORT overlapWidth;
  SHORT posterMode;
  SHORT rightToLeft;
  SHORT bookletTwoUp;
  HMODULE pictureModule;
  LONG colorPictures;
  LONG signatureSheets;  // -1 none
};

// Commands of the developer popup menu.
#define LPV_CMD_ORDER_FIRST 10
#define LPV_CMD_ORDER_LAST 14
#define LPV_CMD_BORDER 20
#define LPV_CMD_DUPLEX_FIRST 30
#define LPV_CMD_DUPLEX_LAST 32
#define LPV_CMD_BINDING_FIRST 40
#define LPV_CMD_BINDING_LAST 44
#define LPV_CMD_NUP_FIRST 60
#define LPV_CMD_GRID_LAST 71

#define LPV_ARROW_COLOR RGB(0x40, 0x80, 0x80)
#define LPV_LIGHT_GRAY RGB(0xC0, 0xC0, 0xC0)

// Page pictures of the picture module.
#define LPV_BMP_FIRST_COLOR 340
#define LPV_BMP_FIRST_MONO 350
#define LPV_BMP_LATER_COLOR 360
#define LPV_BMP_LATER_MONO 370

// The four one-pixel pens of a paint.
struct PreviewPens {
  HPEN black, highlight, shadow, face;
};

// One row of the N-up look-up.
struct NupLayout {
  int pages;
  BOOL turned;
  int columns, rows;
};

// The row of a pages-per-sheet code and orientation, or a grid code's row.
// A pair outside the table is shown as one page.
NupLayout LookupNupLayout(WORD nupCode, int orientation);
// Page number of the cell at column c, row r.
int NupPageNumber(const NupLayout& layout, int order, int c, int r);

// sin(degrees) x 10000 for 0..90, rounded; cosines are read at 90 - angle.
int SineOfDegree(int degrees);
// The booklet's raise: the smallest whole degree whose sine x 10000 is at
// least along x 720000 / (across x 141); 90 when none is.
int BookletRaiseAngle(int along, int across);

// The sunken frame along the client rectangle.
void DrawPreviewFrame(HDC hdc, const RECT* rc, const PreviewPens* pens);
// Bitmap `id` of module stretched into the rectangle (COLORONCOLOR); FALSE
// when the module has no such picture or its header does not hold.
BOOL DrawModulePicture(HDC hdc, HMODULE module, UINT id, int x, int y, int cx, int cy, DWORD rop);
// The teal path through the points with a dot at its start and a head at
// its end pointing along (dx, dy), one of the four axis directions.
void DrawOrderArrow(HDC hdc, const POINT* path, int count, int dx, int dy);

void DrawNupPicture(HDC hdc, HWND hwnd, const LayoutPreviewState* s, const RECT* rc, const PreviewPens* pens);
void DrawBookletPicture(HDC hdc, const LayoutPreviewState* s, const RECT* rc, const PreviewPens* pens);
void DrawPosterPicture(HDC hdc, const LayoutPreviewState* s, const RECT* rc, const PreviewPens* pens);
// The whole paint of a state onto a DC (frame and picture).
void PaintLayoutPreview(HDC hdc, HWND hwnd, const LayoutPreviewState* s, const RECT* rc);
