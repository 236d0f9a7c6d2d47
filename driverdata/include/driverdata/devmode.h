// The driver's DEVMODE: the 220-byte public part followed by a 1,640-byte
// private part. Stored by the spooler and by applications, so the layout is a
// file format; every field sits at a fixed offset.
#pragma once

#include <cstddef>

#include "driverdata/model_record.h"
#include "platform/windows.h"

#define DRIVER_DEVMODE_SIZE 1860
#define DRIVER_DEVMODE_PUBLIC 220
#define DRIVER_DEVMODE_EXTRA 1640
#define DRIVER_SPEC_VERSION 0x0401
#define DRIVER_DRIVER_VERSION 0x0500
#define DEVMODE_MODEL_CCH 32

// Public sizes of the known DEVMODE versions.
#define DEVMODE_SIZE_320 188
#define DEVMODE_SIZE_400 212
#define DEVMODE_SIZE_401 220
// The private part is taken from a DEVMODE with at least this much.
#define DEVMODE_MIN_PRIVATE 664

// dmFields of a freshly built DEVMODE.
#define DEVMODE_DEFAULT_FIELDS 0x0F03
#define DM_ICM_FIELDS (DM_ICMMETHOD | DM_ICMINTENT)

// DeviceOption bits.
#define DEVOPT_FINISHER 0x0001
#define DEVOPT_HDD 0x0002
#define DEVOPT_DUPLEX 0x0008
#define DEVOPT_JOB_SPOOL 0x0020

// dwFitFlags bits.
#define FIT_TO_OUTPUT_PAPER 0x0001
#define FIT_OUTPUT_CHOSEN 0x0010

// wColorFlags bits.
#define COLORFLAG_MULTI_COLOR_ROP 0x0100

#ifndef CDM_CONVERT
#define CDM_CONVERT 0x01
#define CDM_CONVERT351 0x02
#define CDM_DRIVER_DEFAULT 0x04
#endif

