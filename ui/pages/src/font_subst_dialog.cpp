// The font substitution dialog (template 1600): the TrueType download mode,
// the switch of the table and the table itself, face by face.
#include <string>

#include "driverdata/device_fonts.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/dialog_helpers.h"
#include "ui_pages/font_subst.h"
#include "ui_pages/saved_settings.h"
#include "ui_pages/setting_groups.h"

namespace {

enum : int {
  kIdSavedLabel = 140,
  kIdSavedCombo = 141,
  kIdSavedSave = 142,
  kIdSavedDelete = 143,
  kIdDefaults = 20,
  kIdResetAll = 21,
  kIdHelp = 50,
  kIdGroup = 1610,
  kIdOutline = 1611,
  kIdBitmap = 1612,
  kIdTableOn = 1613,
  kIdPicture = 1614,
  kIdTableGroup = 1620,
  kIdFaceLabel = 1621,
  kIdFaces = 1622,
  kIdFontLabel = 1623,
  kIdFonts = 1624,
  kIdBitmapAlt = 2739,
  kIdSameName = 2740,
};

// These values are stored directly in dmTTOption of the working DEVMODE.
constexpr SHORT kTTOutline = 4;  // DMTT_DOWNLOAD_OUTLINE
constexpr SHORT kTTBitmap = 2;   // DMTT_DOWNLOAD
constexpr WORD kOutlinePicture = 113, kBitmapPicture = 114;
constexpr UINT kMbmSetBitmap = WM_USER + 1, kMbmSetValue = WM_USER + 3;
constexpr UINT kIdsTitle = 2008, kIdsNoDeviceFont = 3600, kIdsCharsetWarning = 3700, kIdsPitchWarning = 3701,
               kIdsCaption = 3801;
constexpr DWORD kHelpTopic = 5310;
constexpr UINT kHelpContext = 15;  // HH_HELP_CONTEXT
constexpr int kMessageCch = 128;

// Pairs a control with the string that labels it; the -1 entry ends the table.
constexpr ControlTextEntry kTexts[] = {{1610, 4215}, {1611, 4216}, {1612, 4217}, {1613, 4218},
                                       {1620, 4219}, {1621, 4220}, {1623, 4221}, {140, 9601},
                                       {142, 9602},  {143, 9603},  {21, 2208},   {1, 2210},
                                       {2, 2211},    {20, 2207},   {50, 2209},   {-1, 0}};
// Pairs a control with its help topic and ends with a zero entry. Several controls share one
// topic.
constexpr HelpTableEntry kHelp[] = {{1610, 5330}, {1611, 5330}, {1612, 5330}, {1614, 5330}, {1613, 5331},
                                    {1620, 5332}, {1621, 5332}, {1622, 5332}, {1623, 5332}, {1624, 5332},
                                    {50, 5047},   {140, 5026},  {141, 5026},  {142, 5026},  {143, 5026},
                                    {20, 5027},   {1, 5011},    {2, 5012},    {0, 0}};

// The dialog's own state: the working face and what Cancel puts back.
struct FontDialogState {
  // Holds the face selected in the left list and the printer font shown for it. SelectFace sets
  // the name, and ShowWorkingFont or ChooseDeviceFont sets the font.
  FontSubstRow work;
  SHORT savedTTOption;
  SHORT savedTableOn;
};

// Gives null before InitDialog has stored the state and again after WM_DESTROY has cleared it, so
// callers test the result.
FontDialogState* StateOf(HWND hDlg) {
  return reinterpret_cast<FontDialogState*>(GetWindowLongPtrW(hDlg, GWLP_USERDATA));
}

SHORT TableOn(const PropertySheetContext* ctx) {
  return ctx->pdmWorking->wFontSubstitution;
}

void SetTableOn(PropertySheetContext* ctx, SHORT on) {
  ctx->pdmWorking->wFontSubstitution = on;
}

// Loads into a buffer of cch characters and then cuts the string to the length reported. A string
// that cannot be loaded comes back empty.
std::u16string Str(const PropertySheetContext* ctx, UINT id, int cch = 256) {
  std::u16string text(size_t(cch), u'\0');
  int n = LoadLocalizedString(ctx->hStringModule, id, text.data(), cch);
  text.resize(n > 0 ? size_t(n) : 0);
  return text;
}

// An id that the template does not contain is skipped.
void EnableIds(HWND hDlg, std::initializer_list<int> ids, BOOL on) {
  for (int id : ids)
    if (HWND h = GetDlgItem(hDlg, id)) EnableWindow(h, on);
}

// A dmTTOption other than the outline value shows the bitmap picture, the same rule by which
// InitFontDialog checks the radio button.
void ShowPicture(HWND hDlg, const PropertySheetContext* ctx) {
  WORD picture = ctx->pdmWorking->dm.dmTTOption == kTTOutline ? kOutlinePicture : kBitmapPicture;
  SendDlgItemMessageW(hDlg, kIdPicture, kMbmSetBitmap, WPARAM(ctx->hDialogModule), picture);
}

void ShowHelpTopic(HWND hDlg, const PropertySheetContext* ctx, DWORD topic) {
  if (ctx->helpFile[0]) HtmlHelpW(hDlg, ctx->helpFile, kHelpContext, topic);
}

// Looks the font up in the list anew, so the selection reflects the stored row and not what was
// shown before. A face without a row is shown like one switched off.
void ShowWorkingFont(HWND hDlg, PropertySheetContext* ctx, FontDialogState* state) {
  FontSubstRow row;
  LONG font = FindFontSubstRow(ctx, state->work.faceName, &row) ? row.deviceFont : FONT_SUBST_NO_DEVICE_FONT;
  state->work.deviceFont = font;
  SendDlgItemMessageW(hDlg, kIdFonts, LB_SETCURSEL, WPARAM(DeviceFontListPosition(ctx, font)), 0);
}

// Makes the entry at index the working face and shows its printer font. A negative index gives an
// empty face name.
void SelectFace(HWND hDlg, PropertySheetContext* ctx, FontDialogState* state, int index) {
  WCHAR face[LF_FACESIZE] = {};
  // LB_GETTEXT takes no buffer size, so the length is asked first; up to 31 characters and the
  // terminator fit. For an invalid index the length is LB_ERR (-1), which passes the test, but
  // LB_GETTEXT then fails too and face stays empty.
  if (index >= 0 && SendDlgItemMessageW(hDlg, kIdFaces, LB_GETTEXTLEN, WPARAM(index), 0) < LF_FACESIZE)
    SendDlgItemMessageW(hDlg, kIdFaces, LB_GETTEXT, WPARAM(index), LPARAM(face));
  lstrcpynW(state->work.faceName, face, FONT_FACE_CCH);
  ShowWorkingFont(hDlg, ctx, state);
}

// An empty face name with DEFAULT_CHARSET enumerates the fonts of all faces and character sets;
// AddTrueTypeFontNameProc decides which of them enter the list box.
void FillFaceList(HWND hDlg) {
  HWND list = GetDlgItem(hDlg, kIdFaces);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  HDC hdc = GetDC(hDlg);
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(hdc, &lf, AddTrueTypeFontNameProc, LPARAM(list), 0);
  ReleaseDC(hDlg, hdc);
}

void FillDeviceFontList(HWND hDlg, const PropertySheetContext* ctx) {
  HWND list = GetDlgItem(hDlg, kIdFonts);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  // The limit of 64 must match the one in ChooseDeviceFont, which recognises this entry by
  // comparing its text.
  std::u16string none = Str(ctx, kIdsNoDeviceFont, 64);
  SendMessageW(list, LB_ADDSTRING, 0, LPARAM(none.c_str()));
  const DeviceFontTable* t = ctx->pDeviceFontTable;
  for (DWORD i = 0; t && i < t->count; ++i)
    if ((t->records[i].dwFlags & DEVICE_FONT_SUBSTITUTES) && t->records[i].pszName)
      SendMessageW(list, LB_ADDSTRING, 0, LPARAM(t->records[i].pszName));
}

// Sets the controls from the font mode and the table switch, then takes the whole table away on
// models that cannot substitute. That last step has to come after the others, because they may
// enable the same controls.
void EnableControls(HWND hDlg, const PropertySheetContext* ctx) {
  SHORT mode = ctx->pdmWorking->wFontMode;
  // In these two font modes the download choice and the table are both out of reach, whatever the
  // table switch says.
  if (mode == 1 || mode == 3) {
    EnableIds(hDlg, {kIdOutline, kIdBitmap, kIdTableOn, kIdFaceLabel, kIdFaces, kIdFontLabel, kIdFonts},
              FALSE);
  } else {
    EnableIds(hDlg, {kIdOutline, kIdBitmap, kIdTableOn}, TRUE);
    EnableIds(hDlg, {kIdFaceLabel, kIdFaces, kIdFontLabel, kIdFonts}, TableOn(ctx) != 0);
  }
  if (!(ctx->modelCaps.dwCapabilities & CAP_FONT_SUBSTITUTION)) {
    for (int id : {kIdTableOn, kIdTableGroup, kIdFaceLabel, kIdFaces, kIdFontLabel, kIdFonts}) {
      if (HWND h = GetDlgItem(hDlg, id)) {
        ShowWindow(h, SW_HIDE);
        // Hiding alone is not enough: a hidden control that is still enabled can be reached
        // through its keyboard mnemonic.
        EnableWindow(h, FALSE);
      }
    }
  }
}

// Used after an edit made by the user: the saved setting is marked as modified and the sheet
// learns that there is something to apply.
void Changed(HWND hDlg, PropertySheetContext* ctx) {
  MarkSavedSettingModified(hDlg, ctx);
  NotifySheetChanged(hDlg);
}

// Writes straight to the working DEVMODE; Cancel undoes it from savedTTOption.
void SetDownloadMode(HWND hDlg, PropertySheetContext* ctx, SHORT mode) {
  ctx->pdmWorking->dm.dmTTOption = mode;
  ShowPicture(hDlg, ctx);
  Changed(hDlg, ctx);
}

// A nonzero switch becomes 0, and 0 becomes 1. The check box is then set from the stored value, so
// the two agree even if the button does not toggle by itself.
void ToggleTable(HWND hDlg, PropertySheetContext* ctx) {
  SetTableOn(ctx, TableOn(ctx) ? 0 : 1);
  CheckDlgButton(hDlg, kIdTableOn, TableOn(ctx) ? BST_CHECKED : BST_UNCHECKED);
  EnableIds(hDlg, {kIdFaceLabel, kIdFaces, kIdFontLabel, kIdFonts}, TableOn(ctx) != 0);
  Changed(hDlg, ctx);
}

void Warn(HWND hDlg, const PropertySheetContext* ctx, UINT textId) {
  std::u16string text = Str(ctx, textId), caption = Str(ctx, kIdsCaption);
  MessageBoxW(hDlg, text.c_str(), caption.c_str(), MB_ICONWARNING);
}

// A printer font chosen for the working face: warnings first, the choice
// stands either way.
void ChooseDeviceFont(HWND hDlg, PropertySheetContext* ctx, FontDialogState* state) {
  int sel = int(SendDlgItemMessageW(hDlg, kIdFonts, LB_GETCURSEL, 0, 0));
  WCHAR chosen[LF_FACESIZE * 2] = {};
  // The buffer holds 64 characters, so a text of up to 63 is fetched. A longer one leaves chosen
  // empty.
  if (sel >= 0 && SendDlgItemMessageW(hDlg, kIdFonts, LB_GETTEXTLEN, WPARAM(sel), 0) < LF_FACESIZE * 2)
    SendDlgItemMessageW(hDlg, kIdFonts, LB_GETTEXT, WPARAM(sel), LPARAM(chosen));
  // The "none" entry is recognised by its text, not by its position, so it has to be loaded with
  // the same length limit as when the list was filled.
  BOOL none = Str(ctx, kIdsNoDeviceFont, 64) == std::u16string(chosen);
  if (!none) {
    HDC hdc = GetDC(hDlg);
    // The callbacks return 0 or 1, and a 0 ends the enumeration, so a nonzero result means that no
    // enumerated variant of the face failed the test.
    int high = EnumOneFace(hdc, state->work.faceName, IsHighCharsetFontProc, 0);
    int variable = EnumOneFace(hdc, state->work.faceName, IsVariablePitchFontProc, 0);
    ReleaseDC(hDlg, hdc);
    // Warns in one direction: the TrueType face has a high character set and the printer font does
    // not. The reverse case passes without a message.
    if (high && !DeviceFontAttribute(ctx, chosen, 2)) Warn(hDlg, ctx, kIdsCharsetWarning);
    // Warns when the pitches differ in either direction, for example a fixed-pitch face paired
    // with a proportional printer font.
    if ((variable != 0) != (DeviceFontAttribute(ctx, chosen, 1) != 0)) Warn(hDlg, ctx, kIdsPitchWarning);
  }
  state->work.deviceFont = none ? FONT_SUBST_NO_DEVICE_FONT : FindSubstitutingDeviceFont(ctx, chosen);
  ApplyDeviceFontChoice(ctx, state->work.faceName, none, chosen);
}

// Stores the context and the dialog state before filling the controls, because InitFontDialog and
// later messages fetch both from the window.
BOOL InitDialog(HWND hDlg, PropertySheetContext* ctx) {
  KeepContext(hDlg, ctx);
  auto* state = static_cast<FontDialogState*>(GlobalAlloc(GPTR, sizeof(FontDialogState)));
  // Without the state the dialog is closed as cancelled. WM_DESTROY copes with this, since StateOf
  // then gives null.
  if (!state) {
    EndDialog(hDlg, IDCANCEL);
    return TRUE;
  }
  SetWindowLongPtrW(hDlg, GWLP_USERDATA, LONG_PTR(state));
  // The owner's font replaces the one in the context if the owner reports one; otherwise the
  // context's font is used.
  if (HWND owner = GetParent(hDlg)) {
    if (HFONT font = reinterpret_cast<HFONT>(SendMessageW(owner, WM_GETFONT, 0, 0))) ctx->hDialogFont = font;
  }
  if (ctx->hDialogFont) SetDialogFont(hDlg, ctx->hDialogFont);
  SetDialogTextsFromTable(hDlg, kTexts, ctx->hStringModule);
  SetWindowTextW(hDlg, Str(ctx, kIdsTitle).c_str());
  InitFontDialog(hDlg, ctx, FALSE);
  // Taken once per dialog. Later calls of InitFontDialog, after a reset or a saved setting, do not
  // renew these values, so Cancel returns to the state at opening.
  state->savedTTOption = ctx->pdmWorking->dm.dmTTOption;
  state->savedTableOn = TableOn(ctx);
  return TRUE;
}

// Edits of the table go directly into the context's list, so they are undone by reading the list
// again from the settings file. Rows that AddSameNameSubstitutions has added are already in that
// file and remain.
void Cancel(HWND hDlg, PropertySheetContext* ctx, FontDialogState* state) {
  if (state) {
    ctx->pdmWorking->dm.dmTTOption = state->savedTTOption;
    SetTableOn(ctx, state->savedTableOn);
  }
  // LoadFontSubstitutionTable leaves early when there is no printer font table, so the list is
  // emptied here in that case too.
  if (ctx->fontSubstList && ctx->fontSubstList->count) ClearHandleList(ctx->fontSubstList);
  LoadFontSubstitutionTable(ctx);
  EndDialog(hDlg, IDCANCEL);
}

BOOL OnCommand(HWND hDlg, PropertySheetContext* ctx, FontDialogState* state, int id, int code) {
  switch (id) {
    case IDOK:
      // The list already carries the edits; this writes them to the settings file, where Cancel
      // and the next load read them.
      SaveFontSubstitutionTable(ctx);
      EndDialog(hDlg, IDOK);
      return TRUE;
    case IDCANCEL:
      Cancel(hDlg, ctx, state);
      return TRUE;
    case kIdOutline:
      SetDownloadMode(hDlg, ctx, kTTOutline);
      return TRUE;
    case kIdBitmap:
    case kIdBitmapAlt:
      SetDownloadMode(hDlg, ctx, kTTBitmap);
      return TRUE;
    case kIdTableOn:
      ToggleTable(hDlg, ctx);
      return TRUE;
    case kIdFaces:
      // List boxes send other codes too, such as focus changes, so the code is tested. state is
      // null if its allocation failed.
      if (code == LBN_SELCHANGE && state)
        SelectFace(hDlg, ctx, state, int(SendDlgItemMessageW(hDlg, kIdFaces, LB_GETCURSEL, 0, 0)));
      return TRUE;
    case kIdFonts:
      if (code == LBN_SELCHANGE && state) ChooseDeviceFont(hDlg, ctx, state);
      return TRUE;
    case kIdSameName:
      AddSameNameSubstitutions(hDlg, ctx);
      return TRUE;
    case kIdDefaults:
    case kIdResetAll:
      // Both buttons share the refresh below and differ in how much is reset: the font group alone
      // or the setting groups together.
      if (id == kIdDefaults)
        ResetFontGroup(ctx, 0);
      else
        ResetSettingGroups(ctx);
      InitFontDialog(hDlg, ctx, FALSE);
      Changed(hDlg, ctx);
      return TRUE;
    case kIdSavedCombo:
      // TRUE keeps the saved setting combo from being refilled while it is handling the user's own
      // selection.
      if (code == CBN_SELCHANGE && ChooseSavedSetting(hDlg, ctx)) InitFontDialog(hDlg, ctx, TRUE);
      return TRUE;
    case kIdSavedSave:
      SaveCurrentSetting(hDlg, ctx);
      return TRUE;
    case kIdSavedDelete:
      DeleteSavedSetting(hDlg, ctx);
      return TRUE;
    case kIdHelp:
      ShowHelpTopic(hDlg, ctx, kHelpTopic);
      return TRUE;
  }
  return FALSE;
}

// For a handled code the result 0 is stored and TRUE returned, which makes the dialog manager pass
// that result on to the sheet. For PSN_APPLY, 0 means that the changes were accepted.
BOOL OnNotify(HWND hDlg, PropertySheetContext* ctx, const NMHDR* n) {
  switch (n->code) {
    case PSN_APPLY:
      // The table lives in the settings file, apart from the DEVMODE, so it is written before the
      // sheet itself is applied.
      SaveFontSubstitutionTable(ctx);
      ctx->sheetFlags |= SHEET_APPLIED;
      ApplyPropertySheet(ctx, TRUE);
      break;
    case PSN_RESET:
      ctx->sheetFlags &= ~SHEET_APPLIED;
      break;
    case PSN_HELP:
      ShowHelpTopic(hDlg, ctx, kHelpTopic);
      break;
    default:
      return FALSE;
  }
  SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
  return TRUE;
}

}  // namespace

