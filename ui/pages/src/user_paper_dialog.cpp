// The user paper dialog (template 2000): the machine-wide list of named
// papers edited in a list box; changes collect in the dialog's edit list
// and deleted-ids list until the paper options dialog writes them.
#include "ui_pages/user_paper_dialog.h"

#include <cstring>

#include "driverdata/common_tables.h"
#include "driverdata/model_lookups.h"
#include "driverdata/numbers.h"
#include "ui_core/process_state.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/dialog_helpers.h"

// The dialog's working state, in its user data: two sheets on two threads
// each keep their own.
struct UserPaperDialog {
  PropertySheetContext* ctx;
  UserPaperDialogParam* param;
  // The paper being edited. The unit and envelope radios write to it on a click; the text edits
  // reach it only through validation.
  UserPaperRecord working;
  // The paper as last shown or stored, against which OnChange tests for a real difference.
  UserPaperRecord loaded;
  // Kept by hand in step with the list box: each insertion or deletion of a row must adjust it.
  int listCount;
  // The row that Change and Delete work on; they do not ask the list box for its selection.
  int selected;
  // UPV_ bits of the edits touched since the record was shown; OnChange validates only these.
  UINT editFlags;
  // Set while Refuse has its message up, so that OnUnit ignores clicks arriving meanwhile.
  int errorUp;
  int storedCount;  // user papers in the list when the dialog opened
  // Both lists stay null until first needed. OK passes them to the caller through param; otherwise
  // WM_DESTROY frees them.
  HGLOBAL hEditList;
  HGLOBAL hDeletedIds;
};

namespace {

// The row with -1 closes the table, as the call that uses it passes no count.
const ControlTextEntry kUserPaperTexts[] = {
    {2050, 2913}, {2011, 2916}, {2052, 2914},     {2051, 2915}, {2013, 2900}, {2015, 2901},
    {2031, 2902}, {2032, 2903}, {2030, 2904},     {2741, 2909}, {2041, 2910}, {2042, 2911},
    {2040, 2912}, {IDOK, 2210}, {IDCANCEL, 2211}, {-1, 0},
};

#define DISPLAY_CCH 96
#define SIZE_CCH 16

// Null before OnInit has stored the state and again after WM_DESTROY.
UserPaperDialog* StateOf(HWND hDlg) {
  return reinterpret_cast<UserPaperDialog*>(GetWindowLongPtrW(hDlg, DWLP_USER));
}

BOOL Finisher(const PropertySheetContext* ctx) {
  return ctx->pdmWorking && (ctx->pdmWorking->DeviceOption & 1);
}

bool Fits(const PropertySheetContext* ctx, const UserPaperRecord& r) {
  // Without a limit record every size fits.
  const SizeLimitRecord* l = SheetSizeLimits(ctx);
  return !l || SizeFitsLimits(l, r.width, r.length);
}

// Visits the stored user papers in list order; stops when visit returns
// false.
template <typename Visit>
void ForEachStoredPaper(Visit visit) {
  DWORD cb = 0;
  const BYTE* block = LockUserPaperList(&cb);
  if (!block) return;
  if (cb >= sizeof(UserPaperListHeader)) {
    UserPaperListHeader h;
    std::memcpy(&h, block, sizeof h);
    size_t n = (cb - sizeof h) / sizeof(UserPaperRecord);
    // The smaller of the header's count and the room in the block wins: a count of 12 in a block
    // with room for 10 visits 10, a count of 4 visits 4. A negative count is ignored and the room
    // alone decides.
    if (h.count >= 0 && size_t(h.count) < n) n = size_t(h.count);
    for (size_t i = 0; i < n; ++i) {
      UserPaperRecord r;
      // Copied out because the bytes behind the header need not be aligned for a record. The
      // visitor gets a local copy that lasts only for its call, and it runs while the list is
      // locked.
      std::memcpy(&r, block + sizeof h + i * sizeof r, sizeof r);
      if (!visit(r)) break;
    }
  }
  UnlockUserPaperList();
}

// Takes the first record with the id; out stays untouched when there is none.
bool StoredPaper(int id, UserPaperRecord* out) {
  bool found = false;
  ForEachStoredPaper([&](const UserPaperRecord& r) {
    if (r.id != id) return true;
    *out = r;
    found = true;
    return false;
  });
  return found;
}

bool IsDeleted(const UserPaperDialog* d, int id) {
  if (!d->hDeletedIds) return false;
  auto* l = static_cast<PaperIdListHeader*>(GlobalLock(d->hDeletedIds));
  bool found = false;
  for (int i = 0; l && i < l->count; ++i)
    if (l->ids[i] == id) found = true;
  GlobalUnlock(d->hDeletedIds);
  return found;
}

void AppendDeleted(UserPaperDialog* d, int id) {
  if (!d->hDeletedIds) {
    // One INT for the count and storedCount + 1 for ids: with 3 stored papers, 5 INTs hold the
    // count and up to 4 ids. The test before the append uses the same bound, so the two must
    // change together.
    SIZE_T cb = sizeof(INT) * SIZE_T(d->storedCount + 2);
    d->hDeletedIds = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, cb);
    if (!d->hDeletedIds) return;
  }
  auto* l = static_cast<PaperIdListHeader*>(GlobalLock(d->hDeletedIds));
  // Each stored paper is deleted at most once, so the room suffices.
  if (l && l->count < d->storedCount + 1) l->ids[l->count++] = id;
  GlobalUnlock(d->hDeletedIds);
}

