// PrinterInitialize: the settings folder and file, the model's font
// substitutions, access to the shared files, and the printer data values.
#include <cstring>
#include <string>

#include "driverdata/capability_file.h"
#include "driverdata/device_fonts.h"
#include "driverdata/model_cache.h"
#include "driverdata/spooler_info.h"
#include "ui_core/printer_events.h"
#include "ui_core/process_state.h"
#include "ui_core/property_sheet.h"
#include "ui_pages/font_subst.h"
#include "ui_pages/pages.h"

namespace {

// Starts with a backslash because it is appended straight to the folder.
constexpr WCHAR kSettingsSubFolder[] = u"\\Corvane\\Drv\\VRDX";

// From Windows 6 on the common application data, before it the Windows
// folder; made with every missing parent.
void CreateSettingsFolder() {
  WCHAR folder[MAX_PATH] = {};
  if (g_OsVersion.dwMajorVersion >= 6) {
    if (SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, folder) != S_OK) return;
    int n = lstrlenW(folder);
    // Leaves room for the terminator: the subfolder has 17 characters, so a base of 242 fits (259)
    // and one of 243 is refused (260).
    if (n + lstrlenW(kSettingsSubFolder) >= MAX_PATH) return;
    lstrcpynW(folder + n, kSettingsSubFolder, MAX_PATH - n);
  } else if (GetWindowsDirectoryW(folder, MAX_PATH) == 0) {
    return;
  }
  // The result is ignored, as an existing folder is reported as an error too.
  SHCreateDirectoryExW(nullptr, folder, nullptr);
}

// The block goes last, since the substitution list's header lies inside the context.
void ReleaseFontContext(HGLOBAL block, PropertySheetContext* ctx) {
  if (ctx->pDeviceFontTable) FreeDeviceFontTable(ctx->pDeviceFontTable);
  if (ctx->fontSubstList && ctx->fontSubstList->count) ClearHandleList(ctx->fontSubstList);
  GlobalUnlock(block);
  GlobalFree(block);
}

// The model's default substitutions into the settings file, unless the
// file's own cannot be read. -1 no memory, 0 stopped, 1 done.
int WriteFontSubstitutionDefaults(HANDLE hPrinter, const ModelCapabilityRecord* caps) {
  // Taken zeroed from the heap, so members not set here read as null; ReleaseFontContext relies on
  // that for its checks.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(PropertySheetContext));
  auto* ctx = block ? static_cast<PropertySheetContext*>(GlobalLock(block)) : nullptr;
  if (!ctx) {
    if (block) GlobalFree(block);
    return -1;
  }
  // The list pointer refers to the header within the same context and must be set before the table
  // is loaded.
  ctx->fontSubstList = &ctx->fontSubstListHeader;
  ctx->modelCaps = *caps;
  ctx->hDriverModule = hDriverModule;
  ctx->hPrinter = hPrinter;
  ctx->pDeviceFontTable = LoadDeviceFontTable(hPrinter, FindModelRecord(caps->szModelName));
  int result = 1;
  // Only a result of 1 prevents the save, so a settings file that could not be read is not
  // overwritten with defaults.
  if (LoadFontSubstitutionTable(ctx) == 1)
    result = 0;
  else
    SaveFontSubstitutionTable(ctx);
  ReleaseFontContext(block, ctx);
  return result;
}

// Compares the last four characters without regard to case: "a.ccm" matches, and a path shorter
// than four is refused before the tail pointer is formed.
bool EndsWithCcm(LPCWSTR path) {
  int n = lstrlenW(path);
  if (n < 4) return false;
  const WCHAR* tail = path + n - 4;
  for (int i = 0; i < 4; ++i) {
    WCHAR c = tail[i];
    if (c >= u'a' && c <= u'z') c = WCHAR(c - u'a' + u'A');
    if (c != u".CCM"[i]) return false;
  }
  return true;
}

// Access is widened only for a path that ends in .CCM; any other file the lookup names keeps its
// rights.
void GrantCcmInfoFile(HANDLE hPrinter, LPCWSTR driverName) {
  WCHAR path[MAX_PATH + 520] = {};
  if (!GetCcmInfoFilePath(hPrinter, driverName, path, MAX_PATH + 520)) return;
  if (EndsWithCcm(path)) GrantUsersAccess(path);
}

}  // namespace

// Returns 1 when all steps were run, 0 without a driver name or when the font step stopped, and -1
// when that step had no memory. The later steps' own results are not checked.
int PrinterInitialize(HANDLE hPrinter) {
  CreateSettingsFolder();
  auto* info = static_cast<PRINTER_INFO_2W*>(AllocPrinterInfo2(hPrinter));
  if (!info || !info->pDriverName) {
    if (info) GlobalFree(info);
    return 0;
  }
  // Copied because the name lies in the block freed on the next line.
  std::u16string driver = info->pDriverName;
  GlobalFree(info);
  LoadDriverData(driver.c_str(), nullptr, TRUE);
  const ModelCapabilityRecord* caps = GetModelCapabilities(driver.c_str());
  WritePrivateProfileStringW(u"Dummy", nullptr, nullptr, SettingsFilePath);
  if (caps && (caps->dwCapabilities & CAPS_RESIDENT_FONT)) {
    int r = WriteFontSubstitutionDefaults(hPrinter, caps);
    // Leaves before access is granted and the printer data is written.
    if (r != 1) return r;
  }
  // Comes after the writes to the settings file, because the grant fails on a file that does not
  // exist yet.
  GrantUsersAccess(SettingsFilePath);
  GrantCcmInfoFile(hPrinter, driver.c_str());
  WritePrinterDataValues(hPrinter, driver.c_str());
  // Only major version 4 gets the separate print processor.
  if (g_OsVersion.dwMajorVersion == 4) InstallPrintProcessor(hPrinter);
  return 1;
}
