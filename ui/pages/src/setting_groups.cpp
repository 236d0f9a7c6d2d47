// The paper, paper-options and job groups of the working DEVMODE, from the
// model's defaults or from the stored driver setting.
#include "ui_pages/setting_groups.h"

#include "driverdata/model_cache.h"
#include "driverdata/model_data.h"
#include "driverdata/model_lookups.h"
#include "driverdata/user_papers.h"
#include "ui_core/process_state.h"
#include "ui_core/property_sheet.h"
#include "ui_pages/saved_settings.h"

using namespace settings;

namespace {

constexpr int kPaper69 = 69;
constexpr DWORD kPaperSizeFields = DM_PAPERLENGTH | DM_PAPERWIDTH;

struct NupGrid {
  LONG pages, rows, columns;
};

// In each row pages equals rows times columns: value 3 gives 6 pages as 2 rows of 3. Zero and
// unknown values mean one page per sheet. The grid is for the usual orientation; ResetLayout swaps
// it for wide papers.
NupGrid GridOfMultipage(LONG multipage) {
  switch (multipage) {
    case 1:
      return {2, 1, 2};
    case 2:
      return {4, 2, 2};
    case 3:
      return {6, 2, 3};
    case 4:
      return {8, 2, 4};
    case 5:
      return {9, 3, 3};
    case 6:
      return {16, 4, 4};
    default:
      return {1, 1, 1};
  }
}

bool IsCustomPaper(int id) {
  return id == PAPER_ID_CUSTOM || id == PAPER_ID_CUSTOM_2 || id == PAPER_ID_CUSTOM_3;
}

// dmFields tells readers of the DEVMODE which members count, so the width and length bits must
// follow the paper number. Call this after dmPaperSize has been written.
void SetPaperSizeFields(DriverDevmode* dm) {
  if (dm->dm.dmPaperSize == PAPER_ID_CUSTOM)
    dm->dm.dmFields |= kPaperSizeFields;
  else
    dm->dm.dmFields &= ~kPaperSizeFields;
}

// The user papers are read again from the settings file whenever it lists
// any; readers hold DriverLock while they use the block.
void RefreshUserPaperList() {
  // The lock covers the free and the rebuild, so a reader holding it never sees the freed block.
  EnterCriticalSection(&DriverLock);
  // Three null strings make Windows flush its cached copy of the file, so the count below reflects
  // what the file now holds.
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, SettingsFilePath);
  int n =
      int(GetPrivateProfileIntW(UserPaperSection, UserPaperKeyName(IDS_KEY_NUM_DEFINE), 0, SettingsFilePath));
  // A count of zero keeps the block already in memory. Otherwise the old block is freed and its
  // pointer cleared before BuildUserPaperList runs.
  if (n != 0) {
    if (UserPaperList) GlobalFree(UserPaperList);
    UserPaperList = nullptr;
    BuildUserPaperList();
  }
  LeaveCriticalSection(&DriverLock);
}

// Paper size, custom size, display type, source and media.
void ResetPaperChoice(PropertySheetContext* ctx, const SettingSource& src) {
  DriverDevmode* dm = ctx->pdmWorking;
  const ModelCapabilityRecord* caps = src.caps;
  const int paperId = SourceDefaultPaperId(caps);
  const SHORT defWidth = UserDefaultShort(src.ud, UD_DefaultPaperWidth);
  const SHORT defLength = UserDefaultShort(src.ud, UD_DefaultPaperLength);
  // An id of 0 means the record names no usable paper; size and custom size then stay as they are,
  // while the display type, source and media below are still reset.
  if (paperId != 0) {
    SHORT w = 0, l = 0;
    // Custom papers have no size of their own, so the source's default width and length fill both
    // the paper size and the remembered custom size.
    if (IsCustomPaper(paperId)) {
      dm->dm.dmPaperSize = SHORT(paperId);
      dm->dm.dmPaperWidth = dm->wCustomWidth = defWidth;
      dm->dm.dmPaperLength = dm->wCustomLength = defLength;
    } else if (paperId >= USER_PAPER_FIRST_ID) {
      dm->dm.dmPaperSize = SHORT(paperId);
      WORD size[2] = {0, 0};
      // If the lookup fails, the paper number has already changed but the width and length keep
      // their earlier values.
      if (QueryUserPaperList(&ctx->modelCaps, UPQ_SIZE | UPQ_ALSO_OUTSIDE, size, sizeof size, paperId, FALSE,
                             nullptr) >= 0) {
        dm->dm.dmPaperWidth = SHORT(size[0]);
        dm->dm.dmPaperLength = SHORT(size[1]);
      }
      dm->wCustomWidth = defWidth;
      dm->wCustomLength = defLength;
    } else if (GetPaperSizeTenthMm(caps, caps->PaperOrder, &w, &l)) {
      // The number is written only together with a size that was found, so number and dimensions
      // stay in step.
      dm->dm.dmPaperSize = SHORT(paperId);
      dm->dm.dmPaperWidth = w;
      dm->dm.dmPaperLength = l;
      // A stored setting carries its own custom size, which is kept. For the model's defaults the
      // custom size starts out as the size of the default paper.
      dm->wCustomWidth = src.fromStored ? defWidth : w;
      dm->wCustomLength = src.fromStored ? defLength : l;
    }
  }
  SetI16(dm, OFF_DISP_TYPE, UserDefaultShort(src.ud, UD_DispType));
  // A SourceOrder of -1 means the source is given by paper type, so the id comes from the
  // paper-type list instead of the source list.
  dm->dm.dmDefaultSource = SHORT(caps->SourceOrder == -1 ? GetPaperTypeIdAt(caps, caps->PaperTypeOrder)
                                                         : GetSourceIdAt(caps, caps->SourceOrder));
  SetI16(dm, OFF_MEDIA_TYPE, GetMediaTypeIdAt(caps, caps->MediatypeOrder));
}

