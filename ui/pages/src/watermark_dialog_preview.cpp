// What the watermark dialogs send their preview control, and the colour
// chooser's custom colours kept in the settings file.
#include "driverdata/common_tables.h"
#include "driverdata/devmode.h"
#include "driverdata/model_cache.h"
#include "driverdata/model_lookups.h"
#include "driverdata/user_default_offsets.h"
#include "ui_core/process_state.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"
#include "ui_pages/setting_groups.h"
#include "ui_pages/watermark_dialog.h"
#include "ui_pages/watermark_preview.h"

namespace {

// Turns a watermark record and the page described by the working devmode into messages for the
// preview control. FeedWatermarkPreview sends the record's values first, then the font, page size
// and offsets, with lengths scaled to one common unit. The custom colours live in one array for
// the whole process, which LoadCustomColors fills from the settings file and SaveCustomColors
// writes back.
constexpr UINT kCustomColorSection = 2045;
constexpr int kJobInfoItemCch = 32;

COLORREF g_customColors[WATERMARK_CUSTOM_COLORS] = {
    0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0,
    0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0,
};

// Returning 1 continues the enumeration, so the last font reported stays in the target; with no
// match the target is untouched.
int CALLBACK CopyLogFontProc(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM lParam) {
  *reinterpret_cast<LOGFONTW*>(lParam) = *lf;
  return 1;
}

// Each value keeps its low 16 bits, so -5 travels as 0xFFFB and the receiver must read the halves
// as signed.
LPARAM PackPair(int low, int high) {
  return LPARAM(MAKELONG(WORD(low), WORD(high)));
}

// Multiplies before dividing to keep precision, then truncates: 2480 dots give 595.
int Dots024(int dots) {
  return dots * 24 / 100;
}

// Three ids are always custom; others count only from 356 up, and only when the lookup answers -2.
bool IsCustomPaper(const PropertySheetContext* ctx, int paper) {
  if (paper == PAPER_ID_CUSTOM || paper == PAPER_ID_CUSTOM_2 || paper == PAPER_ID_CUSTOM_3) return true;
  const bool finisher = (ctx->pdmWorking->DeviceOption & 0x1) != 0;
  return paper >= 356 && FindPaperIndex(&ctx->modelCaps, paper, finisher) == -2;
}

// The paper record of the page: papers above 356 take paper 256's, one the
// model does not list the model's default paper's.
const PaperRecord* PageRecord(const PropertySheetContext* ctx, int paper) {
  const bool finisher = (ctx->pdmWorking->DeviceOption & 0x1) != 0;
  if (paper > 356) paper = PAPER_ID_CUSTOM;
  int row = FindPaperIndex(&ctx->modelCaps, paper, finisher);
  // Any negative row, including the -2 that IsCustomPaper tests for, falls back to the model's
  // default paper.
  if (row < 0) row = FindPaperIndex(&ctx->modelCaps, GetDefaultPaperId(&ctx->modelCaps, finisher), finisher);
  return PaperRecordAtRow(&ctx->modelCaps, row);
}

void SendPageSize(HWND preview, const PropertySheetContext* ctx) {
  const DriverDevmode* dm = ctx->pdmWorking;
  const int paper = dm->dm.dmPaperSize;
  int width = 0, height = 0;
  if (IsCustomPaper(ctx, paper)) {
    // The devmode holds tenths of a millimetre, 254 to the inch, so this gives 1/72 inch: A4's
    // 2100 by 2970 becomes 595 by 841.
    width = dm->dm.dmPaperWidth * 72 / 254;
    height = dm->dm.dmPaperLength * 72 / 254;
  } else if (const PaperRecord* r = PageRecord(ctx, paper)) {
    width = Dots024(r->width);
    height = Dots024(r->length);
  }
  // Both sources give portrait sizes, so landscape swaps them and A4 is sent as 841 by 595. If no
  // paper record was found, 0 by 0 is sent.
  if (dm->dm.dmOrientation == DMORIENT_LANDSCAPE) {
    const int t = width;
    width = height;
    height = t;
  }
  SendMessageW(preview, WMKM_SETPAGESIZE, 1, PackPair(width, height));
}

void SendPaperExtent(HWND preview, const PropertySheetContext* ctx) {
  const DriverDevmode* dm = ctx->pdmWorking;
  const PaperRecord* r = PageRecord(ctx, dm->dm.dmPaperSize);
  if (!r) return;
  LPARAM extent;
  // Any orientation other than portrait uses the landscape values, with the top in the low word
  // and the left in the high word.
  if (dm->dm.dmOrientation == DMORIENT_PORTRAIT)
    extent = PackPair(Dots024(r->portLeft), Dots024(r->portTop));
  else
    extent = PackPair(Dots024(r->landTop), Dots024(r->landLeft));
  SendMessageW(preview, WMKM_SETPAPEREXTENT, 1, extent);
}

void SendModelExtent(HWND preview, const PropertySheetContext* ctx) {
  const ModelUserDefaults* ud = FindModelUserDefaults(ctx->pdmWorking->szModelName);
  if (!ud) return;
  const SHORT* x = reinterpret_cast<const SHORT*>(reinterpret_cast<const BYTE*>(ud) + UD_WM_XOffset);
  const SHORT* y = reinterpret_cast<const SHORT*>(reinterpret_cast<const BYTE*>(ud) + UD_WM_YOffset);
  SendMessageW(preview, WMKM_SETMODELEXTENT, 1, PackPair(Dots024(*x), Dots024(*y)));
}

// Loading and saving both take the name from here, so they use the same section even when the
// string is missing.
void SectionName(LPWSTR out, int cch) {
  if (LoadStringW(hDriverModule, kCustomColorSection, out, cch) <= 0) lstrcpynW(out, u"Custom Colors", cch);
}

}  // namespace

