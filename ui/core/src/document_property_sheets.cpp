/*
 * Builds the document property sheet and also serves DEVMODE requests that want no sheet. The
 * entry point reads the printer information and passes a copy of the caller's header to
 * DocumentSheets, which first loads the data stamp and replaces a stale printer DEVMODE. A null
 * PROPSHEETUI_INFO then leads to GetDocumentPropertiesNoUi, INIT creates a PropertySheetContext
 * with its pages, and other reasons go to DocumentSheetReason. The context lives in psui->UserData
 * from a successful INIT until DESTROY frees it.
 */
#include <cstring>

#include "driverdata/common_tables.h"
#include "driverdata/model_cache.h"
#include "driverdata/printer_options.h"
#include "driverdata/spooler_info.h"
#include "ui_core/process_state.h"
#include "ui_core/property_sheet.h"
#include "ui_pages/control_classes.h"
#include "ui_pages/pages.h"

namespace {

constexpr DWORD kSheetHeaderFlags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;

LPWSTR SheetPrinterName(const DOCUMENTPROPERTYHEADER* header, const PRINTER_INFO_2W* info) {
  return header->pszPrinterName ? header->pszPrinterName : info->pPrinterName;
}

// Stamps a freshly built default with the current data stamp.
void StampDevmode(DriverDevmode* pdm, const SHORT* stamp) {
  // Four words identify the data files; the last two are cleared and take no part in the
  // comparisons here.
  for (int i = 0; i < 4; ++i) pdm->wDataStamp[i] = stamp[i];
  pdm->wDataStamp[4] = pdm->wDataStamp[5] = 0;
}

BOOL BuildStampedDefault(DriverDevmode* pdm, LPCWSTR name, HANDLE hPrinter, const SHORT* stamp) {
  if (!BuildPrinterDefaultDevmode(pdm, name, hPrinter)) return FALSE;
  StampDevmode(pdm, stamp);
  return TRUE;
}

// The printer's DEVMODE was written by other data files when its size or
// stamp is not the current one.
bool PrinterDevmodeIsStale(const DEVMODEW* pdm, const SHORT* stamp) {
  if (!pdm) return false;
  // The size test comes first, so the stamp is read only from a DEVMODE of the full driver size. A
  // printer without a DEVMODE is not stale.
  if (DWORD(pdm->dmSize) + pdm->dmDriverExtra != DRIVER_DEVMODE_SIZE) return true;
  SHORT current[4];
  ReadDevmodeDataStamp(pdm, current);
  return std::memcmp(current, stamp, sizeof current) != 0;
}

bool SameDevmodeBytes(const DEVMODEW* a, const DEVMODEW* b) {
  if (!a || !b) return false;
  // The length covers the driver's private part as well, and the sizes must agree before the bytes
  // are compared.
  size_t na = size_t(a->dmSize) + a->dmDriverExtra, nb = size_t(b->dmSize) + b->dmDriverExtra;
  return na == nb && std::memcmp(a, b, na) == 0;
}

// Replaces a stale printer DEVMODE with a fresh default (DM_COPY calls).
// FALSE when the printer information cannot be read again afterwards.
BOOL RefreshPrinterDevmode(DOCUMENTPROPERTYHEADER* header, PRINTER_INFO_2W** info, const SHORT* stamp) {
  if (!(header->fMode & DM_COPY) || !PrinterDevmodeIsStale((*info)->pDevMode, stamp)) return TRUE;
  LPWSTR name = SheetPrinterName(header, *info);
  HANDLE hPrinter = nullptr;
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  // A caller without full access to the printer is no error: the stale DEVMODE stays and the
  // request goes on.
  if (!OpenPrinterW(name, &hPrinter, &access)) return TRUE;
  BOOL ok = TRUE;
  DriverDevmode fresh{};
  if (BuildStampedDefault(&fresh, name, header->hPrinter, stamp)) {
    // If the caller merely passes the stale DEVMODE back, it is dropped as input, or its old
    // settings would be merged over the fresh default. The comparison needs the old printer
    // information, so it precedes the update.
    if ((header->fMode & DM_MODIFY) && SameDevmodeBytes(header->pdmIn, (*info)->pDevMode)) {
      header->pdmIn = nullptr;
      header->fMode &= ~DWORD(DM_MODIFY);
    }
    // A shallow copy that shares its strings with *info, so *info may be freed only after
    // SetPrinterW has returned.
    PRINTER_INFO_2W update = **info;
    update.pDevMode = &fresh.dm;
    if (SetPrinterW(hPrinter, 2, reinterpret_cast<LPBYTE>(&update), 0)) {
      GlobalFree(*info);
      *info = static_cast<PRINTER_INFO_2W*>(AllocPrinterInfo2(header->hPrinter));
      // On failure *info is null, and the entry point tests for that before freeing it.
      ok = *info != nullptr;
    }
  }
  ClosePrinter(hPrinter);
  return ok;
}

void DetectOptionsOnNewSystems(HANDLE hPrinter, DriverDevmode* pdm) {
  if (IsWindows6OrLater()) DetectInstalledOptions(hPrinter, pdm);
}

// devmodeDefault and devmodeInitial of a new document sheet.
void BuildInitialDevmode(PropertySheetContext* ctx, const PRINTER_INFO_2W* info, const SHORT* stamp) {
  LPCWSTR name = ctx->printerName;
  BuildStampedDefault(&ctx->devmodeDefault, name, ctx->hPrinter, stamp);
  ctx->devmodeInitial = ctx->devmodeDefault;
  const DEVMODEW* printerDm = info->pDevMode;
  SHORT current[4];
  bool otherStamp = false;
  if (printerDm) {
    ReadDevmodeDataStamp(printerDm, current);
    otherStamp = std::memcmp(current, stamp, sizeof current) != 0;
  }
  // With settings from other data files, neither the printer's nor the caller's DEVMODE is merged;
  // the sheet opens on the default plus detected and stored options.
  if (otherStamp) {
    DetectOptionsOnNewSystems(ctx->hPrinter, &ctx->devmodeInitial);
    LoadPrinterOptions(ctx->hPrinter, &ctx->devmodeInitial.dm);
    return;
  }
  if (printerDm) MergeDevmode(&ctx->devmodeInitial, printerDm);
  // The stored options are loaded into the caller's DEVMODE before the merge and reach the initial
  // one through it. The other branch loads them into the initial DEVMODE directly.
  if ((ctx->fMode & DM_MODIFY) && ctx->pdmIn) {
    DetectOptionsOnNewSystems(ctx->hPrinter, &ctx->devmodeInitial);
    DriverDevmode incoming{};
    BuildPrinterDefaultDevmode(&incoming, name, ctx->hPrinter);
    CopyDevmodeChecked(&incoming, ctx->pdmIn);
    LoadPrinterOptions(ctx->hPrinter, &incoming.dm);
    MergeDevmode(&ctx->devmodeInitial, &incoming.dm);
  } else {
    DetectOptionsOnNewSystems(ctx->hPrinter, &ctx->devmodeInitial);
    LoadPrinterOptions(ctx->hPrinter, &ctx->devmodeInitial.dm);
  }
}

PropertySheetContext* CreateDocumentContext(PROPSHEETUI_INFO* psui, const DOCUMENTPROPERTYHEADER* header,
                                            const PRINTER_INFO_2W* info, const SHORT* stamp) {
  PropertySheetContext* ctx = AllocPropertySheetContext();
  if (!ctx) return nullptr;
  // A DEVMODE too short to declare its sizes is no input, as without a sheet.
  ctx->pdmIn = ReadableCallerDevmode(header->pdmIn) ? header->pdmIn : nullptr;
  ctx->fMode = WORD(header->fMode);
  ctx->pdmOut = header->pdmOut;
  // Copied because the name may point into the printer information, which is freed when this call
  // returns while the context lives on.
  CopyBoundedText(ctx->printerName, SheetPrinterName(header, info), SHEET_PRINTER_NAME_CCH);
  ctx->hPrinter = header->hPrinter;
  ctx->hComPropSheet = psui->hComPropSheet;
  ctx->pfnComPropSheet = psui->pfnComPropSheet;
  BuildInitialDevmode(ctx, info, stamp);
  ctx->hDriverModule = hDriverModule;
  // Provisional: BeginWorkingCopy moves this pointer to devmodeWorking.
  ctx->pdmWorking = &ctx->devmodeInitial;
  ctx->watermarkList = &ctx->watermarkListHeader;
  ctx->fontSubstList = &ctx->fontSubstListHeader;
  ctx->overlayList = &ctx->overlayListHeader;
  ctx->isValid = 1;
  return ctx;
}

DWORD UserMeasureSystem() {
  WCHAR text[4] = {};
  // Windows gives "1" for the U.S. system and "0" for metric. If the call fails the text stays
  // empty and the result is 0.
  GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, text, 4);
  return text[0] == u'1' ? 1 : 0;
}

