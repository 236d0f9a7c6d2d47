// The custom N-up grid dialog: rows, columns and the page order of each
// orientation.
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/user_paper_dialog.h"

namespace {

constexpr int kGridMax = 32;

struct PosCustomDialog {
  PropertySheetContext* ctx;
  DWORD order;
};

// Null before OnInit has stored the state, after a failed allocation and once WM_DESTROY has
// cleared the slot; the dialog procedure then leaves the message alone.
PosCustomDialog* StateOf(HWND hDlg) {
  return reinterpret_cast<PosCustomDialog*>(GetWindowLongPtrW(hDlg, DWLP_USER));
}

// The index of the highest set bit among four.
int HighestOfFour(DWORD bits) {
  // With no bit set the answer is 0, the first order in the list. Bits 0110 give 2.
  int index = 0;
  for (int i = 0; i < 4; ++i)
    if (bits & (1u << i)) index = i;
  return index;
}

void FillOrderCombo(HWND hDlg, int id, HMODULE strings, int select) {
  for (int i = 0; i < 4; ++i) {
    WCHAR text[128];
    // A string that fails to load still adds an empty item, so each item's position keeps matching
    // its bit number in the order mask.
    if (!LoadLocalizedString(strings, IDS_NUP_ORDER_FIRST + i, text, 128)) text[0] = 0;
    SendDlgItemMessageW(hDlg, id, CB_ADDSTRING, 0, LPARAM(text));
  }
  SendDlgItemMessageW(hDlg, id, CB_SETCURSEL, WPARAM(select), 0);
}

// The control may be an up-down or a scroll bar, told apart by its window class. Either gets a
// range of just two positions, because OnSpin wants only the direction and keeps the real number
// in the edit field.
void SetupSpin(HWND hDlg, int id) {
  HWND spin = GetDlgItem(hDlg, id);
  if (!spin) return;
  WCHAR cls[32] = {};
  GetClassNameW(spin, cls, 32);
  bool updown = true;
  for (int i = 0; UPDOWN_CLASSW[i]; ++i)
    if (cls[i] != UPDOWN_CLASSW[i]) updown = false;
  if (updown)
    SendMessageW(spin, UDM_SETRANGE, 0, MAKELPARAM(0, WORD(-1)));
  else
    SendMessageW(spin, SBM_SETRANGE, 0, 1);
}

// Anything outside 1 to 32 becomes 1 and is not clamped: the field accepts two digits, so 40 can
// be typed, and it reads as 1.
int ReadGrid(HWND hDlg, int id) {
  BOOL ok = FALSE;
  int v = int(GetDlgItemInt(hDlg, id, &ok, FALSE));
  return ok && v >= 1 && v <= kGridMax ? v : 1;
}

void OnInit(HWND hDlg, PropertySheetContext* ctx) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(PosCustomDialog));
  // The block stays locked for the dialog's whole life, since the window keeps the bare pointer;
  // WM_DESTROY gets the handle back from it.
  auto* d = static_cast<PosCustomDialog*>(GlobalLock(h));
  if (!d) {
    EndDialog(hDlg, 2);
    return;
  }
  d->ctx = ctx;
  const DriverDevmode* dm = ctx->pdmWorking;
  // The order is edited in this copy and reaches the devmode only in OnOk, so Cancel has nothing
  // to undo.
  d->order = dm->dwNupOrder;
  SetWindowLongPtrW(hDlg, DWLP_USER, LONG_PTR(d));
  // Rows sit at offset 228 (dwNupColumns), columns at 232 (dwNupRows).
  SetDlgItemInt(hDlg, IDC_POS_ROWS, UINT(dm->dwNupColumns), FALSE);
  SetDlgItemInt(hDlg, IDC_POS_COLUMNS, UINT(dm->dwNupRows), FALSE);
  SendDlgItemMessageW(hDlg, IDC_POS_ROWS, EM_LIMITTEXT, 2, 0);
  SendDlgItemMessageW(hDlg, IDC_POS_COLUMNS, EM_LIMITTEXT, 2, 0);
  SetupSpin(hDlg, IDC_POS_ROWS_SPIN);
  SetupSpin(hDlg, IDC_POS_COLUMNS_SPIN);
  // The low half of the order holds the portrait choice and the high half the landscape one, each
  // as one of four bits.
  FillOrderCombo(hDlg, IDC_POS_PORTRAIT_ORDER, ctx->hStringModule, HighestOfFour(d->order & 0xF));
  FillOrderCombo(hDlg, IDC_POS_LANDSCAPE_ORDER, ctx->hStringModule, HighestOfFour((d->order >> 16) & 0xF));
}

