// The job options page: its procedure, copies and scale checked when the
// page is left, the up-downs, and the dialogs it opens.
#include "ui_pages/job_options.h"

#include "driverdata/capability_file.h"
#include "driverdata/devmode.h"
#include "driverdata/numbers.h"
#include "platform/commctrl.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/dialog_helpers.h"
#include "ui_pages/job_options_controls.h"
#include "ui_pages/job_options_handlers.h"
#include "ui_pages/layout_dialog.h"
#include "ui_pages/mem_bitmap.h"
#include "ui_pages/setting_groups.h"

using namespace jobopts;

#ifndef HELP_CONTENTS
// The WinHelp command for the contents topic, defined here for headers that leave it out.
#define HELP_CONTENTS 0x0003L
#endif

namespace {

constexpr DWORD kPageHelpTopic = 5173;
constexpr int kCopiesFieldId = 4120;
constexpr int kScaleFieldId = 3904;

// Control id and string id, loaded from the string module when the dialog is created. The entry
// with id -1 ends the table. Controls may share a string, as 250 and 251 do.
constexpr ControlTextEntry kTexts[] = {
    {210, 2400},  {236, 10801}, {237, 10802}, {212, 10800}, {213, 10801}, {214, 10802}, {215, 10800},
    {216, 10801}, {217, 10802}, {218, 10803}, {382, 6550},  {219, 2409},  {2570, 2409}, {2571, 2410},
    {2572, 2411}, {2573, 2412}, {220, 7500},  {221, 7501},  {222, 7503},  {223, 7504},  {224, 7505},
    {225, 7703},  {226, 2316},  {229, 7704},  {230, 2302},  {231, 2303},  {232, 2304},  {233, 7707},
    {234, 2305},  {240, 5310},  {241, 5312},  {243, 5311},  {2688, 4200}, {2689, 4201}, {2690, 4202},
    {250, 2515},  {251, 2515},  {254, 2518},  {260, 11000}, {261, 11001}, {262, 11002}, {441, 11004},
    {265, 11007}, {264, 11006}, {20, 2207},   {-1, 0},
};

// Control id and help topic for both the F1 and the right-click help; related controls share a
// topic. The pair of zeros ends the table, so new entries go before it.
constexpr HelpTableEntry kHelp[] = {
    {210, 5160},  {211, 5160},  {236, 5160},  {237, 5160},  {212, 5160}, {213, 5160}, {214, 5160},
    {215, 5160},  {216, 5160},  {217, 5160},  {218, 5160},  {382, 5178}, {219, 5161}, {2570, 5161},
    {2571, 5161}, {2572, 5161}, {2573, 5161}, {220, 5165},  {221, 5163}, {222, 5163}, {223, 5163},
    {224, 5163},  {225, 5164},  {226, 5165},  {227, 5165},  {228, 5165}, {229, 5166}, {230, 5162},
    {231, 5162},  {232, 5162},  {233, 5162},  {234, 5162},  {235, 5162}, {240, 5167}, {241, 5167},
    {242, 5167},  {243, 5168},  {245, 5168},  {250, 5169},  {251, 5169}, {252, 5169}, {253, 5169},
    {254, 5169},  {2688, 5128}, {2689, 5128}, {2690, 5128}, {260, 5174}, {261, 5175}, {262, 5176},
    {441, 5314},  {265, 5177},  {70, 5075},   {60, 5010},   {20, 5027},  {0, 0},
};

// Controls switched off when the user may not change the settings. A new editable control on this
// page has to be listed here too, or it stays usable in the read-only case.
constexpr int kReadOnlyDisabled[] = {
    211, 212, 213, 214, 215, 216,  217,  218, 236, 237, 382, 219, 2571, 2572, 2573, 221,
    222, 223, 224, 225, 226, 227,  228,  229, 231, 232, 233, 234, 235,  241,  242,  243,
    245, 251, 252, 253, 254, 2689, 2690, 70,  260, 261, 262, 441, 265,  20,   21,   60,
};

struct SpinEntry {
  int spinId, editId, lowest, highest;
};
// The limits repeat those in ValidateCopiesAndScale, 1..999 and 25..400, and have to be changed
// together with them.
constexpr SpinEntry kSpins[] = {{IDC_JOB_COPIES_SPIN, IDC_JOB_COPIES, 1, 999},
                                {IDC_JOB_SCALE_SPIN, IDC_JOB_SCALE, 25, 400}};

void OnInitDialog(HWND hDlg, PropertySheetContext* ctx) {
  // The context is stored first, since JobOptionDlgProc ignores later messages until ContextOf can
  // find it.
  KeepContext(hDlg, ctx);
  // Takes over the font of the property sheet so the page matches it; without a parent the font
  // already in the context is used.
  if (HWND parent = GetParent(hDlg)) ctx->hDialogFont = HFONT(SendMessageW(parent, WM_GETFONT, 0, 0));
  SetDialogFont(hDlg, ctx->hDialogFont);
  SetDialogTextsFromTable(hDlg, kTexts, ctx->hStringModule);
}

void OnChildActivate(HWND hDlg, PropertySheetContext* ctx) {
  RefreshJobOptionPage(hDlg, ctx);
  if (ctx->canModify) return;
  // Runs after the refresh, so that nothing the refresh does to these controls can undo the
  // disabling.
  for (int id : kReadOnlyDisabled) EnableControl(hDlg, id, false);
}

INT_PTR OnNotify(HWND hDlg, PropertySheetContext* ctx, const NMHDR* hdr) {
  switch (hdr->code) {
    case PSN_HELP:
      if (ctx->helpFile[0]) HtmlHelpW(hDlg, ctx->helpFile, HH_HELP_CONTEXT, kPageHelpTopic);
      return TRUE;
    case PSN_KILLACTIVE:
      if (!ValidateCopiesAndScale(hDlg, ctx)) {
        // The answer to this notification travels in DWLP_MSGRESULT, not in the return value: TRUE
        // there keeps the page active so the user can correct the number.
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, FALSE);
      return FALSE;
    case PSN_APPLY:
      // The sheet sends PSN_KILLACTIVE to the active page before PSN_APPLY, so copies and scale
      // from this page have been checked and stored by now. A later PSN_RESET clears the flag
      // again.
      ctx->sheetFlags |= SHEET_APPLIED;
      ApplyPropertySheet(ctx, TRUE);
      SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, PSNRET_NOERROR);
      return TRUE;
    case PSN_RESET:
      ctx->sheetFlags &= ~WORD(SHEET_APPLIED);
      return FALSE;
    default:
      return FALSE;
  }
}

