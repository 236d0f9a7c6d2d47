// The device options page: its dialog procedure and the consequences of
// each installed option on the working DEVMODE.
#include "ui_pages/device_options.h"

#include "driverdata/devmode.h"
#include "driverdata/model_record.h"
#include "driverdata/spooler_info.h"
#include "platform/commctrl.h"
#include "ui_core/installed_options.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/about_dialog.h"
#include "ui_pages/dialog_helpers.h"
#include "ui_pages/environment_dialog.h"
#include "ui_pages/font_subst.h"
#include "ui_pages/mem_bitmap.h"
#include "ui_pages/pages.h"
#include "ui_pages/paper_lists.h"
#include "ui_pages/saved_settings.h"

namespace {

constexpr int kJobTypeList = 2557;
constexpr int kJobTypeLabel = 2556;
constexpr int kJobTypeOptions = 225;
constexpr int kBinFinisher1 = 17;
constexpr int kBinFinisher2 = 18;
constexpr int kTemplateEnvironment = 1700;
constexpr int kTemplateFontSubst = 1600;
constexpr int kTemplateAbout = 1800;
constexpr DWORD kHelpTopic = 5312;
// The window manager draws vertical scroll bars this wide.
constexpr int kScrollBarWidth = 16;

// What the page keeps while it is open (in the window's user data; the
// dialog's own user data holds the sheet's context).
struct DeviceOptionState {
  // Looked up once from the model id; the tray edit, the spin control and the network import all
  // keep to it.
  TrayCountRange range;
  // Text kept for GuardNumericEdit between notifications.
  WCHAR savedText[GUARD_SAVED_CCH];
  HMODULE networkLibrary;
  // Remembers the attempt, not its success, so a library that fails to load is not searched for
  // again each time the page is activated.
  BOOL libraryTried;
};

constexpr ControlTextEntry kTexts[] = {
    {2801, 10000}, {410, 7801},  {411, 7802},  {2749, 4000}, {2750, 4001}, {414, 7807}, {415, 7804},
    {416, 7805},   {417, 7803},  {430, 10001}, {650, 10003}, {432, 10002}, {140, 9601}, {142, 9602},
    {143, 9603},   {440, 11003}, {441, 11004}, {442, 7700},  {-1, 0},
};
// Control id and help topic, closed by a zero row, which the lookup relies on.
constexpr HelpTableEntry kHelp[] = {
    {410, 5300}, {411, 5301}, {412, 5301}, {413, 5301}, {2749, 5301}, {2750, 5301}, {414, 5302},
    {415, 5303}, {416, 5304}, {417, 5305}, {430, 5308}, {431, 5308},  {432, 5307},  {650, 5046},
    {420, 5306}, {442, 5311}, {60, 5010},  {440, 5313}, {441, 5314},  {0, 0},
};

// Null before the page is initialised, after it is destroyed and when the allocation failed. The
// dialog procedure does nothing in these cases.
DeviceOptionState* StateOf(HWND hDlg) {
  return reinterpret_cast<DeviceOptionState*>(GetWindowLongPtrW(hDlg, GWLP_USERDATA));
}

// The low byte of SourceOption holds the number of trays less one, so 0 means one tray and 4 means
// five.
int TrayCount(const PropertySheetContext* ctx) {
  return (ctx->pdmWorking->SourceOption & 0xFF) + 1;
}

void Enable(HWND hDlg, int id, BOOL on) {
  if (HWND h = GetDlgItem(hDlg, id)) EnableWindow(h, on);
}
void Show(HWND hDlg, int id, BOOL on) {
  if (HWND h = GetDlgItem(hDlg, id)) ShowWindow(h, on ? SW_SHOW : SW_HIDE);
}

// The picture depends on the model and the tray count, so this must run after the DEVMODE has
// taken the new count.
void UpdatePicture(HWND hDlg, PropertySheetContext* ctx) {
  SendDlgItemMessageW(hDlg, IDC_PRINTER_PICTURE, MBM_SETVALUE, 1, 0);
  SendDlgItemMessageW(hDlg, IDC_PRINTER_PICTURE, MBM_SETBITMAP, WPARAM(ctx->hDialogModule),
                      LPARAM(DeviceBitmapId(ctx, TrayCount(ctx))));
}

// Adding the unit only makes duplex possible and leaves the current setting alone. Removing it
// must also undo what needs it, so the job goes back to simplex and finishing mode 1 is reset.
void SetDuplexUnit(PropertySheetContext* ctx, bool on) {
  DriverDevmode* dm = ctx->pdmWorking;
  if (on) {
    dm->DeviceOption |= DEVOPT_DUPLEX;
    dm->dm.dmFields |= DM_DUPLEX;
    return;
  }
  dm->DeviceOption &= ~WORD(DEVOPT_DUPLEX);
  dm->dm.dmDuplex = DMDUP_SIMPLEX;
  if (dm->UDdwFinishingMode == 1) dm->UDdwFinishingMode = 0;
  dm->dm.dmFields &= ~DWORD(DM_DUPLEX);
}

// Removing the disk resets the job type to 0, since the other types are offered only with a disk.
// The list position equals the job type, so it can be selected directly.
void SetHardDisk(HWND hDlg, PropertySheetContext* ctx, bool on) {
  DriverDevmode* dm = ctx->pdmWorking;
  if (on) {
    dm->DeviceOption |= DEVOPT_HDD;
    SendDlgItemMessageW(hDlg, kJobTypeList, CB_SETCURSEL, WPARAM(dm->UDwJobType), 0);
  } else {
    dm->DeviceOption &= ~WORD(DEVOPT_HDD);
    dm->UDwJobType = 0;
    SendDlgItemMessageW(hDlg, kJobTypeList, CB_SETCURSEL, 0, 0);
  }
  Enable(hDlg, IDC_JOB_SPOOL, on);
  Enable(hDlg, kJobTypeList, on);
  Enable(hDlg, kJobTypeLabel, on);
  // Reads the job type after the reset above. Type 0 has no options to set, even with a disk.
  Enable(hDlg, kJobTypeOptions, on && dm->UDwJobType != 0);
}

void SetFinisher(HWND hDlg, PropertySheetContext* ctx, bool on) {
  DriverDevmode* dm = ctx->pdmWorking;
  if (on) {
    dm->DeviceOption |= DEVOPT_FINISHER;
    // Writing the unchanged count makes the edit send EN_CHANGE. OnTrayEdit then sees the finisher
    // bit set above and moves a count the finisher can't work with to one it can.
    SetDlgItemInt(hDlg, IDC_TRAY_EDIT, UINT(TrayCount(ctx)), FALSE);
    // Output follows the finisher: bin 1 becomes 17 when it is added, and 17 or 18 go back to 1
    // when it is removed.
    if (dm->UDOutputBin == 1) dm->UDOutputBin = kBinFinisher1;
    // The installed state is held in the model's capabilities as well as in the DEVMODE. Both must
    // change together and before the paper lists are refilled below.
    ctx->modelCaps.wFinisherType = SHORT(ctx->modelCaps.wFinisherType | FINISHER_INSTALLED);
  } else {
    dm->DeviceOption &= ~WORD(DEVOPT_FINISHER);
    if (dm->UDOutputBin == kBinFinisher1 || dm->UDOutputBin == kBinFinisher2) dm->UDOutputBin = 1;
    ctx->modelCaps.wFinisherType = SHORT(ctx->modelCaps.wFinisherType & ~FINISHER_INSTALLED);
    dm->dwFinishing = 0;
  }
  UpdatePicture(hDlg, ctx);
  // Brings a paper the new configuration cannot take back to the default.
  FillPaperSizeList(hDlg, ctx);
  FillOutputPaperList(hDlg, ctx);
}

// Bits 8 to 14 mark the tray counts 1 to 7 that work with the finisher. If none is set, there is
// no restriction.
bool FinisherLimitsTrays(WORD finisherWord) {
  return (finisherWord & 0x7F00) != 0;
}

// An empty or unreadable edit gives 0, which is taken as one tray.
int EditValue(HWND hDlg) {
  BOOL ok = FALSE;
  int v = int(GetDlgItemInt(hDlg, IDC_TRAY_EDIT, &ok, FALSE));
  return v == 0 ? 1 : v;
}

// The one place where a typed, stepped or corrected tray count enters the DEVMODE; the other
// handlers just write to the edit and rely on EN_CHANGE to come here.
void OnTrayEdit(HWND hDlg, PropertySheetContext* ctx, DeviceOptionState* st, UINT code) {
  if (code == EN_SETFOCUS) ImmAssociateContext(GetDlgItem(hDlg, IDC_TRAY_EDIT), nullptr);
  GuardNumericEdit(hDlg, code, IDC_TRAY_EDIT, st->range.minimum, st->range.minimum, st->range.maximum,
                   st->savedText, FALSE);
  if (code != EN_CHANGE) return;
  DriverDevmode* dm = ctx->pdmWorking;
  const int old = TrayCount(ctx);
  int v = EditValue(hDlg);
  if (dm->DeviceOption & DEVOPT_FINISHER) {
    int allowed = NextAllowedTrayCount(v, old, WORD(ctx->modelCaps.wFinisherType), st->range);
    // Setting the edit calls this function again through EN_CHANGE. The nesting ends because an
    // allowed count is returned unchanged, and the inner call stores it, so the outer one must
    // stop here.
    if (allowed != v) {
      // The edit checks the value again and applies it.
      SetDlgItemInt(hDlg, IDC_TRAY_EDIT, UINT(allowed), FALSE);
      return;
    }
  }
  // Replaces the low byte and keeps the high one with the other source options. Three trays are
  // stored as 2.
  dm->SourceOption = WORD((dm->SourceOption & 0xFF00) | ((v - 1) & 0xFF));
  UpdatePicture(hDlg, ctx);
  // Filling the edit with the current count also lands here, and that must not mark the sheet as
  // changed.
  if (v != old) NotifySheetChanged(hDlg);
}

// Steps the count and wraps at both ends: with a range of 1 to 5, up from 5 gives 1 and down from
// 1 gives 5.
void OnSpin(HWND hDlg, DeviceOptionState* st, WPARAM wParam) {
  const int code = LOWORD(wParam);
  const int pos = short(HIWORD(wParam));
  int v = EditValue(hDlg);
  // The spin control's range is set to 0 and -1, so a reported position of 0 means up and anything
  // else means down. The position is read as signed for that reason.
  const bool up = code == SB_LINEUP || code == SB_PAGEUP || (code == SB_THUMBPOSITION && pos == 0);
  const bool down = code == SB_LINEDOWN || code == SB_PAGEDOWN || (code == SB_THUMBPOSITION && pos != 0);
  if (up)
    v = v >= st->range.maximum ? st->range.minimum : v + 1;
  else if (down)
    v = v <= st->range.minimum ? st->range.maximum : v - 1;
  else
    return;
  SetDlgItemInt(hDlg, IDC_TRAY_EDIT, UINT(v), FALSE);
}

HMODULE NetworkLibrary(DeviceOptionState* st, const PropertySheetContext* ctx) {
  if (!st->libraryTried) {
    st->libraryTried = TRUE;
    st->networkLibrary = LoadNetworkOptionLibrary(ctx);
  }
  return st->networkLibrary;
}

// Refreshes both forms of the printer name from the spooler. If the spooler gives no information,
// the earlier names stay.
void TakePrinterNames(PropertySheetContext* ctx) {
  auto* info = static_cast<PRINTER_INFO_2W*>(AllocPrinterInfo2(ctx->hPrinter));
  if (!info) return;
  if (info->pPrinterName) {
    CopyBoundedText(ctx->printerNameW, info->pPrinterName, 256);
    // The network library's functions take ANSI strings, hence the second copy. The terminator is
    // set by hand because a conversion that doesn't fit leaves none.
    WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, ctx->printerNameW, -1, ctx->printerNameA,
                        sizeof ctx->printerNameA, nullptr, nullptr);
    ctx->printerNameA[sizeof ctx->printerNameA - 1] = 0;
  }
  GlobalFree(info);
}

