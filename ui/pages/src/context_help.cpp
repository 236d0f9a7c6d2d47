/*
 * Opens the HTML Help popup for the control the user asked about. The control's id is looked up in
 * the page's help table, and the help file comes from the context kept by the parent dialog.
 * AnswerHelpMessage gets the control from either help message and passes it on.
 */
#include "ui_core/property_sheet.h"
#include "ui_pages/dialog_helpers.h"

namespace {

constexpr WCHAR kPopupWindow[] = u">popup";

// The context of the page or dialog that holds the control.
const PropertySheetContext* SheetOfControl(HWND control) {
  HWND dialog = GetParent(control);
  return dialog ? ContextOf(dialog) : nullptr;
}

}  // namespace

// The table must end with a row whose controlId is 0, as that stops the search. A null table or an
// id without a row opens nothing and returns null.
HWND ShowContextHelpPopup(HWND control, const HelpTableEntry* table) {
  if (!table) return nullptr;
  DWORD id = DWORD(GetDlgCtrlID(control));
  const HelpTableEntry* e = table;
  while (e->controlId && e->controlId != id) ++e;
  if (!e->controlId) return nullptr;
  const PropertySheetContext* ctx = SheetOfControl(control);
  // Sized for a full path plus the suffix with its terminator, so appending can't run past the
  // end.
  WCHAR file[MAX_PATH + sizeof kPopupWindow / sizeof(WCHAR)] = {};
  if (ctx) CopyBoundedText(file, ctx->helpFile, MAX_PATH);
  int n = lstrlenW(file);
  CopyBoundedText(file + n, kPopupWindow, sizeof kPopupWindow / sizeof(WCHAR));
  return HtmlHelpW(GetDesktopWindow(), file, HH_HELP_CONTEXT, e->contextId);
}

// WM_CONTEXTMENU carries the window in wParam, while the other message is taken as WM_HELP with a
// HELPINFO in lParam. The answer is TRUE even if no topic was found.
INT_PTR AnswerHelpMessage(UINT msg, WPARAM wParam, LPARAM lParam, const HelpTableEntry* table) {
  if (msg == WM_CONTEXTMENU) {
    ShowContextHelpPopup(HWND(wParam), table);
  } else {
    auto* info = reinterpret_cast<const HELPINFO*>(lParam);
    if (info) ShowContextHelpPopup(HWND(info->hItemHandle), table);
  }
  return TRUE;
}
