// The watermark list dialog: choosing, creating, changing and deleting the
// machine's watermarks; OK saves the list, Cancel reloads it.
#include "ui_pages/watermark_dialog.h"

#include <cstring>

#include "driverdata/devmode.h"
#include "driverdata/model_cache.h"
#include "driverdata/user_default_offsets.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/dialog_helpers.h"
#include "ui_pages/saved_settings.h"
#include "ui_pages/setting_groups.h"
#include "ui_pages/watermark_dialog_state.h"
#include "ui_pages/watermark_preview.h"

using wmkdlg::EnableControl;

namespace {

// Runs the modal watermark list over ctx->watermarkList, where list box row i stands for list
// record i and row 0 means no watermark. A selection goes through SelectWatermark, which shows the
// record, copies it to the context's work record and applies that to the working devmode. New and
// edited records travel the other way, from the editor through the work record into the list. The
// state from WatermarkDialogs() holds what Cancel returns to and the flags for pending edits and
// for a refresh under way. The list reaches the settings only on OK.
constexpr int kTitleId = 2006;
constexpr UINT kNoWatermarkId = 1702;
constexpr UINT kTooManyId = 3905;
constexpr UINT kDeleteQuestionId = 3802;
constexpr UINT kSaveQuestionId = 4313;
constexpr UINT kCaptionId = 3801;
constexpr DWORD kHelpTopic = 5170;
constexpr int kMaxElements = 17;

// WatermarkControlTexts hands this table out as a bare pointer, so its length is lost and the -1
// row has to stay last.
constexpr ControlTextEntry kTexts[] = {
    {1010, 2700},  {914, 2718},   {2716, 2704},  {1012, 2707},  {1015, 2708},  {1019, 2709},
    {1018, 2705},  {1030, 2711},  {1032, 2710},  {1033, 2714},  {1036, 2715},  {2719, 2712},
    {913, 2701},   {2715, 2702},  {915, 2719},   {910, 10406},  {916, 2716},   {140, 9601},
    {142, 9602},   {143, 9603},   {21, 2208},    {20, 2207},    {50, 2209},    {2728, 10400},
    {1020, 10401}, {1021, 10402}, {1022, 10403}, {1023, 10404}, {1024, 10405}, {1040, 11600},
    {1041, 11601}, {1042, 11602}, {1043, 11603}, {1044, 11604}, {IDOK, 2210},  {IDCANCEL, 2211},
    {-1, 0},
};
constexpr HelpTableEntry kListHelp[] = {
    {910, 5180}, {1010, 5180}, {911, 5180}, {912, 5181},  {913, 5182},      {914, 5183}, {915, 5184},
    {916, 5185}, {20, 5027},   {50, 5047},  {IDOK, 5011}, {IDCANCEL, 5012}, {0, 0},
};
constexpr HelpTableEntry kEditorHelp[] = {
    {2716, 5200}, {1011, 5200}, {1012, 5201}, {1013, 5201}, {1014, 5201},     {1015, 5202}, {1016, 5202},
    {1017, 5202}, {1018, 5203}, {1019, 5204}, {912, 5181},  {1020, 5205},     {1021, 5205}, {1022, 5205},
    {1023, 5205}, {1024, 5205}, {1030, 5206}, {1031, 5206}, {1032, 5206},     {1033, 5206}, {1034, 5206},
    {1035, 5206}, {1036, 5206}, {1037, 5206}, {1038, 5206}, {1040, 5208},     {1041, 5208}, {1042, 5208},
    {1043, 5208}, {1044, 5208}, {50, 5047},   {IDOK, 5011}, {IDCANCEL, 5012}, {0, 0},
};

// OK, Cancel and the help button 50 are left out, so a read-only dialog can still be closed and
// explained.
constexpr int kReadOnlyDisabled[] = {911,  913,  914,  915,  916,  1011, 1012, 1013, 1014,
                                     1015, 1016, 1017, 1018, 1019, 1033, 1034, 1036, 1037,
                                     2715, 2719, 2721, 2722, 20,   21,   141,  142,  143};

// Returns a reference, so assigning to it changes the context's one work record, which the editor
// also uses.
WatermarkRecord& Work(PropertySheetContext* ctx) {
  return ctx->watermarkWork.record;
}

// The flags word sits at a byte offset in the devmode, so it is copied out rather than read
// through a cast pointer.
WORD DevmodeFlags(const PropertySheetContext* ctx) {
  WORD v = 0;
  std::memcpy(&v, reinterpret_cast<const BYTE*>(ctx->pdmWorking) + WMDM_FLAGS, 2);
  return v;
}
// Replaces the whole word: callers read the flags first and change just their own bit, or the
// other bits are lost.
void SetDevmodeFlags(PropertySheetContext* ctx, WORD v) {
  std::memcpy(reinterpret_cast<BYTE*>(ctx->pdmWorking) + WMDM_FLAGS, &v, 2);
}
// The key must have room for WMDM_KEY_CCH + 1 characters, because a key that fills its devmode
// field is terminated only here.
void DevmodeKey(const PropertySheetContext* ctx, LPWSTR key) {
  std::memcpy(key, reinterpret_cast<const BYTE*>(ctx->pdmWorking) + WMDM_KEY, WMDM_KEY_CCH * sizeof(WCHAR));
  key[WMDM_KEY_CCH] = 0;
}

void Warn(HWND hDlg, const PropertySheetContext* ctx, UINT textId) {
  WCHAR text[512] = {}, caption[128] = {};
  LoadLocalizedString(ctx->hStringModule, textId, text, 512);
  LoadLocalizedString(ctx->hStringModule, kCaptionId, caption, 128);
  MessageBoxW(hDlg, text, caption, MB_ICONWARNING);
}
// FALSE when the question's string is there and the answer is No.
bool Ask(HWND hDlg, const PropertySheetContext* ctx, UINT textId) {
  WCHAR text[512] = {}, caption[128] = {};
  if (LoadLocalizedString(ctx->hStringModule, textId, text, 512) <= 0 || !text[0]) return true;
  LoadLocalizedString(ctx->hStringModule, kCaptionId, caption, 128);
  return MessageBoxW(hDlg, text, caption, MB_YESNO | MB_ICONWARNING) == IDYES;
}

// An empty key marks the "no watermark" record, which is labelled from the string resources
// instead of its own text.
void ListLabel(const PropertySheetContext* ctx, const WatermarkRecord& r, LPWSTR out, int cch) {
  if (r.key[0])
    lstrcpynW(out, r.text, cch);
  else
    LoadLocalizedString(ctx->hStringModule, kNoWatermarkId, out, cch);
}

// Gives LB_ERR, which is -1, when no row is selected; callers test for that before using the row.
int ListSelection(HWND hDlg) {
  return int(SendDlgItemMessageW(hDlg, IDC_WMK_LIST, LB_GETCURSEL, 0, 0));
}

// LB_SETCURSEL sends no LBN_SELCHANGE, so code that moves the selection calls this to run the
// normal handler. It is sent, not posted: SelectWatermark has finished when this returns.
void SendSelectionChange(HWND hDlg) {
  SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDC_WMK_LIST, LBN_SELCHANGE),
               LPARAM(GetDlgItem(hDlg, IDC_WMK_LIST)));
}

