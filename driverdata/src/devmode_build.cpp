// The default DEVMODE of a model, from its capability record and user
// defaults.
#include <cstring>

#include "devmode_internal.h"
#include "driverdata/devmode.h"
#include "driverdata/model_cache.h"
#include "driverdata/model_lookups.h"
#include "driverdata/spooler_info.h"
#include "driverdata/user_papers.h"
#include "platform/windows.h"

using namespace devmode;

namespace devmode {

const ModelRecord* RecordOfCap(const ModelCapabilityRecord* cap) {
  return ModelRecordOfCapability(cap);
}

// Clears the whole field first, so no old characters remain behind a shorter name. Longer names
// are cut to cch - 1 characters, and NULL gives an empty field.
void CopyNameField(WCHAR* field, size_t cch, LPCWSTR name) {
  std::memset(field, 0, cch * sizeof(WCHAR));
  if (!name) return;
  for (size_t i = 0; i + 1 < cch && name[i]; ++i) field[i] = name[i];
}

// The query fills size with width, then length. On failure the outputs are left as they were, so
// callers set their own starting values.
bool UserPaperSize(const ModelCapabilityRecord* cap, int paperId, SHORT* pWidth, SHORT* pLength) {
  if (IsRenderer()) return false;
  WORD size[2] = {0, 0};
  // Every record is kept, so the finisher state changes nothing written.
  if (QueryUserPaperList(cap, UPQ_SIZE | UPQ_ALSO_OUTSIDE, size, sizeof size, paperId, FALSE, nullptr) < 0)
    return false;
  *pWidth = SHORT(size[0]);
  *pLength = SHORT(size[1]);
  return true;
}

// User paper ids, from 356 up, are asked of the user list first. If that fails, the size comes
// from the model's own papers, and the search is skipped when the default position already holds
// the id.
void DefaultPaperSize(const ModelCapabilityRecord* cap, int defaultPaper, SHORT* w, SHORT* l) {
  *w = 0;
  *l = 0;
  if (defaultPaper >= USER_PAPER_FIRST_ID && UserPaperSize(cap, defaultPaper, w, l)) return;
  const bool atOrder = GetPaperIdAt(cap, cap->PaperOrder) == defaultPaper;
  GetPaperSizeTenthMm(cap, atOrder ? cap->PaperOrder : FindPaperIndex(cap, defaultPaper, FALSE), w, l);
}

// A failed query returns 0, the same as a paper whose flag is 0.
int UserPaperEnvelope(const ModelCapabilityRecord* cap, int paperId) {
  if (IsRenderer()) return 0;
  WORD flag = 0;
  if (QueryUserPaperList(cap, UPQ_ENVELOPE | UPQ_ALSO_OUTSIDE, &flag, sizeof flag, paperId, FALSE, nullptr) <
      0)
    return 0;
  return SHORT(flag);
}

}  // namespace devmode

// Keeps the public and private collate fields equal. Only 1 turns collating on, so a default of 2
// gives 0; the field bit is set either way.
void ApplyCollate(DriverDevmode* pdm, int collateDefault) {
  pdm->dm.dmFields |= DM_COLLATE;
  SHORT collate = collateDefault == 1 ? 1 : 0;
  pdm->wCollate = collate;
  pdm->dm.dmCollate = collate;
}

