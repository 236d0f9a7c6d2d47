// The imposition step of every page start.
#include "imposition_internal.h"

void AlignLongPage(DriverPdev* pdev) {
  if (!pdev->fFeedTurned || ImpNup(pdev)) return;
  if ((pdev->devmode.dwFitFlags & FIT_TO_OUTPUT_PAPER) == 0) return;
  const LONG height = pdev->cyNupSheet;
  if (height >= pdev->cxRaster) return;
  const LONG margin = pdev->wBindingMargin;
  LONG x = pdev->cxRaster - height;
  if (margin != 0) {
    const LONG edge = pdev->nBindingEdge;
    if (edge == BINDING_EDGE_TOP || edge == BINDING_EDGE_BOTTOM) return;
    if (x < margin) return;  // the margin does not fit beside the page
    if (edge == BINDING_EDGE_RIGHT) x -= margin;
  }
  pdev->xCellOrigin = x;
}

void ImposePageStart(DriverPdev* pdev, BOOL bFirstPage) {
  const bool landscapeJob = pdev->devmode.dm.dmOrientation == DMORIENT_LANDSCAPE;
  if (bFirstPage && ImpNup(pdev) && landscapeJob) pdev->fNup |= NUP_SHEET_LANDSCAPE;
  if (pdev->nCellIndex == 0) {
    if (ImpNup(pdev)) {
      if (bFirstPage)
        pdev->fNup = (pdev->fNup & ~NUP_SHEET_LANDSCAPE) | (landscapeJob ? NUP_SHEET_LANDSCAPE : 0);
      NupTurnBits(pdev);
    } else {
      pdev->fNup = 0;
    }
  }
  // The margin itself was fixed with the page geometry; only the edge moves.
  if (ImpNup(pdev)) BindingMargin(pdev);
  BindingShift(pdev, pdev->cPagesOut + 1);
  PlaceNupPage(pdev);
  if (!PdevEngineBanding(pdev)) AlignLongPage(pdev);
  if (ImpNup(pdev)) pdev->nCellIndex += 1;
}
