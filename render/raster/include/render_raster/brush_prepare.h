// Brush patterns and masks made ready for the planes: scaled to the device,
// turned to sheet orientation and phased to the brush origin.
#pragma once

#include "platform/winddi.h"
#include "platform/windows.h"

struct DriverPdev;
struct RealizedBrush;

// A new surface description (GlobalAlloc, 80 bytes) of the brush's pattern
// scaled by pixel replication (d across, v down), turned by the device's
// turn kind and shifted cyclically so that it tiles from the sheet's origin;
// new bits of the packed stride. When the new bits cannot be had the
// description shows the brush's own pattern. pptlOrigin NULL: (0, 0).
// NULL without a pattern or without memory for the description.
SURFOBJ* PrepareBrushPattern(DriverPdev* pdev, const RealizedBrush* pBrush, const POINTL* pptlOrigin);

// The same for the brush's 1-bit mask; NULL when the brush has none. When
// the new bits cannot be had, a plain copy of the brush's mask description.
SURFOBJ* PrepareBrushMask(DriverPdev* pdev, const RealizedBrush* pBrush, const POINTL* pptlOrigin);

// Frees a prepared description and its bits unless they are the brush's own.
void FreePreparedSurface(const RealizedBrush* pBrush, SURFOBJ* pso);
