// The job options page's commands: each control writes the working DEVMODE
// at once (copies and scale wait for the page to be left).
#include "driverdata/capability_file.h"
#include "driverdata/common_tables.h"
#include "driverdata/devmode.h"
#include "driverdata/model_cache.h"
#include "driverdata/model_lookups.h"
#include "driverdata/user_default_offsets.h"
#include "platform/commctrl.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/advanced_page.h"
#include "ui_pages/dialog_helpers.h"
#include "ui_pages/font_subst.h"
#include "ui_pages/job_options.h"
#include "ui_pages/job_options_controls.h"
#include "ui_pages/job_options_handlers.h"
#include "ui_pages/job_type_dialog.h"
#include "ui_pages/overlay_dialogs.h"
#include "ui_pages/saved_settings.h"
#include "ui_pages/setting_conflict.h"
#include "ui_pages/setting_groups.h"
#include "ui_pages/watermark_dialog.h"

using namespace jobopts;
using settings::GetI16;
using settings::GetI32;
using settings::SetI16;
using settings::SetI32;

namespace {

constexpr int kTemplateOverlay = 1300;
constexpr int kTemplateFont = 1600;

// One static copy serves the whole module. JobOptionJobTypeGuards hands out its address, so a
// caller there can change these flags between two clicks handled here.
JobTypeGuards g_guards;
// TRUE while the scale field holds the focus. OnScaleEdit uses it to tell the user's typing from
// text the page sets itself.
BOOL g_scaleFocused;

void Mark(HWND hDlg, PropertySheetContext* ctx) {
  MarkSavedSettingModified(hDlg, ctx);
}
// Paper-side changes mark only while the setting tracks the paper.
void MarkPaperSide(HWND hDlg, PropertySheetContext* ctx) {
  if (SettingTracksPaper(ctx)) MarkSavedSettingModified(hDlg, ctx);
}

// The context travels as the dialog's LPARAM, so the dialog procedure works on the same ctx and
// working DEVMODE as the page. Callers compare the result with IDOK and take anything else as a
// cancel.
INT_PTR RunDialog(HWND hDlg, PropertySheetContext* ctx, int templateId, DLGPROC proc) {
  return ShowLocalizedDialog(ctx->hDriverModule, ctx->hDialogModule, WORD(templateId), hDlg, proc,
                             LPARAM(ctx));
}

// Does not mark or notify by itself: OnJobOptionCommand does both after its switch.
void OnQuality(HWND hDlg, PropertySheetContext* ctx, int id) {
  DriverDevmode* dm = ctx->pdmWorking;
  const int q = QualityOfRadio(id);
  // Covers the radios of all three quality groups. CheckRadioButton would not do here: its range
  // from 212 to 237 would also clear the job type and orientation buttons that lie between.
  for (int r : {212, 213, 214, 215, 216, 217, 218, 236, 237})
    CheckDlgButton(hDlg, r, r == id ? BST_CHECKED : BST_UNCHECKED);
  const int dflt = GetModelDefaultQuality(&ctx->modelCaps);
  // The field takes one of two forms: the negative quality index when the model's default is
  // negative, otherwise a resolution in dpi. The index is also kept in JO_UI_QUALITY so that
  // ShownQualityIndex can get back, say, -2 from a stored 600.
  dm->dm.dmPrintQuality = SHORT(dflt < 0 ? q : GetQualityDpi(&ctx->modelCaps, q));
  SetI16(dm, JO_UI_QUALITY, q);
  SetQualityPicture(hDlg, ctx, q);
}

// Type 0 disables button 225, and type 1 hides and disables collate. ShowJobType applies the same
// rules when the page is filled, so the two must stay in step.
void ShowHeldJobControls(HWND hDlg, int type) {
  EnableControl(hDlg, 225, type != 0);
  ShowControl(hDlg, IDC_JOB_COLLATE, type != 1);
  EnableControl(hDlg, IDC_JOB_COLLATE, type != 1);
}

// Stores the new type, may ask for details in a dialog, and puts the old type and option back if
// that dialog is cancelled.
void OnJobType(HWND hDlg, PropertySheetContext* ctx, int id) {
  DriverDevmode* dm = ctx->pdmWorking;
  const int oldType = GetI16(dm, JO_JOB_TYPE);
  const DWORD oldOption = DWORD(GetI32(dm, JO_JOB_TYPE_OPTION));
  // The variant bit is dropped first and set again only for 224, since 223 and 224 share type 2
  // and differ by that bit alone. The other option bits are kept.
  DWORD option = oldOption & ~DWORD(JOB_TYPE_VARIANT);
  int type = 0;
  if (id == 222) type = 1;
  if (id == 223 || id == 224) type = 2;
  if (id == 224) option |= JOB_TYPE_VARIANT;
  // Stored before the dialog opens, because the dialog gets the same ctx and so sees the new type
  // in the working DEVMODE.
  SetI16(dm, JO_JOB_TYPE, type);
  SetI32(dm, JO_JOB_TYPE_OPTION, LONG(option));
  if (id == 221) {
    // Choosing 221 ends the effect of an earlier cancel, so the next click on 222 to 224 may open
    // the dialog again.
    g_guards.cancelled = FALSE;
    ShowHeldJobControls(hDlg, 0);
    Mark(hDlg, ctx);
    NotifySheetChanged(hDlg);
    return;
  }
  // The dialog opens only while JOB_TYPE_NO_PIN is set in the option. The open flag stops a click
  // that arrives while it is showing from opening a second one.
  if (!g_guards.open && !g_guards.cancelled && (option & JOB_TYPE_NO_PIN)) {
    g_guards.open = TRUE;
    const INT_PTR r = RunDialog(hDlg, ctx, IDD_JOB_TYPE, JobTypeDlgProc);
    g_guards.open = FALSE;
    if (r != IDOK) {
      SetI16(dm, JO_JOB_TYPE, oldType);
      SetI32(dm, JO_JOB_TYPE_OPTION, LONG(oldOption));
      // Set before SetFocus below, because a radio button can report a click when it takes the
      // focus. That click comes back to this handler and must not reopen the dialog for a held
      // type.
      g_guards.cancelled = TRUE;
      // The radio shows the type that was put back.
      int radio = 221;
      if (oldType == 1) radio = 222;
      if (oldType == 2) radio = (oldOption & JOB_TYPE_VARIANT) ? 224 : 223;
      CheckRadioButton(hDlg, 221, 224, radio);
      SetFocus(GetDlgItem(hDlg, radio));
      ShowHeldJobControls(hDlg, oldType);
      NotifySheetChanged(hDlg);
      return;
    }
  }
  ShowHeldJobControls(hDlg, type);
  Mark(hDlg, ctx);
  NotifySheetChanged(hDlg);
}

// The paper printed on and whether its turn belongs in the high nibble.
bool TurnsInHighNibble(const PropertySheetContext* ctx) {
  const DriverDevmode* dm = ctx->pdmWorking;
  // Bit 0 of dwFitFlags decides which size counts: the output paper when fitting, otherwise the
  // document paper. The custom-size test below reads its flag from the matching place, bit 0x10 or
  // UDfUserDefPaper.
  const bool fitting = (dm->dwFitFlags & 0x1) != 0;
  const int paper = fitting ? dm->dwOutputPaper : dm->dm.dmPaperSize;
  int kind;
  if (paper >= 356 || paper == PAPER_ID_CUSTOM || paper == PAPER_ID_CUSTOM_2 || paper == PAPER_ID_CUSTOM_3) {
    const bool envelope = fitting ? (dm->dwFitFlags & 0x10) != 0 : dm->UDfUserDefPaper != 0;
    // Custom sizes are not looked up in the paper table, so a kind is made up for them. 7 contains
    // bit 0x2 and gives the high nibble, 1 does not and gives the low one.
    kind = envelope ? 7 : 1;
  } else {
    const bool finisher = (dm->DeviceOption & DEVICE_OPTION_FINISHER) != 0;
    const PaperRecord* rec =
        PaperRecordAtRow(&ctx->modelCaps, FindPaperIndex(&ctx->modelCaps, paper, finisher));
    // A paper without a record gets kind 0 and therefore the low nibble.
    kind = rec ? rec->wFlags : 0;
  }
  return (kind & 0x2) != 0;
}

void OnOrientation(HWND hDlg, PropertySheetContext* ctx, int id) {
  DriverDevmode* dm = ctx->pdmWorking;
  const SHORT want = id == 232 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  // A click on the orientation already set ends here, so it neither marks the saved setting nor
  // enables Apply.
  if (dm->dm.dmOrientation == want) return;
  CheckRadioButton(hDlg, 231, 232, id);
  dm->dm.dmOrientation = want;
  // Codes 2 and 3 are a portrait and landscape pair and follow the new orientation, for example 2
  // becomes 3 on a change to landscape. Codes below 2 are left as they are.
  if (GetI16(dm, JO_ORIENTATION_CODE) >= 2)
    SetI16(dm, JO_ORIENTATION_CODE, want == DMORIENT_LANDSCAPE ? 3 : 2);
  SetOrientationPicture(hDlg, ctx);
  MarkPaperSide(hDlg, ctx);
  NotifySheetChanged(hDlg);
}

void OnLandscapeTurn(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  // Box 233 is checked for direction 0, the reverse of box 234, which is checked for a nonzero
  // value.
  const int direction = GetI16(dm, JO_LAND_DIRECTION) ? 0 : 1;
  SetI16(dm, JO_LAND_DIRECTION, direction);
  CheckDlgButton(hDlg, 233, direction == 0 ? BST_CHECKED : BST_UNCHECKED);
  int turn = GetI16(dm, JO_TURN_FLAGS);
  // Only one nibble is replaced, so the turn kept for the other kind of paper survives. With flags
  // 0x01 and direction 1, the high nibble case gives 0x11; with direction 0 the low nibble case
  // gives 0x00.
  if (TurnsInHighNibble(ctx))
    turn = (turn & ~0xF0) | ((direction & 0xF) << 4);
  else
    turn = (turn & ~0x0F) | (direction & 0xF);
  SetI16(dm, JO_TURN_FLAGS, turn);
  SetOrientationPicture(hDlg, ctx);
  MarkPaperSide(hDlg, ctx);
  NotifySheetChanged(hDlg);
}

void OnPortDirect(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  const int v = GetI16(dm, JO_PORT_DIRECT) ? 0 : 1;
  SetI16(dm, JO_PORT_DIRECT, v);
  CheckDlgButton(hDlg, 234, v ? BST_CHECKED : BST_UNCHECKED);
  SetOrientationPicture(hDlg, ctx);
  MarkPaperSide(hDlg, ctx);
  NotifySheetChanged(hDlg);
}

// Returns -1 when nothing is selected, since 0 is a valid item value.
int SelectedData(HWND hDlg, int listId) {
  const LRESULT at = SendDlgItemMessageW(hDlg, listId, CB_GETCURSEL, 0, 0);
  if (at < 0) return -1;
  return int(SendDlgItemMessageW(hDlg, listId, CB_GETITEMDATA, WPARAM(at), 0));
}

// Falls back to the first row when no item carries the value, so a list with items does not end up
// without a selection.
void SelectByData(HWND hDlg, int listId, DWORD data) {
  const LRESULT n = SendDlgItemMessageW(hDlg, listId, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    if (DWORD(SendDlgItemMessageW(hDlg, listId, CB_GETITEMDATA, WPARAM(i), 0)) == data) {
      SendDlgItemMessageW(hDlg, listId, CB_SETCURSEL, WPARAM(i), 0);
      return;
    }
  }
  SendDlgItemMessageW(hDlg, listId, CB_SETCURSEL, 0, 0);
}

// Tests a proposed output bin and finishing together with the rest of the working DEVMODE. The
// proposed values come in as arguments, so callers can store them only after CONFLICT_KEEP.
int CheckCombination(HWND hDlg, PropertySheetContext* ctx, int trigger, int value, int outputBin,
                     DWORD finishing) {
  const DriverDevmode* dm = ctx->pdmWorking;
  // The code names the control that caused the check and its new value. It is set before the check
  // because the check receives ctx.
  ctx->conflictCode = MakeConflictCode(trigger, value);
  const int paperRow = GetConflictPaperRow(ctx, dm->dm.dmPaperSize, dm->dwOutputPaper);
  // Finishing modes other than 1 and 2 are passed on as layout 0.
  int layout = 0;
  if (dm->UDdwFinishingMode == 1) layout = 1;
  if (dm->UDdwFinishingMode == 2) layout = 2;
  return CheckSettingConflict(hDlg, ctx, paperRow, dm->dm.dmDefaultSource, dm->wMediaType, dm->dm.dmDuplex,
                              outputBin, layout, dm->DeviceOption, dm->wPaperCheckFlags, finishing);
}

void OnOutputBin(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  const int bin = SelectedData(hDlg, IDC_JOB_OUTPUT_BIN);
  if (bin < 0) return;
  const DWORD finishing = DWORD(GetI32(dm, JO_FINISHING));
  if (CheckCombination(hDlg, ctx, TRIGGER_OUTPUT_BIN, bin, bin, finishing) == CONFLICT_KEEP) {
    SetI16(dm, JO_OUTPUT_BIN, bin);
    Mark(hDlg, ctx);
    // The finishing is read again from the DEVMODE instead of reusing the copy taken before the
    // check, so the list shows what is stored now.
    SelectByData(hDlg, IDC_JOB_FINISHING, DWORD(GetI32(dm, JO_FINISHING)));
  } else {
    // Refused, so the list returns to the stored bin. Clearing 0x10 turns the bin value into its
    // row: 17 becomes row 1 and 18 row 2, while 0 and 1 stay. This relies on the item order in
    // FillOutputBinList.
    SendDlgItemMessageW(hDlg, IDC_JOB_OUTPUT_BIN, CB_SETCURSEL, WPARAM(GetI16(dm, JO_OUTPUT_BIN) & ~0x10), 0);
  }
  UpdatePagePreview(hDlg, ctx);
  UpdateSettingsSummary(hDlg, ctx, SUMMARY_PAPER | SUMMARY_QUALITY | SUMMARY_COLOR);
  NotifySheetChanged(hDlg);
}

void OnFinishing(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  const LRESULT at = SendDlgItemMessageW(hDlg, IDC_JOB_FINISHING, CB_GETCURSEL, 0, 0);
  if (at < 0) return;
  const DWORD data = DWORD(SendDlgItemMessageW(hDlg, IDC_JOB_FINISHING, CB_GETITEMDATA, WPARAM(at), 0));
  // The conflict code carries the row number, while the finishing argument carries the item's flag
  // bits.
  if (CheckCombination(hDlg, ctx, TRIGGER_FINISHING, int(at), GetI16(dm, JO_OUTPUT_BIN), data) !=
      CONFLICT_KEEP) {
    SelectByData(hDlg, IDC_JOB_FINISHING, DWORD(GetI32(dm, JO_FINISHING)));
  } else {
    SetI32(dm, JO_FINISHING, LONG(data));
    Mark(hDlg, ctx);
    FillOutputBinList(hDlg, ctx);
    FillLayoutList(hDlg, ctx);
    // Must follow the store of the new finishing and come before FillDuplexList. That list leaves
    // out the duplex turn that clashes with the punch, so a dmDuplex not yet moved would find no
    // row to select.
    FollowPunchEdge(dm, data);
    FillDuplexList(hDlg, ctx);
  }
  UpdatePagePreview(hDlg, ctx);
  UpdateSettingsSummary(hDlg, ctx, SUMMARY_PAPER | SUMMARY_QUALITY | SUMMARY_COLOR);
  NotifySheetChanged(hDlg);
}

void SetScaleTo100(HWND hDlg, DriverDevmode* dm) {
  dm->dm.dmScale = 100;
  SetDlgItemInt(hDlg, IDC_JOB_SCALE, 100, FALSE);
}

void OnNoScaling(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  bool scaling;
  // The state has two homes. With JO_IGNORE_AP_SCALE set, JO_NO_SCALING decides and DM_SCALE is
  // made to agree; otherwise DM_SCALE alone is toggled. ShowScaling reads it by the same rule.
  if (GetI16(dm, JO_IGNORE_AP_SCALE)) {
    const int off = GetI16(dm, JO_NO_SCALING) ? 0 : 1;
    SetI16(dm, JO_NO_SCALING, off);
    if (off) {
      dm->dm.dmFields &= ~DWORD(DM_SCALE);
      // Turning scaling off resets the value to 100. Turning it on again starts from there, as the
      // earlier percentage is not kept.
      SetScaleTo100(hDlg, dm);
    } else {
      dm->dm.dmFields |= DM_SCALE;
    }
    scaling = off == 0;
  } else {
    dm->dm.dmFields ^= DM_SCALE;
    scaling = (dm->dm.dmFields & DM_SCALE) != 0;
    if (!scaling) SetScaleTo100(hDlg, dm);
  }
  EnableControl(hDlg, IDC_JOB_SCALE, scaling);
  EnableControl(hDlg, IDC_JOB_SCALE_SPIN, scaling);
  CheckDlgButton(hDlg, IDC_JOB_NO_SCALING, scaling ? BST_UNCHECKED : BST_CHECKED);
  MarkPaperSide(hDlg, ctx);
  NotifySheetChanged(hDlg);
}

void OnSuperColor(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  const int old = GetI16(dm, JO_SUPER_COLOR);
  const int wanted = old == 1 ? 0 : 1;
  ctx->conflictCode = TRIGGER_SUPER_COLOR;
  // The wanted value is in the DEVMODE only while the check runs. The old one is put back
  // afterwards, and the new one is stored for good only on CONFLICT_KEEP.
  SetI16(dm, JO_SUPER_COLOR, wanted);
  const int r = CheckColorDensityConflict(hDlg, ctx, GetI16(dm, JO_COLOR_DENSITY), wanted);
  SetI16(dm, JO_SUPER_COLOR, old);
  if (r == CONFLICT_KEEP) SetI16(dm, JO_SUPER_COLOR, wanted);
  CheckDlgButton(hDlg, 382, GetI16(dm, JO_SUPER_COLOR) == 1 ? BST_CHECKED : BST_UNCHECKED);
}

void OnFontMode(HWND hDlg, PropertySheetContext* ctx, int id) {
  DriverDevmode* dm = ctx->pdmWorking;
  if (id == 2689) {
    SetI16(dm, JO_FONT_MODE, 0);
    // Font mode 0 takes its print mode from the seed, reduced to 0 or 1, whereas 2690 forces print
    // mode 1.
    SetI16(dm, JO_PRINT_MODE, GetI16(dm, JO_PRINT_MODE_SEED) ? 1 : 0);
  } else {
    SetI16(dm, JO_FONT_MODE, 1);
    SetI16(dm, JO_PRINT_MODE, 1);
  }
  CheckRadioButton(hDlg, 2689, 2690, id);
  // Comes after the print mode is stored, because EffectiveHbrMode reads it.
  SetI16(dm, JO_HBR_EFFECTIVE, EffectiveHbrMode(ctx));
  const int choice = GetI16(dm, JO_FONT_MODE);
  EnableControl(hDlg, 441, choice != 1 && choice != 3);
}

void OnTonerSave(HWND hDlg, PropertySheetContext* ctx, int id) {
  DriverDevmode* dm = ctx->pdmWorking;
  const int old = GetI16(dm, JO_TONER_SAVE);
  // Box 219 toggles between 0 and 1, so from 2 it goes to 0. The radios give the value directly:
  // 2573 - 2571 is 2. Box and radios are then both set from it.
  const int v = id == 219 ? (old == 0 ? 1 : 0) : id - 2571;
  SetI16(dm, JO_TONER_SAVE, v);
  CheckDlgButton(hDlg, 219, v ? BST_CHECKED : BST_UNCHECKED);
  CheckRadioButton(hDlg, 2571, 2573, 2571 + v);
  if (v != old) Mark(hDlg, ctx);
  NotifySheetChanged(hDlg);
}

void OnDefaults(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  // Both checks come before any setting is reset here, so a refusal of either one leaves the
  // page's values in place.
  if (CheckCombination(hDlg, ctx, TRIGGER_OUTPUT_BIN, 0, 0, 0) != CONFLICT_KEEP) return;
  const ModelUserDefaults* ud = FindModelUserDefaults(dm->szModelName);
  SHORT superDefault = 0;
  // UD_SuperColor is an offset in bytes, hence the cast to BYTE before it is added. A model
  // without a defaults record uses 0.
  if (ud) superDefault = *reinterpret_cast<const SHORT*>(reinterpret_cast<const BYTE*>(ud) + UD_SuperColor);
  ctx->conflictCode = TRIGGER_SUPER_COLOR;
  if (CheckColorDensityConflict(hDlg, ctx, GetI16(dm, JO_COLOR_DENSITY), superDefault) != CONFLICT_KEEP)
    return;
  if (GetI16(dm, OFF_SAVED_SETTING_INDEX) != 0) Mark(hDlg, ctx);
  ResetJobGroup(ctx, 0);
  RefreshJobOptionPage(hDlg, ctx);
  NotifySheetChanged(hDlg);
}

void OnCopiesEdit(HWND hDlg, PropertySheetContext* ctx, UINT code) {
  // Detaches the input method from the field so that digits are typed directly.
  if (code == EN_SETFOCUS) ImmAssociateContext(GetDlgItem(hDlg, IDC_JOB_COPIES), nullptr);
  if (code != EN_CHANGE && code != EN_UPDATE) return;
  const UINT v = GetDlgItemInt(hDlg, IDC_JOB_COPIES, nullptr, FALSE);
  if (code == EN_UPDATE) NotifySheetChanged(hDlg);
  // Only compares; dmCopies is not written here. When the page fills the field from dmCopies the
  // two are equal, so a refresh does not mark the setting. An empty field reads as 0.
  if (SHORT(v) != ctx->pdmWorking->dm.dmCopies) Mark(hDlg, ctx);
}

void OnScaleEdit(HWND hDlg, PropertySheetContext* ctx, UINT code) {
  if (code == EN_SETFOCUS) {
    ImmAssociateContext(GetDlgItem(hDlg, IDC_JOB_SCALE), nullptr);
    g_scaleFocused = TRUE;
  } else if (code == EN_KILLFOCUS) {
    g_scaleFocused = FALSE;
  } else if (code == EN_UPDATE && g_scaleFocused) {
    // Reached only while the field has the focus, so the text written by SetScaleTo100 or a
    // refresh from elsewhere does not count as an edit.
    const UINT v = GetDlgItemInt(hDlg, IDC_JOB_SCALE, nullptr, FALSE);
    if (SHORT(v) != ctx->pdmWorking->dm.dmScale) {
      Mark(hDlg, ctx);
      NotifySheetChanged(hDlg);
    }
  }
}

void OpenDialog(HWND hDlg, PropertySheetContext* ctx, int templateId, DLGPROC proc) {
  if (RunDialog(hDlg, ctx, templateId, proc) != IDOK) return;
  Mark(hDlg, ctx);
  NotifySheetChanged(hDlg);
}

}  // namespace