// GetProcAddress checks no signatures, so these types must match the library's exports in
// parameters and calling convention.
typedef BOOL(WINAPI* PFN_IsValidPort)(LPCSTR);
typedef BOOL(WINAPI* PFN_GetLanvexCapability)(LPCSTR);
typedef int(WINAPI* PFN_ReadPrinterOption32)(LPCSTR, DWORD, DWORD, DWORD);
typedef BOOL(WINAPI* PFN_GetDataFileName)(LPCSTR, LPSTR, DWORD);

// Shows the group if the library is loaded, but enables it only if both exports exist and both
// accept this printer. An absent export counts as a refusal.
void ShowNetworkGroup(HWND hDlg, PropertySheetContext* ctx, HMODULE lib) {
  const int ids[] = {IDC_NETWORK_LABEL, IDC_NETWORK_LIST, IDC_NETWORK_READ};
  BOOL enable = FALSE;
  if (lib) {
    auto valid = reinterpret_cast<PFN_IsValidPort>(GetProcAddress(lib, "IsValidPort"));
    auto capable = reinterpret_cast<PFN_GetLanvexCapability>(GetProcAddress(lib, "GetLanvexCapability"));
    enable = valid && valid(ctx->printerNameA) && capable && capable(ctx->printerNameA);
  }
  for (int id : ids) {
    Show(hDlg, id, lib != nullptr);
    Enable(hDlg, id, enable);
  }
}