// A list box cannot change a string in place, so the row is deleted and inserted again at the same
// index, which keeps rows and records in step. Deleting it loses the selection, hence the last
// call. The work record must already hold the new text.
void ReplaceSelectedLabel(HWND hDlg, PropertySheetContext* ctx) {
  const int at = ListSelection(hDlg);
  if (at < 0) return;
  WCHAR label[WATERMARK_TEXT_CCH] = {};
  ListLabel(ctx, Work(ctx), label, WATERMARK_TEXT_CCH);
  SendDlgItemMessageW(hDlg, IDC_WMK_LIST, LB_DELETESTRING, WPARAM(at), 0);
  SendDlgItemMessageW(hDlg, IDC_WMK_LIST, LB_INSERTSTRING, WPARAM(at), LPARAM(label));
  SendDlgItemMessageW(hDlg, IDC_WMK_LIST, LB_SETCURSEL, WPARAM(at), 0);
}

void DisableForReadOnly(HWND hDlg) {
  for (int id : kReadOnlyDisabled) EnableControl(hDlg, id, FALSE);
}

// Throws away list changes that were not saved. Record handles found before this call must not be
// used after it.
void ReloadList(PropertySheetContext* ctx) {
  if (ctx->watermarkList->count > 0) ClearHandleList(ctx->watermarkList);
  LoadWatermarkList(ctx);
}

