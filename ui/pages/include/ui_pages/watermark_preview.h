// The watermark preview control: its messages, its state block and the
// placing of a watermark on the miniature page.
#pragma once

#include "platform/windows.h"

#define WMKM_SETPAGESIZE 0x1107
#define WMKM_SETOFFSET 0x1108
#define WMKM_SETLOGFONT 0x1109
#define WMKM_SETANGLE 0x110A
#define WMKM_SETSIZE 0x110B
#define WMKM_SETCOLORINDEX 0x110C
#define WMKM_SETCOLOR 0x110D
#define WMKM_REALIZEPALETTE 0x110E
#define WMKM_SETTEXT 0x110F
#define WMKM_SETKIND 0x1123
#define WMKM_SETPAPEREXTENT 0x1124
#define WMKM_SETMODELEXTENT 0x1125
#define WMKM_SETSTYLE 0x1127

#define WATERMARK_TEXT_CCH 64
#define WATERMARK_TILED 7

// State block of a watermark preview (zero at creation).
struct WatermarkPreviewState {
  SHORT pageWidth, pageHeight;
  SHORT offsetX, offsetY;
  WORD textSize;
  WORD angle;  // degrees counter-clockwise
  COLORREF textColor;
  HPALETTE hPalette;
  LOGFONTW logFont;
  WCHAR text[WATERMARK_TEXT_CCH];
  SHORT position;  // 0-6 placed, 7 tiled, other values centred
  SHORT paperMarginX, paperMarginY;
  SHORT modelMarginX, modelMarginY;
  SHORT frameStyle;  // 0 none, 1 circle, 2 box, 3 double box
};

// Where one watermark lands, in client pixels.
struct WatermarkPlacement {
  RECT page;     // the miniature page
  RECT placing;  // the placing box (text box, diagonal square or frame)
  RECT textBox;  // the turned text's bounding box
  POINT start;   // the text's bottom-left reference point
  int textWidth, textHeight;
  int ratio;  // page units x 100 per pixel
};

// The page of a state in a client rectangle; FALSE while it has no size or
// the control is too small to hold one.
BOOL PlaceWatermarkPage(const WatermarkPreviewState* s, const RECT* client, WatermarkPlacement* out);
// The placing box and start point of text of the measured size (w, h)
// on an already placed page.
void PlaceWatermarkText(const WatermarkPreviewState* s, int w, int h, WatermarkPlacement* p);
// The whole paint onto a DC.
void PaintWatermarkPreview(HDC hdc, WatermarkPreviewState* s, const RECT* client);
