// The output buffer between the job stream and WritePrinter.
#include <cstring>

#include "render_core/spool.h"

namespace {

// Gathers the job stream in pOutBuf and hands it to WritePrinter one full buffer at a time, with
// SpoolFlush sending a part-filled one. pOutWrite and cbOutUsed describe the same position and
// have to move together. A failed write sets JOB_WRITE_FAILED, and from then on CanWrite turns
// further data away.
void ResetBuffer(DriverPdev* pdev) {
  pdev->pOutWrite = pdev->pOutBuf;
  pdev->cbOutUsed = 0;
}

// Hands cb bytes to the spooler. A short write goes on with the rest; a
// failed or stalled one marks the document's output as failed.
BOOL WriteToSpooler(DriverPdev* pdev, const BYTE* p, DWORD cb) {
  while (cb > 0) {
    DWORD written = 0;
    // A count of 0 would loop forever, and one above cb would wrap the unsigned remainder.
    if (!WritePrinter(pdev->hPrinter, const_cast<BYTE*>(p), cb, &written) || written == 0 || written > cb) {
      pdev->dwJobFlags |= JOB_WRITE_FAILED;
      return FALSE;
    }
    p += written;
    cb -= written;
  }
  return TRUE;
}

bool CanWrite(const DriverPdev* pdev) {
  return pdev->pOutBuf != nullptr && (pdev->dwJobFlags & JOB_WRITE_FAILED) == 0;
}

}  // namespace

BOOL SpoolWrite(DriverPdev* pdev, const void* pData, DWORD cb, DWORD* pcbWritten) {
  // Tested first, so an empty write succeeds even with a null pData or after a failed write.
  if (cb == 0 && pcbWritten != nullptr) {
    *pcbWritten = 0;
    return TRUE;
  }
  if (pdev == nullptr || pData == nullptr || pcbWritten == nullptr) return FALSE;
  *pcbWritten = cb;
  if (!CanWrite(pdev)) return FALSE;

  const BYTE* src = static_cast<const BYTE*>(pData);
  DWORD left = cb;
  while (left > 0) {
    DWORD room = SPOOL_BUFFER_SIZE - pdev->cbOutUsed;
    // Strictly less: with 100 bytes of room, 99 are kept but 100 fill the buffer and go out at
    // once. So there is room for at least one byte on the next pass or call.
    if (left < room) {
      memcpy(pdev->pOutWrite, src, left);
      pdev->pOutWrite += left;
      pdev->cbOutUsed += left;
      break;
    }
    memcpy(pdev->pOutWrite, src, room);
    src += room;
    left -= room;
    if (!WriteToSpooler(pdev, pdev->pOutBuf, SPOOL_BUFFER_SIZE)) {
      ResetBuffer(pdev);
      return FALSE;
    }
    ResetBuffer(pdev);
  }
  return TRUE;
}

BOOL SpoolFlush(DriverPdev* pdev) {
  if (pdev == nullptr) return FALSE;
  // Nothing pending counts as success, even when an earlier write has failed.
  if (pdev->cbOutUsed == 0) return TRUE;
  if (!CanWrite(pdev)) return FALSE;
  BOOL ok = WriteToSpooler(pdev, pdev->pOutBuf, pdev->cbOutUsed);
  ResetBuffer(pdev);
  return ok;
}

BOOL SpoolWriteStrings(DriverPdev* pdev, const char* pszPrefix, const char* pszSuffix, const char* pszText) {
  DWORD written = 0;
  // Goes out as prefix, text, suffix, though the suffix comes before the text in the parameters; a
  // null part is skipped.
  for (const char* s : {pszPrefix, pszText, pszSuffix}) {
    if (s != nullptr) SpoolWrite(pdev, s, static_cast<DWORD>(strlen(s)), &written);
  }
  return TRUE;
}