// Runs after ResetPaperChoice, because the grid depends on the paper number and custom size
// written there.
void ResetLayout(PropertySheetContext* ctx, const SettingSource& src) {
  DriverDevmode* dm = ctx->pdmWorking;
  auto L = [&](int off) { return UserDefaultLong(src.ud, off); };
  const bool duplexUnit = (dm->DeviceOption & DEVOPT_DUPLEX) != 0;
  LONG layout = L(UD_dwFinishingMode);
  // Layout 1 is the booklet, which needs the duplex unit. Without it the layout falls back to 0,
  // and CompareJobAndLayout applies the same rule so that this fallback doesn't count as a change.
  if (layout == 1 && !duplexUnit) layout = 0;
  SetI32(dm, OFF_LAYOUT_TYPE, layout);

  NupGrid grid = GridOfMultipage(L(UD_multipage));
  const int paper = dm->dm.dmPaperSize;
  // A custom sheet wider than it is long takes the grid turned round. For 3000 by 2000, multipage
  // 4 goes from 2 rows of 4 to 4 rows of 2. Paper 69 is turned whatever the custom size.
  const bool customWide = (paper == PAPER_ID_CUSTOM || paper > 355) && dm->wCustomLength < dm->wCustomWidth;
  if (paper == kPaper69 || customWide) std::swap(grid.rows, grid.columns);
  SetI32(dm, OFF_NUP_PAGES, grid.pages);
  SetI32(dm, OFF_NUP_ROWS, grid.rows);
  SetI32(dm, OFF_NUP_COLUMNS, grid.columns);

  // The low word holds one bit for the portrait order and the high word one for landscape.
  // Portrait 1 and landscape 2 give 0x2 plus 0x40000, so 0x40002. A portrait value of 0 to 3
  // replaces the whole word, which clears the landscape half before its bit is added.
  DWORD order = DWORD(GetI32(dm, OFF_NUP_ORDER));
  const LONG port = L(UD_multiPort), land = L(UD_multiLand);
  if (port >= 0 && port <= 3) order = 1u << port;
  if (land >= 0 && land <= 3) order += 0x10000u << land;
  SetI32(dm, OFF_NUP_ORDER, LONG(order));

  SetI32(dm, OFF_PAGE_BORDER, L(UD_dwPageBorder));
  SetI32(dm, OFF_MULTIPAGE, L(UD_multipage));
  SetI32(dm, OFF_SIGNATURE, L(UD_dwSignature));
  SetI32(dm, OFF_CSTM_X, L(UD_CstmX));
  SetI32(dm, OFF_CSTM_Y, L(UD_CstmY));
  SetI32(dm, OFF_REGIST_COLOR, L(UD_dwRegistColor));
  SetI32(dm, OFF_OVERLAP_WIDTH, L(UD_OverlapWidth));
  SetI32(dm, OFF_ENLARGE, L(UD_Enlarge));
  for (size_t off : {size_t(248), size_t(260), size_t(264), size_t(316)}) SetI32(dm, off, 0);
  // CompareJobAndLayout tests these as bits 1 and 5, so a change of mask here needs the matching
  // change there.
  SetI32(dm, OFF_BOOKLET_FLAGS, (L(UD_RightToLeft) ? 0x2 : 0) | (L(UD_2UP) ? 0x20 : 0));
  const LONG enlarge = L(UD_Enlarge);
  // Enlarge values 1 and 2 give 4 and 9 sheets, 3 stores -1, and 0 or anything else gives 2.
  SetI32(dm, OFF_POSTER_SHEETS, enlarge == 1 ? 4 : enlarge == 2 ? 9 : enlarge == 3 ? -1 : 2);
  // The whole word is rebuilt, so earlier poster bits don't survive. The comparison reads the same
  // four as bits 0 to 3.
  SetI32(dm, OFF_POSTER_FLAGS,
         (L(UD_RegistMarks) ? 0x4 : 0) | (L(UD_Overlap) ? 0x8 : 0) | (L(UD_DirectionPort) ? 0x2 : 0) |
             (L(UD_DirectionAuto) ? 0x1 : 0));
}

