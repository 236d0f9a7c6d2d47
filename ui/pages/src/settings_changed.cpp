// Whether the working DEVMODE still holds what the selected source (the
// model's defaults or a stored setting) gives: each field is compared with
// the value the group resets would write.
#include "ui_pages/settings_changed.h"

#include "driverdata/model_cache.h"
#include "driverdata/model_data.h"
#include "driverdata/model_lookups.h"
#include "ui_core/property_sheet.h"
#include "ui_pages/saved_settings.h"
#include "ui_pages/setting_groups.h"
#include "ui_pages/watermark_records.h"

using namespace settings;

namespace {

// Counts the fields that differ.
class Comparison {
 public:
  // The source is held by reference and must outlive the comparison.
  Comparison(const DriverDevmode* dm, const SettingSource& src) : dm_(dm), src_(src) {}
  SHORT S(int off) const { return UserDefaultShort(src_.ud, off); }
  LONG L(int off) const { return UserDefaultLong(src_.ud, off); }
  // Adds 1 for a difference and 0 for a match, so the checks go on after the first mismatch.
  void Equal(LONG actual, LONG expected) { differ_ += actual != expected; }
  // The expected value counts as on when it isn't 0, just as the resets set bits. With word 0x28,
  // bit 3 matches an expected 1 or 5 and differs from 0.
  void Bit(LONG word, int bit, LONG expected) { Equal((DWORD(word) >> bit) & 1, expected != 0); }
  // The expected value is cut to 16 bits like the stored one, so 0xFFFF matches a field that reads
  // back as -1.
  void I16(size_t off, LONG expected) { Equal(GetI16(dm_, off), SHORT(expected)); }
  void I32(size_t off, LONG expected) { Equal(GetI32(dm_, off), expected); }
  int Differ() const { return differ_; }
  const DriverDevmode* dm() const { return dm_; }
  const SettingSource& src() const { return src_; }