// Enumerating the face fills in fields the record lacks, such as pitch and family; the record's
// own values then overwrite the rest. If the face is not found, those fields stay zero.
LOGFONTW WatermarkLogFont(HWND hDlg, const WatermarkRecord* record) {
  LOGFONTW lf{};
  HDC hdc = GetDC(hDlg);
  if (hdc) {
    LOGFONTW want{};
    want.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(want.lfFaceName, record->faceName, LF_FACESIZE);
    EnumFontFamiliesExW(hdc, &want, FONTENUMPROCW(CopyLogFontProc), LPARAM(&lf), 0);
  }
  lstrcpynW(lf.lfFaceName, record->faceName, LF_FACESIZE);
  lf.lfWeight = record->weight;
  lf.lfItalic = record->italic;
  lf.lfCharSet = record->charSet;
  // A negative height asks for character height rather than cell height. Size 36 at 96 dots per
  // inch gives -48; 96 is also assumed when there is no device context.
  lf.lfHeight = -MulDiv(hdc ? GetDeviceCaps(hdc, LOGPIXELSY) : 96, record->size, 72);
  if (hdc) ReleaseDC(hDlg, hdc);
  return lf;
}

// Joins one string per set bit with blanks. Flags 5 with character set 0 pick bits 0 and 2, so
// strings 1711 and 1713. The buffer holds four items of 31 characters, three blanks and the
// terminator.
void ShowJobInfoPreviewText(HWND hDlg, PropertySheetContext* ctx, const WatermarkRecord* record) {
  WCHAR text[4 * kJobInfoItemCch + 4] = {};
  const UINT first = record->charSet >= 128 ? 1707 : 1711;
  for (int bit = 0; bit < 4; ++bit) {
    if (!(record->jobInfoFlags & (1 << bit))) continue;
    WCHAR item[kJobInfoItemCch] = {};
    LoadLocalizedString(ctx->hStringModule, first + UINT(bit), item, kJobInfoItemCch);
    if (text[0]) lstrcatW(text, u" ");
    lstrcatW(text, item);
  }
  SendDlgItemMessageW(hDlg, IDC_WMK_PREVIEW, WMKM_SETTEXT, 1, LPARAM(text));
}

