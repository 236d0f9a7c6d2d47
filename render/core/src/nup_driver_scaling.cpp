// Whether the driver, rather than GDI, scales N-up and booklet pages.
#include "imposition_internal.h"

BOOL DriverScalesNupPage(const DriverPdev* pdev) {
  return ImpNup(pdev) && (pdev->devmode.wDetailFlags & DETAIL_DRIVER_SCALING) != 0 && PdevEngineBanding(pdev);
}