// Brings the controls in line with the context; used at opening and after a change that can affect
// many settings. It may run without a dialog state, in which case no working face is chosen.
void InitFontDialog(HWND hDlg, PropertySheetContext* ctx, BOOL skipSavedCombo) {
  FontDialogState* state = StateOf(hDlg);
  if (!skipSavedCombo) FillSavedSettingCombo(hDlg, ctx);
  SendDlgItemMessageW(hDlg, kIdPicture, kMbmSetValue, 1, 0);
  ShowPicture(hDlg, ctx);
  CheckRadioButton(hDlg, kIdOutline, kIdBitmap,
                   ctx->pdmWorking->dm.dmTTOption == kTTOutline ? kIdOutline : kIdBitmap);
  CheckDlgButton(hDlg, kIdTableOn, TableOn(ctx) ? BST_CHECKED : BST_UNCHECKED);
  FillFaceList(hDlg);
  FillDeviceFontList(hDlg, ctx);
  // LB_SETCURSEL sends no LBN_SELCHANGE, so SelectFace is called directly to load the first face
  // and its printer font.
  SendDlgItemMessageW(hDlg, kIdFaces, LB_SETCURSEL, 0, 0);
  if (state) SelectFace(hDlg, ctx, state, 0);
  EnableControls(hDlg, ctx);
  UpdatePagePreview(hDlg, ctx);
  UpdatePaperSizeText(hDlg, ctx);
}

