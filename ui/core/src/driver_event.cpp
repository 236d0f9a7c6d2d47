// DrvDriverEvent and DrvUpgradePrinter: a driver deleted, a printer's
// driver upgraded.
#include "driverdata/driver_data_file.h"
#include "driverdata/model_cache.h"
#include "driverdata/spooler_info.h"
#include "ui_core/printer_events.h"
#include "ui_core/process_state.h"

namespace {

// pName of DRIVER_INFO_1 sits first, of the higher levels behind cVersion.
LPCWSTR DriverNameOf(DWORD level, LPBYTE info) {
  if (!info) return nullptr;
  if (level == 1) return reinterpret_cast<DRIVER_INFO_1W*>(info)->pName;
  return reinterpret_cast<DRIVER_INFO_2W*>(info)->pName;
}

void DeleteCacheOf(LPCWSTR section, LPCWSTR key) {
  WCHAR value[DRIVER_DATA_VALUE_CCH] = {};
  // The value names the data file that the cache path is built from. A missing or empty key means
  // there is nothing to delete, and the result of DeleteFileW is ignored, so an absent cache does
  // no harm.
  if (ReadDriverDataFileKey(section, key, value, DRIVER_DATA_VALUE_CCH, FALSE) <= 0) return;
  WCHAR cache[MAX_PATH] = {};
  if (BuildCachePath(cache, MAX_PATH, value)) DeleteFileW(cache);
}

// The next load reads the data files afresh.
void DropModelData(HANDLE hPrinter) {
  // The record table is shared between threads, so it is freed under the lock; the file work after
  // it runs without the lock.
  EnterCriticalSection(&DriverLock);
  FreeModelRecordTable();
  LeaveCriticalSection(&DriverLock);
  DeleteCacheOf(u"Common", u"InitDataFile1");
  // The second cache is found under the driver's own name. If the driver information cannot be
  // read, that cache stays.
  auto* info = static_cast<DRIVER_INFO_2W*>(AllocPrinterDriverInfo(hPrinter, 2));
  if (!info) return;
  if (info->pName) DeleteCacheOf(info->pName, u"DefaultFile");
  GlobalFree(info);
}

}  // namespace

DLLEXPORT BOOL WINAPI DrvDriverEvent(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo, LPARAM lParam) {
  (void)lParam;
  // Other events need no work and still report TRUE, as does a delete without a name.
  if (dwDriverEvent == DRIVER_EVENT_DELETE) {
    LPCWSTR name = DriverNameOf(dwLevel, pDriverInfo);
    if (name) RemoveDcsLoaderService(name);
  }
  return TRUE;
}

DLLEXPORT BOOL WINAPI DrvUpgradePrinter(DWORD dwLevel, LPBYTE pDriverUpgradeInfo) {
  auto* upgrade = reinterpret_cast<DRIVER_UPGRADE_INFO_1*>(pDriverUpgradeInfo);
  HANDLE hPrinter = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  // The order matters: level and pointer are checked before pPrinterName is read. A printer that
  // cannot be opened gives the same error code as a bad argument.
  if (dwLevel != 1 || !upgrade || !OpenPrinterW(upgrade->pPrinterName, &hPrinter, &all)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Old records and caches go first, so that PrinterInitialize does not work from them.
  DropModelData(hPrinter);
  PrinterInitialize(hPrinter);
  ClosePrinter(hPrinter);
  return TRUE;
}
