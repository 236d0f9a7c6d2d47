// DrvConvertDevMode: the spooler's conversion between driver versions and
// its request for the printer's default DEVMODE.
#include "driverdata/devmode.h"
#include "driverdata/model_cache.h"
#include "driverdata/spooler_info.h"
#include "ui_core/device_capabilities.h"

namespace {

DWORD TotalSize(const DEVMODEW* dm) {
  return DWORD(dm->dmSize) + dm->dmDriverExtra;
}

bool CarriesWholePrivatePart(const DEVMODEW* dm) {
  return dm->dmDriverExtra >= DRIVER_DEVMODE_EXTRA;
}

// A conversion between records of other sizes or other data stamps is left
// to the spooler's copy: the output stays as it is. The stamps are compared
// only where both records hold them.
bool LeaveUnconverted(const DEVMODEW* pdmIn, const DEVMODEW* pdmOut) {
  if (TotalSize(pdmIn) != TotalSize(pdmOut)) return true;
  if (!CarriesWholePrivatePart(pdmIn) || !CarriesWholePrivatePart(pdmOut)) return false;
  return DevmodeDataStampsDiffer(pdmIn, pdmOut) != FALSE;
}

// The printer's default DEVMODE into pdmOut (1,860 bytes, checked by the
// caller); FALSE when the printer or its model cannot be had.
BOOL BuildDefaultForPrinter(LPWSTR printerName, DEVMODEW* pdmOut) {
  HANDLE hPrinter = nullptr;
  if (!OpenPrinterW(printerName, &hPrinter, nullptr)) return FALSE;
  BOOL ok = FALSE;
  auto* info = static_cast<DRIVER_INFO_2W*>(AllocPrinterDriverInfo(hPrinter, 2));
  if (info) {
    SHORT stamp[DATA_STAMP_WORDS] = {};
    LoadDriverData(info->pName, stamp, FALSE);
    auto* dm = reinterpret_cast<DriverDevmode*>(pdmOut);
    if (BuildPrinterDefaultDevmode(dm, printerName, hPrinter)) {
      for (int i = 0; i < 4; ++i) dm->wDataStamp[i] = stamp[i];
      dm->wDataStamp[4] = 0;
      dm->wDataStamp[5] = 0;
      ok = TRUE;
    }
    GlobalFree(info);
  }
  ClosePrinter(hPrinter);
  return ok;
}

}  // namespace

DLLEXPORT BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, DEVMODEW* pdmIn, DEVMODEW* pdmOut,
                                        LONG* pcbNeeded, DWORD fMode) {
  if (fMode == CDM_CONVERT && pdmIn && pdmOut && LeaveUnconverted(pdmIn, pdmOut)) return TRUE;
  if (!pcbNeeded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int r = HandleConvertDevMode(pdmIn, pdmOut, pcbNeeded, fMode);
  if (r == 2 && fMode == CDM_DRIVER_DEFAULT) {
    if (!pPrinterName || !BuildDefaultForPrinter(pPrinterName, pdmOut)) return FALSE;
    r = 1;
  }
  return r == 1;
}
