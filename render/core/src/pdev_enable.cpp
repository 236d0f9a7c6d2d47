// DrvEnablePDEV: the device record of a printer DC.
#include "render_core/pdev_enable.h"

#include "driverdata/model_cache.h"
#include "render_core/dither.h"
#include "render_core/driver_entry.h"
#include "render_core/outside_modules.h"
#include "render_core/page_geometry.h"
#include "render_core/pdev_free.h"

namespace {

// The printer's driver information, level 2, in a zeroed block the caller
// frees; NULL when the size query does not behave or the read fails.
DRIVER_INFO_2W* ReadDriverInfo(HANDLE hPrinter) {
  DWORD needed = 0;
  if (GetPrinterDriverW(hPrinter, nullptr, 2, nullptr, 0, &needed) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < sizeof(DRIVER_INFO_2W))
    return nullptr;
  auto* info = static_cast<DRIVER_INFO_2W*>(GlobalAlloc(GPTR, needed));
  if (info == nullptr) return nullptr;
  DWORD got = 0;
  if (!GetPrinterDriverW(hPrinter, nullptr, 2, reinterpret_cast<LPBYTE>(info), needed, &got) ||
      info->pName == nullptr) {
    GlobalFree(info);
    return nullptr;
  }
  return info;
}

void KeepDriverPath(const DRIVER_INFO_2W* info) {
  if (info->pDriverPath != nullptr)
    lstrcpynW(g_wszDriverPath, info->pDriverPath, MAX_PATH);
  else
    g_wszDriverPath[0] = 0;
}

// The model's record from its cache; a device cannot be enabled without.
bool ModelLoaded(LPCWSTR modelName) {
  if (!LoadModelData(modelName)) return false;
  return FindModelRecord(modelName) != nullptr && GetModelCapabilities(modelName) != nullptr;
}

const BYTE* DitherPatternFor(const DriverPdev* pdev) {
  if (pdev->wResolution == 600 && (pdev->wResMode & RESMODE_600_FINE) != 0) return g_HalftonePattern32;
  return g_HalftonePattern16;
}

// Everything after the record exists; FALSE leaves the freeing to the
// caller.
BOOL FillPdev(DriverPdev* pdev, const DEVMODEW* pdm, LPCWSTR modelName, ULONG cjCaps, ULONG* pdevcaps,
              ULONG cjDevInfo, DEVINFO* pdi) {
  if (!InitPdev(pdev, pdm, modelName)) return FALSE;
  pdev->pDitherPattern = DitherPatternFor(pdev);
  if (!BuildDitherMatrix(pdev)) return FALSE;
  BuildGdiInfo(pdev, cjCaps, reinterpret_cast<GDIINFO*>(pdevcaps));
  ReadPrinterDataSettings(pdev);
  return FillDevInfo(pdev, cjDevInfo, pdi);
}

// A record that InitPdev has tagged goes the whole way of DrvDisablePDEV,
// so the brush cache, the dither matrix and the palette go too.
void DiscardPdev(DriverPdev* pdev) {
  if (PdevTagsGood(pdev))
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
  else
    FreePdev(pdev);
}

}  // namespace

DLLEXPORT DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW* pdm, LPWSTR, ULONG cPat, HSURF* phsurfPatterns,
                                        ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi,
                                        HDEV hdev, LPWSTR pwszDeviceName, HANDLE hDriver) {
  if (hDriver == nullptr || pwszDeviceName == nullptr || hdev == nullptr) return nullptr;
  DRIVER_INFO_2W* info = ReadDriverInfo(hDriver);
  if (info == nullptr) return nullptr;
  KeepDriverPath(info);
  if (!ModelLoaded(info->pName)) {
    GlobalFree(info);
    return nullptr;
  }

  auto* pdev = static_cast<DriverPdev*>(GlobalAlloc(GPTR, sizeof(DriverPdev)));
  if (pdev == nullptr) {
    GlobalFree(info);
    return nullptr;
  }
  pdev->hPrinter = hDriver;
  BOOL ok = FillPdev(pdev, pdm, info->pName, cjCaps, pdevcaps, cjDevInfo, pdi);
  GlobalFree(info);
  if (!ok) {
    DiscardPdev(pdev);
    return nullptr;
  }
  if (phsurfPatterns != nullptr)
    for (ULONG i = 0; i < cPat; ++i) phsurfPatterns[i] = nullptr;
  return reinterpret_cast<DHPDEV>(pdev);
}
