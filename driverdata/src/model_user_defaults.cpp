// The UD* keys of the model data files: one table of section, key, type,
// place in ModelUserDefaults and built-in default.
#include <cstring>
#include <string>

#include "driverdata/common_tables.h"
#include "driverdata/driver_data_file.h"
#include "driverdata/host.h"
#include "driverdata/model_data.h"
#include "driverdata/settings_imports.h"
#include "driverdata/user_default_offsets.h"
#include "driverdata/value_fields.h"
#include "wstr.h"

namespace {

// The type settles both the size in the record and how the text is read. UD_I16, UD_I32 and
// UD_BYTE go through GetPrivateProfileIntW into 2, 4 and 1 bytes, UD_U32_TEXT and UD_I16_TEXT
// through ParseUnsignedField into 4 and 2 bytes. UD_FONT_TEXT is a fixed character array. A new
// type needs a case in Get, Set, ReadKey and UserDefaultOffset.
enum UdType { UD_I16, UD_I32, UD_BYTE, UD_U32_TEXT, UD_I16_TEXT, UD_FONT_TEXT };

struct UdKey {
  LPCWSTR section;
  LPCWSTR key;
  UdType type;
  // Counted in bytes from the start of ModelUserDefaults. The value there is reached by memcpy, so
  // it need not be aligned.
  int offset;
  // Has no effect for UD_FONT_TEXT, because Set ignores that type; the default font name is set in
  // ReadUserDefaults.
  LONG dflt;
};

// In characters with the closing NUL, so a name keeps at most 32 characters and the field takes 66
// bytes.
constexpr int kFontCch = 33;

// Section and key are looked up in the data file as spelled here, so changing a letter makes the
// entry count as absent and its default stay. UserDefaultOffset searches by key alone and takes
// the first hit, so a key name must not be repeated, not even under another section.
constexpr UdKey kUdKeys[] = {
    {u"PAPER", u"UDfitpage", UD_I32, UD_fitpage, 0},
    {u"PAPER", u"UDCoverPrint", UD_I16, UD_CoverPrint, 0},
    {u"PAPER", u"UDSource_Cover", UD_I16, UD_Source_Cover, 1},
    {u"PAPER", u"UDCoverPrintThick", UD_I16, UD_CoverPrintThick, 0},
    {u"PAPER", u"UDDriverSetting_Pinfof", UD_I16, UD_DriverSetting_Pinfof, 1},
    {u"ORIENTAION", u"UDOrientation", UD_I16, UD_Orientation, 1},
    {u"ORIENTAION", u"UDPortDirect", UD_I16, UD_PortDirect, 0},
    {u"ORIENTAION", u"UDLandDirect", UD_I16, UD_LandDirect, 0},
    {u"ORIENTAION", u"UDLongEdge", UD_I16, UD_LongEdge, 1},
    {u"COPIES", u"UDCopies", UD_I16, UD_Copies, 1},
    {u"COPIES", u"UDwJobType", UD_I16, UD_wJobType, 0},
    {u"COPIES", u"UDfCollate", UD_I16, UD_fCollate, 0},
    {u"REQUESTEVERY", u"UDdwJobTypeOption", UD_I32, UD_dwJobTypeOption, 1},
    {u"OPTION", u"UDSouceOption", UD_I16, UD_SouceOption, 0},
    {u"OPTION", u"UDautotray", UD_I16, UD_autotray, 1},
    {u"OPTION", u"UDsizechk", UD_I16, UD_sizechk, 1},
    {u"OPTION", u"UDDuplex", UD_I16, UD_Duplex, 0},
    {u"OPTION", u"UDHdd", UD_I16, UD_Hdd, 0},
    {u"OPTION", u"UDJobSpool", UD_I16, UD_JobSpool, 0},
    {u"OPTION", u"UDFinisher", UD_I16, UD_Finisher, 0},
    {u"LAYOUTTYPE", u"UDdwFinishingMode", UD_I32, UD_dwFinishingMode, 0},
    {u"LAYOUTTYPE", u"UDmultipage", UD_I32, UD_multipage, 0},
    {u"LAYOUTTYPE", u"UDdwPageBorder", UD_I32, UD_dwPageBorder, 1},
    {u"LAYOUTTYPE", u"UDmultiPort", UD_I32, UD_multiPort, 0},
    {u"LAYOUTTYPE", u"UDmultiLand", UD_I32, UD_multiLand, 0},
    {u"LAYOUTTYPE", u"UDdwSignature", UD_I32, UD_dwSignature, -1},
    {u"LAYOUTTYPE", u"UD2UP", UD_I32, UD_2UP, 0},
    {u"LAYOUTTYPE", u"UDRightToLeft", UD_I32, UD_RightToLeft, 0},
    {u"LAYOUTTYPE", u"UDEnlarge", UD_I32, UD_Enlarge, 0},
    {u"LAYOUTTYPE", u"UDRegistMarks", UD_I32, UD_RegistMarks, 1},
    {u"LAYOUTTYPE", u"UDdwRegistColor", UD_U32_TEXT, UD_dwRegistColor, 0xC0C0C0},
    {u"LAYOUTTYPE", u"UDOverlap", UD_I32, UD_Overlap, 1},
    {u"LAYOUTTYPE", u"UDOverlapWidth", UD_I32, UD_OverlapWidth, 100},
    {u"LAYOUTTYPE", u"UDCstmX", UD_I32, UD_CstmX, 2},
    {u"LAYOUTTYPE", u"UDCstmY", UD_I32, UD_CstmY, 2},
    {u"LAYOUTTYPE", u"UDDirectionPort", UD_I32, UD_DirectionPort, 1},
    {u"LAYOUTTYPE", u"UDDirectionAuto", UD_I32, UD_DirectionAuto, 1},
    {u"ETC", u"UDdmScale", UD_I16, UD_dmScale, 100},
    {u"ETC", u"UDBandArea_Nup", UD_I16, UD_BandArea_Nup, 0},
    {u"ETC", u"UDBandArea_BookLet", UD_I16, UD_BandArea_BookLet, 0},
    {u"ETC", u"UDBandWidth_Nup", UD_I16_TEXT, UD_BandWidth_Nup, 0},
    {u"ETC", u"UDBandWidth_BookLet", UD_I16_TEXT, UD_BandWidth_BookLet, 0},
    {u"FINISHING", u"UDOutputBin", UD_I16, UD_OutputBin, 0},
    {u"PROCESSMODE", u"UDColorProcessMode", UD_I16, UD_ColorProcessMode, 0},
    {u"DUPLEX", u"UDdmDuplex", UD_I16, UD_dmDuplex, 1},
    {u"COLORMODE", u"UDcolormode", UD_I16, UD_colormode, 0},
    {u"COLORMODECOLOR", u"UDhalftone", UD_I16, UD_halftone, 0},
    {u"COLORMODECOLOR", u"UDcoloradjust", UD_I16, UD_coloradjust, 0},
    {u"COLORMODECOLOR", u"UDcoloradjustOpt", UD_I16, UD_coloradjustOpt, 0},
    {u"DETAILSETTING", u"UDfOverPrint", UD_I16, UD_fOverPrint, 0},
    {u"BLACKFINISH", u"UDBlackFinish", UD_I16, UD_BlackFinish, 1},
    {u"APCOLOR", u"UDfColor", UD_I16, UD_fColor, 1},
    {u"RESOLUTION", u"UDPrintQuality", UD_I16, UD_PrintQuality, 1},
    {u"IMAGEQUALITY", u"UDImageThinOut", UD_I16, UD_ImageThinOut, -3},
    {u"DETAILSETTING", u"UDfDriverExpand", UD_I16, UD_fDriverExpand, 100},
    {u"DETAILSETTING", u"UDRop_MultiColor", UD_I16, UD_Rop_MultiColor, 0},
    {u"DETAILSETTING", u"UDAlMatte", UD_I16, UD_AlMatte, 0},
    {u"DETAILSETTING", u"UDGraphicsBlackCMYK", UD_I16, UD_GraphicsBlackCMYK, 0},
    {u"DETAILSETTING", u"UDSpoolEMF", UD_I16, UD_SpoolEMF, 0},
    {u"DETAILSETTING", u"UDTIFF", UD_I16, UD_TIFF, 0},
    {u"DETAILSETTING", u"UDAdjLine", UD_I16, UD_AdjLine, 0},
    {u"DETAILSETTING", u"UDAP_Collate", UD_I16, UD_AP_Collate, 0},
    {u"FONT", u"UDOUTorBIT", UD_I16, UD_OUTorBIT, 1},
    {u"WATERMARK", u"UDwFontSize", UD_I16, UD_wFontSize, 72},
    {u"WATERMARK", u"UDwAngle", UD_I16, UD_wAngle, 45},
    {u"WATERMARK", u"UDszFont", UD_FONT_TEXT, UD_szFont, 0},
    {u"WATERMARK", u"UDlfWeight", UD_I32, UD_lfWeight, 400},
    {u"WATERMARK", u"UDlfItalic", UD_BYTE, UD_lfItalic, 0},
    {u"WATERMARK", u"UDdwColor", UD_U32_TEXT, UD_dwColor, 0xC0C0C0},
    {u"WATERMARK", u"UDxOffset", UD_I32, UD_xOffset, 0},
    {u"WATERMARK", u"UDyOffset", UD_I32, UD_yOffset, 0},
    {u"WATERMARK", u"UDBasePos", UD_I16, UD_BasePos, 3},
    {u"WATERMARK", u"UDTrim", UD_I16, UD_Trim, 0},
    {u"WATERMARK", u"UDWM_XOffset", UD_I16, UD_WM_XOffset, 118},
    {u"WATERMARK", u"UDWM_YOffset", UD_I16, UD_WM_YOffset, 118},
    {u"PCENV", u"UDDocContents", UD_I16, UD_DocContents, 0},
    {u"PCENV", u"UDEnvWarningDlg", UD_I16, UD_EnvWarningDlg, 0},
    {u"PCENV", u"UDFreeHdd_General32", UD_I16, UD_FreeHdd_General32, 0},
    {u"PCENV", u"UDFreeMem_General32", UD_I16, UD_FreeMem_General32, 0},
    {u"PCENV", u"UDFreeGdi_General32", UD_I16, UD_FreeGdi_General32, 0},
    {u"PCENV", u"UDFreeHdd_DTP32", UD_I16, UD_FreeHdd_DTP32, 0},
    {u"PCENV", u"UDFreeMem_DTP32", UD_I16, UD_FreeMem_DTP32, 0},
    {u"PCENV", u"UDFreeGdi_DTP32", UD_I16, UD_FreeGdi_DTP32, 0},
    {u"PCENV", u"UDEnableEnv", UD_I16, UD_EnableEnv, 0},
    {u"ETC", u"UDTonerSave", UD_I16, UD_TonerSave, 0},
    {u"COLORMODE", u"UDColorDarkness", UD_I16, UD_ColorDarkness, 0},
    {u"COLORMODE", u"UDColorContrast", UD_I16, UD_ColorContrast, 0},
    {u"COLORMODE", u"UDDarkness", UD_I16, UD_Darkness, 128},
    {u"COLORMODE", u"UDContrast", UD_I16, UD_Contrast, 128},
    {u"ORIENTAION", u"UDMPFisManual", UD_I16, UD_MPFisManual, 0},
    {u"DETAILSETTING", u"UDMaintenanceCycle", UD_I16, UD_MaintenanceCycle, 0},
    {u"MISC", u"UDDizaling", UD_I16, UD_Dizaling, 1},
    {u"MISC", u"UDPrintMode", UD_I16, UD_PrintMode, 0},
    {u"MISC", u"UDExpand", UD_I16, UD_Expand, 0},
    {u"MISC", u"UDfBanding", UD_I16, UD_fBanding, 1},
    {u"MISC", u"UDfHbrMode", UD_I16, UD_fHbrMode, 1},
    {u"MISC", u"UDfPaperKind", UD_I16, UD_fPaperKind, 0},
    {u"MISC", u"UDfUserDefPaper", UD_I16, UD_fUserDefPaper, 0},
    {u"MISC", u"UDPrDensity", UD_I16, UD_PrDensity, -3},
    {u"OPTION", u"UDIntraySize", UD_I16, UD_IntraySize, 0},
    {u"MISC", u"UDScaleField", UD_I16, UD_ScaleField, 1},
    {u"COLORMODE", u"UDColorDensity", UD_I16, UD_ColorDensity, 0},
    {u"ETC", u"UDSuperColor", UD_I16, UD_SuperColor, 0},
    {u"MISC", u"UDBlankPaper_Skip", UD_I16, UD_BlankPaper_Skip, 0},
    {u"WATERMARK", u"UDJobInfo", UD_I16, UD_JobInfo, 0},
    {u"USERFREESIZE", u"UDDispType", UD_I16, UD_DispType, 0},
    {u"ETC", u"UDIgnoreDCS", UD_I16, UD_IgnoreDCS, 0},
    {u"COLORMODE", u"UDMonoStupDlg", UD_I16, UD_MonoStupDlg, 0},
    {u"RESOLUTION", u"UDUiQuality", UD_I16, UD_UiQuality, -3},
    {u"MISC", u"UDICMMethod", UD_I16, UD_ICMMethod, 0},
    {u"MISC", u"UDICMIntent", UD_I16, UD_ICMIntent, 0},
    {u"MISC", u"UDIgnoreDmColorFlg", UD_I16, UD_IgnoreDmColorFlg, 0},
    {u"ETC", u"UDbAnoto", UD_I16, UD_bAnoto, 0},
    {u"MISC", u"UDbIgnoreAPScale", UD_I16, UD_bIgnoreAPScale, 0},
};

// The offsets of the table count bytes; adding one to a ModelUserDefaults pointer would step over
// whole records instead.
BYTE* Bytes(ModelUserDefaults* ud) {
  return reinterpret_cast<BYTE*>(ud);
}
const BYTE* Bytes(const ModelUserDefaults* ud) {
  return reinterpret_cast<const BYTE*>(ud);
}

// Reads the value of one row and widens it to LONG. The 16-bit types keep their sign, so stored
// bytes 0xFFFD come back as -3. A font row has no number and gives 0.
LONG Get(const ModelUserDefaults* ud, const UdKey& k) {
  const BYTE* p = Bytes(ud) + k.offset;
  switch (k.type) {
    case UD_I16:
    case UD_I16_TEXT: {
      // A copy instead of a cast pointer, since the offset alone does not promise the alignment of
      // a SHORT.
      SHORT v;
      memcpy(&v, p, 2);
      return v;
    }
    // BYTE is unsigned, so the result lies between 0 and 255.
    case UD_BYTE:
      return *p;
    case UD_I32:
    case UD_U32_TEXT: {
      LONG v;
      memcpy(&v, p, 4);
      return v;
    }
    case UD_FONT_TEXT:
      break;
  }
  return 0;
}

// Counterpart of Get with the same sizes. A value too wide for its field loses its upper bits:
// 65537 in a UD_I16 row is stored as 1. Font rows are left alone, which lets callers run over the
// whole table without a test.
void Set(ModelUserDefaults* ud, const UdKey& k, LONG v) {
  BYTE* p = Bytes(ud) + k.offset;
  switch (k.type) {
    case UD_I16:
    case UD_I16_TEXT: {
      SHORT s = SHORT(v);
      memcpy(p, &s, 2);
      break;
    }
    case UD_BYTE:
      *p = BYTE(v);
      break;
    case UD_I32:
    case UD_U32_TEXT:
      memcpy(p, &v, 4);
      break;
    case UD_FONT_TEXT:
      break;
  }
}

// Writes all 66 bytes of the field, the unused ones as zero, so nothing of a longer earlier name
// stays behind the new one.
void SetFont(ModelUserDefaults* ud, std::u16string_view text) {
  WCHAR font[kFontCch] = {};
  // One place is held back for the NUL, which the zeroed array already supplies.
  size_t n = text.size() < size_t(kFontCch - 1) ? text.size() : size_t(kFontCch - 1);
  for (size_t i = 0; i < n; ++i) font[i] = text[i];
  memcpy(Bytes(ud) + UD_szFont, font, sizeof(font));
}

// A key's text, empty when absent (or no file).
std::u16string Text(LPCWSTR section, LPCWSTR key, LPCWSTR file) {
  // With no file each key counts as absent, so ReadUserDefaults still ends with a usable record
  // made of built-in or copied values.
  if (!file || !file[0]) return std::u16string();
  return dd::ProfileString(section, key, u"", file);
}

// Lays one key of the file over the record. The text is fetched first only to tell a missing or
// empty value from a real one; the number types then read the key a second time as an integer.
void ReadKey(ModelUserDefaults* ud, const UdKey& k, LPCWSTR file) {
  std::u16string text = Text(k.section, k.key, file);
  if (text.empty()) return;  // absent: keep the previous value
  switch (k.type) {
    case UD_I16:
    case UD_I32:
    case UD_BYTE: {
      // The API returns an unsigned number, and the cast to LONG brings back the sign, so -3 in
      // the file stays -3.
      LONG v = LONG(GetPrivateProfileIntW(k.section, k.key, Get(ud, k), file));
      // The job type is kept only when its low 16 bits are clear.
      if (k.offset == UD_wJobType && (v & 0xFFFF) != 0) v = 0;
      Set(ud, k, v);
      break;
    }
    case UD_U32_TEXT:
    case UD_I16_TEXT: {
      // The parser moves the cursor along the local string, which therefore has to be writable and
      // outlive the call.
      LPWSTR cursor = text.data();
      Set(ud, k, LONG(ParseUnsignedField(&cursor)));
      break;
    }
    case UD_FONT_TEXT: {
      // A value that is quoted as a whole reaches us without its quotes.
      if (text.find(u'"') == std::u16string::npos) {
        // No quotes left means the entire text is the font name, including blanks inside it.
        SetFont(ud, text);
        break;
      }
      // Quotes still in the text mean that the name is just one part of the value, so only the
      // quoted field is taken, with the length the parser reports.
      LPWSTR cursor = text.data();
      int cch = 0;
      LPWSTR font = ParseQuotedField(&cursor, &cch);
      SetFont(ud, std::u16string_view(font, size_t(cch)));
      break;
    }
  }
}

// Does not touch the model record. It does nothing for other variants, when InitDataFile3 cannot
// be read, or when the list is empty.
void ImportWatermarks() {
  if (GetDriverDataHost().variant != DriverVariantInterface) return;
  WCHAR path[DRIVER_DATA_VALUE_CCH + MAX_PATH];
  if (!ReadDriverDataFileKey(u"Common", u"InitDataFile3", path, DRIVER_DATA_VALUE_CCH + MAX_PATH, TRUE))
    return;
  // A missing numDefine reads as 0, and then the import is not called.
  int count = int(GetPrivateProfileIntW(u"WatermarkList", u"numDefine", 0, path));
  if (count != 0) ImportWatermarkList(path, count);
}

}  // namespace

