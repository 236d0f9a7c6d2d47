// What the renderer hands the colour module: the band's bitmap header, the
// plane descriptors, and the one way each entry point is called.
#pragma once

#include "render_core/driver_pdev.h"

// The header of a renderer band: cx pixels, cLines lines top-down, 24 bits
// B, G, R, rows DWORD-aligned, marked as the driver's own.
void MakeBandBitmapHeader(LONG cx, LONG cLines, BITMAPINFOHEADER* pbih);

// The page planes as the colour module may write them: cxPlane pixels,
// cPageLinesRounded lines of cbPlaneLine bytes (the planes hold at least
// that many), C, M, Y and K in colour or K alone, two bits a pixel when the
// plane mode draws two-bit planes.
void MakePagePlaneSet(const DriverPdev* pdev, OutputPlaneSet* pSet);

// Converts and halftones a source rectangle with the job's entry point:
// the super-colour form while that module is loaded, the colour form for
// colour jobs, the gray form (K only) for monochrome ones. The ink bits the
// module reports, 0 when there is no module or the call fails.
DWORD StretchToPlanes(DriverPdev* pdev, HANDLE hTransform, const void* pBits, const BITMAPINFOHEADER* pbih,
                      const RECTL* prclSrc, const RECTL* prclDst, const OutputPlaneSet* pPlanes,
                      const RECTL* prclClip, const HalftoneSet* pScreens);
