/*
 * Finishes a property sheet: picks the DEVMODE that counts, writes it to the caller's buffer and,
 * for an applied sheet, does the closing work of its kind. A device sheet stores the printer's
 * options and republishes the printer; a document sheet loads the colour-correction records or
 * empties them. The caller's copy comes first, because its failure must end the call before
 * anything is stored on the printer.
 */
#include <cstring>

#include "driverdata/printer_options.h"
#include "ui_core/property_sheet.h"

namespace {

// Lengths of the two colour-correction records in the private part.
constexpr size_t kCcmRecordALengthOffset = 1444;
constexpr size_t kCcmRecordBLengthOffset = 1702;

// The offsets count from the first byte of the whole DEVMODE. A length of 0 makes the job's colour
// set-up take no bytes from that record.
void SetCcmRecordLengths(DriverDevmode* dm, SHORT a, SHORT b) {
  auto* bytes = reinterpret_cast<BYTE*>(dm);
  std::memcpy(bytes + kCcmRecordALengthOffset, &a, sizeof a);
  std::memcpy(bytes + kCcmRecordBLengthOffset, &b, sizeof b);
}

constexpr SHORT kManualColorMode = 0;
constexpr SHORT kCcmFromModelData = 1;
constexpr SHORT kCcmFromCapabilityIni = 3;

void ApplyDeviceSheet(PropertySheetContext* ctx) {
  SavePrinterOptions(ctx->hPrinter, &ctx->pdmWorking->dm);
  PRINTER_INFO_7W publish{nullptr, DSPRINT_UPDATE};
  SetPrinterW(ctx->hPrinter, 7, reinterpret_cast<LPBYTE>(&publish), 0);
}

void ApplyDocumentSheet(PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  if (dm->wColorMode && dm->wColorSelect == kManualColorMode &&
      (dm->UDcoloradjust == kCcmFromModelData || dm->UDcoloradjust == kCcmFromCapabilityIni)) {
    LoadColorCorrectionRecords(ctx, dm->UDcoloradjust);
    return;
  }
  SetCcmRecordLengths(dm, 0, 0);
}

}  // namespace

int ApplyPropertySheet(PropertySheetContext* ctx, BOOL saveWorking) {
  if (!ctx || !ctx->isValid) return -1;
  // Must precede the next step: without SHEET_APPLIED a DM_PROMPT sheet falls back to
  // devmodeInitial, which then already holds the edits saved here.
  if (saveWorking) ctx->devmodeInitial = *ctx->pdmWorking;
  if ((ctx->fMode & DM_PROMPT) && !(ctx->sheetFlags & SHEET_APPLIED)) ctx->pdmWorking = &ctx->devmodeInitial;
  if ((ctx->fMode & (DM_UPDATE | DM_COPY)) && ctx->pdmOut) {
    // A failed copy leaves the caller's buffer as it was and fails the sheet.
    ctx->copyOutFailed = !CopyDevmodeToCaller(ctx->pdmWorking, ctx->pdmIn, ctx->pdmOut);
    if (ctx->copyOutFailed) {
      SetLastError(ERROR_INVALID_PARAMETER);
      if (ctx->pfnComPropSheet)
        ctx->pfnComPropSheet(ctx->hComPropSheet, CPSFUNC_SET_RESULT, 0, SHEET_RESULT_FAILED);
      return -1;
    }
  }
  if (!(ctx->sheetFlags & SHEET_APPLIED)) return 1;
  if (ctx->sheetFlags & SHEET_DEVICE)
    ApplyDeviceSheet(ctx);
  else
    ApplyDocumentSheet(ctx);
  ApplyIcmDefaults(ctx->pdmWorking, nullptr, &ctx->modelCaps);
  if (ctx->pfnComPropSheet) ctx->pfnComPropSheet(ctx->hComPropSheet, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
  return 1;
}