void OnInitList(HWND hDlg, PropertySheetContext* ctx) {
  WatermarkDialogState* st = WatermarkDialogs();
  KeepContext(hDlg, ctx);
  st->ctx = ctx;
  if (HWND owner = GetParent(hDlg)) ctx->hDialogFont = HFONT(SendMessageW(owner, WM_GETFONT, 0, 0));
  SetDialogFont(hDlg, ctx->hDialogFont);
  SetDialogTextsFromTable(hDlg, kTexts, ctx->hStringModule);
  WCHAR title[128] = {};
  if (LoadLocalizedString(ctx->hStringModule, kTitleId, title, 128) > 0) SetWindowTextW(hDlg, title);
  st->listEdited = FALSE;
  wmkdlg::PrepareRecordControls(hDlg);
  RefreshWatermarkDialog(hDlg, ctx, FALSE);
  // Taken after the refresh, because only then does the work record hold the watermark chosen in
  // the devmode. OnCancel goes back to these two values.
  st->optionAtStart = DevmodeFlags(ctx) & WATERMARK_OPTION;
  lstrcpynW(st->keyAtStart, Work(ctx).key, WATERMARK_KEY_CCH);
  EnableControl(hDlg, IDC_WMK_SAVE_STATE, FALSE);
  // A modal dialog gets no WM_CHILDACTIVATE: a read-only sheet is honoured here.
  if (!ctx->canModify) DisableForReadOnly(hDlg);
}

INT_PTR RunEditor(HWND hDlg, PropertySheetContext* ctx) {
  return ShowLocalizedDialog(ctx->hDriverModule, ctx->hDialogModule, IDD_WATERMARK_EDIT, hDlg,
                             WatermarkEditDlgProc, LPARAM(ctx));
}

// TRUE makes SelectWatermark read the list box's row. The work record is loaded afresh from the
// list, which also drops whatever a cancelled editor left in it.
void MakeSelectedCurrent(HWND hDlg, PropertySheetContext* ctx) {
  SelectWatermark(hDlg, ctx, TRUE);
}

// Starts from row 0's record, lets the editor fill the work record, then appends it to both the
// list and the list box and selects it.
void OnNew(HWND hDlg, PropertySheetContext* ctx) {
  WatermarkDialogState* st = WatermarkDialogs();
  SendDlgItemMessageW(hDlg, IDC_WMK_LIST, LB_SETCURSEL, 0, 0);
  SelectWatermark(hDlg, ctx, FALSE);
  // The count includes the record of row 0: with 16 elements one more is accepted, with 17 the
  // warning appears.
  if (ctx->watermarkList->count >= kMaxElements) {
    Warn(hDlg, ctx, kTooManyId);
    return;
  }
  if (RunEditor(hDlg, ctx) != IDOK) {
    MakeSelectedCurrent(hDlg, ctx);
    SetFocus(GetDlgItem(hDlg, IDC_WMK_LIST));
    return;
  }
  if (Work(ctx).text[0]) EnableControl(hDlg, IDC_WMK_SAVE_STATE, FALSE);
  // The emptied key makes the record a new one instead of a change to an existing one.
  Work(ctx).key[0] = 0;
  StoreWatermarkRecord(ctx, &Work(ctx));
  // The stored record got its key at the end of the list.
  wmkdlg::RecordAt(ctx, ctx->watermarkList->count - 1, &Work(ctx));
  if (ctx->canModify) EnableControl(hDlg, IDC_WMK_DELETE, TRUE);
  WCHAR label[WATERMARK_TEXT_CCH] = {};
  ListLabel(ctx, Work(ctx), label, WATERMARK_TEXT_CCH);
  const LRESULT at = SendDlgItemMessageW(hDlg, IDC_WMK_LIST, LB_ADDSTRING, 0, LPARAM(label));
  SendDlgItemMessageW(hDlg, IDC_WMK_LIST, LB_SETCURSEL, WPARAM(at), 0);
  MakeSelectedCurrent(hDlg, ctx);
  NotifySheetChanged(hDlg);
  // Set after MakeSelectedCurrent, because SelectWatermark clears this flag when it handles a
  // selection.
  st->listEdited = TRUE;
  SetFocus(GetDlgItem(hDlg, IDC_WMK_LIST));
}

