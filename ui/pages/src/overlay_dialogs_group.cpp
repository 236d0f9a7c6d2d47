// The overlay group definition dialog (template 1400): adds, changes and
// deletes the machine's groups; the list is saved whenever it closes.
#include <cstring>
#include <string>

#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/dialog_helpers.h"
#include "ui_pages/overlay_dialogs.h"

namespace {

enum : int {
  kIdListLabel = 1410,
  kIdList = 1411,
  kIdAdd = 1412,
  kIdDelete = 1413,
  kIdModify = 1414,
  kIdName = 1421,
  kIdNumbers = 1423,
  kIdChoice = 1425,
  kIdRange = 1427,
  kIdHelp = 50,
};

// kIdsPageChoice is the first of five consecutive strings, one for each page choice, so choice 3
// reads string 8403.
constexpr UINT kIdsTitle = 8609, kIdsCaption = 3801, kIdsFull = 8714, kIdsDeleteUsed = 8715,
               kIdsPendingEdit = 4313, kIdsPageChoice = 8400;
constexpr DWORD kHelpTopic = 5225;
constexpr UINT kHelpContext = 15;  // HH_HELP_CONTEXT

constexpr ControlTextEntry kTexts[] = {{1410, 8600}, {1412, 8601}, {1413, 8602}, {1414, 8608}, {1420, 8603},
                                       {1422, 8604}, {1424, 8605}, {1426, 8606}, {1428, 8610}, {140, 9601},
                                       {142, 9602},  {143, 9603},  {1, 8607},    {50, 2209},   {-1, 0}};
// A label and its field share one topic: 1420 and 1421 both lead to 5244.
constexpr HelpTableEntry kHelp[] = {{1410, 5224}, {1411, 5224}, {1412, 5241}, {1413, 5243}, {1414, 5242},
                                    {1420, 5244}, {1421, 5244}, {1422, 5245}, {1423, 5245}, {1424, 5246},
                                    {1425, 5246}, {1426, 5247}, {1427, 5247}, {1428, 5247}, {50, 5047},
                                    {1, 5011},    {0, 0}};

// Caption, text and focus of each refusal, in the order of OverlayCheck.
struct Refusal {
  UINT caption, text;
  int focus;
};
// The check value itself is the index, so a new check needs its row at the same position. The zero
// row stands for OVERLAY_OK, which ReadValidRecord handles before the lookup.
constexpr Refusal kRefusals[] = {
    {0, 0, 0},
    {8700, 8701, kIdName},
    {8700, 8702, kIdName},
    {8703, 8704, kIdNumbers},
    {8703, 8705, kIdNumbers},
    {8703, 8706, kIdNumbers},
    {8703, 8707, kIdNumbers},
    {8703, 8708, kIdNumbers},
    {8709, 8710, kIdRange},
    {8709, 8711, kIdRange},
    {8709, 8712, kIdRange},
};

// Lives in GWLP_USERDATA from InitDialog to WM_DESTROY. The block is owned by the dialog, while
// ctx and work belong to the caller; work is kept equal to the group last added, changed or
// clicked, and is zeroed after a deletion.
struct GroupDialogState {
  PropertySheetContext* ctx;
  OverlayGroup* work;
  BOOL rowSelected;
  BOOL edited;
  BOOL showing;  // the dialog itself is filling the edits
};

GroupDialogState* StateOf(HWND hDlg) {
  return reinterpret_cast<GroupDialogState*>(GetWindowLongPtrW(hDlg, GWLP_USERDATA));
}

// The buffer starts zeroed, so a load that writes nothing gives an empty string. The temporary
// result outlives the MessageBoxW call it is passed to, which keeps c_str() valid there.
std::u16string Str(const PropertySheetContext* ctx, UINT id) {
  WCHAR text[512] = {};
  LoadLocalizedString(ctx->hStringModule, id, text, 512);
  return text;
}

int Ask(HWND hDlg, const PropertySheetContext* ctx, UINT textId) {
  return MessageBoxW(hDlg, Str(ctx, textId).c_str(), Str(ctx, kIdsCaption).c_str(),
                     MB_YESNO | MB_ICONWARNING);
}

// Must follow every change of rowSelected or edited, since nothing else refreshes the two buttons.
void UpdateButtons(HWND hDlg, const GroupDialogState* s) {
  EnableWindow(GetDlgItem(hDlg, kIdModify), s->rowSelected && s->edited);
  EnableWindow(GetDlgItem(hDlg, kIdDelete), s->rowSelected);
}

// Setting the text of an edit sends EN_CHANGE before the call returns. With showing set, OnCommand
// ignores it, so filling the fields neither marks the record as edited nor moves the page choice.
void ShowRecord(HWND hDlg, GroupDialogState* s, const OverlayGroup& g) {
  s->showing = TRUE;
  SetDlgItemTextW(hDlg, kIdName, g.groupName);
  SetDlgItemTextW(hDlg, kIdNumbers, g.overlayNumbers);
  SetDlgItemTextW(hDlg, kIdRange, g.pageRange);
  static constexpr INT kChoices[] = {0, 1, 2, 3, 4};
  FillComboFromStringIds(hDlg, kIdChoice, kIdsPageChoice, kIdsPageChoice + 4, kChoices, INT(g.pageChoice),
                         s->ctx->hStringModule);
  s->showing = FALSE;
}

// Leaves groupId at 0, because the dialog has no field for it; Add and Modify put in the id
// themselves.
void ReadRecord(HWND hDlg, OverlayGroup* g) {
  std::memset(g, 0, sizeof *g);
  GetDlgItemTextW(hDlg, kIdName, g->groupName, OVERLAY_NAME_CCH);
  GetDlgItemTextW(hDlg, kIdNumbers, g->overlayNumbers, OVERLAY_NUMBERS_CCH);
  GetDlgItemTextW(hDlg, kIdRange, g->pageRange, OVERLAY_RANGE_CCH);
  // CB_GETCURSEL gives -1 when nothing is selected, which is stored as choice 0.
  LRESULT sel = SendDlgItemMessageW(hDlg, kIdChoice, CB_GETCURSEL, 0, 0);
  g->pageChoice = sel >= 0 ? LONG(SendDlgItemMessageW(hDlg, kIdChoice, CB_GETITEMDATA, WPARAM(sel), 0)) : 0;
}

// Validates the edits; a refusal is shown and focused. The normal forms of
// numbers and range go back into their edits.
bool ReadValidRecord(HWND hDlg, GroupDialogState* s, OverlayGroup* g) {
  ReadRecord(hDlg, g);
  OverlayCheck check = ValidateOverlayGroup(g);
  if (check != OVERLAY_OK) {
    const Refusal& r = kRefusals[check];
    MessageBoxW(hDlg, Str(s->ctx, r.text).c_str(), Str(s->ctx, r.caption).c_str(), MB_ICONWARNING);
    SetFocus(GetDlgItem(hDlg, r.focus));
    return false;
  }
  // Writing the normal forms back is not an edit by the user, so showing hides it from OnCommand.
  s->showing = TRUE;
  SetDlgItemTextW(hDlg, kIdNumbers, g->overlayNumbers);
  SetDlgItemTextW(hDlg, kIdRange, g->pageRange);
  s->showing = FALSE;
  return true;
}

// Finds a row by the group id that AddGroupRow keeps in lParam. Gives -1 when no row has the id,
// which SelectRow accepts and ignores.
int RowOfId(HWND hDlg, DWORD id) {
  HWND list = GetDlgItem(hDlg, kIdList);
  for (int i = 0; i < ListView_GetItemCount(list); ++i) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = i;
    if (ListView_GetItem(list, &item) && DWORD(item.lParam) == id) return i;
  }
  return -1;
}

