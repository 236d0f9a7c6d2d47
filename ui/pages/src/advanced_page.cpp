// The advanced dialog: switches edited in working copies and written at OK;
// density, thinning and toner saving moved with trackbars or scroll bars.
#include "ui_pages/advanced_page.h"

#include "driverdata/devmode.h"
#include "driverdata/model_cache.h"
#include "driverdata/model_lookups.h"
#include "driverdata/model_record.h"
#include "driverdata/user_default_offsets.h"
#include "platform/commctrl.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/dialog_helpers.h"
#include "ui_pages/job_options.h"
#include "ui_pages/saved_settings.h"
#include "ui_pages/setting_groups.h"

using settings::GetI16;
using settings::SetI16;

#ifndef VK_SHIFT
// Runs the advanced dialog on a mix of working copies and direct DEVMODE access. At start the
// flags, level, colour bit and density are copied from pdmWorking into the context's
// advancedBackup and advancedState; clicks change those copies and OK writes them back. Thinning
// and toner saving have no copy: their sliders read and write pdmWorking directly.
// RefreshAdvancedDialog draws the controls from both places, so the copies must be taken before it
// runs. Sliders work in positions, which small tables translate to the stored values.
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#endif

namespace {

constexpr int kTitleId = 2005;
constexpr DWORD kHelpTopic = 5172;

// Slider tables: the index is the slider position and the entry is the stored value. The highest
// index has to match the maximum given to SetSlider and used in OnScroll, for example 3 for the
// four thinning values.
constexpr int kDensity[] = {1, 2, 3, 4, 5};
constexpr int kTonerSave[] = {0, 1, 2};
constexpr int kThinOut[] = {33, 50, 66, 100};
// Positions used when a stored value is not in its table: 3 selects density 4, and 2 selects
// thinning 66.
constexpr int kDensityDefaultPosition = 3;
constexpr int kThinOutDefaultPosition = 2;

// Detail flag and black-finish flag bits of the check boxes.
constexpr WORD kDriverExpand = 0x1, kHiddenSwitch = 0x2, kAdjLine = 0x8, kApCollate = 0x10,
               kMaintenance = 0x20, kTiff = 0x80, kSpoolEmf = 0x8000;
constexpr WORD kRopMultiColor = 0x100, kAlMatte = 0x20, kGraphicsBlack = 0x200;

// Pairs of control id and string id, ended by the -1 entry.
constexpr ControlTextEntry kTexts[] = {
    {1210, 8200}, {1212, 8202},     {1213, 8201}, {1220, 9400}, {1221, 9402}, {1222, 9404},
    {1223, 9405}, {1224, 7300},     {1225, 9411}, {1226, 9403}, {1227, 9412}, {1228, 9413},
    {1234, 9416}, {1235, 2600},     {1236, 2413}, {1238, 2415}, {1239, 2416}, {1231, 9417},
    {IDOK, 2210}, {IDCANCEL, 2211}, {50, 2209},   {20, 2207},   {-1, 0},
};
constexpr HelpTableEntry kHelp[] = {
    {1210, 5260}, {1211, 5260}, {1212, 5260},     {1213, 5260}, {1220, 5262}, {1221, 5261}, {1222, 5262},
    {1223, 5263}, {1224, 5264}, {1225, 5265},     {1227, 5266}, {1226, 5267}, {1228, 5268}, {1234, 5132},
    {1231, 5272}, {1235, 5131}, {1236, 5159},     {1237, 5159}, {1238, 5159}, {1239, 5159}, {20, 5027},
    {50, 5047},   {IDOK, 5011}, {IDCANCEL, 5012}, {0, 0},
};

// The working values: advancedBackup {detail, black finish, overprint,
// level}; advancedState {HBR mode - 1, colour bit, density magnitude,
// density on}.
WORD& Detail(PropertySheetContext* ctx) {
  // The element is viewed as an unsigned word in place, so bit changes through the reference land
  // in the context itself and the top bit 0x8000 is handled as an ordinary flag.
  return reinterpret_cast<WORD&>(ctx->advancedBackup[0]);
}
WORD& Black(PropertySheetContext* ctx) {
  return reinterpret_cast<WORD&>(ctx->advancedBackup[1]);
}
SHORT& Overprint(PropertySheetContext* ctx) {
  return ctx->advancedBackup[2];
}
SHORT& Level(PropertySheetContext* ctx) {
  return ctx->advancedBackup[3];
}

template <size_t N>
int PositionIn(const int (&table)[N], int value, int fallback) {
  // Only exact matches count. A thinning value of 70 is not rounded to a neighbour but yields the
  // fallback position.
  for (size_t i = 0; i < N; ++i)
    if (table[i] == value) return int(i);
  return fallback;
}
template <size_t N>
int ClampPosition(const int (&)[N], int p) {
  // Limits p to the table's indexes, so ValueAt can take a position from any scroll message: with
  // four entries, -1 becomes 0 and 7 becomes 3.
  return p < 0 ? 0 : (p >= int(N) ? int(N) - 1 : p);
}
template <size_t N>
int ValueAt(const int (&table)[N], int p) {
  return table[ClampPosition(table, p)];
}

bool ClassIs(HWND h, LPCWSTR a, LPCWSTR b) {
  WCHAR cls[64] = {};
  GetClassNameW(h, cls, 64);
  return !lstrcmpiW(cls, a) || (b && !lstrcmpiW(cls, b));
}
bool IsTrackbar(HWND h, int id) {
  // The thinning slider is also accepted under the older class name. A control that matches no
  // trackbar class is driven with scroll bar messages.
  if (id == IDC_ADV_THIN_OUT) return ClassIs(h, u"msctls_trackbar", u"msctls_trackbar32");
  return ClassIs(h, u"msctls_trackbar32", nullptr);
}

void SetSlider(HWND hDlg, int id, int maximum, int position) {
  HWND h = GetDlgItem(hDlg, id);
  if (!h) return;
  // The two control kinds take their arguments differently. A trackbar packs minimum and maximum
  // into lParam and has the redraw flag in wParam; a scroll bar has the minimum in wParam, the
  // maximum in lParam, and the position before the redraw flag.
  if (IsTrackbar(h, id)) {
    SendMessageW(h, TBM_SETRANGE, TRUE, MAKELPARAM(0, maximum));
    SendMessageW(h, TBM_SETPOS, TRUE, position);
  } else {
    SendMessageW(h, SBM_SETRANGE, 0, maximum);
    SendMessageW(h, SBM_SETPOS, WPARAM(position), TRUE);
  }
}

void Check(HWND hDlg, int id, bool on) {
  CheckDlgButton(hDlg, id, on ? BST_CHECKED : BST_UNCHECKED);
}
void Enable(HWND hDlg, int id, bool on) {
  if (HWND h = GetDlgItem(hDlg, id)) EnableWindow(h, on ? TRUE : FALSE);
}
void Show(HWND hDlg, int id, bool on) {
  if (HWND h = GetDlgItem(hDlg, id)) ShowWindow(h, on ? SW_SHOW : SW_HIDE);
}

void EnableDensity(HWND hDlg, bool on) {
  for (int id : {IDC_ADV_DENSITY, 1238, 1239}) Enable(hDlg, id, on);
}

bool KeyDown(int vKey) {
  // The high bit says the key is down now. The low bit, which may report an earlier press, is
  // masked out.
  return (GetAsyncKeyState(vKey) & 0x8000) != 0;
}

// Loads the copies the dialog edits; OnOk is the reverse of this and has to change with it.
void TakeWorkingValues(PropertySheetContext* ctx) {
  const DriverDevmode* dm = ctx->pdmWorking;
  Detail(ctx) = WORD(GetI16(dm, ADV_OFF_DETAIL_FLAGS));
  Black(ctx) = WORD(GetI16(dm, ADV_OFF_BLACK_FINISH_FLAGS));
  Overprint(ctx) = GetI16(dm, ADV_OFF_OVERPRINT);
  Level(ctx) = GetI16(dm, ADV_OFF_ADVANCED_LEVEL);
  // The stored mode counts from 1 while the check box uses bit 0, so mode 1 shows unchecked and
  // mode 2 checked.
  ctx->advancedState.flags = WORD(GetI16(dm, JO_HBR_MODE) - 1);
  ctx->advancedState.value1 = SHORT(GetI16(dm, settings::OFF_FCOLOR) & 1);
  const int density = GetI16(dm, ADV_OFF_PR_DENSITY);
  // One stored number carries both strength and switch: -3 becomes magnitude 3 with density off, 3
  // becomes magnitude 3 with density on. Zero counts as on.
  ctx->advancedState.value2 = SHORT(density < 0 ? -density : density);
  ctx->advancedState.value3 = density >= 0 ? 1 : 0;
}

void OnInitDialog(HWND hDlg, PropertySheetContext* ctx) {
  KeepContext(hDlg, ctx);
  // Takes over the parent's font and keeps it in the context, where SetDialogFont reads it next.
  if (HWND parent = GetParent(hDlg)) ctx->hDialogFont = HFONT(SendMessageW(parent, WM_GETFONT, 0, 0));
  SetDialogFont(hDlg, ctx->hDialogFont);
  SetDialogTextsFromTable(hDlg, kTexts, ctx->hStringModule);
  WCHAR title[128] = {};
  if (LoadLocalizedString(ctx->hStringModule, kTitleId, title, 128) > 0) SetWindowTextW(hDlg, title);
  TakeWorkingValues(ctx);
  // Check box 1223 is offered only to models with CAP_MKK; TakeModelDefaults tests the same
  // capability before it sets the matching flag.
  const bool mkk = (ctx->modelCaps.dwCapabilities & CAP_MKK) != 0;
  Show(hDlg, 1223, mkk);
  Enable(hDlg, 1223, mkk);
  Show(hDlg, 1221, true);
  Enable(hDlg, 1221, true);
  for (int id = 2789; id <= 2793; ++id) Show(hDlg, id, false);
  // The extra switch appears only if Ctrl, Alt and Shift are all down while the dialog opens. Its
  // flag bit is read and written back whether or not it is shown.
  const bool held = KeyDown(VK_CONTROL) && KeyDown(VK_MENU) && KeyDown(VK_SHIFT);
  Show(hDlg, IDC_ADV_HIDDEN_SWITCH, held);
  Enable(hDlg, IDC_ADV_HIDDEN_SWITCH, held);
  Show(hDlg, 2795, false);
  Enable(hDlg, 2795, false);
  RefreshAdvancedDialog(hDlg, ctx);
  // Must come after the refresh and the enabling above, because those turn some of these same
  // controls on again.
  if (!ctx->canModify) {
    for (int id : {1211, 1221, 1222, 1223, 1224, 1225, 1226, 1227, 1228, 1231, 1234, 1235, 1236, 1237, 2575,
                   2794, 2796, 20})
      Enable(hDlg, id, false);
  }
}

// Puts the model's defaults into the working copies and redraws. Apart from thinning, which goes
// straight to the DEVMODE, the values wait there until OK. A model without a defaults record
// leaves everything as it was.
void TakeModelDefaults(HWND hDlg, PropertySheetContext* ctx) {
  const ModelUserDefaults* ud = FindModelUserDefaults(ctx->pdmWorking->szModelName);
  if (!ud) return;
  // The defaults are read by byte offset, each as a signed 16-bit value.
  auto value = [ud](int off) {
    return *reinterpret_cast<const SHORT*>(reinterpret_cast<const BYTE*>(ud) + off);
  };
  SetI16(ctx->pdmWorking, ADV_OFF_THIN_OUT, value(UD_ImageThinOut));
  // Keeps the low four bits, which this dialog has no control for, and clears the rest before the
  // default flags are added: 0x325 becomes 0x5.
  Black(ctx) &= 0xF;
  // Starts from no flags at all, so a bit absent from the list below, such as the hidden switch,
  // ends up off.
  Detail(ctx) = 0;
  Overprint(ctx) = 0;
  // Zero here is written as HBR mode 1 at OK.
  ctx->advancedState.flags = 0;
  ctx->advancedState.value1 = SHORT(value(UD_fColor) & 1);
  const int density = value(UD_PrDensity);
  ctx->advancedState.value2 = SHORT(density < 0 ? -density : density);
  ctx->advancedState.value3 = density >= 0 ? 1 : 0;
  struct Bit {
    int off;
    WORD bit;
  };
  for (Bit b :
       {Bit{UD_fDriverExpand, kDriverExpand}, Bit{UD_TIFF, kTiff}, Bit{UD_AdjLine, kAdjLine},
        Bit{UD_SpoolEMF, kSpoolEmf}, Bit{UD_AP_Collate, kApCollate}, Bit{UD_MaintenanceCycle, kMaintenance}})
    if (value(b.off)) Detail(ctx) |= b.bit;
  if (value(UD_Rop_MultiColor)) Black(ctx) |= kRopMultiColor;
  if (value(UD_AlMatte) && (ctx->modelCaps.dwCapabilities & CAP_MKK)) Black(ctx) |= kAlMatte;
  if (value(UD_GraphicsBlackCMYK)) Black(ctx) |= kGraphicsBlack;
  if (value(UD_fOverPrint)) Overprint(ctx) = 1;
  Level(ctx) = 2;
  RefreshAdvancedDialog(hDlg, ctx);
}

// Writes the working copies back to the DEVMODE, undoing the conversions of TakeWorkingValues,
// then closes the dialog. Thinning and toner saving are already in place.
void OnOk(HWND hDlg, PropertySheetContext* ctx) {
  DriverDevmode* dm = ctx->pdmWorking;
  SetI16(dm, ADV_OFF_BLACK_FINISH_FLAGS, Black(ctx));
  SetI16(dm, ADV_OFF_DETAIL_FLAGS, Detail(ctx));
  SetI16(dm, ADV_OFF_OVERPRINT, Overprint(ctx));
  SetI16(dm, JO_HBR_MODE, ctx->advancedState.flags + 1);
  // Only bit 0 belongs to this dialog; the other bits of the field are carried over.
  SetI16(dm, settings::OFF_FCOLOR, (GetI16(dm, settings::OFF_FCOLOR) & ~1) | (ctx->advancedState.value1 & 1));
  const int magnitude = ctx->advancedState.value2;
  // Density switched off is kept as a negative number, so the chosen strength survives: magnitude
  // 5 with density off is stored as -5 and comes back as 5 when it is switched on again.
  SetI16(dm, ADV_OFF_PR_DENSITY, ctx->advancedState.value3 ? magnitude : -magnitude);
  SetI16(dm, JO_HBR_EFFECTIVE, EffectiveHbrMode(ctx));
  BOOL read = FALSE;
  const int level = int(GetDlgItemInt(hDlg, IDC_ADV_LEVEL, &read, TRUE));
  // An empty or non-numeric level field leaves the DEVMODE's level untouched, while a typed zero
  // still counts as a number.
  if (read) {
    Level(ctx) = SHORT(level);
    SetI16(dm, ADV_OFF_ADVANCED_LEVEL, level);
  }
  // Works on the DEVMODE and not on the copies, so it has to follow the write of the black finish
  // flags above.
  NormalizeBlackFinishFlags(dm);
  // The public collate field is brought in line with the driver's own one. Its dmFields bit marks
  // dmCollate as set for readers of the DEVMODE.
  dm->dm.dmFields |= DM_COLLATE;
  dm->dm.dmCollate = GetI16(dm, JO_COLLATE);
  EndDialog(hDlg, IDOK);
}

void Toggle(HWND hDlg, int id, WORD& word, WORD bit, bool shownInverted = false) {
  // The flag word decides and the box follows it, so the two cannot drift apart. With
  // shownInverted a set bit shows as unchecked: clicking 1226 with detail flags 0x8001 leaves
  // 0x0001 and checks the box.
  word ^= bit;
  const bool set = (word & bit) != 0;
  Check(hDlg, id, shownInverted ? !set : set);
}

void OnCommand(HWND hDlg, PropertySheetContext* ctx, int id, UINT code) {
  // BN_CLICKED is 0, which is also the code that arrives when Enter or Esc produces IDOK or
  // IDCANCEL, so the keyboard passes this test too.
  if (code != BN_CLICKED) return;
  switch (id) {
    case 1221:
      Toggle(hDlg, id, Detail(ctx), kDriverExpand);
      return;
    case 1225:
      Toggle(hDlg, id, Detail(ctx), kAdjLine);
      return;
    case 1226:
      Toggle(hDlg, id, Detail(ctx), kSpoolEmf, true);
      return;
    case 1227:
      Toggle(hDlg, id, Detail(ctx), kApCollate);
      return;
    case 1228:
      Toggle(hDlg, id, Detail(ctx), kMaintenance);
      return;
    case IDC_ADV_HIDDEN_SWITCH:
      Toggle(hDlg, id, Detail(ctx), kHiddenSwitch);
      return;
    case 2796:
      Toggle(hDlg, id, Detail(ctx), kTiff);
      return;
    case 1222:
      Toggle(hDlg, id, Black(ctx), kRopMultiColor);
      return;
    case 1223:
      Toggle(hDlg, id, Black(ctx), kAlMatte);
      return;
    case 1231:
      Toggle(hDlg, id, Black(ctx), kGraphicsBlack);
      return;
    case 1224:
      // The signed field is treated as a word so that it can share Toggle; only bit 0 changes.
      Toggle(hDlg, id, reinterpret_cast<WORD&>(Overprint(ctx)), 0x1);
      return;
    case 1234:
      Toggle(hDlg, id, ctx->advancedState.flags, 0x1);
      return;
    case 1235:
      Toggle(hDlg, id, reinterpret_cast<WORD&>(ctx->advancedState.value1), 0x1);
      return;
    case IDC_ADV_DENSITY_ON:
      // Handled apart from Toggle because the density controls must be enabled or disabled along
      // with it. The magnitude stays, so switching off and on keeps the strength.
      ctx->advancedState.value3 = ctx->advancedState.value3 ? 0 : 1;
      Check(hDlg, id, ctx->advancedState.value3 != 0);
      EnableDensity(hDlg, ctx->advancedState.value3 != 0);
      return;
    case 20:
      TakeModelDefaults(hDlg, ctx);
      return;
    case 50:
      if (ctx->helpFile[0]) HtmlHelpW(hDlg, ctx->helpFile, HH_HELP_CONTEXT, kHelpTopic);
      return;
    case IDOK:
      OnOk(hDlg, ctx);
      return;
    case IDCANCEL:
      EndDialog(hDlg, IDCANCEL);
      return;
  }
}

// Follows a slider while it moves and stores its value once the movement ends. Trackbar
// notification codes have the same numbers as the scroll bar codes, so one switch serves both. For
// example, a thinning scroll bar at position 2 gets SB_LINERIGHT, moves to 3 and shows 100; the
// SB_ENDSCROLL that follows reads 3 back and stores 100.
void OnScroll(HWND hDlg, PropertySheetContext* ctx, HWND slider, WPARAM wParam) {
  const int id = GetDlgCtrlID(slider);
  int maximum;
  if (id == IDC_ADV_DENSITY)
    maximum = 4;
  else if (id == IDC_ADV_TONER_SAVE)
    maximum = 2;
  else if (id == IDC_ADV_THIN_OUT)
    maximum = 3;
  else
    return;
  const bool track = IsTrackbar(slider, id);
  const int code = LOWORD(wParam);
  // During a drag the new position comes in the message's high word, as a scroll bar's own
  // position is not updated by dragging. For other codes the control is asked.
  int p = code == SB_THUMBTRACK ? int(short(HIWORD(wParam)))
                                : int(SendMessageW(slider, track ? TBM_GETPOS : SBM_GETPOS, 0, 0));
  DriverDevmode* dm = ctx->pdmWorking;
  switch (code) {
    case SB_LINELEFT:
    case SB_PAGELEFT:
      MarkSavedSettingModified(hDlg, ctx);
      // A trackbar has already moved when it notifies its parent, so stepping again would count
      // twice. A scroll bar control leaves the move to its parent. A page step is one position,
      // like a line step.
      if (!track) --p;
      break;
    case SB_LINERIGHT:
    case SB_PAGERIGHT:
      MarkSavedSettingModified(hDlg, ctx);
      if (!track) ++p;
      break;
    case SB_LEFT:
      p = 0;
      break;
    case SB_RIGHT:
      p = maximum;
      break;
    // The only case that stores a slider's value. Each branch compares with the old value before
    // overwriting it, so that the sheet is notified only of a real change. Density goes to the
    // working copy, the other two to the DEVMODE.
    case SB_ENDSCROLL: {
      bool changed;
      if (id == IDC_ADV_DENSITY) {
        const int v = ValueAt(kDensity, p);
        changed = v != ctx->advancedState.value2;
        ctx->advancedState.value2 = SHORT(v);
      } else if (id == IDC_ADV_TONER_SAVE) {
        const int v = ValueAt(kTonerSave, p);
        changed = v != GetI16(dm, JO_TONER_SAVE);
        SetI16(dm, JO_TONER_SAVE, v);
      } else {
        const int v = ValueAt(kThinOut, p);
        changed = v != GetI16(dm, ADV_OFF_THIN_OUT);
        SetI16(dm, ADV_OFF_THIN_OUT, v);
      }
      if (changed) NotifySheetChanged(hDlg);
      break;
    }
  }
  // A step beyond either end is brought back here: a thinning scroll bar at 3 steps to 4 and
  // returns to 3.
  if (p > maximum) p = maximum;
  if (p < 0) p = 0;
  if (id == IDC_ADV_THIN_OUT) SetDlgItemInt(hDlg, IDC_ADV_THIN_OUT_TEXT, UINT(ValueAt(kThinOut, p)), TRUE);
  // Moves the scroll bar's thumb, also during a drag, so that the position read at SB_ENDSCROLL is
  // the last one shown.
  if (!track && code != SB_ENDSCROLL) SendMessageW(slider, SBM_SETPOS, WPARAM(p), TRUE);
  if (track && code == SB_ENDSCROLL) SendMessageW(slider, TBM_SETPOS, TRUE, p);
}

}  // namespace