// Finds the edit belonging to the up-down by comparing window handles and steps its number. The
// text is rewritten only if the number changes, which avoids a needless change notification.
void OnSpin(HWND hDlg, HWND spin, WPARAM wParam) {
  for (const SpinEntry& e : kSpins) {
    if (GetDlgItem(hDlg, e.spinId) != spin) continue;
    const int value = int(GetDlgItemInt(hDlg, e.editId, nullptr, FALSE));
    const int next = StepSpinValue(value, LOWORD(wParam), short(HIWORD(wParam)), e.lowest, e.highest);
    if (next != value) SetDlgItemInt(hDlg, e.editId, UINT(next), FALSE);
    return;
  }
}

void ShowJobInfoHelp(HWND hDlg, const PropertySheetContext* ctx) {
  WCHAR path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(ctx->hDriverModule, path, MAX_PATH);
  // A result of MAX_PATH means the path was cut off, so its folder could not be relied on.
  if (n == 0 || n >= MAX_PATH) return;
  LPWSTR slash = nullptr;
  for (LPWSTR p = path; *p; ++p)
    if (*p == u'\\' || *p == u'/') slash = p;
  if (!slash) return;
  // Cuts after the last separator and keeps it, so the help file name can be appended directly.
  slash[1] = 0;
  // The 13 is the 12 characters of the help file name plus the terminator.
  if (lstrlenW(path) + 13 >= MAX_PATH) return;
  lstrcatW(path, u"QXJOBWMK.HLP");
  WinHelpW(hDlg, path, HELP_CONTENTS, 0);
}

INT_PTR OnContextMenu(HWND hDlg, const PropertySheetContext* ctx, HWND control) {
  const int id = GetDlgCtrlID(control);
  // This control has no help popup; the message is still reported as handled.
  if (id == 60) return TRUE;
  if (id == IDC_JOB_JOB_INFO) {
    ShowJobInfoHelp(hDlg, ctx);
    return TRUE;
  }
  ShowContextHelpPopup(control, kHelp);
  return TRUE;
}

}  // namespace