void SelectRow(HWND hDlg, int row) {
  HWND list = GetDlgItem(hDlg, kIdList);
  if (row < 0) return;
  LVITEMW state{};
  state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, WPARAM(row), LPARAM(&state));
  (void)ListView_EnsureVisible(list, row, FALSE);
}

// 0 can mean "no selection" because a group id always has exactly one bit set.
DWORD SelectedId(HWND hDlg) {
  DWORD id = 0;
  return SelectedOverlayIds(hDlg, kIdList, &id, 1) == 1 ? id : 0;
}

// The walk stops on the group of the id; the caller pops it.
OverlayGroup* OpenGroup(HandleList* list, DWORD id) {
  // On a null result nothing is left to pop: either the push failed or the walk ran to its end. On
  // a match the cursor is still pushed, and the pointer leads into the list's own element, so
  // writing through it changes the list.
  if (!list || !PushHandleListCursor(list)) return nullptr;
  while (void* e = NextHandleListElement(list)) {
    auto* g = static_cast<OverlayGroup*>(HandleListPayload(e));
    if (g->groupId == id) return g;
  }
  return nullptr;
}

// Filling deletes all rows and the selection with them, so the row is looked up again by id rather
// than by its old index.
void Refill(HWND hDlg, GroupDialogState* s, DWORD selectId) {
  FillOverlayListView(hDlg, s->ctx, kIdList, TRUE);
  SelectRow(hDlg, RowOfId(hDlg, selectId));
}

