// Shared by the DEVMODE builder, merge and conversion: where the UD values
// sit in ModelUserDefaults and a few helpers over the capability record.
#pragma once

#include <cstring>

#include "driverdata/devmode.h"
#include "driverdata/host.h"
#include "driverdata/model_record.h"

namespace devmode {

// Offsets of the UD values within ModelUserDefaults.
enum UdOffset : int {
  UD_fitpage = 256,
  UD_DefaultPaperId = 260,
  UD_CoverPrint = 268,
  UD_CoverSourceId = 272,
  UD_CoverPrintThick = 274,
  UD_DriverSetting_Pinfof = 276,
  UD_Orientation = 278,
  UD_PortDirect = 280,
  UD_LandDirect = 282,
  UD_LongEdge = 284,
  UD_Copies = 286,
  UD_wJobType = 288,
  UD_fCollate = 290,
  UD_dwJobTypeOption = 292,
  UD_SouceOption = 296,
  UD_autotray = 298,
  UD_sizechk = 300,
  UD_Duplex = 302,
  UD_Hdd = 304,
  UD_JobSpool = 306,
  UD_Finisher = 308,
  UD_dwFinishingMode = 316,
  UD_multipage = 320,
  UD_dwPageBorder = 324,
  UD_multiPort = 328,
  UD_multiLand = 332,
  UD_dwSignature = 336,
  UD_2UP = 340,
  UD_RightToLeft = 344,
  UD_Enlarge = 348,
  UD_RegistMarks = 352,
  UD_dwRegistColor = 356,
  UD_Overlap = 360,
  UD_OverlapWidth = 364,
  UD_CstmX = 368,
  UD_CstmY = 372,
  UD_DirectionPort = 376,
  UD_DirectionAuto = 380,
  UD_dmScale = 384,
  UD_BandArea_Nup = 386,
  UD_BandArea_BookLet = 388,
  UD_BandWidth_Nup = 390,
  UD_BandWidth_BookLet = 392,
  UD_OutputBin = 394,
  UD_ColorProcessMode = 400,
  UD_dmDuplex = 402,
  UD_colormode = 404,
  UD_halftone = 406,
  UD_coloradjust = 408,
  UD_coloradjustOpt = 410,
  UD_fOverPrint = 412,
  UD_BlackFinish = 414,
  UD_fColor = 416,
  UD_PrintQuality = 418,
  UD_ImageThinOut = 420,
  UD_fDriverExpand = 422,
  UD_Rop_MultiColor = 424,
  UD_AlMatte = 426,
  UD_GraphicsBlackCMYK = 428,
  UD_SpoolEMF = 430,  // stored inverted: non-zero when the model does not spool EMF
  UD_TIFF = 432,
  UD_AdjLine = 434,
  UD_AP_Collate = 436,
  UD_OUTorBIT = 438,
  UD_EnvWarningDlg = 586,
  UD_FreeHdd_General32 = 588,  // six values
  UD_EnableEnv = 600,
  UD_TonerSave = 608,
  UD_ColorDarkness = 610,
  UD_ColorContrast = 612,
  UD_Darkness = 614,
  UD_Contrast = 616,
  UD_MPFisManual = 618,
  UD_MaintenanceCycle = 2364,
  UD_Dizaling = 2366,
  UD_PrintMode = 2368,
  UD_Expand = 2370,
  UD_fHbrMode = 2374,
  UD_fPaperKind = 2376,
  UD_fUserDefPaper = 2378,
  UD_PrDensity = 2380,
  UD_IntraySize = 2382,
  UD_ScaleField = 2384,
  UD_ColorDensity = 2386,
  UD_SuperColor = 2388,
  UD_BlankPaper_Skip = 2390,
  UD_DispType = 2394,
  UD_IgnoreDCS = 2396,
  UD_MonoStupDlg = 2398,
  UD_UiQuality = 2400,
  UD_ICMMethod = 2402,
  UD_ICMIntent = 2404,
  UD_IgnoreDmColorFlg = 2406,
  UD_bAnoto = 2408,
  UD_bIgnoreAPScale = 2410,
};

constexpr int kUdValuesBase = offsetof(ModelUserDefaults, values);

inline SHORT UdShort(const ModelUserDefaults* ud, int offset) {
  SHORT v;
  std::memcpy(&v, ud->values + (offset - kUdValuesBase), sizeof v);
  return v;
}
inline LONG UdLong(const ModelUserDefaults* ud, int offset) {
  LONG v;
  std::memcpy(&v, ud->values + (offset - kUdValuesBase), sizeof v);
  return v;
}

// Capability flags read by the DEVMODE code.
enum : DWORD {
  CAPF_RESIDENT_FONT = 0x00000002,
  CAPF_A3_PRINTER = 0x00000008,
  CAPF_DUPLEX = 0x00000020,
  CAPF_FONT_SUBSTITUTION = 0x00000800,
  CAPF_MONOCHROME = 0x00008000,
  CAPF_REVERSE_PORTRAIT = 0x00010000,
  CAPF_MKK = 0x00020000,
  CAPF_WIDE_USER_DEFINE_PAPER = 0x00800000,
};

inline bool HasCap(const ModelCapabilityRecord* cap, DWORD flag) {
  return (cap->dwCapabilities & flag) != 0;
}

// The loaded ModelRecord of a capability record: the table's own record, or
// the model of that name when the caller holds a copy of the capability
// record. NULL when the model is not loaded.
const ModelRecord* RecordOfCap(const ModelCapabilityRecord* cap);

inline bool IsRenderer() {
  return GetDriverDataHost().variant == DriverVariantRenderer;
}

inline bool IsCustomPaperId(int id) {
  return id == 256 || id == 263 || id == 264;
}

inline bool FitsLimits(const SizeLimitRecord* limits, int width, int length) {
  return limits && width >= limits->minWidth && width <= limits->maxWidth && length >= limits->minLength &&
         length <= limits->maxLength;
}

// The width and length of a user-defined paper (tenths of a millimetre)
// from the shared list; FALSE when the list does not give them. The caller
// has checked the size limits (with its own finisher state).
bool UserPaperSize(const ModelCapabilityRecord* cap, int paperId, SHORT* pWidth, SHORT* pLength);
// The envelope flag of a user-defined paper; 0 when the list does not know
// the id.
int UserPaperEnvelope(const ModelCapabilityRecord* cap, int paperId);

// Copies a name into a fixed field, cut to cch - 1 characters, rest zero.
void CopyNameField(WCHAR* field, size_t cch, LPCWSTR name);

}  // namespace devmode