// Derives the black finish fields from wColorFlags, working on a copy: changes made to f are not
// stored back. wColorSelect and UDhalftone must already be set.
void NormalizeBlackFinishFlags(DriverDevmode* pdm) {
  WORD f = pdm->wColorFlags;
  if (pdm->wColorSelect == 0 && pdm->UDhalftone == 2) f |= COLORFLAG_MULTI_COLOR_ROP;
  // With the multi-colour bit set, a low nibble of 1 becomes 2: the mask clears bits 0, 2 and 3,
  // then bit 1 is added. The result below is finish 1 with mode 0 instead of mode 1.
  if ((f & COLORFLAG_MULTI_COLOR_ROP) && (f & 0x0F) == 1) f = WORD((f & ~0x000D) | 0x0002);
  pdm->wMultiColorRop = (f & COLORFLAG_MULTI_COLOR_ROP) ? 1 : 0;
  // Bit 0 wins over bit 2, and bit 2 over bit 1. With none of them set, the mode is reset but
  // wBlackFinish keeps its value.
  if (f & 0x0001) {
    pdm->wBlackFinish = 1;
    pdm->wBlackFinishMode = 1;
  } else if (f & 0x0004) {
    pdm->wBlackFinish = 0;
    pdm->wBlackFinishMode = 3;
  } else if (f & 0x0002) {
    pdm->wBlackFinish = 1;
    pdm->wBlackFinishMode = 0;
  } else {
    pdm->wBlackFinishMode = 0;
  }
  // These two bits override wBlackFinish alone; the mode chosen above stays.
  if (f & 0x0010)
    pdm->wBlackFinish = 2;
  else if (f & 0x0020)
    pdm->wBlackFinish = 0;
}

namespace {

// Scale percentages indexed by UDExpand 0 to 5; for example, 2 selects 115.
const SHORT kScalePresets[6] = {100, 141, 115, 86, 81, 70};

// The amount taken off the printer memory figure; a resolution other than 300 or 600 costs the
// full 480.
int DpiMemoryCut(int dpi) {
  return dpi == 300 ? 160 : dpi == 600 ? 320 : 480;
}

// Accepts the four negative DMRES values, draft to high, or a resolution from 300 to 1200.
bool IsQualityValue(int q) {
  return (q >= -4 && q <= -1) || (q >= 300 && q <= 1200);
}

}  // namespace