// Steps by one and wraps at both ends: with limits 1 and 999, up from 999 gives 1 and down from 1
// gives 999. A thumb position code counts as up at position 0 and as down otherwise; other codes,
// such as the end of scrolling, return the value unchanged.
int StepSpinValue(int value, int code, int position, int lowest, int highest) {
  const bool up = code == SB_LINEUP || code == SB_PAGEUP || (code == SB_THUMBPOSITION && position == 0);
  const bool down = code == SB_LINEDOWN || code == SB_PAGEDOWN || (code == SB_THUMBPOSITION && position != 0);
  if (up) return value >= highest ? lowest : value + 1;
  if (down) return value <= lowest ? highest : value - 1;
  return value;
}

// Reads both edits into the working DEVMODE and returns FALSE at the first number out of range,
// after showing the error and moving the focus there. Copies are stored before the scale is looked
// at, so a refused scale does not take back new copies.
BOOL ValidateCopiesAndScale(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  // A template without one of the edits leaves its field as it is.
  const bool hasCopies = GetDlgItem(hDlg, IDC_JOB_COPIES) != nullptr;
  const bool hasScale = GetDlgItem(hDlg, IDC_JOB_SCALE) != nullptr;
  if (hasCopies) {
    const UINT copies = GetDlgItemInt(hDlg, IDC_JOB_COPIES, nullptr, FALSE);
    // An empty or unreadable edit is read as 0, so the lower limit refuses it as well.
    if (copies < 1 || copies > 999) {
      ShowNumberError(ctx, hDlg, kCopiesFieldId, 1, 999, 0);
      SetFocus(GetDlgItem(hDlg, IDC_JOB_COPIES));
      return FALSE;
    }
    dm->dm.dmCopies = SHORT(copies);
  }
  if (!hasScale) return TRUE;
  const UINT scale = GetDlgItemInt(hDlg, IDC_JOB_SCALE, nullptr, FALSE);
  if (scale < 25 || scale > 400) {
    ShowNumberError(ctx, hDlg, kScaleFieldId, 25, 400, 0);
    SetFocus(GetDlgItem(hDlg, IDC_JOB_SCALE));
    return FALSE;
  }
  dm->dm.dmScale = SHORT(scale);
  return TRUE;
}

INT_PTR CALLBACK JobOptionDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    PropertySheetContext* ctx = PageInitContext(lParam);
    if (!ctx) return FALSE;
    OnInitDialog(hDlg, ctx);
    return TRUE;
  }
  PropertySheetContext* ctx = ContextOf(hDlg);
  // Messages that arrive before WM_INITDIALOG has stored the context, or without a working
  // DEVMODE, are left to the default handling.
  if (!ctx || !ctx->pdmWorking) return FALSE;
  switch (msg) {
    case WM_CHILDACTIVATE:
      OnChildActivate(hDlg, ctx);
      return FALSE;
    case WM_NOTIFY:
      return lParam ? OnNotify(hDlg, ctx, reinterpret_cast<const NMHDR*>(lParam)) : FALSE;
    case WM_HELP: {
      auto* info = reinterpret_cast<const HELPINFO*>(lParam);
      if (info) ShowContextHelpPopup(HWND(info->hItemHandle), kHelp);
      return TRUE;
    }
    case WM_CONTEXTMENU:
      return OnContextMenu(hDlg, ctx, HWND(wParam));
    case WM_NCPAINT:
      // Brings the page's pending painting up to date before the quality picture is told to
      // realize its palette. Returning FALSE lets the frame be drawn as usual.
      UpdateWindow(hDlg);
      SendDlgItemMessageW(hDlg, IDC_JOB_QUALITY_PICTURE, WM_QUERYNEWPALETTE, 0, 0);
      return FALSE;
    case WM_QUERYNEWPALETTE:
      SendDlgItemMessageW(hDlg, IDC_JOB_QUALITY_PICTURE, WM_QUERYNEWPALETTE, 0, 0);
      return FALSE;
    case WM_VSCROLL:
      OnSpin(hDlg, HWND(lParam), wParam);
      return TRUE;
    case WM_COMMAND:
      OnJobOptionCommand(hDlg, ctx, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
  }
  return FALSE;
}