// A punch on one edge moves the binding and the duplex turn to that edge.
void jobopts::FollowPunchEdge(DriverDevmode* dm, DWORD punch) {
  const int binding = GetI16(dm, JO_BINDING_POSITION);
  // The left group wins when both groups are present, which matches the choice FillDuplexList
  // makes.
  if (punch & PUNCH_LEFT_GROUP) {
    // Positions 18 to 20 become 17, and the N-up band follows. A value outside 17 to 20 is not
    // touched in either branch.
    if (binding >= 18 && binding <= 20) {
      SetI16(dm, JO_BINDING_POSITION, 17);
      SetI16(dm, JO_BAND_AREA_NUP, 17);
    }
    // Only the turn that clashes with the punch is swapped, so one-sided printing stays one-sided.
    if (dm->dm.dmDuplex == DMDUP_HORIZONTAL) dm->dm.dmDuplex = DMDUP_VERTICAL;
  } else if (punch & PUNCH_TOP_GROUP) {
    if (binding == 17 || binding == 19 || binding == 20) {
      SetI16(dm, JO_BINDING_POSITION, 18);
      SetI16(dm, JO_BAND_AREA_NUP, 18);
    }
    if (dm->dm.dmDuplex == DMDUP_VERTICAL) dm->dm.dmDuplex = DMDUP_HORIZONTAL;
  }
}

