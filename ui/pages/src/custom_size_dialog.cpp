// The custom size dialog (templates 1900 and 1901): width and length of a
// custom paper in millimetres or inches within the model's limits.
#include "driverdata/model_lookups.h"
#include "driverdata/numbers.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/dialog_helpers.h"
#include "ui_pages/user_paper_dialog.h"

namespace {

// Pairs of control id and string id, closed by -1.
const ControlTextEntry kFreeSizeTexts[] = {
    {1910, 2900}, {1912, 2901}, {1931, 2902}, {1932, 2903}, {1930, 2904},     {1950, 2909},
    {1941, 2910}, {1942, 2911}, {1940, 2912}, {IDOK, 2210}, {IDCANCEL, 2211}, {-1, 0},
};

#define SIZE_TEXT_CCH 16

// The dialog's working state, in its user data.
struct FreeSizeDialog {
  // Belongs to the caller and receives the result. Unit and kind are written as soon as they are
  // chosen, width and length only when OK passes the checks.
  CustomSizeRecord* record;
  PropertySheetContext* ctx;
  // The millimetre texts are the master copy that OK reads, in tenths. The inch texts are kept
  // beside them so that changing the unit need not recompute a size nobody edited.
  WCHAR mm[2][SIZE_TEXT_CCH];  // width, length
  WCHAR inch[2][SIZE_TEXT_CCH];
  // Set while a warning box is open, so that unit clicks arriving meanwhile are ignored and can't
  // raise a second warning.
  int errorUp;
};

const int kEdits[2] = {IDC_FS_WIDTH, IDC_FS_LENGTH};
const UINT kRangeMessages[2] = {IDS_WIDTH_OUT_OF_RANGE, IDS_LENGTH_OUT_OF_RANGE};

FreeSizeDialog* StateOf(HWND hDlg) {
  return reinterpret_cast<FreeSizeDialog*>(GetWindowLongPtrW(hDlg, DWLP_USER));
}

// dim 0 is width and 1 is length. Without a limit record the upper bound is 0x7FFF, the largest
// value that still fits the SHORT fields of the record.
void Limits(const FreeSizeDialog* d, int dim, int* lo, int* hi) {
  const SizeLimitRecord* l = SheetSizeLimits(d->ctx);
  *lo = l ? (dim ? l->minLength : l->minWidth) : 0;
  *hi = l ? (dim ? l->maxLength : l->maxWidth) : 0x7FFF;
}

int Clamp(int v, int lo, int hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

void SetTexts(FreeSizeDialog* d, int dim, int tenthMm) {
  FormatSizeText(d->mm[dim], SIZE_TEXT_CCH, tenthMm, 0);
  FormatSizeText(d->inch[dim], SIZE_TEXT_CCH, tenthMm, 1);
}

void ShowUnitTexts(HWND hDlg, FreeSizeDialog* d, int unit) {
  for (int dim = 0; dim < 2; ++dim) {
    SetDlgItemTextW(hDlg, kEdits[dim], unit ? d->inch[dim] : d->mm[dim]);
    // Clears the modified mark, so that from here on it means the user typed something. The
    // conversions skip edits without it.
    SendDlgItemMessageW(hDlg, kEdits[dim], EM_SETMODIFY, FALSE, 0);
  }
}

bool Modified(HWND hDlg, int id) {
  return SendDlgItemMessageW(hDlg, id, EM_GETMODIFY, 0, 0) != 0;
}

// The focus goes to the offending edit after the box has closed, so the user can correct the value
// straight away.
void Warn(HWND hDlg, FreeSizeDialog* d, UINT id, int focus) {
  d->errorUp = 1;
  ShowSheetMessage(hDlg, d->ctx, id);
  d->errorUp = 0;
  SetFocus(GetDlgItem(hDlg, focus));
}

void OnInit(HWND hDlg, CustomSizeRecord* record) {
  // A movable block that stays locked for the dialog's life. GlobalLock gives null for a failed
  // allocation, so one test covers both calls.
  auto* d = static_cast<FreeSizeDialog*>(
      GlobalLock(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(FreeSizeDialog))));
  if (!d) {
    EndDialog(hDlg, IDCANCEL);
    return;
  }
  d->record = record;
  d->ctx = record->ctx;
  SetWindowLongPtrW(hDlg, DWLP_USER, LONG_PTR(d));
  WCHAR caption[128];
  if (LoadLocalizedString(d->ctx->hStringModule, IDS_CUSTOM_SIZE_CAPTION, caption, 128))
    SetWindowTextW(hDlg, caption);
  SetDialogFont(hDlg, d->ctx->hDialogFont);
  SetDialogTextsFromTable(hDlg, kFreeSizeTexts, d->ctx->hStringModule);
  CheckRadioButton(hDlg, IDC_FS_MM, IDC_FS_INCH, record->unit ? IDC_FS_INCH : IDC_FS_MM);
  SetTexts(d, 0, record->width);
  SetTexts(d, 1, record->length);
  ShowUnitTexts(hDlg, d, record->unit);
  // Room for typed text such as 999.9 in the width and 1200.0 in the length.
  SendDlgItemMessageW(hDlg, IDC_FS_WIDTH, EM_LIMITTEXT, 5, 0);
  SendDlgItemMessageW(hDlg, IDC_FS_LENGTH, EM_LIMITTEXT, 6, 0);
  ShowCustomSizeLimits(hDlg, IDC_FS_LIMITS, record->unit, d->ctx);
  // The kind buttons are optional in the template, so their presence is tested here and again on
  // OK.
  if (GetDlgItem(hDlg, IDC_FS_KIND_0))
    CheckRadioButton(hDlg, IDC_FS_KIND_0, IDC_FS_KIND_1, record->kind ? IDC_FS_KIND_1 : IDC_FS_KIND_0);
  SetFocus(GetDlgItem(hDlg, IDC_FS_WIDTH));
}

void OnDefaultSize(HWND hDlg, FreeSizeDialog* d) {
  SHORT w = 0, l = 0;
  // Leaves the edits as they are if no size is found for the paper.
  if (!GetPaperSizeTenthMm(&d->ctx->modelCaps, d->ctx->modelCaps.PaperOrder, &w, &l)) return;
  SetTexts(d, 0, w);
  SetTexts(d, 1, l);
  ShowUnitTexts(hDlg, d, d->record->unit);
}

// Converts the modified edits into the other unit's texts; false after a
// value out of range (its message shown).
bool ConvertModified(HWND hDlg, FreeSizeDialog* d, int toUnit) {
  for (int dim = 0; dim < 2; ++dim) {
    // An untouched size keeps its texts, which avoids drift: 2100 tenths of a millimetre is about
    // 826.8 hundredths of an inch, so going there and back through rounded text need not give 2100
    // again.
    if (!Modified(hDlg, kEdits[dim])) continue;
    int lo, hi;
    Limits(d, dim, &lo, &hi);
    if (toUnit == 0) {
      int v = ReadScaledEdit(hDlg, kEdits[dim], 2, 6);
      // The check is made in the unit the user typed, against limits converted to that unit, so
      // that a limit shown in the dialog is accepted when typed in.
      if (v < TenthMmToHundredthInch(lo) || v > TenthMmToHundredthInch(hi)) {
        Warn(hDlg, d, kRangeMessages[dim], kEdits[dim]);
        return false;
      }
      FormatScaledNumber(d->inch[dim], SIZE_TEXT_CCH, v, 2);
      // Rounding can push a value at the limit just outside it. If an upper limit of 2100 becomes
      // 827 hundredths of an inch, 827 converts back to 2100.58, and the clamp returns it to 2100.
      FormatScaledNumber(d->mm[dim], SIZE_TEXT_CCH, Clamp(HundredthInchToTenthMm(v), lo, hi), 1);
    } else {
      int v = ReadScaledEdit(hDlg, kEdits[dim], 1, 6);
      if (v < lo || v > hi) {
        Warn(hDlg, d, kRangeMessages[dim], kEdits[dim]);
        return false;
      }
      SetTexts(d, dim, v);
    }
  }
  return true;
}

void OnUnit(HWND hDlg, FreeSizeDialog* d, int toUnit) {
  int from = toUnit ? IDC_FS_MM : IDC_FS_INCH;
  // The click is honoured only while the old unit's button is still checked. The check mark moves
  // further down, after the conversion has succeeded, so a refused value leaves the dialog in the
  // old unit.
  if (d->errorUp || IsDlgButtonChecked(hDlg, from) != BST_CHECKED) return;
  if (!ConvertModified(hDlg, d, toUnit)) return;
  // Must follow the conversion, because it overwrites the edits and clears their modified marks.
  ShowUnitTexts(hDlg, d, toUnit);
  d->record->unit = SHORT(toUnit);
  CheckRadioButton(hDlg, IDC_FS_MM, IDC_FS_INCH, toUnit ? IDC_FS_INCH : IDC_FS_MM);
  ShowCustomSizeLimits(hDlg, IDC_FS_LIMITS, toUnit, d->ctx);
}

// Brings the millimetre texts up to date with the edits.
void TakeEdits(HWND hDlg, FreeSizeDialog* d) {
  for (int dim = 0; dim < 2; ++dim) {
    if (!Modified(hDlg, kEdits[dim])) continue;
    int lo, hi;
    Limits(d, dim, &lo, &hi);
    if (d->record->unit) {
      int v = ReadScaledEdit(hDlg, kEdits[dim], 2, 6);
      int mm = HundredthInchToTenthMm(v);
      // Clamps only what was within the limits in inches. A value truly out of range stays out of
      // range, so that OnOk can refuse it instead of silently changing it.
      if (v >= TenthMmToHundredthInch(lo) && v <= TenthMmToHundredthInch(hi)) mm = Clamp(mm, lo, hi);
      FormatScaledNumber(d->inch[dim], SIZE_TEXT_CCH, v, 2);
      FormatScaledNumber(d->mm[dim], SIZE_TEXT_CCH, mm, 1);
    } else {
      SetTexts(d, dim, ReadScaledEdit(hDlg, kEdits[dim], 1, 6));
    }
  }
}

// Checks both sizes before writing either, so a refused OK leaves the record's width and length
// untouched.
void OnOk(HWND hDlg, FreeSizeDialog* d) {
  TakeEdits(hDlg, d);
  int v[2];
  for (int dim = 0; dim < 2; ++dim) {
    int lo, hi;
    Limits(d, dim, &lo, &hi);
    // Text that can't be parsed counts as 0, which the range check refuses whenever the lower
    // limit is above 0.
    if (ParseScaledDecimal(d->mm[dim], 1, &v[dim]) != 0) v[dim] = 0;
    if (v[dim] < lo || v[dim] > hi) {
      Warn(hDlg, d, kRangeMessages[dim], kEdits[dim]);
      return;
    }
  }
  // Unless the model takes wide papers, the length must not be below the width: 2970 by 2100 is
  // refused, a square is accepted.
  if (!(d->ctx->modelCaps.dwCapabilities & CAP_WIDE_USER_DEFINE_PAPER) && v[1] < v[0]) {
    Warn(hDlg, d, IDS_LENGTH_BELOW_WIDTH, IDC_FS_WIDTH);
    return;
  }
  d->record->width = SHORT(v[0]);
  d->record->length = SHORT(v[1]);
  if (GetDlgItem(hDlg, IDC_FS_KIND_0))
    d->record->kind = IsDlgButtonChecked(hDlg, IDC_FS_KIND_1) == BST_CHECKED;
  // 1 reports success to the caller; cancelling ends with 2.
  EndDialog(hDlg, 1);
}

}  // namespace

