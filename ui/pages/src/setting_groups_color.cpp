// The colour and detail groups of the working DEVMODE.
#include "driverdata/model_data.h"
#include "driverdata/model_lookups.h"
#include "ui_core/property_sheet.h"
#include "ui_pages/setting_groups.h"

using namespace settings;

namespace {

// Low four bits of blackFinishFlags on MKK models, by UDBlackFinish.
WORD MkkBlackFinishBits(SHORT blackFinish) {
  // Exactly one of the three low bits is set: 2 gives 0x4, 1 gives 0x2, and 0 or any other value
  // gives 0x1.
  return blackFinish == 2 ? 0x4 : blackFinish == 1 ? 0x2 : 0x1;
}

}  // namespace

// In a full reset this runs after the job group, whose font mode it reads, and before the detail
// group, which keeps the low four finish bits written here.
void ResetColorGroup(PropertySheetContext* ctx, int fromStored) {
  SettingSource src;
  if (!GetSettingSource(ctx, fromStored, &src)) return;
  DriverDevmode* dm = ctx->pdmWorking;
  auto S = [&](int off) { return UserDefaultShort(src.ud, off); };
  SetI16(dm, OFF_DITHER, S(UD_Dizaling));
  SetI16(dm, OFF_DARKNESS, S(UD_Darkness));
  SetI16(dm, OFF_CONTRAST, S(UD_Contrast));
  SetI16(dm, OFF_COLOR_DARKNESS, S(UD_ColorDarkness));
  SetI16(dm, OFF_COLOR_CONTRAST, S(UD_ColorContrast));
  SetI16(dm, OFF_HALFTONE, S(UD_halftone));
  SetI16(dm, OFF_COLOR_ADJUST, S(UD_coloradjust));
  SetI16(dm, OFF_COLOR_ADJUST_OPT, S(UD_coloradjustOpt));
  SetI16(dm, OFF_OVERPRINT, S(UD_fOverPrint));
  SetI16(dm, OFF_COLOR_DENSITY, S(UD_ColorDensity));
  SetI16(dm, OFF_COLOR_PROCESS, S(UD_ColorProcessMode));
  for (size_t off : {size_t(424), size_t(918), size_t(920), size_t(906)}) SetI16(dm, off, 0);
  // Completes the job reset: a print mode other than 1 left the font mode at 0 there, and is now
  // cleared to 0.
  if (GetI16(dm, OFF_FONT_MODE) == 0) SetI16(dm, OFF_PRINT_MODE, 0);
  // This word is shared: bit 1 is set here and bit 0 by the detail reset, so each masks out its
  // own bit and keeps the rest.
  SetI16(dm, OFF_FCOLOR, (GetI16(dm, OFF_FCOLOR) & ~0x2) | (S(UD_fColor) & 0x2));

  const SHORT blackFinish = S(UD_BlackFinish);
  const SHORT colormode = S(UD_colormode);
  // Monochrome is judged by the source's capabilities, MKK by those of the sheet's model. The two
  // records differ when a stored setting is used.
  const bool mono = HasCap(src.caps, CAP_MONOCHROME);
  const bool mkk = HasCap(&ctx->modelCaps, CAP_MKK);
  // Finish 2 gives level 3, finish 1 gives level 0 and the rest give 1.
  SetI16(dm, OFF_BLACK_FINISH_LEVEL, blackFinish == 2 ? 3 : blackFinish == 1 ? 0 : 1);
  SetI16(dm, OFF_COLOR_SCREEN, colormode == 1 ? 0 : 1);
  SetI16(dm, OFF_MANUAL_COLOR, colormode == 1 ? 1 : 0);
  SetI16(dm, OFF_COLOR_MODE, (colormode == 1 || colormode == 2 || mono) ? 0 : 3);
  SetI16(dm, 1054, 1);
  SetI16(dm, 462, 1);
  // Clears the low four bits alone; the higher ones are the detail group's.
  WORD flags = WORD(GetI16(dm, OFF_BLACK_FINISH_FLAGS) & ~0xF);
  if (mkk) flags |= MkkBlackFinishBits(blackFinish);
  SetI16(dm, OFF_BLACK_FINISH_FLAGS, flags);
  if (!mkk) SetI16(dm, OFF_BLACK_FINISH_SELECT, blackFinish == 2 ? 0 : 1);
  const bool monochrome = colormode == 2 || mono;
  SetI16(dm, OFF_COLOR_ENABLED, monochrome ? 0 : 1);
  dm->dm.dmColor = monochrome ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
  // Called once the flags, colour mode, halftone and level are in place.
  // CompareBlackFinishAndColor prepares the same fields before its own call, so both arrive at the
  // same derived values.
  NormalizeBlackFinishFlags(dm);
  // Without MKK the black finish is the select word alone; the detail bits
  // left in the word (the detail reset's, cleared after this one) must not
  // turn it.
  if (!mkk) SetI16(dm, OFF_BLACK_FINISH_SELECT, blackFinish == 2 ? 0 : 1);
}