void FeedWatermarkPreview(HWND hDlg, PropertySheetContext* ctx, const WatermarkRecord* record) {
  HWND preview = GetDlgItem(hDlg, IDC_WMK_PREVIEW);
  if (!preview) return;
  SendMessageW(preview, WMKM_SETOFFSET, 0, PackPair(record->offsetX, record->offsetY));
  SendMessageW(preview, WMKM_SETSIZE, 0, LPARAM(record->size));
  SendMessageW(preview, WMKM_SETTEXT, 0, LPARAM(record->text));
  SendMessageW(preview, WMKM_SETCOLOR, 0, LPARAM(record->color));
  SendMessageW(preview, WMKM_SETKIND, 0, LPARAM(record->basePos));
  SendMessageW(preview, WMKM_SETSTYLE, 0, LPARAM(record->trim));
  // Negative angles are moved up one turn, so -45 is sent as 315.
  SendMessageW(preview, WMKM_SETANGLE, 0, LPARAM(record->angle < 0 ? record->angle + 360 : record->angle));
  if (record->jobInfoFlags) ShowJobInfoPreviewText(hDlg, ctx, record);
  LOGFONTW lf = WatermarkLogFont(hDlg, record);
  // The font is a local variable: the pointer is good only during this synchronous send.
  SendMessageW(preview, WMKM_SETLOGFONT, 0, LPARAM(&lf));
  SendPageSize(preview, ctx);
  SendPaperExtent(preview, ctx);
  SendModelExtent(preview, ctx);
}

// Reads "255,128,0" as red, green and blue. Characters other than digits and commas are skipped,
// missing parts are 0 and anything after a third comma is ignored. 300 becomes 44.
COLORREF ParseCustomColorValue(LPCWSTR text) {
  // Each part is kept modulo 256 as it is read, so long numbers never wrap.
  DWORD parts[3] = {};
  int i = 0;
  for (LPCWSTR c = text; *c && i < 3; ++c) {
    if (*c == u',') {
      ++i;
      continue;
    }
    if (*c >= u'0' && *c <= u'9') parts[i] = (parts[i] * 10 + DWORD(*c - u'0')) % 256;
  }
  return RGB(parts[0], parts[1], parts[2]);
}

// Gives the live array, so changes made through the pointer are what SaveCustomColors writes.
COLORREF* WatermarkCustomColors() {
  return g_customColors;
}

void LoadCustomColors() {
  WCHAR section[64] = {};
  SectionName(section, 64);
  WCHAR keys[1024] = {};
  // A null key asks for all key names in the section, each ending in a null, with an empty one
  // after the last.
  GetPrivateProfileStringW(section, nullptr, u"", keys, 1024, SettingsFilePath);
  int n = 0;
  // Colours are assigned by their order in the file, not by the number in the key name. With fewer
  // keys than slots, the remaining slots keep their values.
  for (LPCWSTR key = keys; *key && n < WATERMARK_CUSTOM_COLORS; key += lstrlenW(key) + 1, ++n) {
    WCHAR value[64] = {};
    GetPrivateProfileStringW(section, key, u"", value, 64, SettingsFilePath);
    g_customColors[n] = ParseCustomColorValue(value);
  }
}

void SaveCustomColors() {
  WCHAR section[64] = {};
  SectionName(section, 64);
  // A null key deletes the whole section, so old keys vanish and the new ones are written in slot
  // order, which LoadCustomColors relies on.
  WritePrivateProfileStringW(section, nullptr, nullptr, SettingsFilePath);
  for (int i = 0; i < WATERMARK_CUSTOM_COLORS; ++i) {
    WCHAR key[16] = {}, value[48] = {};
    wsprintfW(key, u"Color%d", i);
    const COLORREF c = g_customColors[i];
    wsprintfW(value, u"%u,%u,%u", UINT(GetRValue(c)), UINT(GetGValue(c)), UINT(GetBValue(c)));
    WritePrivateProfileStringW(section, key, value, SettingsFilePath);
  }
}