struct DriverDevmode {
  DEVMODEW dm;
  LONG UDdwFinishingMode;  // 0 normal, 1 booklet, 2
  LONG dwNupPages;
  LONG dwNupColumns;
  LONG dwNupRows;
  DWORD dwNupOrder;  // low word portrait order, high word landscape order
  LONG UDdwPageBorder;
  LONG UDmultipage;  // 0..6
  LONG lReserved248;
  LONG UDdwSignature;  // -1 off, 1..4
  DWORD dwLayoutFlags;
  LONG lReserved260;
  LONG lReserved264;
  LONG dwOutputPaper;
  DWORD dwFitFlags;
  SHORT wOutputCustomWidth;
  SHORT wOutputCustomLength;
  BYTE abReserved280[8];
  LONG dwPosterPages;
  LONG UDCstmX;
  LONG UDCstmY;
  DWORD dwPosterFlags;
  DWORD UDdwRegistColor;
  LONG UDOverlapWidth;
  LONG UDEnlarge;
  LONG lReserved316;
  BYTE abReserved320[80];
  LONG lDeviceInfo400;  // 0 or 1, read by the renderer's device information
  WORD wJobOption;      // bit 3 belongs to the renderer's escapes
  BYTE abReserved406[14];
  WORD UDDizaling;
  SHORT UDDarkness;
  SHORT wPageTurn;  // bits 0..2; 0 and 1 together turn the page by 180 degrees
  SHORT wReserved426;
  SHORT wReserved428;
  SHORT UDfColor;
  SHORT UDContrast;
  SHORT wReserved434;
  SHORT wCustomWidth;
  SHORT wCustomLength;
  SHORT UDExpand;
  SHORT wNupOrderIndex;
  SHORT wPageBorder;
  SHORT UDfHbrMode;
  SHORT wReserved448;
  SHORT UDfUserDefPaper;
  SHORT wReserved452;
  SHORT wReserved454;
  SHORT UDPrDensity;
  SHORT wMediaType;
  SHORT wReserved460;
  WORD wReserved462;
  SHORT UDfPaperKind;
  SHORT wHbrModeCopy;
  SHORT wReserved468;
  SHORT UDTonerSave;
  WORD wReserved472;
  SHORT wReserved474;
  BYTE abReserved476[322];
  SHORT wReserved798;
  SHORT wReserved800;
  SHORT wReserved802;
  SHORT UDautotray;
  SHORT UDbAnoto;
  SHORT wNoLandDirect;
  SHORT wReserved810;
  SHORT wScaleLock;
  SHORT UDPrintMode;
  SHORT wFontSubstitution;
  SHORT wFontMode;
  WCHAR szModelName[DEVMODE_MODEL_CCH];
  LONG dwPrinterMemory;
  SHORT wBindingTurn;  // bit 0 turns the binding edge for duplex
  SHORT wBandArea;
  SHORT UDBandArea_Nup;
  SHORT UDBandArea_BookLet;
  SHORT wBandWidth;
  SHORT UDBandWidth_Nup;
  SHORT UDBandWidth_BookLet;
  SHORT wColorMode;  // 1 colour, 0 monochrome
  SHORT wBlackFinish;
  SHORT wReserved906;
  SHORT wReserved908;
  SHORT UDhalftone;
  SHORT wColorMatchMode;
  SHORT UDcoloradjust;
  SHORT UDcoloradjustOpt;
  SHORT wReserved918;
  SHORT wReserved920;
  SHORT UDColorDarkness;
  SHORT UDColorContrast;
  SHORT UDbIgnoreAPScale;
  SHORT wReserved928;
  SHORT UDwJobType;
  SHORT UDOutputBin;
  WORD DeviceOption;
  SHORT UDUiQuality;
  WORD SourceOption;
  SHORT wColorSelect;
  BYTE abReserved942[2];
  LONG dwPIN;
  BYTE abReserved948[80];
  DWORD UDdwJobTypeOption;
  SHORT wMultiColorRop;
  SHORT wBlackFinishMode;
  BYTE abReserved1036[16];
  SHORT wReserved1052;
  SHORT wReserved1054;
  SHORT wCollate;
  SHORT UDColorProcessMode;
  SHORT UDImageThinOut;
  SHORT wPortDirect;
  WORD wDetailFlags;
  WORD wColorFlags;
  SHORT wReserved1068;
  SHORT UDfOverPrint;
  DWORD dwFinishing;
  SHORT wDataStamp[6];
  SHORT UDCoverPrint;
  SHORT wCoverSource;
  SHORT UDCoverPrintThick;
  SHORT wReserved1094;
  SHORT wReserved1096;
  SHORT UDMPFisManual;
  SHORT EnvDocContents;
  SHORT EnvWarningDisplay;
  SHORT UDFreeHdd_General32;
  SHORT UDFreeMem_General32;
  SHORT UDFreeGdi_General32;
  SHORT UDFreeHdd_DTP32;
  SHORT UDFreeMem_DTP32;
  SHORT UDFreeGdi_DTP32;
  SHORT wReserved1116;
  BYTE abReserved1118[66];
  SHORT UDDriverSetting_Pinfof;
  SHORT UDEnableEnv;
  BYTE abReserved1188[516];
  WORD wPaperCheckFlags;
  BYTE abReserved1706[8];
  SHORT UDColorDensity;
  SHORT UDSuperColor;
  SHORT UDBlankPaper_Skip;
  BYTE abReserved1720[2];
  SHORT UDDispType;
  SHORT UDIgnoreDCS;
  SHORT UDMonoStupDlg;
  SHORT wColorSelectEffective;
  BYTE abReserved1730[130];
};

