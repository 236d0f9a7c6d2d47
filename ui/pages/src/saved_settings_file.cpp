// A saved driver setting's file: the stored area of the model's record,
// captured from the working DEVMODE, written and read back whole.
#include <cstring>

#include "driverdata/model_cache.h"
#include "driverdata/model_data.h"
#include "driverdata/model_lookups.h"
#include "ui_core/property_sheet.h"
#include "ui_pages/saved_settings.h"
#include "ui_pages/setting_groups.h"
#include "ui_pages/watermark_records.h"

using namespace settings;

namespace {

// Moves a setting between the working DEVMODE, the stored area of a model record and a file of
// fixed size. CaptureSettings lays the model's own records into the area and overwrites them with
// the DEVMODE's values; WriteStoredSettingFile then saves the area as it stands.
// ReadStoredSettingFile goes the other way, through a temporary buffer that must pass
// StoredSettingImageIsSound before it reaches the area. The area begins with a header and the
// capability record, followed by a second header and the user defaults, and the writer and the
// checker must agree on that layout.
constexpr size_t kCapsNameCch = 65;
constexpr size_t kDefaultsNameCch = 128;

// Copying bytes avoids a misaligned read, as the offsets into the image need not suit a SHORT.
SHORT ReadShort(const BYTE* p) {
  SHORT v;
  std::memcpy(&v, p, 2);
  return v;
}

void WriteShort(BYTE* p, SHORT v) {
  std::memcpy(p, &v, 2);
}

// The record's model name (terminated within its field) against the
// DEVMODE's, without regard to case.
bool NameMatches(const WCHAR* stored, size_t cch, LPCWSTR modelName) {
  // One longer than the widest field and zero-filled, so the copied name is always terminated. A
  // caller must not pass a cch above kDefaultsNameCch.
  WCHAR name[kDefaultsNameCch + 1] = {};
  size_t n = 0;
  while (n < cch && stored[n]) {
    name[n] = stored[n];
    ++n;
  }
  if (n == cch) return false;  // not terminated: damaged
  return CompareNoCase(name, modelName) == 0;
}

// The model's own records in the stored area, with the file's headers.
void StoreModelRecords(ModelRecord* record) {
  // These are the header words StoredSettingImageIsSound compares: a leading 2, then a type and a
  // size ahead of the capability record, and a type and a size in the four bytes before the
  // defaults. A change here needs the same change there, and files already saved would then be
  // refused.
  BYTE* area = StoredSettingArea(record);
  std::memmove(StoredCapabilityRecord(record), &record->cap, sizeof(ModelCapabilityRecord));
  std::memmove(StoredUserDefaults(record), &record->defaults, sizeof(ModelUserDefaults));
  WriteShort(area, 2);
  WriteShort(area + 2, STORED_RECORD_CAPS);
  WriteShort(area + 4, SHORT(sizeof(ModelCapabilityRecord)));
  WriteShort(area + STORED_DEFAULTS_OFFSET - 4, STORED_RECORD_DEFAULTS);
  WriteShort(area + STORED_DEFAULTS_OFFSET - 2, SHORT(sizeof(ModelUserDefaults)));
}

// Straight copies from the DEVMODE into the user defaults: DEVMODE offset
// and width, record offset and width.
struct CopyRule {
  unsigned short dmOffset;
  unsigned char dmWidth;
  unsigned short udOffset;
  unsigned char udWidth;
};

// The widths may differ: the overlay mode is read as 2 bytes and stored as 4. Only values with the
// same meaning on both sides belong here; the others go through CaptureConvertedFields.
constexpr CopyRule kStraightCopies[] = {
    {OFF_CUSTOM_WIDTH, 2, UD_DefaultPaperWidth, 2},
    {OFF_CUSTOM_LENGTH, 2, UD_DefaultPaperLength, 2},
    {OFF_DISP_TYPE, 2, UD_DispType, 2},
    {OFF_OUTPUT_FLAGS, 4, UD_fitpage, 4},
    {OFF_OUTPUT_PAPER, 4, UD_DefaultPaperId, 4},
    {OFF_COVER_PRINT, 2, UD_CoverPrint, 2},
    {OFF_COVER_SOURCE, 2, UD_CoverSourceId, 2},
    {OFF_COVER_THICK, 2, UD_CoverPrintThick, 2},
    {OFF_PINFO, 2, UD_DriverSetting_Pinfof, 2},
    {DM_OFF_ORIENTATION, 2, UD_Orientation, 2},
    {OFF_PORT_DIRECT, 2, UD_PortDirect, 2},
    {DM_OFF_COPIES, 2, UD_Copies, 2},
    {OFF_JOB_TYPE, 2, UD_wJobType, 2},
    {OFF_COLLATE, 2, UD_fCollate, 2},
    {OFF_AUTOTRAY, 2, UD_autotray, 2},
    {OFF_PAPER_OPTION_1, 2, UD_PaperOptionWord1, 2},
    {OFF_PAPER_OPTION_2, 2, UD_PaperOptionWord2, 2},
    {OFF_LAYOUT_TYPE, 4, UD_dwFinishingMode, 4},
    {OFF_MULTIPAGE, 4, UD_multipage, 4},
    {OFF_PAGE_BORDER, 4, UD_dwPageBorder, 4},
    {OFF_SIGNATURE, 4, UD_dwSignature, 4},
    {OFF_ENLARGE, 4, UD_Enlarge, 4},
    {OFF_REGIST_COLOR, 4, UD_dwRegistColor, 4},
    {OFF_OVERLAP_WIDTH, 4, UD_OverlapWidth, 4},
    {OFF_CSTM_X, 4, UD_CstmX, 4},
    {OFF_CSTM_Y, 4, UD_CstmY, 4},
    {DM_OFF_SCALE, 2, UD_dmScale, 2},
    {OFF_BAND_AREA_NUP, 2, UD_BandArea_Nup, 2},
    {OFF_BAND_AREA_BOOKLET, 2, UD_BandArea_BookLet, 2},
    {OFF_BAND_WIDTH_NUP, 2, UD_BandWidth_Nup, 2},
    {OFF_BAND_WIDTH_BOOKLET, 2, UD_BandWidth_BookLet, 2},
    {OFF_OUTPUT_BIN, 2, UD_OutputBin, 2},
    {OFF_FINISHING_PUNCH, 4, UD_FinishingDefault, 4},
    {OFF_COLOR_PROCESS, 2, UD_ColorProcessMode, 2},
    {DM_OFF_DUPLEX, 2, UD_dmDuplex, 2},
    {OFF_HALFTONE, 2, UD_halftone, 2},
    {OFF_COLOR_ADJUST, 2, UD_coloradjust, 2},
    {OFF_COLOR_ADJUST_OPT, 2, UD_coloradjustOpt, 2},
    {OFF_OVERPRINT, 2, UD_fOverPrint, 2},
    {OFF_FCOLOR, 2, UD_fColor, 2},
    {OFF_THIN_OUT, 2, UD_ImageThinOut, 2},
    {WMDM_FLAGS, 2, UD_WatermarkFlags, 2},
    {OFF_DOC_CONTENTS, 2, UD_DocContents, 2},
    {OFF_ENV_WARNING, 2, UD_EnvWarningDlg, 2},
    {OFF_ENABLE_ENV, 2, UD_EnableEnv, 2},
    {OFF_OVERLAY_MODE, 2, UD_OverlayMode, 4},
    {OFF_TONER_SAVE, 2, UD_TonerSave, 2},
    {OFF_COLOR_DARKNESS, 2, UD_ColorDarkness, 2},
    {OFF_COLOR_CONTRAST, 2, UD_ColorContrast, 2},
    {OFF_DARKNESS, 2, UD_Darkness, 2},
    {OFF_CONTRAST, 2, UD_Contrast, 2},
    {OFF_MPF_MANUAL, 2, UD_MPFisManual, 2},
    {DM_OFF_QUALITY, 2, UD_PrintQuality, 2},
    {OFF_UI_QUALITY, 2, UD_UiQuality, 2},
    {OFF_DITHER, 2, UD_Dizaling, 2},
    {OFF_PRINT_MODE, 2, UD_PrintMode, 2},
    {OFF_EXPAND, 2, UD_Expand, 2},
    {OFF_HBR_MODE, 2, UD_fHbrMode, 2},
    {OFF_PAPER_KIND, 2, UD_fPaperKind, 2},
    {OFF_USER_DEF_PAPER, 2, UD_fUserDefPaper, 2},
    {OFF_PR_DENSITY, 2, UD_PrDensity, 2},
    {OFF_COLOR_DENSITY, 2, UD_ColorDensity, 2},
    {OFF_SUPER_COLOR, 2, UD_SuperColor, 2},
    {OFF_BLANK_SKIP, 2, UD_BlankPaper_Skip, 2},
};

// Any width other than 4 is written as 2 bytes, dropping the upper half of the value.
void PutUd(ModelUserDefaults* ud, int offset, int width, LONG v) {
  BYTE* p = reinterpret_cast<BYTE*>(ud) + offset;
  if (width == 4) {
    std::memcpy(p, &v, 4);
  } else {
    SHORT s = SHORT(v);
    std::memcpy(p, &s, 2);
  }
}

LONG DevmodeValue(const DriverDevmode* dm, int offset, int width) {
  // The overlay mode is an unsigned word.
  if (offset == OFF_OVERLAY_MODE) return WORD(GetI16(dm, size_t(offset)));
  return width == 4 ? GetI32(dm, size_t(offset)) : GetI16(dm, size_t(offset));
}

void CaptureCapabilityFields(const DriverDevmode* dm, ModelCapabilityRecord* caps) {
  const BOOL finisher = (dm->DeviceOption & DEVOPT_FINISHER) != 0;
  const int row = FindPaperIndex(caps, dm->dm.dmPaperSize, finisher);
  // Rows are looked up in the stored copy of the capability record, which must therefore be filled
  // already. For a result of -2 the paper size itself is kept in place of a row.
  caps->PaperOrder = row == -2 ? dm->dm.dmPaperSize : row;
  // Values from 512 up are looked up as paper types instead of sources, and SourceOrder becomes -1
  // to show that no source applies. Below 512 PaperTypeOrder keeps the model's own value.
  if (dm->dm.dmDefaultSource < 512) {
    caps->SourceOrder = FindSourceIndex(caps, dm->dm.dmDefaultSource);
  } else {
    caps->SourceOrder = -1;
    caps->PaperTypeOrder = FindPaperTypeIndex(caps, dm->dm.dmDefaultSource);
  }
  caps->MediatypeOrder = FindMediaTypeIndex(caps, GetI16(dm, OFF_MEDIA_TYPE));
  if (GetI16(dm, OFF_FONT_SUBST_ON))
    caps->dwCapabilities |= CAP_FONT_SUBSTITUTION;
  else
    caps->dwCapabilities &= ~DWORD(CAP_FONT_SUBSTITUTION);
}

// Values the DEVMODE keeps in another form than the key.
void CaptureConvertedFields(const DriverDevmode* dm, ModelUserDefaults* ud) {
  // Gives bit n as 0 or 1: a feed word of 5 has bits 0 and 2 set, so the size check and the tray
  // size become 1 and the long edge 0.
  auto bit = [](LONG word, int n) { return LONG((DWORD(word) >> n) & 1); };
  // The sense is reversed: direction 0 is stored as 1, anything else as 0.
  PutUd(ud, UD_LandDirect, 2, GetI16(dm, OFF_LAND_DIRECTION) == 0 ? 1 : 0);
  const LONG feed = WORD(GetI16(dm, OFF_PAPER_FEED));
  PutUd(ud, UD_LongEdge, 2, bit(feed, 1));
  PutUd(ud, UD_sizechk, 2, bit(feed, 0));
  PutUd(ud, UD_IntraySize, 2, bit(feed, 2));
  PutUd(ud, UD_dwJobTypeOption, 4, bit(GetI32(dm, OFF_JOB_TYPE_OPTION), 0));
  const DWORD order = DWORD(GetI32(dm, OFF_NUP_ORDER));
  // Each of the two four-bit groups holds a single set bit, stored as its position: 0x40002 gives
  // 1 for portrait and 2 for landscape. A group with no bit or several matches nothing and leaves
  // the model's own value.
  for (int i = 0; i < 4; ++i) {
    if ((order & 0xF) == (1u << i)) PutUd(ud, UD_multiPort, 4, i);
    if ((order & 0xF0000) == (0x10000u << i)) PutUd(ud, UD_multiLand, 4, i);
  }
  const LONG booklet = GetI32(dm, OFF_BOOKLET_FLAGS);
  PutUd(ud, UD_RightToLeft, 4, bit(booklet, 1));
  PutUd(ud, UD_2UP, 4, bit(booklet, 5));
  const LONG poster = GetI32(dm, OFF_POSTER_FLAGS);
  PutUd(ud, UD_DirectionAuto, 4, bit(poster, 0));
  PutUd(ud, UD_DirectionPort, 4, bit(poster, 1));
  PutUd(ud, UD_RegistMarks, 4, bit(poster, 2));
  PutUd(ud, UD_Overlap, 4, bit(poster, 3));
  // Which field decides depends on OFF_IGNORE_AP_SCALE: when set, scaling counts as on unless
  // OFF_NO_SCALING is set; otherwise the DM_SCALE bit of dmFields decides.
  const LONG scale = GetI16(dm, OFF_IGNORE_AP_SCALE) ? (GetI16(dm, OFF_NO_SCALING) == 0 ? 1 : 0)
                                                     : ((dm->dm.dmFields & DM_SCALE) ? 1 : 0);
  PutUd(ud, UD_ScaleField, 2, scale);
  const SHORT colorMode = GetI16(dm, OFF_COLOR_MODE), enabled = GetI16(dm, OFF_COLOR_ENABLED);
  // Mode 0 splits by the enabled word: 0 gives 2 and 1 gives 1. Every other combination gives 0.
  PutUd(ud, UD_colormode, 2, colorMode == 0 && enabled == 0 ? 2 : colorMode == 0 && enabled == 1 ? 1 : 0);
  const SHORT select = GetI16(dm, OFF_BLACK_FINISH_SELECT), level = GetI16(dm, OFF_BLACK_FINISH_LEVEL);
  // Three pairs have a stored value: (0, 3) gives 2, (1, 0) gives 1 and (1, 1) gives 0. Any other
  // pair leaves what the model's defaults hold.
  if (select == 0 && level == 3)
    PutUd(ud, UD_BlackFinish, 2, 2);
  else if (select == 1 && level == 0)
    PutUd(ud, UD_BlackFinish, 2, 1);
  else if (select == 1 && level == 1)
    PutUd(ud, UD_BlackFinish, 2, 0);
  const LONG detail = WORD(GetI16(dm, OFF_DETAIL_FLAGS));
  PutUd(ud, UD_fDriverExpand, 2, bit(detail, 0));
  PutUd(ud, UD_AdjLine, 2, bit(detail, 3));
  PutUd(ud, UD_AP_Collate, 2, bit(detail, 4));
  PutUd(ud, UD_MaintenanceCycle, 2, bit(detail, 5));
  PutUd(ud, UD_TIFF, 2, bit(detail, 7));
  PutUd(ud, UD_SpoolEMF, 2, bit(detail, 15));
  const LONG black = WORD(GetI16(dm, OFF_BLACK_FINISH_FLAGS));
  PutUd(ud, UD_AlMatte, 2, bit(black, 5));
  PutUd(ud, UD_GraphicsBlackCMYK, 2, bit(black, 9));
  PutUd(ud, UD_Rop_MultiColor, 2, bit(black, 8));
  PutUd(ud, UD_OUTorBIT, 2, dm->dm.dmTTOption == 2 ? 1 : 0);
}

}  // namespace

