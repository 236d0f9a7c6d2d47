// Halftone screens: the built-in screen sets, their selection by resolution
// mode, and the owned, tone-mapped, turned copies the device keeps in
// htColor, htColorTurned, htMono and htMonoTurned. A HalftoneSet and its
// screens are laid out as the colour module reads them (colorconv.h).
#pragma once

#include <cstdint>

#include "colorconv/colorconv.h"
#include "platform/windows.h"

struct DriverPdev;

// Tone-table argument meaning "no tone table, but shift every threshold
// t to t - 1" (the untoned form of the remap). Only compared, never read.
#define HT_TONE_SHIFT_ONLY (reinterpret_cast<const BYTE*>(~static_cast<uintptr_t>(0)))

// Level tables: 256 rows of nLevels bytes, each 0..3.
#define HT_LEVEL_TABLE_ROWS 256u

// The built-in screen sets (matrices and level tables point into constant
// data and must never be written or freed). Each set's width-factor table
// holds eight values: screen widths per brush-tile row for C, M, Y, K, then
// the same four again.
extern const HalftoneSet g_htsColor300, g_htsColor2bpp, g_htsColorFine, g_htsColorDefault;
extern const HalftoneSet g_htsColor1200TwoBit;
extern const HalftoneSet g_htsMono300, g_htsMono2bpp, g_htsMonoFine, g_htsMonoDefault;
extern const HalftoneSet g_htsMono1200TwoBit;
extern const DWORD g_adwColor300WidthFactors[8], g_adwColor2bppWidthFactors[8];
extern const DWORD g_adwColorFineWidthFactors[8], g_adwColorDefaultWidthFactors[8];
extern const DWORD g_adwMono300WidthFactors[8], g_adwMono2bppWidthFactors[8];
extern const DWORD g_adwMonoFineWidthFactors[8], g_adwMonoDefaultWidthFactors[8];

// The colour screen set for the device's resolution mode (wResolution,
// wResMode); stores its width factors in pColorWidthFactors. 300 dpi not
// doubled: 300 set; 600 or 1200 dpi with two bits: the two-bit set of that
// resolution; 600 fine: fine set; else the default set.
const HalftoneSet* SelectHalftoneScreens(DriverPdev* pdev);
// Likewise for mono; stores pMonoWidthFactors.
const HalftoneSet* SelectMonoHalftoneScreens(DriverPdev* pdev);

// True when the set's screens are two-bit (they carry level tables).
bool HalftoneSetIsTwoBit(const HalftoneSet* pSet);

// One-bit form. Makes pDst a set of owned copies of pSrc's screens, turned
// by dwTurn (0..3, quarter turns) against a plane cxPlane wide and
// cPageLines high, with each threshold remapped through pToneTable (four
// 256-entry curves, C, M, Y, K), HT_TONE_SHIFT_ONLY or NULL (left as is).
// pDst's old contents are not freed. FALSE (pDst left empty) on a bad turn
// code or an allocation failure.
BOOL BuildHalftoneMatrices(HalftoneSet* pDst, const HalftoneSet* pSrc, const BYTE* pToneTable, DWORD dwTurn,
                           DWORD cxPlane, DWORD cPageLines);

// Two-bit form: the same turned copies of the cell-index matrices; each
// level table is copied with its rows re-picked through the tone curve
// (row i := source row curve[i]); NULL or HT_TONE_SHIFT_ONLY copy it as is.
// Sets pdev->n2bppScreens to 3 on success.
BOOL CopyHalftoneSet(DriverPdev* pdev, const HalftoneSet* pSrc, HalftoneSet* pDst, const BYTE* pToneTable,
                     DWORD dwTurn, DWORD cxPlane, DWORD cPageLines);

// Frees each screen's matrix and level table and nulls the pointers.
void FreeHalftoneMatrices(HalftoneSet* pSet);

// Sets every used screen's phase to (x mod W, y mod H), floor modulo.
void SetHalftonePhase(HalftoneSet* pSet, LONG x, LONG y);

// Floor modulo: the result lies in 0..m-1 for any a (m > 0).
inline DWORD FloorMod(LONG a, DWORD m) {
  const int64_t r = static_cast<int64_t>(a) % static_cast<int64_t>(m);
  return static_cast<DWORD>(r < 0 ? r + m : r);
}

// BuildFourHalftoneSets(DriverPdev*, const BYTE* toneTable, DWORD turn) is
// declared in escape.h.
