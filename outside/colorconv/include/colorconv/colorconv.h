// The colour conversion module (VRDXCMSU.DLL): the entry points the rendering
// driver binds by name, the records it hands them, and the rules they keep.
//
// Transforms. CopyColorTransformMToH takes a transform block as the colour
// management module makes it, checks its internal consistency (the block
// carries its own size; the caller has checked that size against the bytes
// it holds) and returns a private, relocated copy, or NULL. Pixels are run
// through the block's stages exactly as the block's own evaluator runs them.
// A NULL transform is a normal input: C, M, Y = 255 - R, G, B and K is the
// smallest of the three. A valid block without tables (one empty stage)
// converts by the same rule.
//
// TranslateColors takes COLOR_RGB (16-bit channels, the high byte is the
// level) and gives COLOR_CMYK (7) or COLOR_5_CHANNEL (8; the same four
// channels through the same transform), each channel v * 0x101.
//
// Sources. A BITMAPINFOHEADER followed at biSize by its palette (1, 4, 8
// bits; biClrUsed entries, 0 meaning 2^bits) or, for BI_BITFIELDS, by its
// three masks (red, green, blue; all zero: 5-5-5 for 16 bits, 8-8-8 for 32).
// 24 bits are B, G, R; 32-bit BI_RGB is B, G, R, unused; 16-bit BI_RGB is
// 5-5-5. A mask channel narrower than 8 bits is widened by repeating its
// bits (5 bits abcde -> abcdeabc). Rows are DWORD-aligned, bottom-up for a
// positive biHeight, top-down for a negative one.
// biCompression COLORCONV_BI_DRIVER (0x10000) is a flag of the driver, not
// a format: the bits are read exactly as for BI_RGB at that biBitCount.
//
// Geometry. Rectangles are RECTL, right and bottom exclusive. The source
// rectangle must lie inside the bitmap. Output pixel x of the destination
// rectangle (width dw, source width sw) reads source column
// src.left + (2 (x - dst.left) + 1) sw / (2 dw), rows likewise (nearest
// neighbour at pixel centres); a rectangle given right to left or bottom to
// top mirrors the picture. Only pixels inside dst, the clip rectangle (NULL:
// all of dst) and the planes' width x lines are written; other bits of a
// byte that is written in part keep their value. A NULL plane pointer is
// skipped, and so is a plane whose screen has width or height 0, no matrix,
// a row stride below its width or (2 bits) no level table.
//
// Halftoning. Plane p (C, M, Y, K) uses screen p of the HalftoneSet. The
// threshold of output pixel (x, y) is the screen's entry at
//     ((phaseX + x - dst.left) mod W, (phaseY + y - dst.top) mod H),
// x and y in OutputPlaneSet coordinates, dst normalised to left <= right.
// 1 bit per pixel: ink (1, most significant bit first) where the threshold
// is below the level. 2 bits per pixel: the entry is a cell index c < n and
// the output is levelTable[level * n + c] & 3, four pixels a byte, the first
// in the top two bits.
//
// The gray form writes the K plane only: its level is 255 - Y with
// Y = (77 R + 151 G + 28 B) >> 8, or with a transform the K channel the
// transform gives for (Y, Y, Y).
//
// Result word of the bitmap functions: 0 on failure (nothing written);
// otherwise COLORCONV_OK and the COLORCONV_INK_* bits of the planes that
// received ink.
#pragma once

#include <cstddef>

#include "platform/windows.h"

#define COLORCONV_BI_DRIVER 0x10000

#define COLORCONV_OK 0x01
#define COLORCONV_INK_C 0x02
#define COLORCONV_INK_M 0x04
#define COLORCONV_INK_Y 0x08
#define COLORCONV_INK_K 0x10

// The destination planes.
struct OutputPlaneSet {
  DWORD cx;             // width in pixels
  DWORD cLines;         // lines
  DWORD cbLine;         // bytes per line
  DWORD cPlanes;        // 4: C, M, Y, K; 1: K only, through pPlane[3]
  DWORD cBitsPerPixel;  // 1 or 2
  DWORD dwPad;
  BYTE* pPlane[4];  // first line of C, M, Y, K
};
static_assert(sizeof(OutputPlaneSet) == 56);
static_assert(offsetof(OutputPlaneSet, cBitsPerPixel) == 16);
static_assert(offsetof(OutputPlaneSet, pPlane) == 24);

