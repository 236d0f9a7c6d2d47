// The saved-setting combo box of the pages and its two buttons.
#include "ui_pages/saved_settings.h"

#include <cstring>

#include "driverdata/model_cache.h"
#include "driverdata/model_data.h"
#include "driverdata/numbers.h"
#include "ui_core/process_state.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/dialog_helpers.h"
#include "ui_pages/setting_groups.h"

using namespace settings;

namespace {

// Keeps the saved-setting combo box, the private profile and the working DEVMODE in step as
// settings are chosen, saved and deleted. The DEVMODE carries the current index, the name and the
// count. Index 0 stands for the defaults, 1 for the user's unsaved values and 2 upwards for stored
// settings. Choosing a stored one reads its file into the model record's stored area and resets
// the groups from there; saving runs the other way, from the DEVMODE through that area to the
// file. Index and name are put into the DEVMODE before the entry and file helpers run.
constexpr int kFontListBox = 1622;
constexpr DWORD kSectionCch = 1100;
constexpr DWORD kNameReadCch = 128;
constexpr int kMessageCch = 256;

SHORT SavedIndex(const PropertySheetContext* ctx) {
  return GetI16(ctx->pdmWorking, OFF_SAVED_SETTING_INDEX);
}

void SetSavedName(PropertySheetContext* ctx, LPCWSTR name) {
  WCHAR* field = reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(ctx->pdmWorking) + OFF_SAVED_SETTING_NAME);
  // Clearing the whole field removes the tail of a longer earlier name and supplies the
  // terminator, since the loop stops one character short.
  std::memset(field, 0, SAVED_SETTING_NAME_CCH * sizeof(WCHAR));
  for (int i = 0; i < SAVED_SETTING_NAME_CCH - 1 && name[i]; ++i) field[i] = name[i];
}

void ComboText(HWND combo, int index, LPWSTR text, int cch) {
  text[0] = 0;
  LRESULT len = SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(index), 0);
  if (len == CB_ERR) return;
  WCHAR buffer[kNameReadCch + 1] = {};
  // The length is asked first because CB_GETLBTEXT takes no buffer size. A text over 128
  // characters is not fetched and comes out empty.
  if (len <= LRESULT(kNameReadCch)) SendMessageW(combo, CB_GETLBTEXT, WPARAM(index), LPARAM(buffer));
  for (int i = 0; i < cch - 1; ++i) text[i] = buffer[i];
  text[cch - 1] = 0;
}

void AddString(HWND combo, LPCWSTR text) {
  SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(text));
}

void Warn(HWND hDlg, const PropertySheetContext* ctx, UINT id) {
  WCHAR text[kMessageCch] = {};
  LoadLocalizedString(ctx->hStringModule, id, text, kMessageCch);
  MessageBoxW(hDlg, text, nullptr, MB_ICONWARNING);
}

// A stored setting: its file into the stored area, then every group it
// holds from there.
void ReloadFromStoredSetting(PropertySheetContext* ctx) {
  ModelRecord* record = FindModelRecord(ctx->pdmWorking->szModelName);
  if (!record) return;
  // This must come first, as the groups below read the area it fills. If the file cannot be used,
  // the area holds the model's own records and the groups take those.
  ReadStoredSettingFile(ctx, record);
  ResetPaperGroup(ctx, 1);
  ResetPaperOptionsGroup(ctx, 1);
  ResetJobGroup(ctx, 1);
  ResetColorGroup(ctx, 1);
  ResetDetailGroup(ctx, 1);
  ResetWatermarkGroup(ctx, 1);
  if (HasCap(&ctx->modelCaps, CAP_RESIDENT_FONT)) ResetFontGroup(ctx, 1);
  SetI16(ctx->pdmWorking, OFF_OVERLAY_MODE, UserDefaultLong(StoredUserDefaults(record), UD_OverlayMode));
}

// Delete acts on a stored setting only: items 0 and 1 leave it disabled.
void EnableDeleteForSelection(HWND hDlg, const PropertySheetContext* ctx) {
  HWND button = GetDlgItem(hDlg, IDC_SAVED_SETTING_DELETE);
  if (button) EnableWindow(button, ctx->canModify && SavedIndex(ctx) >= 2);
}

}  // namespace

