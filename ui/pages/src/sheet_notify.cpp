/*
 * Keeps a page's context pointer in its dialog's user data, where later messages find it, and
 * tells the parent sheet when a page has changed.
 */
#include "ui_pages/dialog_helpers.h"

#include "ui_core/property_sheet.h"

void NotifySheetChanged(HWND page) {
  SendMessageW(GetParent(page), PSM_CHANGED, WPARAM(page), 0);
}

PropertySheetContext* ContextOf(HWND hDlg) {
  return reinterpret_cast<PropertySheetContext*>(GetWindowLongPtrW(hDlg, DWLP_USER));
}

void KeepContext(HWND hDlg, PropertySheetContext* ctx) {
  SetWindowLongPtrW(hDlg, DWLP_USER, LONG_PTR(ctx));
}

PropertySheetContext* PageInitContext(LPARAM lParam) {
  auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
  // Null when lParam carries no page.
  return page ? reinterpret_cast<PropertySheetContext*>(page->lParam) : nullptr;
}
