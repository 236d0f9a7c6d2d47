// The two surface layouts: band bitmap and banding device surface
// (banding mode), or one device surface over the page planes (plane mode).
#pragma once

#include "render_core/driver_pdev.h"

HSURF EnableBandingSurface(DriverPdev* pdev);
HSURF EnableDeviceSurface(DriverPdev* pdev);
void DisableBandingSurface(DriverPdev* pdev);
void DisableDeviceSurface(DriverPdev* pdev);
