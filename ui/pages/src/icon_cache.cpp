/*
 * Loads an icon at the first request for its slot and returns that same handle for later requests,
 * whatever module or name they pass, until the cache is destroyed.
 */
#include "ui_core/property_sheet.h"
#include "ui_pages/dialog_helpers.h"

HICON LoadCachedIcon(PropertySheetContext* ctx, int slot, HINSTANCE module, LPCWSTR iconName) {
  if (!ctx || slot < 0 || slot >= SHEET_ICON_SLOTS) return nullptr;
  // A failed load leaves the slot null, so the next request tries again.
  if (!ctx->iconCache[slot]) ctx->iconCache[slot] = LoadIconW(module, iconName);
  return ctx->iconCache[slot];
}

void DestroyIconCache(PropertySheetContext* ctx) {
  if (!ctx) return;
  for (HICON& icon : ctx->iconCache) {
    if (icon) DestroyIcon(icon);
    // A cleared slot can be loaded again and is not destroyed twice.
    icon = nullptr;
  }
}
