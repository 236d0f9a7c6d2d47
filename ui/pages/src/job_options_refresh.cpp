// The job options page's controls filled from the working DEVMODE, and the
// quality and HBR rules the page and its handlers share.
#include "driverdata/capability_file.h"
#include "driverdata/devmode.h"
#include "driverdata/model_lookups.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/dialog_helpers.h"
#include "ui_pages/job_options.h"
#include "ui_pages/job_options_controls.h"
#include "ui_pages/mem_bitmap.h"
#include "ui_pages/setting_groups.h"
#include "ui_pages/setup_page.h"

using settings::GetI16;
using settings::GetI32;
using settings::SetI16;

namespace jobopts {
namespace {

constexpr int kQualityRadioCount = 4;

void ShowOrientation(HWND hDlg, const DriverDevmode* dm) {
  const bool landscape = dm->dm.dmOrientation == DMORIENT_LANDSCAPE;
  CheckRadioButton(hDlg, 231, 232, landscape ? 232 : 231);
  const int landDirection = GetI16(dm, JO_LAND_DIRECTION);
  const int portDirect = GetI16(dm, JO_PORT_DIRECT);
  // Checked for direction 0, the reverse of box 234 below. OnLandscapeTurn keeps the same sense.
  CheckDlgButton(hDlg, 233, landDirection == 0 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(hDlg, 234, portDirect == 1 ? BST_CHECKED : BST_UNCHECKED);
}

void ShowSuperColor(HWND hDlg, PropertySheetContext* ctx) {
  const DriverDevmode* dm = ctx->pdmWorking;
  CheckDlgButton(hDlg, 382, GetI16(dm, JO_SUPER_COLOR) == 1 ? BST_CHECKED : BST_UNCHECKED);
  // Needs both the model's capability and colour printing switched on. Otherwise the box is
  // hidden, but the stored value is left alone.
  const bool on =
      ReadSuperColorCapability(ctx->hPrinter, dm->szModelName) != 0 && GetI16(dm, JO_COLOR_ENABLED);
  ShowControl(hDlg, 382, on);
  EnableControl(hDlg, 382, on);
}

void ShowTonerSave(HWND hDlg, const DriverDevmode* dm) {
  const int v = GetI16(dm, JO_TONER_SAVE);
  CheckDlgButton(hDlg, 219, v != 0 ? BST_CHECKED : BST_UNCHECKED);
  // A value outside 0 to 2 has no radio of its own, so the radios are left as they are.
  if (v >= 0 && v <= 2) CheckRadioButton(hDlg, 2571, 2573, 2571 + v);
}

void ShowFontMode(HWND hDlg, const DriverDevmode* dm) {
  const int choice = GetI16(dm, JO_FONT_MODE);
  // Only the low bit picks the radio: modes 1 and 3 show 2690, modes 0 and 2 show 2689.
  CheckRadioButton(hDlg, 2689, 2690, (choice & 1) ? 2690 : 2689);
  // Modes 1 and 3 are the ones the font dialog does not serve.
  EnableControl(hDlg, 441, choice != 1 && choice != 3);
}

void ShowJobType(HWND hDlg, DriverDevmode* dm) {
  const int type = GetI16(dm, JO_JOB_TYPE);
  const DWORD option = DWORD(GetI32(dm, JO_JOB_TYPE_OPTION));
  int radio = 221;
  if (type == 1) radio = 222;
  if (type == 2) radio = (option & JOB_TYPE_VARIANT) ? 224 : 223;
  const bool hardDisk = (dm->DeviceOption & DEVICE_OPTION_HARD_DISK) != 0;
  // Without a hard disk the held types cannot be used, so filling the page also writes type 0 into
  // the working DEVMODE. This is why dm is not const here. The option bits stay unchanged.
  if (!hardDisk) {
    radio = 221;
    SetI16(dm, JO_JOB_TYPE, 0);
  }
  CheckRadioButton(hDlg, 221, 224, radio);
  for (int id = 221; id <= 224; ++id) EnableControl(hDlg, id, hardDisk);
  // Read again, because the lines above may have reset the type. The controls must follow the
  // stored value, as they do in ShowHeldJobControls.
  const int now = GetI16(dm, JO_JOB_TYPE);
  EnableControl(hDlg, 225, now != 0);
  ShowControl(hDlg, IDC_JOB_COLLATE, now != 1);
  EnableControl(hDlg, IDC_JOB_COLLATE, now != 1);
}

void PrepareSpin(HWND hDlg, int spinId) {
  HWND spin = GetDlgItem(hDlg, spinId);
  if (!spin) return;
  WCHAR cls[64] = {};
  GetClassNameW(spin, cls, 64);
  // Which message sets the range depends on the window class: up-down controls take UDM_SETRANGE,
  // anything else is treated as a scroll bar. Either range has just two positions, -1 to 0 or 0 to
  // 1, so the spin's position cannot hold the number of copies or the scale.
  if (!lstrcmpiW(cls, u"msctls_updown") || !lstrcmpiW(cls, u"msctls_updown32"))
    SendMessageW(spin, UDM_SETRANGE, 0, MAKELPARAM(0, WORD(-1)));
  else
    SendMessageW(spin, SBM_SETRANGE, 0, 1);
}

void ShowCopiesAndScale(HWND hDlg, const DriverDevmode* dm) {
  SetDlgItemInt(hDlg, IDC_JOB_COPIES, UINT(dm->dm.dmCopies), FALSE);
  // One digit more than 999 needs: 1000 typed must reach the range check
  // as 1000, not be cut to 100.
  SendDlgItemMessageW(hDlg, IDC_JOB_COPIES, EM_LIMITTEXT, 4, 0);
  // Setting the text makes the field send its edit notifications. OnScaleEdit ignores them unless
  // the field has the focus, and then finds the value equal to dmScale.
  SetDlgItemInt(hDlg, IDC_JOB_SCALE, UINT(dm->dm.dmScale), FALSE);
  SendDlgItemMessageW(hDlg, IDC_JOB_SCALE, EM_LIMITTEXT, 3, 0);
  PrepareSpin(hDlg, IDC_JOB_COPIES_SPIN);
  PrepareSpin(hDlg, IDC_JOB_SCALE_SPIN);
}

void ShowScaling(HWND hDlg, const DriverDevmode* dm) {
  // Reads the state where OnNoScaling stores it: JO_NO_SCALING when JO_IGNORE_AP_SCALE is set,
  // otherwise the DM_SCALE bit. The box states the opposite, so it is checked when scaling is off.
  bool scaling;
  if (GetI16(dm, JO_IGNORE_AP_SCALE))
    scaling = GetI16(dm, JO_NO_SCALING) == 0;
  else
    scaling = (dm->dm.dmFields & DM_SCALE) != 0;
  CheckDlgButton(hDlg, IDC_JOB_NO_SCALING, scaling ? BST_UNCHECKED : BST_CHECKED);
  EnableControl(hDlg, IDC_JOB_SCALE, scaling);
  EnableControl(hDlg, IDC_JOB_SCALE_SPIN, scaling);
}

void ShowFinishingGroup(HWND hDlg, PropertySheetContext* ctx) {
  const DriverDevmode* dm = ctx->pdmWorking;
  const bool a3 = (ctx->modelCaps.dwCapabilities & CAP_A3_PRINTER) != 0;
  if (!a3) {
    // These controls are only hidden here. Apart from 243, which the loop at the end handles
    // again, nothing in this function brings them back.
    for (int id : {240, 241, 242, 243, 245}) {
      ShowControl(hDlg, id, false);
      EnableControl(hDlg, id, false);
    }
  }
  FillFinishingList(hDlg, ctx);
  // The finishing list needs both an A3 model and the finisher option. One without the other keeps
  // the list and its label hidden and disabled.
  const bool finisher = a3 && (dm->DeviceOption & DEVICE_OPTION_FINISHER);
  for (int id : {243, IDC_JOB_FINISHING}) {
    ShowControl(hDlg, id, finisher);
    EnableControl(hDlg, id, finisher);
  }
}

void ShowJobInfoButton(HWND hDlg, PropertySheetContext* ctx) {
  WCHAR path[MAX_PATH] = {};
  // Uses the same path lookup as RunJobInfoSettings and also requires the file to exist, so the
  // button is not offered without a library to load. The button is only ever hidden here, so it
  // relies on being visible in the template.
  const bool present = GetJobInfoWmkPath(ctx->hPrinter, ctx->pdmWorking->szModelName, path, MAX_PATH) &&
                       path[0] && FileExists(path);
  if (!present) {
    ShowControl(hDlg, IDC_JOB_JOB_INFO, false);
    EnableControl(hDlg, IDC_JOB_JOB_INFO, false);
  }
}

}  // namespace

// An id the dialog does not have is skipped, here and in EnableControl, so callers can pass whole
// groups of ids without checking them first.
void ShowControl(HWND hDlg, int id, bool on) {
  if (HWND h = GetDlgItem(hDlg, id)) ShowWindow(h, on ? SW_SHOW : SW_HIDE);
}
void EnableControl(HWND hDlg, int id, bool on) {
  if (HWND h = GetDlgItem(hDlg, id)) EnableWindow(h, on ? TRUE : FALSE);
}

}  // namespace jobopts

using namespace jobopts;

int ReadSuperColorCapability(HANDLE hPrinter, LPCWSTR modelName) {
  return ReadCapabilityInt(hPrinter, modelName, u"SuperColor", 0);
}

// A slot holding -1 is empty. For example {0, 1, 2, -1} counts as 3, which selects the group of
// three radios in ShowQuality.
int CountModelQualities(const SHORT qualityType[4]) {
  int n = 0;
  for (int i = 0; i < kQualityRadioCount; ++i)
    if (qualityType[i] != -1) ++n;
  return n;
}

// The count selects the group: 236 and 237 for two qualities, 212 to 214 for three, 215 to 218 for
// any other count. A quality the group lacks still gets a radio: -1 with three qualities gives
// 213.
int QualityRadioOf(int qualityCount, int quality) {
  if (qualityCount == 2) return quality == -3 ? 236 : 237;
  if (qualityCount == 3) return quality == -4 ? 212 : quality == -2 ? 214 : 213;
  switch (quality) {
    case -4:
      return 215;
    case -2:
      return 217;
    case -1:
      return 218;
    default:
      return 216;
  }
}

// The reverse of QualityRadioOf, but without needing the count, because each radio stands for one
// quality in whichever group it is. An unknown id gives 0.
int QualityOfRadio(int radioId) {
  switch (radioId) {
    case 212:
    case 215:
      return -4;
    case 213:
    case 216:
    case 236:
      return -3;
    case 214:
    case 217:
    case 237:
      return -2;
    case 218:
      return -1;
    default:
      return 0;
  }
}

int ShownQualityIndex(const PropertySheetContext* ctx) {
  const DriverDevmode* dm = ctx->pdmWorking;
  int q = dm->dm.dmPrintQuality;
  // From 300 up the field is a resolution, not an index. A negative JO_UI_QUALITY is then the
  // user's own choice and wins: 600 with -2 gives -2. Otherwise the index is looked up from the
  // dpi.
  if (q >= 300) {
    const int ui = GetI16(dm, JO_UI_QUALITY);
    q = ui < 0 ? ui : FindQualityByDpi(&ctx->modelCaps, q);
  }
  return q;
}

int EffectiveHbrMode(const PropertySheetContext* ctx) {
  const DriverDevmode* dm = ctx->pdmWorking;
  const int hbr = GetI16(dm, JO_HBR_MODE);
  // The mode doubles only when print mode is 1 and the quality resolves to 1200 dpi, so mode 1
  // becomes 2 and mode 0 stays 0.
  if (GetI16(dm, JO_PRINT_MODE) == 1 && GetQualityDpi(&ctx->modelCaps, dm->dm.dmPrintQuality) == 1200)
    return hbr * 2;
  return hbr;
}

namespace jobopts {

void SetQualityPicture(HWND hDlg, const PropertySheetContext* ctx, int quality) {
  ColorAdjustRecord none{};
  const int bitmap = 20 + (-1 - quality);  // -1: 20 .. -4: 23
  SendDlgItemMessageW(hDlg, IDC_JOB_QUALITY_PICTURE, MBM_SETVALUE, 1, 0);
  // The record is a zeroed local. SendMessage returns only after the control has handled it, so
  // the pointer is valid for the message but must not be kept by the receiver.
  SendDlgItemMessageW(hDlg, IDC_JOB_QUALITY_PICTURE, MBM_SETCOLORADJUST, 0, LPARAM(&none));
  SendDlgItemMessageW(hDlg, IDC_JOB_QUALITY_PICTURE, MBM_SETBITMAP, WPARAM(ctx->hDialogModule),
                      LPARAM(bitmap));
}

void ShowQuality(HWND hDlg, const PropertySheetContext* ctx) {
  const int n = CountModelQualities(ctx->modelCaps.aQualityType);
  const int q = ShownQualityIndex(ctx);
  const int radio = QualityRadioOf(n, q);
  // These bounds must match the groups in QualityRadioOf, otherwise the checked radio could be one
  // that is hidden.
  const int first = n == 2 ? 236 : n == 3 ? 212 : 215;
  const int last = n == 2 ? 237 : n == 3 ? 214 : 218;
  for (int id : {212, 213, 214, 215, 216, 217, 218, 236, 237}) {
    const bool inGroup = id >= first && id <= last;
    ShowControl(hDlg, id, inGroup);
    CheckDlgButton(hDlg, id, id == radio ? BST_CHECKED : BST_UNCHECKED);
  }
  // The picture follows the checked radio, not q, so the two agree even for a quality outside the
  // group. With three qualities and q at -1, radio 213 is checked and -3 is drawn, bitmap 22.
  SetQualityPicture(hDlg, ctx, QualityOfRadio(radio));
}

void SetOrientationPicture(HWND hDlg, const PropertySheetContext* ctx) {
  const DriverDevmode* dm = ctx->pdmWorking;
  int bitmap;
  // Each orientation looks only at its own flag: direction 1 gives 131 and any other 132 in
  // landscape, a nonzero port flag gives 133 and zero 130 in portrait.
  if (dm->dm.dmOrientation == DMORIENT_LANDSCAPE)
    bitmap = GetI16(dm, JO_LAND_DIRECTION) == 1 ? 131 : 132;
  else
    bitmap = GetI16(dm, JO_PORT_DIRECT) ? 133 : 130;
  SendDlgItemMessageW(hDlg, IDC_JOB_ORIENTATION_PICTURE, MBM_SETVALUE, 1, 0);
  SendDlgItemMessageW(hDlg, IDC_JOB_ORIENTATION_PICTURE, MBM_SETBITMAP, WPARAM(ctx->hDialogModule),
                      LPARAM(bitmap));
}

void FillOutputBinList(HWND hDlg, PropertySheetContext* ctx) {
  HWND list = GetDlgItem(hDlg, IDC_JOB_OUTPUT_BIN);
  if (!list) return;
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  struct Item {
    UINT text;
    int data;
  };
  const Item plain[] = {{4500, 0}, {4501, 1}};
  // With a finisher the values are the row number plus 0x10. OnOutputBin clears that bit to find
  // the row again, so order and values must change together.
  const Item finisher[] = {{4500, 0}, {4502, 17}, {4503, 18}};
  const bool withFinisher = (ctx->pdmWorking->DeviceOption & DEVICE_OPTION_FINISHER) != 0;
  const Item* items = withFinisher ? finisher : plain;
  const int count = withFinisher ? 3 : 2;
  const int bin = GetI16(ctx->pdmWorking, JO_OUTPUT_BIN);
  for (int i = 0; i < count; ++i) {
    WCHAR text[128] = {};
    LoadLocalizedString(ctx->hStringModule, items[i].text, text, 128);
    LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, LPARAM(text));
    SendMessageW(list, CB_SETITEMDATA, WPARAM(at), LPARAM(items[i].data));
    // If the stored bin is not among the items, for example 1 with a finisher, nothing is selected
    // and SelectedData then returns -1.
    if (items[i].data == bin) SendMessageW(list, CB_SETCURSEL, WPARAM(at), 0);
  }
}

void FillDuplexList(HWND hDlg, PropertySheetContext* ctx) {
  HWND list = GetDlgItem(hDlg, 131);
  if (!list) return;
  const DriverDevmode* dm = ctx->pdmWorking;
  const DWORD punch = DWORD(GetI32(dm, JO_FINISHING));
  const bool left = (punch & PUNCH_LEFT_GROUP) != 0;
  // A left punch takes priority, as in FollowPunchEdge. It removes item 3 and a top punch alone
  // removes item 2, so no more than one turn is left out.
  const bool topOnly = !left && (punch & PUNCH_TOP_GROUP) != 0;
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  // The item data are the DMDUP values themselves, 1 for one-sided, 2 for vertical and 3 for
  // horizontal, with strings 4700 to 4702.
  for (int data = 1; data <= 3; ++data) {
    if ((data == 3 && left) || (data == 2 && topOnly)) continue;
    WCHAR text[128] = {};
    LoadLocalizedString(ctx->hStringModule, UINT(4699 + data), text, 128);
    LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, LPARAM(text));
    SendMessageW(list, CB_SETITEMDATA, WPARAM(at), LPARAM(data));
    if (data == dm->dm.dmDuplex) SendMessageW(list, CB_SETCURSEL, WPARAM(at), 0);
  }
  // An unset duplex of 0 shares bitmap 120 with one-sided; 2 and 3 give 121 and 122. The list
  // itself has no row for 0 and stays unselected.
  const int bitmap = dm->dm.dmDuplex == 0 ? 120 : 119 + dm->dm.dmDuplex;
  SendDlgItemMessageW(hDlg, 132, MBM_SETBITMAP, WPARAM(ctx->hDialogModule), LPARAM(bitmap));
}

