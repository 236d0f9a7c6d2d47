// The watermark editor, and the record controls it shares with the list
// dialog: text, size, angle and offset edits with their sliders and
// spinners, position, frame, job-information items, font and colour.
#include "driverdata/devmode.h"
#include "platform/commctrl.h"
#include "platform/commdlg.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/dialog_helpers.h"
#include "ui_pages/watermark_dialog.h"
#include "ui_pages/watermark_dialog_state.h"
#include "ui_pages/watermark_preview.h"

#ifndef CF_TTONLY
#define CF_TTONLY 0x00040000L
#endif
#ifndef SCREEN_FONTTYPE
#define SCREEN_FONTTYPE 0x2000
#endif

namespace {

constexpr int kTitleId = 10400;
constexpr DWORD kHelpTopic = 5207;
constexpr int kBasePosFirstString = 10100;
// Base position for a watermark repeated over the page. It takes no offsets and no trim, so
// OnBasePos and ShowWatermarkRecord clear the trim and disable both groups of controls.
constexpr int kTiled = 7;

// One instance serves both dialogs and is handed out by WatermarkDialogs. The last slider values
// and the saved edit texts in it are therefore shared, not kept per window.
WatermarkDialogState g_state;

// guardLowest is the lowest number the edit guard lets stand: the size's
// zero reaches its handler, which empties the box.
struct RangeField {
  // Code here tells the fields apart by address, as in &f == &kSize, so pass the constants below
  // by reference. A copy of kSize would be taken for an offset.
  int editId, sliderId, spinId, lowest, highest, fallback, guardLowest;
};
constexpr RangeField kSize{IDC_WMK_SIZE, IDC_WMK_SIZE_SLIDER, 2717, 1, 600, 72, 0};
constexpr RangeField kAngle{IDC_WMK_ANGLE, IDC_WMK_ANGLE_SLIDER, 2718, -180, 180, 45, -180};
constexpr RangeField kOffsetX{IDC_WMK_OFFSET_X, IDC_WMK_X_SLIDER, 1035, -1000, 1000, 0, -1000};
constexpr RangeField kOffsetY{IDC_WMK_OFFSET_Y, IDC_WMK_Y_SLIDER, 1038, -1000, 1000, 0, -1000};
// ShowWatermarkRecord pairs this order with its values by index and treats entry 0 as the unsigned
// one, so the size must stay first.
constexpr const RangeField* kFields[] = {&kSize, &kAngle, &kOffsetX, &kOffsetY};

// 1035 and 1038 are also the spinners of kOffsetX and kOffsetY, so disabling this group stops them
// too.
constexpr int kOffsetControls[] = {1033, 1034, 1035, 1036, 1037, 1038, 2719, 2720, 2721, 2722};
constexpr int kTrimRadios[] = {1021, 1022, 1023, 1024};

// The handlers write each change into this record at once. OK only reads the boxes once more on
// top of that.
WatermarkRecord& Work(PropertySheetContext* ctx) {
  return ctx->watermarkWork.record;
}

int Clamp(int v, int lo, int hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// The class name decides which messages a slider understands: TBM_ for a trackbar, SBM_ for
// anything else, which is taken to be a scroll bar.
bool IsTrackbar(HWND h) {
  WCHAR cls[64] = {};
  GetClassNameW(h, cls, 64);
  return !lstrcmpiW(cls, u"msctls_trackbar32") || !lstrcmpiW(cls, u"msctls_trackbar");
}
bool IsUpDown(HWND h) {
  WCHAR cls[64] = {};
  GetClassNameW(h, cls, 64);
  return !lstrcmpiW(cls, u"msctls_updown32") || !lstrcmpiW(cls, u"msctls_updown");
}

void SetSliderPos(HWND hDlg, const RangeField& f, int v) {
  HWND h = GetDlgItem(hDlg, f.sliderId);
  if (!h) return;
  // The two classes take their arguments in opposite order: redraw flag then position for a
  // trackbar, position then redraw flag for a scroll bar.
  if (IsTrackbar(h))
    SendMessageW(h, TBM_SETPOS, TRUE, v);
  else
    SendMessageW(h, SBM_SETPOS, WPARAM(v), TRUE);
}

// The value last given to a field's slider. OnRecordScroll compares against it to drop
// notifications that bring nothing new.
int& LastOf(const RangeField& f) {
  if (&f == &kSize) return g_state.lastSize;
  if (&f == &kAngle) return g_state.lastAngle;
  if (&f == &kOffsetX) return g_state.lastX;
  return g_state.lastY;
}

void NoteChange(HWND hDlg, PropertySheetContext* ctx, BOOL* edited) {
  // While the working text is empty, no change enables the save button or marks the record edited.
  // The caller may also pass a null edited.
  if (!Work(ctx).text[0]) return;
  wmkdlg::EnableControl(hDlg, IDC_WMK_SAVE_STATE, TRUE);
  if (edited) *edited = TRUE;
}

// Both offsets travel as the 16-bit halves of one LPARAM. The clamp keeps each within a SHORT, and
// the preview reads the halves back as signed, so -5 goes out as 0xFFFB and arrives as -5.
void SendOffsets(HWND hDlg, const WatermarkRecord& r) {
  SendDlgItemMessageW(
      hDlg, IDC_WMK_PREVIEW, WMKM_SETOFFSET, 1,
      LPARAM(MAKELONG(WORD(Clamp(r.offsetX, -1000, 1000)), WORD(Clamp(r.offsetY, -1000, 1000)))));
}

// A field's new value from any of its controls.
void TakeValue(HWND hDlg, PropertySheetContext* ctx, const RangeField& f, int v, bool fromEdit,
               BOOL* edited) {
  WatermarkRecord& r = Work(ctx);
  // From here on v is in range, so the narrowing casts to WORD and SHORT below lose nothing.
  v = Clamp(v, f.lowest, f.highest);
  if (&f == &kSize) {
    // The preview is told even when the record already holds the value. The return below then
    // skips the slider, the box and the edited mark.
    SendDlgItemMessageW(hDlg, IDC_WMK_PREVIEW, WMKM_SETSIZE, 1, LPARAM(v));
    if (v == r.size) return;
    r.size = WORD(v);
  } else if (&f == &kAngle) {
    // The preview reads its angle as an unsigned word, so negative angles are sent as their
    // positive equal: -45 becomes 315. The record keeps -45.
    SendDlgItemMessageW(hDlg, IDC_WMK_PREVIEW, WMKM_SETANGLE, 1, LPARAM(v < 0 ? v + 360 : v));
    if (v == r.angle) return;
    r.angle = SHORT(v);
  } else {
    LONG& field = &f == &kOffsetX ? r.offsetX : r.offsetY;
    // Compared before the store, because the preview and the radio pair below must be refreshed
    // even if this offset did not change.
    const bool changed = field != v;
    field = v;
    SendOffsets(hDlg, r);
    // The radio pair follows the offsets: one nonzero offset is enough to select IDC_WMK_OFFSET.
    CheckRadioButton(hDlg, IDC_WMK_CENTRED, IDC_WMK_OFFSET,
                     (r.offsetX || r.offsetY) ? IDC_WMK_OFFSET : IDC_WMK_CENTRED);
    if (!changed) return;
  }
  LastOf(f) = v;
  SetSliderPos(hDlg, f, v);
  // Skipped while the user types, since rewriting the box would disturb the caret. When it is
  // written, the EN_CHANGE it raises re-enters through OnNumberEdit, finds the record already
  // equal to v and stops there.
  if (!fromEdit) SetDlgItemInt(hDlg, f.editId, UINT(v), &f != &kSize);
  NoteChange(hDlg, ctx, edited);
}

// Accepts an optional sign followed by digits. An empty text, a lone sign or another character
// gives false and leaves *out untouched.
bool ReadNumber(HWND hDlg, int id, int* out) {
  WCHAR text[16] = {};
  GetDlgItemTextW(hDlg, id, text, 16);
  int i = 0, sign = 1;
  if (text[0] == u'-' || text[0] == u'+') {
    sign = text[0] == u'-' ? -1 : 1;
    i = 1;
  }
  if (!text[i]) return false;
  int v = 0;
  for (; text[i]; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    v = v * 10 + (text[i] - u'0');
    // The cap keeps a long run of digits from overflowing: 999999 reads as 100000, which is still
    // far outside every field's range.
    if (v > 100000) v = 100000;
  }
  *out = sign * v;
  return true;
}

// An empty box or a lone sign is a number still being typed, so it must not beep or change the
// record. Two characters decide this, hence the short buffer.
bool IsPending(HWND hDlg, int id) {
  WCHAR text[4] = {};
  GetDlgItemTextW(hDlg, id, text, 4);
  return !text[0] || ((text[0] == u'-' || text[0] == u'+') && !text[1]);
}

void OnNumberEdit(HWND hDlg, PropertySheetContext* ctx, const RangeField& f, UINT code, BOOL* edited) {
  // Detaching the input context keeps an input method editor from composing characters in a number
  // box.
  if (code == EN_SETFOCUS) ImmAssociateContext(GetDlgItem(hDlg, f.editId), nullptr);
  // The guard gets every notification code, so it must come before the EN_CHANGE test. The number
  // boxes share one savedNumber buffer.
  GuardNumericEdit(hDlg, code, f.editId, f.fallback, f.guardLowest, f.highest, g_state.savedNumber,
                   &f != &kSize);
  if (code != EN_CHANGE || IsPending(hDlg, f.editId)) return;
  int v = 0;
  if (!ReadNumber(hDlg, f.editId, &v)) {
    MessageBeep(MB_ICONINFORMATION);
    return;
  }
  // A typed 0 empties the box. That raises another EN_CHANGE, which IsPending ends, so the record
  // keeps its former size.
  if (&f == &kSize && v == 0) {
    SetDlgItemTextW(hDlg, f.editId, u"");
    return;
  }
  // An angle out of range is refused, not clamped: 200 beeps and leaves the record alone, where
  // TakeValue would have turned it into 180. Offsets do go on to the clamp.
  if (&f == &kAngle && (v < -180 || v > 180)) {
    MessageBeep(MB_ICONINFORMATION);
    return;
  }
  TakeValue(hDlg, ctx, f, v, true, edited);
}

void OnTextEdit(HWND hDlg, PropertySheetContext* ctx, UINT code, BOOL* edited) {
  // Commas separate the fields of a stored watermark: refused here.
  GuardCharacterEdit(hDlg, code, IDC_WMK_TEXT, u"", 32, 0xFFFF, WATERMARK_TEXT_CCH - 1, g_state.savedText,
                     WATERMARK_TEXT_CCH, GUARD_NO_COMMA);
  if (code != EN_CHANGE) return;
  WCHAR text[WATERMARK_TEXT_CCH] = {};
  GetDlgItemTextW(hDlg, IDC_WMK_TEXT, text, WATERMARK_TEXT_CCH);
  // The local buffer may be passed because SendMessage returns only after the preview has copied
  // the text.
  SendDlgItemMessageW(hDlg, IDC_WMK_PREVIEW, WMKM_SETTEXT, 1, LPARAM(text));
  const BOOL any = text[0] != 0;
  // The editor's buttons follow its text; the list dialog's stay usable for
  // the no-watermark entry, whose text is empty.
  const bool editor = GetDlgItem(hDlg, IDC_WMK_LIST) == nullptr;
  if (editor) {
    wmkdlg::EnableControl(hDlg, IDC_WMK_NEW, any);
    wmkdlg::EnableControl(hDlg, IDOK, any);
  }
  // Entry 0 of the list is the no-watermark entry, which keeps its save button as it is. With no
  // selection the result is negative, so the button follows the text.
  if (editor || SendDlgItemMessageW(hDlg, IDC_WMK_LIST, LB_GETCURSEL, 0, 0) != 0)
    wmkdlg::EnableControl(hDlg, IDC_WMK_SAVE_STATE, any);
  WatermarkRecord& r = Work(ctx);
  if (lstrcmpiW(text, r.text) != 0) {
    lstrcpynW(r.text, text, WATERMARK_TEXT_CCH);
    // An emptied text is stored, but it does not count as an edit.
    if (edited && any) *edited = TRUE;
  }
}

void EnableOffsets(HWND hDlg, BOOL on) {
  for (int id : kOffsetControls) wmkdlg::EnableControl(hDlg, id, on);
  for (int id : kTrimRadios) wmkdlg::EnableControl(hDlg, id, on);
}

void OnBasePos(HWND hDlg, PropertySheetContext* ctx, BOOL* edited) {
  const LRESULT at = SendDlgItemMessageW(hDlg, IDC_WMK_BASE_POS, CB_GETCURSEL, 0, 0);
  // Negative means no row is selected, and there is no item data to read.
  if (at < 0) return;
  const int pos = int(SendDlgItemMessageW(hDlg, IDC_WMK_BASE_POS, CB_GETITEMDATA, WPARAM(at), 0));
  SendDlgItemMessageW(hDlg, IDC_WMK_PREVIEW, WMKM_SETKIND, 1, LPARAM(pos));
  // The boxes are zeroed directly because TakeValue leaves them alone when the offset is already
  // 0. A half-typed minus sign would otherwise stay in view.
  SetDlgItemInt(hDlg, IDC_WMK_OFFSET_X, 0, TRUE);
  SetDlgItemInt(hDlg, IDC_WMK_OFFSET_Y, 0, TRUE);
  // A new position starts without offsets. These calls bring the record, the preview, the sliders
  // and the radio pair into line with the zeroed boxes.
  TakeValue(hDlg, ctx, kOffsetX, 0, false, edited);
  TakeValue(hDlg, ctx, kOffsetY, 0, false, edited);
  WatermarkRecord& r = Work(ctx);
  if (r.basePos != pos) {
    r.basePos = SHORT(pos);
    if (pos == kTiled) r.trim = 0;
    NoteChange(hDlg, ctx, edited);
  }
  EnableOffsets(hDlg, pos != kTiled);
}

void OnJobInfoItem(HWND hDlg, PropertySheetContext* ctx, int id, BOOL* edited) {
  WatermarkRecord& r = Work(ctx);
  const WORD old = r.jobInfoFlags;
  // Controls 1041 to 1044 stand for bits 0 to 3, so a click on 1043 flips the bit with value 4.
  r.jobInfoFlags ^= WORD(1 << (id - 1041));
  // At least one of the four items must stay chosen. With flags 2, a click on 1042 would give 0,
  // so the old value comes back.
  if (!(r.jobInfoFlags & 0xF)) r.jobInfoFlags = old;
  // Checks are set again from the flags, which ticks an item whose removal was just refused.
  for (int i = 0; i < 4; ++i)
    CheckDlgButton(hDlg, 1041 + i, (r.jobInfoFlags & (1 << i)) ? BST_CHECKED : BST_UNCHECKED);
  ShowJobInfoPreviewText(hDlg, ctx, &r);
  if (r.jobInfoFlags != old) NoteChange(hDlg, ctx, edited);
  NotifySheetChanged(hDlg);
}

void OnFont(HWND hDlg, PropertySheetContext* ctx, BOOL* edited) {
  WatermarkRecord& r = Work(ctx);
  LOGFONTW lf{};
  HDC hdc = GetDC(hDlg);
  // A negative height asks for the character height without internal leading. Size 72 at 96 dots
  // per inch gives -96; without a device context 96 is assumed.
  lf.lfHeight = -MulDiv(hdc ? GetDeviceCaps(hdc, LOGPIXELSY) : 96, r.size, 72);
  if (hdc) ReleaseDC(hDlg, hdc);
  lf.lfWeight = r.weight;
  lf.lfItalic = r.italic;
  lf.lfCharSet = r.charSet;
  lstrcpynW(lf.lfFaceName, r.faceName, LF_FACESIZE);
  CHOOSEFONTW cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = hDlg;
  cf.lpLogFont = &lf;
  cf.Flags = CF_SCREENFONTS | CF_PRINTERFONTS | CF_INITTOLOGFONTSTRUCT | CF_TTONLY;
  cf.nFontType = SCREEN_FONTTYPE;
  cf.nSizeMin = 1;
  cf.nSizeMax = 600;
  // A cancelled chooser leaves the record and the controls untouched.
  if (!ChooseFontW(&cf)) return;
  lstrcpynW(r.faceName, lf.lfFaceName, WATERMARK_FACE_CCH);
  // The chooser reports tenths of a point, so 365 becomes 36. The size is stored before the box is
  // written, so the EN_CHANGE from the box finds nothing new.
  r.size = WORD(Clamp(cf.iPointSize / 10, 1, 600));
  SetDlgItemInt(hDlg, IDC_WMK_SIZE, r.size, FALSE);
  r.weight = lf.lfWeight;
  r.italic = lf.lfItalic;
  r.charSet = lf.lfCharSet;
  LOGFONTW shown = WatermarkLogFont(hDlg, &r);
  SendDlgItemMessageW(hDlg, IDC_WMK_PREVIEW, WMKM_SETLOGFONT, 1, LPARAM(&shown));
  SendOffsets(hDlg, r);
  // Since that EN_CHANGE ends early, the slider and its last value have to be set here by hand.
  g_state.lastSize = r.size;
  SetSliderPos(hDlg, kSize, r.size);
  if (r.jobInfoFlags) ShowJobInfoPreviewText(hDlg, ctx, &r);
  NoteChange(hDlg, ctx, edited);
}

void OnColor(HWND hDlg, PropertySheetContext* ctx, BOOL* edited) {
  WatermarkRecord& r = Work(ctx);
  LoadCustomColors();
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = hDlg;
  cc.rgbResult = r.color;
  cc.lpCustColors = WatermarkCustomColors();
  cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  if (ChooseColorW(&cc)) {
    // The high byte of a COLORREF selects how the colour is looked up, so only the three colour
    // bytes are kept.
    r.color = cc.rgbResult & 0xFFFFFF;
    SendDlgItemMessageW(hDlg, IDC_WMK_PREVIEW, WMKM_SETCOLOR, 1, LPARAM(r.color));
    NoteChange(hDlg, ctx, edited);
  }
  // Runs after a cancel too, so the custom colour table is written back whichever way the dialog
  // closes.
  SaveCustomColors();
}

void SetSliderRange(HWND hDlg, const RangeField& f) {
  HWND h = GetDlgItem(hDlg, f.sliderId);
  if (!h) return;
  // A trackbar takes both limits as 16-bit halves of one argument, so -180 travels as 0xFF4C. A
  // scroll bar takes them as two separate arguments.
  if (IsTrackbar(h))
    SendMessageW(h, TBM_SETRANGE, TRUE, MAKELPARAM(WORD(f.lowest), WORD(f.highest)));
  else
    SendMessageW(h, SBM_SETRANGE, WPARAM(f.lowest), LPARAM(f.highest));
}

void FillBasePositions(HWND hDlg, PropertySheetContext* ctx) {
  HWND list = GetDlgItem(hDlg, IDC_WMK_BASE_POS);
  if (!list) return;
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  // Positions 0 to 6 are listed in every case. The eighth, kTiled, is added only when the model
  // has job information and the add-on is not present.
  const int count = JobInfoAddOnPresent(ctx) ? 7 : (WatermarkModelHasJobInfo(ctx) ? 8 : 7);
  for (int i = 0; i < count; ++i) {
    WCHAR text[64] = {};
    LoadLocalizedString(ctx->hStringModule, UINT(kBasePosFirstString + i), text, 64);
    const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, LPARAM(text));
    // The position is kept as item data at the index the combo returned, so the readers do not
    // depend on the order of the rows.
    SendMessageW(list, CB_SETITEMDATA, WPARAM(at), LPARAM(i));
    if (i == Work(ctx).basePos) SendMessageW(list, CB_SETCURSEL, WPARAM(at), 0);
  }
}

int CALLBACK AddFontNameProc(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM lParam) {
  // Faces that are not TrueType are passed over, as in the font chooser. Returning 1 keeps the
  // enumeration going.
  if (!(type & TRUETYPE_FONTTYPE)) return 1;
  HWND combo = HWND(lParam);
  // With DEFAULT_CHARSET a face is reported once for each character set it supports, so names
  // already listed are skipped.
  if (SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(lf->lfFaceName)) < 0)
    SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(lf->lfFaceName));
  return 1;
}