// Imports the options the printer reports: the library reads them into a data file, whose name is
// then asked for and whose "Installed" mask is applied. A failure on the way there leaves the
// settings untouched. ShowNetworkGroup must have run with current printer names before.
void ReadNetworkOptions(HWND hDlg, PropertySheetContext* ctx, DeviceOptionState* st) {
  HMODULE lib = st->networkLibrary;
  if (!lib) return;
  auto read = reinterpret_cast<PFN_ReadPrinterOption32>(GetProcAddress(lib, "ReadPrinterOption32"));
  auto fileName = reinterpret_cast<PFN_GetDataFileName>(GetProcAddress(lib, "GetDataFileName"));
  if (!read || !fileName || read(ctx->printerNameA, DWORD(0), 0, 0) != 1) return;
  char fileA[MAX_PATH] = {};
  if (!fileName(ctx->printerNameA, fileA, MAX_PATH)) return;
  fileA[MAX_PATH - 1] = 0;
  WCHAR file[MAX_PATH] = {};
  if (!MultiByteToWideChar(CP_ACP, 0, fileA, -1, file, MAX_PATH)) return;
  FillInstalledOptionsList(hDlg, ctx, ctx->printerNameW, file);
  // The file has one section per printer name. A missing entry reads as 0, which is applied as a
  // mask with no bits set.
  DWORD installed = DWORD(GetPrivateProfileIntW(ctx->printerNameW, u"Installed", 0, file));
  ApplyInstalledMask(hDlg, ctx, installed, st->range);
  // The DEVMODE changes first and the controls are then set from it. The saved settings list is
  // refilled too, since the change did not come from it.
  InitDeviceOptionControls(hDlg, ctx, FALSE);
  NotifySheetChanged(hDlg);
}

