// What GDI is told about the device: GDIINFO and DEVINFO.
#pragma once

#include "render_core/driver_pdev.h"

// Graphics capabilities always given, and the one withheld from jobs that
// must not be journalled.
#define RENDER_GCAPS 0x00200430u
#define RENDER_GCAPS_DONTJOURNAL 0x2000u

// One GDIINFO from the device's page geometry: sizes, resolution, offsets
// and the constants. fFit: the driver scales the page itself.
void FillGdiInfo(DriverPdev* pdev, GDIINFO* pgdi, BOOL fFit);

// The DEVINFO of the device, with a new default palette (the previous one
// is deleted). Copies at most cjDevInfo bytes. FALSE when the palette
// cannot be made.
BOOL FillDevInfo(DriverPdev* pdev, ULONG cjDevInfo, DEVINFO* pdi);