JobTypeGuards* JobOptionJobTypeGuards() {
  return &g_guards;
}

// Returns TRUE when the library was loaded and has the entry point. The result of the call itself
// is not passed on.
BOOL RunJobInfoSettings(HWND hDlg, PropertySheetContext* ctx) {
  typedef BOOL(WINAPI * PFN_JobInfoWMK_SettingW)(HWND, LPCWSTR);
  WCHAR path[MAX_PATH] = {};
  if (!GetJobInfoWmkPath(ctx->hPrinter, ctx->pdmWorking->szModelName, path, MAX_PATH) || !path[0])
    return FALSE;
  WCHAR name[256] = {};
  DWORD needed = 0;
  // The first call only asks for the size. If it or the second call fails, name stays empty and
  // the library function is still called with it.
  GetPrinterW(ctx->hPrinter, 1, nullptr, 0, &needed);
  if (needed > 0) {
    // GPTR gives fixed, zeroed memory, so the handle can be used directly as a pointer.
    HGLOBAL h = GlobalAlloc(GPTR, needed);
    auto* info = static_cast<PRINTER_INFO_1W*>(h);
    if (info && GetPrinterW(ctx->hPrinter, 1, reinterpret_cast<LPBYTE>(info), needed, &needed) && info->pName)
      CopyBoundedText(name, info->pName, 256);
    if (h) GlobalFree(h);
  }
  HMODULE lib = IsolationAwareLoadLibraryW(path);
  if (!lib) return FALSE;
  auto fn = reinterpret_cast<PFN_JobInfoWMK_SettingW>(GetProcAddress(lib, "JobInfoWMK_SettingW"));
  if (fn) fn(hDlg, name);
  // The library is unloaded as soon as the call returns, so nothing from it may be kept or used
  // after this point.
  FreeLibrary(lib);
  return fn != nullptr;
}