void DisableForReadOnly(HWND hDlg) {
  const int ids[] = {411, 412, 413, 414, 415, 416, 417, 420, 430, 431, 432, 440, 441, 60, 20, 21, 2749, 2750};
  for (int id : ids) Enable(hDlg, id, FALSE);
}

// Brings the page up to date when it is activated, as the DEVMODE may have changed on another
// page. The names must be fetched before the network group asks about the printer, and the
// read-only lock comes last because the steps before it enable controls.
void OnChildActivate(HWND hDlg, PropertySheetContext* ctx, DeviceOptionState* st) {
  InitDeviceOptionControls(hDlg, ctx, FALSE);
  HMODULE lib = NetworkLibrary(st, ctx);
  TakePrinterNames(ctx);
  ShowNetworkGroup(hDlg, ctx, lib);
  if (!ctx->canModify) DisableForReadOnly(hDlg);
}

void OnInitDialog(HWND hDlg, PropertySheetContext* ctx) {
  KeepContext(hDlg, ctx);
  // If this fails, the page still opens with its texts, but the dialog procedure ignores further
  // messages for lack of state.
  auto* st = static_cast<DeviceOptionState*>(LocalAlloc(LPTR, sizeof(DeviceOptionState)));
  SetWindowLongPtrW(hDlg, GWLP_USERDATA, LONG_PTR(st));
  ctx->hDialogFont = HFONT(SendMessageW(GetParent(hDlg), WM_GETFONT, 0, 0));
  SetDialogFont(hDlg, ctx->hDialogFont);
  SetDialogTextsFromTable(hDlg, kTexts, ctx->hStringModule);
  if (st) st->range = TrayCountRangeOf(ctx->modelCaps.wModelID);
  // An unknown model is given the range of model 1, one to five trays, together with its row, so
  // the test below treats it the same way.
  if (st && st->range.row < 0) st->range = TrayCountRangeOf(1);
  // Models of these two rows are not offered a finisher, so its check box is hidden and can't be
  // reached by keyboard either.
  if (st && (st->range.row == 1 || st->range.row == 2)) {
    Show(hDlg, IDC_FINISHER, FALSE);
    Enable(hDlg, IDC_FINISHER, FALSE);
  }
}