bool DataFileIsDll(HANDLE hPrinter) {
  WCHAR path[MAX_PATH] = {};
  int n = GetDriverDataFilePath(hPrinter, path, MAX_PATH);
  // Looks at the last three characters regardless of case; the length test keeps the pointer from
  // falling before the buffer.
  return n >= 3 && lstrcmpiW(path + n - 3, u"DLL") == 0;
}

// The device font table and the sheet's three lists; FALSE when a list
// loader refuses the sheet.
bool LoadSheetLists(PropertySheetContext* ctx, bool withMarksAndOverlays) {
  // Saved here and written back at the end, so changes the loaders make to the capability bits do
  // not last.
  DWORD caps = ctx->modelCaps.dwCapabilities;
  bool ok = true;
  if (caps & CAPS_RESIDENT_FONT) {
    if (DataFileIsDll(ctx->hPrinter))
      ctx->pDeviceFontTable =
          LoadDeviceFontTable(ctx->hPrinter, FindModelRecord(ctx->pdmWorking->szModelName));
    ok = LoadFontSubstitutionTable(ctx) != 1;
  }
  // A loader returning 1 refuses the sheet, and the first refusal stops the remaining loaders.
  if (ok && withMarksAndOverlays) ok = LoadWatermarkList(ctx) != 1 && LoadDefinedOverlayList(ctx) != 1;
  ctx->modelCaps.dwCapabilities = caps;
  return ok;
}

