// The job type dialog: job name, four-digit PIN and the two switches of a
// held job. Nothing reaches the DEVMODE before every entry is checked.
#include "ui_pages/job_type_dialog.h"

#include "driverdata/devmode.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/dialog_helpers.h"

namespace {

constexpr int kNameEdit = 1112;
constexpr int kPinEdit = 1121;
constexpr int kAskEveryPrint = 1113;
constexpr int kSecondVariant = 2808;
constexpr int kTitleId = 7900;
constexpr int kNoNameId = 7600;
constexpr int kShortPinId = 7601;
constexpr int kCaptionId = 3801;

constexpr DWORD kAskBit = 0x1;
constexpr DWORD kNoPinBit = 0x2;
constexpr DWORD kVariantBit = 0x4;

constexpr int kNameMax = 16;
constexpr int kNameCch = 40;
constexpr int kFieldCch = 20;  // jobName in the DEVMODE; jobNameKept follows it
constexpr int kPinMax = 4;
// Room for 19 characters, far more than a PIN has, so OnOk can tell an over-long entry from a good
// one instead of reading it cut to fit.
constexpr int kPinCch = 20;
constexpr int kReadCch = 100;

constexpr ControlTextEntry kTexts[] = {
    {1120, 7901}, {1111, 7902},     {1113, 7903}, {1122, 7904}, {1110, 7905},
    {2808, 7906}, {IDCANCEL, 2211}, {IDOK, 2210}, {-1, 0},
};

// The working values while the dialog is open; one dialog at a time.
struct JobTypeWork {
  WCHAR name[kNameCch];
  WCHAR pin[kPinCch];
  // Copy of UDdwJobTypeOption. The switches flip bits here and OnOk writes them back, so Cancel
  // needs no undo.
  DWORD options;
};
JobTypeWork g_work;

// The pointer goes into the DEVMODE itself: writing through it changes the stored job name, and
// callers must not free it.
LPWSTR JobNameField(DriverDevmode* dm) {
  return reinterpret_cast<LPWSTR>(dm->abReserved948);
}

void Warn(HWND hDlg, const PropertySheetContext* ctx, UINT textId, int focusId) {
  WCHAR text[512] = {}, caption[128] = {};
  LoadLocalizedString(ctx->hStringModule, textId, text, 512);
  LoadLocalizedString(ctx->hStringModule, kCaptionId, caption, 128);
  MessageBoxW(hDlg, text, caption, MB_ICONWARNING);
  SetFocus(GetDlgItem(hDlg, focusId));
}

void OnInitDialog(HWND hDlg, PropertySheetContext* ctx) {
  KeepContext(hDlg, ctx);
  WCHAR title[128] = {};
  // When no string is loaded, the title from the dialog template stays.
  if (LoadLocalizedString(ctx->hStringModule, kTitleId, title, 128) > 0) SetWindowTextW(hDlg, title);
  SetDialogFont(hDlg, ctx->hDialogFont);
  SetDialogTextsFromTable(hDlg, kTexts, ctx->hStringModule);
  DriverDevmode* dm = ctx->pdmWorking;
  g_work = JobTypeWork{};
  // Padding to four digits restores leading zeros lost in the number: 42 shows as 0042. With the
  // no-PIN bit set the edit stays empty, since g_work was just cleared.
  if (!(dm->UDdwJobTypeOption & kNoPinBit)) wsprintfW(g_work.pin, u"%04d", int(dm->dwPIN));
  SetDlgItemTextW(hDlg, kPinEdit, g_work.pin);
  CopyBoundedText(g_work.name, JobNameField(dm), kFieldCch);
  SetDlgItemTextW(hDlg, kNameEdit, g_work.name);
  g_work.options = dm->UDdwJobTypeOption;
  CheckDlgButton(hDlg, kAskEveryPrint, (g_work.options & kAskBit) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(hDlg, kSecondVariant, (g_work.options & kVariantBit) ? BST_CHECKED : BST_UNCHECKED);
  RECT desk{}, self{};
  GetWindowRect(GetDesktopWindow(), &desk);
  GetWindowRect(hDlg, &self);
  const int x = desk.left + ((desk.right - desk.left) - (self.right - self.left)) / 2;
  const int y = desk.top + ((desk.bottom - desk.top) - (self.bottom - self.top)) / 2;
  // SWP_NOSIZE makes the two zero sizes ignored. A 400 wide dialog on a 1920 wide desktop gets x =
  // 760.
  SetWindowPos(hDlg, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE);
}

bool IsDigits(LPCWSTR s) {
  if (!*s) return false;
  for (; *s; ++s)
    if (*s < u'0' || *s > u'9') return false;
  return true;
}

// Checks name and PIN first; the DEVMODE is written only when both hold.
void OnOk(HWND hDlg, PropertySheetContext* ctx) {
  WCHAR name[kReadCch + 1] = {};
  GetDlgItemTextW(hDlg, kNameEdit, name, kReadCch + 1);
  // Cuts the name to 16 characters, whatever the edit held.
  name[kNameMax] = 0;
  // An empty name passes only while the ask-every-print switch is on.
  if (!name[0] && !(g_work.options & kAskBit)) {
    Warn(hDlg, ctx, kNoNameId, kNameEdit);
    return;
  }
  WCHAR pin[kPinCch] = {};
  GetDlgItemTextW(hDlg, kPinEdit, pin, kPinCch);
  // Also catches an empty PIN, so "12" or nothing gets the warning, while "12a4" and "12345" pass
  // on to the next check and only beep.
  if (lstrlenW(pin) < kPinMax) {
    Warn(hDlg, ctx, kShortPinId, kPinEdit);
    return;
  }
  if (!IsDigits(pin) || lstrlenW(pin) > kPinMax) {
    MessageBeep(MB_ICONINFORMATION);
    return;
  }
  DriverDevmode* dm = ctx->pdmWorking;
  LPWSTR field = JobNameField(dm);
  // Clears all 20 characters first, so no tail of a longer earlier name stays behind the new one.
  // The loop must stop at kFieldCch, or it would run into jobNameKept.
  for (int i = 0; i < kFieldCch; ++i) field[i] = 0;
  CopyBoundedText(field, name, kNameMax + 1);
  // The checks above leave exactly four digits, so the conversion cannot fail and its success flag
  // is not asked for.
  dm->dwPIN = LONG(GetDlgItemInt(hDlg, kPinEdit, nullptr, FALSE));
  // Clearing the no-PIN bit makes the next OnInitDialog show the PIN just stored.
  dm->UDdwJobTypeOption = g_work.options & ~kNoPinBit;
  EndDialog(hDlg, IDOK);
}

void ToggleOption(HWND hDlg, int id, DWORD bit) {
  g_work.options ^= bit;
  CheckDlgButton(hDlg, id, (g_work.options & bit) ? BST_CHECKED : BST_UNCHECKED);
  NotifySheetChanged(hDlg);
}

void OnCommand(HWND hDlg, PropertySheetContext* ctx, int id, UINT code) {
  switch (id) {
    case kNameEdit:
      GuardCharacterEdit(hDlg, code, kNameEdit, u"", 32, 126, kNameMax, g_work.name, kNameCch, 0);
      return;
    case kPinEdit:
      GuardCharacterEdit(hDlg, code, kPinEdit, u"", u'0', u'9', kPinMax, g_work.pin, kPinCch, 0);
      return;
    case kAskEveryPrint:
      if (code == BN_CLICKED) ToggleOption(hDlg, id, kAskBit);
      return;
    case kSecondVariant:
      if (code == BN_CLICKED) ToggleOption(hDlg, id, kVariantBit);
      return;
    case IDOK:
      OnOk(hDlg, ctx);
      return;
    case IDCANCEL:
      EndDialog(hDlg, IDCANCEL);
      return;
  }
}

}  // namespace

INT_PTR CALLBACK JobTypeDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* ctx = reinterpret_cast<PropertySheetContext*>(lParam);
    // Without a working DEVMODE nothing is filled in and no context is kept.
    if (!ctx || !ctx->pdmWorking) return FALSE;
    OnInitDialog(hDlg, ctx);
    return TRUE;
  }
  PropertySheetContext* ctx = ContextOf(hDlg);
  if (!ctx || msg != WM_COMMAND) return FALSE;
  OnCommand(hDlg, ctx, LOWORD(wParam), HIWORD(wParam));
  return TRUE;
}