void OnJobOptionCommand(HWND hDlg, PropertySheetContext* ctx, int id, UINT code) {
  DriverDevmode* dm = ctx->pdmWorking;
  switch (id) {
    case IDC_JOB_COPIES:
      OnCopiesEdit(hDlg, ctx, code);
      return;
    case IDC_JOB_SCALE:
      OnScaleEdit(hDlg, ctx, code);
      return;
    case IDC_JOB_OUTPUT_BIN:
      if (code == CBN_SELCHANGE) OnOutputBin(hDlg, ctx);
      return;
    case IDC_JOB_FINISHING:
      if (code == CBN_SELCHANGE) OnFinishing(hDlg, ctx);
      return;
    default:
      break;
  }
  // Edit fields and lists have returned by now, each with its own notification codes. What is left
  // are buttons, which react to a click only.
  if (code != BN_CLICKED) return;
  switch (id) {
    case 212:
    case 213:
    case 214:
    case 215:
    case 216:
    case 217:
    case 218:
    case 236:
    case 237:
      OnQuality(hDlg, ctx, id);
      break;
    case 221:
    case 222:
    case 223:
    case 224:
      OnJobType(hDlg, ctx, id);
      return;
    case 225:
      // Opens the details for the current type without touching the guards. A cancel changes
      // nothing here.
      if (RunDialog(hDlg, ctx, IDD_JOB_TYPE, JobTypeDlgProc) == IDOK) {
        Mark(hDlg, ctx);
        NotifySheetChanged(hDlg);
      }
      return;
    case IDC_JOB_COLLATE:
      SetI16(dm, JO_COLLATE, GetI16(dm, JO_COLLATE) ? 0 : 1);
      ApplyCollate(dm, GetI16(dm, JO_COLLATE));
      CheckDlgButton(hDlg, IDC_JOB_COLLATE, GetI16(dm, JO_COLLATE) ? BST_CHECKED : BST_UNCHECKED);
      break;
    case 231:
    case 232:
      OnOrientation(hDlg, ctx, id);
      return;
    case 233:
      OnLandscapeTurn(hDlg, ctx);
      return;
    case 234:
      OnPortDirect(hDlg, ctx);
      return;
    case IDC_JOB_NO_SCALING:
      OnNoScaling(hDlg, ctx);
      return;
    case 219:
    case 2571:
    case 2572:
    case 2573:
      OnTonerSave(hDlg, ctx, id);
      return;
    case 265:
      SetI16(dm, JO_BLANK_SKIP, GetI16(dm, JO_BLANK_SKIP) ? 0 : 1);
      CheckDlgButton(hDlg, 265, GetI16(dm, JO_BLANK_SKIP) ? BST_CHECKED : BST_UNCHECKED);
      break;
    case 382:
      OnSuperColor(hDlg, ctx);
      break;
    case 2689:
    case 2690:
      OnFontMode(hDlg, ctx, id);
      break;
    case 260:
      OpenDialog(hDlg, ctx, IDD_WATERMARK_LIST, WatermarkDlg);
      return;
    case 261:
      OpenDialog(hDlg, ctx, kTemplateOverlay, OverlayDlgProc);
      return;
    case 262:
      OpenDialog(hDlg, ctx, IDD_ADVANCED, AdvancedDlgProc);
      return;
    case 441:
      OpenDialog(hDlg, ctx, kTemplateFont, FontDlgProc);
      return;
    case IDC_JOB_JOB_INFO:
      RunJobInfoSettings(hDlg, ctx);
      return;
    case 20:
      OnDefaults(hDlg, ctx);
      return;
    default:
      return;
  }
  // Only the cases that end in break arrive here, to be marked and announced once. Handlers that
  // return do this themselves, often under a condition, so a new case must pick one of the two
  // ways.
  Mark(hDlg, ctx);
  NotifySheetChanged(hDlg);
}
