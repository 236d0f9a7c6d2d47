// The poster dialog: the custom poster grid and the page direction, put
// back on Cancel.
#include "platform/shellapi.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/dialog_helpers.h"
#include "ui_pages/layout_dialog.h"

namespace {

constexpr UINT kHtmlHelpContext = 15;
constexpr DWORD kHelpTopic = 5340;
constexpr UINT kTitle = 10600;
constexpr UINT kGridStrings = 10700;
constexpr DWORD kAuto = 0x1;
constexpr DWORD kPortrait = 0x2;
constexpr int kTextCch = 128;

// Control id and string id pairs; new ones go above the closing {-1, 0}.
constexpr ControlTextEntry kTexts[] = {
    {810, 10601}, {811, 10607}, {812, 10602}, {813, 10603}, {820, 10604}, {821, 10605},
    {823, 10606}, {50, 2209},   {2, 2211},    {1, 2210},    {-1, 0},
};
constexpr HelpTableEntry kHelp[] = {
    {810, 5341}, {811, 5341}, {812, 5341}, {813, 5341}, {820, 5342}, {821, 5342}, {822, 5342},
    {823, 5342}, {824, 5342}, {30, 5028},  {50, 5047},  {1, 5011},   {2, 5012},   {0, 0},
};

// What Cancel puts back.
struct PosterBackup {
  // Both counts are held as one less than the devmode's values, so a grid of 3 is kept as 2 and
  // Cancel must add the 1 back.
  LONG columns, rows;
  DWORD flags;
};

PosterBackup* BackupOf(HWND hDlg) {
  return reinterpret_cast<PosterBackup*>(GetWindowLongPtrW(hDlg, GWLP_USERDATA));
}

void OnInitDialog(HWND hDlg, PropertySheetContext* ctx) {
  KeepContext(hDlg, ctx);
  WCHAR title[kTextCch] = {};
  LoadLocalizedString(ctx->hStringModule, kTitle, title, kTextCch);
  SetWindowTextW(hDlg, title);
  SetDialogFont(hDlg, ctx->hDialogFont);
  SetDialogTextsFromTable(hDlg, kTexts, ctx->hStringModule);
  auto* b = static_cast<PosterBackup*>(LocalAlloc(LPTR, sizeof(PosterBackup)));
  // Taken before any control can change the devmode. If the allocation fails the dialog still
  // opens, but Cancel then closes it without restoring anything.
  if (b) *b = {ctx->pdmWorking->UDCstmX - 1, ctx->pdmWorking->UDCstmY - 1, ctx->pdmWorking->dwPosterFlags};
  SetWindowLongPtrW(hDlg, GWLP_USERDATA, LONG_PTR(b));
  RefreshPosterDialog(hDlg, ctx);
}

// Edits go straight into the working devmode so that the preview can follow them. OK therefore
// only closes the dialog, while Cancel has to write the backup over the changes.
void OnCommand(HWND hDlg, PropertySheetContext* ctx, int id, UINT code) {
  DriverDevmode* dm = ctx->pdmWorking;
  if (code == CBN_SELCHANGE && (id == IDC_POSTER_COLUMNS || id == IDC_POSTER_ROWS)) {
    LRESULT pos = SendDlgItemMessageW(hDlg, id, CB_GETCURSEL, 0, 0);
    if (pos < 0) return;
    // The item data is one less than the grid size: an item carrying 2 sets 3.
    const LONG v = LONG(SendDlgItemMessageW(hDlg, id, CB_GETITEMDATA, WPARAM(pos), 0)) + 1;
    (id == IDC_POSTER_COLUMNS ? dm->UDCstmX : dm->UDCstmY) = v;
    // The combo already shows the new choice, so only the preview is redrawn and the full refresh,
    // which refills both combos, is skipped.
    UpdatePagePreview(hDlg, ctx);
    return;
  }
  if (code != BN_CLICKED) return;
  switch (id) {
    case IDC_POSTER_AUTO:
      // The flag is flipped without reading the check box; the refresh after the switch then sets
      // the tick from the flag.
      dm->dwPosterFlags ^= kAuto;
      break;
    case IDC_POSTER_DIRECTION_1:
      dm->dwPosterFlags |= kPortrait;
      break;
    case IDC_POSTER_DIRECTION_2:
      dm->dwPosterFlags &= ~kPortrait;
      break;
    case IDOK:
      EndDialog(hDlg, IDOK);
      return;
    case IDCANCEL:
      if (const PosterBackup* b = BackupOf(hDlg)) {
        dm->UDCstmX = b->columns + 1;
        dm->UDCstmY = b->rows + 1;
        dm->dwPosterFlags = b->flags;
      }
      EndDialog(hDlg, IDCANCEL);
      return;
    case 50:
      HtmlHelpW(hDlg, ctx->helpFile, kHtmlHelpContext, kHelpTopic);
      return;
    default:
      return;
  }
  RefreshPosterDialog(hDlg, ctx);
}

}  // namespace

