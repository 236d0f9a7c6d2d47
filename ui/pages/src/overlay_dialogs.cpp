// The overlay dialog (template 1300): the job's overlay switch and groups,
// the way to the group definitions and the test page.
#include "ui_pages/overlay_dialogs.h"

#include <cstring>
#include <string>

#include "driverdata/model_cache.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/dialog_helpers.h"
#include "ui_pages/saved_settings.h"
#include "ui_pages/setting_groups.h"

namespace {

// These ids have to match the dialog template. The text and help tables below repeat them as plain
// numbers, so a changed id must be changed there too.
enum : int {
  kIdOn = 1310,
  kIdJobLabel = 1311,
  kIdJobList = 1312,
  kIdAdd = 1313,
  kIdRemove = 1314,
  kIdAllLabel = 1320,
  kIdAllList = 1321,
  kIdDefine = 1322,
  kIdTestPrint = 1323,
  kIdSavedCombo = 141,
  kIdSavedSave = 142,
  kIdSavedDelete = 143,
  kIdDefaults = 20,
  kIdResetAll = 21,
  kIdHelp = 50,
};

constexpr WORD kAddPicture = 290, kRemovePicture = 291;
constexpr UINT kMbmSetBitmap = WM_USER + 1;
constexpr UINT kIdsTitle = 2010, kIdsCaption = 3801, kIdsTooMany = 8713, kIdsChooseOne = 8716,
               kIdsPrinted = 8903, kIdsPrintedCaption = 8904;
constexpr DWORD kHelpTopic = 5171;
constexpr UINT kHelpContext = 15;  // HH_HELP_CONTEXT

// Pairs a control id with the string id of its text. Ids 1 and 2 are the standard OK and Cancel
// buttons.
constexpr ControlTextEntry kTexts[] = {{1310, 8500}, {1311, 8501}, {1313, 8502}, {1314, 8503}, {1320, 8504},
                                       {1322, 8505}, {1323, 8506}, {140, 9601},  {142, 9602},  {143, 9603},
                                       {20, 2207},   {1, 2210},    {2, 2211},    {50, 2209},   {-1, 0}};
constexpr HelpTableEntry kHelp[] = {{1310, 5220}, {1311, 5221}, {1312, 5221}, {1313, 5222}, {1314, 5223},
                                    {1320, 5224}, {1321, 5224}, {1322, 5248}, {1323, 5226}, {20, 5027},
                                    {50, 5047},   {1, 5011},    {2, 5012},    {0, 0}};
// What a user who may not change settings cannot reach.
constexpr int kChangingControls[] = {kIdOn,         kIdJobLabel,  kIdJobList,    kIdAdd,       kIdRemove,
                                     kIdAllLabel,   kIdAllList,   kIdDefine,     kIdTestPrint, kIdDefaults,
                                     kIdSavedCombo, kIdSavedSave, kIdSavedDelete};

// The dialog's own state: the group the definition dialog starts with.
struct OverlayDialogState {
  OverlayGroup work;
};

// Gives null before InitDialog has stored the state and after WM_DESTROY has cleared it, so
// callers test the result.
OverlayDialogState* StateOf(HWND hDlg) {
  return reinterpret_cast<OverlayDialogState*>(GetWindowLongPtrW(hDlg, GWLP_USERDATA));
}

std::u16string Str(const PropertySheetContext* ctx, UINT id) {
  // The zeroed buffer makes a string that could not be loaded come out empty, provided the loader
  // leaves the buffer alone.
  WCHAR text[512] = {};
  LoadLocalizedString(ctx->hStringModule, id, text, 512);
  return text;
}

void Message(HWND hDlg, const PropertySheetContext* ctx, UINT textId, UINT captionId, UINT icon) {
  // Both temporary strings live until MessageBoxW returns, so their pointers stay valid while the
  // box is open.
  MessageBoxW(hDlg, Str(ctx, textId).c_str(), Str(ctx, captionId).c_str(), icon);
}

int SelectedCount(HWND hDlg, int control) {
  HWND list = GetDlgItem(hDlg, control);
  return list ? int(ListView_GetSelectedCount(list)) : 0;
}

// Sets the buttons from the selections alone and takes no account of canModify. On a read-only
// sheet DisableForReadOnly therefore has to run after it.
void UpdateButtons(HWND hDlg) {
  bool job = SelectedCount(hDlg, kIdJobList) > 0;
  bool all = SelectedCount(hDlg, kIdAllList) > 0;
  EnableWindow(GetDlgItem(hDlg, kIdRemove), job);
  EnableWindow(GetDlgItem(hDlg, kIdAdd), all);
  EnableWindow(GetDlgItem(hDlg, kIdTestPrint), all);
}

// Only ever disables, so it can be repeated freely. OK, Cancel and Help are not in the list and
// stay usable.
void DisableForReadOnly(HWND hDlg, const PropertySheetContext* ctx) {
  if (ctx->canModify) return;
  for (int id : kChangingControls)
    if (HWND h = GetDlgItem(hDlg, id)) EnableWindow(h, FALSE);
}

// Brings the controls in line with the working devmode. The buttons come after the lists, because
// refilling a list can change its selection. skipSavedCombo leaves the saved-settings combo as it
// is.
void Refresh(HWND hDlg, PropertySheetContext* ctx, BOOL skipSavedCombo) {
  if (!skipSavedCombo) FillSavedSettingCombo(hDlg, ctx);
  AddOverlayColumns(hDlg, ctx, kIdJobList);
  AddOverlayColumns(hDlg, ctx, kIdAllList);
  SendDlgItemMessageW(hDlg, kIdAdd, kMbmSetBitmap, WPARAM(ctx->hDialogModule), kAddPicture);
  SendDlgItemMessageW(hDlg, kIdRemove, kMbmSetBitmap, WPARAM(ctx->hDialogModule), kRemovePicture);
  FillOverlayListView(hDlg, ctx, kIdJobList, FALSE);
  FillOverlayListView(hDlg, ctx, kIdAllList, TRUE);
  UpdateButtons(hDlg);
  CheckDlgButton(hDlg, kIdOn,
                 (GetOverlayMode(ctx->pdmWorking) & OVERLAY_MODE_ON) ? BST_CHECKED : BST_UNCHECKED);
}

void ShowHelpTopic(HWND hDlg, const PropertySheetContext* ctx) {
  if (ctx->helpFile[0]) HtmlHelpW(hDlg, ctx->helpFile, kHelpContext, kHelpTopic);
}

void OpenDefinitions(HWND hDlg, PropertySheetContext* ctx, OverlayDialogState* state) {
  // The arguments live on this stack frame and are valid only until ShowLocalizedDialog returns.
  // Both lists are filled again afterwards, since the groups may have been edited.
  OverlayGroupDialogArgs args{ctx, &state->work};
  ShowLocalizedDialog(ctx->hDriverModule, ctx->hDialogModule, OVERLAY_GROUP_DIALOG_TEMPLATE, hDlg,
                      OverlayGroupDlgProc, LPARAM(&args));
  FillOverlayListView(hDlg, ctx, kIdJobList, FALSE);
  FillOverlayListView(hDlg, ctx, kIdAllList, TRUE);
  UpdateButtons(hDlg);
}

void AddChosenGroups(HWND hDlg, PropertySheetContext* ctx) {
  HWND all = GetDlgItem(hDlg, kIdAllList);
  int rows = ListView_GetItemCount(GetDlgItem(hDlg, kIdJobList));
  // The limit is tested for the whole selection before anything is added, so the user gets either
  // an attempt at all groups or a warning and no change. A selected group counts even if the job
  // already has it.
  if (rows + SelectedCount(hDlg, kIdAllList) > OVERLAY_JOB_SLOTS) {
    Message(hDlg, ctx, kIdsTooMany, kIdsCaption, MB_ICONWARNING);
    return;
  }
  for (int i = ListView_GetNextItem(all, -1, LVNI_SELECTED); i >= 0;
       i = ListView_GetNextItem(all, i, LVNI_SELECTED)) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = i;
    // A group that cannot be added is skipped and its row stays selected, while added rows are
    // deselected below.
    if (!ListView_GetItem(all, &item) || !AddJobOverlayGroup(ctx->pdmWorking, DWORD(item.lParam))) continue;
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED;
    // The mask names the selected bit and the state is zero, so only the selection is cleared. The
    // search goes on after row i and is not disturbed by this.
    SendMessageW(all, LVM_SETITEMSTATE, WPARAM(i), LPARAM(&state));
  }
  FillOverlayListView(hDlg, ctx, kIdJobList, FALSE);
  UpdateButtons(hDlg);
  NotifySheetChanged(hDlg);
}