// Builds name, width, " x ", length and unit. No blank is put before the unit, so its string must
// bring one if wanted. out must have room for DISPLAY_CCH characters.
void DisplayText(const UserPaperDialog* d, const UserPaperRecord& r, LPWSTR out) {
  WCHAR w[SIZE_CCH], l[SIZE_CCH], unit[32] = {};
  FormatSizeText(w, SIZE_CCH, r.width, r.inchUnit);
  FormatSizeText(l, SIZE_CCH, r.length, r.inchUnit);
  LoadLocalizedString(d->ctx->hStringModule, r.inchUnit ? IDS_UNIT_INCH : IDS_UNIT_MM, unit, 32);
  int n = 0;
  auto put = [&](LPCWSTR s) {
    // Text that is too long is cut at 95 characters, which keeps the last place for the
    // terminator.
    for (; *s && n + 1 < DISPLAY_CCH; ++s) out[n++] = *s;
  };
  put(r.name);
  put(u" ");
  put(w);
  put(u" x ");
  put(l);
  put(unit);
  out[n] = 0;
}

void Enable(HWND hDlg, int id, bool on) {
  EnableWindow(GetDlgItem(hDlg, id), on ? TRUE : FALSE);
}

void ClearModified(HWND hDlg) {
  for (int id : {IDC_UP_NAME, IDC_UP_WIDTH, IDC_UP_LENGTH})
    SendDlgItemMessageW(hDlg, id, EM_SETMODIFY, FALSE, 0);
}

// Shows the working record: texts in its unit, limits, radios.
void ShowWorking(HWND hDlg, UserPaperDialog* d, bool empty) {
  WCHAR w[SIZE_CCH] = {}, l[SIZE_CCH] = {};
  if (!empty) {
    FormatSizeText(w, SIZE_CCH, d->working.width, d->working.inchUnit);
    FormatSizeText(l, SIZE_CCH, d->working.length, d->working.inchUnit);
  }
  SetDlgItemTextW(hDlg, IDC_UP_NAME, empty ? u"" : d->working.name);
  SetDlgItemTextW(hDlg, IDC_UP_WIDTH, w);
  SetDlgItemTextW(hDlg, IDC_UP_LENGTH, l);
  ShowCustomSizeLimits(hDlg, IDC_UP_LIMITS, d->working.inchUnit, d->ctx);
  CheckRadioButton(hDlg, IDC_UP_MM, IDC_UP_INCH, d->working.inchUnit ? IDC_UP_INCH : IDC_UP_MM);
  CheckRadioButton(hDlg, IDC_UP_ENVELOPE_0, IDC_UP_ENVELOPE_1,
                   d->working.optionFlag ? IDC_UP_ENVELOPE_1 : IDC_UP_ENVELOPE_0);
  // Setting the texts above makes the edits send EN_CHANGE, which OnCommand turns into editFlags
  // bits and enabled buttons. The flags are therefore reset last, and callers set the buttons only
  // after this returns.
  ClearModified(hDlg);
  d->editFlags = 0;
}

// The record of a list item: the edited one, else the stored one.
bool RecordOfItem(UserPaperDialog* d, int id, UserPaperRecord* out) {
  // FindEditedPaper returns 0 when it finds the id. The edit list is asked first because the
  // stored copy of an edited paper is out of date.
  return FindEditedPaper(d->hEditList, out, id) == 0 || StoredPaper(id, out);
}

