// The band of a page that the driver scales into its N-up cell or booklet
// half: resampled to the page's size on the sheet, then turned like the
// page.
#pragma once

#include "band_internal.h"

namespace banding {

// Source pixel of output pixel j on an axis scaled from cSrc to cDst
// pixels: the source pixel under the output pixel's centre.
inline LONG ScaledSourcePixel(LONG j, LONG cSrc, LONG cDst) {
  return LONG((2 * LONGLONG(j) + 1) * cSrc / (2 * LONGLONG(cDst)));
}
// The first output pixel whose source pixel is s or later (cDst when none).
LONG FirstScaledPixel(LONG s, LONG cSrc, LONG cDst);

struct ScaledBand {
  BandSource src;  // the scaled (and turned) pixels
  RECTL rclPage;   // where they lie on the scaled page
  BYTE* pScaled;   // the scaled pixels before the turn
};
// The current band scaled. FALSE without memory or a usable band bitmap.
BOOL FetchScaledBand(DriverPdev* pdev, SURFOBJ* psoBand, ScaledBand* out);
void ReleaseScaledBand(DriverPdev* pdev, ScaledBand* band);

}  // namespace banding
