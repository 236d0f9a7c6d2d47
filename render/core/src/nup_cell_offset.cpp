// The top-left corner of an N-up cell on the logical sheet.
#include "imposition_internal.h"

namespace {

DWORD LowestSetBit(DWORD w) {
  // Two's complement leaves the lowest set bit alone, so 12 gives 4; zero stays zero.
  return w & (~w + 1);
}

}  // namespace

void NupCellOffset(const DriverPdev* pdev, LONG iCell, POINTL* pptl) {
  const DriverDevmode& dm = pdev->devmode;
  // The index runs one ahead of the cell: with four pages, 1 gives cell 0 and 0 wraps round to
  // cell 3.
  const LONG c = iCell == 0 ? dm.dwNupPages - 1 : iCell - 1;
  const DWORD word =
      dm.dm.dmOrientation == DMORIENT_LANDSCAPE ? dm.dwNupOrder & 0xFFFF0000u : dm.dwNupOrder & 0xFFFFu;
  DWORD code = LowestSetBit(word);
  if (code == 0) code = 1;
  const bool L = pdev->fLandscapeTurn != 0;
  const LONG d = L ? dm.dwNupRows : dm.dwNupColumns;
  const LONG e = L ? dm.dwNupColumns : dm.dwNupRows;
  LONG col, row;
  NupCellPosition(code, c, d, e, &col, &row);
  pptl->x = col * pdev->cxPageArea;
  pptl->y = row * pdev->cyPageArea;
}