void SelectItem(HWND hDlg, UserPaperDialog* d, int index) {
  // LB_SETCURSEL sends no LBN_SELCHANGE, so the record is loaded here for a user's click and for a
  // selection made by OnDelete alike.
  SendDlgItemMessageW(hDlg, IDC_UP_LIST, LB_SETCURSEL, WPARAM(index), 0);
  d->selected = index;
  int id = int(SendDlgItemMessageW(hDlg, IDC_UP_LIST, LB_GETITEMDATA, WPARAM(index), 0));
  UserPaperRecord r{};
  if (!RecordOfItem(d, id, &r)) return;
  d->working = d->loaded = r;
  ShowWorking(hDlg, d, false);
  // Must follow ShowWorking, whose text changes enable Add and Change.
  Enable(hDlg, IDC_UP_ADD, false);
  Enable(hDlg, IDC_UP_CHANGE, false);
  Enable(hDlg, IDC_UP_DELETE, true);
}

void OnInit(HWND hDlg, UserPaperDialogParam* param) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(UserPaperDialog));
  auto* d = static_cast<UserPaperDialog*>(GlobalLock(h));
  // GlobalLock of a null handle gives null, so this one test covers a failed allocation too.
  if (!d) {
    EndDialog(hDlg, 2);
    return;
  }
  d->ctx = param->ctx;
  d->param = param;
  // Stored before any control is filled, since the notifications that follow look the state up
  // here. The block stays locked until WM_DESTROY, which keeps the pointer valid.
  SetWindowLongPtrW(hDlg, DWLP_USER, LONG_PTR(d));
  WCHAR caption[128];
  if (LoadLocalizedString(d->ctx->hStringModule, IDS_USER_PAPER_CAPTION, caption, 128))
    SetWindowTextW(hDlg, caption);
  SetDialogFont(hDlg, d->ctx->hDialogFont);
  // The envelope choice is shown only when the model's paper table has PAPER_ID_CUSTOM_3.
  bool envelopes = FindPaperIndex(&d->ctx->modelCaps, PAPER_ID_CUSTOM_3, Finisher(d->ctx)) >= 0;
  for (int id : {IDC_UP_ENVELOPE_GROUP, IDC_UP_ENVELOPE_0, IDC_UP_ENVELOPE_1})
    ShowWindow(GetDlgItem(hDlg, id), envelopes ? SW_SHOW : SW_HIDE);
  SetDialogTextsFromTable(hDlg, kUserPaperTexts, d->ctx->hStringModule);

  int seen = 0;
  ForEachStoredPaper([&](const UserPaperRecord& r) {
    if (seen++ >= USER_PAPER_LIST_MAX) return false;
    // A paper outside the model's limits gets no row but has already been counted in seen.
    if (!Fits(d->ctx, r)) return true;
    WCHAR text[DISPLAY_CCH];
    DisplayText(d, r, text);
    LRESULT at = SendDlgItemMessageW(hDlg, IDC_UP_LIST, LB_ADDSTRING, 0, LPARAM(text));
    // The id in the item data is what ties a row to its record; the row's text is never parsed
    // back.
    SendDlgItemMessageW(hDlg, IDC_UP_LIST, LB_SETITEMDATA, WPARAM(at), LPARAM(r.id));
    if (d->listCount++ == 0) d->working = r;
    return true;
  });
  // Counts visited papers, not rows: of 3 stored papers with one outside the limits, listCount is
  // 2 and storedCount 3. AppendDeleted sizes its list from this number.
  d->storedCount = seen;
  bool empty = d->listCount == 0;
  if (!empty) {
    SendDlgItemMessageW(hDlg, IDC_UP_LIST, LB_SETCURSEL, 0, 0);
  } else {
    d->working = UserPaperRecord{};
    Enable(hDlg, IDC_UP_DELETE, false);
  }
  ShowWorking(hDlg, d, empty);
  SendDlgItemMessageW(hDlg, IDC_UP_NAME, EM_LIMITTEXT, 12, 0);
  SendDlgItemMessageW(hDlg, IDC_UP_WIDTH, EM_LIMITTEXT, 7, 0);
  SendDlgItemMessageW(hDlg, IDC_UP_LENGTH, EM_LIMITTEXT, 7, 0);
  Enable(hDlg, IDC_UP_ADD, false);
  Enable(hDlg, IDC_UP_CHANGE, false);
  d->loaded = d->working;
  d->editFlags = 0;
  // The focus set here holds because the dialog procedure answers WM_INITDIALOG with FALSE.
  SetFocus(GetDlgItem(hDlg, IDC_UP_NAME));
}

