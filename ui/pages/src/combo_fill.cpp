/*
 * Fills combo boxes from runs of consecutive localized string ids, emptying the box first so that
 * a refill doesn't add to old items. Item data ties an item to its value or index, so the mapping
 * holds even if the box sorts its items. One function sets the selection itself, the other hands
 * the item position back to its caller.
 */
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/dialog_helpers.h"

namespace {
constexpr int kComboIdTextCch = 80;
constexpr int kComboTextCch = 128;
}  // namespace

// The range includes lastId, so values needs lastId - firstId + 1 entries. It may be null, and
// select is then taken as an item position.
void FillComboFromStringIds(HWND hDlg, int comboId, UINT firstId, UINT lastId, const INT* values, INT select,
                            HMODULE hStringModule) {
  SendDlgItemMessageW(hDlg, comboId, CB_RESETCONTENT, 0, 0);
  INT selection = select;
  bool matched = false;
  for (UINT id = firstId; id <= lastId; ++id) {
    WCHAR text[kComboIdTextCch] = {};
    LoadLocalizedString(hStringModule, id, text, kComboIdTextCch);
    LRESULT item = SendDlgItemMessageW(hDlg, comboId, CB_ADDSTRING, 0, LPARAM(text));
    if (!values || item < 0) continue;
    INT value = values[id - firstId];
    SendDlgItemMessageW(hDlg, comboId, CB_SETITEMDATA, WPARAM(item), LPARAM(value));
    // The first match wins when values repeat. With values 5, 7, 9 and select 7 the second item is
    // chosen; without a match select itself serves as the position.
    if (!matched && value == select) {
      selection = INT(item);
      matched = true;
    }
  }
  SendDlgItemMessageW(hDlg, comboId, CB_SETCURSEL, WPARAM(selection), 0);
}

// Sets no selection. Returns the position of the item whose index equals selected, or 0 if there
// is none.
int FillComboFromStrings(HWND hDlg, const PropertySheetContext* ctx, int comboId, int count, UINT firstId,
                         INT selected) {
  SendDlgItemMessageW(hDlg, comboId, CB_RESETCONTENT, 0, 0);
  int found = 0;
  for (int i = 0; i < count; ++i) {
    WCHAR text[kComboTextCch] = {};
    LoadLocalizedString(ctx->hStringModule, firstId + UINT(i), text, kComboTextCch);
    LRESULT item = SendDlgItemMessageW(hDlg, comboId, CB_ADDSTRING, 0, LPARAM(text));
    // A negative result means the box did not take the string, so there is no item to attach data
    // to.
    if (item < 0) continue;
    SendDlgItemMessageW(hDlg, comboId, CB_SETITEMDATA, WPARAM(item), LPARAM(i));
    if (i == selected) found = int(item);
  }
  return found;
}