// The editor changes the work record directly. OK stores it under its existing key and renames the
// row; any other result reloads the record from the list.
void OnEdit(HWND hDlg, PropertySheetContext* ctx) {
  WatermarkDialogState* st = WatermarkDialogs();
  if (RunEditor(hDlg, ctx) != IDOK) {
    MakeSelectedCurrent(hDlg, ctx);
    SetFocus(GetDlgItem(hDlg, IDC_WMK_LIST));
    return;
  }
  if (StoreWatermarkRecord(ctx, &Work(ctx))) ReplaceSelectedLabel(hDlg, ctx);
  MakeSelectedCurrent(hDlg, ctx);
  NotifySheetChanged(hDlg);
  // As in OnNew, this has to follow the reselection, which resets the flag.
  st->listEdited = TRUE;
  SetFocus(GetDlgItem(hDlg, IDC_WMK_LIST));
}

// Removes the record by the work record's key and the row by the list box selection, so both must
// refer to the same watermark. Row 0 is selected afterwards.
void OnDelete(HWND hDlg, PropertySheetContext* ctx) {
  WatermarkDialogState* st = WatermarkDialogs();
  if (!Ask(hDlg, ctx, kDeleteQuestionId)) return;
  HGLOBAL h = nullptr;
  if (FindWatermarkByKey(ctx->watermarkList, Work(ctx).key, &h)) {
    // The search returns the handle locked; the lock is released before the element is deleted.
    GlobalUnlock(h);
    DeleteHandleListElement(ctx->watermarkList, h);
  }
  const int at = ListSelection(hDlg);
  if (at >= 0) SendDlgItemMessageW(hDlg, IDC_WMK_LIST, LB_DELETESTRING, WPARAM(at), 0);
  if (SendDlgItemMessageW(hDlg, IDC_WMK_LIST, LB_GETCOUNT, 0, 0) > 0) {
    SendDlgItemMessageW(hDlg, IDC_WMK_LIST, LB_SETCURSEL, 0, 0);
    MakeSelectedCurrent(hDlg, ctx);
  } else {
    // With no rows left there is nothing to select, so defaults are shown from a local record and
    // the work record stays as it was.
    WatermarkRecord defaults{};
    SetWatermarkDefaults(hDlg, ctx, &defaults);
    ShowWatermarkRecord(hDlg, &defaults);
    FeedWatermarkPreview(hDlg, ctx, &defaults);
  }
  NotifySheetChanged(hDlg);
  SetFocus(GetDlgItem(hDlg, IDC_WMK_LIST));
  if (st->listEdited) {
    if (Work(ctx).text[0]) EnableControl(hDlg, IDC_WMK_SAVE_STATE, FALSE);
    st->listEdited = FALSE;
  }
}

// Drops unsaved list changes, restores the first-page option and, if another watermark is current
// now, reselects the one the dialog opened with.
void OnCancel(HWND hDlg, PropertySheetContext* ctx) {
  WatermarkDialogState* st = WatermarkDialogs();
  ReloadList(ctx);
  // Only the option bit is put back; optionAtStart holds no other bit, so the remaining flags keep
  // their present values.
  SetDevmodeFlags(ctx, WORD((DevmodeFlags(ctx) & ~WATERMARK_OPTION) | st->optionAtStart));
  if (lstrcmpiW(Work(ctx).key, st->keyAtStart) != 0) {
    RefreshWatermarkDialog(hDlg, ctx, FALSE);
    HGLOBAL h = nullptr;
    int index = 0;
    if (st->keyAtStart[0] && FindWatermarkByKey(ctx->watermarkList, st->keyAtStart, &h)) {
      GlobalUnlock(h);
      WatermarkRecord r{};
      // The key search yields a handle, not a position, so the records are walked to find the row.
      // If the starting key is gone, index stays 0 and no watermark is selected.
      for (int i = 0; wmkdlg::RecordAt(ctx, i, &r); ++i) {
        if (!lstrcmpiW(r.key, st->keyAtStart)) {
          index = i;
          break;
        }
      }
    }
    SendDlgItemMessageW(hDlg, IDC_WMK_LIST, LB_SETCURSEL, WPARAM(index), 0);
    // For row 0, FALSE selects it without marking the sheet as changed; for another row, TRUE
    // reads the selection just set.
    SelectWatermark(hDlg, ctx, index != 0);
  }
  EndDialog(hDlg, IDCANCEL);
}