// The limits depend on whether a finisher is installed. Without a working DEVMODE none is assumed.
// The result may be null, which the callers here handle.
const SizeLimitRecord* SheetSizeLimits(const PropertySheetContext* ctx) {
  BOOL finisher = ctx->pdmWorking && (ctx->pdmWorking->DeviceOption & 1);
  return GetCustomSizeLimits(&ctx->modelCaps, finisher);
}

// Sizes are held in tenths of a millimetre. Unit 0 prints them with one decimal digit, any other
// unit as inches with two.
void FormatSizeText(LPWSTR out, int cchOut, int tenthMm, int unit) {
  if (unit)
    FormatScaledNumber(out, DWORD(cchOut), TenthMmToHundredthInch(tenthMm), 2);
  else
    FormatScaledNumber(out, DWORD(cchOut), tenthMm, 1);
}

// Returns the value scaled by the number of digits: with digits 2, a typed 8.27 gives 827. Invalid
// text gives 0. The length asked for includes the terminator and is capped at the buffer size.
int ReadScaledEdit(HWND hDlg, int id, int digits, int cch) {
  WCHAR text[16] = {};
  GetDlgItemTextW(hDlg, id, text, cch + 1 < 16 ? cch + 1 : 16);
  int v = 0;
  if (ParseScaledDecimal(text, digits, &v) != 0) v = 0;
  return v;
}

