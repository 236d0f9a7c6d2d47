// The current band's pixels and the block bookkeeping shared by the band
// converters.
#include <cstring>

#include "band_internal.h"
#include "render_raster/source_turn.h"

namespace banding {

BOOL FetchBandSource(DriverPdev* pdev, SURFOBJ* psoBand, BandSource* src) {
  memset(src, 0, sizeof *src);
  const LONG extent = PageExtent(pdev);
  const LONG done = LONG(pdev->cDoneUnits) * 8;
  LONG lines = LONG(pdev->cBandUnits) * 8;
  // With an extent of 1000, 960 lines done and 8 units (64 lines), the band is cut to 40 lines and
  // marked last.
  if (done + lines >= extent) {
    lines = extent - done;
    src->bLast = true;
  }
  if (lines < 0) lines = 0;
  src->cLines = lines;
  RECTL rcl = VerticalBands(pdev) ? RECTL{0, 0, lines, pdev->cyBand} : RECTL{0, 0, pdev->cxBand, lines};
  // An empty band succeeds with pBits null, so callers must test cLines before reading pixels.
  if (lines == 0) return TRUE;
  LONG stride = 0;
  BYTE* turned = RotateSourceBitmap(pdev, psoBand, &rcl, &stride);
  if (turned != nullptr) {
    src->pBits = turned;
    src->cbStride = stride;
    src->cx = stride / 3;
    // pWork stays with the device; only a separate buffer is left for ReleaseBandSource to free.
    if (turned != pdev->pWork) src->pOwned = turned;
    return TRUE;
  }
  if (VerticalBands(pdev)) return FALSE;  // vertical bands are always turned
  src->pBits = static_cast<const BYTE*>(psoBand->pvScan0);
  src->cbStride = psoBand->lDelta;
  src->cx = psoBand->sizlBitmap.cx;
  // Callers step down the rows by adding the stride, so a bottom-up bitmap is refused.
  return src->pBits != nullptr && src->cbStride > 0;
}

void ReleaseBandSource(DriverPdev*, BandSource* src) {
  if (src->pOwned) GlobalFree(src->pOwned);
  src->pOwned = nullptr;
}

void SetBlockLines(DriverPdev* pdev, DWORD cLines) {
  PlaneBlockBuffer* blocks[4];
  Blocks(pdev, blocks);
  for (PlaneBlockBuffer* b : blocks) {
    // A plane without a buffer is skipped, yet the line count the planes share is still set.
    if (b->pBase == nullptr) continue;
    b->cbUsed = cLines * pdev->cbPlaneLine;
    b->pWrite = b->pBase + b->cbUsed;
  }
  pdev->cBlockLinesUsed = cLines;
}

BOOL WriteAllBlocks(DriverPdev* pdev) {
  PlaneBlockBuffer* blocks[4];
  Blocks(pdev, blocks);
  // Write positions are not reset here; the caller does that with SetBlockLines.
  for (DWORD plane = FirstPlane(pdev); plane <= PLANE_BLACK; ++plane)
    if (!WriteRasterBlock(pdev, RASTER_BLOCK_PLANE(plane), blocks[plane], nullptr, 0)) return FALSE;
  return TRUE;
}

BOOL EmitTopMargin(DriverPdev* pdev, LONG cMargin) {
  if (cMargin <= 0) return TRUE;
  const DWORD block = pdev->cBlockLines;
  for (; cMargin >= LONG(block); cMargin -= LONG(block)) {
    SetBlockLines(pdev, block);
    if (!WriteAllBlocks(pdev)) return FALSE;
  }
  SetBlockLines(pdev, DWORD(cMargin));
  return TRUE;
}

}  // namespace banding
