// The 180-degree page-turn bits of N-up pages and of duplex back sides.
#include "imposition_internal.h"

namespace {

bool EqualGrid(const DriverPdev* pdev) {
  return pdev->devmode.dwNupColumns == pdev->devmode.dwNupRows;
}

// A cell whose page lies across the sheet: a landscape sheet cut into an
// equal grid, or a portrait sheet cut into an unequal one.
bool LandscapeTypeCell(const DriverPdev* pdev) {
  return ImpSheetLandscape(pdev) == EqualGrid(pdev);
}

bool BackTurnedByPaper(const DriverPdev* pdev) {
  return (pdev->wSheetPaperFlags & 0x0002) != 0;
}

// Custom paper whose length is below its width feeds like a turned sheet.
bool FeedsTurned(const DriverPdev* pdev) {
  const DEVMODEW& dm = pdev->devmode.dm;
  return pdev->fFeedTurned || (dm.dmPaperSize == 263 && dm.dmPaperLength < dm.dmPaperWidth);
}

}  // namespace

void NupPageTurn(DriverPdev* pdev) {
  const DriverDevmode& dm = pdev->devmode;
  DWORD t = pdev->bNupTurn;
  if (ImpBackCodeSide(pdev)) t ^= 0x11u;
  int k;
  if (LandscapeTypeCell(pdev))
    k = dm.wNoLandDirect == 0 ? 3 : 0;
  else
    k = ((pdev->fFeedTurned != 0) != (dm.wPortDirect != 0)) ? 3 : 0;
  const DWORD jobBit = dm.dm.dmOrientation == DMORIENT_LANDSCAPE ? 0x10u : 0x01u;
  if (t & jobBit) k ^= 3;
  if (BackTurnedByPaper(pdev)) k ^= 3;
  ImpSetPageTurn(pdev, k);
}

void BackSideTurn(DriverPdev* pdev) {
  const DriverDevmode& dm = pdev->devmode;
  bool portraitType;
  if (ImpNup(pdev))
    portraitType = !LandscapeTypeCell(pdev);
  else
    portraitType = dm.dm.dmOrientation != DMORIENT_LANDSCAPE;
  const bool f = portraitType ? ((pdev->fFeedTurned != 0) != (dm.wPortDirect == 1)) : dm.wNoLandDirect == 0;
  int k = f != BackTurnedByPaper(pdev) ? 3 : 0;

  if ((dm.dm.dmFields & DM_DUPLEX) != 0 && dm.dm.dmDuplex != DMDUP_SIMPLEX) {
    if (pdev->dwDuplexSide != DUPLEX_SIDE_FRONT) {
      pdev->dwDuplexSide = DUPLEX_SIDE_FRONT;
    } else {
      pdev->dwDuplexSide = DUPLEX_SIDE_BACK;
      const bool turned = FeedsTurned(pdev);
      if ((dm.dm.dmDuplex == DMDUP_HORIZONTAL && turned) || (dm.dm.dmDuplex == DMDUP_VERTICAL && !turned))
        k ^= 3;
    }
  }
  ImpSetPageTurn(pdev, k);
}