// The defaults follow the paper and the user's unsaved values do not. A stored setting answers
// with the flag saved in its record, so its records must already be in the stored area.
BOOL SettingTracksPaper(const PropertySheetContext* ctx) {
  if (!ctx || !ctx->pdmWorking) return FALSE;
  const SHORT index = SavedIndex(ctx);
  if (index == 0) return TRUE;
  if (index < 2) return FALSE;
  ModelRecord* record = FindModelRecord(ctx->pdmWorking->szModelName);
  return record && UserDefaultShort(StoredUserDefaults(record), UD_DriverSetting_Pinfof) != 0;
}

void FillSavedSettingCombo(HWND hDlg, PropertySheetContext* ctx) {
  if (!ctx || !ctx->pdmWorking) return;
  HWND combo = GetDlgItem(hDlg, IDC_SAVED_SETTING_COMBO);
  EnsureSavedSettingSection(ctx);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  WCHAR text[kNameReadCch] = {};
  LoadLocalizedString(ctx->hStringModule, IDS_SAVED_SETTING_DEFAULTS, text, kNameReadCch);
  AddString(combo, text);
  text[0] = 0;
  LoadLocalizedString(ctx->hStringModule, IDS_SAVED_SETTING_USER, text, kNameReadCch);
  AddString(combo, text);
  WCHAR section[kSectionCch];
  // The two fixed items are counted too, so without a profile section the count stays 2.
  int count = 2;
  if (SettingsSectionName(ctx, section, kSectionCch, nullptr, 0)) {
    int numbers[SAVED_SETTING_MAX];
    int n = ReadSavedSettingEntries(section, numbers);
    for (int i = 0; i < n; ++i) {
      // Numbers up to 2 are passed over, as the first two items were already added from string
      // resources.
      if (numbers[i] <= 2) continue;
      WCHAR key[24];
      if (!FormatKeyWithNumber(u"FILE%d", numbers[i], key, 24)) continue;
      text[0] = 0;
      GetPrivateProfileStringW(section, key, u"", text, kNameReadCch, SettingsFilePath);
      if (text[0]) AddString(combo, text);
    }
    count = int(GetPrivateProfileIntW(section, u"numDefine", 2, SettingsFilePath));
  }
  SetI16(ctx->pdmWorking, OFF_SAVED_SETTING_COUNT, count);
  SHORT index = SavedIndex(ctx);
  // An index left over from a longer list falls back to the defaults: with a count of 4, index 3
  // stays and 4 becomes 0.
  if (index < 0 || index >= count) index = 0;
  SetI16(ctx->pdmWorking, OFF_SAVED_SETTING_INDEX, index);
  SendMessageW(combo, CB_SETCURSEL, WPARAM(index), 0);
  EnableDeleteForSelection(hDlg, ctx);
}

// Returns TRUE when the working values were replaced and the caller's controls need refreshing.
// Item 1 replaces nothing: the values stay as they are and only index and name change.
BOOL ChooseSavedSetting(HWND hDlg, PropertySheetContext* ctx) {
  if (!ctx || !ctx->pdmWorking) return FALSE;
  HWND combo = GetDlgItem(hDlg, IDC_SAVED_SETTING_COMBO);
  LRESULT sel = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (sel == CB_ERR) return FALSE;
  const SHORT before = SavedIndex(ctx);
  SetI16(ctx->pdmWorking, OFF_SAVED_SETTING_INDEX, LONG(sel));
  WCHAR name[SAVED_SETTING_NAME_CCH];
  ComboText(combo, int(sel), name, SAVED_SETTING_NAME_CCH);
  SetSavedName(ctx, name);
  BOOL refresh = FALSE;
  if (sel == 0) {
    ResetSettingGroups(ctx);
    SendDlgItemMessageW(hDlg, kFontListBox, LB_SETCURSEL, 0, 0);
    refresh = TRUE;
  } else if (sel >= 2) {
    ReloadFromStoredSetting(ctx);
    refresh = TRUE;
  }
  EnableDeleteForSelection(hDlg, ctx);
  // Choosing the same item again still reloads its values but does not mark the sheet as changed.
  if (before != SHORT(sel)) NotifySheetChanged(hDlg);
  return refresh;
}

