// The colour page: its procedure, the refresh from the working DEVMODE and
// the commands of its mode, adjustment, halftone and dither controls.
#include "ui_pages/image_page.h"

#include "driverdata/capability_file.h"
#include "driverdata/devmode.h"
#include "driverdata/model_cache.h"
#include "driverdata/model_lookups.h"
#include "driverdata/model_record.h"
#include "driverdata/user_default_offsets.h"
#include "platform/commctrl.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/dialog_helpers.h"
#include "ui_pages/image_page_internal.h"
#include "ui_pages/mem_bitmap.h"
#include "ui_pages/saved_settings.h"
#include "ui_pages/setting_conflict.h"
#include "ui_pages/setting_groups.h"

using settings::GetI16;
using settings::SetI16;
using namespace imagepage;

namespace {

constexpr DWORD kPageHelpTopic = 5283;

// Pairs a control with the string that labels it; the -1 entry ends the table.
constexpr ControlTextEntry kTexts[] = {
    {310, 5800},  {311, 5904},  {312, 5900},  {313, 5901},  {327, 7002},  {314, 5902},  {315, 5903},
    {316, 7000},  {1224, 7300}, {330, 6000},  {331, 6101},  {332, 6102},  {333, 6100},  {370, 8003},
    {371, 8007},  {372, 8004},  {373, 8005},  {340, 6300},  {341, 6400},  {342, 6401},  {343, 6402},
    {344, 6403},  {345, 6404},  {350, 6200},  {351, 6600},  {356, 6601},  {2593, 2500}, {2594, 2501},
    {2595, 2502}, {2597, 2503}, {2598, 2504}, {2599, 2505}, {2600, 2506}, {2629, 2510}, {2606, 7200},
    {2607, 7201}, {2611, 7202}, {380, 7001},  {21, 2208},   {20, 2207},   {50, 2209},   {-1, 0},
};
constexpr HelpTableEntry kHelp[] = {
    {310, 5280},  {311, 5280},  {312, 5280},  {313, 5280},  {314, 5280},  {327, 5280},  {1224, 5264},
    {340, 5284},  {341, 5284},  {342, 5284},  {343, 5284},  {344, 5284},  {345, 5284},  {346, 5284},
    {347, 5284},  {350, 5286},  {351, 5286},  {352, 5286},  {353, 5286},  {354, 5286},  {355, 5286},
    {356, 5287},  {357, 5287},  {358, 5287},  {361, 5287},  {362, 5287},  {2606, 5286}, {2607, 5286},
    {2609, 5286}, {2610, 5286}, {2611, 5288}, {2613, 5288}, {2614, 5288}, {359, 5288},  {360, 5288},
    {370, 5285},  {2698, 5285}, {2699, 5285}, {374, 5285},  {371, 5285},  {372, 5285},  {373, 5285},
    {320, 5281},  {380, 5282},  {60, 5010},   {70, 5075},   {20, 5027},   {2593, 5121}, {2594, 5121},
    {2595, 5121}, {2597, 5122}, {2598, 5122}, {2599, 5122}, {2600, 5122}, {2629, 5125}, {0, 0},
};

// The controls that OnChildActivate disables when the user may not modify the settings.
constexpr int kReadOnlyDisabled[] = {
    311, 312, 313, 314, 315, 316,  320,  327,  331,  332,  333,  341,  342,  343,  344,  345,  346,
    347, 351, 352, 353, 354, 355,  356,  357,  358,  359,  360,  361,  362,  371,  372,  373,  374,
    380, 60,  70,  20,  21,  2594, 2595, 2598, 2599, 2600, 2629, 2607, 2609, 2610, 2611, 2613, 2614,
};

void Mark(HWND hDlg, PropertySheetContext* ctx) {
  MarkSavedSettingModified(hDlg, ctx);
}
// Goes further than Mark: besides marking the saved setting as modified, it tells the sheet that
// there is something to apply. Some handlers use just one of the two steps.
void Changed(HWND hDlg, PropertySheetContext* ctx) {
  Mark(hDlg, ctx);
  NotifySheetChanged(hDlg);
}

void OnInitDialog(HWND hDlg, PropertySheetContext* ctx) {
  KeepContext(hDlg, ctx);
  if (HWND parent = GetParent(hDlg)) ctx->hDialogFont = HFONT(SendMessageW(parent, WM_GETFONT, 0, 0));
  SetDialogFont(hDlg, ctx->hDialogFont);
  SetDialogTextsFromTable(hDlg, kTexts, ctx->hStringModule);
  const bool mkk = IsMkk(ctx);
  // The three black finish buttons and the controls 2698 and 2699 exclude each other: IsMkk
  // decides which set is visible.
  for (int id : {371, 372, 373}) ShowItem(hDlg, id, mkk);
  for (int id : {2698, 2699}) ShowItem(hDlg, id, !mkk);
}

// Refreshes the page from the working DEVMODE at each activation, so values changed elsewhere in
// the meantime show up here.
void OnChildActivate(HWND hDlg, PropertySheetContext* ctx) {
  LoadCcmSettingLists(hDlg, ctx);
  RefreshColorPage(hDlg, ctx, FALSE);
  // The disabling comes after the refresh, so that a control enabled there does not stay usable in
  // a read-only sheet.
  if (ctx->canModify) return;
  for (int id : kReadOnlyDisabled) EnableItem(hDlg, id, false);
}

// Handles the four colour choices; monochrome has its own function. The shared part turns colour
// on and hides the monochrome group, and the branches then store the mode and show the matching
// controls.
void SetColorMode(HWND hDlg, PropertySheetContext* ctx, int id) {
  DriverDevmode* dm = ctx->pdmWorking;
  const bool office = HasCapability(ctx, CAP_OFFICE_DOCUMENT);
  SetI16(dm, settings::OFF_COLOR_ENABLED, 1);
  dm->dm.dmColor = DMCOLOR_COLOR;
  ShowMonochromeGroup(hDlg, false);
  ShowItem(hDlg, IDC_IMG_SAMPLE_UTILITY, true);
  switch (id) {
    case 314:
    case 315:
      // Button 314 stores mode 1 and 315 stores mode 2. The same value goes to
      // IMG_OFF_LAST_COLOR_MODE, which SetMonochrome does not write, so the colour mode chosen
      // last is still recorded there.
      SetI16(dm, settings::OFF_COLOR_MODE, id == 314 ? 1 : 2);
      SetI16(dm, settings::OFF_COLOR_SCREEN, 0);
      SetI16(dm, IMG_OFF_LAST_COLOR_MODE, id == 314 ? 1 : 2);
      ShowColorGroups(hDlg, ctx, false);
      SetPreview(hDlg, ctx, 0, 0, id == 314 ? 221 : 200);
      break;
    case 311:
      SetI16(dm, settings::OFF_COLOR_MODE, 3);
      SetI16(dm, settings::OFF_COLOR_SCREEN, 1);
      SetI16(dm, settings::OFF_MANUAL_COLOR, 0);
      SetI16(dm, IMG_OFF_LAST_COLOR_MODE, 3);
      ShowColorGroups(hDlg, ctx, false);
      // Comes after ShowColorGroups, so that the office capability has the last word on control
      // 327.
      EnableItem(hDlg, 327, office);
      SetPreview(hDlg, ctx, AutomaticLightness(ctx), 0, 200);
      break;
    // Button 312, the manual choice, ends up here: mode 0 with the manual flag set, and the
    // adjustment lists become usable.
    default:
      SetI16(dm, settings::OFF_COLOR_MODE, 0);
      SetI16(dm, settings::OFF_COLOR_SCREEN, 0);
      SetI16(dm, settings::OFF_MANUAL_COLOR, 1);
      SetI16(dm, IMG_OFF_LAST_COLOR_MODE, 0);
      ShowColorGroups(hDlg, ctx, true);
      EnableAdjustmentLists(hDlg, ctx);
      ShowColorPreview(hDlg, ctx);
      break;
  }
  CheckRadioButton(hDlg, 311, 315, id);
  // Runs after the colour fields have been stored and before the change is announced.
  NormalizeBlackFinishFlags(dm);
  Changed(hDlg, ctx);
}

// Stores mode 0, the same number the manual colour choice uses, so OFF_COLOR_ENABLED is what tells
// the two apart.
void SetMonochrome(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  // The conflict fields are reset before the new values are stored, so bits from an earlier check
  // do not linger.
  ctx->conflictCode = TRIGGER_COLOR_MODE;
  ctx->conflictBits1 = 0;
  ctx->conflictBits2 = 0;
  SetI16(dm, settings::OFF_COLOR_ENABLED, 0);
  SetI16(dm, settings::OFF_COLOR_MODE, 0);
  dm->dm.dmColor = DMCOLOR_MONOCHROME;
  ShowMonochromeLayout(hDlg, ctx);
  CheckRadioButton(hDlg, 311, 315, 313);
  Changed(hDlg, ctx);
}

// Flips the density setting, subject to a conflict check. The new value is stored just when the
// check answers CONFLICT_KEEP; with another answer the old one is written back.
void OnColorDensity(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  const int old = GetI16(dm, settings::OFF_COLOR_DENSITY);
  // A nonzero value counts as on and turns to 0; 0 turns to 1.
  const int wanted = old ? 0 : 1;
  ctx->conflictCode = TRIGGER_COLOR_DENSITY;
  const int r = CheckColorDensityConflict(hDlg, ctx, wanted, GetI16(dm, settings::OFF_SUPER_COLOR));
  SetI16(dm, settings::OFF_COLOR_DENSITY, r == CONFLICT_KEEP ? wanted : old);
  // Check box and preview follow the stored value, not the click, so a refused change also puts
  // the box back.
  const int now = GetI16(dm, settings::OFF_COLOR_DENSITY);
  CheckDlgButton(hDlg, 327, now == 1 ? BST_CHECKED : BST_UNCHECKED);
  SetPreview(hDlg, ctx, now ? 20 : 0, 0, 200);
  Changed(hDlg, ctx);
}

void OnAdjustment(HWND hDlg, PropertySheetContext* ctx, int id) {
  DriverDevmode* dm = ctx->pdmWorking;
  // Maps the buttons to stored values: 342 to 1, 344 to 2, 345 to 3, and 341 to 0.
  const int v = id == 342 ? 1 : id == 344 ? 2 : id == 345 ? 3 : 0;
  const bool changed = GetI16(dm, settings::OFF_COLOR_ADJUST) != v;
  SetI16(dm, settings::OFF_COLOR_ADJUST, v);
  CheckRadioButton(hDlg, 341, 345, id);
  EnableAdjustmentLists(hDlg, ctx);
  // Clicking the button that is already active refreshes the radio group and the lists but does
  // not count as a change.
  if (!changed) return;
  ShowColorPreview(hDlg, ctx);
  Changed(hDlg, ctx);
}

void OnCcmSetting(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  const LRESULT at = SendDlgItemMessageW(hDlg, IDC_IMG_CCM_LIST, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL gives -1 when nothing is selected; the stored setting then stays as it is.
  if (at < 0) return;
  // The item data is one running index over both id tables, colours first. With 3 colour settings,
  // index 2 is the last colour entry and index 4 is entry 4 - 3 = 1 of the gamma table, stored
  // with kind 1.
  const int i = int(SendDlgItemMessageW(hDlg, IDC_IMG_CCM_LIST, CB_GETITEMDATA, WPARAM(at), 0));
  const CcmSettingCounts counts = GetCcmSettingCounts();
  int kind = 0, id = 0;
  if (i < counts.colors) {
    id = g_CcmColorSettingIds[i];
  } else if (i - counts.colors < CCM_SETTING_IDS) {
    kind = 1;
    id = g_CcmGammaSettingIds[i - counts.colors];
  }
  const bool changed = GetI16(dm, IMG_OFF_CCM_KIND) != kind || GetI16(dm, IMG_OFF_CCM_ID) != id;
  SetI16(dm, IMG_OFF_CCM_KIND, kind);
  SetI16(dm, IMG_OFF_CCM_ID, id);
  // Tells the sheet about the change but does not mark the saved setting as modified.
  if (changed) NotifySheetChanged(hDlg);
}

void OnBlackFinish(HWND hDlg, PropertySheetContext* ctx, int id) {
  DriverDevmode* dm = ctx->pdmWorking;
  const WORD nibble = id == 371 ? 1 : id == 372 ? 2 : 4;
  // Replaces the low four bits and keeps the others: flags 0x32 with button 373 become 0x30 | 4 =
  // 0x34.
  SetI16(dm, settings::OFF_BLACK_FINISH_FLAGS,
         (GetI16(dm, settings::OFF_BLACK_FINISH_FLAGS) & ~0xF) | nibble);
  CheckRadioButton(hDlg, 371, 373, id);
  SendDlgItemMessageW(hDlg, 374, MBM_SETBITMAP, WPARAM(ctx->hDialogModule), LPARAM(id == 373 ? 293 : 292));
  NormalizeBlackFinishFlags(dm);
  Changed(hDlg, ctx);
}

// The screen choice is the high byte of OFF_DITHER and the dither kind the low byte, so this
// function and OnDitherKind each leave the other's byte alone.
void OnDitherScreen(HWND hDlg, PropertySheetContext* ctx, int id) {
  DriverDevmode* dm = ctx->pdmWorking;
  // Read as WORD, because a stored value such as 0xFE01 is negative as a SHORT and would carry its
  // sign through the shift.
  const WORD v = WORD(GetI16(dm, settings::OFF_DITHER));
  WORD oldHigh = v >> 8;
  // A high byte of 0 means that no screen has been stored, and the resolution decides: above 300
  // dpi it counts as 0xFD, otherwise as 0xFE. At 600 dpi a click on 2600 therefore stores 0xFD but
  // does not report a change.
  if (oldHigh == 0) oldHigh = QualityDpi(ctx) > 300 ? 0xFD : 0xFE;
  const WORD high = id == 2598 ? 0xFE : id == 2599 ? 0xFF : 0xFD;
  SetI16(dm, settings::OFF_DITHER, SHORT((high << 8) | (v & 0xFF)));
  CheckRadioButton(hDlg, 2598, 2600, id);
  if (high != oldHigh) Changed(hDlg, ctx);
}

void OnDitherKind(HWND hDlg, PropertySheetContext* ctx, int id) {
  DriverDevmode* dm = ctx->pdmWorking;
  const WORD v = WORD(GetI16(dm, settings::OFF_DITHER));
  // Button 2595 stores 3 and 2594 stores 1 in the low byte.
  const WORD low = id == 2595 ? 3 : 1;
  SetI16(dm, settings::OFF_DITHER, SHORT((v & 0xFF00) | low));
  CheckRadioButton(hDlg, 2594, 2595, id);
  if ((v & 0xFF) != low) Changed(hDlg, ctx);
}

// With defaultsOnly just the colour group is reset, and only after the model's default density has
// passed the conflict check; otherwise the setting groups are reset without asking.
void ResetGroups(HWND hDlg, PropertySheetContext* ctx, bool defaultsOnly) {
  DriverDevmode* dm = ctx->pdmWorking;
  if (defaultsOnly) {
    const ModelUserDefaults* ud = FindModelUserDefaults(dm->szModelName);
    SHORT density = 0;
    // UD_ColorDensity is a byte offset into the defaults record, hence the step through a BYTE
    // pointer. A model without a record is checked with density 0.
    if (ud) density = *reinterpret_cast<const SHORT*>(reinterpret_cast<const BYTE*>(ud) + UD_ColorDensity);
    ctx->conflictCode = TRIGGER_COLOR_DENSITY;
    // Leaves before a setting has been changed, so a refused reset is not left half done.
    if (CheckColorDensityConflict(hDlg, ctx, density, GetI16(dm, settings::OFF_SUPER_COLOR)) != CONFLICT_KEEP)
      return;
    ResetColorGroup(ctx, 0);
  } else {
    ResetSettingGroups(ctx);
  }
  ColorPageSliders()->monoLightness = 0;
  ColorPageSliders()->monoContrast = 0;
  RefreshColorPage(hDlg, ctx, FALSE);
  // Index 0 stands for no saved setting in use, so there is nothing to mark as modified.
  if (GetI16(dm, OFF_SAVED_SETTING_INDEX) != 0) Mark(hDlg, ctx);
  NotifySheetChanged(hDlg);
}

// Flips one bit of a 16-bit field and keeps the rest: 0x5 with bit 0x2 becomes 0x7 and checks the
// box, and a second click brings back 0x5 and clears it.
void Toggle16(HWND hDlg, PropertySheetContext* ctx, int id, size_t offset, int bit) {
  DriverDevmode* dm = ctx->pdmWorking;
  const int v = GetI16(dm, offset) ^ bit;
  SetI16(dm, offset, v);
  CheckDlgButton(hDlg, id, (v & bit) ? BST_CHECKED : BST_UNCHECKED);
  Changed(hDlg, ctx);
}

// Works in two stages: combo boxes and edit fields come first because they bring their own
// notification codes, and after that just button clicks are let through.
void OnCommand(HWND hDlg, PropertySheetContext* ctx, int id, UINT code) {
  DriverDevmode* dm = ctx->pdmWorking;
  switch (id) {
    case 346:
      if (code == CBN_SELCHANGE) {
        const LRESULT at = SendDlgItemMessageW(hDlg, 346, CB_GETCURSEL, 0, 0);
        // Without a selection the value falls back to 0.
        const int v = at < 0 ? 0 : int(SendDlgItemMessageW(hDlg, 346, CB_GETITEMDATA, WPARAM(at), 0));
        // A combo box can report the selection of the item it already shows, so the value is
        // compared before the sheet is told.
        if (v != GetI16(dm, settings::OFF_COLOR_ADJUST_OPT)) {
          SetI16(dm, settings::OFF_COLOR_ADJUST_OPT, v);
          NotifySheetChanged(hDlg);
        }
      }
      return;
    case IDC_IMG_CCM_LIST:
      if (code == CBN_SELCHANGE) OnCcmSetting(hDlg, ctx);
      return;
    case IDC_SAVED_SETTING_COMBO:
      if (code == CBN_SELCHANGE && ChooseSavedSetting(hDlg, ctx)) RefreshColorPage(hDlg, ctx, TRUE);
      return;
    case 352:
    case 357:
    case 2609:
    case 2613:
      // The edit fields pass on each code, since OnSliderEdit receives it and decides itself.
      OnSliderEdit(hDlg, ctx, id, code);
      return;
  }
  if (code != BN_CLICKED) return;
  switch (id) {
    case 313:
      SetMonochrome(hDlg, ctx);
      return;
    case 311:
    case 312:
    case 314:
    case 315:
      SetColorMode(hDlg, ctx, id);
      return;
    case 327:
      OnColorDensity(hDlg, ctx);
      return;
    case 331:
    case 332:
    case 333: {
      // The stored value is the distance from the first button, so 331 gives 0 and 333 gives 2.
      // The three ids have to stay consecutive.
      const bool changed = GetI16(dm, settings::OFF_HALFTONE) != id - 331;
      SetI16(dm, settings::OFF_HALFTONE, id - 331);
      CheckRadioButton(hDlg, 331, 333, id);
      NormalizeBlackFinishFlags(dm);
      if (changed) Changed(hDlg, ctx);
      return;
    }
    case 341:
    case 342:
    case 344:
    case 345:
      OnAdjustment(hDlg, ctx, id);
      return;
    case 371:
    case 372:
    case 373:
      OnBlackFinish(hDlg, ctx, id);
      return;
    case 2594:
    case 2595:
      OnDitherKind(hDlg, ctx, id);
      return;
    case 2598:
    case 2599:
    case 2600:
      OnDitherScreen(hDlg, ctx, id);
      return;
    case 2629:
      Toggle16(hDlg, ctx, id, settings::OFF_FCOLOR, 0x2);
      return;
    case 316:
      Toggle16(hDlg, ctx, id, IMG_OFF_QUIBEL_TABLES, 0x1);
      return;
    case 1224:
      Toggle16(hDlg, ctx, id, settings::OFF_OVERPRINT, 0x1);
      return;
    case 20:
      ResetGroups(hDlg, ctx, true);
      return;
    case 21:
      ResetGroups(hDlg, ctx, false);
      return;
    case IDC_SAVED_SETTING_SAVE:
      SaveCurrentSetting(hDlg, ctx);
      return;
    case IDC_SAVED_SETTING_DELETE:
      DeleteSavedSetting(hDlg, ctx);
      return;
    case IDC_IMG_SAMPLE_UTILITY:
      StartColorSampleUtility(hDlg, ctx);
      return;
    case 50:
      if (ctx->helpFile[0]) HtmlHelpW(hDlg, ctx->helpFile, HH_HELP_CONTEXT, kPageHelpTopic);
      return;
  }
}

INT_PTR OnNotify(HWND hDlg, PropertySheetContext* ctx, const NMHDR* hdr) {
  switch (hdr->code) {
    case PSN_HELP:
      if (ctx->helpFile[0]) HtmlHelpW(hDlg, ctx->helpFile, HH_HELP_CONTEXT, kPageHelpTopic);
      return TRUE;
    case PSN_APPLY:
      // The flag is set before the sheet is applied; PSN_RESET clears it again.
      ctx->sheetFlags |= SHEET_APPLIED;
      ApplyPropertySheet(ctx, TRUE);
      SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, PSNRET_NOERROR);
      return TRUE;
    case PSN_RESET:
      ctx->sheetFlags &= ~WORD(SHEET_APPLIED);
      return FALSE;
    case PSN_KILLACTIVE:
      // A result of FALSE allows the page to lose the activation.
      SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, FALSE);
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR CALLBACK ImageDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    PropertySheetContext* ctx = PageInitContext(lParam);
    if (!ctx) return FALSE;
    OnInitDialog(hDlg, ctx);
    return TRUE;
  }
  PropertySheetContext* ctx = ContextOf(hDlg);
  // The handlers below use the working DEVMODE without testing it, so messages that arrive before
  // it exists stop here.
  if (!ctx || !ctx->pdmWorking) return FALSE;
  switch (msg) {
    case WM_CHILDACTIVATE:
      OnChildActivate(hDlg, ctx);
      // Returning FALSE leaves the message to the default handling as well.
      return FALSE;
    case WM_NOTIFY:
      return lParam ? OnNotify(hDlg, ctx, reinterpret_cast<const NMHDR*>(lParam)) : FALSE;
    case WM_HELP: {
      auto* info = reinterpret_cast<const HELPINFO*>(lParam);
      if (info && GetDlgCtrlID(HWND(info->hItemHandle)) != 60)
        ShowContextHelpPopup(HWND(info->hItemHandle), kHelp);
      return TRUE;
    }
    case WM_CONTEXTMENU:
      if (GetDlgCtrlID(HWND(wParam)) != 60) ShowContextHelpPopup(HWND(wParam), kHelp);
      return TRUE;
    case WM_NCPAINT:
      // Paints what is still pending before the preview is asked to realise its palette.
      UpdateWindow(hDlg);
      SendDlgItemMessageW(hDlg, IDC_IMG_PREVIEW, WM_QUERYNEWPALETTE, 0, 0);
      return FALSE;
    case WM_QUERYNEWPALETTE:
      SendDlgItemMessageW(hDlg, IDC_IMG_PREVIEW, WM_QUERYNEWPALETTE, 0, 0);
      return FALSE;
    case WM_HSCROLL:
      // lParam names the slider that moved, and wParam carries the scroll code and position.
      OnSliderScroll(hDlg, ctx, HWND(lParam), wParam);
      return TRUE;
    case WM_COMMAND:
      OnCommand(hDlg, ctx, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
  }
  return FALSE;
}
