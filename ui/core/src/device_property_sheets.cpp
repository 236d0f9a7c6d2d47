/*
 * Runs the printer's device settings sheet for the system's property sheet host, one call per
 * reason. The INIT call builds a PropertySheetContext with an initial and a working DEVMODE, adds
 * the page and stores the context in UserData, where later calls find it. The destroy call saves
 * the options if they were applied, reports the outcome and frees the context. The printer info is
 * fetched afresh for each call with valid arguments and freed before it returns.
 */
#include "driverdata/model_cache.h"
#include "driverdata/printer_options.h"
#include "driverdata/spooler_info.h"
#include "ui_core/process_state.h"
#include "ui_core/property_sheet.h"
#include "ui_pages/control_classes.h"
#include "ui_pages/pages.h"

namespace {

constexpr WORD kSheetHeaderFlags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;

PropertySheetContext* CreateDeviceContext(PROPSHEETUI_INFO* psui, const DEVICEPROPERTYHEADER* header,
                                          const PRINTER_INFO_2W* info) {
  PropertySheetContext* ctx = AllocPropertySheetContext();
  if (!ctx) return nullptr;
  CopyBoundedText(ctx->printerName, header->pszPrinterName ? header->pszPrinterName : info->pPrinterName,
                  SHEET_PRINTER_NAME_CCH);
  ctx->hPrinter = header->hPrinter;
  ctx->hComPropSheet = psui->hComPropSheet;
  ctx->pfnComPropSheet = psui->pfnComPropSheet;
  BuildPrinterDefaultDevmode(&ctx->devmodeInitial, ctx->printerName, ctx->hPrinter);
  LoadPrinterOptions(ctx->hPrinter, &ctx->devmodeInitial.dm);
  // These pointers and pdmWorking refer to members of the context itself, so a context must not be
  // moved or copied as a block.
  ctx->watermarkList = &ctx->watermarkListHeader;
  ctx->fontSubstList = &ctx->fontSubstListHeader;
  ctx->overlayList = &ctx->overlayListHeader;
  ctx->pdmWorking = &ctx->devmodeInitial;
  ctx->hDriverModule = hDriverModule;
  ctx->isValid = 1;
  return ctx;
}

// Tests the last three characters regardless of case, so a path ending in "abc.dll" passes. Paths
// shorter than three characters fail before the subtraction could point ahead of the buffer.
bool DataFileIsDll(HANDLE hPrinter) {
  WCHAR path[MAX_PATH] = {};
  int n = GetDriverDataFilePath(hPrinter, path, MAX_PATH);
  return n >= 3 && lstrcmpiW(path + n - 3, u"DLL") == 0;
}

// Takes over ctx: it either ends up in UserData with 1 returned, or is freed here with -1 returned
// and UserData left untouched.
LONG FinishDeviceInit(PROPSHEETUI_INFO* psui, const DEVICEPROPERTYHEADER* header, PropertySheetContext* ctx) {
  // The working copy is taken by value, then pdmWorking moves over to it. pPrivate is derived from
  // pdmWorking, so it has to be set after the switch.
  ctx->devmodeWorking = ctx->devmodeInitial;
  ctx->pdmWorking = &ctx->devmodeWorking;
  ctx->pPrivate = reinterpret_cast<BYTE*>(ctx->pdmWorking) + DRIVER_DEVMODE_PUBLIC;
  if (const ModelCapabilityRecord* caps = GetModelCapabilities(ctx->pdmWorking->szModelName))
    ctx->modelCaps = *caps;
  if (ctx->pdmWorking->DeviceOption & DEVOPT_FINISHER)
    ctx->modelCaps.wFinisherType = SHORT(ctx->modelCaps.wFinisherType | 0x8000);
  else
    ctx->modelCaps.wFinisherType = SHORT(ctx->modelCaps.wFinisherType & 0x7FFF);
  LoadSheetResourceModules(ctx);
  DWORD caps = ctx->modelCaps.dwCapabilities;
  if (caps & CAPS_RESIDENT_FONT) {
    if (DataFileIsDll(ctx->hPrinter))
      ctx->pDeviceFontTable =
          LoadDeviceFontTable(ctx->hPrinter, FindModelRecord(ctx->pdmWorking->szModelName));
    int refused = LoadFontSubstitutionTable(ctx);
    // Puts the capability bits back to the value read before the font tables were loaded.
    ctx->modelCaps.dwCapabilities = caps;
    if (refused == 1) {
      FreePropertySheetContext(ctx);
      return -1;
    }
  }
  ctx->canModify = !(header->Flags & DPS_NOPERMISSION);
  ctx->sheetFlags |= SHEET_DEVICE;
  RegisterControlClasses(ctx->hDialogModule);
  AddSheetPage(ctx, SHEET_TEMPLATE_DEVICE, DeviceOptionDlgProc, IDS_PAGE_DEVICE,
               PSP_USETITLE | PSP_USECALLBACK, DevicePageCallback);
  psui->UserData = ULONG_PTR(ctx);
  psui->Result = 0;
  return 1;
}

// Old systems wait for the printer's change on a thread of their own; it
// has copied what it needs before the context goes.
void StartPrinterChangeWait(PropertySheetContext* ctx) {
  // start lives on this stack frame, so the function must not return until the thread signals
  // nameTaken. Without a thread nobody would signal it, hence the wait only where CreateThread
  // succeeded.
  PrinterChangeWaitStart start{ctx, CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  if (!start.nameTaken) return;
  HANDLE thread = CreateThread(nullptr, 0, PrinterChangeWaitThread, &start, 0, nullptr);
  if (thread) {
    WaitForSingleObject(start.nameTaken, INFINITE);
    CloseHandle(thread);
  }
  CloseHandle(start.nameTaken);
}

void AfterDeviceSheet(PropertySheetContext* ctx, const PRINTER_INFO_2W* info) {
  if (g_OsVersion.dwPlatformId == VER_PLATFORM_WIN32_NT && g_OsVersion.dwMajorVersion < 5)
    StartPrinterChangeWait(ctx);
  else if (info->Attributes & PRINTER_ATTRIBUTE_SHARED)
    InstallDcsLoaderService(ctx->hPrinter);
}

LONG DeviceSheetReason(PROPSHEETUI_INFO* psui, LPARAM lParam, const DEVICEPROPERTYHEADER* header,
                       const PRINTER_INFO_2W* info) {
  auto* ctx = reinterpret_cast<PropertySheetContext*>(psui->UserData);
  switch (psui->Reason) {
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* hdr = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
      if (!hdr) return -1;
      hdr->Flags = kSheetHeaderFlags;
      hdr->pTitle = header->pszPrinterName ? header->pszPrinterName : ctx ? ctx->printerName : nullptr;
      hdr->hInst = hDriverModule;
      hdr->IconID = DEVICE_SHEET_ICON;
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY: {
      if (!ctx) return -1;
      // The order matters: saving, the result callback and AfterDeviceSheet all read the context,
      // so freeing it comes after them. UserData is then cleared so that a later call finds no
      // stale pointer.
      BOOL applied = (ctx->sheetFlags & SHEET_APPLIED) != 0;
      if (applied && (ctx->sheetFlags & SHEET_DEVICE))
        SavePrinterOptions(ctx->hPrinter, &ctx->pdmWorking->dm);
      if (ctx->pfnComPropSheet) ctx->pfnComPropSheet(ctx->hComPropSheet, CPSFUNC_SET_RESULT, 0, applied);
      AfterDeviceSheet(ctx, info);
      FreePropertySheetContext(ctx);
      psui->UserData = 0;
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      auto* sri = reinterpret_cast<SETRESULT_INFO*>(lParam);
      if (!sri) return -1;
      psui->Result = ULONG_PTR(sri->Result);
      return 1;
    }
  }
  return -1;
}

}  // namespace

// Returns -1 when the sheet info or its header is missing, and 0 when the printer info cannot be
// had.
DLLEXPORT LONG WINAPI DrvDevicePropertySheets(PROPSHEETUI_INFO* pPSUIInfo, LPARAM lParam) {
  if (!pPSUIInfo) return -1;
  auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(pPSUIInfo->lParamInit);
  if (!header) return -1;
  auto* info = static_cast<PRINTER_INFO_2W*>(AllocPrinterInfo2(header->hPrinter));
  if (!info) return 0;
  LoadDriverData(info->pDriverName, nullptr, FALSE);
  LONG result;
  if (pPSUIInfo->Reason == PROPSHEETUI_REASON_INIT) {
    PropertySheetContext* ctx = CreateDeviceContext(pPSUIInfo, header, info);
    result = ctx ? FinishDeviceInit(pPSUIInfo, header, ctx) : -1;
  } else {
    result = DeviceSheetReason(pPSUIInfo, lParam, header, info);
  }
  GlobalFree(info);
  return result;
}