// Runs a dialog on top of the page and marks the sheet as changed only after OK, and only for
// dialogs that can alter settings.
void RunDialog(HWND hDlg, PropertySheetContext* ctx, int templateId, DLGPROC proc, bool notify) {
  INT_PTR r =
      ShowLocalizedDialog(ctx->hDriverModule, ctx->hDialogModule, WORD(templateId), hDlg, proc, LPARAM(ctx));
  if (notify && r == IDOK) NotifySheetChanged(hDlg);
}

void OnCommand(HWND hDlg, PropertySheetContext* ctx, DeviceOptionState* st, int id, UINT code) {
  DriverDevmode* dm = ctx->pdmWorking;
  switch (id) {
    case IDC_SAVED_SETTING_COMBO:
      // TRUE says the new values came from this very combo box, so it is not refilled and keeps
      // the user's choice.
      if (code == CBN_SELCHANGE && ChooseSavedSetting(hDlg, ctx)) InitDeviceOptionControls(hDlg, ctx, TRUE);
      return;
    case IDC_SAVED_SETTING_SAVE:
      if (code == BN_CLICKED) SaveCurrentSetting(hDlg, ctx);
      return;
    case IDC_SAVED_SETTING_DELETE:
      if (code == BN_CLICKED) DeleteSavedSetting(hDlg, ctx);
      return;
    case IDC_TRAY_EDIT:
      OnTrayEdit(hDlg, ctx, st, code);
      return;
    case IDC_NETWORK_READ:
      if (code == BN_CLICKED) ReadNetworkOptions(hDlg, ctx, st);
      return;
    case IDC_ENVIRONMENT:
      RunDialog(hDlg, ctx, kTemplateEnvironment, EnvironmentDlgProc, true);
      return;
    case IDC_FONT_SUBSTITUTION:
      RunDialog(hDlg, ctx, kTemplateFontSubst, FontDlgProc, true);
      return;
    case IDC_ABOUT:
      RunDialog(hDlg, ctx, kTemplateAbout, AboutDlgProc, false);
      return;
    default:
      break;
  }
  // What follows are buttons and check boxes, for which other notifications, such as focus
  // changes, must not toggle an option.
  if (code != BN_CLICKED) return;
  switch (id) {
    case IDC_DUPLEX_UNIT:
      // The new state is derived from the DEVMODE bit and not from the check box, so the setting
      // stays the master.
      SetDuplexUnit(ctx, !(dm->DeviceOption & DEVOPT_DUPLEX));
      break;
    case IDC_HARD_DISK:
      SetHardDisk(hDlg, ctx, !(dm->DeviceOption & DEVOPT_HDD));
      break;
    case IDC_JOB_SPOOL:
      dm->DeviceOption ^= DEVOPT_JOB_SPOOL;
      break;
    case IDC_FINISHER:
      SetFinisher(hDlg, ctx, !(dm->DeviceOption & DEVOPT_FINISHER));
      break;
    case IDC_ONE_TRAY_OPTION:
      // Flipping the lowest bit of the stored value switches between 0 and 1, that is between one
      // tray and two.
      dm->SourceOption ^= 0x1;
      UpdatePicture(hDlg, ctx);
      break;
    case IDC_ONE_TRAY_FEEDER:
      dm->SourceOption ^= SOURCE_OPTION_FEEDER;
      UpdatePicture(hDlg, ctx);
      break;
    default:
      return;
  }
  // Reached only by the cases that changed an option; unknown ids have returned already.
  NotifySheetChanged(hDlg);
}

