// The layout dialog: the faces of normal/N-up, booklet and poster
// printing, the binding margin and overlap edits with their wrapping
// up-downs, and Cancel from the backups taken at open.
#include "ui_pages/layout_dialog.h"

#include <cstring>
#include <string>

#include "driverdata/numbers.h"
#include "driverdata/spooler_info.h"
#include "platform/commctrl.h"
#include "platform/commdlg.h"
#include "platform/shellapi.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/binding_list.h"
#include "ui_pages/dialog_helpers.h"
#include "ui_pages/saved_settings.h"
#include "ui_pages/setting_groups.h"
#include "ui_pages/setup_page.h"

namespace {

// Byte offset in the working DEVMODE at which the copy to and from privateBackup starts;
// OnInitDialog and OnCancel must use the same one.
constexpr int kPrivateOffset = 220;
constexpr UINT kHtmlHelpContext = 15;
constexpr int kEditCch = 20;
constexpr int kTextCch = 256;
constexpr int kGroupFrame = 120;
constexpr int kPosterFrame = 2742;

constexpr int kNupGroup[] = {2743, 720, 721, 722, 723, 724, 725, 726, 727, 728, 729, 730};
constexpr int kBookletGroup[] = {740, 2744, 2745, 741, 742, 743, 745, 2746, 2747, 744, 746};
constexpr int kPosterGroup[] = {760, 761, 762, 763, 764, 765, 766, 767, 768};
constexpr int kMarginGroup[] = {250, 251, 252, 253, 750, 751, 752};
// These ids are also in kNupGroup, so ShowFace shows and enables them with the rest;
// EnableNupDetails has to run after it to narrow that down.
constexpr int kOrderControls[] = {724, 725, 726, 727, 728};

constexpr ControlTextEntry kTexts[] = {
    {710, 5316},  {120, 5300},  {2742, 5300}, {720, 5301},  {722, 2312},  {724, 5500},  {725, 5501},
    {726, 5502},  {2744, 5302}, {741, 5303},  {745, 5304},  {2747, 5305}, {2746, 5306}, {744, 5314},
    {760, 10500}, {762, 10505}, {763, 10506}, {764, 10507}, {765, 10508}, {250, 5308},  {729, 5309},
    {746, 5309},  {251, 2515},  {240, 5310},  {243, 5311},  {241, 5312},  {130, 4222},  {2748, 5313},
    {140, 9601},  {142, 9602},  {143, 9603},  {21, 2208},   {20, 2207},   {50, 2209},   {2, 2211},
    {1, 2210},    {-1, 0},
};
constexpr HelpTableEntry kHelp[] = {
    {120, 5024}, {2742, 5024}, {121, 5024}, {710, 5080}, {720, 5080}, {721, 5080},  {722, 5080},  {723, 5080},
    {724, 5080}, {725, 5080},  {727, 5080}, {726, 5080}, {728, 5080}, {2744, 5100}, {2745, 5100}, {741, 5100},
    {742, 5100}, {745, 5100},  {744, 5100}, {746, 5100}, {743, 5100}, {760, 5120},  {761, 5120},  {762, 5120},
    {763, 5120}, {764, 5120},  {765, 5120}, {767, 5120}, {768, 5120}, {729, 5081},  {730, 5081},  {750, 5081},
    {752, 5081}, {751, 5081},  {250, 5169}, {251, 5169}, {252, 5169}, {253, 5169},  {240, 5167},  {241, 5167},
    {242, 5167}, {243, 5168},  {245, 5168}, {130, 5025}, {131, 5025}, {132, 5025},  {30, 5028},   {20, 5027},
    {50, 5047},  {140, 5026},  {141, 5026}, {142, 5026}, {143, 5026}, {1, 5011},    {2, 5012},    {0, 0},
};

// Order values and their strings.
constexpr INT kOrders[] = {1, 2, 4, 8};
constexpr INT kOrders2UpPortrait[] = {1, 4};
constexpr INT kOrders2UpLandscape[] = {2};

// Shared by every opening of the color dialog. ChooseColorW writes the user's custom colors back
// into it, so they last as long as the module stays loaded.
COLORREF g_customColors[16] = {0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0,
                               0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0,
                               0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0};

// One numeric edit: what it shows, whether the user changed it.
struct NumberEdit {
  // The last text seen. OnNumberEdit compares against it, so a notification without a real change
  // does nothing.
  WCHAR kept[kEditCch + 1];
  // CheckField skips a field that was not touched and leaves its stored value as it is.
  BOOL touched;
};
struct LayoutDialogState {
  NumberEdit margin;
  NumberEdit overlap;
  // TRUE while RefreshLayoutDialog fills the controls, so that the edit notifications raised by
  // its own SetDlgItemTextW calls are not taken for user input.
  BOOL refreshing;
};

LayoutDialogState* StateOf(HWND hDlg) {
  return reinterpret_cast<LayoutDialogState*>(GetWindowLongPtrW(hDlg, GWLP_USERDATA));
}

// A control id that the dialog does not have is skipped, here and in Show.
void Enable(HWND hDlg, int id, BOOL on) {
  if (HWND h = GetDlgItem(hDlg, id)) EnableWindow(h, on);
}
void Show(HWND hDlg, int id, BOOL on) {
  if (HWND h = GetDlgItem(hDlg, id)) ShowWindow(h, on ? SW_SHOW : SW_HIDE);
}
template <size_t N>
void ShowGroup(HWND hDlg, const int (&ids)[N], BOOL on) {
  for (int id : ids) {
    Show(hDlg, id, on);
    Enable(hDlg, id, on);
  }
}
void Check(HWND hDlg, int id, bool on) {
  CheckDlgButton(hDlg, id, on ? BST_CHECKED : BST_UNCHECKED);
}
// Gives the item data of the selected entry, not its position, and -1 when nothing is selected.
// Callers compare the data, so they do not depend on the order of the list.
LRESULT SelectedData(HWND hDlg, int id) {
  LRESULT pos = SendDlgItemMessageW(hDlg, id, CB_GETCURSEL, 0, 0);
  return pos < 0 ? -1 : SendDlgItemMessageW(hDlg, id, CB_GETITEMDATA, WPARAM(pos), 0);
}

bool UsMeasure(const PropertySheetContext* ctx) {
  return ctx->measureSystem == 1;
}
int Decimals(const PropertySheetContext* ctx) {
  return UsMeasure(ctx) ? 2 : 1;
}
// 0.1 mm to the shown unit and back.
int ToShown(const PropertySheetContext* ctx, int tenthMm) {
  return UsMeasure(ctx) ? (tenthMm * 1000 + 1270) / 2540 : tenthMm;
}
// Rounding means the way back need not hit the start: 50 shows as 20 hundredths of an inch, and 20
// gives (50800 + 500) / 1000 = 51. Reading back a field nobody changed could therefore shift its
// value, which the kept text and the touched flag prevent.
int FromShown(const PropertySheetContext* ctx, int shown) {
  return UsMeasure(ctx) ? (shown * 2540 + 500) / 1000 : shown;
}
// Brings a limit into the shown unit with the same rounding as ToShown, so typed numbers can be
// compared before they are converted.
int ShownBound(const PropertySheetContext* ctx, int tenthMm) {
  return UsMeasure(ctx) ? (tenthMm * 100 + 127) / 254 : tenthMm;
}

bool Booklet(const PropertySheetContext* ctx) {
  return ctx->pdmWorking->UDdwFinishingMode == 1;
}

// Puts a stored width into its edit together with the unit. The text is also kept, so leaving the
// edit without a change is not seen as an edit.
void ShowNumber(HWND hDlg, PropertySheetContext* ctx, NumberEdit* edit, int editId, int unitId, int tenthMm) {
  WCHAR text[kEditCch + 1] = {};
  FormatScaledNumber(text, kEditCch, ToShown(ctx, tenthMm), Decimals(ctx));
  SendDlgItemMessageW(hDlg, editId, EM_LIMITTEXT, 10, 0);
  SetDlgItemTextW(hDlg, editId, text);
  std::memcpy(edit->kept, text, sizeof text);
  SetDlgItemTextW(hDlg, unitId, UsMeasure(ctx) ? u"inch" : u"mm");
}

// The spin control may be an up-down or a scroll bar, which take different range messages; the
// window class decides. Both get just two positions, because the real value lives in the edit and
// only the direction matters.
void SetUpDownRange(HWND hDlg, int id) {
  HWND h = GetDlgItem(hDlg, id);
  if (!h) return;
  WCHAR cls[32] = {};
  GetClassNameW(h, cls, 32);
  // The low word is the upper limit and the high word the lower one, so the range is -1 to 0.
  // StepWrappedValue takes position 0 as up and any other as down.
  if (lstrcmpiW(cls, u"msctls_updown") == 0 || lstrcmpiW(cls, u"msctls_updown32") == 0)
    SendMessageW(h, UDM_SETRANGE, 0, MAKELPARAM(0, -1));
  else
    SendMessageW(h, SBM_SETRANGE, 0, 1);
}

void FillOrderList(HWND hDlg, const PropertySheetContext* ctx, int id, const INT* values, int count,
                   UINT firstString, INT select) {
  SendDlgItemMessageW(hDlg, id, CB_RESETCONTENT, 0, 0);
  // The first entry is selected when no value matches.
  int pos = 0;
  for (int i = 0; i < count; ++i) {
    WCHAR text[kTextCch] = {};
    LoadLocalizedString(ctx->hStringModule, firstString + UINT(i), text, kTextCch);
    LRESULT item = SendDlgItemMessageW(hDlg, id, CB_ADDSTRING, 0, LPARAM(text));
    // A string that could not be added gets no data. The position returned by the list is used
    // below instead of i, as the two differ once an entry is missing or the list sorts.
    if (item < 0) continue;
    SendDlgItemMessageW(hDlg, id, CB_SETITEMDATA, WPARAM(item), values[i]);
    if (values[i] == select) pos = int(item);
  }
  SendDlgItemMessageW(hDlg, id, CB_SETCURSEL, WPARAM(pos), 0);
}

void FillOrderLists(HWND hDlg, const PropertySheetContext* ctx) {
  const DWORD order = ctx->pdmWorking->dwNupOrder;
  if (ctx->pdmWorking->UDmultipage == 1) {
    // Two pages in a row have only two directions, so the four stored values fold into two: 1 and
    // 2 select 1, while 4 and 8 select 4. Only the selection changes here; dwNupOrder keeps its
    // value until the user picks an entry.
    FillOrderList(hDlg, ctx, IDC_ORDER_PORTRAIT, kOrders2UpPortrait, 2, 5600, (order & 0x3) ? 1 : 4);
    FillOrderList(hDlg, ctx, IDC_ORDER_LANDSCAPE, kOrders2UpLandscape, 1, 5700, 2);
  } else {
    FillOrderList(hDlg, ctx, IDC_ORDER_PORTRAIT, kOrders, 4, 5600, INT(order & 0xF));
    FillOrderList(hDlg, ctx, IDC_ORDER_LANDSCAPE, kOrders, 4, 5700, INT((order >> 16) & 0xF));
  }
}

// Refresh step 4 within the N-up group: border and order by the N-up choice.
void EnableNupDetails(HWND hDlg, const PropertySheetContext* ctx) {
  const bool nup = ctx->pdmWorking->UDmultipage != 0;
  // The order controls belong to the N-up face: hidden under the booklet
  // and poster faces, whose controls lie in the same place.
  const LONG mode = ctx->pdmWorking->UDdwFinishingMode;
  const bool nupFace = mode != 1 && mode != 2;
  Enable(hDlg, IDC_BORDER_LABEL, nup);
  Enable(hDlg, IDC_BORDER_LIST, nup);
  for (int id : kOrderControls) {
    Show(hDlg, id, nup && nupFace);
    Enable(hDlg, id, nup);
  }
  // With two pages per sheet the landscape list holds a single entry, so there is nothing to
  // choose.
  if (ctx->pdmWorking->UDmultipage == 1) {
    Enable(hDlg, IDC_ORDER_LANDSCAPE_LABEL, FALSE);
    Enable(hDlg, IDC_ORDER_LANDSCAPE, FALSE);
  }
}

void EnableMargin(HWND hDlg, BOOL on) {
  for (int id : {IDC_MARGIN_EDIT, IDC_MARGIN_SPIN, IDC_MARGIN_UNIT}) Enable(hDlg, id, on);
}

void FillSignatureList(HWND hDlg, const PropertySheetContext* ctx) {
  const DriverDevmode* dm = ctx->pdmWorking;
  // Bit 0x20, the one behind the 2-up check box, selects another set of five strings. That is why
  // OnClick refills this list after toggling it.
  const UINT first = (dm->dwLayoutFlags & 0x20) ? 4905 : 4900;
  // The DEVMODE stores -1 for the entry whose data is 0; OnSelection maps it the other way.
  const LONG sig = dm->UDdwSignature == -1 ? 0 : dm->UDdwSignature;
  SendDlgItemMessageW(hDlg, IDC_SIGNATURE_LIST, CB_SETCURSEL,
                      WPARAM(FillComboFromStrings(hDlg, ctx, IDC_SIGNATURE_LIST, 5, first, INT(sig))), 0);
}

// Copies the band area of the current face into wBandArea before filling the list, then enables
// the margin controls only if something binds. It must follow ShowFace, which enables the whole
// margin group.
void SelectBinding(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  dm->wBandArea = Booklet(ctx) ? dm->UDBandArea_BookLet : dm->UDBandArea_Nup;
  const int pos = FillBindingList(hDlg, ctx);
  SendDlgItemMessageW(hDlg, IDC_BINDING_LIST, CB_SETCURSEL, WPARAM(pos), 0);
  // The booklet face has no list: its check box tells whether it binds.
  const bool binds = Booklet(ctx) ? (dm->UDBandArea_BookLet & 0x10) != 0 : pos != 0;
  Check(hDlg, IDC_BOOKLET_BINDING, binds);
  EnableMargin(hDlg, binds);
}

void ShowFace(HWND hDlg, const PropertySheetContext* ctx) {
  const LONG mode = ctx->pdmWorking->UDdwFinishingMode;
  WCHAR title[kTextCch] = {};
  // Modes other than 1 and 2 share the title at offset 0 and, below, the N-up face.
  LoadLocalizedString(ctx->hStringModule, UINT(IDS_LAYOUT_FIRST + (mode == 1 || mode == 2 ? mode : 0)), title,
                      kTextCch);
  SetWindowTextW(hDlg, title);
  const bool poster = mode == 2, booklet = mode == 1;
  Show(hDlg, kGroupFrame, !poster);
  Show(hDlg, kPosterFrame, poster);
  // The faces overlap, so exactly one of the N-up, booklet and poster groups is shown. The margin
  // group serves both faces that are not the poster.
  ShowGroup(hDlg, kNupGroup, !poster && !booklet);
  ShowGroup(hDlg, kBookletGroup, booklet);
  ShowGroup(hDlg, kMarginGroup, !poster);
  ShowGroup(hDlg, kPosterGroup, poster);
}

void RefreshPosterFace(HWND hDlg, PropertySheetContext* ctx, LayoutDialogState* st) {
  const DriverDevmode* dm = ctx->pdmWorking;
  SendDlgItemMessageW(hDlg, IDC_POSTER_LIST, CB_SETCURSEL,
                      WPARAM(FillComboFromStrings(hDlg, ctx, IDC_POSTER_LIST, 4, 10501, INT(dm->UDEnlarge))),
                      0);
  // The custom button goes with item data 3 alone, the same rule as in OnPosterChoice.
  Enable(hDlg, IDC_POSTER_CUSTOM, SelectedData(hDlg, IDC_POSTER_LIST) == 3);
  const bool marks = (dm->dwPosterFlags & 0x4) != 0, overlap = (dm->dwPosterFlags & 0x8) != 0;
  Check(hDlg, IDC_REGISTRATION_MARKS, marks);
  Enable(hDlg, IDC_MARK_COLOR, marks);
  Check(hDlg, IDC_OVERLAP, overlap);
  ShowNumber(hDlg, ctx, &st->overlap, IDC_OVERLAP_EDIT, IDC_OVERLAP_UNIT, int(dm->UDOverlapWidth));
  for (int id : {IDC_OVERLAP_EDIT, IDC_OVERLAP_SPIN, IDC_OVERLAP_UNIT}) Enable(hDlg, id, overlap);
}

// The common end of a change. OnCommand calls it when a handler returns true.
void MarkPreviewNotify(HWND hDlg, PropertySheetContext* ctx) {
  MarkSavedSettingModified(hDlg, ctx);
  UpdatePagePreview(hDlg, ctx);
  NotifySheetChanged(hDlg);
}

void OnNupChoice(HWND hDlg, PropertySheetContext* ctx) {
  const LRESULT k = SelectedData(hDlg, IDC_NUP_LIST);
  if (k < 0) return;
  // Stored first, because the three refreshes below read the new page count from the DEVMODE.
  ctx->pdmWorking->UDmultipage = LONG(k);
  SetNupGrid(ctx->pdmWorking, int(k));
  EnableNupDetails(hDlg, ctx);
  FillOrderLists(hDlg, ctx);
  SelectBinding(hDlg, ctx);
}

void OnBindingEdge(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  const LRESULT e = SelectedData(hDlg, IDC_BINDING_LIST);
  if (e < 0) return;
  // Bit 0x10 turns binding on and the low four bits hold the edge. Data 5 keeps the stored edge,
  // other values replace it, and 0 clears only the bit. From 0x12, choosing 0 gives 0x02, then 5
  // gives 0x12 again, and 1 gives 0x11.
  if (e != 0) {
    dm->UDBandArea_Nup = SHORT(e == 5 ? ((dm->UDBandArea_Nup & 0xF) | 0x10) : (e | 0x10));
  } else {
    dm->UDBandArea_Nup = SHORT(dm->UDBandArea_Nup & 0xF);
  }
  EnableMargin(hDlg, e != 0);
  dm->wBandArea = dm->UDBandArea_Nup;
}

void OnBookletBinding(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  // Takes the opposite of the state shown and sets it by hand. This needs a check box that does
  // not flip itself before the click arrives.
  const bool on = IsDlgButtonChecked(hDlg, IDC_BOOKLET_BINDING) != BST_CHECKED;
  Check(hDlg, IDC_BOOKLET_BINDING, on);
  // 16 is the 0x10 bit that SelectBinding tests when it fills the booklet face.
  dm->UDBandArea_BookLet = SHORT(on ? 16 : 0);
  EnableMargin(hDlg, on);
  dm->wBandArea = dm->UDBandArea_BookLet;
}

// The flag in the DEVMODE decides and the check mark follows it, so the two cannot drift apart.
void ToggleLayoutBit(HWND hDlg, PropertySheetContext* ctx, int id, DWORD bit) {
  ctx->pdmWorking->dwLayoutFlags ^= bit;
  Check(hDlg, id, (ctx->pdmWorking->dwLayoutFlags & bit) != 0);
}

// A numeric edit's text after the user's change: the value it stands for
// in 0.1 mm, FALSE when it does not read as a number.
BOOL ParseShown(const PropertySheetContext* ctx, LPCWSTR text, int* tenthMm) {
  int v = 0;
  if (ParseScaledDecimal(text, Decimals(ctx), &v) != 0) return FALSE;
  *tenthMm = FromShown(ctx, v);
  return TRUE;
}

// Stores a margin or overlap while the user types or spins, so the preview follows at once. OnOk
// checks the text again, since here a value out of range is only limited and the edit keeps what
// was typed.
void OnNumberEdit(HWND hDlg, PropertySheetContext* ctx, LayoutDialogState* st, int id, UINT code) {
  NumberEdit* edit = id == IDC_MARGIN_EDIT ? &st->margin : &st->overlap;
  if (code == EN_SETFOCUS) {
    // Detaches the input method from the edit, which takes only numbers.
    ImmAssociateContext(GetDlgItem(hDlg, id), nullptr);
    GetDlgItemTextW(hDlg, id, edit->kept, kEditCch + 1);
    return;
  }
  // EN_UPDATE also comes from SetDlgItemTextW, which is how a step made in OnSpin gets stored.
  // When EN_KILLFOCUS follows with the same text, the comparison below ends it.
  if ((code != EN_KILLFOCUS && code != EN_UPDATE) || st->refreshing) return;
  WCHAR text[kEditCch + 1] = {};
  GetDlgItemTextW(hDlg, id, text, kEditCch + 1);
  if (lstrcmpW(text, edit->kept) == 0) return;
  std::memcpy(edit->kept, text, sizeof text);
  edit->touched = TRUE;
  int v = 0;
  // Text that is not a number yet, such as a half-typed entry, leaves the DEVMODE alone. The field
  // already counts as touched, so OnOk will still refuse it.
  if (!ParseShown(ctx, text, &v)) return;
  DriverDevmode* dm = ctx->pdmWorking;
  const int highest = id == IDC_MARGIN_EDIT ? MARGIN_MAX : OVERLAP_MAX;
  if (v < 0) v = 0;
  if (v > highest) v = highest;
  if (id == IDC_MARGIN_EDIT) {
    if (v != dm->wBandWidth) MarkSavedSettingModified(hDlg, ctx);
    NotifySheetChanged(hDlg);
    dm->wBandWidth = SHORT(v);
    // Each face keeps its own margin, so the value goes both to wBandWidth, the one in force, and
    // to the copy of the face being edited. RefreshLayoutDialog reloads wBandWidth from that copy.
    if (Booklet(ctx))
      dm->UDBandWidth_BookLet = SHORT(v);
    else
      dm->UDBandWidth_Nup = SHORT(v);
  } else {
    if (v != dm->UDOverlapWidth) MarkSavedSettingModified(hDlg, ctx);
    NotifySheetChanged(hDlg);
    dm->UDOverlapWidth = v;
  }
  UpdatePagePreview(hDlg, ctx);
}

// Works in the shown unit, so one step is 0.1 mm or 0.01 inch. It changes only the text; the
// notification this raises lets OnNumberEdit store the value.
void OnSpin(HWND hDlg, PropertySheetContext* ctx, int spinId, WPARAM wParam) {
  const int editId = spinId == IDC_MARGIN_SPIN ? IDC_MARGIN_EDIT : IDC_OVERLAP_EDIT;
  const int highest = ShownBound(ctx, spinId == IDC_MARGIN_SPIN ? MARGIN_MAX : OVERLAP_MAX);
  WCHAR text[kEditCch + 1] = {};
  GetDlgItemTextW(hDlg, editId, text, kEditCch + 1);
  int v = 0;
  // Unreadable text counts as 0, so a step up from it gives 1.
  if (ParseScaledDecimal(text, Decimals(ctx), &v) != 0) v = 0;
  const int next = StepWrappedValue(v, 0, highest, LOWORD(wParam), SHORT(HIWORD(wParam)));
  // Codes that are not a step, such as the end of scrolling, leave the text as typed. A real step
  // rewrites it even when the value comes out the same, as in a range of one value.
  if (next == v && LOWORD(wParam) != SB_LINEUP && LOWORD(wParam) != SB_LINEDOWN &&
      LOWORD(wParam) != SB_PAGEUP && LOWORD(wParam) != SB_PAGEDOWN && LOWORD(wParam) != SB_THUMBPOSITION)
    return;
  FormatScaledNumber(text, kEditCch, next, Decimals(ctx));
  SetDlgItemTextW(hDlg, editId, text);
}

void OnPosterChoice(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  const LRESULT d = SelectedData(hDlg, IDC_POSTER_LIST);
  if (d < 0) return;
  dm->UDEnlarge = LONG(d);
  // Data 1, 2 and 3 give 4 pages, 9 pages and -1, and any other gives 2. The -1 goes with the
  // entry that enables the custom button.
  dm->dwPosterPages = d == 1 ? 4 : d == 2 ? 9 : d == 3 ? -1 : 2;
  Enable(hDlg, IDC_POSTER_CUSTOM, d == 3);
}

void OnMarkColor(HWND hDlg, PropertySheetContext* ctx) {
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = hDlg;
  cc.hInstance = HWND(ctx->hDriverModule);
  cc.rgbResult = ctx->pdmWorking->UDdwRegistColor;
  cc.lpCustColors = g_customColors;
  cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  // Cancel in the color dialog leaves the color and the modified mark as they were.
  if (!ChooseColorW(&cc)) return;
  ctx->pdmWorking->UDdwRegistColor = cc.rgbResult;
  MarkSavedSettingModified(hDlg, ctx);
  NotifySheetChanged(hDlg);
}

// OK: a field the user changed must read within its range.
bool CheckField(HWND hDlg, PropertySheetContext* ctx, const NumberEdit& edit, int id, UINT nameId,
                int highest, int* out) {
  // Tests the control's own visible style, so a field that belongs to a hidden face cannot block
  // OK. In both cases the caller's value in out stays.
  if (!edit.touched || !(GetWindowLongW(GetDlgItem(hDlg, id), GWL_STYLE) & WS_VISIBLE)) return true;
  WCHAR text[kEditCch + 1] = {};
  GetDlgItemTextW(hDlg, id, text, kEditCch + 1);
  int v = 0;
  if (ParseScaledDecimal(text, Decimals(ctx), &v) == 0 && v >= 0 && v <= ShownBound(ctx, highest)) {
    // The conversion can round past the limit even though the shown number was within it: with a
    // limit of 50, an accepted 20 hundredths of an inch turns into 51 and is brought back to 50.
    int tenth = FromShown(ctx, v);
    *out = tenth > highest ? highest : tenth;
    return true;
  }
  ShowNumberError(ctx, hDlg, nameId, 0, UsMeasure(ctx) ? highest * 100 / 254 : highest, Decimals(ctx));
  SetFocus(GetDlgItem(hDlg, id));
  return false;
}

void OnOk(HWND hDlg, PropertySheetContext* ctx, LayoutDialogState* st) {
  DriverDevmode* dm = ctx->pdmWorking;
  // Starts from the stored values, which CheckField replaces only for a changed and visible field.
  // Both fields are checked before either is written here.
  int margin = dm->wBandWidth, overlap = int(dm->UDOverlapWidth);
  if (!CheckField(hDlg, ctx, st->margin, IDC_MARGIN_EDIT, IDS_FIELD_MARGIN, MARGIN_MAX, &margin)) return;
  if (!CheckField(hDlg, ctx, st->overlap, IDC_OVERLAP_EDIT, IDS_FIELD_OVERLAP, OVERLAP_MAX, &overlap)) return;
  if (Booklet(ctx))
    dm->UDBandWidth_BookLet = SHORT(margin);
  else
    dm->UDBandWidth_Nup = SHORT(margin);
  dm->UDOverlapWidth = overlap;
  EndDialog(hDlg, IDOK);
}

// Copies back what OnInitDialog saved. The order of the six words must match the order used there,
// or values would end up in each other's fields.
void OnCancel(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  std::memcpy(reinterpret_cast<BYTE*>(dm) + kPrivateOffset, ctx->privateBackup, sizeof ctx->privateBackup);
  SHORT* words[6] = {&dm->wBandArea,  &dm->UDBandArea_Nup,  &dm->UDBandArea_BookLet,
                     &dm->wBandWidth, &dm->UDBandWidth_Nup, &dm->UDBandWidth_BookLet};
  for (int i = 0; i < 6; ++i) *words[i] = ctx->layoutBackup[i];
  EndDialog(hDlg, IDCANCEL);
}

// Handlers that fall through end with mark, preview and notify.
bool OnSelection(HWND hDlg, PropertySheetContext* ctx, int id) {
  DriverDevmode* dm = ctx->pdmWorking;
  switch (id) {
    case IDC_NUP_LIST:
      OnNupChoice(hDlg, ctx);
      return true;
    case IDC_BORDER_LIST:
      dm->UDdwPageBorder = LONG(SendDlgItemMessageW(hDlg, id, CB_GETCURSEL, 0, 0));
      MarkSavedSettingModified(hDlg, ctx);
      NotifySheetChanged(hDlg);
      return false;
    case IDC_ORDER_PORTRAIT:
      // Replaces the portrait bits and keeps the landscape ones: 0x20001 with 4 chosen becomes
      // 0x20004. Choosing 8 in the landscape list then gives 0x80004.
      dm->dwNupOrder = (dm->dwNupOrder & 0xF0000) | DWORD(SelectedData(hDlg, id));
      return true;
    case IDC_ORDER_LANDSCAPE:
      dm->dwNupOrder = (DWORD(SelectedData(hDlg, id)) << 16) | (dm->dwNupOrder & 0xF);
      return true;
    case IDC_BINDING_LIST:
      OnBindingEdge(hDlg, ctx);
      return true;
    case IDC_SIGNATURE_LIST: {
      const LRESULT d = SelectedData(hDlg, id);
      dm->UDdwSignature = d == 0 ? -1 : LONG(d);
      return true;
    }
    case IDC_POSTER_LIST:
      OnPosterChoice(hDlg, ctx);
      return true;
    default:
      return false;
  }
}

bool OnClick(HWND hDlg, PropertySheetContext* ctx, int id) {
  DriverDevmode* dm = ctx->pdmWorking;
  switch (id) {
    case IDC_BOOKLET_BINDING:
      OnBookletBinding(hDlg, ctx);
      return true;
    case IDC_BOOKLET_2UP: {
      ToggleLayoutBit(hDlg, ctx, id, 0x20);
      FillSignatureList(hDlg, ctx);
      return true;
    }
    case IDC_BOOKLET_RIGHT_TO_LEFT:
      ToggleLayoutBit(hDlg, ctx, id, 0x2);
      return true;
    case IDC_BOOKLET_BIT0:
    case IDC_BOOKLET_BIT4:
      // These two bits do not redraw the preview, so they mark and notify here and return false.
      ToggleLayoutBit(hDlg, ctx, id, id == IDC_BOOKLET_BIT0 ? 0x1 : 0x10);
      MarkSavedSettingModified(hDlg, ctx);
      NotifySheetChanged(hDlg);
      return false;
    case IDC_POSTER_CUSTOM:
      // The nested dialog gets the same context; only its OK counts as a change.
      if (ShowLocalizedDialog(ctx->hDriverModule, ctx->hDialogModule, IDD_POSTER, hDlg, PosterDlgProc,
                              LPARAM(ctx)) == IDOK)
        return true;
      return false;
    case IDC_REGISTRATION_MARKS:
      dm->dwPosterFlags ^= 0x4;
      Check(hDlg, id, (dm->dwPosterFlags & 0x4) != 0);
      Enable(hDlg, IDC_MARK_COLOR, (dm->dwPosterFlags & 0x4) != 0);
      return true;
    case IDC_OVERLAP:
      dm->dwPosterFlags ^= 0x8;
      Check(hDlg, id, (dm->dwPosterFlags & 0x8) != 0);
      for (int c : {IDC_OVERLAP_EDIT, IDC_OVERLAP_SPIN, IDC_OVERLAP_UNIT})
        Enable(hDlg, c, (dm->dwPosterFlags & 0x8) != 0);
      return true;
    case IDC_MARK_COLOR:
      OnMarkColor(hDlg, ctx);
      return false;
    case IDC_SETUP_RESET_ALL:
      ResetSettingGroups(ctx);
      // The reset changes the DEVMODE behind the controls, so they are all filled again. The
      // refresh draws the preview itself.
      RefreshLayoutDialog(hDlg, ctx);
      NotifySheetChanged(hDlg);
      return false;
    case 50: {
      const LONG mode = dm->UDdwFinishingMode;
      HtmlHelpW(hDlg, ctx->helpFile, kHtmlHelpContext, mode == 1 ? 5100 : mode == 2 ? 5120 : 5080);
      return false;
    }
    default:
      return false;
  }
}

void OnCommand(HWND hDlg, PropertySheetContext* ctx, LayoutDialogState* st, int id, UINT code) {
  // The edits come first, as they need their focus and update codes, which the list and button
  // branches below do not handle.
  if (id == IDC_MARGIN_EDIT || id == IDC_OVERLAP_EDIT) {
    OnNumberEdit(hDlg, ctx, st, id, code);
    return;
  }
  if (id == IDC_SAVED_SETTING_COMBO) {
    // Refreshes only when ChooseSavedSetting reports success.
    if (code == CBN_SELCHANGE && ChooseSavedSetting(hDlg, ctx)) RefreshLayoutDialog(hDlg, ctx);
    return;
  }
  if (id == IDOK && code == BN_CLICKED) return OnOk(hDlg, ctx, st);
  if (id == IDCANCEL && code == BN_CLICKED) return OnCancel(hDlg, ctx);
  bool fallThrough = false;
  if (code == CBN_SELCHANGE)
    fallThrough = OnSelection(hDlg, ctx, id);
  else if (code == BN_CLICKED)
    fallThrough = OnClick(hDlg, ctx, id);
  // Runs after the handler, so the preview is drawn from the new values.
  if (fallThrough) MarkPreviewNotify(hDlg, ctx);
}

// Owner-drawn items: border lines and the reading order of N-up pages.
void DrawOrderArrow(HDC hdc, const RECT& r, int listId, int value, bool twoUp) {
  const int l = r.left + 8, rt = r.right - 8;
  const int h = r.bottom - r.top, t = r.top + h / 4, b = r.bottom - h / 4, mid = (r.top + r.bottom) / 2;
  POINT p[4];
  int n = 0;
  if (twoUp) {
    if (listId == IDC_ORDER_PORTRAIT) {
      const bool back = value == 4 || value == 8;
      p[0] = {back ? rt : l, mid};
      p[1] = {back ? l : rt, mid};
    } else {
      p[0] = {(l + rt) / 2, t};
      p[1] = {(l + rt) / 2, b};
    }
    n = 2;
  } else {
    // Across then down (1, 4) or down then across (2, 8); right to left for 4 and 8.
    const bool rtl = value == 4 || value == 8, rowsFirst = value == 1 || value == 4;
    const int x0 = rtl ? rt : l, x1 = rtl ? l : rt;
    if (rowsFirst) {
      p[0] = {x0, t};
      p[1] = {x1, t};
      p[2] = {x0, b};
      p[3] = {x1, b};
    } else {
      p[0] = {x0, t};
      p[1] = {x0, b};
      p[2] = {x1, t};
      p[3] = {x1, b};
    }
    n = 4;
  }
  Polyline(hdc, p, n);
}

BOOL OnDrawItem(HWND hDlg, const PropertySheetContext* ctx, const DRAWITEMSTRUCT* dis) {
  if (!dis || (dis->CtlID != IDC_BORDER_LIST && dis->CtlID != IDC_ORDER_PORTRAIT &&
               dis->CtlID != IDC_ORDER_LANDSCAPE))
    return FALSE;
  // Other actions are reported as handled without drawing.
  if (dis->itemAction != ODA_DRAWENTIRE && dis->itemAction != ODA_SELECT && dis->itemAction != ODA_FOCUS)
    return TRUE;
  const bool selected = (dis->itemState & ODS_SELECTED) != 0;
  const bool disabled = (dis->itemState & ODS_DISABLED) != 0;
  const RECT& r = dis->rcItem;
  // A system brush belongs to Windows and must not be deleted, unlike the pen made below.
  HBRUSH back = GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  FillRect(dis->hDC, &r, back);
  const COLORREF ink = GetSysColor(selected   ? COLOR_HIGHLIGHTTEXT
                                   : disabled ? COLOR_GRAYTEXT
                                              : COLOR_WINDOWTEXT);
  // An item id of -1 means the list has no item to show, so only the background and the focus
  // frame are drawn.
  if (dis->itemID != UINT(-1)) {
    const int item = int(dis->itemID);
    // The first border entry is drawn as text; the entries after it are drawn as line samples.
    if (dis->CtlID == IDC_BORDER_LIST && item == 0) {
      WCHAR text[kTextCch] = {};
      SendDlgItemMessageW(hDlg, IDC_BORDER_LIST, CB_GETLBTEXT, 0, LPARAM(text));
      SetTextColor(dis->hDC, ink);
      SetBkMode(dis->hDC, TRANSPARENT);
      TextOutW(dis->hDC, r.left + 4, r.top + 2, text, lstrlenW(text));
    } else {
      static const int kStyles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
      // Items 1 to 5 map to the five styles in order, so item 3 is dotted. The pen width must stay
      // 1, because CreatePen draws dashed and dotted styles only at that width.
      const int style = dis->CtlID == IDC_BORDER_LIST ? kStyles[(item - 1) % 5] : PS_SOLID;
      HPEN pen = CreatePen(style, 1, ink);
      HGDIOBJ old = SelectObject(dis->hDC, pen);
      if (dis->CtlID == IDC_BORDER_LIST) {
        const int mid = (r.top + r.bottom) / 2;
        MoveToEx(dis->hDC, r.left + 4, mid, nullptr);
        LineTo(dis->hDC, r.right - 4, mid);
      } else {
        // The item data is the order value that FillOrderList attached, so the drawing does not
        // depend on the position in the list.
        DrawOrderArrow(dis->hDC, r, int(dis->CtlID), int(dis->itemData), ctx->pdmWorking->UDmultipage == 1);
      }
      // The old pen has to go back first, since a pen still selected in a DC cannot be deleted.
      SelectObject(dis->hDC, old);
      DeleteObject(pen);
    }
  }
  if (dis->itemState & ODS_FOCUS) DrawFocusRect(dis->hDC, &r);
  return TRUE;
}

void OnInitDialog(HWND hDlg, PropertySheetContext* ctx) {
  KeepContext(hDlg, ctx);
  // LPTR clears the memory, so nothing counts as touched at the start. The window owns the block
  // until WM_DESTROY frees it.
  auto* st = static_cast<LayoutDialogState*>(LocalAlloc(LPTR, sizeof(LayoutDialogState)));
  SetWindowLongPtrW(hDlg, GWLP_USERDATA, LONG_PTR(st));
  SetDialogFont(hDlg, ctx->hDialogFont);
  SetDialogTextsFromTable(hDlg, kTexts, ctx->hStringModule);
  SetDlgItemTextW(hDlg, Booklet(ctx) ? IDC_NUP_BINDING_LABEL : IDC_BOOKLET_BINDING, u"");
  RefreshLayoutDialog(hDlg, ctx);
  const DriverDevmode* dm = ctx->pdmWorking;
  // Taken after the first refresh, so Cancel returns to the values the dialog first showed,
  // including a finishing mode that the refresh had to change.
  std::memcpy(ctx->privateBackup, reinterpret_cast<const BYTE*>(dm) + kPrivateOffset,
              sizeof ctx->privateBackup);
  const SHORT words[6] = {dm->wBandArea,  dm->UDBandArea_Nup,  dm->UDBandArea_BookLet,
                          dm->wBandWidth, dm->UDBandWidth_Nup, dm->UDBandWidth_BookLet};
  std::memcpy(ctx->layoutBackup, words, sizeof words);
}

// Fills the format's %s places in order.
std::u16string FormatStrings(LPCWSTR format, std::initializer_list<LPCWSTR> args) {
  std::u16string out;
  auto arg = args.begin();
  for (LPCWSTR p = format; *p; ++p) {
    if (p[0] == u'%' && p[1] == u's') {
      if (arg != args.end()) out += *arg++;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace

// Moves by one within the range and wraps at the ends: in 0 to 300, up from 300 gives 0 and down
// from 0 gives 300. Values already outside the range wrap too, and page codes move one step like
// line codes.
int StepWrappedValue(int value, int lowest, int highest, int code, int position) {
  const bool up = code == SB_LINEUP || code == SB_PAGEUP || (code == SB_THUMBPOSITION && position == 0);
  const bool down = code == SB_LINEDOWN || code == SB_PAGEDOWN || (code == SB_THUMBPOSITION && position != 0);
  if (up) return value >= highest ? lowest : value + 1;
  if (down) return value <= lowest ? highest : value - 1;
  return value;
}

BOOL PrinterSpoolsBooklets(const PropertySheetContext* ctx) {
  auto* info = static_cast<PRINTER_INFO_2W*>(AllocPrinterInfo2(ctx->hPrinter));
  // When the printer information cannot be read, booklets stay allowed.
  if (!info) return TRUE;
  // A queue that prints directly or takes only raw data rules booklets out.
  BOOL ok = (info->Attributes & (PRINTER_ATTRIBUTE_DIRECT | PRINTER_ATTRIBUTE_RAW_ONLY)) == 0;
  const UINT cp = GetACP();
  // Under the Japanese, Chinese and Korean ANSI code pages a remote printer is refused as well. It
  // is known by a server name or by a port name that starts with two backslashes.
  if (ok && (cp == 932 || cp == 936 || cp == 949 || cp == 950)) {
    const bool remotePort = info->pPortName && info->pPortName[0] == u'\\' && info->pPortName[1] == u'\\';
    if ((info->pServerName && info->pServerName[0]) || remotePort) ok = FALSE;
  }
  // The information block belongs to this function, so it is freed only after its strings have
  // been looked at.
  GlobalFree(info);
  return ok;
}

// The limits must be in the shown unit and scaled by decimals, not in tenths of a millimetre,
// unless that is the shown unit.
void ShowNumberError(const PropertySheetContext* ctx, HWND hDlg, UINT fieldNameId, int lowest, int highest,
                     int decimals) {
  WCHAR format[kTextCch] = {}, name[kTextCch] = {}, caption[kTextCch] = {};
  WCHAR lo[32] = {}, hi[32] = {};
  // The built-in format has no separator after the first place, so the field name is left empty
  // with it and only the limits appear.
  if (!LoadLocalizedString(ctx->hStringModule, IDS_NUMBER_ERROR, format, kTextCch) || !format[0]) {
    CopyBoundedText(format, u"Number Error\n %s%s -- %s", kTextCch);
  } else {
    LoadLocalizedString(ctx->hStringModule, fieldNameId, name, kTextCch);
  }
  FormatScaledNumber(lo, 32, lowest, decimals);
  FormatScaledNumber(hi, 32, highest, decimals);
  LoadLocalizedString(ctx->hStringModule, IDS_WARNING_CAPTION_TEXT, caption, kTextCch);
  const std::u16string text = FormatStrings(format, {name, lo, hi});
  MessageBoxW(hDlg, text.c_str(), caption, MB_ICONWARNING);
}

// Brings all controls in line with the DEVMODE; used on opening, after a reset and after a saved
// setting is chosen. The finishing mode is settled first, then the face is shown, and only then
// are single controls disabled, because showing a group enables all of it.
void RefreshLayoutDialog(HWND hDlg, PropertySheetContext* ctx) {
  LayoutDialogState* st = StateOf(hDlg);
  if (!st) return;
  st->refreshing = TRUE;
  DriverDevmode* dm = ctx->pdmWorking;
  FillSavedSettingCombo(hDlg, ctx);
  // Must come before anything that asks for the mode, or the booklet face would appear for a queue
  // that cannot take booklets.
  if (dm->UDdwFinishingMode == 1 && !PrinterSpoolsBooklets(ctx)) dm->UDdwFinishingMode = 0;
  ShowFace(hDlg, ctx);
  if (dm->UDdwFinishingMode != 2) EnableNupDetails(hDlg, ctx);
  SelectBinding(hDlg, ctx);
  // wBandWidth follows the face, so it is reloaded here before ShowNumber displays it.
  dm->wBandWidth = Booklet(ctx) ? dm->UDBandWidth_BookLet : dm->UDBandWidth_Nup;
  ShowNumber(hDlg, ctx, &st->margin, IDC_MARGIN_EDIT, IDC_MARGIN_UNIT, dm->wBandWidth);
  SetUpDownRange(hDlg, IDC_MARGIN_SPIN);
  SetUpDownRange(hDlg, IDC_OVERLAP_SPIN);
  SendDlgItemMessageW(hDlg, IDC_NUP_LIST, CB_SETCURSEL,
                      WPARAM(FillComboFromStrings(hDlg, ctx, IDC_NUP_LIST, 7, 5200, INT(dm->UDmultipage))),
                      0);
  SendDlgItemMessageW(
      hDlg, IDC_BORDER_LIST, CB_SETCURSEL,
      WPARAM(FillComboFromStrings(hDlg, ctx, IDC_BORDER_LIST, 6, 1100, INT(dm->UDdwPageBorder))), 0);
  FillOrderLists(hDlg, ctx);
  FillSignatureList(hDlg, ctx);
  Check(hDlg, IDC_BOOKLET_RIGHT_TO_LEFT, (dm->dwLayoutFlags & 0x2) != 0);
  Check(hDlg, IDC_BOOKLET_BIT0, (dm->dwLayoutFlags & 0x1) != 0);
  Check(hDlg, IDC_BOOKLET_BIT4, (dm->dwLayoutFlags & 0x10) != 0);
  Check(hDlg, IDC_BOOKLET_2UP, (dm->dwLayoutFlags & 0x20) != 0);
  RefreshPosterFace(hDlg, ctx, st);
  UpdatePagePreview(hDlg, ctx);
  UpdatePaperSizeText(hDlg, ctx);
  UpdateSettingsSummary(hDlg, ctx, SUMMARY_PAPER | SUMMARY_QUALITY | SUMMARY_COLOR);
  // From here on edit notifications count as user input again, so every control has to be filled
  // before this line.
  st->refreshing = FALSE;
}

INT_PTR CALLBACK LayoutDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    if (!lParam) return FALSE;
    OnInitDialog(hDlg, reinterpret_cast<PropertySheetContext*>(lParam));
    return TRUE;
  }
  PropertySheetContext* ctx = ContextOf(hDlg);
  LayoutDialogState* st = StateOf(hDlg);
  // Messages that arrive before WM_INITDIALOG has stored both pointers, or after WM_DESTROY has
  // cleared the state, go to the default handling.
  if (!ctx || !st) return FALSE;
  switch (msg) {
    case WM_COMMAND:
      OnCommand(hDlg, ctx, st, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_VSCROLL: {
      // lParam is zero when the scroll message comes from the window's own scroll bar and not from
      // a control.
      const int id = lParam ? GetDlgCtrlID(HWND(lParam)) : 0;
      if (id == IDC_MARGIN_SPIN || id == IDC_OVERLAP_SPIN) OnSpin(hDlg, ctx, id, wParam);
      return TRUE;
    }
    case WM_DRAWITEM:
      return OnDrawItem(hDlg, ctx, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_CONTEXTMENU:
      ShowContextHelpPopup(HWND(wParam), kHelp);
      return TRUE;
    case WM_DESTROY:
      // The pointer is cleared before the block is freed, so a later message finds no state
      // instead of freed memory.
      SetWindowLongPtrW(hDlg, GWLP_USERDATA, 0);
      LocalFree(st);
      return FALSE;
    default:
      return FALSE;
  }
}