 private:
  const DriverDevmode* dm_;
  const SettingSource& src_;
  int differ_ = 0;
};

// Any rule the resets apply to a value before writing it must be repeated here, or an untouched
// DEVMODE would be reported as changed.
void CompareJobAndLayout(Comparison& c) {
  const DriverDevmode* dm = c.dm();
  // Only a default of exactly 1 expects collating; other values expect 0.
  c.I16(OFF_COLLATE, c.S(UD_fCollate) == 1 ? 1 : 0);
  c.I16(OFF_JOB_TYPE, c.S(UD_wJobType));
  c.Equal(dm->dm.dmPrintQuality, c.S(UD_PrintQuality));
  c.Equal(dm->dm.dmCopies, c.S(UD_Copies));
  c.Equal(dm->dm.dmScale, c.S(UD_dmScale));
  c.I32(OFF_REGIST_COLOR, c.L(UD_dwRegistColor));
  c.I32(OFF_CSTM_X, c.L(UD_CstmX));
  c.I32(OFF_CSTM_Y, c.L(UD_CstmY));
  c.I32(OFF_SIGNATURE, c.L(UD_dwSignature));
  c.I32(OFF_MULTIPAGE, c.L(UD_multipage));
  c.I32(OFF_PAGE_BORDER, c.L(UD_dwPageBorder));
  c.I32(OFF_OVERLAP_WIDTH, c.L(UD_OverlapWidth));
  c.I32(OFF_ENLARGE, c.L(UD_Enlarge));
  c.I16(OFF_COLOR_PROCESS, c.S(UD_ColorProcessMode));
  c.I16(OFF_BAND_WIDTH_BOOKLET, c.S(UD_BandWidth_BookLet));
  c.I16(OFF_BAND_WIDTH_NUP, c.S(UD_BandWidth_Nup));
  c.I16(OFF_BAND_AREA_BOOKLET, c.S(UD_BandArea_BookLet));
  c.I16(OFF_BAND_AREA_NUP, c.S(UD_BandArea_Nup));
  c.I16(OFF_THIN_OUT, c.S(UD_ImageThinOut));
  c.I16(OFF_COLOR_ADJUST_OPT, c.S(UD_coloradjustOpt));
  c.I16(OFF_COLOR_ADJUST, c.S(UD_coloradjust));
  c.I16(OFF_HALFTONE, c.S(UD_halftone));

  LONG layout = c.L(UD_dwFinishingMode);
  // The same booklet fallback as in ResetLayout: a default of 1 without the duplex unit is
  // expected as 0.
  if (layout == 1 && !(dm->DeviceOption & DEVOPT_DUPLEX)) layout = 0;
  c.I32(OFF_LAYOUT_TYPE, layout);

  const LONG poster = GetI32(dm, OFF_POSTER_FLAGS);
  // Bits 3 to 0 stand for the masks 0x8, 0x4, 0x2 and 0x1 that ResetLayout puts in the poster
  // word.
  c.Bit(poster, 3, c.L(UD_Overlap));
  c.Bit(poster, 2, c.L(UD_RegistMarks));
  c.Bit(poster, 1, c.L(UD_DirectionPort));
  c.Bit(poster, 0, c.L(UD_DirectionAuto));
  const LONG booklet = GetI32(dm, OFF_BOOKLET_FLAGS);
  c.Bit(booklet, 5, c.L(UD_2UP));
  c.Bit(booklet, 1, c.L(UD_RightToLeft));

  const bool scaleField = c.S(UD_ScaleField) != 0;
  c.Equal((dm->dm.dmFields & DM_SCALE) != 0, scaleField);
  // Checked only under the condition on which ResetJobGroup writes it; otherwise the field has no
  // expected value.
  if (c.S(UD_bIgnoreAPScale)) c.I16(OFF_NO_SCALING, scaleField ? 0 : 1);
  // Without a duplex unit the expected value is 1, whatever the source holds, as in
  // ResetDuplexAndBinding.
  c.Equal(dm->dm.dmDuplex, (dm->DeviceOption & DEVOPT_DUPLEX) ? c.S(UD_dmDuplex) : 1);
}

void CompareDetail(Comparison& c, const ModelCapabilityRecord* modelCaps) {
  // The bit numbers match the masks in ResetDetailGroup, so bit 15 is 0x8000. The other bits of
  // the word aren't compared.
  const LONG detail = WORD(GetI16(c.dm(), OFF_DETAIL_FLAGS));
  c.Bit(detail, 0, c.S(UD_fDriverExpand));
  c.Bit(detail, 3, c.S(UD_AdjLine));
  c.Bit(detail, 4, c.S(UD_AP_Collate));
  c.Bit(detail, 5, c.S(UD_MaintenanceCycle));
  c.Bit(detail, 7, c.S(UD_TIFF));
  c.Bit(detail, 15, c.S(UD_SpoolEMF));
  const LONG black = WORD(GetI16(c.dm(), OFF_BLACK_FINISH_FLAGS));
  c.Bit(black, 9, c.S(UD_GraphicsBlackCMYK));
  c.Bit(black, 8, c.S(UD_Rop_MultiColor));
  // The detail reset sets the matte bit on MKK models only.
  c.Bit(black, 5, HasCap(modelCaps, CAP_MKK) && c.S(UD_AlMatte));
  // The detail reset writes after the colour reset, so its 0 or 1 is expected here and not the raw
  // value.
  c.I16(OFF_OVERPRINT, c.S(UD_fOverPrint) ? 1 : 0);
}

void CompareWatermarkAndValues(Comparison& c, const ModelCapabilityRecord* modelCaps) {
  const DriverDevmode* dm = c.dm();
  c.I16(WMDM_FLAGS, c.S(UD_WatermarkFlags));
  // Stops after the expected terminator. For the key "AB" the characters A, B and the zero are
  // compared, and whatever follows in the field is ignored. A longer actual key still differs, at
  // the zero.
  for (int i = 0; i < WMDM_KEY_CCH; ++i) {
    const SHORT actual = GetI16(dm, WMDM_KEY + 2 * size_t(i));
    const SHORT expected = c.S(UD_WatermarkKey + 2 * i);
    c.Equal(actual, expected);
    if (!expected) break;
  }
  // Both sides are cut to the low word, since the reset stores no more than that of the long
  // default.
  c.Equal(WORD(GetI16(dm, OFF_OVERLAY_MODE)), WORD(c.L(UD_OverlayMode)));
  c.I16(OFF_BLANK_SKIP, c.S(UD_BlankPaper_Skip));
  c.I16(OFF_UI_QUALITY, c.S(UD_UiQuality));
  // The job reset writes the model's print mode on resident-font models and
  // the colour reset clears it unless it is 1; other models print in mode 1.
  c.I16(OFF_PRINT_MODE, HasCap(modelCaps, CAP_RESIDENT_FONT) ? (c.S(UD_PrintMode) == 1 ? 1 : 0) : 1);
  c.I16(OFF_HBR_MODE, c.S(UD_fHbrMode));
  c.I16(OFF_PAPER_KIND, c.S(UD_fPaperKind));
  c.I16(OFF_PR_DENSITY, c.S(UD_PrDensity));
  c.I16(OFF_USER_DEF_PAPER, c.S(UD_fUserDefPaper));
  c.I16(OFF_EXPAND, c.S(UD_Expand));
  c.I16(OFF_DITHER, c.S(UD_Dizaling));
  c.I16(OFF_COLOR_CONTRAST, c.S(UD_ColorContrast));
  c.I16(OFF_COLOR_DARKNESS, c.S(UD_ColorDarkness));
  c.I16(OFF_TONER_SAVE, c.S(UD_TonerSave));
  c.I16(OFF_CONTRAST, c.S(UD_Contrast));
  c.I16(OFF_DARKNESS, c.S(UD_Darkness));
  // Bits 0 and 1 are the resets' own.
  c.Equal(GetI16(dm, OFF_FCOLOR) & 0x3, c.S(UD_fColor) & 0x3);

  const DWORD order = DWORD(GetI32(dm, OFF_NUP_ORDER));
  // Turns the order bits back into numbers: 0x40002 matches i = 1 for portrait and i = 2 for
  // landscape. A half holding no bit or several matches no i and is not compared.
  for (int i = 0; i < 4; ++i) {
    if ((order & 0xFFFF0000u) == (0x10000u << i)) c.Equal(c.L(UD_multiLand), i);
    if ((order & 0xF) == (1u << i)) c.Equal(c.L(UD_multiPort), i);
  }
}

// The black-finish and colour fields as the colour and detail resets leave
// them, the derivation of NormalizeBlackFinishFlags included.
void CompareBlackFinishAndColor(Comparison& c, const ModelCapabilityRecord* modelCaps) {
  // Rather than repeat the derivation, this builds the DEVMODE the resets would leave, normalizes
  // it and compares the results.
  const DriverDevmode* dm = c.dm();
  const SHORT bf = c.S(UD_BlackFinish), colormode = c.S(UD_colormode);
  const bool mono = HasCap(c.src().caps, CAP_MONOCHROME);
  const bool mkk = HasCap(modelCaps, CAP_MKK);
  // A copy, so the working DEVMODE stays untouched, and fields not overwritten below have the same
  // values in both.
  DriverDevmode expected = *dm;
  // Starts from zero, not from the current word, so that bits now set can't leak into the expected
  // value. The low bits follow MkkBlackFinishBits.
  WORD flags = WORD(mkk ? (bf == 2 ? 0x4 : bf == 1 ? 0x2 : 0x1) : 0);
  if (c.S(UD_Rop_MultiColor)) flags |= 0x100;
  if (mkk && c.S(UD_AlMatte)) flags |= 0x20;
  if (c.S(UD_GraphicsBlackCMYK)) flags |= 0x200;
  SetI16(&expected, OFF_BLACK_FINISH_FLAGS, flags);
  SetI16(&expected, OFF_COLOR_MODE, (colormode == 1 || colormode == 2 || mono) ? 0 : 3);
  SetI16(&expected, OFF_HALFTONE, c.S(UD_halftone));
  SetI16(&expected, OFF_BLACK_FINISH_LEVEL, bf == 2 ? 3 : bf == 1 ? 0 : 1);
  if (!mkk) SetI16(&expected, OFF_BLACK_FINISH_SELECT, bf == 2 ? 0 : 1);
  NormalizeBlackFinishFlags(&expected);
  // Only the low four bits are compared here; bits 5, 8 and 9 are counted in CompareDetail.
  c.Equal(GetI16(dm, OFF_BLACK_FINISH_FLAGS) & 0xF, GetI16(&expected, OFF_BLACK_FINISH_FLAGS) & 0xF);
  c.I16(OFF_BLACK_FINISH_SELECT, GetI16(&expected, OFF_BLACK_FINISH_SELECT));
  c.I16(OFF_BLACK_FINISH_LEVEL, GetI16(&expected, OFF_BLACK_FINISH_LEVEL));

  // Taken from the normalized copy, so a colour mode altered by the normalization would be
  // expected in its altered form.
  c.I16(OFF_COLOR_MODE, GetI16(&expected, OFF_COLOR_MODE));
  // Colour is expected off for mode 2 or a monochrome source, the same test ResetColorGroup uses.
  c.I16(OFF_COLOR_ENABLED, (mono || colormode == 2) ? 0 : 1);
}

void ComparePaper(Comparison& c) {
  const DriverDevmode* dm = c.dm();
  const ModelCapabilityRecord* caps = c.src().caps;
  const int paperId = SourceDefaultPaperId(caps);
  // With no default paper the reset leaves the paper alone, so there is nothing to compare.
  if (paperId != 0) {
    c.Equal(dm->dm.dmPaperSize, SHORT(paperId));
    // Width and length are compared for the three custom ids alone, where the number doesn't
    // settle the size. Other papers are matched by number.
    if (paperId == PAPER_ID_CUSTOM || paperId == PAPER_ID_CUSTOM_2 || paperId == PAPER_ID_CUSTOM_3) {
      c.Equal(dm->dm.dmPaperWidth, c.S(UD_DefaultPaperWidth));
      c.Equal(dm->dm.dmPaperLength, c.S(UD_DefaultPaperLength));
    }
  }
  c.I16(OFF_DISP_TYPE, c.S(UD_DispType));
  // Uses the same -1 rule as ResetPaperChoice; the two must pick the source in the same way.
  c.Equal(dm->dm.dmDefaultSource, SHORT(caps->SourceOrder == -1 ? GetPaperTypeIdAt(caps, caps->PaperTypeOrder)
                                                                : GetSourceIdAt(caps, caps->SourceOrder)));
  c.I16(OFF_MEDIA_TYPE, GetMediaTypeIdAt(caps, caps->MediatypeOrder));
  const LONG feed = WORD(GetI16(dm, OFF_PAPER_FEED));
  // These are the three bits ResetPaperOptionsGroup writes. Long edge is expected only on an A3
  // model, and the remaining bits of the word are ignored.
  c.Bit(feed, 0, c.S(UD_sizechk));
  c.Bit(feed, 2, c.S(UD_IntraySize));
  c.Bit(feed, 1, HasCap(caps, CAP_A3_PRINTER) && c.S(UD_LongEdge));
  // Inverted as in ResetJobGroup: a default of 0 expects 1.
  c.I16(OFF_LAND_DIRECTION, c.S(UD_LandDirect) == 0 ? 1 : 0);
  c.I16(OFF_PORT_DIRECT, c.S(UD_PortDirect) ? 1 : 0);
  c.I16(OFF_MPF_MANUAL, c.S(UD_MPFisManual));
  c.I16(OFF_AUTOTRAY, c.S(UD_autotray) ? 1 : 0);
  c.I16(OFF_COVER_THICK, c.S(UD_CoverPrintThick));
  c.I16(OFF_COVER_PRINT, c.S(UD_CoverPrint));
  c.I16(OFF_OUTPUT_BIN, c.S(UD_OutputBin));
  c.Equal(dm->dm.dmOrientation, c.S(UD_Orientation));
  c.I32(OFF_OUTPUT_FLAGS, c.L(UD_fitpage) ? 1 : 0);
  c.I16(OFF_PAPER_OPTION_1, c.S(UD_PaperOptionWord1));
  c.I16(OFF_PAPER_OPTION_2, c.S(UD_PaperOptionWord2));
  c.I32(OFF_FINISHING_PUNCH, c.L(UD_FinishingDefault));
  c.I32(OFF_OUTPUT_PAPER, c.L(UD_DefaultPaperId));
}

}  // namespace

// Returns 1 for a difference and 0 for a match. When nothing can be compared, because the context,
// DEVMODE or source is missing, the answer is 1.
int SettingsDifferFromSelection(const PropertySheetContext* ctx) {
  if (!ctx || !ctx->pdmWorking) return 1;
  const SHORT index = GetI16(ctx->pdmWorking, OFF_SAVED_SETTING_INDEX);
  // Index 1 is reported as different without comparing anything. From 2 up the stored setting is
  // used, and 0 or a negative index takes the model's defaults.
  if (index == 1) return 1;
  SettingSource src;
  if (!GetSettingSource(ctx, index >= 2 ? 1 : 0, &src)) return 1;
  Comparison c(ctx->pdmWorking, src);
  CompareJobAndLayout(c);
  CompareDetail(c, &ctx->modelCaps);
  CompareWatermarkAndValues(c, &ctx->modelCaps);
  CompareBlackFinishAndColor(c, &ctx->modelCaps);
  // A stored setting without paper information never resets these fields, so their values must not
  // count as changes.
  if (SourceHasPaperInfo(&src)) ComparePaper(c);
  // The number of differing fields is reduced to a yes or no.
  return c.Differ() ? 1 : 0;
}
