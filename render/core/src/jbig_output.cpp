// The page's JBIG encoders, one per plane, and their output callback. The
// callback writes straight to the spooler, so the output buffer is flushed
// before any encoder can deliver.
#include <cstring>

#include "page_records_internal.h"

using namespace page_records;

namespace {

// The chain must hold exactly the announced bytes, or the record would
// not match its length.
bool ChainHolds(const JbigOutputChunk* pFirst, ULONGLONG cbTotal) {
  ULONGLONG sum = 0;
  for (const JbigOutputChunk* c = pFirst; c != nullptr; c = c->pNext) {
    if (c->cbData > JBIGMOD_CHUNK_DATA) return false;
    sum += c->cbData;
    if (sum > cbTotal) return false;
  }
  return sum == cbTotal;
}

// The record in one write when it can be gathered; a chunk at a time
// when no memory is to be had for that.
bool WriteRecord(DriverPdev* pdev, const BYTE header[RASTER_BLOCK_HEADER_SIZE], const JbigOutputChunk* pFirst,
                 DWORD cbData) {
  const SIZE_T cb = SIZE_T(RASTER_BLOCK_HEADER_SIZE) + cbData;
  BYTE* record = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, cb));
  if (record == nullptr) {
    if (!WriteDirect(pdev, header, RASTER_BLOCK_HEADER_SIZE)) return false;
    for (const JbigOutputChunk* c = pFirst; c != nullptr; c = c->pNext)
      if (!WriteDirect(pdev, c->data, c->cbData)) return false;
    return true;
  }
  memcpy(record, header, RASTER_BLOCK_HEADER_SIZE);
  BYTE* at = record + RASTER_BLOCK_HEADER_SIZE;
  for (const JbigOutputChunk* c = pFirst; c != nullptr; c = c->pNext) {
    memcpy(at, c->data, c->cbData);
    at += c->cbData;
  }
  const bool ok = WriteDirect(pdev, record, DWORD(cb));
  GlobalFree(record);
  return ok;
}

}  // namespace

void OnJbigOutput(JbigOutputChunk* pFirst, ULONGLONG cbTotal, void* pContext) {
  auto* pdev = static_cast<DriverPdev*>(pContext);
  if (pdev == nullptr || pFirst == nullptr || cbTotal == 0) return;
  // Output of encoders being discarded, and output after a failure, is dropped.
  if (pdev->nJbigPlane >= PLANE_COUNT || OutputFailed(pdev)) return;
  if (cbTotal > 0xFFFFFFFFull - RASTER_BLOCK_HEADER_SIZE || !ChainHolds(pFirst, cbTotal)) {
    pdev->dwJobFlags |= JOB_WRITE_FAILED;
    return;
  }
  BYTE header[RASTER_BLOCK_HEADER_SIZE];
  PutWordBE(header + 0, DWORD(cbTotal) + RASTER_BLOCK_HEADER_SIZE);
  PutWordBE(header + 4, RECORD_RASTER_BLOCK);
  PutWordBE(header + 8, 4);
  PutWordBE(header + 12, RASTER_BLOCK_PLANE(pdev->nJbigPlane));
  PutWordBE(header + 16, DWORD(cbTotal));
  if (!WriteRecord(pdev, header, pFirst, DWORD(cbTotal))) return;
  // Three bytes are the whole of a plane without ink.
  if (cbTotal != JBIGMOD_BLANK_SIZE) pdev->fPageBlank = 0;
}

namespace page_records {

BOOL OpenJbigEncoder(DriverPdev* pdev, DWORD plane, BYTE bPlaneCode) {
  if (pdev->ahJbigEncoder[plane] != nullptr) return TRUE;
  if (pdev->pfnJBIGlibInitEncode == nullptr) return FALSE;
  BYTE bih[JBIGMOD_BIH_SIZE];
  BuildPlaneBih(pdev->cxPlane, JbigImageLines(pdev), bih);
  pdev->nJbigPlane = plane;
  HANDLE h = pdev->pfnJBIGlibInitEncode(bih, bPlaneCode, OnJbigOutput, pdev, 1);
  if (h == nullptr) return FALSE;
  pdev->ahJbigEncoder[plane] = h;
  return TRUE;
}

BOOL EncodeJbigLines(DriverPdev* pdev, DWORD plane, const BYTE* pData, DWORD cLines) {
  HANDLE h = pdev->ahJbigEncoder[plane];
  if (h == nullptr || pdev->pfnJBIGlibDoEncode == nullptr) {
    pdev->dwJobFlags |= JOB_WRITE_FAILED;
    return FALSE;
  }
  pdev->nJbigPlane = plane;
  if (!pdev->pfnJBIGlibDoEncode(h, pData, pdev->cbPlaneLine, cLines, 1)) {
    pdev->dwJobFlags |= JOB_WRITE_FAILED;
    return FALSE;
  }
  return !OutputFailed(pdev);
}

BOOL FinishJbigEncoders(DriverPdev* pdev) {
  BOOL ok = TRUE;
  for (DWORD plane = 0; plane < PLANE_COUNT; ++plane) {
    HANDLE h = pdev->ahJbigEncoder[plane];
    if (h == nullptr) continue;
    pdev->ahJbigEncoder[plane] = nullptr;
    pdev->nJbigPlane = plane;
    if (pdev->pfnJBIGlibEndEncode == nullptr || !pdev->pfnJBIGlibEndEncode(h, 1)) {
      pdev->dwJobFlags |= JOB_WRITE_FAILED;
      ok = FALSE;
    }
  }
  return ok && !OutputFailed(pdev);
}

}  // namespace page_records

void DiscardJbigEncoders(DriverPdev* pdev) {
  pdev->nJbigPlane = JBIG_PLANE_DISCARD;
  for (HANDLE& h : pdev->ahJbigEncoder) {
    if (h != nullptr && pdev->pfnJBIGlibEndEncode != nullptr) pdev->pfnJBIGlibEndEncode(h, 1);
    h = nullptr;
  }
  pdev->nJbigPlane = 0;
}