INT_PTR OnNotify(HWND hDlg, PropertySheetContext* ctx, const NMHDR* hdr) {
  switch (hdr->code) {
    case PSN_HELP:
      WinHelpW(hDlg, ctx->helpFile, HELP_CONTEXT, kHelpTopic);
      return 1;
    case PSN_RESET:
      ctx->sheetFlags &= ~WORD(SHEET_APPLIED);
      return 0;
    case PSN_APPLY:
      // Set before applying and cleared on reset, so the flag tells later code whether the last
      // word on the sheet was apply or cancel.
      ctx->sheetFlags |= SHEET_APPLIED;
      ApplyPropertySheet(ctx, TRUE);
      SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, PSNRET_NOERROR);
      return 0;
    case PSN_KILLACTIVE:
      return 0;
    default:
      return 1;
  }
}

}  // namespace

// Gives table row, minimum and maximum. Row -1 marks an unknown model and lets the caller choose a
// substitute.
TrayCountRange TrayCountRangeOf(WORD modelId) {
  if (modelId == 1) return {0, 1, 5};
  if (modelId == 0 || modelId == 24 || modelId == 25 || modelId == 32) return {1, 1, 3};
  if ((modelId >= 16 && modelId <= 23) || (modelId >= 26 && modelId <= 29)) return {2, 1, 2};
  return {-1, 1, 5};
}

// Picture ids run in blocks by model, with the tray count as offset. Model 17 with an operation
// panel and two trays gives 402, without the panel 412.
int DeviceBitmapId(const PropertySheetContext* ctx, int trayCount) {
  const bool panel = (ctx->modelCaps.dwCapabilities & CAP_OPERATION_PANEL) != 0;
  switch (ctx->modelCaps.wModelID) {
    case 17:
      return trayCount + (panel ? 400 : 410);
    case 19:
      return trayCount + 320;
    case 20:
      return trayCount + 390;
    case 21:
    case 22:
    case 23:
      return trayCount + 430;
    case 24:
    case 25:
      return trayCount + 440;
    case 26:
    case 27:
    case 28:
    case 29:
      return trayCount + 451;
    default:
      return trayCount + (panel ? 320 : 390);
  }
}

// Finds the nearest count the finisher allows, going on in the direction the user was moving. With
// 3 and 5 allowed, stepping from 3 to 4 gives 5 and stepping from 5 to 4 gives 3. An allowed value
// comes back unchanged.
int NextAllowedTrayCount(int value, int oldCount, WORD finisherWord, const TrayCountRange& range) {
  if (!FinisherLimitsTrays(finisherWord)) return value;
  // Count v is tested at bit 7 + v, so one tray is bit 8 and seven trays are bit 14.
  auto allowed = [&](int v) { return v >= 1 && v <= 7 && (finisherWord & (1 << (7 + v))); };
  bool up = value >= oldCount;
  // A jump between the ends is a wrap of the spin control and not a long move back. From 5 to 1
  // still counts as upward, so the search goes on to 2 and not back to 5.
  if (oldCount == range.maximum && value == range.minimum) up = true;
  if (oldCount == range.minimum && value == range.maximum) up = false;
  int v = value;
  // Visits no more values than the range holds, so the loop ends even if no count in it is
  // allowed. The value then comes back as it was.
  for (int i = 0; i <= range.maximum - range.minimum && !allowed(v); ++i) {
    if (up)
      v = v >= range.maximum ? range.minimum : v + 1;
    else
      v = v <= range.minimum ? range.maximum : v - 1;
  }
  return allowed(v) ? v : value;
}

