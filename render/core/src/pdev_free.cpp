// The end of a device: DrvDisablePDEV and FreePdev.
#include "render_core/pdev_free.h"

#include "render_core/brush.h"
#include "render_core/driver_entry.h"
#include "render_core/halftone.h"
#include "render_core/outside_modules.h"
#include "render_core/overlay.h"
#include "render_core/page_planes.h"

namespace {

template <typename T>
void FreeOwned(T** p) {
  if (*p) GlobalFree(*p);
  *p = nullptr;
}

void FreeJobString(JobString* s) {
  FreeOwned(&s->psz);
  s->cb = 0;
}

}  // namespace

void FreePdev(DriverPdev* pdev) {
  if (pdev == nullptr) return;
  FreeOwned(&pdev->pszPinJobName);
  pdev->cbPinJobName = 0;
  for (JobString& s : pdev->jobStrings) FreeJobString(&s);
  FreeJobString(&pdev->rawPjl);
  FreeOwned(&pdev->pszAppName);
  pdev->cbAppName = 0;
  FreeOwned(&pdev->pWideJobInfo);
  pdev->cbWideJobInfo = 0;
  pdev->dwPjlFlags = 0;
  FreeColorBlobs(pdev);
  FreeBrushes(pdev);
  // An overlay sent without a document end after it is still held.
  FreeOwned(&pdev->pOverlayDib);
  ReleaseOverlay(pdev);
  for (HalftoneSet* set : {&pdev->htColor, &pdev->htColorTurned, &pdev->htMono, &pdev->htMonoTurned})
    FreeHalftoneMatrices(set);
  pdev->dwSignature = pdev->dwSignature2 = 0;
  GlobalFree(pdev);
}

DLLEXPORT VOID APIENTRY DrvDisablePDEV(DHPDEV dhpdev) {
  DriverPdev* pdev = reinterpret_cast<DriverPdev*>(dhpdev);
  if (!PdevTagsGood(pdev)) return;
  // The matrix of the built-in pattern is the pattern itself.
  if (pdev->pDitherMatrix != nullptr && pdev->pDitherMatrix != pdev->pDitherPattern)
    GlobalFree(pdev->pDitherMatrix);
  pdev->pDitherMatrix = nullptr;
  FreeOwned(&pdev->pWork);
  pdev->cbWork = 0;
  if (pdev->hpalDefault) EngDeletePalette(pdev->hpalDefault);
  pdev->hpalDefault = nullptr;
  // Planes a reset handed over that no surface has taken yet.
  if (pdev->dwJobFlags & JOB_KEEP_PLANES) FreeDevicePlanes(pdev);
  FreePdev(pdev);
}
