// The network option-detection library of the device options page and the
// list of the options it reports.
#include "driverdata/driver_data_file.h"
#include "platform/commctrl.h"
#include "ui_core/property_sheet.h"
#include "ui_pages/device_options.h"

namespace {

constexpr int kKeysCch = 2048;
constexpr int kValueCch = 512;

// The full path keeps LoadLibraryW off its search order, so only the copy in the system folder can
// load. The length test counts the backslash and the terminator: a 19-character folder and a
// 12-character name need 33 places. It also catches GetSystemDirectoryW returning a required size
// larger than the buffer.
HMODULE LoadFromSystemFolder(LPCWSTR file) {
  WCHAR path[MAX_PATH] = {};
  UINT n = GetSystemDirectoryW(path, MAX_PATH);
  if (n == 0 || n + 2 + UINT(lstrlenW(file)) > MAX_PATH) return nullptr;
  path[n++] = u'\\';
  for (LPCWSTR s = file; *s; ++s) path[n++] = *s;
  path[n] = 0;
  return LoadLibraryW(path);
}

void InsertRow(HWND list, int row, LPCWSTR name, LPCWSTR value) {
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.pszText = const_cast<LPWSTR>(name);
  // A sorted list view may place the item elsewhere than asked, so the second column is written at
  // the returned index.
  int at = int(SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&item)));
  if (at < 0) return;
  LVITEMW sub{};
  sub.iSubItem = 1;
  sub.pszText = const_cast<LPWSTR>(value);
  SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(at), LPARAM(&sub));
}

// One row per comma-separated field: the key name on the first, a blank on
// the others.
int InsertFields(HWND list, int row, LPCWSTR key, LPWSTR value) {
  // Splits the caller's buffer in place by turning commas into terminators. From row 3, "a,b"
  // fills rows 3 and 4 and returns 5; an empty field still takes a row.
  LPWSTR field = value;
  bool first = true;
  for (LPWSTR p = value;; ++p) {
    if (*p != u',' && *p != 0) continue;
    // Must be read before the next statement overwrites the character, or the loop could not tell
    // a comma from the end.
    const bool last = *p == 0;
    *p = 0;
    InsertRow(list, row++, first ? key : u" ", field);
    first = false;
    if (last) break;
    field = p + 1;
  }
  return row;
}

}  // namespace

HMODULE LoadNetworkOptionLibrary(const PropertySheetContext* ctx) {
  WCHAR file[MAX_PATH] = {};
  const LPCWSTR model = ctx->pdmWorking ? ctx->pdmWorking->szModelName : u"";
  if (!LookupModuleFile(MODULE_TOLBRIX_FILE, ctx->hDriverModule, model, file, MAX_PATH))
    CopyBoundedText(file, TOLBRIX_DEFAULT_FILE, MAX_PATH);
  HMODULE lib = LoadFromSystemFolder(file);
  // Covers a model-specific file that is named but cannot be loaded. The result can still be null;
  // otherwise the caller holds the module reference.
  if (!lib) lib = LoadFromSystemFolder(TOLBRIX_DEFAULT_FILE);
  return lib;
}

void FillInstalledOptionsList(HWND hDlg, PropertySheetContext*, LPCWSTR section, LPCWSTR dataFile) {
  HWND list = GetDlgItem(hDlg, IDC_NETWORK_LIST);
  if (!list) return;
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  WCHAR keys[kKeysCch] = {};
  // A null key name asks for all key names of the section, each null-terminated, with an empty
  // string after the last; the loop below stops on that.
  GetPrivateProfileStringW(section, nullptr, u"", keys, kKeysCch, dataFile);
  int row = 0;
  for (LPCWSTR key = keys; *key; key += lstrlenW(key) + 1) {
    if (lstrcmpiW(key, u"Installed") == 0 || lstrcmpiW(key, u"Zeb Tolbrix") == 0) continue;
    WCHAR value[kValueCch] = {};
    GetPrivateProfileStringW(section, key, u"", value, kValueCch, dataFile);
    if (!value[0]) break;
    row = InsertFields(list, row, key, value);
  }
}