// Turns the installed mask into DEVMODE settings through the same helpers the check boxes use, so
// the dependent settings follow here too. The controls are not all updated, so callers run
// InitDeviceOptionControls afterwards.
void ApplyInstalledMask(HWND hDlg, PropertySheetContext* ctx, DWORD installed, const TrayCountRange& range) {
  DriverDevmode* dm = ctx->pdmWorking;
  const DWORD caps = ctx->modelCaps.dwCapabilities;
  const InstalledOptions o = ConvertInstalledMask(installed, (caps & CAP_DUPLEX) != 0);
  // Models without optional trays keep their present count; for the others the reported count is
  // brought into the model's range. A reported low byte of 6 means 7 trays and is cut to 5 where
  // that is the maximum.
  int count = TrayCount(ctx);
  if (caps & CAP_OPTION_TRAY) {
    count = int(o.sourceOption & 0xFF) + 1;
    if (count < range.minimum) count = range.minimum;
    if (count > range.maximum) count = range.maximum;
  }
  dm->SourceOption = WORD(((count - 1) & 0xFF) | (o.sourceOption & SOURCE_OPTION_FEEDER));
  if (caps & CAP_DUPLEX) SetDuplexUnit(ctx, (o.deviceOption & DEVOPT_DUPLEX) != 0);
  const bool hdd = (o.deviceOption & DEVOPT_HDD) != 0;
  // Called only on a difference, so an unchanged disk doesn't touch the job type or its controls.
  if (hdd != ((dm->DeviceOption & DEVOPT_HDD) != 0)) SetHardDisk(hDlg, ctx, hdd);
  // Job spooling needs the hard disk.
  if (!hdd) dm->DeviceOption &= ~WORD(DEVOPT_JOB_SPOOL);
  // Comes last because it redraws the picture and refills the paper lists, which need the tray
  // count and options set above.
  SetFinisher(hDlg, ctx, (o.deviceOption & DEVOPT_FINISHER) != 0);
}

