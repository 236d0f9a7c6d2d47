// The UD* keys of the model data files: one table of section, key, type,
// place in ModelUserDefaults and built-in default.
#include <cstring>
#include <string>

#include "driverdata/common_tables.h"
#include "driverdata/driver_data_file.h"
#include "driverdata/host.h"
#include "driverdata/model_data.h"
#include "driverdata/settings_imports.h"
#include "driverdata/value_fields.h"
#include "wstr.h"

namespace {

enum UdType { UD_I16, UD_I32, UD_BYTE, UD_U32_TEXT, UD_I16_TEXT, UD_FONT_TEXT };

struct UdKey {
  LPCWSTR section;
  LPCWSTR key;
  UdType type;
  int offset;
  LONG dflt;
};

constexpr int kFontOffset = 486;
constexpr int kFontCch = 33;
constexpr int kSpoolEmfOffset = 430;
constexpr int kJobTypeOffset = 288;

constexpr UdKey kUdKeys[] = {
    {u"PAPER", u"UDfitpage", UD_I32, 256, 0},
    {u"PAPER", u"UDCoverPrint", UD_I16, 268, 0},
    {u"PAPER", u"UDSource_Cover", UD_I16, 270, 1},
    {u"PAPER", u"UDCoverPrintThick", UD_I16, 274, 0},
    {u"PAPER", u"UDDriverSetting_Pinfof", UD_I16, 276, 1},
    {u"ORIENTAION", u"UDOrientation", UD_I16, 278, 1},
    {u"ORIENTAION", u"UDPortDirect", UD_I16, 280, 0},
    {u"ORIENTAION", u"UDLandDirect", UD_I16, 282, 0},
    {u"ORIENTAION", u"UDLongEdge", UD_I16, 284, 1},
    {u"COPIES", u"UDCopies", UD_I16, 286, 1},
    {u"COPIES", u"UDwJobType", UD_I16, kJobTypeOffset, 0},
    {u"COPIES", u"UDfCollate", UD_I16, 290, 0},
    {u"REQUESTEVERY", u"UDdwJobTypeOption", UD_I32, 292, 1},
    {u"OPTION", u"UDSouceOption", UD_I16, 296, 0},
    {u"OPTION", u"UDautotray", UD_I16, 298, 1},
    {u"OPTION", u"UDsizechk", UD_I16, 300, 1},
    {u"OPTION", u"UDDuplex", UD_I16, 302, 0},
    {u"OPTION", u"UDHdd", UD_I16, 304, 0},
    {u"OPTION", u"UDJobSpool", UD_I16, 306, 0},
    {u"OPTION", u"UDFinisher", UD_I16, 308, 0},
    {u"LAYOUTTYPE", u"UDdwFinishingMode", UD_I32, 316, 0},
    {u"LAYOUTTYPE", u"UDmultipage", UD_I32, 320, 0},
    {u"LAYOUTTYPE", u"UDdwPageBorder", UD_I32, 324, 1},
    {u"LAYOUTTYPE", u"UDmultiPort", UD_I32, 328, 0},
    {u"LAYOUTTYPE", u"UDmultiLand", UD_I32, 332, 0},
    {u"LAYOUTTYPE", u"UDdwSignature", UD_I32, 336, -1},
    {u"LAYOUTTYPE", u"UD2UP", UD_I32, 340, 0},
    {u"LAYOUTTYPE", u"UDRightToLeft", UD_I32, 344, 0},
    {u"LAYOUTTYPE", u"UDEnlarge", UD_I32, 348, 0},
    {u"LAYOUTTYPE", u"UDRegistMarks", UD_I32, 352, 1},
    {u"LAYOUTTYPE", u"UDdwRegistColor", UD_U32_TEXT, 356, 0xC0C0C0},
    {u"LAYOUTTYPE", u"UDOverlap", UD_I32, 360, 1},
    {u"LAYOUTTYPE", u"UDOverlapWidth", UD_I32, 364, 100},
    {u"LAYOUTTYPE", u"UDCstmX", UD_I32, 368, 2},
    {u"LAYOUTTYPE", u"UDCstmY", UD_I32, 372, 2},
    {u"LAYOUTTYPE", u"UDDirectionPort", UD_I32, 376, 1},
    {u"LAYOUTTYPE", u"UDDirectionAuto", UD_I32, 380, 1},
    {u"ETC", u"UDdmScale", UD_I16, 384, 100},
    {u"ETC", u"UDBandArea_Nup", UD_I16, 386, 0},
    {u"ETC", u"UDBandArea_BookLet", UD_I16, 388, 0},
    {u"ETC", u"UDBandWidth_Nup", UD_I16_TEXT, 390, 0},
    {u"ETC", u"UDBandWidth_BookLet", UD_I16_TEXT, 392, 0},
    {u"FINISHING", u"UDOutputBin", UD_I16, 394, 0},
    {u"PROCESSMODE", u"UDColorProcessMode", UD_I16, 400, 0},
    {u"DUPLEX", u"UDdmDuplex", UD_I16, 402, 1},
    {u"COLORMODE", u"UDcolormode", UD_I16, 404, 0},
    {u"COLORMODECOLOR", u"UDhalftone", UD_I16, 406, 0},
    {u"COLORMODECOLOR", u"UDcoloradjust", UD_I16, 408, 0},
    {u"COLORMODECOLOR", u"UDcoloradjustOpt", UD_I16, 410, 0},
    {u"DETAILSETTING", u"UDfOverPrint", UD_I16, 412, 0},
    {u"BLACKFINISH", u"UDBlackFinish", UD_I16, 414, 1},
    {u"APCOLOR", u"UDfColor", UD_I16, 416, 1},
    {u"RESOLUTION", u"UDPrintQuality", UD_I16, 418, 1},
    {u"IMAGEQUALITY", u"UDImageThinOut", UD_I16, 420, -3},
    {u"DETAILSETTING", u"UDfDriverExpand", UD_I16, 422, 100},
    {u"DETAILSETTING", u"UDRop_MultiColor", UD_I16, 424, 0},
    {u"DETAILSETTING", u"UDAlMatte", UD_I16, 426, 0},
    {u"DETAILSETTING", u"UDGraphicsBlackCMYK", UD_I16, 428, 0},
    {u"DETAILSETTING", u"UDSpoolEMF", UD_I16, kSpoolEmfOffset, 0},
    {u"DETAILSETTING", u"UDTIFF", UD_I16, 432, 0},
    {u"DETAILSETTING", u"UDAdjLine", UD_I16, 434, 0},
    {u"DETAILSETTING", u"UDAP_Collate", UD_I16, 436, 0},
    {u"FONT", u"UDOUTorBIT", UD_I16, 438, 1},
    {u"WATERMARK", u"UDwFontSize", UD_I16, 482, 72},
    {u"WATERMARK", u"UDwAngle", UD_I16, 484, 45},
    {u"WATERMARK", u"UDszFont", UD_FONT_TEXT, kFontOffset, 0},
    {u"WATERMARK", u"UDlfWeight", UD_I32, 552, 400},
    {u"WATERMARK", u"UDlfItalic", UD_BYTE, 556, 0},
    {u"WATERMARK", u"UDdwColor", UD_U32_TEXT, 560, 0xC0C0C0},
    {u"WATERMARK", u"UDxOffset", UD_I32, 568, 0},
    {u"WATERMARK", u"UDyOffset", UD_I32, 572, 0},
    {u"WATERMARK", u"UDBasePos", UD_I16, 576, 3},
    {u"WATERMARK", u"UDTrim", UD_I16, 578, 0},
    {u"WATERMARK", u"UDWM_XOffset", UD_I16, 580, 118},
    {u"WATERMARK", u"UDWM_YOffset", UD_I16, 582, 118},
    {u"PCENV", u"UDDocContents", UD_I16, 584, 0},
    {u"PCENV", u"UDEnvWarningDlg", UD_I16, 586, 0},
    {u"PCENV", u"UDFreeHdd_General32", UD_I16, 588, 0},
    {u"PCENV", u"UDFreeMem_General32", UD_I16, 590, 0},
    {u"PCENV", u"UDFreeGdi_General32", UD_I16, 592, 0},
    {u"PCENV", u"UDFreeHdd_DTP32", UD_I16, 594, 0},
    {u"PCENV", u"UDFreeMem_DTP32", UD_I16, 596, 0},
    {u"PCENV", u"UDFreeGdi_DTP32", UD_I16, 598, 0},
    {u"PCENV", u"UDEnableEnv", UD_I16, 600, 0},
    {u"ETC", u"UDTonerSave", UD_I16, 608, 0},
    {u"COLORMODE", u"UDColorDarkness", UD_I16, 610, 0},
    {u"COLORMODE", u"UDColorContrast", UD_I16, 612, 0},
    {u"COLORMODE", u"UDDarkness", UD_I16, 614, 128},
    {u"COLORMODE", u"UDContrast", UD_I16, 616, 128},
    {u"ORIENTAION", u"UDMPFisManual", UD_I16, 618, 0},
    {u"DETAILSETTING", u"UDMaintenanceCycle", UD_I16, 2364, 0},
    {u"MISC", u"UDDizaling", UD_I16, 2366, 1},
    {u"MISC", u"UDPrintMode", UD_I16, 2368, 0},
    {u"MISC", u"UDExpand", UD_I16, 2370, 0},
    {u"MISC", u"UDfBanding", UD_I16, 2372, 1},
    {u"MISC", u"UDfHbrMode", UD_I16, 2374, 1},
    {u"MISC", u"UDfPaperKind", UD_I16, 2376, 0},
    {u"MISC", u"UDfUserDefPaper", UD_I16, 2378, 0},
    {u"MISC", u"UDPrDensity", UD_I16, 2380, -3},
    {u"OPTION", u"UDIntraySize", UD_I16, 2382, 0},
    {u"MISC", u"UDScaleField", UD_I16, 2384, 1},
    {u"COLORMODE", u"UDColorDensity", UD_I16, 2386, 0},
    {u"ETC", u"UDSuperColor", UD_I16, 2388, 0},
    {u"MISC", u"UDBlankPaper_Skip", UD_I16, 2390, 0},
    {u"WATERMARK", u"UDJobInfo", UD_I16, 2392, 0},
    {u"USERFREESIZE", u"UDDispType", UD_I16, 2394, 0},
    {u"ETC", u"UDIgnoreDCS", UD_I16, 2396, 0},
    {u"COLORMODE", u"UDMonoStupDlg", UD_I16, 2398, 0},
    {u"RESOLUTION", u"UDUiQuality", UD_I16, 2400, -3},
    {u"MISC", u"UDICMMethod", UD_I16, 2402, 0},
    {u"MISC", u"UDICMIntent", UD_I16, 2404, 0},
    {u"MISC", u"UDIgnoreDmColorFlg", UD_I16, 2406, 0},
    {u"ETC", u"UDbAnoto", UD_I16, 2408, 0},
    {u"MISC", u"UDbIgnoreAPScale", UD_I16, 2410, 0},
};

BYTE* Bytes(ModelUserDefaults* ud) {
  return reinterpret_cast<BYTE*>(ud);
}
const BYTE* Bytes(const ModelUserDefaults* ud) {
  return reinterpret_cast<const BYTE*>(ud);
}

LONG Get(const ModelUserDefaults* ud, const UdKey& k) {
  const BYTE* p = Bytes(ud) + k.offset;
  switch (k.type) {
    case UD_I16:
    case UD_I16_TEXT: {
      SHORT v;
      memcpy(&v, p, 2);
      return v;
    }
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

void SetFont(ModelUserDefaults* ud, std::u16string_view text) {
  WCHAR font[kFontCch] = {};
  size_t n = text.size() < size_t(kFontCch - 1) ? text.size() : size_t(kFontCch - 1);
  for (size_t i = 0; i < n; ++i) font[i] = text[i];
  memcpy(Bytes(ud) + kFontOffset, font, sizeof(font));
}

// A key's text, empty when absent (or no file).
std::u16string Text(LPCWSTR section, LPCWSTR key, LPCWSTR file) {
  if (!file || !file[0]) return std::u16string();
  return dd::ProfileString(section, key, u"", file);
}

void ReadKey(ModelUserDefaults* ud, const UdKey& k, LPCWSTR file) {
  std::u16string text = Text(k.section, k.key, file);
  if (text.empty()) return;  // absent: keep the previous value
  switch (k.type) {
    case UD_I16:
    case UD_I32:
    case UD_BYTE: {
      LONG v = LONG(GetPrivateProfileIntW(k.section, k.key, Get(ud, k), file));
      // The job type is kept only when its low 16 bits are clear.
      if (k.offset == kJobTypeOffset && (v & 0xFFFF) != 0) v = 0;
      Set(ud, k, v);
      break;
    }
    case UD_U32_TEXT:
    case UD_I16_TEXT: {
      LPWSTR cursor = text.data();
      Set(ud, k, LONG(ParseUnsignedField(&cursor)));
      break;
    }
    case UD_FONT_TEXT: {
      // A value that is quoted as a whole reaches us without its quotes.
      if (text.find(u'"') == std::u16string::npos) {
        SetFont(ud, text);
        break;
      }
      LPWSTR cursor = text.data();
      int cch = 0;
      LPWSTR font = ParseQuotedField(&cursor, &cch);
      SetFont(ud, std::u16string_view(font, size_t(cch)));
      break;
    }
  }
}

void ImportWatermarks() {
  if (GetDriverDataHost().variant != DriverVariantInterface) return;
  WCHAR path[DRIVER_DATA_VALUE_CCH + MAX_PATH];
  if (!ReadDriverDataFileKey(u"Common", u"InitDataFile3", path, DRIVER_DATA_VALUE_CCH + MAX_PATH, TRUE))
    return;
  int count = int(GetPrivateProfileIntW(u"WatermarkList", u"numDefine", 0, path));
  if (count != 0) ImportWatermarkList(path, count);
}

}  // namespace

void ReadUserDefaults(ModelRecord* record, LPCWSTR modelName, LPCWSTR file, const ModelUserDefaults* previous,
                      int pass) {
  if (!record) return;
  ModelUserDefaults* ud = &record->defaults;
  if (previous && previous != ud) memcpy(ud, previous, sizeof(*ud));
  if (pass == 0) {
    memset(ud, 0, sizeof(*ud));
    for (const UdKey& k : kUdKeys) Set(ud, k, k.dflt);
    SetFont(ud, u"Arial");
  }
  std::u16string_view name = dd::View(modelName);
  memset(ud->szModelName, 0, sizeof(ud->szModelName));
  dd::CopyCut(ud->szModelName, 128, name);
  for (const UdKey& k : kUdKeys) ReadKey(ud, k, file);
  if (pass == 1) {
    // Stored inverted: 1 means "do not spool EMF".
    SHORT spool = UserDefaultShort(ud, kSpoolEmfOffset);
    SHORT stored = spool != 1 ? 1 : 0;
    memcpy(Bytes(ud) + kSpoolEmfOffset, &stored, 2);
  }
  ImportWatermarks();
}

SHORT UserDefaultShort(const ModelUserDefaults* ud, int offset) {
  if (!ud || offset < 256 || offset + 2 > int(sizeof(ModelUserDefaults))) return 0;
  SHORT v;
  memcpy(&v, Bytes(ud) + offset, 2);
  return v;
}

LONG UserDefaultLong(const ModelUserDefaults* ud, int offset) {
  if (!ud || offset < 256 || offset + 4 > int(sizeof(ModelUserDefaults))) return 0;
  LONG v;
  memcpy(&v, Bytes(ud) + offset, 4);
  return v;
}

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
  return -1;
}