// Makes a new group from the fields even when a row is selected; that row's group stays as it was.
// Each early return leaves the list without a new element.
void Add(HWND hDlg, GroupDialogState* s) {
  PropertySheetContext* ctx = s->ctx;
  if (ListView_GetItemCount(GetDlgItem(hDlg, kIdList)) >= OVERLAY_GROUPS_MAX) {
    MessageBoxW(hDlg, Str(ctx, kIdsFull).c_str(), Str(ctx, kIdsCaption).c_str(), MB_ICONWARNING);
    return;
  }
  OverlayGroup g;
  if (!ReadValidRecord(hDlg, s, &g)) return;
  // The id comes after validation because ReadRecord clears the record. 0 means that all 32 bits
  // are taken.
  g.groupId = LowestFreeOverlayId(ctx);
  if (g.groupId == 0) return;
  HGLOBAL h = AddHandleListElement(ctx->overlayList);
  void* p = h ? GlobalLock(h) : nullptr;
  if (!p) {
    // An element that cannot be locked has no contents yet, so it is taken out again instead of
    // staying in the list as a blank group.
    if (h) DeleteHandleListElement(ctx->overlayList, h);
    return;
  }
  std::memcpy(HandleListPayload(p), &g, sizeof g);
  GlobalUnlock(h);
  *s->work = g;
  Refill(hDlg, s, g.groupId);
  s->rowSelected = TRUE;
  s->edited = FALSE;
  UpdateButtons(hDlg, s);
}

// False means that no row is selected or the fields were refused; Ok then keeps the dialog open.
bool Modify(HWND hDlg, GroupDialogState* s) {
  DWORD id = SelectedId(hDlg);
  OverlayGroup g;
  if (id == 0 || !ReadValidRecord(hDlg, s, &g)) return false;
  if (OverlayGroup* target = OpenGroup(s->ctx->overlayList, id)) {
    // ReadRecord zeroed the id. Without this line the group would lose its key in the settings
    // file and its link to the job.
    g.groupId = id;
    *target = g;
    PopHandleListCursor(s->ctx->overlayList);
    *s->work = g;
  }
  Refill(hDlg, s, id);
  s->edited = FALSE;
  UpdateButtons(hDlg, s);
  return true;
}

// Asks only when the current job uses the group. Answering No leaves both job and list unchanged.
void Delete(HWND hDlg, GroupDialogState* s) {
  PropertySheetContext* ctx = s->ctx;
  DWORD id = SelectedId(hDlg);
  if (id == 0) return;
  if (JobHasOverlayGroup(ctx->pdmWorking, id)) {
    if (Ask(hDlg, ctx, kIdsDeleteUsed) == IDNO) return;
    // The job gives up the id too, otherwise a slot would name a group that is no longer defined.
    RemoveJobOverlayGroup(ctx->pdmWorking, id);
  }
  if (OverlayGroup* target = OpenGroup(ctx->overlayList, id)) {
    // GlobalHandle needs the start of the block, and the payload lies behind the HandleListLinks
    // header, so the pointer steps back by that size.
    HGLOBAL h = GlobalHandle(reinterpret_cast<BYTE*>(target) - sizeof(HandleListLinks));
    // The walk still rests on this element, so it is ended before the element is deleted.
    PopHandleListCursor(ctx->overlayList);
    DeleteHandleListElement(ctx->overlayList, h);
  }
  FillOverlayListView(hDlg, ctx, kIdList, TRUE);
  std::memset(s->work, 0, sizeof *s->work);
  ShowRecord(hDlg, s, *s->work);
  s->rowSelected = FALSE;
  s->edited = FALSE;
  UpdateButtons(hDlg, s);
}