// A missing string still brings up the box, with empty text, so the warning is not lost.
void ShowSheetMessage(HWND hDlg, const PropertySheetContext* ctx, UINT stringId) {
  WCHAR text[256];
  if (!LoadLocalizedString(ctx->hStringModule, stringId, text, 256)) text[0] = 0;
  MessageBoxW(hDlg, text, nullptr, MB_OK | MB_ICONWARNING);
}

// The four labels need consecutive ids in this order: maximum and minimum length, then maximum and
// minimum width.
void ShowCustomSizeLimits(HWND hDlg, int firstId, int unit, const PropertySheetContext* ctx) {
  const SizeLimitRecord* l = SheetSizeLimits(ctx);
  if (!l) return;
  const int values[4] = {l->maxLength, l->minLength, l->maxWidth, l->minWidth};
  for (int i = 0; i < 4; ++i) {
    WCHAR text[SIZE_TEXT_CCH];
    FormatSizeText(text, SIZE_TEXT_CCH, values[i], unit);
    SetDlgItemTextW(hDlg, firstId + i, text);
  }
}

INT_PTR CALLBACK DialogDm_FreeSize(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    // Without a record and its context there is nothing to edit, so the dialog ends at once.
    if (!lParam || !reinterpret_cast<CustomSizeRecord*>(lParam)->ctx) {
      EndDialog(hDlg, IDCANCEL);
      return TRUE;
    }
    OnInit(hDlg, reinterpret_cast<CustomSizeRecord*>(lParam));
    // FALSE because OnInit has already set the focus; TRUE would let Windows move it to its own
    // choice.
    return FALSE;
  }
  FreeSizeDialog* d = StateOf(hDlg);
  if (!d) return FALSE;
  if (msg == WM_DESTROY) {
    SetWindowLongPtrW(hDlg, DWLP_USER, 0);
    // The stored value is the locked pointer, so the handle must be recovered from it before
    // unlocking and freeing.
    HGLOBAL h = GlobalHandle(d);
    GlobalUnlock(h);
    GlobalFree(h);
    return FALSE;
  }
  if (msg != WM_COMMAND) return FALSE;
  int id = LOWORD(wParam);
  switch (id) {
    case IDC_FS_WIDTH:
    case IDC_FS_LENGTH:
      // Detaches the input method from both edits on their notifications, so digits arrive
      // directly and not through a composition window.
      ImmAssociateContext(GetDlgItem(hDlg, IDC_FS_WIDTH), nullptr);
      ImmAssociateContext(GetDlgItem(hDlg, IDC_FS_LENGTH), nullptr);
      return TRUE;
    case IDC_FS_KIND_0:
    case IDC_FS_KIND_1:
      d->record->kind = SHORT(id == IDC_FS_KIND_1);
      CheckRadioButton(hDlg, IDC_FS_KIND_0, IDC_FS_KIND_1, id);
      return TRUE;
    case IDC_FS_DEFAULT:
      OnDefaultSize(hDlg, d);
      return TRUE;
    case IDC_FS_MM:
      OnUnit(hDlg, d, 0);
      return TRUE;
    case IDC_FS_INCH:
      OnUnit(hDlg, d, 1);
      return TRUE;
    case IDOK:
      OnOk(hDlg, d);
      return TRUE;
    case IDCANCEL:
      EndDialog(hDlg, 2);
      return TRUE;
  }
  return FALSE;
}