// Adds a row for each substituting printer font that shares its name with an installed TrueType
// font and has no row yet, then reports the names, saves the table and refreshes the dialog. With
// nothing added there is no message and no save.
void AddSameNameSubstitutions(HWND hDlg, PropertySheetContext* ctx) {
  const DeviceFontTable* t = ctx->pDeviceFontTable;
  std::u16string message;
  bool added = false;
  HDC hdc = GetDC(hDlg);
  for (DWORD i = 0; t && i < t->count; ++i) {
    const DeviceFontRecord& f = t->records[i];
    if (!(f.dwFlags & DEVICE_FONT_SUBSTITUTES) || !f.pszName || !f.pszName[0]) continue;
    // The callback returns 0 on a match, so a nonzero result means that no installed TrueType font
    // has this name.
    if (EnumOneFace(hdc, f.pszName, MatchFullNameFontProc, LPARAM(f.pszName)) != 0) continue;
    FontSubstRow row;
    // An existing row is kept even if it is switched off or names another printer font.
    if (FindFontSubstRow(ctx, f.pszName, &row)) continue;
    // If a row cannot be added the loop ends, but the rows added so far are still reported and
    // saved.
    if (!AddFontSubstRow(ctx, f.pszName, LONG(i))) break;
    added = true;
    std::u16string item = std::u16string(f.pszName) + u", ";
    // The message is held to 127 characters. At 120, an item of 10 would make 130 and is left out,
    // although its row was added; a shorter name later on may still fit.
    if (message.size() + item.size() <= kMessageCch - 1) message += item;
  }
  ReleaseDC(hDlg, hdc);
  if (!added) return;
  // Drops the last comma and space. The message is empty if no name fitted.
  if (message.size() >= 2) message.resize(message.size() - 2);
  MessageBoxW(hDlg, message.c_str(), u"Font Substitutions", MB_ICONINFORMATION);
  SaveFontSubstitutionTable(ctx);
  InitFontDialog(hDlg, ctx, FALSE);
}

