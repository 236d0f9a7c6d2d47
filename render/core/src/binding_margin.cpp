// The binding edge as it lies on the sheet, and the binding margin.
#include "imposition_internal.h"

namespace {

// Edge 1..4 turned by a quarter steps clockwise on the sheet.
LONG TurnEdge(LONG e, LONG quarters) {
  return (e - 1 + quarters) % 4 + 1;
}

LONG SheetBindingEdge(const DriverPdev* pdev) {
  LONG e = pdev->devmode.wBandArea & BAND_AREA_EDGE_MASK;
  if (e < BINDING_EDGE_LEFT || e > BINDING_EDGE_BOTTOM) return 0;
  const bool turnForDuplex = ImpDuplex(pdev) && (pdev->devmode.wBindingTurn & 1) != 0;
  if (pdev->fFeedTurned) return TurnEdge(e, turnForDuplex ? 3 : 1);
  return turnForDuplex ? TurnEdge(e, 2) : e;
}

}  // namespace

SHORT BindingMargin(DriverPdev* pdev) {
  pdev->nBindingEdge = SheetBindingEdge(pdev);
  if ((pdev->devmode.wBandArea & BAND_AREA_MARGIN_ON) == 0) return 0;
  LONG margin = (LONG)pdev->devmode.wBandWidth * pdev->wResolution / 254;
  if (ImpBooklet(pdev)) margin *= 2;
  return (SHORT)margin;
}
