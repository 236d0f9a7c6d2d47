// GDI for user interfaces: drawing with real pixels on memory DCs (and the
// window DCs of the window manager), raster operations, regions, palettes,
// DIB sections, text on the screen and the installed font families.
#pragma once

#include "platform/gdi_structs.h"
#include "platform/structs.h"
#include "platform/types.h"

// Mix modes (R2_*) and raster operations (SRCCOPY, ...) are in gdi_structs.h.

// Regions.
#ifndef ERROR
#define ERROR 0
#endif
// An empty region is a success with the value 1, and failure is 0. Testing a region call's result
// for truth therefore detects errors, not emptiness.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
// Keeps the part of the first source that is outside the second, so the order of the sources
// matters; RGN_COPY uses the first source only.
#define RGN_DIFF 4
#define RGN_COPY 5

// Palettes and colours.
#define PALETTEINDEX(i) ((COLORREF)(0x01000000 | (DWORD)(WORD)(i)))
#define PALETTERGB(r, g, b) (0x02000000 | RGB(r, g, b))
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04
#define DEFAULT_PALETTE 15
#define CLR_INVALID 0xFFFFFFFF
#define GDI_ERROR 0xFFFFFFFFL

typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;
typedef struct tagLOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  // Declared with one entry but used as palNumEntries of them, so allocate for the rest: 256
  // entries take 8 + 255 * 4 = 1028 bytes.
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *PLOGPALETTE, *LPLOGPALETTE;
static_assert(sizeof(PALETTEENTRY) == 4 && sizeof(LOGPALETTE) == 8);

// Objects read back with GetObjectW.
typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  // The step from one row to the next, padding included. Three 24-bit pixels fill 9 bytes, which
  // becomes 10 with rows padded to 16 bits and 12 with the 32-bit padding of DIBs; stepping by
  // width alone would skew the image.
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;
static_assert(sizeof(BITMAP) == PlatLayout(24, 32) && offsetof(BITMAP, bmBits) == PlatLayout(20, 24));
typedef struct tagDIBSECTION {
  // Comes first, so the record starts with a complete BITMAP and a reader that wants just that
  // part can ignore the rest.
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
} DIBSECTION, *LPDIBSECTION, *PDIBSECTION;
// On 64-bit the fields up to dsBitfields end at 32 + 40 + 12 = 84, and the handle moves to 88 for
// alignment; dsOffset ends at 100, rounded up to 104. On 32-bit nothing is padded.
static_assert(sizeof(DIBSECTION) == PlatLayout(84, 104) &&
              offsetof(DIBSECTION, dshSection) == PlatLayout(76, 88));
typedef struct tagLOGPEN {
  UINT lopnStyle;
  // Only x holds the pen's width; GDI does not use y.
  POINT lopnWidth;
  COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;
static_assert(sizeof(LOGPEN) == 16);

// Text metrics and the font families a machine has.
typedef struct tagTEXTMETRICW {
  // The sum of tmAscent and tmDescent. Line spacing adds tmExternalLeading, which lies outside
  // this height.
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  // The lowest bit is set for a variable-pitch font, the reverse of what FIXED_PITCH, also 1,
  // means in a LOGFONTW.
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICW, *PTEXTMETRICW, *LPTEXTMETRICW;
// Eleven LONGs, four WCHARs and five BYTEs make 44 + 8 + 5 = 57, rounded up to 60 by the 4-byte
// alignment.
static_assert(sizeof(TEXTMETRICW) == 60 && offsetof(TEXTMETRICW, tmCharSet) == 56);
// Repeats the fields of TEXTMETRICW in the same order, so a pointer to it can be read as one; the
// additional fields start at offset 60.
typedef struct tagNEWTEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
} NEWTEXTMETRICW;
typedef struct tagFONTSIGNATURE {
  DWORD fsUsb[4];
  DWORD fsCsb[2];
} FONTSIGNATURE;
typedef struct tagNEWTEXTMETRICEXW {
  NEWTEXTMETRICW ntmTm;
  FONTSIGNATURE ntmFontSig;
} NEWTEXTMETRICEXW;
typedef struct tagENUMLOGFONTEXW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[64];
  WCHAR elfStyle[32];
  WCHAR elfScript[32];
} ENUMLOGFONTEXW, *LPENUMLOGFONTEXW;
static_assert(sizeof(NEWTEXTMETRICW) == 76 && sizeof(NEWTEXTMETRICEXW) == 100 &&
              sizeof(ENUMLOGFONTEXW) == 348);