struct HalftoneScreen {
  DWORD cx;  // width W; 0: the screen takes no part
  DWORD cy;  // height H
  DWORD xPhase;
  DWORD yPhase;
  DWORD cbStride;  // row stride of the matrix
  DWORD dwReserved;
  BYTE* pMatrix;      // thresholds (1 bit) or cell indexes (2 bits)
  BYTE* pLevelTable;  // 256 rows of nLevels bytes, or NULL
  DWORD dwLevelBits;  // 8 with a level table, else 0
  DWORD nLevels;
};
static_assert(sizeof(HalftoneScreen) == 48);
static_assert(offsetof(HalftoneScreen, pMatrix) == 24);
static_assert(offsetof(HalftoneScreen, pLevelTable) == 32);
static_assert(offsetof(HalftoneScreen, nLevels) == 44);

struct HalftoneSet {
  DWORD dwKind;
  DWORD dwPad;
  HalftoneScreen screen[4];  // C, M, Y, K
};
static_assert(sizeof(HalftoneSet) == 200);
static_assert(offsetof(HalftoneSet, screen) == 8);

typedef HANDLE (*PFN_CopyColorTransformMToH)(const void* pBlock);
typedef HANDLE (*PFN_FreeColorTransform)(HANDLE hTransform);
typedef BOOL (*PFN_TranslateColors)(HANDLE hTransform, const COLOR* pIn, DWORD nColors, COLORTYPE ctIn,
                                    COLOR* pOut, COLORTYPE ctOut);
typedef DWORD (*PFN_TranslateStretchRGBBitmapToBinary)(HANDLE hTransform, const void* pBits,
                                                       const BITMAPINFOHEADER* pHeader, const RECTL* prclSrc,
                                                       const RECTL* prclDst, const OutputPlaneSet* pPlanes,
                                                       const RECTL* prclClip, const HalftoneSet* pScreens,
                                                       DWORD dwReserved);
typedef PFN_TranslateStretchRGBBitmapToBinary PFN_TranslateStretchRGBBitmapToGrayBinary;
typedef DWORD (*PFN_TranslateStretchRGBBitmapToBinarySC)(HANDLE hTransform, const void* pBits,
                                                         const BITMAPINFOHEADER* pHeader,
                                                         const RECTL* prclSrc, const RECTL* prclDst,
                                                         const OutputPlaneSet* pPlanes, const RECTL* prclClip,
                                                         const HalftoneSet* pScreens, DWORD dwReserved,
                                                         HMODULE hSuperColor);
// Unstretched forms: the whole bitmap into the planes at (0, 0).
typedef DWORD (*PFN_TranslateRGBBitmapToBinary)(HANDLE hTransform, const void* pBits,
                                                const BITMAPINFOHEADER* pHeader,
                                                const OutputPlaneSet* pPlanes, const HalftoneSet* pScreens);
typedef DWORD (*PFN_TranslateRGBBitmapToBinarySC)(HANDLE hTransform, const void* pBits,
                                                  const BITMAPINFOHEADER* pHeader,
                                                  const OutputPlaneSet* pPlanes, const HalftoneSet* pScreens,
                                                  HMODULE hSuperColor);
// Whole bitmap to C, M, Y, K bytes, four a pixel, rows packed and top-down.
typedef BOOL (*PFN_TranslateRGBBitmapBits)(HANDLE hTransform, const void* pBits,
                                           const BITMAPINFOHEADER* pHeader, BYTE* pOut);
typedef PFN_TranslateRGBBitmapBits PFN_TranslateRGBBitmapBitsToCMYK;
typedef BOOL (*PFN_TranslateRGBBitmapBitsSC)(HANDLE hTransform, const void* pBits,
                                             const BITMAPINFOHEADER* pHeader, BYTE* pOut,
                                             HMODULE hSuperColor);