// Button 20 resets the watermark group, 21 all setting groups. The list is then read again and row
// 0 selected, overriding the row FillWatermarkList picked from the devmode.
void OnGroups(HWND hDlg, PropertySheetContext* ctx, int id) {
  if (id == 20)
    ResetWatermarkGroup(ctx, 0);
  else
    ResetSettingGroups(ctx);
  ReloadList(ctx);
  FillWatermarkList(hDlg, ctx);
  SendDlgItemMessageW(hDlg, IDC_WMK_LIST, LB_SETCURSEL, 0, 0);
  // SelectWatermark does not set this check box, so it is brought in line with the flag here.
  CheckDlgButton(hDlg, IDC_WMK_FIRST_PAGE,
                 (DevmodeFlags(ctx) & WATERMARK_OPTION) ? BST_CHECKED : BST_UNCHECKED);
  SendSelectionChange(hDlg);
}

// The dialog manager asks for the default button: an edited record may be
// saved first; once saved, it is asked no more.
void OnGetDefId(HWND hDlg, PropertySheetContext* ctx) {
  WatermarkDialogState* st = WatermarkDialogs();
  // The check box decides the option bit here, even when no question follows.
  WORD flags = DevmodeFlags(ctx) & ~WATERMARK_OPTION;
  if (IsDlgButtonChecked(hDlg, IDC_WMK_FIRST_PAGE) == BST_CHECKED) flags |= WATERMARK_OPTION;
  SetDevmodeFlags(ctx, flags);
  WCHAR text[WATERMARK_TEXT_CCH] = {};
  GetDlgItemTextW(hDlg, IDC_WMK_TEXT, text, WATERMARK_TEXT_CCH);
  HWND save = GetDlgItem(hDlg, IDC_WMK_SAVE_STATE);
  if (!text[0] || !st->listEdited || !save || !IsWindowEnabled(save)) return;
  WCHAR question[512] = {}, caption[128] = {};
  LoadLocalizedString(ctx->hStringModule, kSaveQuestionId, question, 512);
  LoadLocalizedString(ctx->hStringModule, kCaptionId, caption, 128);
  // Answering No leaves the flag and the button alone, so the question comes again at the next
  // request.
  if (MessageBoxW(hDlg, question, caption, MB_YESNO | MB_ICONWARNING) != IDYES) return;
  if (StoreWatermarkRecord(ctx, &Work(ctx))) ReplaceSelectedLabel(hDlg, ctx);
  st->listEdited = FALSE;
  EnableControl(hDlg, IDC_WMK_SAVE_STATE, FALSE);
}