INT_PTR CALLBACK FontDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* ctx = reinterpret_cast<PropertySheetContext*>(lParam);
    return InitDialog(hDlg, ctx);
  }
  // Messages can arrive before WM_INITDIALOG has stored the context; they go to the default
  // handling.
  PropertySheetContext* ctx = ContextOf(hDlg);
  if (!ctx) return FALSE;
  switch (msg) {
    case WM_COMMAND:
      return OnCommand(hDlg, ctx, StateOf(hDlg), LOWORD(wParam), HIWORD(wParam));
    case WM_NOTIFY:
      return OnNotify(hDlg, ctx, reinterpret_cast<const NMHDR*>(lParam));
    case WM_HELP:
      ShowContextHelpPopup(reinterpret_cast<HWND>(reinterpret_cast<const HELPINFO*>(lParam)->hItemHandle),
                           kHelp);
      return TRUE;
    case WM_CONTEXTMENU:
      ShowContextHelpPopup(reinterpret_cast<HWND>(wParam), kHelp);
      return TRUE;
    // Returning TRUE marks the message as handled, so the dialog manager does not change the
    // default button.
    case DM_SETDEFID:
      return TRUE;
    case WM_DESTROY:
      if (FontDialogState* state = StateOf(hDlg)) {
        // The window's pointer is cleared before the memory goes, so a later StateOf gives null
        // instead of a freed block.
        SetWindowLongPtrW(hDlg, GWLP_USERDATA, 0);
        GlobalFree(state);
      }
      return FALSE;
  }
  return FALSE;
}