void FillFaces(HWND hDlg) {
  HWND combo = GetDlgItem(hDlg, IDC_WMK_FONT);
  if (!combo) return;
  WCHAR cls[32] = {};
  GetClassNameW(combo, cls, 32);
  if (lstrcmpiW(cls, u"ComboBox")) return;  // a button opens the font chooser instead
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  HDC hdc = GetDC(hDlg);
  if (!hdc) return;
  LOGFONTW all{};
  // This character set with an empty face name enumerates the faces of every character set.
  all.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(hdc, &all, FONTENUMPROCW(AddFontNameProc), LPARAM(combo), 0);
  ReleaseDC(hDlg, hdc);
}

// The record the editor opens with: the DEVMODE's chosen watermark, else the
// model's defaults.
void TakeChosenRecord(HWND hDlg, PropertySheetContext* ctx) {
  const auto* base = reinterpret_cast<const BYTE*>(ctx->pdmWorking);
  WORD flags = 0;
  // Copied bytewise, because a field at a byte offset in the DEVMODE need not be aligned for its
  // type.
  memcpy(&flags, base + WMDM_FLAGS, 2);
  // The extra zeroed character ends the key even when the stored one fills its whole field.
  WCHAR key[WMDM_KEY_CCH + 1] = {};
  memcpy(key, base + WMDM_KEY, WMDM_KEY_CCH * sizeof(WCHAR));
  HGLOBAL h = nullptr;
  WatermarkElement* e =
      (flags & WATERMARK_CHOSEN) ? FindWatermarkByKey(ctx->watermarkList, key, &h) : nullptr;
  if (e) {
    // The record is copied while the element's memory is still locked. The pointer must not be
    // used after the unlock.
    Work(ctx) = e->record;
    GlobalUnlock(h);
  } else {
    SetWatermarkDefaults(hDlg, ctx, &Work(ctx));
  }
}