// Fills the record in numbered steps whose order matters: raw defaults first, then values derived
// from them, then range checks on the result. A null pdm, or a cap that belongs to no loaded
// model, returns FALSE before anything is written; otherwise the previous content is wiped.
BOOL BuildDefaultDevmode(DriverDevmode* pdm, const ModelCapabilityRecord* cap, LPCWSTR deviceName,
                         LPCWSTR modelName) {
  const ModelRecord* record = RecordOfCap(cap);
  if (!pdm || !record) return FALSE;
  const ModelUserDefaults* ud = &record->defaults;
  // S and L read a short or a long of the user defaults at the given offset.
  auto S = [ud](int off) { return UserDefaultShort(ud, off); };
  auto L = [ud](int off) { return UserDefaultLong(ud, off); };
  // The finisher of the defaults selects the size limits; the shared record
  // is never consulted for it.
  const BOOL finisher = S(UD_Finisher) != 0;
  const SizeLimitRecord* limits = GetCustomSizeLimits(cap, finisher);

  // 1. Names, versions and sizes.
  std::memset(pdm, 0, sizeof *pdm);
  CopyNameField(pdm->szModelName, DEVMODE_MODEL_CCH, modelName);
  CopyNameField(pdm->dm.dmDeviceName, CCHDEVICENAME, deviceName);
  pdm->dm.dmSpecVersion = DRIVER_SPEC_VERSION;
  pdm->dm.dmDriverVersion = DRIVER_DRIVER_VERSION;
  pdm->dm.dmSize = DRIVER_DEVMODE_PUBLIC;
  pdm->dm.dmDriverExtra = DRIVER_DEVMODE_EXTRA;

  // 2. Quality and paper.
  const int defaultQuality = GetModelDefaultQuality(cap);
  // Kept in a local because steps 12 and 13 fall back to it when the paper cannot be used.
  const int defaultPaper = GetDefaultPaperId(cap, finisher);
  pdm->dm.dmPrintQuality = SHORT(defaultQuality);
  pdm->dm.dmPaperSize = SHORT(defaultPaper);
  // No custom size yet; step 12 puts in the default paper's size if 0 x 0 is outside the limits.
  pdm->wCustomWidth = 0;
  pdm->wCustomLength = 0;

  // 3. Plain fields. A monochrome model prints in monochrome whatever its
  // colour mode key says.
  const int colorMode = HasCap(cap, CAP_MONOCHROME) ? 2 : S(UD_colormode);
  pdm->UDCoverPrint = S(UD_CoverPrint);
  pdm->wCoverSource = S(UD_CoverSourceId);
  pdm->UDCoverPrintThick = S(UD_CoverPrintThick);
  pdm->EnvWarningDisplay = S(UD_EnvWarningDlg);
  // Writes six fields through one pointer. This relies on six adjacent shorts here and on the same
  // order, 2 apart, in the defaults, so neither layout may be rearranged alone.
  SHORT* envValues = &pdm->UDFreeHdd_General32;
  for (int i = 0; i < 6; ++i) envValues[i] = S(UD_FreeHdd_General32 + 2 * i);
  pdm->UDEnableEnv = S(UD_EnableEnv);
  pdm->UDDriverSetting_Pinfof = S(UD_DriverSetting_Pinfof);
  pdm->UDTonerSave = S(UD_TonerSave);
  pdm->dm.dmOrientation = S(UD_Orientation);
  pdm->dm.dmCopies = S(UD_Copies);
  pdm->dm.dmScale = S(UD_dmScale);
  pdm->UDDizaling = WORD(S(UD_Dizaling));
  pdm->UDDarkness = S(UD_Darkness);
  pdm->UDContrast = S(UD_Contrast);
  pdm->UDfColor = S(UD_fColor);
  pdm->UDExpand = S(UD_Expand);
  pdm->wReserved426 = 1;
  pdm->wReserved434 = 2;
  pdm->wReserved448 = 1;
  pdm->wReserved454 = 1;
  pdm->wReserved462 = 1;
  pdm->wReserved810 = 1;
  pdm->wReserved908 = 1;
  pdm->wReserved1054 = 1;
  // A SourceOrder of -1 makes the default paper type's id serve as the source. Step 14 therefore
  // accepts a source or a paper type.
  const int defaultSource = cap->SourceOrder == -1 ? GetPaperTypeIdAt(cap, cap->PaperTypeOrder)
                                                   : GetSourceIdAt(cap, cap->SourceOrder);
  pdm->dm.dmDefaultSource = SHORT(defaultSource);
  // Colour needs bit 0 of the default and a colour mode other than 2, so a monochrome model does
  // not report colour.
  pdm->dm.dmColor = ((S(UD_fColor) & 1) && colorMode != 2) ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;

  // 4. Layout.
  LONG finishing = L(UD_dwFinishingMode);
  // Mode 1, the booklet, needs a model that can print duplex and a duplex unit marked as
  // installed; otherwise it falls back to 0.
  if (finishing == 1 && !(HasCap(cap, CAP_DUPLEX) && S(UD_Duplex) != 0)) finishing = 0;
  pdm->UDdwFinishingMode = finishing;
  if (HasCap(cap, CAP_DUPLEX)) {
    pdm->dm.dmDuplex = S(UD_dmDuplex);
    pdm->UDBandArea_BookLet = S(UD_BandArea_BookLet);
  }
  pdm->UDBandArea_Nup = S(UD_BandArea_Nup);
  pdm->UDBandWidth_Nup = S(UD_BandWidth_Nup);
  pdm->UDBandWidth_BookLet = S(UD_BandWidth_BookLet);
  // Uses the corrected finishing mode, so a refused booklet takes the N-up band values.
  const bool booklet = finishing == 1;
  pdm->wBandArea = booklet ? pdm->UDBandArea_BookLet : pdm->UDBandArea_Nup;
  pdm->wBandWidth = booklet ? pdm->UDBandWidth_BookLet : pdm->UDBandWidth_Nup;
  pdm->dwNupPages = 1;
  pdm->dwNupColumns = 1;
  pdm->dwNupRows = 1;
  const LONG port = L(UD_multiPort), land = L(UD_multiLand);
  // Packs two choices as single bits: portrait in the low word, landscape in the high word.
  // Portrait 2 and landscape 1 give 0x4 | 0x20000 = 0x20004; a choice outside 0 to 3 leaves its
  // half zero.
  DWORD order = (port >= 0 && port <= 3) ? (1u << port) : 0;
  if (land >= 0 && land <= 3) order |= 1u << (16 + land);
  pdm->dwNupOrder = order;
  pdm->UDdwPageBorder = L(UD_dwPageBorder);
  pdm->UDmultipage = L(UD_multipage);
  pdm->UDdwSignature = L(UD_dwSignature);
  pdm->dwLayoutFlags = (L(UD_RightToLeft) ? 0x02u : 0u) | (L(UD_2UP) ? 0x20u : 0u);
  const LONG enlarge = L(UD_Enlarge);
  // Enlarge 1 means 4 poster pages and 2 means 9; other values mean 2.
  pdm->dwPosterPages = enlarge == 1 ? 4 : enlarge == 2 ? 9 : 2;
  pdm->UDCstmX = L(UD_CstmX);
  pdm->UDCstmY = L(UD_CstmY);
  pdm->dwPosterFlags = (L(UD_DirectionAuto) ? 0x1u : 0u) | (L(UD_DirectionPort) ? 0x2u : 0u) |
                       (L(UD_RegistMarks) ? 0x4u : 0u) | (L(UD_Overlap) ? 0x8u : 0u);
  pdm->UDdwRegistColor = DWORD(L(UD_dwRegistColor));
  pdm->UDOverlapWidth = L(UD_OverlapWidth);
  pdm->UDEnlarge = enlarge;
  pdm->dwOutputPaper = defaultPaper;
  pdm->dwFitFlags = L(UD_fitpage) ? FIT_TO_OUTPUT_PAPER : 0;

  // 5. Paper handling.
  pdm->UDfHbrMode = S(UD_fHbrMode);
  // A second copy of UDfHbrMode; step 17 corrects both together so they stay equal.
  pdm->wHbrModeCopy = S(UD_fHbrMode);
  pdm->UDfUserDefPaper = S(UD_fUserDefPaper);
  pdm->UDfPaperKind = S(UD_fPaperKind);
  pdm->UDPrDensity = S(UD_PrDensity);
  pdm->wMediaType = SHORT(GetMediaTypeIdAt(cap, cap->MediatypeOrder));
  pdm->UDautotray = S(UD_autotray) ? 1 : 0;
  pdm->SourceOption = WORD(S(UD_SouceOption));
  pdm->wNoLandDirect = S(UD_LandDirect) == 0 ? 1 : 0;
  // The long-edge bit also requires an A3 printer; the other two follow their defaults directly.
  pdm->wPaperCheckFlags =
      WORD((S(UD_sizechk) ? 0x1 : 0) | ((HasCap(cap, CAP_A3_PRINTER) && S(UD_LongEdge)) ? 0x2 : 0) |
           (S(UD_IntraySize) ? 0x4 : 0));
  pdm->UDMPFisManual = S(UD_MPFisManual);
  const bool residentFont = HasCap(cap, CAP_RESIDENT_FONT);
  // Without resident fonts the print mode is forced to 1, which in turn makes wFontMode 1.
  pdm->UDPrintMode = residentFont ? S(UD_PrintMode) : 1;
  pdm->wFontMode = (residentFont && pdm->UDPrintMode != 1) ? 2 : 1;

  // 6. Colour mode, fonts and memory.
  pdm->wColorMode = colorMode != 2 ? 1 : 0;
  pdm->dm.dmTTOption = S(UD_OUTorBIT) ? 2 : 4;
  pdm->wFontSubstitution = HasCap(cap, CAP_FONT_SUBSTITUTION) ? 1 : 0;
  // For example, a model with resident fonts at 600 dpi gets 3316 - 320 = 2996.
  pdm->dwPrinterMemory =
      (residentFont ? 3316 : 3496) - DpiMemoryCut(GetQualityDpi(cap, pdm->dm.dmPrintQuality));

  // 7. Colour fields.
  const int blackFinish = S(UD_BlackFinish);
  const bool mkk = HasCap(cap, CAP_MKK);
  pdm->UDhalftone = S(UD_halftone);
  pdm->UDColorDarkness = S(UD_ColorDarkness);
  pdm->UDColorContrast = S(UD_ColorContrast);
  pdm->UDcoloradjust = S(UD_coloradjust);
  pdm->UDcoloradjustOpt = S(UD_coloradjustOpt);
  pdm->wBlackFinish = blackFinish == 2 ? 0 : 1;
  pdm->wBlackFinishMode = blackFinish == 2 ? 3 : blackFinish == 1 ? 0 : 1;
  pdm->UDColorDensity = S(UD_ColorDensity);
  pdm->UDSuperColor = S(UD_SuperColor);
  pdm->UDIgnoreDCS = S(UD_IgnoreDCS);
  pdm->UDbAnoto = S(UD_bAnoto);
  pdm->UDbIgnoreAPScale = S(UD_bIgnoreAPScale);
  pdm->UDwJobType = S(UD_wJobType);
  pdm->UDOutputBin = S(UD_OutputBin);
  pdm->dwFinishing = 0;
  // Must be set before step 8, which tests it together with UDhalftone.
  pdm->wColorSelect = colorMode == 0 ? 3 : 0;
  pdm->UDColorProcessMode = S(UD_ColorProcessMode);
  pdm->UDImageThinOut = S(UD_ImageThinOut);
  // Without CAP_MKK the flags stay 0, so step 8 resets wBlackFinishMode to 0 and leaves
  // wBlackFinish as set above. With it, a default of 2 becomes flag 4, which step 8 turns into
  // finish 0, mode 3.
  if (mkk) pdm->wColorFlags = WORD(blackFinish == 2 ? 4 : blackFinish == 1 ? 2 : 1);
  pdm->UDMonoStupDlg = S(UD_MonoStupDlg);
  pdm->wPortDirect = S(UD_PortDirect) ? 1 : 0;

  // 8. Black finish from the colour flags.
  NormalizeBlackFinishFlags(pdm);

  // 9. Options and detail flags.
  pdm->DeviceOption = WORD((S(UD_Finisher) ? DEVOPT_FINISHER : 0) | (S(UD_Hdd) ? DEVOPT_HDD : 0) |
                           (S(UD_Duplex) ? DEVOPT_DUPLEX : 0) | (S(UD_JobSpool) ? DEVOPT_JOB_SPOOL : 0));
  pdm->UDdwJobTypeOption = 0x2u | (L(UD_dwJobTypeOption) ? 0x1u : 0u);
  pdm->UDBlankPaper_Skip = S(UD_BlankPaper_Skip);
  pdm->wDetailFlags = WORD((S(UD_fDriverExpand) ? 0x0001 : 0) | (S(UD_AdjLine) ? 0x0008 : 0) |
                           (S(UD_AP_Collate) ? 0x0010 : 0) | (S(UD_MaintenanceCycle) ? 0x0020 : 0) |
                           (S(UD_TIFF) ? 0x0080 : 0) | (S(UD_SpoolEMF) ? 0x8000 : 0));
  // These bits are added after step 8, so they do not change the black finish fields derived
  // there.
  if (mkk && S(UD_AlMatte)) pdm->wColorFlags |= 0x0020;
  if (S(UD_Rop_MultiColor)) pdm->wColorFlags |= COLORFLAG_MULTI_COLOR_ROP;
  if (S(UD_GraphicsBlackCMYK)) pdm->wColorFlags |= 0x0200;
  pdm->wReserved1068 = 2;
  pdm->UDfOverPrint = S(UD_fOverPrint);

  // 10. Fields and collate.
  pdm->dm.dmFields = DEVMODE_DEFAULT_FIELDS;
  // Must follow the assignment to dmFields, which would otherwise erase the collate bit.
  ApplyCollate(pdm, S(UD_fCollate));
  if (pdm->DeviceOption & DEVOPT_DUPLEX) pdm->dm.dmFields |= DM_DUPLEX;

  // 11. Orientation and quality.
  if (pdm->dm.dmOrientation != DMORIENT_PORTRAIT && pdm->dm.dmOrientation != DMORIENT_LANDSCAPE)
    pdm->dm.dmOrientation = DMORIENT_PORTRAIT;
  if (!IsQualityValue(pdm->dm.dmPrintQuality)) pdm->dm.dmPrintQuality = SHORT(defaultQuality);
  pdm->UDUiQuality = S(UD_UiQuality);

  // 12. Paper row and custom size.
  int row = FindPaperIndex(cap, pdm->dm.dmPaperSize, finisher);
  // -1 selects row 0 together with the default paper id. -2 passes through to step 13, which tries
  // the user papers.
  if (row == -1) {
    pdm->dm.dmPaperSize = SHORT(defaultPaper);
    row = 0;
  }
  // The output size is filled only here, so it stays 0 x 0 when the custom size already fits.
  if (!FitsLimits(limits, pdm->wCustomWidth, pdm->wCustomLength)) {
    SHORT w = 0, l = 0;
    DefaultPaperSize(cap, defaultPaper, &w, &l);
    pdm->wCustomWidth = pdm->wOutputCustomWidth = w;
    pdm->wCustomLength = pdm->wOutputCustomLength = l;
  }

  // 13. Paper size fields.
  SHORT w = 0, l = 0;
  // Custom and user papers set the width and length bits in dmFields. In the last branch the size
  // is filled in without touching those bits.
  if (IsCustomPaperId(pdm->dm.dmPaperSize)) {
    pdm->dm.dmPaperWidth = pdm->wCustomWidth;
    pdm->dm.dmPaperLength = pdm->wCustomLength;
    pdm->dm.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
  } else if (row == -2 && UserPaperSize(cap, pdm->dm.dmPaperSize, &w, &l)) {
    pdm->dm.dmPaperWidth = w;
    pdm->dm.dmPaperLength = l;
    pdm->dm.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
  } else {
    if (row == -2) {
      // Not a paper this driver can size: take the default one.
      pdm->dm.dmPaperSize = SHORT(defaultPaper);
      row = cap->PaperOrder;
    }
    GetPaperSizeTenthMm(cap, row, &w, &l);
    pdm->dm.dmPaperWidth = w;
    pdm->dm.dmPaperLength = l;
  }

  // 14. Source.
  if (FindSourceIndex(cap, pdm->dm.dmDefaultSource) < 0 &&
      FindPaperTypeIndex(cap, pdm->dm.dmDefaultSource) < 0)
    pdm->dm.dmDefaultSource = SHORT(defaultSource);

  // 15. Clamps.
  if (pdm->dm.dmCopies < 1 || pdm->dm.dmCopies > 999) pdm->dm.dmCopies = 1;
  WORD diz = pdm->UDDizaling;
  // The two bytes are checked apart: a low byte above 3 becomes 1, and a high byte from 6 to 0xFC
  // becomes 0xFD. So 0x0704 turns into 0x0701 and then 0xFD01.
  if ((diz & 0xFF) > 3) diz = WORD((diz & 0xFF00) | 1);
  const int dizHigh = diz >> 8;
  if (dizHigh < 0xFD && dizHigh > 5) diz = WORD((diz & 0xFF) | 0xFD00);
  pdm->UDDizaling = diz;
  if (pdm->UDDarkness < 0 || pdm->UDDarkness > 255) pdm->UDDarkness = 128;
  if (pdm->UDContrast < 0 || pdm->UDContrast > 255) pdm->UDContrast = 128;
  if (pdm->wReserved426 < 0 || pdm->wReserved426 > 5) pdm->wReserved426 = 1;
  // Also guards the table lookup in step 16: only 0 to 5 index kScalePresets.
  if (pdm->UDExpand < -1 || pdm->UDExpand > 6) pdm->UDExpand = -1;

  // 16. Scale.
  const SHORT udScale = S(UD_dmScale);
  // -1 takes the scale of the defaults, 0 to 5 take a preset, and 6 keeps the dmScale set in step
  // 3.
  if (pdm->UDExpand == -1) {
    pdm->dm.dmScale = udScale;
  } else if (pdm->UDExpand != 6) {
    pdm->dm.dmScale = kScalePresets[pdm->UDExpand];
    if (pdm->dm.dmScale < 25 || pdm->dm.dmScale > 400) {
      pdm->dm.dmScale = udScale;
      pdm->UDExpand = 0;
    }
  }
  if (S(UD_ScaleField))
    pdm->dm.dmFields |= DM_SCALE;
  else
    pdm->dm.dmFields &= ~DWORD(DM_SCALE);
  // The lock needs both conditions; otherwise it keeps the 0 from the initial clearing.
  if (pdm->UDbIgnoreAPScale && !S(UD_ScaleField)) pdm->wScaleLock = 1;

  // 17. More clamps.
  if (pdm->UDfHbrMode < 0 || pdm->UDfHbrMode > 4) {
    pdm->UDfHbrMode = 1;
    pdm->wHbrModeCopy = 1;
  }
  if (pdm->UDPrDensity == 0 || pdm->UDPrDensity < -5 || pdm->UDPrDensity > 5)
    pdm->UDPrDensity = S(UD_PrDensity);
  // Keeps the low byte of the media type id, so 0x0105 would become 5.
  pdm->wMediaType = SHORT(pdm->wMediaType & 0x00FF);
  if (pdm->wReserved460 != 0 && pdm->wReserved460 != 1) pdm->wReserved460 = 0;
  if (pdm->wReserved798 < 0 || pdm->wReserved798 > 3) pdm->wReserved798 = 0;
  if (pdm->UDTonerSave < 0 || pdm->UDTonerSave > 2) pdm->UDTonerSave = 0;
  if (pdm->wReserved800 < 0 || pdm->wReserved800 > 17) pdm->wReserved800 = 0;
  if (pdm->wReserved802 < 0 || pdm->wReserved802 > 17) pdm->wReserved802 = 0;
  if (pdm->wReserved434 < 0 || pdm->wReserved434 > 2) pdm->wReserved434 = 2;
  // Bit 0 survives the mask, so the field still agrees with the dmColor choice made in step 3.
  pdm->UDfColor = SHORT(pdm->UDfColor & 0x3);
  pdm->wReserved428 = 0;
  pdm->wReserved448 = 1;
  WORD w462 = pdm->wReserved462;
  // The low byte must be 0 to 3, else it becomes 1; a high byte other than 1 is cleared. For
  // example, 0x0205 becomes 0x0201 and then 0x0001.
  if ((w462 & 0xFF) > 3) w462 = WORD((w462 & 0xFF00) | 1);
  if ((w462 >> 8) != 1) w462 = WORD(w462 & 0xFF);
  pdm->wReserved462 = w462;
  pdm->wReserved468 = 0;
  pdm->UDDispType = S(UD_DispType);
  return TRUE;
}

// Uses the driver's name both to find the capability record and as the model name stored in the
// DEVMODE. FALSE when the driver information or the model is not found; pdm is then untouched.
BOOL BuildPrinterDefaultDevmode(DriverDevmode* pdm, LPCWSTR deviceName, HANDLE hPrinter) {
  if (!pdm) return FALSE;
  auto* info = static_cast<DRIVER_INFO_2W*>(AllocPrinterDriverInfo(hPrinter, 2));
  if (!info) return FALSE;
  BOOL ok = FALSE;
  const ModelCapabilityRecord* cap = info->pName ? GetModelCapabilities(info->pName) : nullptr;
  if (cap) ok = BuildDefaultDevmode(pdm, cap, deviceName, info->pName);
  // Freed only after the build, because pName points into this block.
  GlobalFree(info);
  return ok;
}