// The size is tested first because all later reads rely on it. Both records must also carry the
// model's name, so a well-formed file of another model is refused.
BOOL StoredSettingImageIsSound(const BYTE* image, DWORD cb, LPCWSTR modelName) {
  if (!image || cb < STORED_SETTING_FILE_SIZE || !modelName) return FALSE;
  if (ReadShort(image) != 2) return FALSE;
  if (ReadShort(image + 2) != STORED_RECORD_CAPS ||
      ReadShort(image + 4) != SHORT(sizeof(ModelCapabilityRecord)))
    return FALSE;
  if (ReadShort(image + STORED_DEFAULTS_OFFSET - 4) != STORED_RECORD_DEFAULTS ||
      ReadShort(image + STORED_DEFAULTS_OFFSET - 2) != SHORT(sizeof(ModelUserDefaults)))
    return FALSE;
  WCHAR capsName[kCapsNameCch];
  // The names are copied out at their full field width; NameMatches then refuses one that fills
  // its field without a terminator.
  std::memcpy(capsName, image + STORED_CAPS_OFFSET + offsetof(ModelCapabilityRecord, szModelName),
              sizeof capsName);
  WCHAR udName[kDefaultsNameCch];
  std::memcpy(udName, image + STORED_DEFAULTS_OFFSET, sizeof udName);
  return NameMatches(capsName, kCapsNameCch, modelName) && NameMatches(udName, kDefaultsNameCch, modelName);
}

