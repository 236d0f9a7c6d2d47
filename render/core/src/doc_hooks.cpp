// The document, page and band hooks: each takes its mode from the device's
// devmode at every call and runs the banding or the plane-mode body.
#include "render_core/banding.h"
#include "render_core/draw_hooks.h"
#include "render_core/driver_entry.h"

DLLEXPORT BOOL APIENTRY DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  DriverPdev* pdev = PdevFromSurface(pso);
  if (pdev == nullptr) return FALSE;
  // Each document starts clean: a failed write of an earlier one does not
  // fail this one, and the job id is this document's (a document taken over
  // from a reset device keeps both).
  if ((pdev->dwJobFlags & JOB_TAKEN_OVER) == 0) {
    pdev->dwJobFlags &= ~JOB_WRITE_FAILED;
    pdev->dwSpoolJobId = dwJobId;
  } else if (pdev->dwSpoolJobId == 0) {
    pdev->dwSpoolJobId = dwJobId;
  }
  return PdevEngineBanding(pdev) ? StartDocBanding(pdev, pwszDocName) : StartDocDevice(pdev, pwszDocName);
}

DLLEXPORT BOOL APIENTRY DrvStartPage(SURFOBJ* pso) {
  DriverPdev* pdev = PdevFromSurface(pso);
  if (pdev == nullptr) return FALSE;
  return PdevEngineBanding(pdev) ? StartPageBanding(pdev) : StartPageDevice(pdev);
}

DLLEXPORT BOOL APIENTRY DrvSendPage(SURFOBJ* pso) {
  DriverPdev* pdev = PdevFromSurface(pso);
  if (pdev == nullptr) return FALSE;
  return PdevEngineBanding(pdev) ? SendPageBanding(pdev) : SendPageDevice(pdev);
}

DLLEXPORT BOOL APIENTRY DrvEndDoc(SURFOBJ* pso, FLONG) {
  DriverPdev* pdev = PdevFromSurface(pso);
  if (pdev == nullptr) return FALSE;
  return PdevEngineBanding(pdev) ? EndDocBanding(pdev) : EndDocDevice(pdev);
}

DLLEXPORT BOOL APIENTRY DrvStartBanding(SURFOBJ* pso, POINTL* pptl) {
  DriverPdev* pdev = PdevFromSurface(pso);
  if (pdev == nullptr || pptl == nullptr) return FALSE;
  return BeginBandedPage(pdev, pptl);
}

DLLEXPORT BOOL APIENTRY DrvNextBand(SURFOBJ* pso, POINTL* pptl) {
  DriverPdev* pdev = PdevFromSurface(pso);
  if (pdev == nullptr || pptl == nullptr) return FALSE;
  if (!PdevEngineBanding(pdev)) return FlushDevicePage(pdev);
  return NextBandBanding(pdev, pptl);
}
