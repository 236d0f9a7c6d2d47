// Pieces both document roads share.
#include <cstring>

#include "band_internal.h"
#include "render_core/outside_modules.h"
#include "render_core/spool.h"

namespace banding {

// StartDocument brings a document up in a fixed order: name, buffers from the caller's allocator,
// compression module, colour module; the first failure skips the rest and releases everything. The
// other functions are steps that the start, the page sending and the end of a document have in
// common.
BOOL CopyDocName(DriverPdev* pdev, LPCWSTR pwszDocName) {
  FreeOwned(&pdev->pwszDocName);
  if (pwszDocName == nullptr) return TRUE;
  size_t n = 0;
  while (pwszDocName[n]) ++n;
  pdev->pwszDocName = static_cast<WCHAR*>(GlobalAlloc(GPTR, (n + 1) * sizeof(WCHAR)));
  if (pdev->pwszDocName == nullptr) return FALSE;
  // GPTR zero-fills, so the unit after the n copied ones is already the terminator.
  memcpy(pdev->pwszDocName, pwszDocName, n * sizeof(WCHAR));
  return TRUE;
}

void FreeCompressModule(DriverPdev* pdev) {
  if (pdev->hCompressModule) FreeLibrary(pdev->hCompressModule);
  pdev->hCompressModule = nullptr;
  pdev->pfnJBIGlibInitEncode = nullptr;
  pdev->pfnJBIGlibDoEncode = nullptr;
  pdev->pfnJBIGlibEndEncode = nullptr;
}

BOOL FlushOrFail(DriverPdev* pdev) {
  if (SpoolFlush(pdev)) return TRUE;
  // The flag outlasts this call: page starts refuse to run while it is set.
  pdev->dwJobFlags |= JOB_WRITE_FAILED;
  return FALSE;
}

void ResetPublicResolution(DriverPdev* pdev) {
  if (pdev->devmode.dm.dmYResolution != SHORT(pdev->wResolution))
    pdev->devmode.dm.dmYResolution = SHORT(pdev->wResolution);
}

BOOL StartDocument(DriverPdev* pdev, LPWSTR pwszDocName, BOOL (*allocate)(DriverPdev*)) {
  pdev->dwJobFlags |= JOB_DOC_STARTED | JOB_FIRST_PAGE;
  BOOL ok = TRUE;
  // A taken-over document goes on with its page count, sheet cell and name.
  if ((pdev->dwJobFlags & JOB_TAKEN_OVER) == 0) {
    pdev->cPagesOut = 0;
    pdev->nCellIndex = 0;
    ok = CopyDocName(pdev, pwszDocName);
  }
  ok = ok && allocate(pdev);
  // A document taken over from a reset device keeps the modules it holds.
  // The compression module must load even when "DrvComp" turns coding off.
  if (ok && pdev->hCompressModule == nullptr) ok = LoadCompressModule(pdev);
  if (ok && pdev->hColorModule == nullptr) ok = LoadColorModule(pdev);
  if (ok) return TRUE;
  // Also drops what a taken-over document brought along, its name and modules included.
  FreeOwned(&pdev->pwszDocName);
  FreeDocBuffers(pdev);
  FreeCompressModule(pdev);
  UnloadColorModule(pdev);
  return FALSE;
}

}  // namespace banding