void RemoveChosenGroups(HWND hDlg, PropertySheetContext* ctx) {
  DWORD ids[OVERLAY_JOB_SLOTS] = {};
  // The ids are collected before anything is removed, so the loop does not depend on the list's
  // rows while the job's groups change.
  int n = SelectedOverlayIds(hDlg, kIdJobList, ids, OVERLAY_JOB_SLOTS);
  for (int i = 0; i < n; ++i) RemoveJobOverlayGroup(ctx->pdmWorking, ids[i]);
  FillOverlayListView(hDlg, ctx, kIdJobList, FALSE);
  UpdateButtons(hDlg);
  NotifySheetChanged(hDlg);
}

void TestPrint(HWND hDlg, PropertySheetContext* ctx) {
  DWORD id = 0;
  // Exactly one group must be selected, and its id must be readable. The second test runs only
  // after the first has passed, so one slot is enough.
  if (SelectedCount(hDlg, kIdAllList) != 1 || SelectedOverlayIds(hDlg, kIdAllList, &id, 1) != 1) {
    Message(hDlg, ctx, kIdsChooseOne, kIdsCaption, MB_ICONWARNING);
    return;
  }
  // The confirmation appears only on success. On failure this method shows nothing itself.
  if (OverlayTestPrint(ctx, id)) Message(hDlg, ctx, kIdsPrinted, kIdsPrintedCaption, MB_ICONINFORMATION);
}

