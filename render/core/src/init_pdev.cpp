// InitPdev: the state of a new device record, from the printer, the model
// and the job's DEVMODE.
#include "driverdata/devmode.h"
#include "driverdata/model_cache.h"
#include "driverdata/model_lookups.h"
#include "render_core/brush.h"
#include "render_core/devmode_rewrite.h"
#include "render_core/pdev_enable.h"
#include "render_core/plane_geometry.h"
#include "render_core/setup_paper.h"

namespace {

void InitIdentity(DriverPdev* pdev, LPCWSTR modelName) {
  pdev->dwSolidBrushKey = BRUSH_CACHE_NO_KEY;
  pdev->dwSignature = pdev->dwSignature2 = DRIVER_PDEV_TAG;
  pdev->pModel = GetModelCapabilities(modelName);
  pdev->dwJobFlags = 0;
}

// The printer's information, level 2, in a block the caller frees.
PRINTER_INFO_2W* ReadPrinterInfo(HANDLE hPrinter) {
  DWORD needed = 0;
  GetPrinterW(hPrinter, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return nullptr;
  auto* info = static_cast<PRINTER_INFO_2W*>(GlobalAlloc(GPTR, needed));
  if (info == nullptr) return nullptr;
  DWORD got = 0;
  if (!GetPrinterW(hPrinter, 2, reinterpret_cast<LPBYTE>(info), needed, &got) ||
      info->pDriverName == nullptr) {
    GlobalFree(info);
    return nullptr;
  }
  return info;
}

// The model's default DEVMODE for the printer, the caller's merged in.
BOOL BuildJobDevmode(DriverPdev* pdev, const DEVMODEW* pdmIn) {
  PRINTER_INFO_2W* info = ReadPrinterInfo(pdev->hPrinter);
  if (info == nullptr) return FALSE;
  const ModelCapabilityRecord* cap = GetModelCapabilities(info->pDriverName);
  BOOL ok = cap != nullptr && BuildDefaultDevmode(&pdev->devmode, cap, info->pPrinterName, info->pDriverName);
  GlobalFree(info);
  if (!ok) return FALSE;
  if (pdmIn != nullptr) MergeDevmode(&pdev->devmode, pdmIn);
  return TRUE;
}

// The shared record's finisher switch follows the job's device option.
void SetFinisherSwitch(DriverPdev* pdev) {
  WORD w = WORD(pdev->pModel->wFinisherType);
  if (pdev->devmode.DeviceOption & 0x0001)
    w |= FINISHER_INSTALLED;
  else
    w &= WORD(~FINISHER_INSTALLED);
  pdev->pModel->wFinisherType = SHORT(w);
}

// Resolution of the job's quality; its mode bits from the quality when it
// is an index, else from the quality the pages showed.
void SetResolution(DriverPdev* pdev) {
  const DEVMODEW& dm = pdev->devmode.dm;
  pdev->wResolution = WORD(GetQualityDpi(pdev->pModel, dm.dmPrintQuality));
  pdev->wResMode = WORD(GetQualityFlags(pdev->pModel, dm.dmPrintQuality, pdev->devmode.UDUiQuality));
}

void InitJobState(DriverPdev* pdev) {
  pdev->dwDuplexSide = 0;
  pdev->fPageBlank = 1;
  pdev->fRawDatatype = 0;
  pdev->nAnoto = pdev->devmode.UDbAnoto;
  pdev->wAnotoMode = 0;
}

}  // namespace

BOOL InitPdev(DriverPdev* pdev, const DEVMODEW* pdmIn, LPCWSTR modelName) {
  InitIdentity(pdev, modelName);
  if (pdev->pModel == nullptr) return FALSE;
  if (!BuildJobDevmode(pdev, pdmIn)) return FALSE;
  SetFinisherSwitch(pdev);
  SetResolution(pdev);
  RewriteJobDevmode(pdev);
  if (!SetupPaper(pdev)) return FALSE;
  SetPlaneGeometry(pdev);
  InitJobState(pdev);
  pdev->pBrushCache = CreateBrushCache();
  return pdev->pBrushCache != nullptr;
}
