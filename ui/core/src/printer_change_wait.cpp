/*
 * Waits up to a second for a change to one printer and then installs the loader service if that
 * printer is shared. The thread first copies the name out of the sheet's context and signals the
 * event, and from then on works only with its own copy.
 */
#include "driverdata/spooler_info.h"
#include "platform/ui_extras_sheets.h"
#include "ui_core/property_sheet.h"

namespace {
constexpr DWORD kChangeWaitMs = 1000;
}

DWORD WINAPI PrinterChangeWaitThread(LPVOID param) {
  auto* start = static_cast<PrinterChangeWaitStart*>(param);
  WCHAR name[SHEET_PRINTER_NAME_CCH];
  CopyBoundedText(name, start->ctx->printerName, SHEET_PRINTER_NAME_CCH);
  // The sheet frees its context once it hears this; nothing of it is read
  // afterwards.
  SetEvent(start->nameTaken);
  HANDLE hPrinter = nullptr;
  if (!OpenPrinterW(name, &hPrinter, nullptr)) return 0;
  HANDLE change = FindFirstPrinterChangeNotification(hPrinter, PRINTER_CHANGE_PRINTER, 0, nullptr);
  if (change != INVALID_HANDLE_VALUE) {
    // A timeout is no error: the attributes are read afresh below in either case.
    WaitForSingleObject(change, kChangeWaitMs);
    DWORD what = 0;
    FindNextPrinterChangeNotification(change, &what, nullptr, nullptr);
    FindClosePrinterChangeNotification(change);
  }
  if (auto* info = static_cast<PRINTER_INFO_2W*>(AllocPrinterInfo2(hPrinter))) {
    if (info->Attributes & PRINTER_ATTRIBUTE_SHARED) InstallDcsLoaderService(hPrinter);
    GlobalFree(info);
  }
  ClosePrinter(hPrinter);
  return 0;
}
