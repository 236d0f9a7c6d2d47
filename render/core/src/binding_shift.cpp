// The per-page shift that makes room for the binding margin.
#include "imposition_internal.h"

namespace {

// N-up: the first cell of a sheet fixes the binding edge for the sheet.
void KeepSheetBindingEdge(DriverPdev* pdev) {
  if (!ImpNup(pdev)) return;
  if (pdev->nCellIndex == 0)
    pdev->nSheetBindingEdge = pdev->nBindingEdge;
  else
    pdev->nBindingEdge = pdev->nSheetBindingEdge;
}

void SetShift(DriverPdev* pdev, LONG x, LONG y) {
  pdev->xBindingShift = x;
  pdev->yBindingShift = y;
}

}  // namespace

void BindingShift(DriverPdev* pdev, LONG nPage) {
  KeepSheetBindingEdge(pdev);
  const LONG m = pdev->wBindingMargin;
  const LONG k = pdev->nCentreShift;
  if (ImpBooklet(pdev)) return SetShift(pdev, k, m);
  // Top and bottom bindings alternate on duplex: the back of an odd page
  // has its binding on the opposite edge.
  const bool even = ImpDuplex(pdev) && (nPage & 1) == 0;
  switch (pdev->nBindingEdge) {
    case BINDING_EDGE_LEFT:
      return SetShift(pdev, m, k);
    case BINDING_EDGE_TOP:
      return SetShift(pdev, k, even ? 0 : m);
    case BINDING_EDGE_RIGHT:
      return SetShift(pdev, 0, k);
    case BINDING_EDGE_BOTTOM:
      return SetShift(pdev, k, even ? m : 0);
    default:
      return SetShift(pdev, 0, 0);
  }
}
