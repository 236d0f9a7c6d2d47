// The device's dither matrix, built once when the device is enabled.
#include <cstring>

#include "render_core/dither.h"
#include "render_core/driver_pdev.h"

namespace {

// Builds the pdev's dither matrix from its halftone pattern, replacing the previous one. The
// pattern gives the size, a fine 1200 mode doubles its width through a temporary copy, and
// BuildDitherThresholds gets the final buffer to fill. A matrix pointer that lies inside the
// pattern's own memory is not a separate allocation, so FreeMatrix only forgets it.
bool PointsIntoPattern(const DriverPdev* pdev) {
  const BYTE* pattern = pdev->pDitherPattern;
  const BYTE* m = pdev->pDitherMatrix;
  if (pattern == nullptr || m == nullptr) return false;
  const size_t cb =
      HALFTONE_PATTERN_HEADER + size_t{HalftonePatternWidth(pattern)} * HalftonePatternHeight(pattern);
  return m >= pattern && m < pattern + cb;
}

void FreeMatrix(DriverPdev* pdev) {
  if (pdev->pDitherMatrix != nullptr && !PointsIntoPattern(pdev)) GlobalFree(pdev->pDitherMatrix);
  pdev->pDitherMatrix = nullptr;
}

bool Widened(const DriverPdev* pdev) {
  return pdev->wResolution == 1200 && (pdev->wResMode & RESMODE_600_FINE) != 0;
}

// Every pattern value twice side by side: 2W x H.
BYTE* WidenPattern(const BYTE* values, LONG W, LONG H) {
  BYTE* wide = static_cast<BYTE*>(GlobalAlloc(GPTR, size_t(2 * W) * H));
  if (wide == nullptr) return nullptr;
  // Doubling the flat index keeps rows intact: cell 3 fills 6 and 7, and the row that began at W
  // begins at 2W.
  for (LONG i = 0; i < W * H; ++i) wide[2 * i] = wide[2 * i + 1] = values[i];
  return wide;
}

}  // namespace

BOOL BuildDitherMatrix(DriverPdev* pdev) {
  if (pdev == nullptr || pdev->pDitherPattern == nullptr) return FALSE;
  const BYTE* pattern = pdev->pDitherPattern;
  const LONG W = HalftonePatternWidth(pattern), H = HalftonePatternHeight(pattern);
  pdev->cxDither = W;
  pdev->cyDither = H;
  FreeMatrix(pdev);
  const bool widen = Widened(pdev);
  // Turning swaps width and height but not the cell count, so this size fits both layouts.
  pdev->pDitherMatrix = static_cast<BYTE*>(GlobalAlloc(GPTR, size_t(W) * H * (widen ? 2 : 1)));
  if (pdev->pDitherMatrix == nullptr) return FALSE;

  SIZEL patternSize = {W, H};
  const BYTE* values = HalftonePatternValues(pattern);
  BYTE* wide = nullptr;
  if (widen) {
    wide = WidenPattern(values, W, H);
    if (wide == nullptr) {
      FreeMatrix(pdev);
      return FALSE;
    }
    values = wide;
    patternSize.cx = 2 * W;
    pdev->cxDither = 2 * W;
    // Only the output size is swapped: a turned 16 x 16 pattern is read as 32 x 16 and written as
    // 16 wide by 32 high.
    if (W == H && pdev->fLandscapeTurn) {
      pdev->cxDither = H;
      pdev->cyDither = 2 * W;
    }
  }

  // The forced values are stored in the devmode itself, so later readers of contrast and darkness
  // see them too.
  if (pdev->devmode.UDfColor & 0x2) {
    pdev->devmode.UDContrast = 255;
    pdev->devmode.UDDarkness = 0;
  }
  const DWORD turn = pdev->fLandscapeTurn ? 2 : 0;
  const LONG darkness = pdev->devmode.UDDarkness;
  // Darkness outside 0 to 255 skips the fill. The matrix then keeps the zeros from GPTR, and the
  // build still returns TRUE.
  if (darkness >= 0 && darkness < 256) {
    const SIZEL outSize = {pdev->cxDither, pdev->cyDither};
    const BOOL invert = (pdev->devmode.wPageTurn & 0x4) != 0;
    BuildDitherThresholds(DWORD(darkness), DWORD(WORD(pdev->devmode.UDContrast)),
                          HalftonePatternTone(pattern), patternSize, values, outSize, pdev->pDitherMatrix,
                          invert, turn);
  }
  if (wide != nullptr) GlobalFree(wide);
  return TRUE;
}
