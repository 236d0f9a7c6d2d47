// Application-side GDI on printer DCs: device contexts, documents and
// pages, drawing objects and drawing calls. Each page is recorded at
// EndPage and played into the printer driver.
#pragma once

#include <cstddef>

#include "platform/gdi_structs.h"
#include "platform/structs.h"
#include "platform/types.h"

typedef struct _DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;
  LPCWSTR lpszDatatype;
  DWORD fwType;
} DOCINFOW, *LPDOCINFOW;
// On 64-bit, 4 bytes of padding follow cbSize to align the first pointer and 4 more follow fwType,
// giving 40; on 32-bit the five 4-byte fields make 20 with no padding.
static_assert(sizeof(DOCINFOW) == PlatLayout(20, 40) && offsetof(DOCINFOW, lpszDocName) == PlatLayout(4, 8) &&
              offsetof(DOCINFOW, lpszDatatype) == PlatLayout(12, 24) &&
              offsetof(DOCINFOW, fwType) == PlatLayout(16, 32));

typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  // Pointer-sized because its meaning follows lbStyle: a hatch index for BS_HATCHED, but a bitmap
  // handle or a packed DIB for the pattern styles.
  ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;
static_assert(sizeof(LOGBRUSH) == PlatLayout(12, 16) && offsetof(LOGBRUSH, lbHatch) == 8);

// Negative, so it is nonzero: test the result of a document or page call with > 0 rather than for
// truth.
#define SP_ERROR (-1)

// Brush styles.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_DIBPATTERN 5
#define BS_DIBPATTERNPT 6

// Pen styles.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
// A pen style for ExtCreatePen packs four fields, each with its own mask. PS_GEOMETRIC |
// PS_JOIN_MITER | PS_ENDCAP_FLAT | PS_DASH is 0x00012201, and this mask takes PS_DASH, 1, back out
// of it.
#define PS_STYLE_MASK 0x0000000F
// Zero, like PS_JOIN_ROUND and PS_COSMETIC, so it cannot be found with a bit test; mask the field
// out and compare.
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

// Background modes, fill modes, text alignment, ExtTextOut options.
#define TRANSPARENT 1
#define OPAQUE 2
// The fill modes share the values 1 and 2 with the background modes, and both setters take a plain
// int, so the compiler does not notice a mix-up.
#define ALTERNATE 1
#define WINDING 2
#define TA_TOP 0
// Two bits, 16 and 8, the second being TA_BOTTOM alone; compare the value masked with 24 instead
// of testing for a nonzero result.
#define TA_BASELINE 24
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define ETO_GLYPH_INDEX 0x0010

#define DIB_RGB_COLORS 0

// Stock objects.
#define WHITE_BRUSH 0
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8

// GetDeviceCaps indices.
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define RASTERCAPS 38
#define LOGPIXELSX 88
#define LOGPIXELSY 90
// The physical figures describe the whole sheet, HORZRES and VERTRES the printable area. With a
// PHYSICALOFFSETX of 100, device x 0 lies 100 pixels in from the sheet's edge, so a position
// measured from the paper needs 100 subtracted.
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113

// Document events of the printer interface DLL.
#define DOCUMENTEVENT_FIRST 1
// Several names share a number: this one with DOCUMENTEVENT_FIRST, STARTDOC with STARTDOCPRE and
// ENDDOC with ENDDOCPRE. Using both names of a pair as case labels in one switch does not compile.
#define DOCUMENTEVENT_CREATEDCPRE 1
#define DOCUMENTEVENT_CREATEDCPOST 2
#define DOCUMENTEVENT_RESETDCPRE 3
#define DOCUMENTEVENT_RESETDCPOST 4
#define DOCUMENTEVENT_STARTDOC 5
#define DOCUMENTEVENT_STARTDOCPRE 5
#define DOCUMENTEVENT_STARTPAGE 6
#define DOCUMENTEVENT_ENDPAGE 7
#define DOCUMENTEVENT_ENDDOC 8
#define DOCUMENTEVENT_ENDDOCPRE 8
#define DOCUMENTEVENT_ABORTDOC 9
#define DOCUMENTEVENT_DELETEDC 10
#define DOCUMENTEVENT_ESCAPE 11
#define DOCUMENTEVENT_ENDDOCPOST 12
#define DOCUMENTEVENT_STARTDOCPOST 13
// Two above the highest event named here, 13, so a range test against it does not prove that a
// value is one of these events.
#define DOCUMENTEVENT_LAST 15

#define DOCUMENTEVENT_UNSUPPORTED 0
#define DOCUMENTEVENT_SUCCESS 1
// Nonzero like DOCUMENTEVENT_SUCCESS, so a handler's result has to be compared with the named
// values, not tested for truth.
#define DOCUMENTEVENT_FAILURE (-1)