// Must follow ResetLayout: the binding in use is picked by the layout type written there.
void ResetDuplexAndBinding(PropertySheetContext* ctx, const SettingSource& src) {
  DriverDevmode* dm = ctx->pdmWorking;
  auto S = [&](int off) { return UserDefaultShort(src.ud, off); };
  if (HasCap(&ctx->modelCaps, CAP_DUPLEX)) {
    SetI16(dm, 442, 0);
    SetI16(dm, 444, 1);
  }
  // The installed unit decides here, not the model's capability: without the unit duplex is off,
  // whatever the source says.
  dm->dm.dmDuplex = (dm->DeviceOption & DEVOPT_DUPLEX) ? S(UD_dmDuplex) : 1;
  SetI16(dm, 888, 0);
  SetI16(dm, OFF_BAND_AREA_NUP, S(UD_BandArea_Nup));
  SetI16(dm, OFF_BAND_AREA_BOOKLET, S(UD_BandArea_BookLet));
  SetI16(dm, OFF_BAND_WIDTH_NUP, S(UD_BandWidth_Nup));
  SetI16(dm, OFF_BAND_WIDTH_BOOKLET, S(UD_BandWidth_BookLet));
  // Reads the layout back from the DEVMODE instead of the source, so a booklet refused for want of
  // a duplex unit takes the N-up binding.
  const bool booklet = GetI32(dm, OFF_LAYOUT_TYPE) == 1;
  SetI16(dm, OFF_BINDING_POSITION, booklet ? S(UD_BandArea_BookLet) : S(UD_BandArea_Nup));
  SetI16(dm, OFF_BINDING_WIDTH, booklet ? S(UD_BandWidth_BookLet) : S(UD_BandWidth_Nup));
}

// Only where the model asks for the monochrome set-up dialog.
void ResetColorChoiceOfPaperGroup(PropertySheetContext* ctx, const SettingSource& src) {
  DriverDevmode* dm = ctx->pdmWorking;
  if (!GetI16(dm, OFF_MONO_SETUP)) return;
  const SHORT colormode = UserDefaultShort(src.ud, UD_colormode);
  // Mode 2 asks for monochrome; a monochrome model gets it whatever its stored mode.
  if (colormode == 2 || HasCap(src.caps, CAP_MONOCHROME)) {
    SetI16(dm, OFF_COLOR_ENABLED, 0);
    dm->dm.dmColor = DMCOLOR_MONOCHROME;
    SetI16(dm, OFF_COLOR_MODE, 0);
  } else if (GetI16(dm, OFF_COLOR_ENABLED) == 0) {
    // Reached only when colour was off. If it was already on, the current colour mode is left
    // alone.
    SetI16(dm, OFF_COLOR_ENABLED, 1);
    dm->dm.dmColor = DMCOLOR_COLOR;
    SetI16(dm, OFF_COLOR_MODE, colormode == 1 ? 0 : 3);
  }
}

// The bounds are inclusive: 4096 is tier 0 and 4097 is tier 1, while 16384 falls in tier 2. Values
// above 36864 go back to tier 0.
LONG MemoryTier(LONG value) {
  if (value <= 4096) return 0;
  if (value <= 12288) return 1;
  if (value <= 20480) return 2;
  if (value <= 36864) return 3;
  return 0;
}

}  // namespace

