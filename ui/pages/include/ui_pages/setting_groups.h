// The working DEVMODE's seven setting groups, each reset from the model's
// defaults or from the stored driver setting, and the reset of them all.
#pragma once

#include <cstddef>
#include <cstring>

#include "driverdata/devmode.h"
#include "driverdata/model_record.h"
#include "platform/windows.h"

struct PropertySheetContext;

// Values of ModelUserDefaults that no key of the model data files sets:
// built-in defaults (zero in the model's own record) that a captured setting
// fills.
enum UdBuiltInOffset : int {
  UD_PaperOptionWord1 = 310,  // DEVMODE 1094
  UD_PaperOptionWord2 = 312,  // DEVMODE 1096
  UD_FinishingDefault = 396,  // DEVMODE 1072, u32
  UD_WatermarkFlags = 440,    // DEVMODE 472
  UD_WatermarkKey = 442,      // DEVMODE 474, WCHAR[20]
  UD_OverlayMode = 604,       // DEVMODE 1052, i32 of which the overlay mode is the low word
};

// Where a group takes its values from.
struct SettingSource {
  const ModelUserDefaults* ud;
  const ModelCapabilityRecord* caps;
  BOOL fromStored;
};

// fromStored 0: the model's user defaults and the context's capability
// record; 1: the stored records of the model's ModelRecord. FALSE when the
// model is not loaded.
BOOL GetSettingSource(const PropertySheetContext* ctx, int fromStored, SettingSource* src);
// The paper id of the capability record's PaperOrder: a user-paper id (356
// and above) as it stands, else the id at that row; 0 for a row outside
// the list.
int SourceDefaultPaperId(const ModelCapabilityRecord* caps);
// TRUE unless the source is a stored setting saved without its paper
// settings.
BOOL SourceHasPaperInfo(const SettingSource* src);
// The memory tier of a printer memory value and the value ComputePrinterMemory
// gives for it at the quality's resolution.
LONG RecomputePrinterMemory(const ModelCapabilityRecord* caps, LONG current, int quality);

void ResetPaperGroup(PropertySheetContext* ctx, int fromStored);
void ResetPaperOptionsGroup(PropertySheetContext* ctx, int fromStored);
void ResetJobGroup(PropertySheetContext* ctx, int fromStored);
void ResetColorGroup(PropertySheetContext* ctx, int fromStored);
void ResetDetailGroup(PropertySheetContext* ctx, int fromStored);
void ResetWatermarkGroup(PropertySheetContext* ctx, int fromStored);
void ResetFontGroup(PropertySheetContext* ctx, int fromStored);
// Every group from the model's defaults (the font group only for models
// with resident fonts), then the overlay mode.
void ResetSettingGroups(PropertySheetContext* ctx);

// Element size of the font-substitution list: links, face name, printer
// font index.
#define FONT_SUBST_ELEMENT_SIZE 88

