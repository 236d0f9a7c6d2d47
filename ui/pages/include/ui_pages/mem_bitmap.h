// The bitmap control: a picture from a bitmap resource, an optional
// caption, push-button behaviour and a colour adjustment of the picture's
// colour table. Also the resource-DIB reading and the transparent drawing
// the region control shares.
#pragma once

#include <vector>

#include "platform/windows.h"

// Private messages.
#define MBM_SETBITMAP (WM_USER + 1)
#define MBM_GETBITMAPID (WM_USER + 2)
#define MBM_SETVALUE (WM_USER + 3)
#define MBM_GETVALUE (WM_USER + 4)
#define MBM_ISPICTURE (WM_USER + 5)
#define MBM_SETVALUE2 (WM_USER + 7)
#define MBM_SETCOLORADJUST (WM_USER + 8)

// Style bits.
#define MBS_VMASK 0x0003
#define MBS_TOP 0x0001
#define MBS_VCENTER 0x0002
#define MBS_BOTTOM 0x0003
#define MBS_HMASK 0x000C
#define MBS_LEFT 0x0004
#define MBS_HCENTER 0x0008
#define MBS_RIGHT 0x000C
#define MBS_CAPTION_ROW_MASK 0x0030
#define MBS_CAPTION_ABOVE 0x0010
#define MBS_CAPTION_LEVEL 0x0020
#define MBS_CAPTION_BELOW 0x0030
#define MBS_CAPTION_COLUMN_MASK 0x00C0
#define MBS_CAPTION_LEFT 0x0040
#define MBS_CAPTION_CENTER 0x0080
#define MBS_CAPTION_RIGHT 0x00C0
#define MBS_PUSHBUTTON 0x0100
#define MBS_BUTTONFRAME 0x0200
#define MBS_OUTERFRAME 0x0400
#define MBS_FOCUSRECT 0x0800
#define MBS_SELECTEDLOOK 0x2000
#define MBS_COLORADJUST 0x4000
#define MBS_OPAQUE 0x8000

// lParam of the click notification.
#define MBN_CLICKED 2
// The transparent colour of the pictures.
#define PICTURE_TRANSPARENT_KEY RGB(255, 0, 255)
#define MBM_CAPTION_CCH 64

struct ColorAdjustRecord {
  SHORT brightnessRed, brightnessGreen, brightnessBlue;  // -255..255
  SHORT contrastRed, contrastGreen, contrastBlue;        // -128..128
  SHORT saturation;                                      // added to the saturation percentage
};
static_assert(sizeof(ColorAdjustRecord) == 14);

struct BitmapControlState {
  HANDLE hBitmap;  // resource data, or the plain value given without a module
  DWORD style;
  INT value;
  INT disabled;
  INT focused;
  INT pressed;
  INT tracking;
  RECT hitRect;
  INT sourceX, sourceY, visibleWidth, visibleHeight;
  INT pictureX, pictureY, pictureHeight, pictureWidth;
  RECT buttonRect;
  RECT outerRect;
  RECT captionClip;
  RECT focusRect;
  INT captionX, captionY;
  HMODULE hModule;
  LPARAM bitmapParam;
  HPALETTE hPalette;
  ColorAdjustRecord colorAdjust;
  void* hTheme;
  INT hover;
  DWORD resourceSize;  // bytes of the resource behind hBitmap
};

// A bitmap resource as read: the header's size and depth, the colour table
// (only up to 8 bits per pixel) and the bits.
struct ResourceDib {
  LONG width = 0, height = 0;  // height positive
  bool topDown = false;
  WORD bitCount = 0;
  DWORD compression = 0;
  DWORD masks[3] = {};  // red, green, blue masks of 16 and 32 bits per pixel
  const RGBQUAD* colors = nullptr;
  UINT colorCount = 0;
  const BYTE* bits = nullptr;
  LONG stride = 0;
};

// Reads a packed DIB of size bytes: FALSE for a header that is short,
// unknown, compressed other than bit fields, or whose table or bits run
// past the end.
BOOL ReadResourceDib(const void* data, DWORD size, ResourceDib* out);
// The picture in 0x00BBGGRR pixels, top row first; colors (colorCount
// entries) replace the DIB's own table when given.
BOOL DecodeResourceDib(const ResourceDib& dib, const PALETTEENTRY* colors, UINT colorCount,
                       std::vector<COLORREF>* pixels);

// A picture ready to draw from: a memory DC holding a bitmap of the
// pixels, and what the transparent draw needs.
struct PictureSource {
  LONG cx = 0, cy = 0;
  bool monochrome = false;  // one bit per pixel: drawn opaque
  std::vector<COLORREF> pixels;
};
// Loads the resource of a module (RT_BITMAP, id); FALSE when missing.
BOOL LoadPictureResource(HMODULE hModule, UINT id, HGLOBAL* phData, DWORD* pcb);
// The picture of a resource with the palette's entries as its colour table.
BOOL BuildPicture(const void* data, DWORD size, HPALETTE hPalette, PictureSource* out);
// The picture of a bitmap object (GetObjectW must know it).
BOOL BuildPictureFromObject(HBITMAP hbm, PictureSource* out);
// Draws (sx, sy, sw, sh) of the picture stretched onto (x, y, w, h): magenta
// transparent unless opaque; disabled draws it embossed.
void DrawPicture(HDC hdc, const PictureSource& pic, int x, int y, int w, int h, int sx, int sy, int sw,
                 int sh, bool opaque, bool disabled);
// Combines the picture once more with a raster operation.
void BlendPicture(HDC hdc, const PictureSource& pic, int x, int y, int w, int h, int sx, int sy, int sw,
                  int sh, DWORD rop);

// The palette of a DIB's colour table, adjusted when adjust is given; NULL
// for a DIB without a table.
HPALETTE BuildPictureTable(const void* data, DWORD size, const ColorAdjustRecord* adjust);
// One channel's factor and offset (hundredths) for a brightness and
// contrast; the adjusted value of v.
void ChannelFactors(int brightness, int contrast, int* factor, int* offset);
BYTE AdjustChannel(BYTE v, int factor, int offset);
// One colour of the table through the adjustment.
void AdjustColor(const ColorAdjustRecord& adjust, BYTE* r, BYTE* g, BYTE* b);

DLLEXPORT LRESULT CALLBACK MemBmpWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
