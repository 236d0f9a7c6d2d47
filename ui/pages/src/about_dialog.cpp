// The about dialog.
#include "ui_pages/about_dialog.h"

#include "driverdata/driver_data_file.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/dialog_helpers.h"
#include "ui_pages/mem_bitmap.h"

namespace {

// Fills the about box once at start and then serves only its closing and palette messages. The
// dialog procedure receives the sheet's context at WM_INITDIALOG, and the texts are built from two
// string modules, the working DEVMODE's model name and the version entries of two data files. The
// string helpers append within a fixed buffer, so long names are cut rather than overrun. Nothing
// in the context's settings is changed here.
constexpr int kVersionId = 2100;
constexpr int kNoticeId = 2108;
constexpr int kModelFormatId = 2001;
constexpr int kCaptionId = 2007;
constexpr int kTextCch = 512;
constexpr int kVersionCch = 256;

constexpr ControlTextEntry kTexts[] = {{2731, 2800}, {IDOK, 2210}, {-1, 0}};

// Appends at the terminator already in out, so out must hold a terminated string beforehand.
// Copying stops at cch - 1 characters. The default count of -1 never equals the index and
// therefore means the whole text.
void Append(LPWSTR out, int cch, LPCWSTR text, int count = -1) {
  int n = lstrlenW(out);
  for (int i = 0; text[i] && i != count && n + 1 < cch; ++i) out[n++] = text[i];
  out[n] = 0;
}

// The format's first "%s" takes the argument; the rest is copied as it is.
void FormatOneArgument(LPCWSTR format, LPCWSTR arg, LPWSTR out, int cch) {
  // The format comes from a resource and is scanned by hand, so other percent signs stay plain
  // text: "A %s, %s" with "X" gives "A X, %s".
  out[0] = 0;
  bool used = false;
  for (LPCWSTR p = format; *p; ++p) {
    if (!used && p[0] == u'%' && p[1] == u's') {
      Append(out, cch, arg);
      used = true;
      ++p;
    } else {
      Append(out, cch, p, 1);
    }
  }
}

// [VERSION] "Ver" of a data file named by a key of the driver data file.
void ReadDataFileVersion(LPCWSTR section, LPCWSTR key, LPWSTR out) {
  // A missing key leaves the empty string set here. The out buffer must have room for kVersionCch
  // characters, since that size is passed on below.
  out[0] = 0;
  WCHAR path[MAX_PATH] = {};
  if (ReadDriverDataFileKey(section, key, path, MAX_PATH, TRUE) <= 0) return;
  GetPrivateProfileStringW(u"VERSION", u"Ver", u"", out, kVersionCch, path);
}

void SetTexts(HWND hDlg, const PropertySheetContext* ctx) {
  WCHAR text[kTextCch] = {};
  LoadStringW(ctx->hDriverModule, kVersionId, text, kTextCch);
  SetDlgItemTextW(hDlg, IDC_ABOUT_VERSION, text);

  WCHAR format[kTextCch] = {};
  LoadLocalizedString(ctx->hStringModule, kModelFormatId, format, kTextCch);
  FormatOneArgument(format, ctx->pdmWorking->szModelName, text, kTextCch);
  SetDlgItemTextW(hDlg, IDC_ABOUT_MODEL, text);

  WCHAR model[kVersionCch] = {}, common[kVersionCch] = {};
  ReadDataFileVersion(ctx->pdmWorking->szModelName, u"DefaultFile", model);
  ReadDataFileVersion(u"Common", u"InitDataFile3", common);
  // Append continues after existing text, so the model line has to be cleared first. The separator
  // is added even when one of the two versions is empty.
  text[0] = 0;
  Append(text, kTextCch, model);
  Append(text, kTextCch, u" - ");
  Append(text, kTextCch, common);
  SetDlgItemTextW(hDlg, IDC_ABOUT_DATA_FILES, text);

  // Emptied so that the data file line cannot appear again in the notice control if the string is
  // not loaded.
  text[0] = 0;
  LoadStringW(ctx->hDriverModule, kNoticeId, text, kTextCch);
  SetDlgItemTextW(hDlg, IDC_ABOUT_NOTICE, text);
}

void OnInitDialog(HWND hDlg, PropertySheetContext* ctx) {
  KeepContext(hDlg, ctx);
  WCHAR caption[256] = {};
  if (LoadLocalizedString(ctx->hStringModule, kCaptionId, caption, 256) > 0) SetWindowTextW(hDlg, caption);
  SetDialogFont(hDlg, ctx->hDialogFont);
  SetDialogTextsFromTable(hDlg, kTexts, ctx->hStringModule);
  SetTexts(hDlg, ctx);
  HWND logo = GetDlgItem(hDlg, IDC_ABOUT_LOGO);
  // A logo id of -1 means no logo for this model: the control is hidden and no bitmap is set.
  // Otherwise the bitmap is number 4 when the capability reads 1, and number 1 for other results.
  if (ctx->modelCaps.iLogoBmpID == -1) {
    if (logo) ShowWindow(logo, SW_HIDE);
    return;
  }
  const int id = ReadNewLogoCapability(ctx->hPrinter, ctx->pdmWorking->szModelName) == 1 ? 4 : 1;
  SendMessageW(logo, MBM_SETBITMAP, WPARAM(ctx->hDialogModule), LPARAM(id));
}

}  // namespace

INT_PTR CALLBACK AboutDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* ctx = reinterpret_cast<PropertySheetContext*>(lParam);
      if (ctx && ctx->pdmWorking) OnInitDialog(hDlg, ctx);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(hDlg, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    // Lets pending painting finish, then has the logo realize its palette. FALSE leaves the frame
    // itself to the default handling.
    case WM_NCPAINT:
      UpdateWindow(hDlg);
      SendDlgItemMessageW(hDlg, IDC_ABOUT_LOGO, WM_QUERYNEWPALETTE, 0, 0);
      return FALSE;
    case WM_QUERYNEWPALETTE:
      // A dialog procedure's return value only tells whether the message was handled, so the
      // logo's answer has to travel through DWLP_MSGRESULT.
      SetWindowLongPtrW(hDlg, DWLP_MSGRESULT,
                        SendDlgItemMessageW(hDlg, IDC_ABOUT_LOGO, WM_QUERYNEWPALETTE, 0, 0));
      return TRUE;
    default:
      return FALSE;
  }
}
