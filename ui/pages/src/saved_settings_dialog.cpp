// The dialog that names a setting before it is saved.
#include <cstring>

#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/dialog_helpers.h"
#include "ui_pages/saved_settings.h"
#include "ui_pages/setting_groups.h"

using namespace settings;

namespace {

// Asks for a setting's name and whether it keeps the paper, and hands both back through the
// working DEVMODE. The context arrives with WM_INITDIALOG, is kept with the window and is fetched
// again for each command. OK writes the fields and closes only when the name passes NameFault;
// Cancel writes nothing, so SaveCurrentSetting can go by the dialog's result alone.
constexpr int kNameTextCch = 96;  // 95 characters kept
constexpr int kMessageCch = 256;

constexpr ControlTextEntry kTexts[] = {
    {IDC_SAVE_SETTING_LABEL, IDS_SAVED_SETTING_NAME_LABEL},
    {IDC_SAVE_SETTING_PAPER, IDS_SAVED_SETTING_PAPER},
    {IDOK, 2210},
    {IDCANCEL, 2211},
    {-1, 0},
};

void InitNameDialog(HWND hDlg, PropertySheetContext* ctx) {
  KeepContext(hDlg, ctx);
  WCHAR title[kMessageCch] = {};
  LoadLocalizedString(ctx->hStringModule, IDS_SAVED_SETTING_TITLE, title, kMessageCch);
  SetWindowTextW(hDlg, title);
  SetDialogTextsFromTable(hDlg, kTexts, ctx->hStringModule);
  CheckDlgButton(hDlg, IDC_SAVE_SETTING_PAPER,
                 GetI16(ctx->pdmWorking, OFF_PINFO) ? BST_CHECKED : BST_UNCHECKED);
  // One character less than the field, so that the terminator fits.
  SendDlgItemMessageW(hDlg, IDC_SAVE_SETTING_NAME, EM_LIMITTEXT, SAVED_SETTING_NAME_CCH - 1, 0);
}

void Warn(HWND hDlg, const PropertySheetContext* ctx, UINT id) {
  WCHAR text[kMessageCch] = {};
  LoadLocalizedString(ctx->hStringModule, id, text, kMessageCch);
  MessageBoxW(hDlg, text, nullptr, MB_ICONWARNING);
}

// The string of the name's fault, 0 for a name that may be saved.
UINT NameFault(const PropertySheetContext* ctx, LPCWSTR name) {
  // The order decides which message appears when several faults apply: an existing name is
  // reported before a long or empty one.
  if (SavedSettingNameExists(ctx, name)) return IDS_SAVED_SETTING_EXISTS;
  if (lstrlenW(name) > SAVED_SETTING_NAME_CCH - 1) return IDS_SAVED_SETTING_TOO_LONG;
  if (!name[0]) return IDS_SAVED_SETTING_EMPTY;
  return 0;
}

void AcceptName(HWND hDlg, PropertySheetContext* ctx) {
  WCHAR name[kNameTextCch] = {};
  GetDlgItemTextW(hDlg, IDC_SAVE_SETTING_NAME, name, kNameTextCch);
  // A fault leaves the dialog open and the DEVMODE untouched, so the user can correct the text.
  if (UINT fault = NameFault(ctx, name)) {
    Warn(hDlg, ctx, fault);
    return;
  }
  WCHAR* field = reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(ctx->pdmWorking) + OFF_SAVED_SETTING_NAME);
  // The zero fill terminates the name, as the copy stops before the last character.
  std::memset(field, 0, SAVED_SETTING_NAME_CCH * sizeof(WCHAR));
  for (int i = 0; i < SAVED_SETTING_NAME_CCH - 1 && name[i]; ++i) field[i] = name[i];
  SetI16(ctx->pdmWorking, OFF_PINFO, IsDlgButtonChecked(hDlg, IDC_SAVE_SETTING_PAPER) == BST_CHECKED ? 1 : 0);
  EndDialog(hDlg, IDOK);
}

}  // namespace

INT_PTR CALLBACK SaveSettingDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      if (!lParam) return FALSE;
      InitNameDialog(hDlg, reinterpret_cast<PropertySheetContext*>(lParam));
      return TRUE;
    case WM_COMMAND: {
      PropertySheetContext* ctx = ContextOf(hDlg);
      if (!ctx) return FALSE;
      switch (LOWORD(wParam)) {
        case IDC_SAVE_SETTING_PAPER:
          // The box is flipped by hand, which suits a checkbox that does not toggle itself; an
          // automatic one would be flipped twice and seem stuck.
          if (HIWORD(wParam) == BN_CLICKED)
            CheckDlgButton(hDlg, IDC_SAVE_SETTING_PAPER,
                           IsDlgButtonChecked(hDlg, IDC_SAVE_SETTING_PAPER) == BST_CHECKED ? BST_UNCHECKED
                                                                                           : BST_CHECKED);
          return TRUE;
        case IDOK:
          AcceptName(hDlg, ctx);
          return TRUE;
        case IDCANCEL:
          EndDialog(hDlg, IDCANCEL);
          return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}