void SaveCurrentSetting(HWND hDlg, PropertySheetContext* ctx) {
  if (!ctx || !ctx->pdmWorking) return;
  // The count includes the two fixed items, so the room for stored settings is two less than the
  // maximum.
  if (GetI16(ctx->pdmWorking, OFF_SAVED_SETTING_COUNT) >= SAVED_SETTING_MAX) {
    Warn(hDlg, ctx, IDS_SAVED_SETTING_NO_ROOM);
    return;
  }
  if (ShowLocalizedDialog(ctx->hDriverModule, ctx->hDialogModule, IDD_SAVE_SETTING, hDlg, SaveSettingDlgProc,
                          LPARAM(ctx)) != IDOK)
    return;
  HWND combo = GetDlgItem(hDlg, IDC_SAVED_SETTING_COMBO);
  WCHAR name[SAVED_SETTING_NAME_CCH];
  // The dialog left the accepted name in the DEVMODE; the copy is terminated by hand before the
  // combo box reads it.
  std::memcpy(name, reinterpret_cast<const BYTE*>(ctx->pdmWorking) + OFF_SAVED_SETTING_NAME, sizeof name);
  name[SAVED_SETTING_NAME_CCH - 1] = 0;
  LRESULT pos = SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(name));
  SendMessageW(combo, CB_SETCURSEL, WPARAM(pos), 0);
  SetI16(ctx->pdmWorking, OFF_SAVED_SETTING_INDEX, LONG(pos));
  SetI16(ctx->pdmWorking, OFF_SAVED_SETTING_COUNT, GetI16(ctx->pdmWorking, OFF_SAVED_SETTING_COUNT) + 1);
  AddSavedSettingEntry(ctx);
  if (ModelRecord* record = FindModelRecord(ctx->pdmWorking->szModelName)) {
    // The capture must precede the write, because the file is written from the stored area and not
    // from the DEVMODE.
    CaptureSettings(ctx, record);
    WriteStoredSettingFile(ctx, record);
  }
  EnableDeleteForSelection(hDlg, ctx);
  SetFocus(combo);
  NotifySheetChanged(hDlg);
}

void DeleteSavedSetting(HWND hDlg, PropertySheetContext* ctx) {
  if (!ctx || !ctx->pdmWorking) return;
  WCHAR ask[kMessageCch] = {};
  LoadLocalizedString(ctx->hStringModule, IDS_SAVED_SETTING_DELETE, ask, kMessageCch);
  if (ask[0]) {
    WCHAR caption[64] = {};
    LoadLocalizedString(ctx->hStringModule, IDS_WARNING_CAPTION, caption, 64);
    if (MessageBoxW(hDlg, ask, caption, MB_YESNO | MB_ICONWARNING) == IDNO) return;
  }
  HWND combo = GetDlgItem(hDlg, IDC_SAVED_SETTING_COMBO);
  LRESULT sel = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (sel == CB_ERR || sel < 2) return;
  // The entry to remove is put into the DEVMODE first, since RemoveSavedSettingEntry gets nothing
  // but the context.
  SetI16(ctx->pdmWorking, OFF_SAVED_SETTING_INDEX, LONG(sel));
  WCHAR name[SAVED_SETTING_NAME_CCH];
  ComboText(combo, int(sel), name, SAVED_SETTING_NAME_CCH);
  SetSavedName(ctx, name);
  RemoveSavedSettingEntry(ctx);
  SendMessageW(combo, CB_DELETESTRING, WPARAM(sel), 0);
  // The working values survive the deletion as the user's unsaved ones: deleting item 3 of 5
  // leaves index 1 and a count of 4.
  MarkSavedSettingModified(hDlg, ctx);
  SetI16(ctx->pdmWorking, OFF_SAVED_SETTING_COUNT, GetI16(ctx->pdmWorking, OFF_SAVED_SETTING_COUNT) - 1);
  NotifySheetChanged(hDlg);
}

// Moves the selection to item 1 without touching any setting value, which also disables the delete
// button.
void MarkSavedSettingModified(HWND hDlg, PropertySheetContext* ctx) {
  if (!ctx || !ctx->pdmWorking) return;
  SetI16(ctx->pdmWorking, OFF_SAVED_SETTING_INDEX, 1);
  HWND combo = GetDlgItem(hDlg, IDC_SAVED_SETTING_COMBO);
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  WCHAR name[SAVED_SETTING_NAME_CCH];
  ComboText(combo, 1, name, SAVED_SETTING_NAME_CCH);
  SetSavedName(ctx, name);
  EnableDeleteForSelection(hDlg, ctx);
}