// Add, Modify and Delete have already changed ctx->overlayList, so IDCANCEL undoes nothing; the
// result only tells the caller which button was used.
void Close(HWND hDlg, GroupDialogState* s, int result) {
  SaveDefinedOverlayList(s->ctx);
  EndDialog(hDlg, result);
}

// Asks only about changed fields of a selected row. No closes without them; Yes closes only if
// Modify accepts them, so a refused range leaves the user in the dialog at that field.
void Ok(HWND hDlg, GroupDialogState* s) {
  if (!(s->rowSelected && s->edited)) {
    Close(hDlg, s, IDOK);
    return;
  }
  if (Ask(hDlg, s->ctx, kIdsPendingEdit) == IDNO) {
    Close(hDlg, s, IDOK);
    return;
  }
  if (Modify(hDlg, s)) Close(hDlg, s, IDOK);
}

void RowClicked(HWND hDlg, GroupDialogState* s) {
  OverlayGroup g;
  if (!CopySelectedOverlayGroup(hDlg, s->ctx, kIdList, &g)) {
    // A click beside the rows turns off both buttons but leaves the text in the fields.
    s->rowSelected = FALSE;
    UpdateButtons(hDlg, s);
    return;
  }
  *s->work = g;
  ShowRecord(hDlg, s, g);
  s->rowSelected = TRUE;
  s->edited = FALSE;
  UpdateButtons(hDlg, s);
}

// Keeps choice and range in step: typing "3" selects the range choice, and clearing the field
// moves that choice back to the first one. CB_SETCURSEL sends no CBN_SELCHANGE, so this does not
// run into the kIdChoice case.
void RangeChanged(HWND hDlg) {
  bool empty = GetWindowTextLengthW(GetDlgItem(hDlg, kIdRange)) == 0;
  LRESULT sel = SendDlgItemMessageW(hDlg, kIdChoice, CB_GETCURSEL, 0, 0);
  if (!empty)
    SendDlgItemMessageW(hDlg, kIdChoice, CB_SETCURSEL, OVERLAY_PAGE_CHOICE_RANGE, 0);
  else if (sel == OVERLAY_PAGE_CHOICE_RANGE)
    SendDlgItemMessageW(hDlg, kIdChoice, CB_SETCURSEL, 0, 0);
}

BOOL OnCommand(HWND hDlg, GroupDialogState* s, int id, int code) {
  switch (id) {
    case kIdAdd:
      Add(hDlg, s);
      return TRUE;
    case kIdModify:
      Modify(hDlg, s);
      return TRUE;
    case kIdDelete:
      Delete(hDlg, s);
      return TRUE;
    case IDOK:
      Ok(hDlg, s);
      return TRUE;
    case IDCANCEL:
      Close(hDlg, s, IDCANCEL);
      return TRUE;
    case kIdHelp:
      if (s->ctx->helpFile[0]) HtmlHelpW(hDlg, s->ctx->helpFile, kHelpContext, kHelpTopic);
      return TRUE;
    case kIdName:
    case kIdNumbers:
    case kIdRange:
      if (code != EN_CHANGE || s->showing) return TRUE;
      if (id == kIdRange) RangeChanged(hDlg);
      s->edited = TRUE;
      UpdateButtons(hDlg, s);
      return TRUE;
    case kIdChoice:
      if (code != CBN_SELCHANGE || s->showing) return TRUE;
      // The reverse of RangeChanged: a choice other than the range empties the range field. The
      // guard keeps the resulting EN_CHANGE out of the kIdRange case.
      if (SendDlgItemMessageW(hDlg, kIdChoice, CB_GETCURSEL, 0, 0) != OVERLAY_PAGE_CHOICE_RANGE) {
        s->showing = TRUE;
        SetDlgItemTextW(hDlg, kIdRange, u"");
        s->showing = FALSE;
      }
      s->edited = TRUE;
      UpdateButtons(hDlg, s);
      return TRUE;
  }
  return FALSE;
}

