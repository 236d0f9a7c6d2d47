// The colour page filled from the working DEVMODE: modes and groups, the
// sample picture, the sliders and the colour sample utility.
#include "driverdata/capability_file.h"
#include "driverdata/devmode.h"
#include "driverdata/driver_data_file.h"
#include "driverdata/model_lookups.h"
#include "driverdata/model_record.h"
#include "driverdata/numbers.h"
#include "platform/commctrl.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/dialog_helpers.h"
#include "ui_pages/image_page.h"
#include "ui_pages/image_page_internal.h"
#include "ui_pages/mem_bitmap.h"
#include "ui_pages/saved_settings.h"
#include "ui_pages/setting_groups.h"

using settings::GetI16;
using settings::SetI16;

namespace {

constexpr int kPathCch = 520;
constexpr UINT kNotInstalledId = 8910;
constexpr int kQuibelRegKeyId = 130;
constexpr int kQuibelFileId = 131;

// Working copies of the four slider values, in -50..50 for both pairs. TakeKeptValues loads them
// from the working DEVMODE and TakeSliderValue changes both sides together, so the two must stay
// in step.
ColorSliderValues g_sliders;
WCHAR g_savedNumber[64];

// Controls shown just for manual colour mode. ShowColorGroups toggles them as one set, so a
// control added to that layout needs its id here or it stays visible in the other modes.
constexpr int kManualGroup[] = {340, 341, 342, 343, 344, 345, 346,  347,  350, 351, 352,
                                353, 356, 357, 358, 361, 362, 2615, 2618, 370, 374};
constexpr int kHalftoneGroup[] = {330, 331, 332, 333};
constexpr int kColorSliderPictures[] = {359, 360};
// The last entries, such as 354, 355, 2616 and 2617, are picture controls whose bitmaps
// ShowSliders loads even while the group is hidden.
constexpr int kMonochromeGroup[] = {2606, 2607, 2608, 2609, 2610, 2611, 2612, 2613, 2614, 2621,
                                    2624, 2625, 2626, 2627, 2628, 354,  355,  2616, 2617};

struct SliderSpec {
  int sliderId, editId;
};
// Pairs a slider with the edit that shows its number. The first two pairs are the monochrome
// lightness and contrast, the last two the colour ones; KeptOf and TakeSliderValue switch on the
// same ids and must agree with this table.
constexpr SliderSpec kSliders[] = {{2610, 2609}, {2614, 2613}, {353, 352}, {358, 357}};

// Returns a reference so that TakeSliderValue can store through it. An id other than the three
// named falls to the colour contrast, so callers have to pass an id from kSliders.
int& KeptOf(int sliderId) {
  switch (sliderId) {
    case 2610:
      return g_sliders.monoLightness;
    case 2614:
      return g_sliders.monoContrast;
    case 353:
      return g_sliders.colorLightness;
    default:
      return g_sliders.colorContrast;
  }
}

// Returns 0 for an id that is not in the table; OnSliderScroll uses that to ignore foreign scroll
// controls.
int EditOf(int sliderId) {
  for (const SliderSpec& s : kSliders)
    if (s.sliderId == sliderId) return s.editId;
  return 0;
}
int SliderOf(int editId) {
  for (const SliderSpec& s : kSliders)
    if (s.editId == editId) return s.sliderId;
  return 0;
}

// The template may hold a trackbar or a plain scroll bar under the same id, and the two take
// different messages. If the class name cannot be read, cls stays empty and the control is handled
// as a scroll bar.
bool IsTrackbar(HWND h) {
  WCHAR cls[64] = {};
  GetClassNameW(h, cls, 64);
  return !lstrcmpiW(cls, u"msctls_trackbar32") || !lstrcmpiW(cls, u"msctls_trackbar");
}

int Cut(int v) {
  return v < -50 ? -50 : (v > 50 ? 50 : v);
}

// Values run from -50 to 50 while the control runs from 0 to 100, so -50 is sent as position 0 and
// 25 as position 75. OnSliderScroll takes the same 50 off again.
void PlaceSlider(HWND hDlg, int sliderId, int value) {
  HWND h = GetDlgItem(hDlg, sliderId);
  if (!h) return;
  if (IsTrackbar(h))
    SendMessageW(h, TBM_SETPOS, TRUE, value + 50);
  else
    SendMessageW(h, SBM_SETPOS, WPARAM(value + 50), TRUE);
}

// The range has to be set before the position, because a control clips a position to the range it
// has at that moment.
void PrepareSlider(HWND hDlg, int sliderId, int value) {
  HWND h = GetDlgItem(hDlg, sliderId);
  if (!h) return;
  if (IsTrackbar(h)) {
    SendMessageW(h, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    SendMessageW(h, TBM_SETPAGESIZE, 0, 10);
  } else {
    SendMessageW(h, SBM_SETRANGE, 0, 100);
  }
  PlaceSlider(hDlg, sliderId, value);
}

// Lightness and contrast stored + 128 outside 78..178, the colour values
// outside -50..50, are put back to their middle.
void TakeKeptValues(DriverDevmode* dm) {
  // These two are stored with 128 added, so 78..178 stands for -50..50. A stored 60 is rewritten
  // as 128 and shows as 0, while 178 is kept and shows as 50. The repair goes into the working
  // DEVMODE itself, not just the display.
  for (size_t off : {settings::OFF_DARKNESS, settings::OFF_CONTRAST}) {
    const int v = GetI16(dm, off);
    if (v < 78 || v > 178) SetI16(dm, off, 128);
  }
  for (size_t off : {settings::OFF_COLOR_DARKNESS, settings::OFF_COLOR_CONTRAST}) {
    const int v = GetI16(dm, off);
    if (v < -50 || v > 50) SetI16(dm, off, 0);
  }
  g_sliders.monoLightness = GetI16(dm, settings::OFF_DARKNESS) - 128;
  g_sliders.monoContrast = GetI16(dm, settings::OFF_CONTRAST) - 128;
  g_sliders.colorLightness = GetI16(dm, settings::OFF_COLOR_DARKNESS);
  g_sliders.colorContrast = GetI16(dm, settings::OFF_COLOR_CONTRAST);
}

// Needs TakeKeptValues to have run. Setting the edit text raises EN_CHANGE, and because the kept
// value already equals the text, TakeSliderValue then finds no difference and does not mark the
// settings as modified.
void ShowSliders(HWND hDlg, const PropertySheetContext* ctx) {
  for (const SliderSpec& s : kSliders) {
    PrepareSlider(hDlg, s.sliderId, KeptOf(s.sliderId));
    SendDlgItemMessageW(hDlg, s.editId, EM_LIMITTEXT, 4, 0);
    // The UINT cast only carries the bits; the final TRUE makes the call print them as signed, so
    // -50 appears as "-50".
    SetDlgItemInt(hDlg, s.editId, UINT(KeptOf(s.sliderId)), TRUE);
  }
  // Picture control id, then bitmap resource number in the dialog module. Bitmaps 15 and 16 serve
  // two controls apiece.
  const int pictures[][2] = {{354, 15},  {355, 16},  {359, 17}, {360, 18},
                             {2616, 15}, {2617, 16}, {361, 24}, {362, 25}};
  for (const auto& p : pictures)
    SendDlgItemMessageW(hDlg, p[0], MBM_SETBITMAP, WPARAM(ctx->hDialogModule), LPARAM(p[1]));
}

void ShowDither(HWND hDlg, const PropertySheetContext* ctx) {
  const DriverDevmode* dm = ctx->pdmWorking;
  // One word holds two choices: the low byte picks the fine or the other pattern, the high byte
  // the screen. The WORD cast keeps the shift unsigned; a stored 0xFE03 gives high 0xFE, where a
  // negative value would give -2.
  const WORD v = WORD(GetI16(dm, settings::OFF_DITHER));
  const bool fine = (v & 0xFF) == 3;
  const int high = v >> 8;
  const bool above300 = imagepage::QualityDpi(ctx) > 300;
  CheckRadioButton(hDlg, 2594, 2595, fine ? 2595 : 2594);
  // The print quality decides the default, and a high byte of 0xFD, 0xFE or 0xFF overrides it.
  // With 0xFE03 at 600 dpi, above300 first picks 2600, then 0xFE replaces it with 2598, and fine
  // selects 2595.
  int screen = above300 ? 2600 : 2598;
  if (high == 0xFD) screen = 2600;
  if (high == 0xFE) screen = 2598;
  if (high == 0xFF) screen = 2599;
  CheckRadioButton(hDlg, 2598, 2600, screen);
  CheckDlgButton(hDlg, 2629, (GetI16(dm, settings::OFF_FCOLOR) & 0x2) ? BST_CHECKED : BST_UNCHECKED);
  // The monochrome radios are set from the same word as the colour ones above, so both groups
  // agree whichever of them ShowMode makes visible.
  CheckRadioButton(hDlg, 2624, 2625, fine ? 2625 : 2624);
  int mono = above300 ? 2626 : 2627;
  if (high == 0xFD) mono = 2626;
  if (high == 0xFE) mono = 2627;
  if (high == 0xFF) mono = 2628;
  CheckRadioButton(hDlg, 2626, 2628, mono);
}

void ShowSampleTables(HWND hDlg, const PropertySheetContext* ctx) {
  CheckDlgButton(hDlg, 316, GetI16(ctx->pdmWorking, IMG_OFF_QUIBEL_TABLES) ? BST_CHECKED : BST_UNCHECKED);
  WCHAR system[MAX_PATH] = {}, t[MAX_PATH] = {}, v[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  wsprintfW(t, u"%s\\DWELKNT.DAT", system);
  wsprintfW(v, u"%s\\DWELKNV.DAT", system);
  // The check box is shown when both data files are in the system directory; with one of them
  // absent it is hidden, though its check state has still been set from the DEVMODE.
  imagepage::ShowItem(hDlg, 316, FileExists(t) && FileExists(v));
}

void ShowAdjustment(HWND hDlg, PropertySheetContext* ctx) {
  const DriverDevmode* dm = ctx->pdmWorking;
  HWND list = GetDlgItem(hDlg, 346);
  if (list) {
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < 5; ++i) {
      WCHAR text[64] = {};
      LoadLocalizedString(ctx->hStringModule, UINT(6500 + i), text, 64);
      const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, LPARAM(text));
      // The item data keeps the offset from string 6500, which is the value compared with the
      // DEVMODE field, so the meaning of an entry does not rest on its place in the list.
      SendMessageW(list, CB_SETITEMDATA, WPARAM(at), LPARAM(i));
      if (i == GetI16(dm, settings::OFF_COLOR_ADJUST_OPT)) SendMessageW(list, CB_SETCURSEL, WPARAM(at), 0);
    }
  }
  const int halftone = GetI16(dm, settings::OFF_HALFTONE);
  // A halftone value outside 0..2 would name a radio outside the group, so in that case the radios
  // are left as they were.
  if (halftone >= 0 && halftone <= 2) CheckRadioButton(hDlg, 331, 333, 331 + halftone);
  const int adjust = GetI16(dm, settings::OFF_COLOR_ADJUST);
  CheckRadioButton(hDlg, 341, 345, adjust == 1 ? 342 : adjust == 2 ? 344 : adjust == 3 ? 345 : 341);
}

// The black finish radios, and its picture for the setting shown: black
// only (bitmap 293) or the composite black (292).
void ShowBlackFinish(HWND hDlg, const PropertySheetContext* ctx) {
  const DriverDevmode* dm = ctx->pdmWorking;
  bool blackOnly;
  if (imagepage::IsMkk(ctx)) {
    // Just the low four bits hold the black finish: 2 checks 372, 4 checks 373 and other values
    // fall back to 371. Only 4 counts as black only for the picture.
    const int nibble = GetI16(dm, settings::OFF_BLACK_FINISH_FLAGS) & 0xF;
    CheckRadioButton(hDlg, 371, 373, nibble == 2 ? 372 : nibble == 4 ? 373 : 371);
    blackOnly = nibble == 4;
  } else {
    // The other models keep the choice in a separate field, where 0 means black only.
    // ShowColorGroups makes the matching radio set visible by the same IsMkk test.
    blackOnly = GetI16(dm, settings::OFF_BLACK_FINISH_SELECT) == 0;
    CheckRadioButton(hDlg, 2698, 2699, blackOnly ? 2699 : 2698);
  }
  SendDlgItemMessageW(hDlg, 374, MBM_SETBITMAP, WPARAM(ctx->hDialogModule), LPARAM(blackOnly ? 293 : 292));
}

// Chooses the layout: monochrome if colour is off, otherwise by colour mode, where 0 is manual, 1
// and 2 have fixed samples and other values count as automatic. It reads g_sliders through the
// preview calls, so TakeKeptValues must come first.
void ShowMode(HWND hDlg, PropertySheetContext* ctx) {
  using namespace imagepage;
  const DriverDevmode* dm = ctx->pdmWorking;
  const bool office = HasCapability(ctx, CAP_OFFICE_DOCUMENT);
  ShowItem(hDlg, 327, office);
  CheckDlgButton(hDlg, 327, GetI16(dm, settings::OFF_COLOR_DENSITY) == 1 ? BST_CHECKED : BST_UNCHECKED);
  if (!GetI16(dm, settings::OFF_COLOR_ENABLED)) {
    ShowMonochromeLayout(hDlg, ctx);
    CheckRadioButton(hDlg, 311, 315, 313);
    return;
  }
  ShowMonochromeGroup(hDlg, false);
  ShowItem(hDlg, IDC_IMG_SAMPLE_UTILITY, true);
  // Disabled here for the colour modes as a whole; the automatic case below enables it again on
  // models with the office document capability.
  EnableItem(hDlg, 327, false);
  switch (GetI16(dm, settings::OFF_COLOR_MODE)) {
    case 0:
      ShowColorGroups(hDlg, ctx, true);
      EnableAdjustmentLists(hDlg, ctx);
      ShowColorPreview(hDlg, ctx);
      CheckRadioButton(hDlg, 311, 315, 312);
      break;
    case 1:
    case 2: {
      const bool first = GetI16(dm, settings::OFF_COLOR_MODE) == 1;
      ShowColorGroups(hDlg, ctx, false);
      SetPreview(hDlg, ctx, 0, 0, first ? 221 : 200);
      CheckRadioButton(hDlg, 311, 315, first ? 314 : 315);
      break;
    }
    default:
      ShowColorGroups(hDlg, ctx, false);
      EnableItem(hDlg, 327, office);
      SetPreview(hDlg, ctx, AutomaticLightness(ctx), 0, 200);
      CheckRadioButton(hDlg, 311, 315, 311);
      break;
  }
}

// Repeats the preview choice of ShowMode without touching visibility, so that dragging a slider
// redraws the sample and nothing else.
void ShowPreviewAfterSlider(HWND hDlg, const PropertySheetContext* ctx) {
  using namespace imagepage;
  const DriverDevmode* dm = ctx->pdmWorking;
  if (!GetI16(dm, settings::OFF_COLOR_ENABLED))
    SetPreview(hDlg, ctx, g_sliders.monoLightness, g_sliders.monoContrast, 210);
  else if (GetI16(dm, settings::OFF_COLOR_MODE) == 0)
    ShowColorPreview(hDlg, ctx);
  else
    SetPreview(hDlg, ctx, AutomaticLightness(ctx), 0, 200);
}

}  // namespace

