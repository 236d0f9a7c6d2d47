// Stand-ins for what the device lifecycle calls but is not built yet. They
// are weak so the real definitions replace them.
#include "render_core/brush.h"
#include "render_core/dither.h"
#include "render_core/halftone.h"
#include "render_core/imposition.h"
#include "render_core/pdev_enable.h"

// Patterns without values: the matrix stays empty.
__attribute__((weak)) extern const BYTE g_HalftonePattern16[HALFTONE_PATTERN_HEADER + 16 * 16] = {16, 0, 16,
                                                                                                  0};
__attribute__((weak)) extern const BYTE g_HalftonePattern32[HALFTONE_PATTERN_HEADER + 32 * 32] = {32, 0, 32,
                                                                                                  0};

// The pattern's size only; no matrix is made.
__attribute__((weak)) BOOL BuildDitherMatrix(DriverPdev* pdev) {
  if (pdev->pDitherPattern == nullptr) return FALSE;
  pdev->cxDither = HalftonePatternWidth(pdev->pDitherPattern);
  pdev->cyDither = HalftonePatternHeight(pdev->pDitherPattern);
  return TRUE;
}

__attribute__((weak)) BrushCache* CreateBrushCache() {
  auto* cache = static_cast<BrushCache*>(GlobalAlloc(GPTR, sizeof(BrushCache)));
  if (cache == nullptr) return nullptr;
  for (BrushCacheEntry& e : cache->entries) e.dwKey = BRUSH_CACHE_NO_KEY;
  return cache;
}

__attribute__((weak)) void FreeBrushes(DriverPdev* pdev) {
  if (pdev->pBrushCache != nullptr) GlobalFree(pdev->pBrushCache);
  pdev->pBrushCache = nullptr;
}

// No screens can be made yet.
__attribute__((weak)) BOOL BuildHalftoneMatrices(HalftoneSet*, const HalftoneSet*, const BYTE*, DWORD, DWORD,
                                                 DWORD) {
  return FALSE;
}
__attribute__((weak)) BOOL CopyHalftoneSet(DriverPdev*, const HalftoneSet*, HalftoneSet*, const BYTE*, DWORD,
                                           DWORD, DWORD) {
  return FALSE;
}
__attribute__((weak)) void FreeHalftoneMatrices(HalftoneSet*) {}

// No binding margin.
__attribute__((weak)) SHORT BindingMargin(DriverPdev*) {
  return 0;
}

// The sheet output comes with the page hooks; until then a partial sheet
// cannot be ended.
__attribute__((weak)) BOOL OutputBand(DriverPdev*, BOOL) {
  return FALSE;
}
__attribute__((weak)) BOOL OutputDevicePage(DriverPdev*) {
  return FALSE;
}
