// The plane mode's document: buffers and modules for the job, the page
// hooks' bodies, the page flush and the end of the document. Pages are
// drawn into the page planes and written whole when they are sent.
#include <cstring>

#include "band_internal.h"
#include "render_core/imposition.h"
#include "render_core/outside_modules.h"
#include "render_core/overlay.h"
#include "render_core/pdev_enable.h"
#include "render_core/pjl.h"
#include "render_core/spool.h"

using namespace banding;

namespace {

// The output buffer, and the four blocks when the page goes through them
// (raw output, or two-bit output split into block lines); no band scratch.
BOOL AllocateDeviceDocBuffers(DriverPdev* pdev) {
  FreeDocBuffers(pdev);
  pdev->pOutBuf = static_cast<BYTE*>(GlobalAlloc(GPTR, SPOOL_BUFFER_SIZE));
  pdev->pOutWrite = pdev->pOutBuf;
  pdev->cbOutUsed = 0;
  if (pdev->pOutBuf == nullptr) return FALSE;
  pdev->cBlockLinesUsed = 0;
  if (pdev->fCompress && !TwoBit(pdev)) return TRUE;
  const SIZE_T cb = SIZE_T(pdev->cBlockLines + 1) * pdev->cbPlaneLine * (TwoBit(pdev) ? 2 : 1);
  PlaneBlockBuffer* blocks[4];
  Blocks(pdev, blocks);
  for (PlaneBlockBuffer* b : blocks) {
    b->pBase = static_cast<BYTE*>(GlobalAlloc(GPTR, cb));
    b->pWrite = b->pBase;
    b->cbUsed = 0;
    b->cbCapacity = 0;  // 257 lines of the line pitch
    if (b->pBase == nullptr) return FALSE;
  }
  return TRUE;
}

// EngCheckAbort on the device surface.
bool JobCancelled(DriverPdev* pdev) {
  if (pdev->hsurfBand == nullptr) return false;
  SURFOBJ* pso = EngLockSurface(pdev->hsurfBand);
  if (pso == nullptr) return false;
  const bool cancelled = EngCheckAbort(pso) != FALSE;
  EngUnlockSurface(pso);
  return cancelled;
}

}  // namespace

BOOL StartDocDevice(DriverPdev* pdev, LPWSTR pwszDocName) {
  if (!PdevTagsGood(pdev)) return FALSE;
  return StartDocument(pdev, pwszDocName, AllocateDeviceDocBuffers);
}

BOOL StartPageDevice(DriverPdev* pdev) {
  if (!PdevTagsGood(pdev)) return FALSE;
  if ((pdev->dwJobFlags & JOB_WRITE_FAILED) != 0) return FALSE;
  const BOOL firstPage = pdev->cPagesOut == 0 && (pdev->dwJobFlags & JOB_PJL_HEADER_SENT) == 0;
  if (firstPage) pdev->dwJobFlags |= JOB_PJL_HEADER_SENT;
  ImposePageStart(pdev, firstPage);
  // The page start goes into the stream with the page's output.
  pdev->cDoneUnits = 0;
  return TRUE;
}

BOOL SendPageDevice(DriverPdev* pdev) {
  if (NupActive(pdev)) {
    if (pdev->nCellIndex < CellCount(pdev)) return TRUE;
    pdev->xCellOrigin = pdev->xBindingShift;
    pdev->yCellOrigin = pdev->yBindingShift;
  }
  if (pdev->devmode.dm.dmDuplex != DMDUP_SIMPLEX && pdev->dwDuplexSide == 0) BackSideTurn(pdev);
  const BOOL flushed = FlushDevicePage(pdev);
  if (!FlushOrFail(pdev)) return FALSE;
  ResetPublicResolution(pdev);
  pdev->nCellIndex = 0;
  return flushed;
}

BOOL FlushDevicePage(DriverPdev* pdev) {
  if (JobCancelled(pdev)) {
    WriteAbortRecord(pdev);
    return FALSE;
  }
  RECTL page = {0, 0, pdev->cxRaster, pdev->cyRaster};
  BYTE* targets[4] = {pdev->pPlaneC, pdev->pPlaneM, pdev->pPlaneY, pdev->pPlaneK};
  if (!ColorJob(pdev)) targets[0] = targets[1] = targets[2] = nullptr;
  OverlayPage(pdev, &page, targets);
  return OutputDevicePage(pdev);
}

BOOL EndDocDevice(DriverPdev* pdev) {
  if (!PdevTagsGood(pdev)) return FALSE;
  BOOL ok = TRUE;
  if (NupActive(pdev) && pdev->nCellIndex != 0) {
    ok = FlushDevicePage(pdev) && FlushOrFail(pdev);
    pdev->nCellIndex = 0;
  }
  // A job all of whose sheets were skipped as blank never wrote its header:
  // it gets no end either.
  const bool headerWritten = (pdev->dwJobFlags & JOB_FIRST_PAGE) == 0 || pdev->cPagesOut != 0;
  if (ok && (pdev->dwJobFlags & JOB_PJL_HEADER_SENT) != 0 && headerWritten)
    ok = WritePjlJobEnd(pdev) && FlushOrFail(pdev);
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
