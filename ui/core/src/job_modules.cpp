// Modules the printing process binds by name from the driver folder.
#include "driverdata/driver_data_file.h"
#include "ui_core/document_events.h"
#include "ui_core/process_state.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"

namespace {
constexpr DWORD kModuleNameCch = 40;

// The name is appended directly to the folder text, and the space left after the folder bounds the
// copy.
void FolderPlus(LPCWSTR name, LPWSTR out, DWORD cchOut) {
  out[0] = 0;
  GetDriverFolderOf(hDriverModule, out, cchOut);
  int n = lstrlenW(out);
  CopyBoundedText(out + n, name, cchOut - DWORD(n));
}
}  // namespace

// The fallback name is used only when the lookup for this model reports 0.
void JobModulePath(int id, LPCWSTR model, LPCWSTR fallback, LPWSTR out, DWORD cchOut) {
  WCHAR name[kModuleNameCch] = {};
  if (LookupModuleFile(id, nullptr, model, name, kModuleNameCch) == 0)
    CopyBoundedText(name, fallback, kModuleNameCch);
  FolderPlus(name, out, cchOut);
}

// Returns null if the load fails; otherwise the caller must free the module.
HMODULE LoadJobModule(int id, LPCWSTR model, LPCWSTR fallback) {
  WCHAR path[MAX_PATH];
  JobModulePath(id, model, fallback, path, MAX_PATH);
  return LoadLibraryW(path);
}

// There are two attempts: the file looked up for the model, then the fallback name in the same
// folder. The second also covers a looked-up file that does not load. Callers release the result
// with FreeResourceModule.
HMODULE LoadModelResourceModule(int id, LPCWSTR model) {
  LPCWSTR fallback = id == MODULE_STRING_RES_DLL ? u"VRDXS%s.DLL" : u"VRDXR%s.DLL";
  WCHAR path[MAX_PATH];
  JobModulePath(id, model, fallback, path, MAX_PATH);
  HMODULE h = LoadResourceModule(path);
  if (h) return h;
  FolderPlus(fallback, path, MAX_PATH);
  return LoadResourceModule(path);
}
