// The colour-matching settings of the model's CCM info file in list 347.
#include "driverdata/capability_file.h"
#include "driverdata/devmode.h"
#include "ui_core/property_sheet.h"
#include "ui_pages/image_page.h"
#include "ui_pages/setting_groups.h"

using settings::GetI16;
using settings::SetI16;

namespace {

constexpr int kNameCch = 64;  // names shown with at most 63 characters
// Counts of entries the last load really added, colour settings first. List positions below the
// colour count are colour settings and the rest are gamma settings.
CcmSettingCounts g_counts;

void Show(HWND hDlg, int id, bool on) {
  if (HWND h = GetDlgItem(hDlg, id)) {
    ShowWindow(h, on ? SW_SHOW : SW_HIDE);
    EnableWindow(h, on ? TRUE : FALSE);
  }
}

// Drops colour matching in both places at once, the radio group and the DEVMODE field, so the page
// and the saved setting agree.
void AdjustmentToNone(HWND hDlg, DriverDevmode* dm) {
  CheckRadioButton(hDlg, 341, 345, 341);
  SetI16(dm, settings::OFF_COLOR_ADJUST, 0);
}

int AddSettings(HWND list, PropertySheetContext* ctx, int count, int dataBase, bool gamma) {
  // The count comes from the info file, while FindId later walks an id table up to the count
  // returned here, hence the cap.
  if (count > CCM_SETTING_IDS) count = CCM_SETTING_IDS;
  for (int n = 0; n < count; ++n) {
    WCHAR name[kNameCch] = {};
    const LPCWSTR model = ctx->pdmWorking->szModelName;
    const BOOL ok = gamma ? ReadCcmGammaSetting(ctx->hPrinter, model, n, name, kNameCch)
                          : ReadCcmColorSetting(ctx->hPrinter, model, n, name, kNameCch);
    // Stops at the first setting that can't be read and reports how many went in. With count 5 and
    // a failure at n = 2 the caller goes on with 2.
    if (!ok) return n;
    const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, LPARAM(name));
    // Item data runs on across both kinds: with 3 colour and 2 gamma settings the gamma entries
    // carry 3 and 4.
    SendMessageW(list, CB_SETITEMDATA, WPARAM(at), LPARAM(dataBase + n));
  }
  return count;
}

int FindId(const SHORT* ids, int count, int id) {
  for (int i = 0; i < count; ++i)
    if (ids[i] == id) return i;
  return -1;
}

}  // namespace

CcmSettingCounts GetCcmSettingCounts() {
  return g_counts;
}

void LoadCcmSettingLists(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  WCHAR path[MAX_PATH] = {};
  GetCcmInfoFilePath(ctx->hPrinter, dm->szModelName, path, MAX_PATH);
  int colors = int(GetPrivateProfileIntW(u"Color", u"SettingNum", 0, path));
  int gammas = int(GetPrivateProfileIntW(u"Gamma", u"SettingNum", 0, path));
  if (colors < 0) colors = 0;
  if (gammas < 0) gammas = 0;
  // With no settings at all the choice is hidden. Button 345 can't stay selected then, so the
  // adjustment falls back to none.
  if (colors == 0 && gammas == 0) {
    g_counts = CcmSettingCounts{0, 0, FALSE};
    Show(hDlg, 345, false);
    Show(hDlg, IDC_IMG_CCM_LIST, false);
    if (IsDlgButtonChecked(hDlg, 345) == BST_CHECKED) AdjustmentToNone(hDlg, dm);
    return;
  }
  HWND list = GetDlgItem(hDlg, IDC_IMG_CCM_LIST);
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  colors = AddSettings(list, ctx, colors, 0, false);
  // Must follow the colour pass, because the number of colours really added is the base for the
  // gamma item data.
  gammas = AddSettings(list, ctx, gammas, colors, true);
  g_counts = CcmSettingCounts{colors, gammas, TRUE};
  const int kind = GetI16(dm, IMG_OFF_CCM_KIND);
  const int id = GetI16(dm, IMG_OFF_CCM_ID);
  int at = -1;
  if (kind == 1) {
    const int i = FindId(g_CcmGammaSettingIds, gammas, id);
    // The position is computed and not looked up by item data, so it depends on the list keeping
    // insertion order. With 3 colours, gamma index 1 is item 4.
    if (i >= 0) at = colors + i;
  } else {
    at = FindId(g_CcmColorSettingIds, colors, id);
  }
  if (at >= 0) {
    SendMessageW(list, CB_SETCURSEL, WPARAM(at), 0);
  } else {
    // The saved id is not among this model's settings: the first entry is stored instead, a colour
    // one if there is one, and matching is switched off with the list disabled.
    if (colors > 0) {
      SetI16(dm, IMG_OFF_CCM_KIND, 0);
      SetI16(dm, IMG_OFF_CCM_ID, g_CcmColorSettingIds[0]);
    } else {
      SetI16(dm, IMG_OFF_CCM_KIND, 1);
      SetI16(dm, IMG_OFF_CCM_ID, g_CcmGammaSettingIds[0]);
    }
    SendMessageW(list, CB_SETCURSEL, 0, 0);
    AdjustmentToNone(hDlg, dm);
    EnableWindow(list, FALSE);
  }
  // Cleared after the lists were rebuilt from the file. The early return above leaves the key as
  // it was.
  WritePrivateProfileStringW(u"Config", u"Update", u"0", path);
}
