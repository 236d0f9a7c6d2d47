// N-up cell orders: where the c-th cell of a sheet lies in the grid.
#include "imposition_internal.h"

namespace {

// The portrait form of a code; landscape codes sit in the high word.
DWORD PortraitForm(DWORD code) {
  return (code & 0xFFFFu) != 0 ? code & 0xFFFFu : code >> 16;
}

}  // namespace

void NupCellPosition(DWORD dwCode, LONG c, LONG d, LONG e, LONG* pCol, LONG* pRow) {
  // Floor division and remainder keep c = row x d + col for any c.
  const LONG byRowCol = ImpFloorMod(c, d), byRowRow = ImpFloorDiv(c, d);
  const LONG byColCol = ImpFloorDiv(c, e), byColRow = ImpFloorMod(c, e);
  LONG col, row;
  switch (PortraitForm(dwCode)) {
    case 2:  // columns left to right, top down
      col = byColCol, row = byColRow;
      break;
    case 4:  // rows top down, right to left
      col = d - 1 - byRowCol, row = byRowRow;
      break;
    case 8:  // columns right to left, top down
      col = d - 1 - byColCol, row = byColRow;
      break;
    case 16:  // rows bottom up, left to right
      col = byRowCol, row = e - 1 - byRowRow;
      break;
    case 32:  // columns left to right, bottom up
      col = byColCol, row = e - 1 - byColRow;
      break;
    case 48:  // rows bottom up, right to left
      col = d - 1 - byRowCol, row = e - 1 - byRowRow;
      break;
    case 64:  // columns right to left, bottom up
      col = d - 1 - byColCol, row = e - 1 - byColRow;
      break;
    default:  // rows top down, left to right
      col = byRowCol, row = byRowRow;
      break;
  }
  *pCol = col;
  *pRow = row;
}
