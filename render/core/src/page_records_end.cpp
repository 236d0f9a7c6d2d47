// The end of a page in the stream: the last block of every plane, the
// encoders finished, the end or cancel record, and what follows the first
// page of a job whose colour data came deferred.
#include <cstring>

#include "page_records_internal.h"
#include "render_core/escape.h"
#include "render_core/imposition.h"
#include "render_core/spool.h"

using namespace page_records;

namespace {

constexpr BYTE kEndPageRecord[END_PAGE_RECORD_SIZE] = {0, 0, 0, 8, 0, 0, 0, RECORD_END_PAGE};
constexpr BYTE kCancelPageRecord[END_PAGE_RECORD_SIZE] = {0, 0, 0, 8, 0, 0, 0, RECORD_CANCEL_PAGE};

// A blank simplex page of a job that skips blank paper is cancelled.
bool SkipBlankPage(const DriverPdev* pdev) {
  const DriverDevmode& dm = pdev->devmode;
  return dm.UDdwFinishingMode != 1 && dm.dm.dmDuplex == 1 && dm.UDBlankPaper_Skip != 0 &&
         pdev->fPageBlank != 0;
}

// Fills the current block of a plane with white lines and writes it. Two-bit
// bands leave their blocks written, so the block then carries only the
// filling lines.
BOOL WriteFillBlock(DriverPdev* pdev, DWORD plane, PlaneBlockBuffer* pBlock, DWORD cFill, bool twoBit) {
  if (pBlock->pBase == nullptr) return TRUE;
  const DWORD pitch = pdev->cbPlaneLine;
  const DWORD first = twoBit ? 0 : pdev->cBlockLines - cFill;
  const DWORD lines = first + cFill;
  const DWORD capacity = BlockCapacity(pdev, pBlock);
  if (pitch == 0 || lines > capacity / pitch) return FALSE;
  memset(pBlock->pBase + size_t(first) * pitch, 0, size_t(cFill) * pitch);
  pBlock->cbUsed = lines * pitch;
  pBlock->pWrite = pBlock->pBase + pBlock->cbUsed;
  pdev->cBlockLinesUsed = lines;
  return WriteRasterBlock(pdev, RASTER_BLOCK_PLANE(plane), pBlock, nullptr, 0);
}

BOOL WriteLastBlocks(DriverPdev* pdev) {
  const DWORD used = pdev->cBlockLinesUsed;
  if (used == 0 || used >= pdev->cBlockLines) return TRUE;
  const DWORD fill = pdev->cBlockLines - used;
  const bool twoBit = TwoBitOutput(pdev);
  PlaneBlockBuffer* blocks[PLANE_COUNT] = {&pdev->blockC, &pdev->blockM, &pdev->blockY, &pdev->blockK};
  const DWORD first = pdev->devmode.wColorMode == 1 ? PLANE_CYAN : PLANE_BLACK;
  BOOL ok = TRUE;
  for (DWORD plane = first; plane <= PLANE_BLACK && ok; ++plane)
    ok = WriteFillBlock(pdev, plane, blocks[plane], fill, twoBit);
  pdev->cBlockLinesUsed = 0;
  return ok;
}

}  // namespace

BOOL WriteEndOfPage(DriverPdev* pdev) {
  BOOL ok = TRUE;
  if (pdev->fCompress) {
    ok = SpoolFlush(pdev);
    ok = FinishJbigEncoders(pdev) && ok;
    ok = SpoolFlush(pdev) && ok;
  }
  const BYTE* record = SkipBlankPage(pdev) ? kCancelPageRecord : kEndPageRecord;
  ok = SpoolRecord(pdev, record, END_PAGE_RECORD_SIZE) && ok;
  if (pdev->cPagesOut == 0 && pdev->fDeferTransforms != 0) {
    RemakeDeferredTransforms(pdev);
    BuildFourHalftoneSets(pdev, pdev->abToneTable, HalftoneTurnCode(pdev));
  }
  return ok;
}

BOOL WriteAbortRecord(DriverPdev* pdev) {
  SpoolRecord(pdev, kCancelPageRecord, END_PAGE_RECORD_SIZE);
  DiscardJbigEncoders(pdev);
  if (pdev->fCompress) SpoolFlush(pdev);
  return TRUE;
}

BOOL EndPageOutput(DriverPdev* pdev) {
  BOOL ok = WriteLastBlocks(pdev);
  ok = WriteEndOfPage(pdev) && ok;
  pdev->cPagesOut += 1;
  pdev->nCellIndex = 0;
  pdev->fInkPlanes = 0;
  BackSideTurn(pdev);
  return ok;
}
