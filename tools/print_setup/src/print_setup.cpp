/*
 * Wraps the driver data library and the spooler queue for programs that print. The driver data
 * calls build on each other: HostDriverData, then LoadModel, then BandingDevmode, with
 * UnhostDriverData last. The queue functions need no host; they open the printer by name and close
 * it again themselves.
 */
#include "print_setup/print_setup.h"

#include <cstring>
#include <filesystem>
#include <vector>

#include "driverdata/host.h"
#include "driverdata/model_cache.h"
#include "platform/internal/host.h"
#include "platform/internal/spooler_jobs.h"

namespace print_setup {

void HostDriverData(HMODULE module, CRITICAL_SECTION* lock, LPCWSTR settingsFile) {
  DriverDataHost host{};
  host.variant = DriverVariantInterface;
  host.hModule = module;
  host.lock = lock;
  host.services.SettingsFilePath = settingsFile;
  SetDriverDataHost(&host);
}

void UnhostDriverData() {
  FreeModelRecordTable();
  SetDriverDataHost(nullptr);
}

bool LoadModel(LPCWSTR model, BOOL fForce) {
  // A current record is no failure: nothing was stale.
  return LoadDriverData(model, nullptr, fForce) != FALSE || FindModelRecord(model) != nullptr;
}

bool BandingDevmode(LPCWSTR model, LPCWSTR device, DriverDevmode* dm, SHORT paperSize) {
  const ModelCapabilityRecord* cap = GetModelCapabilities(model);
  if (cap == nullptr || !BuildDefaultDevmode(dm, cap, device, model)) return false;
  dm->wColorFlags |= COLORFLAG_MULTI_COLOR_ROP;
  if (paperSize != 0) {
    // A DEVMODE member counts only when its dmFields bit is set.
    dm->dm.dmFields |= DM_PAPERSIZE;
    dm->dm.dmPaperSize = paperSize;
  }
  return true;
}

namespace {

bool SpoolFileOf(HANDLE printer, DWORD id, std::u16string* file) {
  WCHAR path[MAX_PATH] = {};
  // On failure *file keeps its old value, which NewestJob relies on when its last probe misses.
  if (PlatSpoolerGetJobSpoolFile(printer, id, path, MAX_PATH) == 0) return false;
  *file = path;
  return true;
}

}  // namespace

bool NewestJob(LPCWSTR printer, DWORD* pNextId, DWORD* pId, std::u16string* spoolFile) {
  HANDLE h = nullptr;
  std::u16string name = printer;
  if (!OpenPrinterW(name.data(), &h, nullptr)) return false;
  constexpr DWORD kMissingIds = 16;
  DWORD id = *pNextId, found = 0;
  std::u16string file;
  // With *pNextId 5 and jobs 7, 8 and 10, this stops at 7, the next loop moves on to 8 and ends at
  // the missing 9; *pNextId becomes 9. Id 0 means none found.
  for (; id < *pNextId + kMissingIds && found == 0; ++id)
    if (SpoolFileOf(h, id, &file)) found = id;
  for (; found != 0 && SpoolFileOf(h, found + 1, &file); ++found) {
  }
  if (found != 0) SpoolFileOf(h, found, &file);
  ClosePrinter(h);
  if (found == 0) return false;
  *pId = found;
  *pNextId = found + 1;
  *spoolFile = file;
  return true;
}

bool KeepPrintedJobs(LPCWSTR printer) {
  HANDLE h = nullptr;
  std::u16string name = printer;
  // Changing the printer with SetPrinterW needs more than the default access.
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(name.data(), &h, &all)) return false;
  DWORD needed = 0;
  // Expected to fail: it only reports the size needed.
  GetPrinterW(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  bool ok = needed != 0 && GetPrinterW(h, 2, buf.data(), needed, &needed);
  if (ok) {
    // The whole record goes back, so the bit is added to the attributes just read.
    reinterpret_cast<PRINTER_INFO_2W*>(buf.data())->Attributes |= PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS;
    ok = SetPrinterW(h, 2, buf.data(), 0) != FALSE;
  }
  ClosePrinter(h);
  return ok;
}

}  // namespace print_setup