void DisableForReadOnly(HWND hDlg) {
  for (int id :
       {916, 1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018, 1019, 1033, 1034, 1036, 1037, 2721, 2722})
    wmkdlg::EnableControl(hDlg, id, FALSE);
}

void OnInitEditor(HWND hDlg, PropertySheetContext* ctx) {
  // Comes first because filling the controls below raises notifications, and the dialog procedure
  // ignores messages while ContextOf finds nothing.
  KeepContext(hDlg, ctx);
  g_state.ctx = ctx;
  WCHAR title[128] = {};
  if (LoadLocalizedString(ctx->hStringModule, kTitleId, title, 128) > 0) SetWindowTextW(hDlg, title);
  SetDialogFont(hDlg, ctx->hDialogFont);
  SetDialogTextsFromTable(hDlg, WatermarkControlTexts(), ctx->hStringModule);
  // Must precede the filling below: FillBasePositions already selects the row that matches the
  // working record.
  TakeChosenRecord(hDlg, ctx);
  // OnTextEdit enables OK again once there is text. For a record with text this happens during
  // ShowWatermarkRecord, through the EN_CHANGE of the text box.
  wmkdlg::EnableControl(hDlg, IDOK, FALSE);
  if (!ctx->canModify) DisableForReadOnly(hDlg);
  g_state.editorEdited = FALSE;
  FillFaces(hDlg);
  FillBasePositions(hDlg, ctx);
  wmkdlg::PrepareRecordControls(hDlg);
  // Follows FillBasePositions because it selects the position by searching the rows' item data.
  ShowWatermarkRecord(hDlg, &Work(ctx));
  FeedWatermarkPreview(hDlg, ctx, &Work(ctx));
}

}  // namespace