int FocusOfError(int code) {
  // Takes the codes of ValidateUserPaper: 1 is the name, 3 the length; 2 and 4, a length below the
  // width, both go to the width.
  return code == 1 ? IDC_UP_NAME : code == 3 ? IDC_UP_LENGTH : IDC_UP_WIDTH;
}

// Called after the record and its row are in place, as it drops the marks of pending edits.
void AfterStore(HWND hDlg, UserPaperDialog* d) {
  d->editFlags = 0;
  ClearModified(hDlg);
  Enable(hDlg, IDC_UP_ADD, false);
  Enable(hDlg, IDC_UP_CHANGE, false);
  Enable(hDlg, IDC_UP_DELETE, true);
  SetFocus(GetDlgItem(hDlg, IDOK));
}

void OnAdd(HWND hDlg, UserPaperDialog* d) {
  if (d->listCount >= USER_PAPER_LIST_MAX) {
    ShowSheetMessage(hDlg, d->ctx, IDS_NO_ROOM_FOR_PAPER);
    return;
  }
  // Works on a copy, so a refused Add leaves the working record as it was. With id 0 no existing
  // paper counts as the one being edited, and the name has to differ from them all.
  UserPaperRecord r = d->working;
  r.id = 0;
  int code = ValidateUserPaper(hDlg, &r, UPV_NAME | UPV_WIDTH | UPV_LENGTH, d);
  if (code) {
    SetFocus(GetDlgItem(hDlg, FocusOfError(code)));
    // A refused Add puts the highlight back on the row that was selected.
    if (d->listCount) SendDlgItemMessageW(hDlg, IDC_UP_LIST, LB_SETCURSEL, WPARAM(d->selected), 0);
    return;
  }
  r.optionFlag = IsDlgButtonChecked(hDlg, IDC_UP_ENVELOPE_1) == BST_CHECKED;
  // A failed store still lists the paper; the settings file then lacks it.
  r.id = SHORT(UpdatePaperEditList(&d->hEditList, PEL_ADD, &r));
  WCHAR text[DISPLAY_CCH];
  DisplayText(d, r, text);
  LRESULT at = SendDlgItemMessageW(hDlg, IDC_UP_LIST, LB_ADDSTRING, 0, LPARAM(text));
  SendDlgItemMessageW(hDlg, IDC_UP_LIST, LB_SETITEMDATA, WPARAM(at), LPARAM(r.id));
  // LB_ADDSTRING returned the row it chose, which need not be the last in a sorted list, so that
  // index is the one kept as selected.
  SendDlgItemMessageW(hDlg, IDC_UP_LIST, LB_SETCURSEL, WPARAM(at), 0);
  d->selected = int(at);
  d->working = d->loaded = r;
  d->listCount += 1;
  AfterStore(hDlg, d);
}

bool DiffersFromLoaded(const UserPaperDialog* d) {
  const UserPaperRecord &a = d->working, &b = d->loaded;
  // The whole name array is compared, including what lies behind the terminator. Names written by
  // ValidateUserPaper are padded with zeros; other leftovers there count as a difference.
  return std::memcmp(a.name, b.name, sizeof a.name) != 0 || a.width != b.width || a.length != b.length ||
         a.optionFlag != b.optionFlag || a.inchUnit != b.inchUnit;
}