// The model's built-in overlay mode: the low word of its default.
WORD DefaultOverlayMode(const PropertySheetContext* ctx) {
  SettingSource src;
  if (!GetSettingSource(ctx, 0, &src) || !src.ud) return 0;
  LONG v = 0;
  // The field is copied from its byte offset, which needs no particular alignment. The return
  // keeps the low word, so 0x00010002 gives 2.
  std::memcpy(&v, reinterpret_cast<const BYTE*>(src.ud) + UD_OverlayMode, sizeof v);
  return WORD(v);
}

BOOL InitDialog(HWND hDlg, PropertySheetContext* ctx) {
  KeepContext(hDlg, ctx);
  // GPTR returns zeroed memory, so the work group starts empty. The dialog owns this block until
  // WM_DESTROY frees it.
  auto* state = static_cast<OverlayDialogState*>(GlobalAlloc(GPTR, sizeof(OverlayDialogState)));
  if (!state) {
    EndDialog(hDlg, IDCANCEL);
    return TRUE;
  }
  SetWindowLongPtrW(hDlg, GWLP_USERDATA, LONG_PTR(state));
  if (ctx->hDialogFont) SetDialogFont(hDlg, ctx->hDialogFont);
  SetDialogTextsFromTable(hDlg, kTexts, ctx->hStringModule);
  SetWindowTextW(hDlg, Str(ctx, kIdsTitle).c_str());
  // Saved before the user can change the switch, so Cancel can restore it. The signed field loses
  // nothing: 0x8001 is stored as -32767 and turns back into 0x8001 through WORD.
  ctx->overlayBackup = SHORT(GetOverlayMode(ctx->pdmWorking));
  Refresh(hDlg, ctx, FALSE);
  // A modal dialog is never child-activated: a read-only sheet's dialog
  // starts disabled.
  DisableForReadOnly(hDlg, ctx);
  return TRUE;
}

BOOL OnCommand(HWND hDlg, PropertySheetContext* ctx, OverlayDialogState* state, int id, int code) {
  DriverDevmode* dm = ctx->pdmWorking;
  switch (id) {
    case kIdOn:
      // The exclusive-or flips just the on bit and keeps the other mode bits. The check mark is
      // then set from the devmode, so the two cannot drift apart.
      SetOverlayMode(dm, GetOverlayMode(dm) ^ OVERLAY_MODE_ON);
      CheckDlgButton(hDlg, kIdOn, (GetOverlayMode(dm) & OVERLAY_MODE_ON) ? BST_CHECKED : BST_UNCHECKED);
      NotifySheetChanged(hDlg);
      return TRUE;
    case kIdAdd:
      AddChosenGroups(hDlg, ctx);
      return TRUE;
    case kIdRemove:
      RemoveChosenGroups(hDlg, ctx);
      return TRUE;
    case kIdDefine:
      if (!state) return TRUE;
      // A group left from an earlier double-click is wiped, so the definition dialog starts with
      // an empty one.
      std::memset(&state->work, 0, sizeof state->work);
      OpenDefinitions(hDlg, ctx, state);
      NotifySheetChanged(hDlg);
      return TRUE;
    case kIdTestPrint:
      TestPrint(hDlg, ctx);
      return TRUE;
    case kIdDefaults:
      // Puts back the overlay mode only. The job's groups are not touched here.
      SetOverlayMode(dm, DefaultOverlayMode(ctx));
      Refresh(hDlg, ctx, FALSE);
      NotifySheetChanged(hDlg);
      return TRUE;
    case kIdResetAll:
      ResetSettingGroups(ctx);
      Refresh(hDlg, ctx, FALSE);
      NotifySheetChanged(hDlg);
      return TRUE;
    case kIdSavedCombo:
      // The combo is not refilled while its own selection change is being handled, so the user's
      // choice stays visible.
      if (code == CBN_SELCHANGE && ChooseSavedSetting(hDlg, ctx)) Refresh(hDlg, ctx, TRUE);
      return TRUE;
    case kIdSavedSave:
      SaveCurrentSetting(hDlg, ctx);
      return TRUE;
    case kIdSavedDelete:
      DeleteSavedSetting(hDlg, ctx);
      return TRUE;
    case IDOK:
      EndDialog(hDlg, IDOK);
      return TRUE;
    case IDCANCEL:
      // Only the switch goes back; the groups stay as chosen.
      SetOverlayMode(dm, WORD(ctx->overlayBackup));
      EndDialog(hDlg, IDCANCEL);
      return TRUE;
    case kIdHelp:
      ShowHelpTopic(hDlg, ctx);
      return TRUE;
  }
  return FALSE;
}