WatermarkDialogState* WatermarkDialogs() {
  return &g_state;
}

namespace wmkdlg {

void EnableControl(HWND hDlg, int id, BOOL on) {
  // A missing control is passed over, so one list of ids can serve dialogs with different
  // controls.
  if (HWND h = GetDlgItem(hDlg, id)) EnableWindow(h, on);
}

BOOL RecordAt(const PropertySheetContext* ctx, int index, WatermarkRecord* out) {
  HandleList* list = ctx->watermarkList;
  // A null list, a negative index, a failed push or an index past the end gives FALSE and leaves
  // *out untouched.
  if (!list || index < 0 || !PushHandleListCursor(list)) return FALSE;
  BOOL found = FALSE;
  int i = 0;
  // The loop does not break off at the match but runs the pushed cursor to the end of the list.
  while (void* e = NextHandleListElement(list)) {
    if (i++ == index && !found) {
      *out = static_cast<WatermarkElement*>(e)->record;
      found = TRUE;
    }
  }
  return found;
}

void PrepareRecordControls(HWND hDlg) {
  for (const RangeField* f : kFields) {
    SetSliderRange(hDlg, *f);
    HWND spin = GetDlgItem(hDlg, f->spinId);
    if (!spin) continue;
    // A spinner serves only to tell a direction, so two positions are enough: 0 and -1 for an
    // up-down control, 0 and 1 for a scroll bar. OnRecordScroll takes zero as up and nonzero as
    // down.
    if (IsUpDown(spin))
      SendMessageW(spin, UDM_SETRANGE, 0, MAKELPARAM(0, WORD(-1)));
    else
      SendMessageW(spin, SBM_SETRANGE, 0, 1);
  }
  // Lengths in characters: an offset needs five for -1000.
  const int limits[][2] = {{IDC_WMK_TEXT, 63},
                           {IDC_WMK_SIZE, 4},
                           {IDC_WMK_ANGLE, 5},
                           {IDC_WMK_OFFSET_X, 5},
                           {IDC_WMK_OFFSET_Y, 5}};
  for (const auto& l : limits) SendDlgItemMessageW(hDlg, l[0], EM_LIMITTEXT, WPARAM(l[1]), 0);
}

// TRUE means the id belongs to a record control, even if this notification needed no work. The
// edits and the position list come before the BN_CLICKED test because they act on other codes.
BOOL OnRecordCommand(HWND hDlg, PropertySheetContext* ctx, int id, UINT code, BOOL* edited) {
  switch (id) {
    case IDC_WMK_TEXT:
      OnTextEdit(hDlg, ctx, code, edited);
      return TRUE;
    case IDC_WMK_SIZE:
      OnNumberEdit(hDlg, ctx, kSize, code, edited);
      return TRUE;
    case IDC_WMK_ANGLE:
      OnNumberEdit(hDlg, ctx, kAngle, code, edited);
      return TRUE;
    case IDC_WMK_OFFSET_X:
      OnNumberEdit(hDlg, ctx, kOffsetX, code, edited);
      return TRUE;
    case IDC_WMK_OFFSET_Y:
      OnNumberEdit(hDlg, ctx, kOffsetY, code, edited);
      return TRUE;
    case IDC_WMK_BASE_POS:
      if (code == CBN_SELCHANGE) OnBasePos(hDlg, ctx, edited);
      return TRUE;
    default:
      break;
  }
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case 1021:
    case 1022:
    case 1023:
    case 1024:
      // The radio's distance from 1021 is the stored trim and also the preview's frame style: 1023
      // gives 2.
      Work(ctx).trim = SHORT(id - 1021);
      CheckRadioButton(hDlg, 1021, 1024, id);
      SendDlgItemMessageW(hDlg, IDC_WMK_PREVIEW, WMKM_SETSTYLE, 1, LPARAM(Work(ctx).trim));
      NoteChange(hDlg, ctx, edited);
      return TRUE;
    case 1041:
    case 1042:
    case 1043:
    case 1044:
      OnJobInfoItem(hDlg, ctx, id, edited);
      return TRUE;
    case IDC_WMK_CENTRED:
      // Zeroed directly for the same reason as in OnBasePos: TakeValue skips the box when the
      // offset is already 0.
      SetDlgItemInt(hDlg, IDC_WMK_OFFSET_X, 0, TRUE);
      SetDlgItemInt(hDlg, IDC_WMK_OFFSET_Y, 0, TRUE);
      TakeValue(hDlg, ctx, kOffsetX, 0, false, edited);
      TakeValue(hDlg, ctx, kOffsetY, 0, false, edited);
      return TRUE;
    case IDC_WMK_FONT:
      OnFont(hDlg, ctx, edited);
      return TRUE;
    case IDC_WMK_COLOR:
      OnColor(hDlg, ctx, edited);
      return TRUE;
  }
  return FALSE;
}

