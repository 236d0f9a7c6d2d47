// Page planes of a device.
#include "render_core/page_planes.h"

#include "render_core/plane_geometry.h"

namespace {

void FreePlane(BYTE** plane) {
  if (*plane) GlobalFree(*plane);
  *plane = nullptr;
}

}  // namespace

BOOL AllocatePagePlanes(DriverPdev* pdev, BOOL fBanding) {
  // A zero line count or line length gives zero bytes and fails the call before any allocation.
  SIZE_T cb = SIZE_T(PlaneAllocLines(pdev, fBanding)) * pdev->cbPlaneLine;
  bool color = pdev->devmode.wColorMode == 1;
  bool keep = (pdev->dwJobFlags & JOB_KEEP_PLANES) != 0;
  BYTE** planes[4] = {&pdev->pPlaneC, &pdev->pPlaneM, &pdev->pPlaneY, &pdev->pPlaneK};
  bool ok = cb != 0;
  for (int i = 0; i < 4 && ok; ++i) {
    if (i < 3 && !color) continue;
    // A kept plane is used as it stands, neither cleared nor resized, so its size must already fit
    // this record.
    if (keep && *planes[i] != nullptr) continue;
    *planes[i] = static_cast<BYTE*>(GlobalAlloc(GPTR, cb));
    ok = *planes[i] != nullptr;
  }
  pdev->dwJobFlags &= ~JOB_KEEP_PLANES;
  // One failed allocation releases kept planes and the spare too, so no partial set survives.
  if (!ok) FreeDevicePlanes(pdev);
  return ok;
}

void FreeDevicePlanes(DriverPdev* pdev) {
  FreePlane(&pdev->pPlaneC);
  FreePlane(&pdev->pPlaneM);
  FreePlane(&pdev->pPlaneY);
  FreePlane(&pdev->pPlaneK);
  FreePlane(&pdev->pSparePlaneK);
}
