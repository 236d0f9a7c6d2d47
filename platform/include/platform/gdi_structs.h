// Graphics structures and constants shared by client GDI and the driver
// interface: logical fonts, colour adjustment, raster operations, mixes,
// stretch modes, printer escapes, device technologies and ICM colours.
#pragma once

#include <cstddef>

#include "platform/structs.h"
#include "platform/types.h"

// Counts WCHARs including the terminator, so a face name holds at most 31 characters. The array
// takes 64 bytes at the end of LOGFONTW.
#define LF_FACESIZE 32

typedef struct tagLOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, *PLOGFONTW, *LPLOGFONTW;
// Five 4-byte LONGs fill 20 bytes, so lfCharSet, the fourth BYTE, sits at 23. Eight BYTEs end at
// 28, and 28 + 64 gives 92. A LONG of 8 bytes would break this layout.
static_assert(sizeof(LOGFONTW) == 92 && offsetof(LOGFONTW, lfCharSet) == 23 &&
              offsetof(LOGFONTW, lfFaceName) == 28);

#define ANSI_CHARSET 0
// Not zero: a LOGFONTW cleared to zeros asks for ANSI_CHARSET instead.
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2

typedef struct tagCOLORADJUSTMENT {
  WORD caSize;
  WORD caFlags;
  WORD caIlluminantIndex;
  WORD caRedGamma;
  WORD caGreenGamma;
  WORD caBlueGamma;
  WORD caReferenceBlack;
  WORD caReferenceWhite;
  SHORT caContrast;
  SHORT caBrightness;
  SHORT caColorfulness;
  SHORT caRedGreenTint;
} COLORADJUSTMENT, *PCOLORADJUSTMENT, *LPCOLORADJUSTMENT;
// Eight WORDs come to 16 bytes before the signed fields, and four SHORTs bring it to 24.
static_assert(sizeof(COLORADJUSTMENT) == 24 && offsetof(COLORADJUSTMENT, caContrast) == 16);

#define CA_NEGATIVE 0x0001
#define CA_LOG_FILTER 0x0002

// Stretch modes.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
// The STRETCH_ names are aliases with equal values, so a switch cannot have a case for both
// spellings.
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

// Binary raster operations (mixes): bit (2 * P + D) of (code - 1) is the
// result for pen bit P over destination bit D.
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
// 13 - 1 = 12 = 1100b: bits 2 and 3 are set, so the result is 1 exactly where P is 1, whatever D
// is.
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16
#define R2_LAST 16

// Ternary raster operations: the high word's low byte is the truth table
// over pattern (0xF0), source (0xCC) and destination (0xAA).
#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
// Source and not destination: 0xCC & 0x55 = 0x44.
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
// Pattern, inverted source and destination joined by OR: 0xF0 | 0x33 | 0xAA = 0xFB.
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
// Moves the background's truth table into the top byte and drops its low word. MAKEROP4(SRCCOPY,
// PATCOPY) gives 0xF0CC0020. The foreground is not masked, so its top byte must be zero.
#define MAKEROP4(fore, back) ((DWORD)((((back) << 8) & 0xFF000000u) | (fore)))

// Printer escapes.
#define NEWFRAME 1
#define ABORTDOC 2
#define NEXTBAND 3
#define QUERYESCSUPPORT 8
#define SETCOPYCOUNT 17
#define PASSTHROUGH 19

// Device technologies.
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define DT_RASCAMERA 3
#define DT_CHARSTREAM 4
#define DT_METAFILE 5
#define DT_DISPFILE 6

// ICM colours.
#define MAX_COLOR_CHANNELS 8

typedef struct tagGRAYCOLOR {
  WORD gray;
} GRAYCOLOR;
typedef struct tagRGBCOLOR {
  WORD red;
  WORD green;
  WORD blue;
} RGBCOLOR;
typedef struct tagCMYKCOLOR {
  WORD cyan;
  WORD magenta;
  WORD yellow;
  WORD black;
} CMYKCOLOR;
typedef struct tagXYZCOLOR {
  WORD X;
  WORD Y;
  WORD Z;
} XYZCOLOR;
typedef struct tagYxyCOLOR {
  WORD Y;
  WORD x;
  WORD y;
} YxyCOLOR;
typedef struct tagLabCOLOR {
  WORD L;
  WORD a;
  WORD b;
} LabCOLOR;
typedef struct tagGENERIC3CHANNEL {
  WORD ch1;
  WORD ch2;
  WORD ch3;
} GENERIC3CHANNEL;
typedef struct tagNAMEDCOLOR {
  DWORD dwIndex;
} NAMEDCOLOR;
typedef struct tagHiFiCOLOR {
  BYTE channel[MAX_COLOR_CHANNELS];
} HiFiCOLOR;

// The union does not record which member is in use; a COLORTYPE has to travel beside it.
typedef union tagCOLOR {
  GRAYCOLOR gray;
  RGBCOLOR rgb;
  CMYKCOLOR cmyk;
  XYZCOLOR XYZ;
  YxyCOLOR Yxy;
  LabCOLOR Lab;
  GENERIC3CHANNEL gen3ch;
  NAMEDCOLOR named;
  HiFiCOLOR hifi;
  // The pointer sets the union's alignment, and with 8-byte pointers its padding raises the size
  // from 8 to 16.
  struct {
    DWORD reserved1;
    VOID* reserved2;
  };
} COLOR, *PCOLOR, *LPCOLOR;
static_assert(sizeof(COLOR) == PlatLayout(8, 16) && alignof(COLOR) == PlatLayout(4, 8));

// Numbering starts at 1, and the order differs from the union's: COLOR_CMYK follows
// COLOR_3_CHANNEL.
typedef enum {
  COLOR_GRAY = 1,
  COLOR_RGB,
  COLOR_XYZ,
  COLOR_Yxy,
  COLOR_Lab,
  COLOR_3_CHANNEL,
  COLOR_CMYK,
  COLOR_5_CHANNEL,
  COLOR_6_CHANNEL,
  COLOR_7_CHANNEL,
  COLOR_8_CHANNEL,
  COLOR_NAMED,
} COLORTYPE,
    *PCOLORTYPE, *LPCOLORTYPE;
static_assert(COLOR_RGB == 2 && COLOR_CMYK == 7 && COLOR_NAMED == 12);