// Sets the controls from the devmode, so it has to run after each flag change. In automatic mode
// the two direction buttons are disabled, but the portrait flag keeps its value and still decides
// which one is marked.
void RefreshPosterDialog(HWND hDlg, PropertySheetContext* ctx) {
  const DriverDevmode* dm = ctx->pdmWorking;
  const bool automatic = (dm->dwPosterFlags & kAuto) != 0;
  CheckDlgButton(hDlg, IDC_POSTER_AUTO, automatic ? BST_CHECKED : BST_UNCHECKED);
  for (int id : {IDC_POSTER_DIRECTION_1, IDC_POSTER_DIRECTION_2})
    if (HWND h = GetDlgItem(hDlg, id)) EnableWindow(h, !automatic);
  const bool portrait = (dm->dwPosterFlags & kPortrait) != 0;
  CheckDlgButton(hDlg, IDC_POSTER_DIRECTION_1, portrait ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(hDlg, IDC_POSTER_DIRECTION_2, portrait ? BST_UNCHECKED : BST_CHECKED);
  // The fill call's result is used as the position to select. It is given the devmode value less
  // 1, the counterpart of the 1 that OnCommand adds.
  SendDlgItemMessageW(
      hDlg, IDC_POSTER_COLUMNS, CB_SETCURSEL,
      WPARAM(FillComboFromStrings(hDlg, ctx, IDC_POSTER_COLUMNS, 4, kGridStrings, INT(dm->UDCstmX - 1))), 0);
  SendDlgItemMessageW(
      hDlg, IDC_POSTER_ROWS, CB_SETCURSEL,
      WPARAM(FillComboFromStrings(hDlg, ctx, IDC_POSTER_ROWS, 4, kGridStrings, INT(dm->UDCstmY - 1))), 0);
  UpdatePagePreview(hDlg, ctx);
}

INT_PTR CALLBACK PosterDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    if (!lParam) return FALSE;
    OnInitDialog(hDlg, reinterpret_cast<PropertySheetContext*>(lParam));
    return TRUE;
  }
  // Messages can arrive before WM_INITDIALOG has stored the context; they get the default
  // handling.
  PropertySheetContext* ctx = ContextOf(hDlg);
  if (!ctx) return FALSE;
  switch (msg) {
    case WM_COMMAND:
      OnCommand(hDlg, ctx, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU:
      return AnswerHelpMessage(msg, wParam, lParam, kHelp);
    case WM_DESTROY:
      if (PosterBackup* b = BackupOf(hDlg)) {
        // The slot is cleared before the memory goes, so a later BackupOf gives null and not a
        // freed pointer.
        SetWindowLongPtrW(hDlg, GWLP_USERDATA, 0);
        LocalFree(b);
      }
      return FALSE;
    default:
      return FALSE;
  }
}