namespace imagepage {

void ShowItem(HWND hDlg, int id, bool on) {
  if (HWND h = GetDlgItem(hDlg, id)) ShowWindow(h, on ? SW_SHOW : SW_HIDE);
}
void EnableItem(HWND hDlg, int id, bool on) {
  if (HWND h = GetDlgItem(hDlg, id)) EnableWindow(h, on ? TRUE : FALSE);
}
bool HasCapability(const PropertySheetContext* ctx, DWORD flag) {
  return (ctx->modelCaps.dwCapabilities & flag) != 0;
}
bool IsMkk(const PropertySheetContext* ctx) {
  return HasCapability(ctx, CAP_MKK);
}
int QualityDpi(const PropertySheetContext* ctx) {
  return GetQualityDpi(&ctx->modelCaps, ctx->pdmWorking->dm.dmPrintQuality);
}

// The same lightness and contrast go to red, green and blue, which keeps the sample's colour
// balance. The record lives on the stack, so it has to be sent, not posted: the control must read
// it before this method returns.
void SetPreview(HWND hDlg, const PropertySheetContext* ctx, int lightness, int contrast, int bitmap) {
  ColorAdjustRecord r{};
  r.brightnessRed = r.brightnessGreen = r.brightnessBlue = SHORT(lightness);
  r.contrastRed = r.contrastGreen = r.contrastBlue = SHORT(contrast);
  SendDlgItemMessageW(hDlg, IDC_IMG_PREVIEW, MBM_SETCOLORADJUST, 0, LPARAM(&r));
  SendDlgItemMessageW(hDlg, IDC_IMG_PREVIEW, MBM_SETBITMAP, WPARAM(ctx->hDialogModule), LPARAM(bitmap));
}

void ShowColorPreview(HWND hDlg, const PropertySheetContext* ctx) {
  const DriverDevmode* dm = ctx->pdmWorking;
  int lightness = g_sliders.colorLightness;
  // With adjustment 2 in manual mode the sample is drawn 5 darker than the slider says: a slider
  // at 10 previews as 5. The kept value and the DEVMODE are not changed.
  if (GetI16(dm, settings::OFF_COLOR_ENABLED) && GetI16(dm, settings::OFF_COLOR_MODE) == 0 &&
      GetI16(dm, settings::OFF_COLOR_ADJUST) == 2)
    lightness -= 5;
  SetPreview(hDlg, ctx, lightness, g_sliders.colorContrast, 200);
}

int AutomaticLightness(const PropertySheetContext* ctx) {
  // The lift of 20 applies to the preview alone and needs both the capability and a nonzero
  // density field.
  return HasCapability(ctx, CAP_OFFICE_DOCUMENT) && GetI16(ctx->pdmWorking, settings::OFF_COLOR_DENSITY) ? 20
                                                                                                         : 0;
}

void ShowColorGroups(HWND hDlg, const PropertySheetContext* ctx, bool manual) {
  const bool mkk = IsMkk(ctx);
  for (int id : kManualGroup) ShowItem(hDlg, id, manual);
  for (int id : {371, 372, 373}) ShowItem(hDlg, id, manual && mkk);
  for (int id : {2698, 2699}) ShowItem(hDlg, id, manual && !mkk);
  for (int id : kHalftoneGroup) ShowItem(hDlg, id, manual);
  for (int id : kColorSliderPictures) ShowItem(hDlg, id, manual);
  // Has to follow the loops above, since 345 belongs to kManualGroup and has just been shown.
  // Without colour management settings to choose from, the radio and its list are hidden.
  if (manual && !GetCcmSettingCounts().any) {
    ShowItem(hDlg, 345, false);
    ShowItem(hDlg, IDC_IMG_CCM_LIST, false);
  }
}

void ShowMonochromeGroup(HWND hDlg, bool on) {
  for (int id : kMonochromeGroup) ShowItem(hDlg, id, on);
}

void ShowMonochromeLayout(HWND hDlg, const PropertySheetContext* ctx) {
  SetPreview(hDlg, ctx, g_sliders.monoLightness, g_sliders.monoContrast, 210);
  ShowMonochromeGroup(hDlg, true);
  ShowColorGroups(hDlg, ctx, false);
  EnableItem(hDlg, 327, false);
  ShowItem(hDlg, IDC_IMG_SAMPLE_UTILITY, false);
}

// The list at 346 goes with adjustment 1 and the colour management list with 3; other choices
// leave both disabled.
void EnableAdjustmentLists(HWND hDlg, const PropertySheetContext* ctx) {
  const int adjust = GetI16(ctx->pdmWorking, settings::OFF_COLOR_ADJUST);
  EnableItem(hDlg, 346, adjust == 1);
  EnableItem(hDlg, IDC_IMG_CCM_LIST, adjust == 3);
}

// The common end of scrolling and typing. The value is cut to -50..50, and DEVMODE and kept value
// are written just when it differs, so repeating the same value does not mark the sheet as
// changed. Slider position and preview are refreshed in either case.
void TakeSliderValue(HWND hDlg, PropertySheetContext* ctx, int sliderId, int value, bool fromScroll) {
  value = Cut(value);
  DriverDevmode* dm = ctx->pdmWorking;
  int& kept = KeptOf(sliderId);
  if (value != kept) {
    switch (sliderId) {
      case 2610:
        // Monochrome values go back with 128 added, the reverse of TakeKeptValues: 25 is stored as
        // 153. The colour values are stored as they are.
        SetI16(dm, settings::OFF_DARKNESS, value + 128);
        break;
      case 2614:
        SetI16(dm, settings::OFF_CONTRAST, value + 128);
        break;
      case 353:
        SetI16(dm, settings::OFF_COLOR_DARKNESS, value);
        break;
      default:
        SetI16(dm, settings::OFF_COLOR_CONTRAST, value);
        break;
    }
    kept = value;
    MarkSavedSettingModified(hDlg, ctx);
    NotifySheetChanged(hDlg);
  }
  // Text is rewritten for scrolling but not for typing, which would disturb what the user is
  // entering. As kept is already updated, the EN_CHANGE raised here finds nothing new to store.
  if (fromScroll) SetDlgItemInt(hDlg, EditOf(sliderId), UINT(value), TRUE);
  PlaceSlider(hDlg, sliderId, value);
  ShowPreviewAfterSlider(hDlg, ctx);
}

void OnSliderScroll(HWND hDlg, PropertySheetContext* ctx, HWND slider, WPARAM wParam) {
  const int id = GetDlgCtrlID(slider);
  if (!EditOf(id)) return;
  const int code = LOWORD(wParam);
  const bool track = IsTrackbar(slider);
  int pos = int(SendMessageW(slider, track ? TBM_GETPOS : SBM_GETPOS, 0, 0));
  switch (code) {
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      // During a drag the message carries the current position in its high word, while a plain
      // scroll bar still reports its old one.
      pos = short(HIWORD(wParam));
      break;
    case SB_LINELEFT:
      // A trackbar has moved itself before it sends the message, so its position already includes
      // the step. A plain scroll bar leaves the move to its owner, and the step is added here.
      if (!track) pos -= 1;
      break;
    case SB_LINERIGHT:
      if (!track) pos += 1;
      break;
    case SB_PAGELEFT:
      if (!track) pos -= 5;
      break;
    case SB_PAGERIGHT:
      if (!track) pos += 5;
      break;
  }
  // A step past the end needs no check here: a page left from 3 gives -2, then -52, which
  // TakeSliderValue cuts to -50.
  TakeSliderValue(hDlg, ctx, id, pos - 50, true);
}

void OnSliderEdit(HWND hDlg, PropertySheetContext* ctx, int editId, UINT code) {
  // Detaches the input method from the edit, so digits and signs arrive as plain characters.
  if (code == EN_SETFOCUS) ImmAssociateContext(GetDlgItem(hDlg, editId), nullptr);
  GuardNumericEdit(hDlg, code, editId, 0, -50, 50, g_savedNumber, TRUE);
  if (code != EN_CHANGE) return;
  WCHAR text[16] = {};
  if (GetDlgItemTextW(hDlg, editId, text, 16) <= 0) return;
  // An empty edit or a lone sign is a number still being typed. When "-5" is entered, the "-" is
  // skipped and the value is taken once the 5 follows; otherwise 0 could be stored in between.
  if ((text[0] == u'-' || text[0] == u'+') && !text[1]) return;
  TakeSliderValue(hDlg, ctx, SliderOf(editId), DecimalTextToInt(text), false);
}

}  // namespace imagepage