void OnChange(HWND hDlg, UserPaperDialog* d) {
  if (d->listCount == 0) return;
  // Validates straight into the working record, so fields accepted before a refusal stay in it;
  // their editFlags bits remain set and the next Change reads them again.
  int code = ValidateUserPaper(hDlg, &d->working, d->editFlags & (UPV_NAME | UPV_WIDTH | UPV_LENGTH), d);
  if (code) {
    SetFocus(GetDlgItem(hDlg, FocusOfError(code)));
    return;
  }
  d->working.optionFlag = IsDlgButtonChecked(hDlg, IDC_UP_ENVELOPE_1) == BST_CHECKED;
  // An unchanged paper makes no entry in the edit list, though its row is still rebuilt.
  if (DiffersFromLoaded(d)) UpdatePaperEditList(&d->hEditList, PEL_STORE, &d->working);
  WCHAR text[DISPLAY_CCH];
  DisplayText(d, d->working, text);
  // A list box cannot replace a row's text, so the row is deleted and inserted again at the same
  // index. LB_INSERTSTRING does not sort, which keeps selected correct; the item data goes with
  // the old row and has to be set anew.
  SendDlgItemMessageW(hDlg, IDC_UP_LIST, LB_DELETESTRING, WPARAM(d->selected), 0);
  SendDlgItemMessageW(hDlg, IDC_UP_LIST, LB_INSERTSTRING, WPARAM(d->selected), LPARAM(text));
  SendDlgItemMessageW(hDlg, IDC_UP_LIST, LB_SETITEMDATA, WPARAM(d->selected), LPARAM(d->working.id));
  SendDlgItemMessageW(hDlg, IDC_UP_LIST, LB_SETCURSEL, WPARAM(d->selected), 0);
  d->loaded = d->working;
  AfterStore(hDlg, d);
}

void OnDelete(HWND hDlg, UserPaperDialog* d) {
  if (d->listCount == 0) return;
  WCHAR text[256], caption[128];
  if (LoadLocalizedString(d->ctx->hStringModule, IDS_CONFIRM_DELETE, text, 256)) {
    if (!LoadLocalizedString(d->ctx->hStringModule, IDS_CONFIRM_DELETE_CAPTION, caption, 128)) caption[0] = 0;
    if (MessageBoxW(hDlg, text, caption, MB_YESNO | MB_ICONQUESTION) == IDNO) return;
  }
  int index = d->selected;
  int id = int(SHORT(SendDlgItemMessageW(hDlg, IDC_UP_LIST, LB_GETITEMDATA, WPARAM(index), 0)));
  SendDlgItemMessageW(hDlg, IDC_UP_LIST, LB_DELETESTRING, WPARAM(index), 0);
  UserPaperRecord gone{};
  gone.id = SHORT(id);
  // Dropped from the edit list either way: a stored paper's changed name
  // must not keep blocking the name.
  UpdatePaperEditList(&d->hEditList, PEL_DROP, &gone);
  // Only ids above zero are noted as deleted; for others, dropping them from the edit list is
  // enough.
  if (id > 0) AppendDeleted(d, id);
  d->listCount -= 1;
  if (d->listCount == 0) {
    d->working = d->loaded = UserPaperRecord{};
    ShowWorking(hDlg, d, true);
    Enable(hDlg, IDC_UP_DELETE, false);
    Enable(hDlg, IDC_UP_CHANGE, false);
    SetFocus(GetDlgItem(hDlg, IDOK));
  } else {
    // Selects the row that moved up into the gap, or the new last one: of 3 rows, deleting row 0
    // selects row 0 and deleting row 2 selects row 1.
    SelectItem(hDlg, d, index < d->listCount ? index : d->listCount - 1);
  }
  Enable(hDlg, IDC_UP_ADD, false);
  d->editFlags = 0;
}

