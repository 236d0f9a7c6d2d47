/*
 * Creates the context of a property sheet and takes it down again together with the modules, icons
 * and lists it holds. The context lies in a movable global block that stays locked from creation
 * to release and stores its own handle, so the pointer alone is enough to free it.
 */
#include "ui_core/process_state.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/dialog_helpers.h"

PropertySheetContext* AllocPropertySheetContext() {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(PropertySheetContext));
  if (!h) return nullptr;
  auto* ctx = static_cast<PropertySheetContext*>(GlobalLock(h));
  if (!ctx) {
    GlobalFree(h);
    return nullptr;
  }
  ctx->hContext = h;
  return ctx;
}

namespace {

void FreeSheetModule(HMODULE module) {
  // Values below HINSTANCE_ERROR, null among them, are load error codes and not modules.
  if (reinterpret_cast<ULONG_PTR>(module) < HINSTANCE_ERROR) return;
  // The process-wide handles must not outlive the module they name.
  if (g_hStringModule == module) g_hStringModule = hDriverModule;
  if (g_hDialogModule == module) g_hDialogModule = hDriverModule;
  FreeResourceModule(module);
}

}  // namespace

void FreePropertySheetContext(PropertySheetContext* ctx) {
  if (!ctx) return;
  if (ctx->modelCaps.dwCapabilities & CAPS_RESIDENT_FONT) {
    if (ctx->pDeviceFontTable) FreeDeviceFontTable(ctx->pDeviceFontTable);
    ctx->pDeviceFontTable = nullptr;
    if (ctx->fontSubstList && ctx->fontSubstList->count) ClearHandleList(ctx->fontSubstList);
  }
  DestroyIconCache(ctx);
  FreeSheetModule(ctx->hStringModule);
  // LoadSheetResourceModules stores the string module in both fields when no dialog module loads;
  // one load must be matched by one free.
  if (ctx->hDialogModule != ctx->hStringModule) FreeSheetModule(ctx->hDialogModule);
  ctx->hStringModule = ctx->hDialogModule = nullptr;
  if (ctx->hSupportIcon) DestroyIcon(ctx->hSupportIcon);
  ctx->hSupportIcon = nullptr;
  if (ctx->hSupportModule) FreeLibrary(ctx->hSupportModule);
  ctx->hSupportModule = nullptr;
  if (ctx->overlayList && ctx->overlayList->count) ClearHandleList(ctx->overlayList);
  if (ctx->watermarkList && ctx->watermarkList->count) ClearHandleList(ctx->watermarkList);
  // Lists the device font table did not own.
  if (ctx->fontSubstList && ctx->fontSubstList->count) ClearHandleList(ctx->fontSubstList);
  // The handle is read out first, because ctx lies inside the block and must not be touched once
  // it is unlocked.
  HGLOBAL h = ctx->hContext;
  GlobalUnlock(h);
  GlobalFree(h);
}
