// DrvPrinterEvent: a printer created, refreshed from its server, or shared.
#include "driverdata/model_cache.h"
#include "driverdata/spooler_info.h"
#include "ui_core/printer_events.h"
#include "ui_core/process_state.h"

namespace {

// These two are looked up in spoolss.dll at run time, so the types must match the exported
// functions exactly.
typedef HANDLE(WINAPI* PFN_RevertToPrinterSelf)(void);
typedef BOOL(WINAPI* PFN_ImpersonatePrinterClient)(HANDLE);

// Full access is requested because the event steps change printer data; null means the printer
// could not be opened that way.
HANDLE OpenWithAllAccess(LPWSTR name) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  return OpenPrinterW(name, &h, &all) ? h : nullptr;
}

void InstallServiceWhenShared(HANDLE hPrinter) {
  auto* info = static_cast<PRINTER_INFO_2W*>(AllocPrinterInfo2(hPrinter));
  if (!info) return;
  if (info->Attributes & PRINTER_ATTRIBUTE_SHARED) InstallDcsLoaderService(info);
  GlobalFree(info);
}

// A printer that cannot be opened still yields TRUE, so the event is not reported as failed.
BOOL OnInitialize(LPWSTR name) {
  HANDLE h = OpenWithAllAccess(name);
  if (!h) return TRUE;
  InitializePrinterOnEvent(h);
  ClosePrinter(h);
  return TRUE;
}

// A client's cached printer, refreshed in the spooler's own security
// context (old systems only).
BOOL OnCacheRefresh(LPWSTR name) {
  if (g_OsVersion.dwMajorVersion >= 6) return TRUE;
  HMODULE spoolss = LoadLibraryW(u"spoolss.dll");
  if (!spoolss) return FALSE;
  auto revert = reinterpret_cast<PFN_RevertToPrinterSelf>(GetProcAddress(spoolss, "RevertToPrinterSelf"));
  auto impersonate =
      reinterpret_cast<PFN_ImpersonatePrinterClient>(GetProcAddress(spoolss, "ImpersonatePrinterClient"));
  // Both functions must be there before the first is called; otherwise the thread could drop the
  // client's identity with no means to take it up again.
  if (!revert || !impersonate) {
    FreeLibrary(spoolss);
    return FALSE;
  }
  // The returned token stands for the client. Every path from here has to reach the impersonate
  // call below, so do not return early in between.
  HANDLE token = revert();
  // The steps write printer data: a handle opened for use alone could
  // write none of it.
  if (HANDLE h = OpenWithAllAccess(name)) {
    InitializePrinterOnEvent(h);
    ClosePrinter(h);
  }
  if (token) impersonate(token);
  FreeLibrary(spoolss);
  return TRUE;
}

BOOL OnAttributesChanged(LPWSTR name) {
  HANDLE h = OpenWithAllAccess(name);
  if (!h) return TRUE;
  InstallServiceWhenShared(h);
  ClosePrinter(h);
  return TRUE;
}

}  // namespace

// Runs for new and for refreshed printers, and needs a handle with full access. The result of
// PrinterInitialize is not looked at, so the option import and the font follow even when it
// stopped early.
void InitializePrinterOnEvent(HANDLE hPrinter) {
  InstallServiceWhenShared(hPrinter);
  PrinterInitialize(hPrinter);
  auto* info = static_cast<PRINTER_INFO_2W*>(AllocPrinterInfo2(hPrinter));
  if (!info) return;
  // Comes after PrinterInitialize, so the installer's options are written later than the printer
  // data set there.
  ImportOptionFile(hPrinter, info->pPrinterName);
  const ModelCapabilityRecord* caps = info->pDriverName ? GetModelCapabilities(info->pDriverName) : nullptr;
  if (caps && caps->szAnotoFontName[0]) {
    // The copy holds at most 63 characters and the terminator.
    WCHAR font[64];
    lstrcpynW(font, caps->szAnotoFontName, 64);
    RegisterSubstitutionFont(font);
  }
  // Freed last, because the printer and driver names used above lie inside this block.
  GlobalFree(info);
}

DLLEXPORT BOOL WINAPI DrvPrinterEvent(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM lParam) {
  (void)Flags;
  (void)lParam;
  // Events without a case of their own are reported as handled.
  switch (DriverEvent) {
    case PRINTER_EVENT_INITIALIZE:
      return OnInitialize(pPrinterName);
    case PRINTER_EVENT_CACHE_REFRESH:
      return OnCacheRefresh(pPrinterName);
    case PRINTER_EVENT_ATTRIBUTES_CHANGED:
      return OnAttributesChanged(pPrinterName);
    default:
      return TRUE;
  }
}