BOOL OnRecordScroll(HWND hDlg, PropertySheetContext* ctx, HWND control, WPARAM wParam, BOOL* edited) {
  const int id = GetDlgCtrlID(control);
  const int code = LOWORD(wParam);
  for (const RangeField* f : kFields) {
    if (id == f->spinId) {
      // Stepping starts from the number in the box, and an empty box reads as 0.
      int v = int(GetDlgItemInt(hDlg, f->editId, nullptr, f != &kSize));
      const bool up =
          code == SB_LINEUP || code == SB_PAGEUP || (code == SB_THUMBPOSITION && short(HIWORD(wParam)) == 0);
      const bool down = code == SB_LINEDOWN || code == SB_PAGEDOWN ||
                        (code == SB_THUMBPOSITION && short(HIWORD(wParam)) != 0);
      if (!up && !down) return TRUE;
      // Stepping past an end wraps round: an angle of 180 goes up to -180, a size of 1 goes down
      // to 600.
      if (up) v = v >= f->highest ? f->lowest : v + 1;
      if (down) v = v <= f->lowest ? f->highest : v - 1;
      SetDlgItemInt(hDlg, f->editId, UINT(v), f != &kSize);
      // Passed as coming from the edit, because the box was written just above.
      TakeValue(hDlg, ctx, *f, v, true, edited);
      return TRUE;
    }
    if (id != f->sliderId) continue;
    const bool track = IsTrackbar(control);
    // A trackbar has moved its thumb before it notifies, so its position is already the new one. A
    // scroll bar leaves that to its owner, so the steps are added below.
    int v = int(SendMessageW(control, track ? TBM_GETPOS : SBM_GETPOS, 0, 0));
    switch (code) {
      case SB_LINELEFT:
        if (!track) v -= 1;
        break;
      case SB_LINERIGHT:
        if (!track) v += 1;
        break;
      case SB_PAGELEFT:
        if (!track) v -= 10;
        break;
      case SB_PAGERIGHT:
        if (!track) v += 10;
        break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION:
        // The cast through short restores negative positions: 0xFF4C is -180.
        v = short(HIWORD(wParam));
        break;
      case SB_ENDSCROLL:
        if (!track) return TRUE;
        break;
      default:
        return TRUE;
    }
    v = Clamp(v, f->lowest, f->highest);
    if (v == LastOf(*f)) return TRUE;
    TakeValue(hDlg, ctx, *f, v, false, edited);
    // TakeValue returns early when the record already holds v, so the last value and the thumb are
    // set here as well.
    LastOf(*f) = v;
    SetSliderPos(hDlg, *f, v);
    return TRUE;
  }
  return FALSE;
}

}  // namespace wmkdlg