BOOL InitDialog(HWND hDlg, const OverlayGroupDialogArgs* args) {
  PropertySheetContext* ctx = args->ctx;
  KeepContext(hDlg, ctx);
  // GPTR zeroes the block, so rowSelected, edited and showing start as FALSE.
  auto* s = static_cast<GroupDialogState*>(GlobalAlloc(GPTR, sizeof(GroupDialogState)));
  if (!s) {
    EndDialog(hDlg, IDCANCEL);
    return TRUE;
  }
  s->ctx = ctx;
  s->work = args->work;
  SetWindowLongPtrW(hDlg, GWLP_USERDATA, LONG_PTR(s));
  SetWindowTextW(hDlg, Str(ctx, kIdsTitle).c_str());
  if (ctx->hDialogFont) SetDialogFont(hDlg, ctx->hDialogFont);
  SetDialogTextsFromTable(hDlg, kTexts, ctx->hStringModule);
  AddOverlayColumns(hDlg, ctx, kIdList);
  FillOverlayListView(hDlg, ctx, kIdList, TRUE);
  // The limits leave one place for the terminating null, so ReadRecord never cuts off what the
  // user typed.
  SendDlgItemMessageW(hDlg, kIdName, EM_LIMITTEXT, OVERLAY_NAME_CCH - 1, 0);
  SendDlgItemMessageW(hDlg, kIdNumbers, EM_LIMITTEXT, OVERLAY_NUMBERS_CCH - 1, 0);
  SendDlgItemMessageW(hDlg, kIdRange, EM_LIMITTEXT, OVERLAY_RANGE_CCH - 1, 0);
  // Opens on the caller's group if it has an id, otherwise on blank fields.
  OverlayGroup start{};
  if (s->work->groupId != 0) {
    start = *s->work;
    SelectRow(hDlg, RowOfId(hDlg, start.groupId));
    // The group may not be in the list; then its values are shown, but Modify and Delete stay off.
    s->rowSelected = RowOfId(hDlg, start.groupId) >= 0;
  }
  ShowRecord(hDlg, s, start);
  UpdateButtons(hDlg, s);
  return TRUE;
}

}  // namespace

INT_PTR CALLBACK OverlayGroupDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) return InitDialog(hDlg, reinterpret_cast<const OverlayGroupDialogArgs*>(lParam));
  GroupDialogState* s = StateOf(hDlg);
  // Messages arrive before WM_INITDIALOG and after WM_DESTROY, when there is no state.
  if (!s) return FALSE;
  switch (msg) {
    case WM_COMMAND:
      return OnCommand(hDlg, s, LOWORD(wParam), HIWORD(wParam));
    case WM_NOTIFY: {
      auto* n = reinterpret_cast<const NMHDR*>(lParam);
      if (n->idFrom == kIdList && n->code == NM_CLICK) RowClicked(hDlg, s);
      return FALSE;
    }
    case WM_HELP:
      ShowContextHelpPopup(reinterpret_cast<HWND>(reinterpret_cast<const HELPINFO*>(lParam)->hItemHandle),
                           kHelp);
      return TRUE;
    case WM_CONTEXTMENU:
      ShowContextHelpPopup(reinterpret_cast<HWND>(wParam), kHelp);
      return TRUE;
    case WM_DESTROY:
      // Cleared before the block is freed, so a later message finds null and not a dangling
      // pointer.
      SetWindowLongPtrW(hDlg, GWLP_USERDATA, 0);
      GlobalFree(s);
      return FALSE;
  }
  return FALSE;
}