// Gives out the shared values themselves. A write through this pointer reaches neither the DEVMODE
// nor the controls, and the next RefreshColorPage overwrites it from the DEVMODE.
ColorSliderValues* ColorPageSliders() {
  return &g_sliders;
}

void RefreshColorPage(HWND hDlg, PropertySheetContext* ctx, BOOL keepSettingList) {
  DriverDevmode* dm = ctx->pdmWorking;
  if (!keepSettingList) FillSavedSettingCombo(hDlg, ctx);
  ShowDither(hDlg, ctx);
  // Must come before ShowSliders and ShowMode, which read g_sliders rather than the DEVMODE.
  TakeKeptValues(dm);
  SendDlgItemMessageW(hDlg, IDC_IMG_PREVIEW, MBM_SETVALUE, 1, 0);
  ShowSliders(hDlg, ctx);
  ShowSampleTables(hDlg, ctx);
  ShowAdjustment(hDlg, ctx);
  ShowBlackFinish(hDlg, ctx);
  ShowMode(hDlg, ctx);
  if (imagepage::HasCapability(ctx, CAP_MONOCHROME))
    for (int id : {311, 312, 314}) imagepage::EnableItem(hDlg, id, false);
  CheckDlgButton(hDlg, 1224, (GetI16(dm, settings::OFF_OVERPRINT) & 1) ? BST_CHECKED : BST_UNCHECKED);
  UpdatePagePreview(hDlg, ctx);
  UpdatePaperSizeText(hDlg, ctx);
  UpdateSettingsSummary(hDlg, ctx, SUMMARY_PAPER | SUMMARY_QUALITY);
}