int ThinOutPosition(int value) {
  // A value outside the table gives position 2, so the slider then stands at 66.
  return PositionIn(kThinOut, value, kThinOutDefaultPosition);
}
int ThinOutAt(int position) {
  return ValueAt(kThinOut, position);
}
int DensityPosition(int magnitude) {
  // Expects the magnitude without its sign; a negative stored density would miss the table and
  // give position 3.
  return PositionIn(kDensity, magnitude, kDensityDefaultPosition);
}
int DensityAt(int position) {
  return ValueAt(kDensity, position);
}
int TonerSaveAt(int position) {
  return ValueAt(kTonerSave, position);
}

// Redraws the controls from the current values and changes none of them. It serves both the
// opening of the dialog and the return to the model's defaults.
void RefreshAdvancedDialog(HWND hDlg, PropertySheetContext* ctx) {
  const DriverDevmode* dm = ctx->pdmWorking;
  const int thin = GetI16(dm, ADV_OFF_THIN_OUT);
  SetSlider(hDlg, IDC_ADV_THIN_OUT, 3, ThinOutPosition(thin));
  // Shows the stored number itself, not the table's. A stored 70 therefore reads 70 while the
  // slider stands at 66, until the slider is moved.
  SetDlgItemInt(hDlg, IDC_ADV_THIN_OUT_TEXT, UINT(thin), TRUE);
  const WORD detail = Detail(ctx), black = Black(ctx);
  Check(hDlg, 1221, detail & kDriverExpand);
  Check(hDlg, 1225, detail & kAdjLine);
  // Inverted like its click handler: the box is checked while the bit is clear.
  Check(hDlg, 1226, !(detail & kSpoolEmf));
  Check(hDlg, 1227, detail & kApCollate);
  Check(hDlg, 1228, detail & kMaintenance);
  Check(hDlg, IDC_ADV_HIDDEN_SWITCH, detail & kHiddenSwitch);
  Check(hDlg, 2796, detail & kTiff);
  Check(hDlg, 1222, black & kRopMultiColor);
  Check(hDlg, 1223, black & kAlMatte);
  Check(hDlg, 1231, black & kGraphicsBlack);
  Check(hDlg, 1224, Overprint(ctx) & 1);
  Check(hDlg, 1234, ctx->advancedState.flags & 1);
  Check(hDlg, 1235, ctx->advancedState.value1 & 1);
  const bool densityOn = ctx->advancedState.value3 != 0;
  Check(hDlg, IDC_ADV_DENSITY_ON, densityOn);
  SetSlider(hDlg, IDC_ADV_DENSITY, 4, DensityPosition(ctx->advancedState.value2));
  // The strength controls follow the switch, so a caller that wants them disabled for another
  // reason has to do so after this refresh.
  EnableDensity(hDlg, densityOn);
  // The template shows the toner-saving trackbar: its range and place.
  SetSlider(hDlg, IDC_ADV_TONER_SAVE, 2, PositionIn(kTonerSave, GetI16(dm, JO_TONER_SAVE), 0));
  SetDlgItemInt(hDlg, IDC_ADV_LEVEL, UINT(Level(ctx)), TRUE);
}

INT_PTR CALLBACK AdvancedDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* ctx = reinterpret_cast<PropertySheetContext*>(lParam);
    // Without a working DEVMODE no context is kept, so the dialog's later messages end at the
    // context test below.
    if (!ctx || !ctx->pdmWorking) return FALSE;
    OnInitDialog(hDlg, ctx);
    return TRUE;
  }
  // Messages can arrive before WM_INITDIALOG has stored the context, WM_SETFONT for one; those go
  // to the default handling.
  PropertySheetContext* ctx = ContextOf(hDlg);
  if (!ctx) return FALSE;
  switch (msg) {
    case WM_COMMAND:
      OnCommand(hDlg, ctx, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_HSCROLL:
      // For a scroll from a control, lParam is that control's window handle, from which OnScroll
      // finds out which slider moved.
      OnScroll(hDlg, ctx, HWND(lParam), wParam);
      return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU:
      return AnswerHelpMessage(msg, wParam, lParam, kHelp);
  }
  return FALSE;
}