// Edits go to the working copy, and devmodeInitial keeps the starting state. The capabilities are
// copied as well, because the finisher bit is set per sheet: type 0x0003 becomes 0x8003 with
// DEVOPT_FINISHER and returns to 0x0003 without it.
void BeginWorkingCopy(PropertySheetContext* ctx) {
  ctx->devmodeWorking = ctx->devmodeInitial;
  ctx->pdmWorking = &ctx->devmodeWorking;
  ctx->pPrivate = reinterpret_cast<BYTE*>(ctx->pdmWorking) + DRIVER_DEVMODE_PUBLIC;
  if (const ModelCapabilityRecord* caps = GetModelCapabilities(ctx->pdmWorking->szModelName))
    ctx->modelCaps = *caps;
  // The finisher-installed bit follows the DEVMODE's device options.
  if (ctx->pdmWorking->DeviceOption & DEVOPT_FINISHER)
    ctx->modelCaps.wFinisherType = SHORT(ctx->modelCaps.wFinisherType | 0x8000);
  else
    ctx->modelCaps.wFinisherType = SHORT(ctx->modelCaps.wFinisherType & 0x7FFF);
}

void AddDocumentPages(PropertySheetContext* ctx) {
  DWORD titled = PSP_USETITLE | PSP_HASHELP;
  AddSheetPage(ctx, SHEET_TEMPLATE_SETUP, SetupDlgProc, IDS_PAGE_SETUP, titled | PSP_USECALLBACK,
               DocumentPageCallback);
  AddSheetPage(ctx, SHEET_TEMPLATE_JOB_OPTIONS, JobOptionDlgProc, IDS_PAGE_JOB_OPTIONS, titled, nullptr);
  AddSheetPage(ctx, SHEET_TEMPLATE_IMAGE, ImageDlgProc, IDS_PAGE_IMAGE, titled, nullptr);
}

// INIT, after the context is built: modules, model, lists and pages.
LONG FinishDocumentInit(PROPSHEETUI_INFO* psui, PropertySheetContext* ctx) {
  LoadSheetResourceModules(ctx);
  ReloadUserPaperList();
  ctx->canModify = !(ctx->fMode & DM_NOPERMISSION);
  // Must precede LoadSheetLists, which reads modelCaps and the working DEVMODE set up here.
  BeginWorkingCopy(ctx);
  ctx->measureSystem = UserMeasureSystem();
  // Module values up to HINSTANCE_ERROR stand for a failed load; the names are then not loaded,
  // but the sheet still opens.
  if (reinterpret_cast<ULONG_PTR>(ctx->hStringModule) > HINSTANCE_ERROR) {
    LoadPaperNames();
    LoadSourceNames();
    LoadPaperTypeNames();
  }
  if (!LoadSheetLists(ctx, true)) {
    // UserData has not been set yet, so a later DESTROY finds no context and cannot free this one
    // twice.
    FreePropertySheetContext(ctx);
    return -1;
  }
  RegisterControlClasses(ctx->hDialogModule);
  INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  AddDocumentPages(ctx);
  AddSupportPage(ctx);
  psui->UserData = ULONG_PTR(ctx);
  psui->Result = 0;
  return 1;
}

