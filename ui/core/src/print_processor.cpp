// The print processor of the old systems, copied from the driver folder.
#include <string>

#include "driverdata/driver_data_file.h"
#include "driverdata/spooler_info.h"
#include "ui_core/printer_events.h"
#include "ui_core/process_state.h"
#include "ui_core/property_sheet.h"

namespace {

constexpr DWORD kNameCch = 40;

// Asks for the size, then searches the local list for the exact name; the comparison respects
// case. Any failure reads as not installed.
bool ProcessorInstalled(LPCWSTR name) {
  DWORD need = 0, count = 0;
  EnumPrintProcessorsW(nullptr, nullptr, 1, nullptr, 0, &need, &count);
  if (need == 0) return false;
  auto* list = static_cast<PRINTPROCESSOR_INFO_1W*>(LocalAlloc(LPTR, need));
  if (!list) return false;
  bool found = false;
  if (EnumPrintProcessorsW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(list), need, &need, &count))
    for (DWORD i = 0; i < count && !found; ++i) found = list[i].pName && lstrcmpW(list[i].pName, name) == 0;
  LocalFree(list);
  return found;
}

// Returns an empty string on failure, which makes the caller skip copying and registering. The
// size is passed in bytes, as the call expects, not in characters.
std::u16string ProcessorFolder() {
  WCHAR folder[MAX_PATH] = {};
  DWORD need = 0;
  if (!GetPrintProcessorDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder,
                                   &need))
    return {};
  folder[MAX_PATH - 1] = 0;
  return folder;
}

// A missing source is never newer, and a missing target always is older. Equal write times count
// as up to date.
bool SourceIsNewer(LPCWSTR source, LPCWSTR target) {
  WIN32_FILE_ATTRIBUTE_DATA s{}, t{};
  if (!GetFileAttributesExW(source, GetFileExInfoStandard, &s)) return false;
  if (!GetFileAttributesExW(target, GetFileExInfoStandard, &t)) return true;
  return CompareFileTime(&s.ftLastWriteTime, &t.ftLastWriteTime) > 0;
}

}  // namespace

void InstallPrintProcessor(HANDLE hPrinter) {
  auto* info = static_cast<PRINTER_INFO_2W*>(AllocPrinterInfo2(hPrinter));
  if (!info) return;
  // A server name means the printer is held by another machine, so nothing is installed here.
  if (info->pServerName && info->pServerName[0]) {
    GlobalFree(info);
    return;
  }
  WCHAR name[kNameCch] = {};
  if (LookupModuleFile(MODULE_PRINT_PROCESSOR_V2, nullptr, info->pDriverName, name, kNameCch) == 0)
    CopyBoundedText(name, u"VRDXPP2", kNameCch);
  // With the fallback name the files are VRDXPP2.dll and VRDXPP2.tmp.
  std::u16string file = std::u16string(name) + u".dll", temp = std::u16string(name) + u".tmp";
  std::u16string folder = ProcessorFolder();
  WCHAR driverFolder[MAX_PATH] = {};
  GetDriverFolderOf(hDriverModule, driverFolder, MAX_PATH);
  std::u16string source = std::u16string(driverFolder) + file;
  if (!folder.empty()) {
    std::u16string target = folder + u"\\" + file, tempPath = folder + u"\\" + temp;
    if (ProcessorInstalled(name)) {
      // The spooler may have the installed DLL loaded, so the newer one is laid beside it and
      // takes its place at the next restart.
      if (SourceIsNewer(source.c_str(), target.c_str()) && CopyFileW(source.c_str(), tempPath.c_str(), FALSE))
        MoveFileExW(tempPath.c_str(), target.c_str(),
                    MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING);
    } else if (CopyFileW(source.c_str(), target.c_str(), FALSE)) {
      // Registration gets a bare file name and expects the file in the processor folder, so the
      // copy has to come first.
      AddPrintProcessorW(nullptr, nullptr, const_cast<LPWSTR>(file.c_str()), name);
    }
  }
  // Points into this function's stack buffer, which is enough because SetPrinterW is called before
  // it goes out of scope.
  info->pPrintProcessor = name;
  SetPrinterW(hPrinter, 2, reinterpret_cast<LPBYTE>(info), 0);
  GlobalFree(info);
}
