// Band bitmap bits: one band of the logical page, 3 bytes a pixel.
#include "render_core/band_bitmap.h"

namespace {

LONG RoundUp(LONG v, LONG unit) {
  return (v + unit - 1) / unit * unit;
}

// Bands run across the page: along its height in portrait, along its width
// when the page is turned.
void SizeBand(DriverPdev* pdev) {
  LONG bands = LONG(pdev->cBands);
  if (pdev->fLandscapeTurn) {
    pdev->cxBand = RoundUp(pdev->cxLogical / bands, 8);
    pdev->cyBand = RoundUp(pdev->cyLogical, 32);
  } else {
    pdev->cxBand = RoundUp(pdev->cxLogical, 32);
    pdev->cyBand = RoundUp(pdev->cyLogical / bands, 8);
  }
  pdev->cxBand = RoundUp(pdev->cxBand, 4);
}

}  // namespace

BOOL AllocateBandBits(DriverPdev* pdev) {
  // Twice the block lines per band to begin with.
  pdev->cBands = DWORD(pdev->cyCell / 512 + 1);
  BYTE* bits = nullptr;
  do {
    pdev->cBands += 1;
    SizeBand(pdev);
    SIZE_T cb = SIZE_T(pdev->cxBand) * SIZE_T(pdev->cyBand) * 3;
    bits = cb != 0 ? static_cast<BYTE*>(GlobalAlloc(GPTR, cb)) : nullptr;
  } while (bits == nullptr && pdev->cxBand > BAND_MIN_CX && pdev->cyBand > BAND_MIN_CY);
  pdev->pBandBits = bits;
  return bits != nullptr;
}

void FreeBandBits(DriverPdev* pdev) {
  if (pdev->pBandBits) GlobalFree(pdev->pBandBits);
  pdev->pBandBits = nullptr;
}