// Converts the modified size edits to the clicked unit.
void OnUnit(HWND hDlg, UserPaperDialog* d, int id) {
  if (d->errorUp) return;
  int toInch = id == IDC_UP_INCH;
  bool checked = IsDlgButtonChecked(hDlg, id) == BST_CHECKED;
  bool hasText = GetWindowTextLengthW(GetDlgItem(hDlg, IDC_UP_WIDTH)) > 0 ||
                 GetWindowTextLengthW(GetDlgItem(hDlg, IDC_UP_LENGTH)) > 0;
  // The handler checks the radios itself further down, so a button already checked here means that
  // its unit is in force. It relies on buttons that do not check themselves on a click.
  if (checked) return;
  if (hasText) {
    UserPaperRecord probe = d->working;
    // Has to run before the radios switch, because validation reads the texts in the unit they
    // show. The probe takes the results, and the test of length against width is left for Add and
    // Change.
    int code = ValidateUserPaper(hDlg, &probe, UPV_WIDTH | UPV_LENGTH | UPV_NO_LENGTH_TEST, d);
    if (code) {
      SetFocus(GetDlgItem(hDlg, FocusOfError(code)));
      return;
    }
    // An edit the user has not touched keeps its stored size, since reading back its rounded text
    // would make it drift: 10.0 mm shows as 0.39 inch, and 0.39 inch is only 9.9 mm.
    if (SendDlgItemMessageW(hDlg, IDC_UP_WIDTH, EM_GETMODIFY, 0, 0)) d->working.width = probe.width;
    if (SendDlgItemMessageW(hDlg, IDC_UP_LENGTH, EM_GETMODIFY, 0, 0)) d->working.length = probe.length;
  }
  CheckRadioButton(hDlg, IDC_UP_MM, IDC_UP_INCH, id);
  d->working.inchUnit = SHORT(toInch);
  ShowCustomSizeLimits(hDlg, IDC_UP_LIMITS, toInch, d->ctx);
  if (hasText) {
    WCHAR w[SIZE_CCH], l[SIZE_CCH];
    FormatSizeText(w, SIZE_CCH, d->working.width, toInch);
    FormatSizeText(l, SIZE_CCH, d->working.length, toInch);
    UINT flags = d->editFlags;
    SetDlgItemTextW(hDlg, IDC_UP_WIDTH, w);
    SetDlgItemTextW(hDlg, IDC_UP_LENGTH, l);
    // With the modify marks cleared, another unit switch keeps the stored sizes, while the
    // editFlags bits set below still make Change read both edits in the new unit.
    SendDlgItemMessageW(hDlg, IDC_UP_WIDTH, EM_SETMODIFY, FALSE, 0);
    SendDlgItemMessageW(hDlg, IDC_UP_LENGTH, EM_SETMODIFY, FALSE, 0);
    d->editFlags = flags | UPV_WIDTH | UPV_LENGTH;
  }
  if (d->listCount) Enable(hDlg, IDC_UP_CHANGE, true);
}

void OnOk(HWND hDlg, UserPaperDialog* d) {
  int n = int(SendDlgItemMessageW(hDlg, IDC_UP_LIST, LB_GETCOUNT, 0, 0));
  // LB_GETCOUNT gives -1 on an error, which would spoil the size of the allocation.
  if (n < 0) n = 0;
  // One INT for the count, then one for each row's id in list order.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(INT) * SIZE_T(n + 1));
  if (h) {
    auto* l = static_cast<PaperIdListHeader*>(GlobalLock(h));
    l->count = n;
    for (int i = 0; i < n; ++i)
      l->ids[i] = int(SHORT(SendDlgItemMessageW(hDlg, IDC_UP_LIST, LB_GETITEMDATA, WPARAM(i), 0)));
    GlobalUnlock(h);
  }
  d->param->hEditList = d->hEditList;
  d->param->hDeletedIds = d->hDeletedIds;
  d->param->hResultList = h;
  // The caller owns the lists from here on; without clearing them WM_DESTROY would free them under
  // it.
  d->hEditList = d->hDeletedIds = nullptr;
  // 1 tells the caller that the lists in param are filled; 2 stands for cancel or a failed start.
  EndDialog(hDlg, 1);
}

void OnCommand(HWND hDlg, UserPaperDialog* d, int id, int code) {
  switch (id) {
    case IDC_UP_LIST:
      if (code == LBN_SELCHANGE) {
        int index = int(SendDlgItemMessageW(hDlg, IDC_UP_LIST, LB_GETCURSEL, 0, 0));
        // LB_GETCURSEL gives a negative index when no row is selected.
        if (index >= 0) SelectItem(hDlg, d, index);
      }
      return;
    case IDC_UP_NAME:
      if (code == EN_CHANGE) {
        bool named = GetWindowTextLengthW(GetDlgItem(hDlg, IDC_UP_NAME)) > 0;
        Enable(hDlg, IDC_UP_ADD, named);
        // Add needs only a name, Change also a listed paper to apply it to.
        Enable(hDlg, IDC_UP_CHANGE, named && d->listCount > 0);
        d->editFlags |= UPV_NAME;
      }
      return;
    case IDC_UP_WIDTH:
    case IDC_UP_LENGTH:
      // Detaches the input method from both size edits, so that keys reach them directly.
      ImmAssociateContext(GetDlgItem(hDlg, IDC_UP_WIDTH), nullptr);
      ImmAssociateContext(GetDlgItem(hDlg, IDC_UP_LENGTH), nullptr);
      if (code == EN_CHANGE) {
        if (d->listCount) Enable(hDlg, IDC_UP_CHANGE, true);
        d->editFlags |= id == IDC_UP_WIDTH ? UPV_WIDTH : UPV_LENGTH;
      }
      return;
    case IDC_UP_MM:
    case IDC_UP_INCH:
      OnUnit(hDlg, d, id);
      return;
    case IDC_UP_ENVELOPE_0:
    case IDC_UP_ENVELOPE_1:
      CheckRadioButton(hDlg, IDC_UP_ENVELOPE_0, IDC_UP_ENVELOPE_1, id);
      // Only the working record changes here; the edit list learns of it through Change.
      d->working.optionFlag = SHORT(id == IDC_UP_ENVELOPE_1);
      if (d->listCount) Enable(hDlg, IDC_UP_CHANGE, true);
      return;
    case IDC_UP_ADD:
      OnAdd(hDlg, d);
      return;
    case IDC_UP_CHANGE:
      OnChange(hDlg, d);
      return;
    case IDC_UP_DELETE:
      OnDelete(hDlg, d);
      return;
    case IDOK:
      OnOk(hDlg, d);
      return;
    case IDCANCEL:
      EndDialog(hDlg, 2);
      return;
  }
}

