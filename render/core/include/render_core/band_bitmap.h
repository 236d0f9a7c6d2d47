// The 24-bit band bitmap of the banding mode: its size and its bits.
#pragma once

#include "render_core/driver_pdev.h"

// Smallest band the bits shrink to while memory is short.
#define BAND_MIN_CX 32
#define BAND_MIN_CY 8

// Sizes the band from the logical page and allocates its bits, taking more
// (smaller) bands while the allocation fails, down to 32 x 8 pixels. Sets
// cBands, cxBand, cyBand, pBandBits; FALSE with no bits.
BOOL AllocateBandBits(DriverPdev* pdev);
void FreeBandBits(DriverPdev* pdev);
