// Raster blocks: a plane's lines, raw in a raster block record or through
// the plane's JBIG encoder.
#include <cstring>

#include "page_records_internal.h"
#include "render_core/spool.h"

using namespace page_records;

namespace {

bool AnyInk(const BYTE* p, DWORD cb) {
  for (DWORD i = 0; i < cb; ++i)
    if (p[i] != 0) return true;
  return false;
}

BOOL WriteRawBlock(DriverPdev* pdev, DWORD plane, const BYTE* pData, DWORD cb) {
  if (cb > 0xFFFFFFFFu - RASTER_BLOCK_HEADER_SIZE || (cb > 0 && pData == nullptr)) return FALSE;
  BYTE header[RASTER_BLOCK_HEADER_SIZE];
  PutWordBE(header + 0, RASTER_BLOCK_HEADER_SIZE + cb);
  PutWordBE(header + 4, RECORD_RASTER_BLOCK);
  PutWordBE(header + 8, 4);
  PutWordBE(header + 12, RASTER_BLOCK_PLANE(plane));
  PutWordBE(header + 16, cb);
  if (!SpoolRecord(pdev, header, sizeof header)) return FALSE;
  // A block larger than the output buffer goes out in one write after what
  // the buffer holds, rather than a buffer's worth at a time.
  const BOOL sent = cb < SPOOL_BUFFER_SIZE ? SpoolRecord(pdev, pData, cb)
                                           : SpoolFlush(pdev) && WriteDirect(pdev, pData, cb);
  if (!sent) return FALSE;
  // A raw page is judged blank by its content, as a coded one is.
  if (pdev->fPageBlank && AnyInk(pData, cb)) pdev->fPageBlank = 0;
  return TRUE;
}

// cBlockLinesUsed lines from a source of cbReadable bytes.
BOOL WriteCodedBlock(DriverPdev* pdev, DWORD plane, const BYTE* pData, DWORD cbReadable) {
  const DWORD lines = pdev->cBlockLinesUsed;
  if (lines == 0) return TRUE;
  if (pData == nullptr || pdev->cbPlaneLine == 0 || lines > cbReadable / pdev->cbPlaneLine) return FALSE;
  return EncodeJbigLines(pdev, plane, pData, lines);
}

void EmptyBlock(const DriverPdev* pdev, PlaneBlockBuffer* pBlock) {
  pBlock->cbUsed = 0;
  pBlock->pWrite = pBlock->pBase;
  if (pBlock->pBase != nullptr) memset(pBlock->pBase, 0, BlockCapacity(pdev, pBlock));
}

}  // namespace

namespace page_records {

bool WriteDirect(DriverPdev* pdev, const BYTE* p, DWORD cb) {
  while (cb > 0) {
    DWORD written = 0;
    if (!WritePrinter(pdev->hPrinter, const_cast<BYTE*>(p), cb, &written) || written == 0 || written > cb) {
      pdev->dwJobFlags |= JOB_WRITE_FAILED;
      return false;
    }
    p += written;
    cb -= written;
  }
  return true;
}

DWORD BlockCapacity(const DriverPdev* pdev, const PlaneBlockBuffer* pBlock) {
  return pBlock->cbCapacity != 0 ? pBlock->cbCapacity : 257 * pdev->cbPlaneLine;
}

}  // namespace page_records

BOOL WriteRasterBlock(DriverPdev* pdev, DWORD dwPlaneWord, PlaneBlockBuffer* pBlock, const BYTE* pData,
                      DWORD cb) {
  const DWORD plane = dwPlaneWord >> 24;
  if (plane >= PLANE_COUNT || OutputFailed(pdev)) return FALSE;
  const BYTE* data = pBlock != nullptr ? pBlock->pBase : pData;
  const DWORD capacity = pBlock != nullptr ? BlockCapacity(pdev, pBlock) : cb;
  BOOL ok;
  if (!pdev->fCompress) {
    const DWORD used = pBlock != nullptr ? pBlock->cbUsed : cb;
    ok = used <= capacity && WriteRawBlock(pdev, plane, data, used);
  } else {
    ok = WriteCodedBlock(pdev, plane, data, capacity);
  }
  if (pBlock != nullptr) EmptyBlock(pdev, pBlock);
  return ok && !OutputFailed(pdev);
}