void ShowWatermarkRecord(HWND hDlg, WatermarkRecord* r) {
  // Values out of range are replaced in the caller's record by defaults, not by the nearest limit:
  // size 601 becomes 72, angle 200 becomes 45.
  if (r->size == 0 || r->size > 600) r->size = 72;
  if (r->angle < -180 || r->angle > 180) r->angle = 45;
  if (r->offsetX < -1000 || r->offsetX > 1000) r->offsetX = 0;
  if (r->offsetY < -1000 || r->offsetY > 1000) r->offsetY = 0;
  if (r->basePos < 0 || r->basePos > 7) r->basePos = 3;
  const int values[] = {r->size, r->angle, int(r->offsetX), int(r->offsetY)};
  for (int i = 0; i < 4; ++i) {
    const RangeField& f = *kFields[i];
    SetSliderRange(hDlg, f);
    SetSliderPos(hDlg, f, values[i]);
    SetDlgItemInt(hDlg, f.editId, UINT(values[i]), i != 0);
    LastOf(f) = values[i];
  }
  SetDlgItemTextW(hDlg, IDC_WMK_TEXT, r->text);
  CheckRadioButton(hDlg, IDC_WMK_CENTRED, IDC_WMK_OFFSET,
                   (r->offsetX || r->offsetY) ? IDC_WMK_OFFSET : IDC_WMK_CENTRED);
  const bool jobInfo = r->jobInfoFlags != 0;
  // Neither a job-information watermark nor a tiled one has a frame.
  if (jobInfo || r->basePos == kTiled) r->trim = 0;
  if (r->trim < 0 || r->trim > 3) r->trim = 0;
  CheckRadioButton(hDlg, 1021, 1024, 1021 + r->trim);
  // The text of a job-information watermark comes from the chosen items, so it cannot be typed.
  wmkdlg::EnableControl(hDlg, IDC_WMK_TEXT, !jobInfo);
  // The job-information items and the frame radios are alternatives: one group is shown, the other
  // hidden.
  for (int id = 1040; id <= 1044; ++id)
    if (HWND h = GetDlgItem(hDlg, id)) ShowWindow(h, jobInfo ? SW_SHOW : SW_HIDE);
  for (int id = 1020; id <= 1024; ++id)
    if (HWND h = GetDlgItem(hDlg, id)) ShowWindow(h, jobInfo ? SW_HIDE : SW_SHOW);
  for (int i = 0; i < 4; ++i)
    CheckDlgButton(hDlg, 1041 + i, (r->jobInfoFlags & (1 << i)) ? BST_CHECKED : BST_UNCHECKED);
  const LRESULT n = SendDlgItemMessageW(hDlg, IDC_WMK_BASE_POS, CB_GETCOUNT, 0, 0);
  // Searched by item data. If the position is not offered, no row matches and the selection stays
  // as it was.
  for (LRESULT i = 0; i < n; ++i)
    if (SendDlgItemMessageW(hDlg, IDC_WMK_BASE_POS, CB_GETITEMDATA, WPARAM(i), 0) == r->basePos)
      SendDlgItemMessageW(hDlg, IDC_WMK_BASE_POS, CB_SETCURSEL, WPARAM(i), 0);
  EnableOffsets(hDlg, r->basePos != kTiled);
}