// Both halves of the source must be found for success, and callers leave the DEVMODE untouched on
// FALSE. For the model's defaults `caps` points into the context itself, so the source must not
// outlive it.
BOOL GetSettingSource(const PropertySheetContext* ctx, int fromStored, SettingSource* src) {
  if (!ctx || !ctx->pdmWorking || !src) return FALSE;
  *src = SettingSource{};
  src->fromStored = fromStored ? TRUE : FALSE;
  if (!fromStored) {
    src->ud = FindModelUserDefaults(ctx->pdmWorking->szModelName);
    src->caps = &ctx->modelCaps;
  } else if (ModelRecord* record = FindModelRecord(ctx->pdmWorking->szModelName)) {
    src->ud = StoredUserDefaults(record);
    src->caps = StoredCapabilityRecord(record);
  }
  // A stored setting whose model record isn't found leaves both pointers null and so ends as
  // FALSE.
  return src->ud && src->caps;
}

// PaperOrder holds one of two things: a row in the model's paper table, or a user paper's id when
// it is at least USER_PAPER_FIRST_ID. The id test comes first, since such a number would fail the
// row check. A row outside the table gives 0, meaning no default paper.
int SourceDefaultPaperId(const ModelCapabilityRecord* caps) {
  if (!caps) return 0;
  if (caps->PaperOrder >= USER_PAPER_FIRST_ID) return caps->PaperOrder;
  if (caps->PaperOrder < 0 || caps->PaperOrder >= caps->nPapers) return 0;
  return GetPaperIdAt(caps, caps->PaperOrder);
}

// The model's defaults count as having paper settings. A stored setting has them only if its flag
// says so; the resets and the comparison both skip the paper fields otherwise.
BOOL SourceHasPaperInfo(const SettingSource* src) {
  return !src->fromStored || UserDefaultShort(src->ud, UD_DriverSetting_Pinfof) != 0;
}

// The current value serves only to pick a tier; the new amount is worked out from that tier and
// the resolution of the given quality.
LONG RecomputePrinterMemory(const ModelCapabilityRecord* caps, LONG current, int quality) {
  return ComputePrinterMemory(caps, int(MemoryTier(current)), GetQualityDpi(caps, quality));
}

// Paper comes first, since the size bits and the layout read it; the binding then reads the
// layout.
void ResetPaperGroup(PropertySheetContext* ctx, int fromStored) {
  SettingSource src;
  if (!GetSettingSource(ctx, fromStored, &src)) return;
  RefreshUserPaperList();
  DriverDevmode* dm = ctx->pdmWorking;
  if (SourceHasPaperInfo(&src)) ResetPaperChoice(ctx, src);
  // These values are written even when the stored setting has no paper information, unlike the
  // paper choice above.
  SetI16(dm, OFF_USER_DEF_PAPER, UserDefaultShort(src.ud, UD_fUserDefPaper));
  SetI16(dm, OFF_PAPER_KIND, UserDefaultShort(src.ud, UD_fPaperKind));
  SetI16(dm, OFF_PINFO, UserDefaultShort(src.ud, UD_DriverSetting_Pinfof));
  SetI16(dm, 460, 0);
  SetI16(dm, 928, 0);
  SetPaperSizeFields(dm);
  ResetLayout(ctx, src);
  ResetDuplexAndBinding(ctx, src);
  ResetColorChoiceOfPaperGroup(ctx, src);
}

// Does nothing for a stored setting without paper information, so the current output paper, cover
// and feed choices remain.
void ResetPaperOptionsGroup(PropertySheetContext* ctx, int fromStored) {
  SettingSource src;
  if (!GetSettingSource(ctx, fromStored, &src) || !SourceHasPaperInfo(&src)) return;
  DriverDevmode* dm = ctx->pdmWorking;
  auto S = [&](int off) { return UserDefaultShort(src.ud, off); };
  const LONG outputPaper = UserDefaultLong(src.ud, UD_DefaultPaperId);
  SetI32(dm, OFF_OUTPUT_PAPER, outputPaper);
  SetI32(dm, OFF_OUTPUT_FLAGS, UserDefaultLong(src.ud, UD_fitpage) ? 1 : 0);
  SetI16(dm, OFF_COVER_PRINT, S(UD_CoverPrint));
  SetI16(dm, OFF_COVER_SOURCE, S(UD_CoverSourceId));
  SetI16(dm, OFF_COVER_THICK, S(UD_CoverPrintThick));
  const int row = FindPaperIndex(src.caps, int(outputPaper), (dm->DeviceOption & DEVOPT_FINISHER) != 0);
  SHORT w = 0, l = 0;
  // If the output paper has no row in the source's table, its number is already set but the
  // previous width and length stay.
  if (row >= 0 && GetPaperSizeTenthMm(src.caps, row, &w, &l)) {
    SetI16(dm, OFF_OUTPUT_WIDTH, w);
    SetI16(dm, OFF_OUTPUT_LENGTH, l);
  }
  // Just the low three bits belong to this reset; the rest of the word is carried over. Long edge
  // and size check on an A3 model give 0x3.
  WORD feed = WORD(GetI16(dm, OFF_PAPER_FEED) & ~0x7);
  if (HasCap(src.caps, CAP_A3_PRINTER) && S(UD_LongEdge)) feed |= 0x2;
  if (S(UD_sizechk)) feed |= 0x1;
  if (S(UD_IntraySize)) feed |= 0x4;
  SetI16(dm, OFF_PAPER_FEED, feed);
  SetPaperSizeFields(dm);
  SetI16(dm, OFF_AUTOTRAY, S(UD_autotray) ? 1 : 0);
  SetI16(dm, OFF_MPF_MANUAL, S(UD_MPFisManual));
  SetI16(dm, OFF_PAPER_OPTION_1, S(UD_PaperOptionWord1));
  SetI16(dm, OFF_PAPER_OPTION_2, S(UD_PaperOptionWord2));
}