// Finds the install folder in the registry, appends the program's file name and starts it without
// waiting. Returns TRUE once the process has been created.
BOOL StartColorSampleUtility(HWND hDlg, PropertySheetContext* ctx) {
  const LPCWSTR model = ctx->pdmWorking->szModelName;
  WCHAR key[kPathCch] = {};
  // Three sources in order: the printer's capability text, the module's lookup table for this
  // model, then a fixed key. The next is tried when the one before yields no text.
  if (ReadCapabilityText(ctx->hPrinter, model, u"QuibelRegPath", key, MAX_PATH) <= 0 &&
      LookupModuleFile(kQuibelRegKeyId, nullptr, model, key, kPathCch) <= 0)
    lstrcpynW(key, u"Software\\Corvane\\Zeb Color Quibel Utility\\", kPathCch);
  WCHAR folder[kPathCch] = {};
  HKEY hKey = nullptr;
  bool found = false;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &hKey) == ERROR_SUCCESS) {
    // One character of the zeroed buffer is held back, because a registry string may be stored
    // without its terminator; the last zero then still ends it.
    DWORD type = 0, cb = sizeof folder - sizeof(WCHAR);
    found = RegQueryValueExW(hKey, u"Install", nullptr, &type, reinterpret_cast<LPBYTE>(folder), &cb) ==
                ERROR_SUCCESS &&
            type == REG_SZ && folder[0];
    RegCloseKey(hKey);
  }
  WCHAR file[kPathCch] = {};
  // Folder and file are joined without adding a separator, which is why the fallback name begins
  // with a backslash.
  if (LookupModuleFile(kQuibelFileId, nullptr, model, file, kPathCch) <= 0)
    lstrcpynW(file, u"\\quibel.exe", kPathCch);
  // A path that does not fit is refused, never cut to another program.
  const bool fits = lstrlenW(folder) + lstrlenW(file) < kPathCch;
  // The strict comparison above leaves room for the terminator: 519 characters together still fit
  // in 520. A missing entry and an overlong path get the same message.
  if (!found || !fits) {
    WCHAR text[512] = {};
    LoadLocalizedString(ctx->hStringModule, kNotInstalledId, text, 512);
    MessageBoxW(hDlg, text, nullptr, MB_ICONWARNING);
    return FALSE;
  }
  WCHAR program[kPathCch] = {};
  lstrcpynW(program, folder, kPathCch);
  lstrcatW(program, file);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // The path is passed as the application name, so spaces in it do not split it into program and
  // arguments.
  if (!CreateProcessW(program, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return FALSE;
  // Closing the handles does not end the utility; it merely gives up this process's hold on it.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return TRUE;
}
