// Plane and block geometry of a device, fixed when it is enabled.
#pragma once

#include "render_core/driver_pdev.h"

// wDetailFlags: 300-dpi data drawn at 600 dpi.
#define DETAIL_300_DOUBLED 0x0008u
// wColorFlags
#define COLORFLAG_GRAPHICS_BLACK_CMYK 0x0200u
#define COLORFLAG_BLACK_FROM_MODULE 0x0001u

#define BLOCK_LINES 256u

// Copies, plane line widths, block lines, the rounded page lines and the
// graphics-black plane flag, from the raster size and resolution mode.
void SetPlaneGeometry(DriverPdev* pdev);

// Bytes per plane line are multiplied by this for the lines of a plane:
// 2 in 600-fine mode, 4 in 300-doubled mode (and, in banding mode, for two
// bits per pixel), else 1.
DWORD PlaneLineFactor(const DriverPdev* pdev, BOOL fBanding);

// Lines of plane memory: the raster lines (one more for the device surface)
// times the factor, and never fewer than cPageLinesRounded, the lines the
// planes are declared with to the colour module.
DWORD PlaneAllocLines(const DriverPdev* pdev, BOOL fBanding);