// ---- Validation ---------------------------------------------------------------

bool FirstWordEquals(LPCWSTR display, LPCWSTR name) {
  // For the display name "A4 210 x 297", the name "A4" matches while "A" and "A4x" do not. The
  // case of letters counts, and a name containing a blank can never match.
  int i = 0;
  for (; display[i] && display[i] != u' '; ++i)
    if (display[i] != name[i]) return false;
  return name[i] == 0;
}

bool SameName(LPCWSTR a, LPCWSTR b) {
  // Bounded by the array size, so a name that fills its array without a terminator is compared in
  // full and not beyond.
  for (int i = 0; i < USER_PAPER_NAME_CCH; ++i) {
    if (a[i] != b[i]) return false;
    if (!a[i]) return true;
  }
  return true;
}

// Another paper already has the name: a model paper (first word of its
// display name), an edited record, or a stored paper neither deleted,
// edited (its name may be stale) nor the one being edited.
bool NameInUse(UserPaperDialog* d, LPCWSTR name, int selfId) {
  const ModelCapabilityRecord* cap = &d->ctx->modelCaps;
  for (int row = 0; row < cap->nPapers; ++row) {
    WCHAR display[128] = {};
    FormatPaperName(cap, row, display, sizeof display, 0, 0, FALSE, d->ctx->hStringModule);
    if (FirstWordEquals(display, name)) return true;
  }
  if (d->hEditList) {
    auto* h = static_cast<PaperEditListHeader*>(GlobalLock(d->hEditList));
    // The records lie directly behind the list's header.
    auto* recs = reinterpret_cast<const UserPaperRecord*>(h + 1);
    bool hit = false;
    for (int i = 0; h && i < h->count && !hit; ++i)
      hit = recs[i].id != 0 && recs[i].id != selfId && SameName(recs[i].name, name);
    GlobalUnlock(d->hEditList);
    if (hit) return true;
  }
  bool hit = false;
  ForEachStoredPaper([&](const UserPaperRecord& r) {
    if (r.id == selfId || IsDeleted(d, r.id) || FindEditedPaper(d->hEditList, nullptr, r.id) == 0)
      return true;
    // Returning false at the first match ends the walk through the stored papers.
    hit = SameName(r.name, name);
    return !hit;
  });
  return hit;
}

// Reads one size edit in the unit of the radios; false when outside the
// limits.
bool ReadSize(HWND hDlg, int id, int inch, int lo, int hi, SHORT* out) {
  // lo, hi and the result are in tenths of a millimetre; the inch branch reads hundredths of an
  // inch. out is written only on success.
  if (inch) {
    int v = ReadScaledEdit(hDlg, id, 2, 6);
    if (v < TenthMmToHundredthInch(lo) || v > TenthMmToHundredthInch(hi)) return false;
    // Rounding can carry an accepted inch value past a limit: if a lower limit of 900 becomes 354
    // hundredths, an entry of 3.54 inch passes but is about 899 tenths of a millimetre, so 900 is
    // stored.
    int mm = HundredthInchToTenthMm(v);
    *out = SHORT(mm < lo ? lo : mm > hi ? hi : mm);
    return true;
  }
  int v = ReadScaledEdit(hDlg, id, 1, 6);
  if (v < lo || v > hi) return false;
  *out = SHORT(v);
  return true;
}