#define DD_OFFSET(field, off) static_assert(offsetof(DriverDevmode, field) == (off), #field)
static_assert(sizeof(DriverDevmode) == DRIVER_DEVMODE_SIZE);
DD_OFFSET(UDdwFinishingMode, 220);
DD_OFFSET(dwNupPages, 224);
DD_OFFSET(dwNupColumns, 228);
DD_OFFSET(dwNupRows, 232);
DD_OFFSET(dwNupOrder, 236);
DD_OFFSET(UDdwPageBorder, 240);
DD_OFFSET(UDmultipage, 244);
DD_OFFSET(lReserved248, 248);
DD_OFFSET(UDdwSignature, 252);
DD_OFFSET(dwLayoutFlags, 256);
DD_OFFSET(lReserved260, 260);
DD_OFFSET(lReserved264, 264);
DD_OFFSET(dwOutputPaper, 268);
DD_OFFSET(dwFitFlags, 272);
DD_OFFSET(wOutputCustomWidth, 276);
DD_OFFSET(wOutputCustomLength, 278);
DD_OFFSET(abReserved280, 280);
DD_OFFSET(dwPosterPages, 288);
DD_OFFSET(UDCstmX, 292);
DD_OFFSET(UDCstmY, 296);
DD_OFFSET(dwPosterFlags, 300);
DD_OFFSET(UDdwRegistColor, 304);
DD_OFFSET(UDOverlapWidth, 308);
DD_OFFSET(UDEnlarge, 312);
DD_OFFSET(lReserved316, 316);
DD_OFFSET(abReserved320, 320);
DD_OFFSET(lDeviceInfo400, 400);
DD_OFFSET(wJobOption, 404);
DD_OFFSET(abReserved406, 406);
DD_OFFSET(UDDizaling, 420);
DD_OFFSET(UDDarkness, 422);
DD_OFFSET(wPageTurn, 424);
DD_OFFSET(wReserved426, 426);
DD_OFFSET(wReserved428, 428);
DD_OFFSET(UDfColor, 430);
DD_OFFSET(UDContrast, 432);
DD_OFFSET(wReserved434, 434);
DD_OFFSET(wCustomWidth, 436);
DD_OFFSET(wCustomLength, 438);
DD_OFFSET(UDExpand, 440);
DD_OFFSET(wNupOrderIndex, 442);
DD_OFFSET(wPageBorder, 444);
DD_OFFSET(UDfHbrMode, 446);
DD_OFFSET(wReserved448, 448);
DD_OFFSET(UDfUserDefPaper, 450);
DD_OFFSET(wReserved452, 452);
DD_OFFSET(wReserved454, 454);
DD_OFFSET(UDPrDensity, 456);
DD_OFFSET(wMediaType, 458);
DD_OFFSET(wReserved460, 460);
DD_OFFSET(wReserved462, 462);
DD_OFFSET(UDfPaperKind, 464);
DD_OFFSET(wHbrModeCopy, 466);
DD_OFFSET(wReserved468, 468);
DD_OFFSET(UDTonerSave, 470);
DD_OFFSET(wReserved472, 472);
DD_OFFSET(wReserved474, 474);
DD_OFFSET(abReserved476, 476);
DD_OFFSET(wReserved798, 798);
DD_OFFSET(wReserved800, 800);
DD_OFFSET(wReserved802, 802);
DD_OFFSET(UDautotray, 804);
DD_OFFSET(UDbAnoto, 806);
DD_OFFSET(wNoLandDirect, 808);
DD_OFFSET(wReserved810, 810);
DD_OFFSET(wScaleLock, 812);
DD_OFFSET(UDPrintMode, 814);
DD_OFFSET(wFontSubstitution, 816);
DD_OFFSET(wFontMode, 818);
DD_OFFSET(szModelName, 820);
DD_OFFSET(dwPrinterMemory, 884);
DD_OFFSET(wBindingTurn, 888);
DD_OFFSET(wBandArea, 890);
DD_OFFSET(UDBandArea_Nup, 892);
DD_OFFSET(UDBandArea_BookLet, 894);
DD_OFFSET(wBandWidth, 896);
DD_OFFSET(UDBandWidth_Nup, 898);
DD_OFFSET(UDBandWidth_BookLet, 900);
DD_OFFSET(wColorMode, 902);
DD_OFFSET(wBlackFinish, 904);
DD_OFFSET(wReserved906, 906);
DD_OFFSET(wReserved908, 908);
DD_OFFSET(UDhalftone, 910);
DD_OFFSET(wColorMatchMode, 912);
DD_OFFSET(UDcoloradjust, 914);
DD_OFFSET(UDcoloradjustOpt, 916);
DD_OFFSET(wReserved918, 918);
DD_OFFSET(wReserved920, 920);
DD_OFFSET(UDColorDarkness, 922);
DD_OFFSET(UDColorContrast, 924);
DD_OFFSET(UDbIgnoreAPScale, 926);
DD_OFFSET(wReserved928, 928);
DD_OFFSET(UDwJobType, 930);
DD_OFFSET(UDOutputBin, 932);
DD_OFFSET(DeviceOption, 934);
DD_OFFSET(UDUiQuality, 936);
DD_OFFSET(SourceOption, 938);
DD_OFFSET(wColorSelect, 940);
DD_OFFSET(abReserved942, 942);
DD_OFFSET(dwPIN, 944);
DD_OFFSET(abReserved948, 948);
DD_OFFSET(UDdwJobTypeOption, 1028);
DD_OFFSET(wMultiColorRop, 1032);
DD_OFFSET(wBlackFinishMode, 1034);
DD_OFFSET(abReserved1036, 1036);
DD_OFFSET(wReserved1052, 1052);
DD_OFFSET(wReserved1054, 1054);
DD_OFFSET(wCollate, 1056);
DD_OFFSET(UDColorProcessMode, 1058);
DD_OFFSET(UDImageThinOut, 1060);
DD_OFFSET(wPortDirect, 1062);
DD_OFFSET(wDetailFlags, 1064);
DD_OFFSET(wColorFlags, 1066);
DD_OFFSET(wReserved1068, 1068);
DD_OFFSET(UDfOverPrint, 1070);
DD_OFFSET(dwFinishing, 1072);
DD_OFFSET(wDataStamp, 1076);
DD_OFFSET(UDCoverPrint, 1088);
DD_OFFSET(wCoverSource, 1090);
DD_OFFSET(UDCoverPrintThick, 1092);
DD_OFFSET(wReserved1094, 1094);
DD_OFFSET(wReserved1096, 1096);
DD_OFFSET(UDMPFisManual, 1098);
DD_OFFSET(EnvDocContents, 1100);
DD_OFFSET(EnvWarningDisplay, 1102);
DD_OFFSET(UDFreeHdd_General32, 1104);
DD_OFFSET(UDFreeGdi_DTP32, 1114);
DD_OFFSET(wReserved1116, 1116);
DD_OFFSET(abReserved1118, 1118);
DD_OFFSET(UDDriverSetting_Pinfof, 1184);
DD_OFFSET(UDEnableEnv, 1186);
DD_OFFSET(abReserved1188, 1188);
DD_OFFSET(wPaperCheckFlags, 1704);
DD_OFFSET(abReserved1706, 1706);
DD_OFFSET(UDColorDensity, 1714);
DD_OFFSET(UDSuperColor, 1716);
DD_OFFSET(UDBlankPaper_Skip, 1718);
DD_OFFSET(abReserved1720, 1720);
DD_OFFSET(UDDispType, 1722);
DD_OFFSET(UDIgnoreDCS, 1724);
DD_OFFSET(UDMonoStupDlg, 1726);
DD_OFFSET(wColorSelectEffective, 1728);
DD_OFFSET(abReserved1730, 1730);
#undef DD_OFFSET