LONG DocumentSheetReason(PROPSHEETUI_INFO* psui, LPARAM lParam, const DOCUMENTPROPERTYHEADER* header) {
  auto* ctx = reinterpret_cast<PropertySheetContext*>(psui->UserData);
  switch (psui->Reason) {
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* hdr = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
      if (!hdr) return -1;
      hdr->Flags = WORD(kSheetHeaderFlags);
      // The printer information is freed when this call returns.
      hdr->pTitle = header->pszPrinterName ? header->pszPrinterName : ctx ? ctx->printerName : nullptr;
      hdr->hInst = hDriverModule;
      hdr->IconID = DOCUMENT_SHEET_ICON;
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      if (!ctx) return -1;
      // The result goes to the parent sheet before the context that holds it is freed. A failed
      // copy to the caller outranks SHEET_APPLIED.
      if (ctx->pfnComPropSheet)
        ctx->pfnComPropSheet(ctx->hComPropSheet, CPSFUNC_SET_RESULT, 0,
                             ctx->copyOutFailed ? SHEET_RESULT_FAILED : ctx->sheetFlags & SHEET_APPLIED);
      FreePropertySheetContext(ctx);
      psui->UserData = 0;
      return 1;
    case PROPSHEETUI_REASON_SET_RESULT: {
      auto* sri = reinterpret_cast<SETRESULT_INFO*>(lParam);
      if (!sri) return -1;
      // Settings are applied only for CPSUI_OK; other results, such as cancel, are passed on
      // unchanged. If applying fails, the stored result becomes SHEET_RESULT_FAILED.
      if (sri->Result == CPSUI_OK && ctx && ApplyPropertySheet(ctx, FALSE) != 1) {
        psui->Result = ULONG_PTR(SHEET_RESULT_FAILED);
        return -1;
      }
      psui->Result = ULONG_PTR(sri->Result);
      return 1;
    }
  }
  return -1;
}

LONG DocumentSheets(PROPSHEETUI_INFO* psui, LPARAM lParam, DOCUMENTPROPERTYHEADER* header,
                    PRINTER_INFO_2W** info) {
  SHORT stamp[DATA_STAMP_WORDS] = {};
  LoadDriverData((*info)->pDriverName, stamp, FALSE);
  if (!RefreshPrinterDevmode(header, info, stamp)) return -1;
  if (!psui) {
    header->cbOut = DRIVER_DEVMODE_SIZE;
    // With no sheet and no mode flags the call is a size query and gets DRIVER_DEVMODE_SIZE.
    if (header->fMode == 0) return DRIVER_DEVMODE_SIZE;
    return GetDocumentPropertiesNoUi(header, *info, stamp);
  }
  if (psui->Reason != PROPSHEETUI_REASON_INIT) return DocumentSheetReason(psui, lParam, header);
  PropertySheetContext* ctx = CreateDocumentContext(psui, header, *info, stamp);
  if (!ctx) return -1;
  return FinishDocumentInit(psui, ctx);
}

}  // namespace

DLLEXPORT LONG WINAPI DrvDocumentPropertySheets(PROPSHEETUI_INFO* pPSUIInfo, LPARAM lParam) {
  // With a PROPSHEETUI_INFO the header comes from lParamInit, because lParam then belongs to the
  // reason; without one, lParam is the header itself.
  auto* callerHeader = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(pPSUIInfo ? pPSUIInfo->lParamInit : lParam);
  if (!callerHeader) return -1;
  auto* info = static_cast<PRINTER_INFO_2W*>(AllocPrinterInfo2(callerHeader->hPrinter));
  if (!info) return -1;
  // The refresh may drop pdmIn and DM_MODIFY for this call only.
  DOCUMENTPROPERTYHEADER header = *callerHeader;
  LONG result = DocumentSheets(pPSUIInfo, lParam, &header, &info);
  // Of the local header only cbOut goes back to the caller.
  callerHeader->cbOut = header.cbOut;
  if (info) GlobalFree(info);
  return result;
}
