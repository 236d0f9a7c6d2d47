// Front and back order codes of a sheet, and the 180-degree turn bits of
// the N-up order.
#include "imposition_internal.h"

namespace {

struct OrderPair {
  DWORD front, back;  // 0 in front stands for the order word itself
};

// Rows: order word 1, 2, 4, 8 (either form). Columns: no turned feed, no
// swap / swap; turned feed, no swap / swap.
const OrderPair kOrderPairs[4][4] = {
    {{0, 48}, {0x200000, 0x80000}, {32, 8}, {0, 0x300000}},
    {{0, 64}, {0x100000, 0x40000}, {16, 4}, {0, 0x400000}},
    {{0, 16}, {0x20000, 0x400000}, {2, 64}, {0, 0x100000}},
    {{0, 32}, {0x10000, 0x300000}, {1, 0x300000}, {0, 0x200000}},
};

int OrderRow(DWORD w) {
  switch (w) {
    case 1:
    case 0x10000:
      return 0;
    case 2:
    case 0x20000:
      return 1;
    case 4:
    case 0x40000:
      return 2;
    case 8:
    case 0x80000:
      return 3;
    default:
      return -1;
  }
}

bool EqualGrid(const DriverPdev* pdev) {
  return pdev->devmode.dwNupColumns == pdev->devmode.dwNupRows;
}

void MakeOrderPair(DriverPdev* pdev) {
  const DWORD w = ImpSheetOrderWord(pdev);
  const bool swap = ImpSheetLandscape(pdev) ? EqualGrid(pdev) : !EqualGrid(pdev);
  DWORD front = w, back = 0;
  const int row = OrderRow(w);
  if (row >= 0) {
    const OrderPair& p = kOrderPairs[row][(pdev->fFeedTurned ? 2 : 0) + (swap ? 1 : 0)];
    front = p.front != 0 ? p.front : w;
    back = p.back;
  }
  if (ImpPageTurned(pdev)) {
    const DWORD t = front;
    front = back;
    back = t;
  }
  pdev->dwNupOrderFront = front;
  pdev->dwNupOrderBack = back;
}

}  // namespace

DWORD NupOrderCode(DriverPdev* pdev) {
  if (pdev->dwNupOrderFront == 0) MakeOrderPair(pdev);
  return ImpBackCodeSide(pdev) ? pdev->dwNupOrderBack : pdev->dwNupOrderFront;
}

void NupTurnBits(DriverPdev* pdev) {
  const DWORD w = ImpSheetOrderWord(pdev);
  const bool landscape = ImpSheetLandscape(pdev);
  DWORD b = 0;
  switch (OrderRow(w)) {
    case 0:
    case 1:
      b = 0x1100000;
      break;
    case 2:
    case 3:
      b = 0x110;
      break;
  }
  if (ImpBooklet(pdev) && ImpRightToLeft(pdev))
    b = ImpTwoPagesPerSide(pdev) && !landscape ? 0x11000010u : 0x110101u;
  int byte = EqualGrid(pdev) ? 0 : 2;
  if (landscape) byte += 1;
  pdev->bNupTurn = (b >> (8 * byte)) & 0x11u;
}