typedef struct _DOCEVENT_CREATEDCPRE {
  LPWSTR pszDriver;
  LPWSTR pszDevice;
  DEVMODEW* pdm;
  BOOL bIC;
} DOCEVENT_CREATEDCPRE, *PDCEVENT_CREATEDCPRE;
static_assert(sizeof(DOCEVENT_CREATEDCPRE) == PlatLayout(16, 32) &&
              offsetof(DOCEVENT_CREATEDCPRE, bIC) == PlatLayout(12, 24));

// What pvIn and pvOut point to depends on iEsc; for DOCUMENTEVENT_CREATEDCPRE the input is a
// DOCEVENT_CREATEDCPRE. Check the event before casting either pointer.
typedef int(WINAPI* PFN_DrvDocumentEvent)(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn,
                                          ULONG cbOut, PVOID pvOut);

// The datatype of the jobs client GDI starts, unless the document asks for RAW.
#define GDI_EMF_DATATYPE u"NT EMF 1.008"

// ---- Device contexts and documents ------------------------------------------------

PLATAPI HDC WINAPI CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm);
// GDI accepts new settings between pages, not between StartPage and EndPage.
PLATAPI HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW* pdm);
PLATAPI BOOL WINAPI DeleteDC(HDC hdc);
PLATAPI int WINAPI GetDeviceCaps(HDC hdc, int index);
// A job runs StartDocW, then StartPage, drawing and EndPage for each page, then EndDoc. AbortDoc
// takes the place of EndDoc when the job is to be dropped.
PLATAPI int WINAPI StartDocW(HDC hdc, const DOCINFOW* pdi);
PLATAPI int WINAPI StartPage(HDC hdc);
PLATAPI int WINAPI EndPage(HDC hdc);
PLATAPI int WINAPI EndDoc(HDC hdc);
PLATAPI int WINAPI AbortDoc(HDC hdc);
PLATAPI int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput,
                             LPSTR lpOutData);
// Unlike ExtEscape this takes no output size, so the caller must know how much the escape writes
// and supply a buffer that large.
PLATAPI int WINAPI Escape(HDC hdc, int iEscape, int cjIn, LPCSTR pvIn, LPVOID pvOut);

// ---- Objects --------------------------------------------------------------------

PLATAPI HGDIOBJ WINAPI GetStockObject(int i);
// Returns the object it replaces. Keep that and select it back before deleting your own, because
// an object still selected into a DC must not be deleted.
PLATAPI HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
PLATAPI BOOL WINAPI DeleteObject(HGDIOBJ ho);
PLATAPI HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
PLATAPI HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle,
                                 const DWORD* pstyle);
PLATAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color);
PLATAPI HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color);
PLATAPI HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm);
// A packed DIB is one block of header, colour table and pixels. No length is passed, so the header
// alone tells how far the data reaches.
PLATAPI HBRUSH WINAPI CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage);
PLATAPI HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf);
// A bitmap of 1, 24 or 32 bits per pixel (rows padded to 16 bits, as DDBs are).
PLATAPI HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount,
                                    const void* lpBits);
// A memory DC: the source of BitBlt and MaskBlt once a bitmap is selected.
PLATAPI HDC WINAPI CreateCompatibleDC(HDC hdc);

// ---- State ----------------------------------------------------------------------

PLATAPI COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
PLATAPI COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
PLATAPI int WINAPI SetBkMode(HDC hdc, int mode);
PLATAPI int WINAPI SetPolyFillMode(HDC hdc, int mode);
PLATAPI UINT WINAPI SetTextAlign(HDC hdc, UINT align);
PLATAPI BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);

// ---- Drawing --------------------------------------------------------------------

PLATAPI BOOL WINAPI LineTo(HDC hdc, int x, int y);
// With the default pen the right and bottom edges are exclusive: 0, 0, 10, 10 covers pixels 0 to 9
// each way.
PLATAPI BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
PLATAPI int WINAPI FillRect(HDC hdc, const RECT* lprc, HBRUSH hbr);
PLATAPI BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt);
PLATAPI BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt);
// The first curve takes four points and each further one three, starting where the last ended, so
// cpt is 3n + 1: two curves need 7.
PLATAPI BOOL WINAPI PolyBezier(HDC hdc, const POINT* apt, DWORD cpt);
PLATAPI BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
PLATAPI BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString,
                                UINT c, const INT* lpDx);
PLATAPI BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
// Only the source's origin is given, so its size equals the destination's and nothing is scaled;
// StretchDIBits takes both sizes.
PLATAPI BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
PLATAPI BOOL WINAPI MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc,
                            int ySrc, HBITMAP hbmMask, int xMask, int yMask, DWORD rop);
PLATAPI int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc,
                                 int ySrc, int SrcWidth, int SrcHeight, const VOID* lpBits,
                                 const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop);
PLATAPI int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                                     UINT StartScan, UINT cLines, const VOID* lpvBits,
                                     const BITMAPINFO* lpbmi, UINT ColorUse);

#include "platform/wingdi_ui.h"
