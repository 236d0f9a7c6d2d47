// The printing-environment dialog.
#include "ui_pages/environment_dialog.h"

#include <cstring>

#include "driverdata/model_cache.h"
#include "driverdata/user_default_offsets.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/dialog_helpers.h"
#include "ui_pages/saved_settings.h"
#include "ui_pages/setting_groups.h"

namespace {

constexpr int kTextCch = 1152;
constexpr int kCaptionId = 2012;
constexpr DWORD kHelpTopic = 5309;
constexpr int kDefaultsButton = 20;
constexpr int kResetAllButton = 21;
constexpr int kHelpButton = 50;

// Pairs of control id and string id; the -1 entry is what stops SetDialogTextsFromTable.
constexpr ControlTextEntry kTexts[] = {
    {1710, 9902}, {1711, 9903}, {1714, 9904}, {1717, 9905},     {1713, 9900}, {1716, 9900},
    {1719, 9900}, {1720, 9906}, {1721, 9907}, {1722, 9908},     {1730, 9909}, {1723, 9910},
    {20, 2207},   {50, 2209},   {IDOK, 2210}, {IDCANCEL, 2211}, {-1, 0},
};
constexpr HelpTableEntry kHelp[] = {
    {1710, 5320}, {1711, 5320}, {1712, 5320}, {1713, 5320}, {1714, 5320},     {1715, 5320}, {1716, 5320},
    {1717, 5320}, {1718, 5320}, {1719, 5320}, {1720, 5321}, {1721, 5321},     {1722, 5321}, {1723, 5321},
    {1730, 5323}, {20, 5027},   {50, 5047},   {IDOK, 5011}, {IDCANCEL, 5012}, {0, 0},
};

constexpr DWORD kMegabyte = 1u << 20;

// Rounds down, so 1,572,864 bytes give 1, and holds at the largest DWORD instead of wrapping.
DWORD Megabytes(ULONGLONG bytes) {
  ULONGLONG mb = bytes / kMegabyte;
  return mb > 0xFFFFFFFFull ? 0xFFFFFFFFu : DWORD(mb);
}

// Appends to a string that must already be terminated; cch is the whole buffer with its
// terminator. What does not fit is cut: with cch 5, "abc" plus "def" becomes "abcd".
void AppendText(LPWSTR out, int cch, LPCWSTR text) {
  int n = lstrlenW(out);
  while (*text && n + 1 < cch) out[n++] = *text++;
  out[n] = 0;
}

void AppendString(const PropertySheetContext* ctx, LPWSTR out, int cch, UINT id) {
  WCHAR s[kTextCch] = {};
  LoadLocalizedString(ctx->hStringModule, id, s, kTextCch);
  AppendText(out, cch, s);
}

// OK, Cancel and Help are left out so that a read-only dialog can still be read and closed.
// Controls that the dialog lacks are skipped.
void DisableForReadOnly(HWND hDlg) {
  for (int id : {IDC_ENV_GENERAL, IDC_ENV_DTP, IDC_ENV_WARNING, IDC_SAVED_SETTING_COMBO,
                 IDC_SAVED_SETTING_SAVE, IDC_SAVED_SETTING_DELETE, kResetAllButton, kDefaultsButton}) {
    if (HWND h = GetDlgItem(hDlg, id)) EnableWindow(h, FALSE);
  }
}

void OnInitDialog(HWND hDlg, PropertySheetContext* ctx) {
  // Stored first, because the dialog procedure finds its context through the window for every
  // later message.
  KeepContext(hDlg, ctx);
  // Takes over the parent's font; without a parent, the font already in the context is used.
  if (HWND parent = GetParent(hDlg)) ctx->hDialogFont = HFONT(SendMessageW(parent, WM_GETFONT, 0, 0));
  SetDialogFont(hDlg, ctx->hDialogFont);
  SetDialogTextsFromTable(hDlg, kTexts, ctx->hStringModule);
  WCHAR caption[256] = {};
  if (LoadLocalizedString(ctx->hStringModule, kCaptionId, caption, 256) > 0) SetWindowTextW(hDlg, caption);
  // The controls write straight into pdmWorking, so these two values are saved before the user can
  // change them; Cancel puts them back.
  ctx->environmentBackup[0] = ctx->pdmWorking->EnvDocContents;
  ctx->environmentBackup[1] = ctx->pdmWorking->EnvWarningDisplay;
  RefreshEnvironmentDialog(hDlg, ctx, FALSE);
  // A modal dialog gets no WM_CHILDACTIVATE: a read-only sheet is honoured here.
  if (!ctx->canModify) DisableForReadOnly(hDlg);
}

// Copies the model's two environment defaults into the working settings; a model without a
// defaults record leaves them unchanged.
void TakeModelDefaults(PropertySheetContext* ctx) {
  const ModelUserDefaults* ud = FindModelUserDefaults(ctx->pdmWorking->szModelName);
  if (!ud) return;
  SHORT contents = 0, warning = 0;
  // The fields are reached by byte offset, and memcpy reads them without needing an aligned
  // address.
  std::memcpy(&contents, reinterpret_cast<const BYTE*>(ud) + UD_DocContents, 2);
  std::memcpy(&warning, reinterpret_cast<const BYTE*>(ud) + UD_EnvWarningDlg, 2);
  ctx->pdmWorking->EnvDocContents = contents;
  ctx->pdmWorking->EnvWarningDisplay = warning;
}

// Cases that end in break go on to NotifySheetChanged; those that return TRUE directly skip it. A
// new command that edits the settings here should therefore break.
INT_PTR OnCommand(HWND hDlg, PropertySheetContext* ctx, int id, UINT code) {
  DriverDevmode* dm = ctx->pdmWorking;
  switch (id) {
    case IDC_ENV_GENERAL:
    case IDC_ENV_DTP:
      if (code != BN_CLICKED) return TRUE;
      CheckRadioButton(hDlg, IDC_ENV_GENERAL, IDC_ENV_DTP, id);
      dm->EnvDocContents = id == IDC_ENV_DTP ? 1 : 0;
      // The verdict depends on the chosen use, as each radio button has its own limits.
      UpdateEnvironmentText(hDlg, ctx, id);
      break;
    case IDC_ENV_WARNING:
      if (code != BN_CLICKED) return TRUE;
      // The field is flipped first and the check mark then set from it, so the display follows the
      // stored value: 1 becomes 0 and the box is cleared.
      dm->EnvWarningDisplay ^= 1;
      CheckDlgButton(hDlg, IDC_ENV_WARNING, (dm->EnvWarningDisplay & 1) ? BST_CHECKED : BST_UNCHECKED);
      break;
    case kDefaultsButton:
      TakeModelDefaults(ctx);
      RefreshEnvironmentDialog(hDlg, ctx, FALSE);
      break;
    case kResetAllButton:
      ResetSettingGroups(ctx);
      RefreshEnvironmentDialog(hDlg, ctx, FALSE);
      break;
    case IDC_SAVED_SETTING_COMBO:
      // TRUE tells the refresh that the change came from the combo box, which is then not refilled
      // while the user is choosing from it.
      if (code == CBN_SELCHANGE && ChooseSavedSetting(hDlg, ctx)) RefreshEnvironmentDialog(hDlg, ctx, TRUE);
      return TRUE;
    case IDC_SAVED_SETTING_SAVE:
      if (code == BN_CLICKED) SaveCurrentSetting(hDlg, ctx);
      return TRUE;
    case IDC_SAVED_SETTING_DELETE:
      if (code == BN_CLICKED) DeleteSavedSetting(hDlg, ctx);
      return TRUE;
    case kHelpButton:
      WinHelpW(hDlg, ctx->helpFile, HELP_CONTEXT, kHelpTopic);
      return TRUE;
    case IDOK:
      // Nothing to copy here, since each edit has already gone into pdmWorking.
      EndDialog(hDlg, IDOK);
      return TRUE;
    case IDCANCEL:
      dm->EnvDocContents = ctx->environmentBackup[0];
      dm->EnvWarningDisplay = ctx->environmentBackup[1];
      EndDialog(hDlg, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
  NotifySheetChanged(hDlg);
  return TRUE;
}

}  // namespace

// Being weak, this definition gives way to a strong one at link time. It measures the volume of
// the system folder and does not use the context. On failure it returns FALSE and leaves the
// output untouched.
__attribute__((weak)) BOOL GetSpoolDiskFreeMegabytes(PropertySheetContext*, DWORD* megabytes) {
  WCHAR folder[MAX_PATH] = {};
  UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return FALSE;
  ULARGE_INTEGER avail{}, total{}, free{};
  // The first result is the space available to the calling user, which a disk quota can make
  // smaller than the volume's total free space.
  if (!GetDiskFreeSpaceExW(folder, &avail, &total, &free)) return FALSE;
  *megabytes = Megabytes(avail.QuadPart);
  return TRUE;
}

__attribute__((weak)) BOOL GetFreeMemoryMegabytes(DWORD* physical, DWORD* pageFile) {
  MEMORYSTATUSEX status{};
  // GlobalMemoryStatusEx fails unless the structure size is set beforehand.
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return FALSE;
  *physical = Megabytes(status.ullAvailPhys);
  *pageFile = Megabytes(status.ullAvailPageFile);
  return TRUE;
}

// Shows the measured resources and compares them with the limits for the given radio button. The
// limits come from the working settings and are compared in megabytes. An id other than the two
// radio buttons gets the "meets" text without a comparison.
void UpdateEnvironmentText(HWND hDlg, PropertySheetContext* ctx, int radioId) {
  const DriverDevmode* dm = ctx->pdmWorking;
  DWORD disk = 0, physical = 0, pageFile = 0;
  const BOOL haveDisk = GetSpoolDiskFreeMegabytes(ctx, &disk);
  const BOOL haveMemory = GetFreeMemoryMegabytes(&physical, &pageFile);
  // Cleared first, so a measurement that fails leaves a blank field rather than an old number.
  SetDlgItemTextW(hDlg, IDC_ENV_FREE_DISK, u"");
  SetDlgItemTextW(hDlg, IDC_ENV_FREE_MEMORY, u"");
  SetDlgItemTextW(hDlg, IDC_ENV_FREE_PAGEFILE, u"");
  if (haveDisk) SetDlgItemInt(hDlg, IDC_ENV_FREE_DISK, disk, FALSE);
  if (haveMemory) {
    SetDlgItemInt(hDlg, IDC_ENV_FREE_MEMORY, physical, FALSE);
    SetDlgItemInt(hDlg, IDC_ENV_FREE_PAGEFILE, pageFile, FALSE);
  }
  WCHAR text[kTextCch] = {};
  int diskLimit = 0, memoryLimit = 0;
  if (radioId == IDC_ENV_GENERAL) {
    diskLimit = dm->UDFreeHdd_General32;
    memoryLimit = dm->UDFreeMem_General32;
  } else if (radioId == IDC_ENV_DTP) {
    diskLimit = dm->UDFreeHdd_DTP32;
    memoryLimit = dm->UDFreeMem_DTP32;
  } else {
    AppendString(ctx, text, kTextCch, IDS_ENV_MEETS);
    SetDlgItemTextW(hDlg, IDC_ENV_VERDICT, text);
    return;
  }
  // A failed measurement never counts as a shortage, and reaching the limit exactly is enough. The
  // 64-bit casts keep the comparison signed and the memory sum from wrapping: 200 physical plus
  // 300 page file against a limit of 512 is short.
  const bool diskShort = haveDisk && LONGLONG(disk) < diskLimit;
  const bool memoryShort = haveMemory && LONGLONG(physical) + LONGLONG(pageFile) < memoryLimit;
  if (diskShort) {
    AppendString(ctx, text, kTextCch, IDS_ENV_DISK_SHORT);
    AppendText(text, kTextCch, u"\r\n");
  }
  if (memoryShort) {
    AppendString(ctx, text, kTextCch, IDS_ENV_MEMORY_SHORT);
    AppendText(text, kTextCch, u"\r\n");
  }
  // The closing line follows the shortage lines: with both short, the text is the disk line, the
  // memory line and then the advice.
  AppendString(ctx, text, kTextCch, diskShort || memoryShort ? IDS_ENV_ADVICE : IDS_ENV_MEETS);
  SetDlgItemTextW(hDlg, IDC_ENV_VERDICT, text);
}

// Brings the controls in line with pdmWorking, so it has to run after code that changes the
// settings behind them.
void RefreshEnvironmentDialog(HWND hDlg, PropertySheetContext* ctx, BOOL fromSelection) {
  const DriverDevmode* dm = ctx->pdmWorking;
  if (!fromSelection) FillSavedSettingCombo(hDlg, ctx);
  // Values other than 1 show as the general choice, so one radio button is always marked.
  const int radio = dm->EnvDocContents == 1 ? IDC_ENV_DTP : IDC_ENV_GENERAL;
  CheckRadioButton(hDlg, IDC_ENV_GENERAL, IDC_ENV_DTP, radio);
  CheckDlgButton(hDlg, IDC_ENV_WARNING, dm->EnvWarningDisplay ? BST_CHECKED : BST_UNCHECKED);
  UpdateEnvironmentText(hDlg, ctx, radio);
}

INT_PTR CALLBACK EnvironmentDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* ctx = reinterpret_cast<PropertySheetContext*>(lParam);
    // Without a context or working settings nothing is stored, so the handlers below are not
    // reached.
    if (!ctx || !ctx->pdmWorking) return FALSE;
    OnInitDialog(hDlg, ctx);
    return TRUE;
  }
  PropertySheetContext* ctx = ContextOf(hDlg);
  // Some messages arrive before WM_INITDIALOG has stored the context; they get the default
  // handling.
  if (!ctx) return FALSE;
  switch (msg) {
    case WM_COMMAND:
      return OnCommand(hDlg, ctx, LOWORD(wParam), HIWORD(wParam));
    case WM_CHILDACTIVATE:
      if (!ctx->canModify) DisableForReadOnly(hDlg);
      return FALSE;
    case WM_HELP:
    case WM_CONTEXTMENU:
      return AnswerHelpMessage(msg, wParam, lParam, kHelp);
    default:
      return FALSE;
  }
}
