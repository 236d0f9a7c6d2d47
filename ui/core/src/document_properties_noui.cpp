/*
 * Answers a document-properties request without showing a sheet. The printer default is built
 * first, then the printer's stored DEVMODE and, under DM_MODIFY, the caller's are merged over it,
 * and the result is copied to pdmOut. Without pdmOut the needed size is returned.
 */
#include "driverdata/printer_options.h"
#include "ui_core/property_sheet.h"

LONG GetDocumentPropertiesNoUi(DOCUMENTPROPERTYHEADER* header, const PRINTER_INFO_2W* info,
                               const SHORT* stamp) {
  if (!header->pdmOut) return LONG(header->cbOut);
  LPCWSTR name = header->pszPrinterName ? header->pszPrinterName : info->pPrinterName;
  const DEVMODEW* pdmIn = ReadableCallerDevmode(header->pdmIn);
  DriverDevmode merged{};
  if (!BuildPrinterDefaultDevmode(&merged, name, header->hPrinter)) return -1;
  for (int i = 0; i < 4; ++i) merged.wDataStamp[i] = stamp[i];
  merged.wDataStamp[4] = merged.wDataStamp[5] = 0;
  // The stored DEVMODE counts only if its stamp matches, which is why the merged one is stamped
  // beforehand.
  if (info->pDevMode && !DevmodeDataStampsDiffer(info->pDevMode, &merged.dm))
    MergeDevmode(&merged, info->pDevMode);
  DWORD fields = merged.dm.dmFields;
  if ((header->fMode & DM_MODIFY) && pdmIn) {
    DriverDevmode incoming{};
    BuildPrinterDefaultDevmode(&incoming, name, header->hPrinter);
    CopyDevmodeChecked(&incoming, pdmIn);
    LoadPrinterOptions(header->hPrinter, &incoming.dm);
    MergeDevmode(&merged, &incoming.dm);
    // Fields declared before the caller's DEVMODE came in stay declared, whatever the merge does
    // to dmFields.
    merged.dm.dmFields |= fields;
  }
  if (header->fMode & DM_UPDATE)
    SendMessageW(HWND_BROADCAST, WM_DEVMODECHANGE, 0, reinterpret_cast<LPARAM>(name));
  if ((header->fMode & (DM_UPDATE | DM_COPY)) && !CopyDevmodeToCaller(&merged, pdmIn, header->pdmOut)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  return 1;
}
