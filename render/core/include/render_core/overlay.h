// The overlay: a bitmap (a form, a logo) printed on every page. It comes
// from the override file "C:\_OVERLAY.BMP" when that exists, else from the
// DIB stored by DRVESC_SET_OVERLAY. Both are outside input and are checked
// before use; the checked bitmap is kept for the document, and its
// halftoned planes for as long as the transform, the screens and the
// placement they were made with stay the same.
#pragma once

#include "render_core/driver_pdev.h"

// Path of the override file.
#define OVERLAY_FILE_PATH TEXT("C:\\_OVERLAY.BMP")

// Where the parts of a checked DIB lie in the bytes it was checked in.
struct OverlayDibLayout {
  const BITMAPINFOHEADER* pHeader;  // unaligned in a file: read with memcpy
  DWORD cbHeader;                   // biSize
  const BYTE* pColors;              // palette entries or the three masks
  DWORD cbColors;
  const BYTE* pBits;
  DWORD cbBits;  // stride x lines
  LONG cx, cy;   // width, |height|
  WORD wBitCount;
  DWORD dwCompression;
};

// Checks a DIB of cb bytes (info header, palette or masks, bits): a header
// of 40 to 124 bytes, 1, 4, 8, 24 or 32 bits per pixel, BI_RGB (or
// BI_BITFIELDS at 32 bits), sides of 1 to 65535 pixels, at most 2^bits
// palette entries, and every part inside the cb bytes.
BOOL CheckOverlayDib(const BYTE* pDib, SIZE_T cb, OverlayDibLayout* pLayout);

// The same for a BMP file of cb bytes: "BM", then the DIB, the bits at the
// file header's offset, which lies past the palette.
BOOL CheckOverlayFile(const BYTE* pFile, SIZE_T cb, OverlayDibLayout* pLayout);

// A checked DIB in one new global block laid out plainly: a 40-byte header
// (biClrUsed 0, biSizeImage the bits' size, biPlanes 1), a palette of all
// 2^bits entries for 1 to 8 bits (entries the source lacks are black) or
// the three masks at 32-bit BI_BITFIELDS, then the bits. NULL without memory.
BYTE* MakePlainOverlayDib(const OverlayDibLayout* pLayout);

// Reads and checks a BMP file; its plain DIB or NULL when the file is
// missing, unreadable or refused.
BYTE* LoadOverlayFile(LPCWSTR pszPath);

// The bits of a plain DIB turned by 180 degrees (pixel (x, y) goes to
// (w - 1 - x, h - 1 - y)), rows of the DIB's own stride, in a new global
// block; NULL without memory.
BYTE* TurnOverlay180(const BITMAPINFOHEADER* pHeader, const BYTE* pBits);

// The overlay's part in the band of sheet lines [first, end) ORed into the
// four targets (C, M, Y, K; NULL targets are skipped), whose first line is
// sheet line first; line numbers count raster lines (before the doubling of
// the fine and 300-doubled modes), the width limit counts output pixels.
// Two-bit targets hold lines of two-bit pixels in the plane mode; in the
// banding mode sheet line y is target lines 4y (low bits) and 4y + 1 (high
// bits) of one-bit pixels. FALSE when there is no overlay.
BOOL OverlayBand(DriverPdev* pdev, LONG yFirst, LONG yEnd, LONG cxLimit, BYTE* const apTarget[4]);

// The same for whole planes: lines [top, bottom) of the rectangle (raster
// lines) are in the targets from their first line, its right edge (raster
// pixels) limits the width.
BOOL OverlayPage(DriverPdev* pdev, const RECTL* prclPage, BYTE* const apTarget[4]);

// Drops the kept overlay bitmap and planes; the next band or page reads the
// override file or the stored DIB again. Called when a document starts or
// ends, when a new DIB is stored and when the device goes.
void ReleaseOverlay(DriverPdev* pdev);

// Drops only the kept planes (transforms or screens made again).
void ForgetOverlayPlanes(DriverPdev* pdev);
