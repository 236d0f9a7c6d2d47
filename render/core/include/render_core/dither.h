// The dither matrix of monochrome solid-colour brushes: built once per
// device from a built-in ordered-dither pattern shaped by the job's
// darkness and contrast, answered to GDI through DrvDitherColor.
#pragma once

#include "platform/windows.h"

struct DriverPdev;

// A HalftonePattern is a byte record: width (16-bit, little-endian),
// height (16-bit), a 256-byte tone table, then width x height pattern
// values 1..255, row by row.
#define HALFTONE_PATTERN_HEADER 260u
#define HALFTONE_PATTERN_TONE_OFFSET 4u

// The two built-in patterns: 16 x 16 and 32 x 32, identity tone tables.
extern const BYTE g_HalftonePattern16[HALFTONE_PATTERN_HEADER + 16 * 16];
extern const BYTE g_HalftonePattern32[HALFTONE_PATTERN_HEADER + 32 * 32];

inline WORD HalftonePatternWidth(const BYTE* p) {
  return static_cast<WORD>(p[0] | (p[1] << 8));
}
inline WORD HalftonePatternHeight(const BYTE* p) {
  return static_cast<WORD>(p[2] | (p[3] << 8));
}
inline const BYTE* HalftonePatternTone(const BYTE* p) {
  return p + HALFTONE_PATTERN_TONE_OFFSET;
}
inline const BYTE* HalftonePatternValues(const BYTE* p) {
  return p + HALFTONE_PATTERN_HEADER;
}

// (Re)builds pdev->pDitherMatrix, cxDither and cyDither from
// pdev->pDitherPattern and the devmode's darkness and contrast. FALSE
// without a pattern or on an allocation failure.
BOOL BuildDitherMatrix(DriverPdev* pdev);

// Fills pOut (cxOut x cyOut) with the level 1..255 at which each pattern
// cell turns on, for darkness a and contrast b (0..255), through the tone
// table pTone (256 entries). Pattern sizlPattern = {W, H} with values
// pValues. dwTurn 0 keeps the pattern upright, 2 turns it by half a turn;
// fInvert mirrors the tone curve. FALSE on a bad argument.
BOOL BuildDitherThresholds(DWORD a, DWORD b, const BYTE* pTone, SIZEL sizlPattern, const BYTE* pValues,
                           SIZEL sizlOut, BYTE* pOut, BOOL fInvert, DWORD dwTurn);

// DrvDitherColor is declared in driver_entry.h.