// Builds the defaults in layers: the previous record, on pass 0 replaced by the built-in values,
// then the model name, then the keys present in the file. Later passes thus change only what their
// file names, so the pass 0 result has to be handed on as previous or already be in the record.
void ReadUserDefaults(ModelRecord* record, LPCWSTR modelName, LPCWSTR file, const ModelUserDefaults* previous,
                      int pass) {
  if (!record) return;
  ModelUserDefaults* ud = &record->defaults;
  // The previous values may be this very record, and memcpy must not be given overlapping ranges.
  if (previous && previous != ud) memcpy(ud, previous, sizeof(*ud));
  // This wipes what was just copied, so previous has no influence on pass 0.
  if (pass == 0) {
    memset(ud, 0, sizeof(*ud));
    for (const UdKey& k : kUdKeys) Set(ud, k, k.dflt);
    // Needed apart from the loop, which skips the font row.
    SetFont(ud, u"Arial");
  }
  std::u16string_view name = dd::View(modelName);
  // Clears the name that came with the previous record, so a shorter one leaves no old characters
  // after its NUL.
  memset(ud->szModelName, 0, sizeof(ud->szModelName));
  dd::CopyCut(ud->szModelName, 128, name);
  for (const UdKey& k : kUdKeys) ReadKey(ud, k, file);
  // Has to follow the reading of the keys, which stores the file's plain value. An inherited value
  // is turned too: the built-in 0 becomes 1, while 1 in the file becomes 0. Running pass 1 again
  // on its own result, with the key absent, would turn it back.
  if (pass == 1) {
    // Stored inverted: 1 means "do not spool EMF".
    SHORT spool = UserDefaultShort(ud, UD_SpoolEMF);
    // Only 1 counts as on, so 0, 2 and -1 are all stored as 1.
    SHORT stored = spool != 1 ? 1 : 0;
    memcpy(Bytes(ud) + UD_SpoolEMF, &stored, 2);
  }
  ImportWatermarks();
}