// DEVMODE fields by byte offset.
namespace settings {

inline SHORT GetI16(const DriverDevmode* dm, size_t off) {
  SHORT v;
  std::memcpy(&v, reinterpret_cast<const BYTE*>(dm) + off, 2);
  return v;
}
inline LONG GetI32(const DriverDevmode* dm, size_t off) {
  LONG v;
  std::memcpy(&v, reinterpret_cast<const BYTE*>(dm) + off, 4);
  return v;
}
inline void SetI16(DriverDevmode* dm, size_t off, LONG v) {
  SHORT s = SHORT(v);
  std::memcpy(reinterpret_cast<BYTE*>(dm) + off, &s, 2);
}
inline void SetI32(DriverDevmode* dm, size_t off, LONG v) {
  std::memcpy(reinterpret_cast<BYTE*>(dm) + off, &v, 4);
}
inline bool HasCap(const ModelCapabilityRecord* caps, DWORD flag) {
  return caps && (caps->dwCapabilities & flag) != 0;
}

// Offsets the groups, the capture and the settings-changed test share.
enum : size_t {
  DM_OFF_FIELDS = 72,
  DM_OFF_ORIENTATION = 76,
  DM_OFF_PAPER_SIZE = 78,
  DM_OFF_PAPER_LENGTH = 80,
  DM_OFF_PAPER_WIDTH = 82,
  DM_OFF_SCALE = 84,
  DM_OFF_COPIES = 86,
  DM_OFF_SOURCE = 88,
  DM_OFF_QUALITY = 90,
  DM_OFF_COLOR = 92,
  DM_OFF_DUPLEX = 94,
  DM_OFF_TT_OPTION = 98,
  OFF_LAYOUT_TYPE = 220,
  OFF_NUP_PAGES = 224,
  OFF_NUP_ROWS = 228,
  OFF_NUP_COLUMNS = 232,
  OFF_NUP_ORDER = 236,
  OFF_PAGE_BORDER = 240,
  OFF_MULTIPAGE = 244,
  OFF_SIGNATURE = 252,
  OFF_BOOKLET_FLAGS = 256,
  OFF_OUTPUT_PAPER = 268,
  OFF_OUTPUT_FLAGS = 272,
  OFF_OUTPUT_WIDTH = 276,
  OFF_OUTPUT_LENGTH = 278,
  OFF_POSTER_SHEETS = 288,
  OFF_CSTM_X = 292,
  OFF_CSTM_Y = 296,
  OFF_POSTER_FLAGS = 300,
  OFF_REGIST_COLOR = 304,
  OFF_OVERLAP_WIDTH = 308,
  OFF_ENLARGE = 312,
  OFF_DITHER = 420,
  OFF_DARKNESS = 422,
  OFF_FCOLOR = 430,
  OFF_CONTRAST = 432,
  OFF_CUSTOM_WIDTH = 436,
  OFF_CUSTOM_LENGTH = 438,
  OFF_EXPAND = 440,
  OFF_HBR_EFFECTIVE = 446,
  OFF_USER_DEF_PAPER = 450,
  OFF_PR_DENSITY = 456,
  OFF_MEDIA_TYPE = 458,
  OFF_PAPER_KIND = 464,
  OFF_HBR_MODE = 466,
  OFF_TONER_SAVE = 470,
  OFF_AUTOTRAY = 804,
  OFF_LAND_DIRECTION = 808,
  OFF_NO_SCALING = 812,
  OFF_PRINT_MODE = 814,
  OFF_FONT_SUBST_ON = 816,
  OFF_FONT_MODE = 818,
  OFF_PRINTER_MEMORY = 884,
  OFF_BINDING_POSITION = 890,
  OFF_BAND_AREA_NUP = 892,
  OFF_BAND_AREA_BOOKLET = 894,
  OFF_BINDING_WIDTH = 896,
  OFF_BAND_WIDTH_NUP = 898,
  OFF_BAND_WIDTH_BOOKLET = 900,
  OFF_COLOR_ENABLED = 902,
  OFF_BLACK_FINISH_SELECT = 904,
  OFF_COLOR_SCREEN = 908,
  OFF_HALFTONE = 910,
  OFF_MANUAL_COLOR = 912,
  OFF_COLOR_ADJUST = 914,
  OFF_COLOR_ADJUST_OPT = 916,
  OFF_COLOR_DARKNESS = 922,
  OFF_COLOR_CONTRAST = 924,
  OFF_IGNORE_AP_SCALE = 926,
  OFF_JOB_TYPE = 930,
  OFF_OUTPUT_BIN = 932,
  OFF_DEVICE_OPTION = 934,
  OFF_UI_QUALITY = 936,
  OFF_COLOR_MODE = 940,
  OFF_JOB_TYPE_OPTION = 1028,
  OFF_BLACK_FINISH_LEVEL = 1034,
  OFF_OVERLAY_MODE = 1052,
  OFF_COLLATE = 1056,
  OFF_COLOR_PROCESS = 1058,
  OFF_THIN_OUT = 1060,
  OFF_PORT_DIRECT = 1062,
  OFF_DETAIL_FLAGS = 1064,
  OFF_BLACK_FINISH_FLAGS = 1066,
  OFF_OVERPRINT = 1070,
  OFF_FINISHING_PUNCH = 1072,
  OFF_COVER_PRINT = 1088,
  OFF_COVER_SOURCE = 1090,
  OFF_COVER_THICK = 1092,
  OFF_PAPER_OPTION_1 = 1094,
  OFF_PAPER_OPTION_2 = 1096,
  OFF_MPF_MANUAL = 1098,
  OFF_DOC_CONTENTS = 1100,
  OFF_ENV_WARNING = 1102,
  OFF_PINFO = 1184,
  OFF_ENABLE_ENV = 1186,
  OFF_PAPER_FEED = 1704,
  OFF_COLOR_DENSITY = 1714,
  OFF_SUPER_COLOR = 1716,
  OFF_BLANK_SKIP = 1718,
  OFF_DISP_TYPE = 1722,
  OFF_MONO_SETUP = 1726,
};

}  // namespace settings