// Sets the controls from the DEVMODE and the model's capabilities. It runs on each activation, so
// it must be repeatable. Pass TRUE for fromSelection when a saved setting was just chosen.
void InitDeviceOptionControls(HWND hDlg, PropertySheetContext* ctx, BOOL fromSelection) {
  const DriverDevmode* dm = ctx->pdmWorking;
  const DWORD caps = ctx->modelCaps.dwCapabilities;
  if (!fromSelection) FillSavedSettingCombo(hDlg, ctx);
  HWND list = GetDlgItem(hDlg, IDC_NETWORK_LIST);
  LVCOLUMNW probe{};
  probe.mask = LVCF_WIDTH;
  // The columns are added once; a column 0 that can be read shows that an earlier call did it.
  if (list && !SendMessageW(list, LVM_GETCOLUMNW, 0, LPARAM(&probe))) {
    RECT r{};
    GetClientRect(list, &r);
    // Leaves room for the scroll bar, so that a long list doesn't also need a horizontal one. The
    // second column takes the remainder: a width of 205 splits into 82 and 123.
    int w = (r.right - r.left) - kScrollBarWidth - 4;
    WCHAR text[64] = {};
    LVCOLUMNW col{};
    col.mask = LVCF_WIDTH | LVCF_TEXT;
    col.pszText = text;
    LoadLocalizedString(ctx->hStringModule, 10004, text, 64);
    col.cx = w * 4 / 10;
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, LPARAM(&col));
    LoadLocalizedString(ctx->hStringModule, 10005, text, 64);
    col.cx = w - w * 4 / 10;
    SendMessageW(list, LVM_INSERTCOLUMNW, 1, LPARAM(&col));
  }
  // One digit is enough, as no model's range goes beyond 5.
  SendDlgItemMessageW(hDlg, IDC_TRAY_EDIT, EM_LIMITTEXT, 1, 0);
  // This sends EN_CHANGE, and OnTrayEdit compares the text with the same DEVMODE count, so an
  // unchanged count does not mark the sheet as changed.
  SetDlgItemInt(hDlg, IDC_TRAY_EDIT, UINT(TrayCount(ctx)), FALSE);
  // Two positions are enough, because OnSpin needs just the direction and keeps the count itself.
  SendDlgItemMessageW(hDlg, IDC_TRAY_SPIN, UDM_SETRANGE, 0, MAKELPARAM(0, -1));
  CheckDlgButton(hDlg, IDC_ONE_TRAY_OPTION, (dm->SourceOption & 0x1) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(hDlg, IDC_ONE_TRAY_FEEDER,
                 (dm->SourceOption & SOURCE_OPTION_FEEDER) ? BST_CHECKED : BST_UNCHECKED);
  const BOOL trays = (caps & CAP_OPTION_TRAY) != 0;
  for (int id : {IDC_TRAY_LABEL, IDC_TRAY_EDIT, IDC_TRAY_SPIN, IDC_ONE_TRAY_OPTION}) Enable(hDlg, id, trays);
  CheckDlgButton(hDlg, IDC_DUPLEX_UNIT, (dm->DeviceOption & DEVOPT_DUPLEX) ? BST_CHECKED : BST_UNCHECKED);
  Enable(hDlg, IDC_DUPLEX_UNIT, (caps & CAP_DUPLEX) != 0);
  CheckDlgButton(hDlg, IDC_HARD_DISK, (dm->DeviceOption & DEVOPT_HDD) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(hDlg, IDC_JOB_SPOOL, (dm->DeviceOption & DEVOPT_JOB_SPOOL) ? BST_CHECKED : BST_UNCHECKED);
  // Job spooling can be chosen only with the disk installed, the same rule SetHardDisk applies.
  Enable(hDlg, IDC_JOB_SPOOL, (dm->DeviceOption & DEVOPT_HDD) != 0);
  CheckDlgButton(hDlg, IDC_FINISHER, (dm->DeviceOption & DEVOPT_FINISHER) ? BST_CHECKED : BST_UNCHECKED);
  Show(hDlg, IDC_ENVIRONMENT, dm->UDEnableEnv != 0);
  Enable(hDlg, IDC_ENVIRONMENT, dm->UDEnableEnv != 0);
  UpdatePicture(hDlg, ctx);
  SendDlgItemMessageW(hDlg, IDC_LOGO, MBM_SETVALUE, 1, 0);
  const int logo = ReadNewLogoCapability(ctx->hPrinter, dm->szModelName) == 1 ? 331 : 330;
  SendDlgItemMessageW(hDlg, IDC_LOGO, MBM_SETBITMAP, WPARAM(ctx->hDialogModule), LPARAM(logo));
}

// Handles nothing but WM_INITDIALOG until context and state are both in place, as Windows sends
// messages to a dialog before that.
INT_PTR CALLBACK DeviceOptionDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    PropertySheetContext* ctx = PageInitContext(lParam);
    if (!ctx) return FALSE;
    OnInitDialog(hDlg, ctx);
    return TRUE;
  }
  PropertySheetContext* ctx = ContextOf(hDlg);
  DeviceOptionState* st = StateOf(hDlg);
  if (!ctx || !st) return FALSE;
  switch (msg) {
    case WM_CHILDACTIVATE:
      OnChildActivate(hDlg, ctx, st);
      return FALSE;
    case WM_COMMAND:
      OnCommand(hDlg, ctx, st, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_VSCROLL:
      // lParam is the control that sent the scroll message; it is null for the window's own scroll
      // bar, which is ignored.
      if (lParam && GetDlgCtrlID(HWND(lParam)) == IDC_TRAY_SPIN) OnSpin(hDlg, st, wParam);
      return TRUE;
    case WM_NOTIFY:
      return OnNotify(hDlg, ctx, reinterpret_cast<const NMHDR*>(lParam));
    case WM_HELP: {
      auto* info = reinterpret_cast<const HELPINFO*>(lParam);
      // The logo is decoration without a help topic, so it is left out here and for the context
      // menu.
      if (info && info->iCtrlId != IDC_LOGO) ShowContextHelpPopup(HWND(info->hItemHandle), kHelp);
      return TRUE;
    }
    case WM_CONTEXTMENU:
      if (GetDlgCtrlID(HWND(wParam)) != IDC_LOGO) ShowContextHelpPopup(HWND(wParam), kHelp);
      return TRUE;
    case WM_QUERYNEWPALETTE:
      // The picture is the control that needs the palette, so the dialog passes the request on and
      // returns its answer.
      return SendDlgItemMessageW(hDlg, IDC_PRINTER_PICTURE, WM_QUERYNEWPALETTE, 0, 0);
    case WM_DESTROY:
      // The library is held for the page's whole life and released here, before the state that
      // holds its handle is freed.
      if (st->networkLibrary) FreeLibrary(st->networkLibrary);
      SetWindowLongPtrW(hDlg, GWLP_USERDATA, 0);
      LocalFree(st);
      return FALSE;
    default:
      return FALSE;
  }
}
