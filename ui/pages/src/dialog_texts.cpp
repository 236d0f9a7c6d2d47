/*
 * Puts localized texts and a shared font on a dialog's controls. The texts come from a table of
 * control and string ids, and the font goes to the dialog itself and then to its descendants.
 */
#include "ui_core/resource_modules.h"
#include "ui_pages/dialog_helpers.h"

namespace {

constexpr int kControlTextCch = 255;

BOOL CALLBACK SetChildFontProc(HWND child, LPARAM font) {
  SendMessageW(child, WM_SETFONT, WPARAM(font), FALSE);
  return TRUE;
}

}  // namespace

void SetDialogTextsFromTable(HWND hDlg, const ControlTextEntry* table, HMODULE hStringModule) {
  // A control id of -1 ends the table, and a null table changes nothing.
  for (const ControlTextEntry* e = table; e && e->controlId != -1; ++e) {
    HWND control = GetDlgItem(hDlg, e->controlId);
    if (!control) continue;
    WCHAR text[kControlTextCch + 1] = {};
    LoadLocalizedString(hStringModule, UINT(e->stringId), text, kControlTextCch);
    SetWindowTextW(control, text);
  }
}

void SetDialogFont(HWND hwnd, HFONT font) {
  // WM_SETFONT does not hand over ownership, so the font must outlive the controls.
  SendMessageW(hwnd, WM_SETFONT, WPARAM(font), FALSE);
  EnumChildWindows(hwnd, SetChildFontProc, LPARAM(font));
}