// Takes notifications from the two lists and from a property sheet. A double-click in the list of
// all groups opens that group's definition, and clicks or item changes update the buttons.
BOOL OnNotify(HWND hDlg, PropertySheetContext* ctx, OverlayDialogState* state, const NMHDR* n) {
  if (n->idFrom == kIdJobList || n->idFrom == kIdAllList) {
    if (n->code == NM_DBLCLK && n->idFrom == kIdAllList && state) {
      auto* act = reinterpret_cast<const NMITEMACTIVATE*>(n);
      HWND list = GetDlgItem(hDlg, kIdAllList);
      LVITEMW item{};
      item.mask = LVIF_PARAM;
      item.iItem = act->iItem;
      // A double-click beside the rows reports item -1 and is ignored. Otherwise FindOverlayGroup
      // fills the work group, and the definitions open only if it succeeds.
      if (act->iItem >= 0 && ListView_GetItem(list, &item) &&
          FindOverlayGroup(ctx, DWORD(item.lParam), &state->work))
        OpenDefinitions(hDlg, ctx, state);
    } else if (n->code == NM_CLICK || n->code == LVN_ITEMCHANGED) {
      UpdateButtons(hDlg);
    }
    return FALSE;
  }
  switch (n->code) {
    case PSN_APPLY:
      // The flag is set before ApplyPropertySheet is called, so that call already sees the sheet
      // as applied.
      ctx->sheetFlags |= SHEET_APPLIED;
      ApplyPropertySheet(ctx, TRUE);
      break;
    case PSN_RESET:
      ctx->sheetFlags &= ~SHEET_APPLIED;
      break;
    case PSN_HELP:
      ShowHelpTopic(hDlg, ctx);
      break;
    default:
      return FALSE;
  }
  // A dialog procedure returns its answer to a notification through DWLP_MSGRESULT, and TRUE tells
  // Windows to use it. Zero accepts the apply.
  SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
  return TRUE;
}

}  // namespace

INT_PTR CALLBACK OverlayDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) return InitDialog(hDlg, reinterpret_cast<PropertySheetContext*>(lParam));
  PropertySheetContext* ctx = ContextOf(hDlg);
  // Windows sends some messages before WM_INITDIALOG, when no context has been kept yet. They get
  // default handling.
  if (!ctx) return FALSE;
  switch (msg) {
    case WM_COMMAND:
      return OnCommand(hDlg, ctx, StateOf(hDlg), LOWORD(wParam), HIWORD(wParam));
    case WM_NOTIFY:
      return OnNotify(hDlg, ctx, StateOf(hDlg), reinterpret_cast<const NMHDR*>(lParam));
    case WM_CHILDACTIVATE:
      // Shown again as a page, the dialog reloads what other pages may have changed. Refresh can
      // enable buttons, so the read-only lock must follow it.
      Refresh(hDlg, ctx, FALSE);
      DisableForReadOnly(hDlg, ctx);
      return FALSE;
    case WM_HELP:
      ShowContextHelpPopup(reinterpret_cast<HWND>(reinterpret_cast<const HELPINFO*>(lParam)->hItemHandle),
                           kHelp);
      return TRUE;
    case WM_CONTEXTMENU:
      ShowContextHelpPopup(reinterpret_cast<HWND>(wParam), kHelp);
      return TRUE;
    case WM_DESTROY:
      if (OverlayDialogState* state = StateOf(hDlg)) {
        // The pointer is cleared before the memory is freed, so messages that still arrive find
        // null and not a released block.
        SetWindowLongPtrW(hDlg, GWLP_USERDATA, 0);
        GlobalFree(state);
      }
      return FALSE;
  }
  return FALSE;
}