void OnSpin(HWND hDlg, HWND spin, int code, int pos) {
  int edit = 0;
  if (spin == GetDlgItem(hDlg, IDC_POS_ROWS_SPIN)) edit = IDC_POS_ROWS;
  if (spin == GetDlgItem(hDlg, IDC_POS_COLUMNS_SPIN)) edit = IDC_POS_COLUMNS;
  if (!edit) return;
  bool up;
  if (code == SB_LINEUP)
    up = true;
  else if (code == SB_LINEDOWN)
    up = false;
  else if (code == SB_THUMBPOSITION)
    up = pos == 0;
  else
    return;
  BOOL ok = FALSE;
  int v = int(GetDlgItemInt(hDlg, edit, &ok, FALSE));
  // The value wraps at both ends: up from 32 gives 1, down from 1 gives 32. An empty field reads
  // as 0 and goes to 1 or 32 the same way.
  if (up)
    v = v >= kGridMax || v < 1 ? 1 : v + 1;
  else
    v = v <= 1 || v > kGridMax ? kGridMax : v - 1;
  SetDlgItemInt(hDlg, edit, UINT(v), FALSE);
}

void OnOk(HWND hDlg, PosCustomDialog* d) {
  int r = ReadGrid(hDlg, IDC_POS_ROWS), c = ReadGrid(hDlg, IDC_POS_COLUMNS);
  // The stored column count is at least the row count. 2 rows by 3 columns stays as entered and
  // makes 6 pages; 4 rows by 2 columns is stored as 4 by 4, 16 pages.
  int columns = c > r ? c : r;
  DriverDevmode* dm = d->ctx->pdmWorking;
  dm->dwNupColumns = r;     // nupRows
  dm->dwNupRows = columns;  // nupColumns
  dm->dwNupPages = r * columns;
  dm->dwNupOrder = d->order;
  EndDialog(hDlg, 1);
}

}  // namespace

INT_PTR CALLBACK DialogDm_POSCustom(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* ctx = reinterpret_cast<PropertySheetContext*>(lParam);
    if (!ctx || !ctx->pdmWorking) {
      EndDialog(hDlg, 2);
      return TRUE;
    }
    OnInit(hDlg, ctx);
    return TRUE;
  }
  PosCustomDialog* d = StateOf(hDlg);
  if (!d) return FALSE;
  switch (msg) {
    case WM_DESTROY: {
      SetWindowLongPtrW(hDlg, DWLP_USER, 0);
      HGLOBAL h = GlobalHandle(d);
      GlobalUnlock(h);
      GlobalFree(h);
      return FALSE;
    }
    case WM_VSCROLL:
      OnSpin(hDlg, reinterpret_cast<HWND>(lParam), LOWORD(wParam), SHORT(HIWORD(wParam)));
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      if (code == CBN_SELCHANGE && (id == IDC_POS_PORTRAIT_ORDER || id == IDC_POS_LANDSCAPE_ORDER)) {
        int sel = int(SendDlgItemMessageW(hDlg, id, CB_GETCURSEL, 0, 0));
        if (sel < 0 || sel > 3) return TRUE;
        // Only the half for this orientation is replaced. Choosing item 2 sets 0x4 for portrait or
        // 0x40000 for landscape, and the other half is kept.
        if (id == IDC_POS_PORTRAIT_ORDER)
          d->order = (d->order & 0xFFFF0000u) | (1u << sel);
        else
          d->order = (d->order & 0x0000FFFFu) | (0x10000u << sel);
        return TRUE;
      }
      if (id == IDOK) {
        OnOk(hDlg, d);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(hDlg, 2);
        return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}