void ResetJobGroup(PropertySheetContext* ctx, int fromStored) {
  SettingSource src;
  if (!GetSettingSource(ctx, fromStored, &src)) return;
  DriverDevmode* dm = ctx->pdmWorking;
  auto S = [&](int off) { return UserDefaultShort(src.ud, off); };
  dm->dm.dmPrintQuality = S(UD_PrintQuality);
  dm->dm.dmCopies = S(UD_Copies);
  dm->dm.dmScale = S(UD_dmScale);
  SetI16(dm, OFF_UI_QUALITY, S(UD_UiQuality));
  SetI16(dm, OFF_TONER_SAVE, S(UD_TonerSave));
  SetI16(dm, OFF_SUPER_COLOR, S(UD_SuperColor));
  SetI16(dm, OFF_JOB_TYPE, S(UD_wJobType));
  SetI16(dm, OFF_EXPAND, S(UD_Expand));
  SetI16(dm, OFF_IGNORE_AP_SCALE, S(UD_bIgnoreAPScale));
  SetI16(dm, OFF_BLANK_SKIP, S(UD_BlankPaper_Skip));
  SetI16(dm, 434, 2);
  ApplyCollate(dm, S(UD_fCollate));
  if (SourceHasPaperInfo(&src)) {
    dm->dm.dmOrientation = S(UD_Orientation);
    // The stored value is inverted on the way in: 0 becomes 1 and anything else 0. CompareePaper
    // expects the same inversion.
    SetI16(dm, OFF_LAND_DIRECTION, S(UD_LandDirect) == 0 ? 1 : 0);
    SetI16(dm, OFF_PORT_DIRECT, S(UD_PortDirect) ? 1 : 0);
    SetI32(dm, OFF_FINISHING_PUNCH, UserDefaultLong(src.ud, UD_FinishingDefault));
    SetI16(dm, OFF_OUTPUT_BIN, S(UD_OutputBin));
  }
  SetI16(dm, 810, 1);
  const bool scaleField = S(UD_ScaleField) != 0;
  // Written only if the source ignores the application's scale; otherwise the present value stays,
  // and the comparison skips it under the same condition.
  if (S(UD_bIgnoreAPScale)) SetI16(dm, OFF_NO_SCALING, scaleField ? 0 : 1);
  if (scaleField)
    dm->dm.dmFields |= DM_SCALE;
  else
    dm->dm.dmFields &= ~DWORD(DM_SCALE);
  // Models without resident fonts get 1 for both modes. On the others the font mode is 1 only if
  // the print mode is 1, and ResetColorGroup later uses it to clear other print modes.
  if (HasCap(&ctx->modelCaps, CAP_RESIDENT_FONT)) {
    SetI16(dm, OFF_PRINT_MODE, S(UD_PrintMode));
    SetI16(dm, OFF_FONT_MODE, S(UD_PrintMode) == 1 ? 1 : 0);
  } else {
    SetI16(dm, OFF_PRINT_MODE, 1);
    SetI16(dm, OFF_FONT_MODE, 1);
  }
  SetI16(dm, 454, 0);
  // Needs the print quality assigned at the top of this function, because the memory amount
  // depends on its resolution.
  SetI32(dm, OFF_PRINTER_MEMORY,
         RecomputePrinterMemory(&ctx->modelCaps, GetI32(dm, OFF_PRINTER_MEMORY), dm->dm.dmPrintQuality));
  // A plain copy for now; ResetDetailGroup writes both fields again and may double the effective
  // one.
  SetI16(dm, OFF_HBR_EFFECTIVE, GetI16(dm, OFF_HBR_MODE));
}
