// The job-type dialog shown at print time, when the job's settings ask for
// it: the user names the held job; only that name comes back.
#include <cstring>

#include "driverdata/driver_data_file.h"
#include "ui_core/document_events.h"
#include "ui_core/process_state.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/job_type_dialog.h"

namespace {

// The name lies at a fixed byte offset from the start of the DEVMODE and is handled as raw bytes,
// not as a string.
BYTE* JobName(DriverDevmode* pdm) {
  return reinterpret_cast<BYTE*>(pdm) + JOB_NAME_OFFSET;
}
// The kept copy follows the current name directly, with the same length, so the two can be copied
// into each other but must not grow.
BYTE* JobNameKept(DriverDevmode* pdm) {
  return JobName(pdm) + JOB_NAME_BYTES;
}

// Sets previous only when the font was really selected, so a null there tells the caller that
// nothing has to be selected back.
HFONT SelectIconTitleFont(HDC hdc, HGDIOBJ* previous) {
  LOGFONTW lf{};
  *previous = nullptr;
  if (!SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(lf), &lf, 0)) return nullptr;
  HFONT font = CreateFontIndirectW(&lf);
  if (font && hdc) *previous = SelectObject(hdc, font);
  return font;
}

}  // namespace

void ShowJobTypeDialogAtPrint(HDC hdc, DriverDevmode* pdm, int mode) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(PropertySheetContext));
  auto* ctx = block ? static_cast<PropertySheetContext*>(GlobalLock(block)) : nullptr;
  if (!ctx) {
    if (block) GlobalFree(block);
    return;  // no dialog; the DEVMODE stays as it was
  }
  HMODULE strings = LoadModelResourceModule(MODULE_STRING_RES_DLL, pdm->szModelName);
  HMODULE dialogs = LoadModelResourceModule(MODULE_DIALOG_RES_DLL, pdm->szModelName);
  // Cleared before the copy is taken, so the dialog and the caller's DEVMODE both see the bit off.
  pdm->UDdwJobTypeOption &= ~1u;
  ctx->devmodeInitial = *pdm;
  ctx->pdmWorking = &ctx->devmodeInitial;
  ctx->pPrivate = &ctx->devmodeInitial;
  ctx->canModify = 0;
  ctx->hDriverModule = hDriverModule;
  ctx->hStringModule = strings;
  ctx->hDialogModule = dialogs ? dialogs : strings;
  HGDIOBJ previousFont = nullptr;
  ctx->hDialogFont = SelectIconTitleFont(hdc, &previousFont);
  // Mode 1 offers the kept name again. Any other mode saves the current name as the kept one
  // before the dialog can change it.
  if (mode == 1)
    std::memcpy(JobName(&ctx->devmodeInitial), JobNameKept(pdm), JOB_NAME_BYTES);
  else
    std::memcpy(JobNameKept(pdm), JobName(pdm), JOB_NAME_BYTES);

  ShowLocalizedDialog(hDriverModule, ctx->hDialogModule, IDD_JOB_TYPE_PRINT, GetActiveWindow(),
                      JobTypeDlgProc, reinterpret_cast<LPARAM>(ctx));

  std::memcpy(JobName(pdm), JobName(&ctx->devmodeInitial), JOB_NAME_BYTES);
  // The old font goes back first, because a font still selected into a device context must not be
  // deleted.
  if (previousFont) SelectObject(hdc, previousFont);
  if (ctx->hDialogFont) DeleteObject(ctx->hDialogFont);
  // Tests dialogs rather than ctx->hDialogModule, which may be strings, so the string module is
  // not freed twice.
  if (dialogs) FreeResourceModule(dialogs);
  if (strings) FreeResourceModule(strings);
  GlobalUnlock(block);
  GlobalFree(block);
}