void ReadWatermarkControls(HWND hDlg, WatermarkRecord* r) {
  int v = 0;
  if (GetDlgItem(hDlg, IDC_WMK_SIZE)) {
    v = int(GetDlgItemInt(hDlg, IDC_WMK_SIZE, nullptr, FALSE));
    r->size = WORD(Clamp(v, 1, 600));
  }
  // A control that is absent or does not hold a number leaves its field of the record as it was.
  if (GetDlgItem(hDlg, IDC_WMK_ANGLE) && ReadNumber(hDlg, IDC_WMK_ANGLE, &v))
    r->angle = SHORT(Clamp(v, -180, 180));
  if (GetDlgItem(hDlg, IDC_WMK_OFFSET_X) && ReadNumber(hDlg, IDC_WMK_OFFSET_X, &v))
    r->offsetX = Clamp(v, -1000, 1000);
  if (GetDlgItem(hDlg, IDC_WMK_OFFSET_Y) && ReadNumber(hDlg, IDC_WMK_OFFSET_Y, &v))
    r->offsetY = Clamp(v, -1000, 1000);
  // The box is not read for a job-information watermark, so the record's own text stays.
  if (GetDlgItem(hDlg, IDC_WMK_TEXT) && !r->jobInfoFlags)
    GetDlgItemTextW(hDlg, IDC_WMK_TEXT, r->text, WATERMARK_TEXT_CCH);
}