// The result is 0 only when the model's own records had to stand in for the file.
int ReadStoredSettingFile(const PropertySheetContext* ctx, ModelRecord* record) {
  if (!ctx || !ctx->pdmWorking || !record) return 1;
  WCHAR path[SAVED_SETTING_PATH_CCH];
  if (!StoredSettingFilePath(ctx, path)) return 1;
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  BYTE* image = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, STORED_SETTING_FILE_SIZE));
  DWORD got = 0;
  bool read = false;
  if (h != INVALID_HANDLE_VALUE) {
    // A shorter file fails the count test. The buffer may be null after a failed allocation, which
    // is why it is tested before the read.
    read = image && ReadFile(h, image, STORED_SETTING_FILE_SIZE, &got, nullptr) &&
           got == STORED_SETTING_FILE_SIZE;
    CloseHandle(h);
  }
  // A missing, short, damaged or foreign file never leaves another
  // setting's records in the stored area: the model's own take its place.
  int result = 0;
  if (read && StoredSettingImageIsSound(image, got, ctx->pdmWorking->szModelName)) {
    // Copied whole and only after the check, so a partial read cannot mix two settings in the
    // area.
    std::memcpy(StoredSettingArea(record), image, STORED_SETTING_FILE_SIZE);
    result = 1;
  } else {
    StoreModelRecords(record);
  }
  if (image) LocalFree(image);
  return result;
}

