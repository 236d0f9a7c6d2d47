// DrvDitherColor: a solid colour of a monochrome job as a one-bit pattern of
// its luminance against the dither matrix.
#include <cstring>

#include "render_core/driver_entry.h"
#include "render_core/driver_pdev.h"

namespace {

// Turns a solid colour of a monochrome job into a one-bit pattern as large as the device's dither
// matrix. Colour jobs, print mode 0 and a missing matrix answer DCR_SOLID and leave the output
// buffer untouched.
bool AnswersSolid(const DriverPdev* pdev) {
  return !PdevTagsGood(pdev) || pdev->devmode.dm.dmColor == DMCOLOR_COLOR || pdev->devmode.UDPrintMode == 0 ||
         pdev->pDitherMatrix == nullptr || pdev->cxDither <= 0 || pdev->cyDither <= 0;
}

DWORD RowBytes(ULONG iMode, LONG cx) {
  const DWORD bits = iMode == DM_MONOCHROME ? DWORD(cx) : 24 * DWORD(cx);
  // Rows round up to 32 bits: 10 one-bit pixels give 41 >> 3 = 5, masked to 4 bytes.
  return ((bits + 31) >> 3) & ~3u;
}

}  // namespace

DLLEXPORT ULONG APIENTRY DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul) {
  const DriverPdev* pdev = reinterpret_cast<const DriverPdev*>(dhpdev);
  if (pdev == nullptr || pul == nullptr || AnswersSolid(pdev)) return DCR_SOLID;
  const DWORD r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  // The weights add up to 256, so white gives exactly 255.
  const DWORD Y = (77 * r + 151 * g + 28 * b) >> 8;

  const LONG cx = pdev->cxDither, cy = pdev->cyDither;
  const DWORD cbRow = RowBytes(iMode, cx);
  BYTE* out = reinterpret_cast<BYTE*>(pul);
  memset(out, 0, size_t(cbRow) * cy);
  for (LONG i = 0; i < cy; ++i) {
    const BYTE* m = pdev->pDitherMatrix + size_t(i) * cx;
    BYTE* row = out + size_t(i) * cbRow;
    BYTE acc = 0;
    LONG j = 0;
    for (; j < cx; ++j) {
      // Black sets a bit at every nonzero threshold, white at none.
      acc = BYTE((acc << 1) | (Y < m[j] ? 1 : 0));
      if ((j & 7) == 7) {
        row[j >> 3] = acc;
        acc = 0;
      }
    }
    // Leftover bits move to the top of the last byte: with cx = 10, two bits shift left by 6.
    if ((j & 7) != 0 && acc != 0) row[j >> 3] = BYTE(acc << (8 - (j & 7)));
  }
  return DCR_DRIVER;
}
