// The page (or N-up sheet) planes: C, M and Y in colour, K always.
#pragma once

#include "render_core/driver_pdev.h"

// Allocates the zeroed planes for the banding sheet (fBanding) or the
// device surface; planes handed over by a reset device are kept. Clears
// JOB_KEEP_PLANES. FALSE, with every plane freed, when one is missing.
BOOL AllocatePagePlanes(DriverPdev* pdev, BOOL fBanding);
// Frees the C, M, Y and K planes and the spare K plane.
void FreeDevicePlanes(DriverPdev* pdev);