void OnListCommand(HWND hDlg, PropertySheetContext* ctx, int id, UINT code) {
  WatermarkDialogState* st = WatermarkDialogs();
  if (id == IDC_WMK_LIST) {
    if (code == LBN_SELCHANGE) SelectWatermark(hDlg, ctx, TRUE);
    // Row 0 has nothing to edit, so a double click there is ignored.
    if (code == LBN_DBLCLK && ListSelection(hDlg) > 0) OnEdit(hDlg, ctx);
    return;
  }
  if (id == IDC_SAVED_SETTING_COMBO) {
    // TRUE keeps the combo from being refilled while its own selection is being handled.
    if (code == CBN_SELCHANGE && ChooseSavedSetting(hDlg, ctx)) RefreshWatermarkDialog(hDlg, ctx, TRUE);
    return;
  }
  // The record controls come before the BN_CLICKED test, since they may need other notification
  // codes.
  if (wmkdlg::OnRecordCommand(hDlg, ctx, id, code, &st->listEdited)) return;
  if (code != BN_CLICKED) return;
  switch (id) {
    case IDOK:
      SaveWatermarkList(ctx);
      EndDialog(hDlg, IDOK);
      return;
    case IDCANCEL:
      OnCancel(hDlg, ctx);
      return;
    case IDC_WMK_NEW:
      OnNew(hDlg, ctx);
      return;
    case IDC_WMK_DELETE:
      OnDelete(hDlg, ctx);
      return;
    case IDC_WMK_EDIT:
      OnEdit(hDlg, ctx);
      return;
    case IDC_WMK_FIRST_PAGE:
      // The devmode bit is flipped first and the box is then drawn from it, so the two cannot
      // drift apart.
      SetDevmodeFlags(ctx, DevmodeFlags(ctx) ^ WATERMARK_OPTION);
      CheckDlgButton(hDlg, id, (DevmodeFlags(ctx) & WATERMARK_OPTION) ? BST_CHECKED : BST_UNCHECKED);
      NotifySheetChanged(hDlg);
      return;
    case 20:
    case 21:
      OnGroups(hDlg, ctx, id);
      return;
    case IDC_SAVED_SETTING_SAVE:
      SaveCurrentSetting(hDlg, ctx);
      return;
    case IDC_SAVED_SETTING_DELETE:
      DeleteSavedSetting(hDlg, ctx);
      return;
    case 50:
      if (ctx->helpFile[0]) HtmlHelpW(hDlg, ctx->helpFile, HH_HELP_CONTEXT, kHelpTopic);
      return;
  }
}

}  // namespace

const ControlTextEntry* WatermarkControlTexts() {
  return kTexts;
}
const HelpTableEntry* WatermarkListHelp() {
  return kListHelp;
}
const HelpTableEntry* WatermarkEditorHelp() {
  return kEditorHelp;
}

// FALSE also when the model has no defaults entry.
BOOL WatermarkModelHasJobInfo(const PropertySheetContext* ctx) {
  const ModelUserDefaults* ud = FindModelUserDefaults(ctx->pdmWorking->szModelName);
  if (!ud) return FALSE;
  SHORT v = 0;
  std::memcpy(&v, reinterpret_cast<const BYTE*>(ud) + UD_JobInfo, 2);
  return v != 0;
}

// Puts defaults in the work record first, so it is valid even if no list record matches the
// devmode's key. Rows are added in list order, which the index-based lookups elsewhere depend on.
void FillWatermarkList(HWND hDlg, PropertySheetContext* ctx) {
  SetWatermarkDefaults(hDlg, ctx, &Work(ctx));
  SendDlgItemMessageW(hDlg, IDC_WMK_LIST, LB_RESETCONTENT, 0, 0);
  WCHAR chosen[WMDM_KEY_CCH + 1] = {};
  DevmodeKey(ctx, chosen);
  const bool anyChosen = (DevmodeFlags(ctx) & WATERMARK_CHOSEN) != 0;
  int selected = 0;
  WatermarkRecord r{};
  for (int i = 0; wmkdlg::RecordAt(ctx, i, &r); ++i) {
    WCHAR label[WATERMARK_TEXT_CCH] = {};
    ListLabel(ctx, r, label, WATERMARK_TEXT_CCH);
    SendDlgItemMessageW(hDlg, IDC_WMK_LIST, LB_ADDSTRING, 0, LPARAM(label));
    // The first match wins and case is ignored. If record 3 has the chosen key, it becomes the
    // work record, row 3 is selected and Delete is enabled; without a match row 0 is selected and
    // Delete disabled.
    if (anyChosen && !selected && r.key[0] && !lstrcmpiW(r.key, chosen)) {
      Work(ctx) = r;
      selected = i;
    }
  }
  SendDlgItemMessageW(hDlg, IDC_WMK_LIST, LB_SETCURSEL, WPARAM(selected), 0);
  if (ctx->canModify) EnableControl(hDlg, IDC_WMK_DELETE, selected != 0);
}