// Returning 0 stops the enumeration and nonzero continues it. The first pointer is the front of an
// ENUMLOGFONTEXW; the second is the front of a NEWTEXTMETRICEXW only when the DWORD has
// TRUETYPE_FONTTYPE set, so test that before casting.
typedef int(CALLBACK* FONTENUMPROCW)(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM);

#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004
#define SHIFTJIS_CHARSET 128
#define OEM_CHARSET 255
#define FF_DONTCARE (0 << 4)
// Families occupy the high four bits and pitches the low ones, so the two combine: FF_SWISS |
// VARIABLE_PITCH is 0x22.
#define FF_ROMAN (1 << 4)
#define FF_SWISS (2 << 4)
#define FF_MODERN (3 << 4)
#define FF_DECORATIVE (5 << 4)
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FW_NORMAL 400
#define FW_BOLD 700
#define TA_LEFT 0
#define TA_RIGHT 2
// Contains the bit of TA_RIGHT, so a plain test for TA_RIGHT also matches centred text; compare
// the value masked with 6.
#define TA_CENTER 6
#define TA_BOTTOM 8

// DIB sections.
#define DIB_PAL_COLORS 1

// Screen capabilities (GetDeviceCaps of a memory or window DC).
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define RC_BITBLT 0x0001
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_STRETCHDIB 0x2000

PLATAPI int WINAPI SetROP2(HDC hdc, int rop2);
PLATAPI int WINAPI GetROP2(HDC hdc);
PLATAPI COLORREF WINAPI GetPixel(HDC hdc, int x, int y);
PLATAPI COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
PLATAPI BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
PLATAPI BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                               int ySrc, int wSrc, int hSrc, DWORD rop);
PLATAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
// On success *ppvBits points at pixels that belong to the bitmap: they go away with DeleteObject
// and must not be freed separately.
PLATAPI HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits,
                                        HANDLE hSection, DWORD offset);
// The DC still has this object selected, so it is borrowed: do not delete it while it is in use
// there.
PLATAPI HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);
// The object's logical record: LOGFONTW, LOGPEN, LOGBRUSH, BITMAP (DIBSECTION
// for a DIB section when c allows), or a palette's entry count (WORD).
PLATAPI int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv);
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8

PLATAPI HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom);
PLATAPI HRGN WINAPI CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode);
// hrgnDst must already be a valid region, for instance from CreateRectRgn, because its contents
// are replaced and no new handle is returned.
PLATAPI int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
PLATAPI BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);
PLATAPI BOOL WINAPI FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h);
PLATAPI BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y);
PLATAPI int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc);
PLATAPI int WINAPI OffsetRgn(HRGN hrgn, int x, int y);

PLATAPI HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal);
// Palettes have their own selection call because SelectObject does not take them. Selecting only
// attaches the palette; RealizePalette then maps its entries to the display.
PLATAPI HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd);
PLATAPI UINT WINAPI RealizePalette(HDC hdc);
PLATAPI UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries);
PLATAPI UINT WINAPI SetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries,
                                      const PALETTEENTRY* pPalEntries);
PLATAPI UINT WINAPI GetNearestPaletteIndex(HPALETTE h, COLORREF color);
// The system palette of a palette display (0 on a true-colour one) and the
// colour the display shows for a requested one.
PLATAPI UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries);
PLATAPI COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color);

PLATAPI int WINAPI EnumFontFamiliesExW(HDC hdc, LPLOGFONTW lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam,
                                       DWORD dwFlags);
PLATAPI BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl);
PLATAPI BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm);
