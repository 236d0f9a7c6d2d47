// Small predicates shared by the imposition sources.
#pragma once

#include "render_core/driver_pdev.h"
#include "render_core/imposition.h"

inline bool ImpBooklet(const DriverPdev* pdev) {
  return pdev->devmode.UDdwFinishingMode == 1;
}

inline bool ImpNup(const DriverPdev* pdev) {
  return (pdev->fNup & NUP_ACTIVE) != 0;
}

inline bool ImpSheetLandscape(const DriverPdev* pdev) {
  return (pdev->fNup & NUP_SHEET_LANDSCAPE) != 0;
}

inline bool ImpDuplex(const DriverPdev* pdev) {
  return pdev->devmode.dm.dmDuplex == DMDUP_VERTICAL || pdev->devmode.dm.dmDuplex == DMDUP_HORIZONTAL;
}

inline bool ImpPageTurned(const DriverPdev* pdev) {
  return (pdev->devmode.wPageTurn & PAGE_TURN_BITS) == PAGE_TURN_BITS;
}

inline bool ImpBackSide(const DriverPdev* pdev) {
  return pdev->dwDuplexSide == DUPLEX_SIDE_BACK;
}

inline bool ImpRightToLeft(const DriverPdev* pdev) {
  return (pdev->devmode.dwLayoutFlags & LAYOUT_RIGHT_TO_LEFT) != 0;
}

inline bool ImpTwoPagesPerSide(const DriverPdev* pdev) {
  return (pdev->devmode.dwLayoutFlags & LAYOUT_TWO_PAGES_PER_SIDE) != 0;
}

// Sets the page-turn bits of the devmode to k (0 or 3), keeping bit 2.
inline void ImpSetPageTurn(DriverPdev* pdev, int k) {
  pdev->devmode.wPageTurn = (SHORT)((pdev->devmode.wPageTurn & ~PAGE_TURN_BITS) | (k & PAGE_TURN_BITS));
}

// Remainder with the sign of the divisor (d > 0).
inline LONG ImpFloorMod(LONG a, LONG d) {
  LONG r = a % d;
  return r < 0 ? r + d : r;
}

// Quotient rounded toward minus infinity (d > 0).
inline LONG ImpFloorDiv(LONG a, LONG d) {
  return (a - ImpFloorMod(a, d)) / d;
}

// Column and row of cell c in a grid of d cells across and e down, by
// order code (portrait or landscape form; unknown codes order like 1).
void NupCellPosition(DWORD dwCode, LONG c, LONG d, LONG e, LONG* pCol, LONG* pRow);

// The order word of the sheet's orientation: the landscape (high) word when
// the sheet is laid out in landscape, else the portrait (low) word.
inline DWORD ImpSheetOrderWord(const DriverPdev* pdev) {
  return ImpSheetLandscape(pdev) ? pdev->devmode.dwNupOrder & 0xFFFF0000u
                                 : pdev->devmode.dwNupOrder & 0xFFFFu;
}

// The back order code applies: a back side of a duplex job whose sheet
// turns over its short side on the raster.
inline bool ImpBackCodeSide(const DriverPdev* pdev) {
  if (!ImpBackSide(pdev)) return false;
  const short duplex = pdev->devmode.dm.dmDuplex;
  return pdev->fFeedTurned ? duplex == DMDUP_HORIZONTAL : duplex == DMDUP_VERTICAL;
}

// The page's extents on the sheet: scaled into its cell when the driver
// scales, else as GDI draws it.
inline LONG ImpSheetPageCx(const DriverPdev* pdev) {
  return DriverScalesNupPage(pdev) ? pdev->cxNupPage : pdev->cxLogical;
}
inline LONG ImpSheetPageCy(const DriverPdev* pdev) {
  return DriverScalesNupPage(pdev) ? pdev->cyNupPage : pdev->cyLogical;
}
