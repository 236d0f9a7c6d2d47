// The device's brushes: its solid-colour cache and its internal solid brush.
#include "render_core/brush.h"

void EmptyBrushCache(DriverPdev* pdev) {
  if (pdev == nullptr) return;
  BrushCacheClear(pdev->pBrushCache);
  pdev->dwSolidBrushKey = BRUSH_CACHE_NO_KEY;
}

void FreeBrushes(DriverPdev* pdev) {
  if (pdev == nullptr) return;
  FreeBrushCache(pdev->pBrushCache);
  pdev->pBrushCache = nullptr;
  if (pdev->pSolidBrush != nullptr) GlobalFree(pdev->pSolidBrush);
  pdev->pSolidBrush = nullptr;
  pdev->dwSolidBrushKey = BRUSH_CACHE_NO_KEY;
}