void ResetDetailGroup(PropertySheetContext* ctx, int fromStored) {
  SettingSource src;
  if (!GetSettingSource(ctx, fromStored, &src)) return;
  DriverDevmode* dm = ctx->pdmWorking;
  auto S = [&](int off) { return UserDefaultShort(src.ud, off); };
  SetI16(dm, OFF_THIN_OUT, S(UD_ImageThinOut));
  SetI16(dm, OFF_HBR_MODE, S(UD_fHbrMode));
  SetI16(dm, OFF_PR_DENSITY, S(UD_PrDensity));
  // Built from zero, so a detail bit whose default is 0 is switched off even if it was on.
  WORD detail = 0;
  if (S(UD_fDriverExpand)) detail |= 0x1;
  if (S(UD_AdjLine)) detail |= 0x8;
  if (S(UD_SpoolEMF)) detail |= 0x8000;
  if (S(UD_AP_Collate)) detail |= 0x10;
  if (S(UD_MaintenanceCycle)) detail |= 0x20;
  if (S(UD_TIFF)) detail |= 0x80;
  SetI16(dm, OFF_DETAIL_FLAGS, detail);
  // The mirror of the mask in ResetColorGroup: the low four bits stay and the rest is rebuilt. On
  // an MKK model with finish 1, matte and multicolour on, the word becomes 0x2 + 0x20 + 0x100 =
  // 0x122.
  WORD flags = WORD(GetI16(dm, OFF_BLACK_FINISH_FLAGS) & 0xF);
  if (S(UD_Rop_MultiColor)) flags |= 0x100;
  if (S(UD_AlMatte) && HasCap(&ctx->modelCaps, CAP_MKK)) flags |= 0x20;
  if (S(UD_GraphicsBlackCMYK)) flags |= 0x200;
  SetI16(dm, OFF_BLACK_FINISH_FLAGS, flags);
  // Replaces the raw value the colour reset wrote with 0 or 1, which is what CompareDetail
  // expects.
  SetI16(dm, OFF_OVERPRINT, S(UD_fOverPrint) ? 1 : 0);
  LONG hbr = S(UD_fHbrMode);
  // At 1200 dpi in print mode 1 the effective value is doubled, so 1 becomes 2. The print mode and
  // quality come from the job and colour groups, which must have run.
  if (GetI16(dm, OFF_PRINT_MODE) == 1 && GetQualityDpi(&ctx->modelCaps, dm->dm.dmPrintQuality) == 1200)
    hbr *= 2;
  SetI16(dm, OFF_HBR_EFFECTIVE, hbr);
  SetI16(dm, OFF_FCOLOR, (GetI16(dm, OFF_FCOLOR) & ~0x1) | (S(UD_fColor) & 0x1));
  // Repeated because the higher bits have changed since the colour reset made its call.
  NormalizeBlackFinishFlags(dm);
}
