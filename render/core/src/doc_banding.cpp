// The banding mode's document: buffers and modules for the job, the page
// hooks' bodies, and the end of the document.
#include <cstring>

#include "band_internal.h"
#include "band_split_2bpp.h"
#include "render_core/imposition.h"
#include "render_core/outside_modules.h"
#include "render_core/overlay.h"
#include "render_core/pjl.h"
#include "render_core/spool.h"

using namespace banding;

namespace {

BOOL AllocateBlock(DriverPdev* pdev, PlaneBlockBuffer* block) {
  const DWORD capacity = (pdev->cBlockLines + 1) * pdev->cbPlaneLine;
  FreeOwned(&block->pBase);
  block->pBase = static_cast<BYTE*>(GlobalAlloc(GPTR, capacity));
  block->pWrite = block->pBase;
  block->cbUsed = 0;
  block->cbCapacity = block->pBase ? capacity : 0;
  return block->pBase != nullptr;
}

void FreeBlock(PlaneBlockBuffer* block) {
  FreeOwned(&block->pBase);
  block->pWrite = nullptr;
  block->cbUsed = block->cbCapacity = 0;
}

}  // namespace

DWORD BandWorkSize(const DriverPdev* pdev) {
  // Four planes of a piece of 2-bit lines.
  return 4 * kLinesPer2bppPiece * 2 * pdev->cbPlaneLine;
}

BOOL AllocateDocBuffers(DriverPdev* pdev) {
  FreeOwned(&pdev->pOutBuf);
  pdev->pOutBuf = static_cast<BYTE*>(GlobalAlloc(GPTR, SPOOL_BUFFER_SIZE));
  pdev->pOutWrite = pdev->pOutBuf;
  pdev->cbOutUsed = 0;
  if (pdev->pOutBuf == nullptr) return FALSE;
  PlaneBlockBuffer* blocks[4];
  Blocks(pdev, blocks);
  for (DWORD p = FirstPlane(pdev); p < 4; ++p)
    if (!AllocateBlock(pdev, blocks[p])) return FALSE;
  pdev->cBlockLinesUsed = 0;
  // One scratch buffer: the two-bit converters' 2-bit lines, cleared by
  // them before each piece; nothing reads a second one.
  FreeOwned(&pdev->pBandWork1);
  FreeOwned(&pdev->pBandWork2);
  pdev->pBandWork1 = static_cast<BYTE*>(GlobalAlloc(GPTR, BandWorkSize(pdev)));
  return pdev->pBandWork1 != nullptr;
}

void FreeDocBuffers(DriverPdev* pdev) {
  FreeOwned(&pdev->pOutBuf);
  pdev->pOutWrite = nullptr;
  pdev->cbOutUsed = 0;
  PlaneBlockBuffer* blocks[4];
  Blocks(pdev, blocks);
  for (PlaneBlockBuffer* b : blocks) FreeBlock(b);
  FreeOwned(&pdev->pBandWork1);
  FreeOwned(&pdev->pBandWork2);
}

BOOL StartDocBanding(DriverPdev* pdev, LPWSTR pwszDocName) {
  return StartDocument(pdev, pwszDocName, AllocateDocBuffers);
}

BOOL StartPageBanding(DriverPdev* pdev) {
  if ((pdev->dwJobFlags & JOB_WRITE_FAILED) != 0) return FALSE;
  // Both counts are the page's own: the two-bit screens are phased by it.
  pdev->cBandLinesDone = 0;
  pdev->cBandLinesDone2 = 0;
  return TRUE;
}

BOOL SendPageBanding(DriverPdev* pdev) {
  if (NupActive(pdev) && pdev->nCellIndex < CellCount(pdev)) {
    // The sheet stays open; the next page draws into a clean cell.
    POINTL at;
    NupCellOffset(pdev, pdev->nCellIndex, &at);
    RECTL cell = {at.x, at.y, at.x + pdev->cxPageArea, at.y + pdev->cyPageArea};
    return EraseBandRect(pdev->psoBand, &cell, 0xFFFFFF);
  }
  if (pdev->devmode.dm.dmDuplex != DMDUP_SIMPLEX && pdev->dwDuplexSide == 0) BackSideTurn(pdev);
  FlushBand(pdev);
  RECTL all = {0, 0, pdev->cxBand, pdev->cyBand};
  const BOOL erased = EraseBandRect(pdev->psoBand, &all, 0xFFFFFF);
  if (!erased) return FALSE;
  if (!FlushOrFail(pdev)) return FALSE;
  ResetPublicResolution(pdev);
  pdev->nCellIndex = 0;
  return erased;
}

BOOL EndDocBanding(DriverPdev* pdev) {
  BOOL ok = TRUE;
  if (NupActive(pdev) && pdev->nCellIndex != 0) ok = OutputBand(pdev, TRUE) && FlushOrFail(pdev);
  if (ok && (pdev->dwJobFlags & JOB_PJL_HEADER_SENT) != 0) ok = WritePjlJobEnd(pdev) && FlushOrFail(pdev);
  // A document that ends in mid-page leaves no encoder behind.
  DiscardJbigEncoders(pdev);
  FreeOwned(&pdev->pwszDocName);
  FreeDocBuffers(pdev);
  ReleaseOverlay(pdev);
  FreeOwned(&pdev->pOverlayDib);
  pdev->dwJobFlags &= ~(JOB_DOC_STARTED | JOB_PJL_HEADER_SENT | JOB_TAKEN_OVER);
  FreeCompressModule(pdev);
  UnloadColorModule(pdev);
  return ok;
}
