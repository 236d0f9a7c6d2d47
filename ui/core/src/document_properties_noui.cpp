#include <cstddef>
#include <cstring>

#include "driverdata/printer_options.h"
#include "ui_core/property_sheet.h"

namespace {

// A DEVMODE too short to declare its own sizes carries nothing: it is
// taken as no DEVMODE at all.
const DEVMODEW* ReadableDevmode(const DEVMODEW* pdm) {
  constexpr WORD kHeaderBytes = offsetof(DEVMODEW, dmFields);
  return pdm && pdm->dmSize >= kHeaderBytes ? pdm : nullptr;
}

// The merged DEVMODE into the caller's buffer at the reference's sizes;
// the buffer is written only when the copy succeeds.
BOOL CopyToCaller(const DriverDevmode* merged, const DEVMODEW* pdmRef, DEVMODEW* pdmOut) {
  DriverDevmode staged{};
  if (!CopyDevmodeOut(&merged->dm, pdmRef, &staged.dm)) return FALSE;
  std::memcpy(pdmOut, &staged, size_t(staged.dm.dmSize) + staged.dm.dmDriverExtra);
  return TRUE;
}

}  // namespace

LONG GetDocumentPropertiesNoUi(DOCUMENTPROPERTYHEADER* header, const PRINTER_INFO_2W* info,
                               const SHORT* stamp) {
  if (!header->pdmOut) return LONG(header->cbOut);
  LPCWSTR name = header->pszPrinterName ? header->pszPrinterName : info->pPrinterName;
  const DEVMODEW* pdmIn = ReadableDevmode(header->pdmIn);
  DriverDevmode merged{};
  if (!BuildPrinterDefaultDevmode(&merged, name, header->hPrinter)) return -1;
  for (int i = 0; i < 4; ++i) merged.wDataStamp[i] = stamp[i];
  merged.wDataStamp[4] = merged.wDataStamp[5] = 0;
  if (info->pDevMode && !DevmodeDataStampsDiffer(info->pDevMode, &merged.dm))
    MergeDevmode(&merged, info->pDevMode);
  DWORD fields = merged.dm.dmFields;
  if ((header->fMode & DM_MODIFY) && pdmIn) {
    DriverDevmode incoming{};
    BuildPrinterDefaultDevmode(&incoming, name, header->hPrinter);
    CopyDevmodeChecked(&incoming, pdmIn);
    LoadPrinterOptions(header->hPrinter, &incoming.dm);
    MergeDevmode(&merged, &incoming.dm);
    merged.dm.dmFields |= fields;
  }
  if (header->fMode & DM_UPDATE)
    SendMessageW(HWND_BROADCAST, WM_DEVMODECHANGE, 0, reinterpret_cast<LPARAM>(name));
  if ((header->fMode & (DM_UPDATE | DM_COPY)) && !CopyToCaller(&merged, pdmIn, header->pdmOut)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  return 1;
}