// Refuses offsets below 256 and those whose two bytes would pass the end of the record. The 0 it
// then returns cannot be told from a stored 0.
SHORT UserDefaultShort(const ModelUserDefaults* ud, int offset) {
  if (!ud || offset < 256 || offset + 2 > int(sizeof(ModelUserDefaults))) return 0;
  SHORT v;
  memcpy(&v, Bytes(ud) + offset, 2);
  return v;
}

// Same limits with four bytes. The field's type is not checked: used on a 16-bit field, it would
// mix in the two bytes that follow.
LONG UserDefaultLong(const ModelUserDefaults* ud, int offset) {
  if (!ud || offset < 256 || offset + 4 > int(sizeof(ModelUserDefaults))) return 0;
  LONG v;
  memcpy(&v, Bytes(ud) + offset, 4);
  return v;
}

// Finds a key without regard to case and gives its byte offset, ready for UserDefaultShort or
// UserDefaultLong; the size tells which of them fits. The caller may pass null for the size.
int UserDefaultOffset(LPCWSTR key, int* pSize) {
  for (const UdKey& k : kUdKeys) {
    if (!dd::EqualNoCase(dd::View(k.key), dd::View(key))) continue;
    if (pSize) {
      switch (k.type) {
        case UD_I16:
        case UD_I16_TEXT:
          *pSize = 2;
          break;
        case UD_BYTE:
          *pSize = 1;
          break;
        case UD_I32:
        case UD_U32_TEXT:
          *pSize = 4;
          break;
        case UD_FONT_TEXT:
          *pSize = kFontCch * 2;
          break;
      }
    }
    return k.offset;
  }
  // Lies below 256, so both readers answer 0 for it. The size is left unset.
  return -1;
}