void FillLayoutList(HWND hDlg, PropertySheetContext* ctx) {
  HWND list = GetDlgItem(hDlg, 121);
  if (!list) return;
  const DriverDevmode* dm = ctx->pdmWorking;
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  for (int data = 0; data <= 2; ++data) {
    // Layout 1 needs the duplex unit. If it is stored while the unit is absent, the list shows no
    // selection and the stored mode is not changed.
    if (data == 1 && !(dm->DeviceOption & DEVICE_OPTION_DUPLEX)) continue;
    WCHAR text[128] = {};
    LoadLocalizedString(ctx->hStringModule, UINT(4600 + data), text, 128);
    LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, LPARAM(text));
    SendMessageW(list, CB_SETITEMDATA, WPARAM(at), LPARAM(data));
    if (data == dm->UDdwFinishingMode) SendMessageW(list, CB_SETCURSEL, WPARAM(at), 0);
  }
}

}  // namespace jobopts

// Fills the page from the working DEVMODE, both to show it and after OnDefaults has reset the
// group. It is not purely a display step, since ShowJobType may write the job type.
void RefreshJobOptionPage(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  ShowOrientation(hDlg, dm);
  SetOrientationPicture(hDlg, ctx);
  ShowQuality(hDlg, ctx);
  ShowSuperColor(hDlg, ctx);
  ShowTonerSave(hDlg, dm);
  ShowFontMode(hDlg, dm);
  ShowJobType(hDlg, dm);
  ShowCopiesAndScale(hDlg, dm);
  CheckDlgButton(hDlg, IDC_JOB_COLLATE, GetI16(dm, JO_COLLATE) ? BST_CHECKED : BST_UNCHECKED);
  FillOutputBinList(hDlg, ctx);
  ShowFinishingGroup(hDlg, ctx);
  ShowScaling(hDlg, dm);
  CheckDlgButton(hDlg, 265, GetI16(dm, JO_BLANK_SKIP) ? BST_CHECKED : BST_UNCHECKED);
  ShowJobInfoButton(hDlg, ctx);
  FillLayoutList(hDlg, ctx);
  FillDuplexList(hDlg, ctx);
  // Comes last so that the preview is drawn after ShowJobType has made its possible change to the
  // DEVMODE.
  UpdatePagePreview(hDlg, ctx);
}