BOOL WriteStoredSettingFile(const PropertySheetContext* ctx, const ModelRecord* record) {
  if (!ctx || !record) return FALSE;
  WCHAR path[SAVED_SETTING_PATH_CCH];
  if (!StoredSettingFilePath(ctx, path)) return FALSE;
  // CREATE_ALWAYS empties an existing file at once. If the write then stops short, the size test
  // in ReadStoredSettingFile turns the remainder away.
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return FALSE;
  DWORD written = 0;
  const BYTE* area = StoredSettingArea(const_cast<ModelRecord*>(record));
  BOOL ok =
      WriteFile(h, area, STORED_SETTING_FILE_SIZE, &written, nullptr) && written == STORED_SETTING_FILE_SIZE;
  CloseHandle(h);
  return ok;
}

// Fills the stored area only; nothing reaches the disk until WriteStoredSettingFile is called.
void CaptureSettings(const PropertySheetContext* ctx, ModelRecord* record) {
  if (!ctx || !ctx->pdmWorking || !record) return;
  const DriverDevmode* dm = ctx->pdmWorking;
  // Starting from the model's own records means that a field no rule below covers keeps the
  // model's value, not one left by the setting stored before. Done later, it would wipe out the
  // captured values.
  StoreModelRecords(record);
  CaptureCapabilityFields(dm, StoredCapabilityRecord(record));
  ModelUserDefaults* ud = StoredUserDefaults(record);
  for (const CopyRule& r : kStraightCopies)
    PutUd(ud, r.udOffset, r.udWidth, DevmodeValue(dm, r.dmOffset, r.dmWidth));
  // The watermark key is text, too wide for a copy rule, so it is taken over as a block of
  // WMDM_KEY_CCH characters.
  std::memcpy(reinterpret_cast<BYTE*>(ud) + UD_WatermarkKey, reinterpret_cast<const BYTE*>(dm) + WMDM_KEY,
              WMDM_KEY_CCH * sizeof(WCHAR));
  CaptureConvertedFields(dm, ud);
}