INT_PTR CALLBACK WatermarkEditDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* ctx = reinterpret_cast<PropertySheetContext*>(lParam);
    if (!ctx || !ctx->pdmWorking) return FALSE;
    OnInitEditor(hDlg, ctx);
    return TRUE;
  }
  auto* ctx = ContextOf(hDlg);
  // Messages that arrive before WM_INITDIALOG has stored the context go to the default handling.
  if (!ctx) return FALSE;
  // Set again for each message because the state block is shared with the list dialog.
  g_state.ctx = ctx;
  switch (msg) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const UINT code = HIWORD(wParam);
      if (wmkdlg::OnRecordCommand(hDlg, ctx, id, code, &g_state.editorEdited)) return TRUE;
      if (id == IDOK) {
        // Reads the boxes once more, so the record matches what is on screen when OK is pressed.
        ReadWatermarkControls(hDlg, &Work(ctx));
        EndDialog(hDlg, IDOK);
      } else if (id == IDCANCEL) {
        EndDialog(hDlg, IDCANCEL);
      } else if (id == 50 && ctx->helpFile[0]) {
        HtmlHelpW(hDlg, ctx->helpFile, HH_HELP_CONTEXT, kHelpTopic);
      }
      return TRUE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      wmkdlg::OnRecordScroll(hDlg, ctx, HWND(lParam), wParam, &g_state.editorEdited);
      return TRUE;
    case WM_HELP: {
      auto* info = reinterpret_cast<const HELPINFO*>(lParam);
      if (info) ShowContextHelpPopup(HWND(info->hItemHandle), WatermarkEditorHelp());
      return TRUE;
    }
    case WM_CONTEXTMENU:
      ShowContextHelpPopup(HWND(wParam), WatermarkEditorHelp());
      return TRUE;
  }
  return FALSE;
}
