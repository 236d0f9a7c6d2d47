/*
 * Chooses the string module, the dialog module and the help file of a property sheet by the model
 * name in its working DEVMODE. A module is tried under the file name from the module table and
 * then under a built-in name, both in the driver folder; the handles go into the context and into
 * the process-wide variables. The context needs its working DEVMODE and printer handle before the
 * call.
 */
#include "driverdata/common_tables.h"
#include "driverdata/driver_data_file.h"
#include "driverdata/spooler_info.h"
#include "ui_core/process_state.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"

namespace {

constexpr DWORD kModuleNameCch = 40;

// The driver folder followed by the module table's file for the id, or
// the default name when the table has none.
void ModulePath(int id, LPCWSTR model, LPCWSTR fallback, LPWSTR out, DWORD cchOut) {
  WCHAR name[kModuleNameCch] = {};
  if (LookupModuleFile(id, nullptr, model, name, kModuleNameCch) == 0)
    CopyBoundedText(name, fallback, kModuleNameCch);
  // Emptied first, so that the length below is 0 if the folder call writes nothing.
  out[0] = 0;
  GetDriverFolderOf(hDriverModule, out, cchOut);
  int n = lstrlenW(out);
  // The name gets the room that is left: a folder of 30 characters leaves 230 of 260.
  CopyBoundedText(out + n, name, cchOut - DWORD(n));
}

HMODULE LoadWithFallback(int id, LPCWSTR model, LPCWSTR fallback) {
  WCHAR path[MAX_PATH];
  ModulePath(id, model, fallback, path, MAX_PATH);
  HMODULE h = LoadResourceModule(path);
  if (h) return h;
  WCHAR folder[MAX_PATH] = {};
  GetDriverFolderOf(hDriverModule, folder, MAX_PATH);
  int n = lstrlenW(folder);
  CopyBoundedText(folder + n, fallback, MAX_PATH - DWORD(n));
  return LoadResourceModule(folder);
}

void ResolveHelpFile(PropertySheetContext* ctx, LPCWSTR model) {
  WCHAR path[MAX_PATH];
  WCHAR name[kModuleNameCch] = {};
  if (LookupModuleFile(MODULE_HELP_FILE, nullptr, model, name, kModuleNameCch) > 0) {
    ModulePath(MODULE_HELP_FILE, model, name, path, MAX_PATH);
    if (ResolveLocalizedFileName(path, MAX_PATH)) {
      CopyBoundedText(ctx->helpFile, path, MAX_PATH);
      return;
    }
  }
  // Reached both when the table names no help file and when the named one cannot be opened.
  GetHelpFilePath(ctx->hPrinter, ctx->helpFile, MAX_PATH);
}

}  // namespace

void LoadSheetResourceModules(PropertySheetContext* ctx) {
  LPCWSTR model = ctx->pdmWorking->szModelName;
  HMODULE strings = LoadWithFallback(MODULE_STRING_RES_DLL, model, u"VRDXS%s.DLL");
  HMODULE dialogs = LoadWithFallback(MODULE_DIALOG_RES_DLL, model, u"VRDXR%s.DLL");
  ctx->hStringModule = strings;
  ctx->hDialogModule = dialogs ? dialogs : strings;
  // A failed load leaves the process-wide handle as it was.
  if (strings) g_hStringModule = strings;
  if (dialogs) g_hDialogModule = dialogs;
  ResolveHelpFile(ctx, model);
}