// Fills all 1,860 bytes with the model's defaults. The model's records must
// be loaded; the record is not changed. Returns TRUE.
BOOL BuildDefaultDevmode(DriverDevmode* pdm, const ModelCapabilityRecord* cap, LPCWSTR deviceName,
                         LPCWSTR modelName);
// The printer's default DEVMODE, the model named by its driver. FALSE, and
// the record untouched, when the driver information cannot be read or the
// model is not loaded.
BOOL BuildPrinterDefaultDevmode(DriverDevmode* pdm, LPCWSTR deviceName, HANDLE hPrinter);

// Merges an incoming DEVMODE (of any size; bytes behind dmSize +
// dmDriverExtra are never read) into the printer's default and validates
// every field. The model is the one named in the default (nothing changes
// when it is not loaded). Returns TRUE.
BOOL MergeDevmode(DriverDevmode* pdmOut, const DEVMODEW* pdmIn);
// The same with the model's capability record given and the incoming bytes
// bounded by cbIn as well as by the sizes it declares.
BOOL MergeDevmodeForModel(DriverDevmode* pdmOut, const void* pIn, size_t cbIn,
                          const ModelCapabilityRecord* cap);
// Sets or clears the ICM method and intent by the colour-matching choice.
void ApplyIcmDefaults(DriverDevmode* pdm, const DEVMODEW* pdmIn, const ModelCapabilityRecord* cap);
// Derives the black-finish fields from wColorFlags.
void NormalizeBlackFinishFlags(DriverDevmode* pdm);
// Sets DM_COLLATE, dmCollate and wCollate from the collate default.
void ApplyCollate(DriverDevmode* pdm, int collateDefault);

// Copies public and private bytes from source to target at the target's
// sizes and version; the number of bytes copied, or -1.
LONG ConvertDevmode(const DEVMODEW* pdmSrc, DEVMODEW* pdmDst);
// Copies the driver's DEVMODE to the caller's buffer, at the smaller sizes of
// the reference when one is given; TRUE when bytes were copied.
BOOL CopyDevmodeOut(const DEVMODEW* pdmDriver, const DEVMODEW* pdmRef, DEVMODEW* pdmBuffer);
// The four data-stamp words at offset 1076, as far as the record's declared
// size (dmSize + dmDriverExtra) holds them; words it does not hold read as 0.
void ReadDevmodeDataStamp(const DEVMODEW* pdm, SHORT stamp[4]);
// TRUE when the data stamps of two records differ (read as above).
BOOL DevmodeDataStampsDiffer(const DEVMODEW* a, const DEVMODEW* b);
// The three modes of the DEVMODE conversion entry point: 1 done, 2 the
// caller builds the default (or the mode is not handled here), 0 failed with
// the last error set.
int HandleConvertDevMode(const DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbNeeded, DWORD fMode);
