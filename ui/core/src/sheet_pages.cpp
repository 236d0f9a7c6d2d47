/*
 * Builds the pages of the property sheet and adds them to the common sheet through its callback.
 * AddSheetPage takes title and template from the modules already stored in the context, so these
 * must be loaded first; AddSupportPage brings its own module and adds nothing when the model's
 * capability data does not name one. Pages carry the context in lParam, and the document page
 * callback uses it to apply the settings when the page is released.
 */
#include "driverdata/capability_file.h"
#include "driverdata/driver_data_file.h"
#include "ui_core/process_state.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/pages.h"

namespace {

constexpr DWORD kPageTitleCch = 128;
constexpr DWORD kSupportUrlCch = 522;
constexpr DWORD kSupportModuleCch = 520;

// Hands a page record to the common property sheet; the page is destroyed
// again when the sheet does not take it.
BOOL AddPageRecord(PropertySheetContext* ctx, const PROPSHEETPAGEW& psp) {
  if (!ctx->pfnComPropSheet) return FALSE;
  HPROPSHEETPAGE page = CreatePropertySheetPageW(&psp);
  if (!page) return FALSE;
  // A result above 0 means the sheet has taken the page over, and it must not be destroyed here
  // any more.
  if (ctx->pfnComPropSheet(ctx->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, LPARAM(page), 0) > 0) return TRUE;
  DestroyPropertySheetPage(page);
  return FALSE;
}

// Tab titles live in the context, as long as the pages do.
WCHAR* TitleSlot(PropertySheetContext* ctx, WORD templateId) {
  // Templates not named here share the last slot, so a second such page in one sheet would
  // overwrite the title of the first.
  switch (templateId) {
    case SHEET_TEMPLATE_SETUP:
      return ctx->pageTitles[0];
    case SHEET_TEMPLATE_JOB_OPTIONS:
      return ctx->pageTitles[1];
    case SHEET_TEMPLATE_IMAGE:
      return ctx->pageTitles[2];
  }
  return ctx->pageTitles[3];
}

}  // namespace

BOOL AddSheetPage(PropertySheetContext* ctx, WORD templateId, DLGPROC proc, UINT titleId, DWORD flags,
                  LPFNPSPCALLBACKW callback) {
  WCHAR* title = TitleSlot(ctx, templateId);
  // A title that cannot be loaded stays empty instead of showing an earlier one.
  title[0] = 0;
  LoadLocalizedString(ctx->hStringModule, titleId, title, kPageTitleCch);
  PROPSHEETPAGEW psp{};
  psp.dwSize = sizeof psp;
  psp.dwFlags = flags;
  psp.hInstance = ctx->hDialogModule;
  psp.pszTemplate = MAKEINTRESOURCEW(FindLocalizedDialogId(ctx->hDialogModule, templateId));
  psp.pszTitle = title;
  psp.pfnDlgProc = proc;
  psp.lParam = LPARAM(ctx);
  psp.pfnCallback = callback;
  return AddPageRecord(ctx, psp);
}

void AddSupportPage(PropertySheetContext* ctx) {
  LPCWSTR model = ctx->pdmWorking->szModelName;
  WCHAR url[kSupportUrlCch] = {}, module[kSupportModuleCch] = {};
  ReadCapabilityText(ctx->hPrinter, model, u"AskZebURL", url, kSupportUrlCch);
  ReadCapabilityText(ctx->hPrinter, model, u"AskZebRES", module, kSupportModuleCch);
  // Both settings are needed; a model with only one of them gets no support page.
  if (!url[0] || !module[0]) return;
  // The module comes from the driver folder only: its name is a file name,
  // never a path.
  for (LPCWSTR c = module; *c; ++c)
    if (*c == u'\\' || *c == u'/' || *c == u':') return;
  WCHAR path[MAX_PATH] = {};
  GetDriverFolderOf(hDriverModule, path, MAX_PATH);
  int n = lstrlenW(path);
  CopyBoundedText(path + n, module, MAX_PATH - DWORD(n));
  HMODULE support = IsolationAwareLoadLibraryW(path);
  if (reinterpret_cast<ULONG_PTR>(support) < HINSTANCE_ERROR) return;
  // Stored before the page is added, so FreePropertySheetContext frees the module even when the
  // sheet refuses the page. It was loaded without a slot, which is why its dialog id is used
  // unshifted and a plain FreeLibrary is enough.
  ctx->hSupportModule = support;
  PROPSHEETPAGEW psp{};
  psp.dwSize = sizeof psp;
  psp.dwFlags = PSP_USEHICON | PSP_HASHELP;
  psp.hInstance = support;
  psp.pszTemplate = MAKEINTRESOURCEW(FindLocalizedDialogId(support, SHEET_TEMPLATE_SUPPORT));
  psp.hIcon = LoadIconW(support, MAKEINTRESOURCEW(SUPPORT_PAGE_ICON));
  psp.pfnDlgProc = SupportPageDlgProc;
  psp.lParam = LPARAM(ctx);
  ctx->hSupportIcon = psp.hIcon;
  AddPageRecord(ctx, psp);
}

UINT CALLBACK DocumentPageCallback(HWND, UINT msg, PROPSHEETPAGEW* ppsp) {
  // The release message comes when the page is destroyed, so ctx must live until the sheet has let
  // go of its pages.
  if (msg == PSPCB_RELEASE && ppsp)
    ApplyPropertySheet(reinterpret_cast<PropertySheetContext*>(ppsp->lParam), FALSE);
  return 1;
}

UINT CALLBACK DevicePageCallback(HWND, UINT, PROPSHEETPAGEW*) {
  // A nonzero answer to the create message lets the page be made; 0 would prevent it.
  return 1;
}
