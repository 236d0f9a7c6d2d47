// DrvQueryJobAttributes: what the driver does itself of N-up and copies.
#include "driverdata/devmode.h"
#include "driverdata/model_cache.h"
#include "driverdata/spooler_info.h"
#include "ui_core/device_capabilities.h"

namespace {

// Reported as the driver's own copy count whatever number the job asks for.
constexpr DWORD kDriverCopies = 999;

// The job's DEVMODE merged into the printer's defaults.
BOOL BuildJobDevmode(HANDLE hPrinter, const DEVMODEW* jobDm, DriverDevmode* dm) {
  // The info block supplies both the driver name and the printer name, so it may be freed only
  // after the defaults are built. The job's DEVMODE is merged last so that its settings go on top
  // of those defaults.
  auto* info = static_cast<PRINTER_INFO_2W*>(AllocPrinterInfo2(hPrinter));
  if (!info) return FALSE;
  LoadDriverData(info->pDriverName, nullptr, FALSE);
  BOOL ok = BuildPrinterDefaultDevmode(dm, info->pPrinterName, hPrinter);
  GlobalFree(info);
  if (ok) MergeDevmode(dm, jobDm);
  return ok;
}

// The caller's buffer may be only as large as the structure of its level, although it is addressed
// here as the level 3 one. Fields of a higher level must therefore stay behind the level tests, or
// the write would run past the buffer.
void FillAttributes(const DriverDevmode& dm, DWORD level, LPBYTE out) {
  auto* a = reinterpret_cast<ATTRIBUTE_INFO_3*>(out);
  a->dwJobNumberOfPagesPerSide = DWORD(dm.dwNupPages);
  a->dwDrvNumberOfPagesPerSide = DWORD(dm.dwNupPages);
  a->dwNupBorderFlags = 0;
  a->dwJobPageOrderFlags = 0;
  a->dwDrvPageOrderFlags = 0;
  a->dwJobNumberOfCopies = DWORD(dm.dm.dmCopies);
  a->dwDrvNumberOfCopies = kDriverCopies;
  if (level >= 2) a->dwColorOptimization = 0;
  if (level == 3) {
    a->dmPrintQuality = dm.dm.dmPrintQuality;
    a->dmYResolution = dm.dm.dmYResolution;
  }
}

}  // namespace

// Levels 1 to 3 are accepted. The job DEVMODE is built in a zeroed heap block first, and the
// caller's buffer is written only when that succeeds, so a FALSE return leaves it untouched.
DLLEXPORT BOOL WINAPI DrvQueryJobAttributes(HANDLE hPrinter, DEVMODEW* pDevMode, DWORD dwLevel,
                                            LPBYTE lpAttributeInfo) {
  if (!hPrinter || !pDevMode || !lpAttributeInfo || dwLevel < 1 || dwLevel > 3) return FALSE;
  DriverDevmode* dm = static_cast<DriverDevmode*>(GlobalAlloc(GPTR, sizeof(DriverDevmode)));
  if (!dm) return FALSE;
  BOOL ok = BuildJobDevmode(hPrinter, pDevMode, dm);
  if (ok) FillAttributes(*dm, dwLevel, lpAttributeInfo);
  GlobalFree(dm);
  return ok;
}