int Refuse(HWND hDlg, UserPaperDialog* d, UINT message, int code) {
  // A message box runs its own message loop, so commands can still reach the dialog while it is
  // up.
  d->errorUp = 1;
  ShowSheetMessage(hDlg, d->ctx, message);
  d->errorUp = 0;
  return code;
}

}  // namespace

// Returns 0 when the requested fields pass, else 1 for the name, 2 for the width, 3 for the length
// or 4 for a length below the width, after showing the message. Each field goes into the record as
// it passes, so a caller that wants all or nothing hands in a copy.
int ValidateUserPaper(HWND hDlg, UserPaperRecord* record, UINT fields, UserPaperDialog* d) {
  if (fields & UPV_NAME) {
    WCHAR name[USER_PAPER_NAME_CCH] = {};
    GetDlgItemTextW(hDlg, IDC_UP_NAME, name, USER_PAPER_NAME_MAX + 1);
    // A record with an id may keep its own name; id 0 is a new paper and excludes none.
    int selfId = (fields & UPV_NAME) && record->id ? record->id : 0;
    if (NameInUse(d, name, selfId)) return Refuse(hDlg, d, IDS_NAME_IN_USE, 1);
    for (int i = 0; i < 38 && name[i]; ++i)
      if (name[i] == u',') return Refuse(hDlg, d, IDS_COMMA_IN_NAME, 1);
    // Copies the whole zero-padded array, on which DiffersFromLoaded relies.
    std::memcpy(record->name, name, sizeof name);
  }
  // Set before the sizes are read, as ReadSize takes the unit from it.
  record->inchUnit = IsDlgButtonChecked(hDlg, IDC_UP_INCH) == BST_CHECKED;
  const SizeLimitRecord* l = SheetSizeLimits(d->ctx);
  // Without a limit record the range is 0 to 0x7FFF, the most that a SHORT can hold.
  int minW = l ? l->minWidth : 0, maxW = l ? l->maxWidth : 0x7FFF;
  int minL = l ? l->minLength : 0, maxL = l ? l->maxLength : 0x7FFF;
  if ((fields & UPV_WIDTH) && !ReadSize(hDlg, IDC_UP_WIDTH, record->inchUnit, minW, maxW, &record->width))
    return Refuse(hDlg, d, IDS_WIDTH_OUT_OF_RANGE, 2);
  if ((fields & UPV_LENGTH) && !ReadSize(hDlg, IDC_UP_LENGTH, record->inchUnit, minL, maxL, &record->length))
    return Refuse(hDlg, d, IDS_LENGTH_OUT_OF_RANGE, 3);
  // Tests the record's own values, so a new width is also held against a length that was not
  // edited: width 2100 with length 1480 is refused unless the model has the wide-paper flag.
  if (!(fields & UPV_NO_LENGTH_TEST) && !(d->ctx->modelCaps.dwCapabilities & CAP_WIDE_USER_DEFINE_PAPER) &&
      record->length < record->width) {
    ShowSheetMessage(hDlg, d->ctx, IDS_LENGTH_BELOW_WIDTH);
    return 4;
  }
  return 0;
}

INT_PTR CALLBACK DialogDm_UdefPaper(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* param = reinterpret_cast<UserPaperDialogParam*>(lParam);
    if (!param || !param->ctx) {
      EndDialog(hDlg, 2);
      return TRUE;
    }
    // Cleared first, so that a caller finds null handles after a cancel or a failed start.
    param->hEditList = param->hDeletedIds = param->hResultList = nullptr;
    OnInit(hDlg, param);
    return FALSE;
  }
  UserPaperDialog* d = StateOf(hDlg);
  if (!d) return FALSE;
  if (msg == WM_DESTROY) {
    // What OK did not hand over is freed here.
    if (d->hEditList) GlobalFree(d->hEditList);
    if (d->hDeletedIds) GlobalFree(d->hDeletedIds);
    SetWindowLongPtrW(hDlg, DWLP_USER, 0);
    // Only the locked pointer was kept, so the handle is recovered from it before the block is
    // unlocked and freed.
    HGLOBAL h = GlobalHandle(d);
    GlobalUnlock(h);
    GlobalFree(h);
    return FALSE;
  }
  if (msg == WM_COMMAND) {
    OnCommand(hDlg, d, LOWORD(wParam), HIWORD(wParam));
    return TRUE;
  }
  return FALSE;
}