void RefreshWatermarkDialog(HWND hDlg, PropertySheetContext* ctx, BOOL skipSavedSettings) {
  WatermarkDialogState* st = WatermarkDialogs();
  // While this is set, the selection message sent below does not clear a pending edit or mark the
  // sheet as changed.
  st->refreshing = TRUE;
  if (!skipSavedSettings) FillSavedSettingCombo(hDlg, ctx);
  FillWatermarkList(hDlg, ctx);
  SendSelectionChange(hDlg);
  CheckDlgButton(hDlg, IDC_WMK_FIRST_PAGE,
                 (DevmodeFlags(ctx) & WATERMARK_OPTION) ? BST_CHECKED : BST_UNCHECKED);
  // Trim values 0 to 3 map to buttons 1021 to 1024, so 2 checks 1023. The selection message must
  // come first, as it loads the work record.
  CheckRadioButton(hDlg, 1021, 1024, 1021 + Work(ctx).trim);
  st->refreshing = FALSE;
}

// With notified FALSE row 0 is taken whatever the list box shows; with TRUE its selection counts,
// and no selection means row 0. A missing record leaves everything unchanged.
void SelectWatermark(HWND hDlg, PropertySheetContext* ctx, BOOL notified) {
  WatermarkDialogState* st = WatermarkDialogs();
  int index = notified ? ListSelection(hDlg) : 0;
  if (index < 0) index = 0;
  WatermarkRecord r{};
  if (!wmkdlg::RecordAt(ctx, index, &r)) return;
  ShowWatermarkRecord(hDlg, &r);
  FeedWatermarkPreview(hDlg, ctx, &r);
  // ApplyWatermarkToDevmode gets only the context, so the work record has to be filled before it.
  Work(ctx) = r;
  ApplyWatermarkToDevmode(ctx);
  if (ctx->canModify) {
    for (int id : {IDC_WMK_DELETE, IDC_WMK_FIRST_PAGE, IDC_WMK_EDIT}) EnableControl(hDlg, id, index != 0);
  }
  // Row 0 clears the chosen flag and other rows set it, which is how FillWatermarkList later knows
  // whether the devmode's key counts.
  WORD flags = DevmodeFlags(ctx) & ~WATERMARK_CHOSEN;
  if (index != 0) flags |= WATERMARK_CHOSEN;
  SetDevmodeFlags(ctx, flags);
  // A job info watermark in row 1 cannot be deleted without the add-on. This follows the general
  // enabling above, which would otherwise undo it.
  if (index == 1 && (r.jobInfoFlags & WATERMARK_JOB_INFO) && !JobInfoAddOnPresent(ctx))
    EnableControl(hDlg, IDC_WMK_DELETE, FALSE);
  if (notified && !st->refreshing) {
    EnableControl(hDlg, IDC_WMK_SAVE_STATE, FALSE);
    st->listEdited = FALSE;
    NotifySheetChanged(hDlg);
  }
}

INT_PTR CALLBACK WatermarkDlg(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* ctx = reinterpret_cast<PropertySheetContext*>(lParam);
    if (!ctx || !ctx->pdmWorking || !ctx->watermarkList) return FALSE;
    OnInitList(hDlg, ctx);
    return TRUE;
  }
  auto* ctx = ContextOf(hDlg);
  // Messages that arrive before WM_INITDIALOG, such as WM_SETFONT, find no context yet.
  if (!ctx) return FALSE;
  WatermarkDialogs()->ctx = ctx;
  switch (msg) {
    case WM_COMMAND:
      OnListCommand(hDlg, ctx, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_HSCROLL:
    case WM_VSCROLL:
      wmkdlg::OnRecordScroll(hDlg, ctx, HWND(lParam), wParam, &WatermarkDialogs()->listEdited);
      return TRUE;
    case WM_CHILDACTIVATE:
      RefreshWatermarkDialog(hDlg, ctx, FALSE);
      EnableControl(hDlg, IDC_WMK_SAVE_STATE, FALSE);
      // Comes last, because the refresh may have enabled some of these controls.
      if (!ctx->canModify) DisableForReadOnly(hDlg);
      return FALSE;
    case DM_GETDEFID:
      OnGetDefId(hDlg, ctx);
      // FALSE lets the dialog manager go on to report the default button itself.
      return FALSE;
    case DM_SETDEFID:
      // Claiming the message as handled keeps the dialog manager from changing the default button.
      SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU:
      return AnswerHelpMessage(msg, wParam, lParam, kListHelp);
  }
  return FALSE;
}
