// Setting groups: each reset writes its table's fields from the model's
// defaults or from the stored setting, and leaves the rest as it was.
#include "ui_pages/setting_groups.h"

#include <gtest/gtest.h>

#include <cstring>

#include "devmode_bytes.h"
#include "driverdata/model_data.h"
#include "driverdata/model_lookups.h"
#include "driverdata/user_papers.h"
#include "settings_fixture.h"
#include "ui_pages/saved_settings.h"
#include "ui_pages/watermark_records.h"

namespace {

using pagestest::GetI32;
using pagestest::PutI16;
using pagestest::PutI32;

// Reads a 16-bit field by its byte offset in the devmode. Copying the bytes avoids both an
// unaligned access and a cast to an unrelated type.
SHORT I16(const DriverDevmode* dm, size_t off) {
  SHORT v;
  std::memcpy(&v, reinterpret_cast<const BYTE*>(dm) + off, 2);
  return v;
}

// Fixture with two sources for a reset: the model's defaults, which tests change through SetUd16
// and SetUd32, and the stored setting, changed through SetStored16 and SetStored32. The second
// argument of a reset picks between them: 0 for the defaults, 1 for the stored setting.
class SettingGroupsTest : public settingstest::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    if (HasFatalFailure()) return;
    storedUd_ = StoredUserDefaults(record_);
    storedCaps_ = StoredCapabilityRecord(record_);
    // The stored setting starts as a copy of the model's own records, so a test has to write just
    // the fields in which the two should differ.
    std::memcpy(storedCaps_, &record_->cap, sizeof *storedCaps_);
    std::memcpy(storedUd_, &record_->defaults, sizeof *storedUd_);
  }
  // The lists are emptied while the context still exists, before the base class tears down. The
  // null checks cover a SetUp that stopped early and left no context.
  void TearDown() override {
    if (ctx_ && ctx_->watermarkList && ctx_->watermarkList->count) ClearHandleList(ctx_->watermarkList);
    if (ctx_ && ctx_->fontSubstList && ctx_->fontSubstList->count) ClearHandleList(ctx_->fontSubstList);
    SettingsTest::TearDown();
  }
  // The offset counts bytes from the start of the stored user defaults, like the UD_ constants
  // passed to it.
  void SetStored16(int off, SHORT v) { std::memcpy(reinterpret_cast<BYTE*>(storedUd_) + off, &v, 2); }
  void SetStored32(int off, LONG v) { std::memcpy(reinterpret_cast<BYTE*>(storedUd_) + off, &v, 4); }

  // Both point to storage obtained from record_ and are not freed here.
  ModelUserDefaults* storedUd_ = nullptr;
  ModelCapabilityRecord* storedCaps_ = nullptr;
};

// The key is a position in a list of layouts and not a page count: key 3 means 6 pages. Of the
// layouts tried on a wide paper, 6-up swaps from 2 x 3 to 3 x 2, while 8-up stays 2 x 4.
TEST_F(SettingGroupsTest, NupGridFollowsTheMultipageKeyAndTurnsForWidePapers) {
  struct Case {
    const char* name;
    LONG multipage;
    SHORT paper, customWidth, customLength;
    LONG pages, rows, columns;
  };
  // Paper 69 and the wide sizes test the turn by id and by measurement: 2970 x 2100 is wider than
  // long and turns the grid, 2100 x 2970 does not. A key outside 1 to 6 falls back to a single
  // page.
  const Case cases[] = {
      {"2-up", 1, 9, 2100, 2970, 2, 1, 2},
      {"4-up", 2, 9, 2100, 2970, 4, 2, 2},
      {"6-up", 3, 9, 2100, 2970, 6, 2, 3},
      {"8-up", 4, 9, 2100, 2970, 8, 2, 4},
      {"9-up", 5, 9, 2100, 2970, 9, 3, 3},
      {"16-up", 6, 9, 2100, 2970, 16, 4, 4},
      {"other", 7, 9, 2100, 2970, 1, 1, 1},
      {"6-up on paper 69", 3, 69, 2100, 2970, 6, 3, 2},
      {"6-up on a wide custom paper", 3, 256, 2970, 2100, 6, 3, 2},
      {"6-up on a tall custom paper", 3, 256, 2100, 2970, 6, 2, 3},
      {"6-up on a wide user paper", 3, 360, 2970, 2100, 6, 3, 2},
      {"8-up on a wide paper 355 stays", 4, 355, 2970, 2100, 8, 2, 4},
  };
  // A stored setting without paper information keeps the paper the test sets.
  SetStored16(UD_DriverSetting_Pinfof, 0);
  for (const Case& c : cases) {
    SetStored32(UD_multipage, c.multipage);
    // Paper and size go in before the reset because the grid is worked out from them during the
    // call.
    Dm()->dm.dmPaperSize = c.paper;
    Dm()->wCustomWidth = c.customWidth;
    Dm()->wCustomLength = c.customLength;
    ResetPaperGroup(ctx_, 1);
    EXPECT_EQ(GetI32(Dm(), 224), c.pages) << c.name;
    EXPECT_EQ(GetI32(Dm(), 228), c.rows) << c.name;
    EXPECT_EQ(GetI32(Dm(), 232), c.columns) << c.name;
  }
}

// One 32-bit word holds two choices: the low half has bit 1 << port and the high half bit 1 <<
// land. Keys 3 and 2 give 0x8 and 0x4 shifted up by 16, together 0x40008.
TEST_F(SettingGroupsTest, PageOrderAndLayoutWordsComeFromTheirKeys) {
  struct Case {
    LONG port, land;
    DWORD before, after;
  };
  // A key out of range leaves its half as it was: port 9 keeps the 0x4 while land 1 adds 0x20000,
  // and with 9 for both keys the whole word survives.
  const Case cases[] = {
      {0, 0, 0, 0x10001}, {3, 2, 0, 0x40008}, {1, 7, 0, 0x2}, {9, 1, 0x4, 0x20004}, {9, 9, 0x80001, 0x80001},
  };
  for (const Case& c : cases) {
    SetUd32(UD_multiPort, c.port);
    SetUd32(UD_multiLand, c.land);
    // The word is seeded before the reset, otherwise a half that is kept could not be told from
    // one that is written as zero.
    PutI32(Dm(), 236, LONG(c.before));
    ResetPaperGroup(ctx_, 0);
    EXPECT_EQ(DWORD(GetI32(Dm(), 236)), c.after) << c.port << "/" << c.land;
  }
  SetUd32(UD_RightToLeft, 1);
  SetUd32(UD_2UP, 1);
  SetUd32(UD_RegistMarks, 1);
  SetUd32(UD_Overlap, 0);
  SetUd32(UD_DirectionPort, 1);
  SetUd32(UD_DirectionAuto, 0);
  // Pairs of stored key and resulting value. Keys 1 to 3 have values of their own; 0 and 5 both
  // end in 2, the fallback.
  const LONG posters[][2] = {{1, 4}, {2, 9}, {3, -1}, {0, 2}, {5, 2}};
  for (const auto& p : posters) {
    SetUd32(UD_Enlarge, p[0]);
    ResetPaperGroup(ctx_, 0);
    EXPECT_EQ(GetI32(Dm(), 288), p[1]) << "enlarge " << p[0];
  }
  // These two words depend on the keys set before the loop, which stay the same throughout, so it
  // is enough to check them after the last reset.
  EXPECT_EQ(GetI32(Dm(), 256), 0x22);
  EXPECT_EQ(GetI32(Dm(), 300), 0x6);
}

// The defaults ask for booklet and duplex, and the band settings exist once per layout. The pairs
// 2/10 and 3/20 differ, so the result shows which one was taken.
TEST_F(SettingGroupsTest, BookletWithoutTheDuplexUnitBecomesTheNormalLayout) {
  SetUd32(UD_dwFinishingMode, 1);
  SetUd16(UD_BandArea_Nup, 2);
  SetUd16(UD_BandWidth_Nup, 10);
  SetUd16(UD_BandArea_BookLet, 3);
  SetUd16(UD_BandWidth_BookLet, 20);
  SetUd16(UD_dmDuplex, 2);
  // Without the unit the layout falls back to 0, and the band pair has to follow the layout in
  // effect, not the one requested: 2/10 instead of 3/20.
  Dm()->DeviceOption = 0;
  ResetPaperGroup(ctx_, 0);
  EXPECT_EQ(GetI32(Dm(), 220), 0);
  EXPECT_EQ(Dm()->dm.dmDuplex, 1) << "no duplex unit: simplex";
  EXPECT_EQ(I16(Dm(), 890), 2);
  EXPECT_EQ(I16(Dm(), 896), 10);
  // Nothing but the option changes, and the same defaults now give booklet, duplex and the pair
  // 3/20. The earlier fallback has not altered the defaults.
  Dm()->DeviceOption = DEVOPT_DUPLEX;
  ResetPaperGroup(ctx_, 0);
  EXPECT_EQ(GetI32(Dm(), 220), 1);
  EXPECT_EQ(Dm()->dm.dmDuplex, 2);
  EXPECT_EQ(I16(Dm(), 890), 3) << "the booklet pair";
  EXPECT_EQ(I16(Dm(), 896), 20);
}

TEST_F(SettingGroupsTest, AUserPaperDefaultFromId356IsAnIdWithItsSizeFromTheSettingsFile) {
  PutIni(UserPaperSection, u"numDefine", u"1");
  PutIni(UserPaperSection, u"PaperEntry", u"356,");
  PutIni(UserPaperSection, u"Paper356", u"Poster,2000,2800,0,0");
  PutIni(UserPaperSection, u"UpdateNo", u"0");
  // PaperOrder is normally a row in the model's paper list; from 356 on it is taken as the paper
  // id itself. The file says 2000 x 2800 and the defaults 1111 x 2222, so each checked size
  // reveals its source.
  ctx_->modelCaps.PaperOrder = 356;
  SetUd16(UD_DefaultPaperWidth, 1111);
  SetUd16(UD_DefaultPaperLength, 2222);
  ResetPaperGroup(ctx_, 0);
  EXPECT_EQ(Dm()->dm.dmPaperSize, 356);
  EXPECT_EQ(Dm()->dm.dmPaperWidth, 2000);
  EXPECT_EQ(Dm()->dm.dmPaperLength, 2800);
  EXPECT_EQ(Dm()->wCustomWidth, 1111) << "the custom size from the default paper";
  EXPECT_EQ(Dm()->wCustomLength, 2222);
  // In a DEVMODE these flags let the width and length override the paper id, so they must stay off
  // for paper 356 to be chosen by its id.
  EXPECT_EQ(Dm()->dm.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), 0u);

  // The list follows the file on every reset, whatever UpdateNo says.
  PutIni(UserPaperSection, u"Paper356", u"Poster,1900,2700,0,0");
  ResetPaperGroup(ctx_, 0);
  EXPECT_EQ(Dm()->dm.dmPaperWidth, 1900);
  EXPECT_EQ(Dm()->dm.dmPaperLength, 2700);
}

// The counterpart for an ordinary PaperOrder, which is a row here. The expected id and size are
// looked up through the same row, so the test does not depend on the model's list.
TEST_F(SettingGroupsTest, AListedDefaultPaperTakesItsSizeAndARowOutsideTheListChangesNothing) {
  const int row = ctx_->modelCaps.PaperOrder;
  const int id = GetPaperIdAt(&ctx_->modelCaps, row);
  SHORT w = 0, l = 0;
  // A fatal check, because w and l would otherwise stay 0 and the comparisons below would mean
  // nothing.
  ASSERT_TRUE(GetPaperSizeTenthMm(&ctx_->modelCaps, row, &w, &l));
  Dm()->dm.dmPaperSize = 1;
  Dm()->wCustomWidth = 5;
  ResetPaperGroup(ctx_, 0);
  EXPECT_EQ(Dm()->dm.dmPaperSize, id);
  EXPECT_EQ(Dm()->dm.dmPaperWidth, w);
  EXPECT_EQ(Dm()->dm.dmPaperLength, l);
  EXPECT_EQ(Dm()->wCustomWidth, w) << "from the defaults: the paper's own size";

  // This row lies past the end of the list, so there is no paper to take. The reset must leave
  // both id and size alone rather than write half of a paper.
  ctx_->modelCaps.PaperOrder = ctx_->modelCaps.nPapers + 3;
  Dm()->dm.dmPaperSize = 77;
  Dm()->dm.dmPaperWidth = 1234;
  ResetPaperGroup(ctx_, 0);
  EXPECT_EQ(Dm()->dm.dmPaperSize, 77);
  EXPECT_EQ(Dm()->dm.dmPaperWidth, 1234);
}

// The flag UD_DriverSetting_Pinfof tells whether the stored setting carries paper information. At
// 0 the paper, bin, orientation, finishing and cover fields keep their values, while the colour
// and detail groups are still read from the stored setting.
TEST_F(SettingGroupsTest, AStoredSettingWithoutPaperInformationLeavesThePaperSettings) {
  SetStored16(UD_DriverSetting_Pinfof, 0);
  SetStored16(UD_Orientation, 2);
  SetStored16(UD_OutputBin, 5);
  SetStored32(UD_FinishingDefault, 7);
  SetStored16(UD_CoverPrint, 1);
  SetStored16(UD_ColorDarkness, 9);
  SetStored16(UD_AdjLine, 1);
  DriverDevmode before = *Dm();
  // These values differ from the stored ones, for instance orientation 1 against 2 and bin 1
  // against 5, so a field written in spite of the flag would show.
  Dm()->dm.dmPaperSize = 11;
  Dm()->dm.dmDefaultSource = 15;
  PutI16(Dm(), 458, 3);
  Dm()->dm.dmOrientation = 1;
  PutI16(Dm(), 932, 1);
  PutI32(Dm(), 1072, 0);
  PutI16(Dm(), 1088, 0);
  PutI32(Dm(), 268, 42);
  ResetPaperGroup(ctx_, 1);
  ResetPaperOptionsGroup(ctx_, 1);
  ResetJobGroup(ctx_, 1);
  ResetColorGroup(ctx_, 1);
  ResetDetailGroup(ctx_, 1);
  EXPECT_EQ(Dm()->dm.dmPaperSize, 11);
  EXPECT_EQ(Dm()->dm.dmDefaultSource, 15);
  EXPECT_EQ(I16(Dm(), 458), 3);
  EXPECT_EQ(Dm()->dm.dmOrientation, 1);
  EXPECT_EQ(I16(Dm(), 932), 1);
  EXPECT_EQ(GetI32(Dm(), 1072), 0);
  EXPECT_EQ(I16(Dm(), 1088), 0) << "the paper-options group is skipped";
  EXPECT_EQ(GetI32(Dm(), 268), 42);
  EXPECT_EQ(I16(Dm(), 922), 9) << "colour follows the stored setting";
  EXPECT_EQ(Dm()->wDetailFlags & 0x8, 0x8) << "detail too";

  // The counter-check: with the flag at 1 the same stored values do arrive, so the fields above
  // were held back by the flag and not by a wrong offset.
  SetStored16(UD_DriverSetting_Pinfof, 1);
  ResetJobGroup(ctx_, 1);
  ResetPaperOptionsGroup(ctx_, 1);
  EXPECT_EQ(Dm()->dm.dmOrientation, 2);
  EXPECT_EQ(I16(Dm(), 932), 5);
  EXPECT_EQ(GetI32(Dm(), 1072), 7);
  EXPECT_EQ(I16(Dm(), 1088), 1);
  (void)before;
}

// On a monochrome model the stored colour mode has no say. The fields are set to colour before
// each pass, so the result must have been written by the reset.
TEST_F(SettingGroupsTest, ColourGroupOfAMonochromeModelIsAlwaysMonochrome) {
  ctx_->modelCaps.dwCapabilities |= CAP_MONOCHROME;
  for (SHORT colormode : {0, 1, 2}) {
    SetUd16(UD_colormode, colormode);
    PutI16(Dm(), 902, 1);
    Dm()->dm.dmColor = DMCOLOR_COLOR;
    ResetColorGroup(ctx_, 0);
    EXPECT_EQ(I16(Dm(), 902), 0) << colormode;
    EXPECT_EQ(Dm()->dm.dmColor, DMCOLOR_MONOCHROME) << colormode;
    EXPECT_EQ(I16(Dm(), 940), 0) << colormode;
  }
}

// On MKK models the finish key becomes bit 1 << key in the low bits of the colour flags: keys 0, 1
// and 2 give 0x1, 0x2 and 0x4. Other models keep these bits at 0 and express the key in the select
// field alone.
TEST_F(SettingGroupsTest, BlackFinishOfTheColourAndDetailResetsByModelKind) {
  struct Case {
    bool mkk;
    SHORT blackFinish, alMatte;
    WORD lowBits;
    SHORT select, level;
  };
  // Expected after NormalizeBlackFinishFlags: MKK bits 1/2/4 give select 1/1/0
  // and level 1/0/3; the matte bit 0x20 makes select 0.
  const Case cases[] = {
      {false, 0, 0, 0, 1, 0},  {false, 1, 0, 0, 1, 0},  {false, 2, 0, 0, 0, 0},  {false, 2, 1, 0, 0, 0},
      {true, 0, 0, 0x1, 1, 1}, {true, 1, 0, 0x2, 1, 0}, {true, 2, 0, 0x4, 0, 3}, {true, 1, 1, 0x2, 0, 0},
  };
  for (const Case& c : cases) {
    // The capability is set or cleared for each row, since all rows share one context.
    if (c.mkk)
      ctx_->modelCaps.dwCapabilities |= CAP_MKK;
    else
      ctx_->modelCaps.dwCapabilities &= ~DWORD(CAP_MKK);
    SetUd16(UD_BlackFinish, c.blackFinish);
    SetUd16(UD_AlMatte, c.alMatte);
    SetUd16(UD_colormode, 0);
    SetUd16(UD_halftone, 0);
    SetUd16(UD_Rop_MultiColor, 0);
    PutI16(Dm(), 1066, 0x003F);
    // Both groups are reset before anything is checked, since the expected values are those after
    // the two resets have run in this order.
    ResetColorGroup(ctx_, 0);
    ResetDetailGroup(ctx_, 0);
    const WORD flags = Dm()->wColorFlags;
    EXPECT_EQ(flags & 0xF, c.lowBits) << c.mkk << c.blackFinish << c.alMatte;
    EXPECT_EQ((flags & 0x20) != 0, c.mkk && c.alMatte) << "matte only on MKK models";
    EXPECT_EQ(flags & 0x10, 0);
    EXPECT_EQ(I16(Dm(), 904), c.select) << c.mkk << c.blackFinish << c.alMatte;
    EXPECT_EQ(I16(Dm(), 1034), c.level) << c.mkk << c.blackFinish << c.alMatte;
  }
}

// The field at 812 is written only if the application's scale is to be ignored, and then holds the
// opposite of the scale key. In the other rows the seed 7 survives. DM_SCALE follows the scale key
// in all four.
TEST_F(SettingGroupsTest, JobGroupScalingPrintModeAndMemory) {
  struct Case {
    SHORT ignoreApScale, scaleField;
    SHORT noScaling;
    bool dmScale;
  };
  const Case cases[] = {{1, 1, 0, true}, {1, 0, 1, false}, {0, 1, 7, true}, {0, 0, 7, false}};
  for (const Case& c : cases) {
    SetUd16(UD_bIgnoreAPScale, c.ignoreApScale);
    SetUd16(UD_ScaleField, c.scaleField);
    PutI16(Dm(), 812, 7);
    ResetJobGroup(ctx_, 0);
    EXPECT_EQ(I16(Dm(), 812), c.noScaling) << c.ignoreApScale << c.scaleField;
    EXPECT_EQ((Dm()->dm.dmFields & DM_SCALE) != 0, c.dmScale) << c.ignoreApScale << c.scaleField;
  }

  // Print mode 2 needs resident fonts. Without them the mode falls back to 1 and the font mode at
  // 818 becomes 1; with them the mode stays 2 and the font mode is 0.
  SetUd16(UD_PrintMode, 2);
  ctx_->modelCaps.dwCapabilities &= ~DWORD(CAP_RESIDENT_FONT);
  ResetJobGroup(ctx_, 0);
  EXPECT_EQ(I16(Dm(), 814), 1);
  EXPECT_EQ(I16(Dm(), 818), 1);
  ctx_->modelCaps.dwCapabilities |= CAP_RESIDENT_FONT;
  ResetJobGroup(ctx_, 0);
  EXPECT_EQ(I16(Dm(), 814), 2);
  EXPECT_EQ(I16(Dm(), 818), 0);
  // Relies on the font mode 0 left by the job reset just above, so these two resets cannot change
  // places.
  ResetColorGroup(ctx_, 0);
  EXPECT_EQ(I16(Dm(), 814), 0) << "the colour reset clears the mode of font mode 0";

  // Pairs of memory before the reset and expected tier. The upper limits belong to their tier:
  // 4096 is still tier 0 and 4097 already tier 1. Above 36864 the tier falls back to 0.
  const LONG tiers[][2] = {{4096, 0}, {4097, 1}, {12288, 1}, {20480, 2}, {36864, 3}, {36865, 0}};
  for (const auto& t : tiers) {
    // Seeded for each pass, because the reset replaces the value with the amount computed for the
    // tier and the dpi of the current print quality.
    PutI32(Dm(), 884, t[0]);
    ResetJobGroup(ctx_, 0);
    EXPECT_EQ(GetI32(Dm(), 884),
              ComputePrinterMemory(&ctx_->modelCaps, int(t[1]),
                                   GetQualityDpi(&ctx_->modelCaps, Dm()->dm.dmPrintQuality)))
        << t[0];
  }
}

// The key and flags come from the stored setting, but the values come from the list in the
// settings file. If the key is not in the list, the values already in the devmode stay.
TEST_F(SettingGroupsTest, AWatermarkKeyMissingFromTheListKeepsKeyAndFlagsButNoValues) {
  // A null key name deletes the whole section, so entries from elsewhere cannot supply the key
  // that has to be missing.
  WritePrivateProfileStringW(u"Watermark", nullptr, nullptr, SettingsFilePath);
  PutIni(u"Watermark", u"W0000729", u"72,45,255,0,0,400,0,0,Arial,,TOP SECRET,,,3,0,0");
  SetStored16(UD_WatermarkFlags, 1);
  std::u16string missing = u"W0000001";
  // 18 bytes are the eight characters of the key and its terminator, at two bytes each.
  std::memcpy(reinterpret_cast<BYTE*>(storedUd_) + UD_WatermarkKey, missing.c_str(), 18);
  PutI16(Dm(), WMDM_SIZE, 11);
  ResetWatermarkGroup(ctx_, 1);
  EXPECT_EQ(I16(Dm(), WMDM_FLAGS), 1);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(reinterpret_cast<BYTE*>(Dm()) + WMDM_KEY)),
            missing);
  EXPECT_EQ(I16(Dm(), WMDM_SIZE), 11);

  std::u16string present = u"W0000729";
  std::memcpy(reinterpret_cast<BYTE*>(storedUd_) + UD_WatermarkKey, present.c_str(), 18);
  // Seeds a flag that the stored setting does not have, to show that the flags are replaced and
  // not combined.
  PutI16(Dm(), WMDM_FLAGS, 0x2);
  ResetWatermarkGroup(ctx_, 1);
  EXPECT_EQ(I16(Dm(), WMDM_FLAGS), 1) << "the option bit goes, the copy changes no flag";
  EXPECT_EQ(I16(Dm(), WMDM_SIZE), 72);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(reinterpret_cast<BYTE*>(Dm()) + WMDM_TEXT)),
            u"TOP SECRET");
  EXPECT_EQ(std::u16string(ctx_->watermarkWork.record.key), present);

  ResetWatermarkGroup(ctx_, 0);
  EXPECT_EQ(I16(Dm(), WMDM_FLAGS), 0) << "the model's built-in flags";
  EXPECT_EQ(I16(Dm(), WMDM_KEY), 0);
}

// A font is listed if it has the flag 0x800 and a name. That leaves out Gothic, which has just
// 0x100, and the nameless third entry, but not Mincho with 0x900.
TEST_F(SettingGroupsTest, FontGroupListsTheSubstitutingPrinterFontsByTheirPlace) {
  DeviceFontRecord fonts[4] = {};
  fonts[0].pszName = u"Courier";
  fonts[0].dwFlags = 0x800;
  fonts[1].pszName = u"Gothic";
  fonts[1].dwFlags = 0x100;
  fonts[2].pszName = u"";
  fonts[2].dwFlags = 0x800;
  fonts[3].pszName = u"Mincho";
  fonts[3].dwFlags = 0x900;
  DeviceFontTable table{4, fonts};
  ctx_->pDeviceFontTable = &table;
  SetUd16(UD_OUTorBIT, 0);
  ctx_->modelCaps.dwCapabilities |= CAP_FONT_SUBSTITUTION;
  ResetFontGroup(ctx_, 0);
  EXPECT_EQ(Dm()->dm.dmTTOption, 4);
  EXPECT_EQ(I16(Dm(), 816), 1);
  ASSERT_EQ(ctx_->fontSubstList->count, 2);
  // Has to match the layout of the list's entries, with the links first, because the locked memory
  // is read through it.
  struct Row {
    HandleListLinks links;
    WCHAR face[32];
    LONG font;
  };
  auto* first = static_cast<Row*>(GlobalLock(ctx_->fontSubstList->first));
  EXPECT_EQ(std::u16string(first->face), u"Courier");
  EXPECT_EQ(first->font, 0);
  // The handle of the next entry has to be read while the first is still locked.
  HGLOBAL second = first->links.next;
  GlobalUnlock(ctx_->fontSubstList->first);
  auto* row = static_cast<Row*>(GlobalLock(second));
  EXPECT_EQ(std::u16string(row->face), u"Mincho");
  // The number is the place in the font table and not in the list: Mincho is the second entry
  // listed but keeps index 3.
  EXPECT_EQ(row->font, 3);
  GlobalUnlock(second);
  // The table lives on this function's stack, so the context must not keep pointing to it when
  // TearDown runs.
  ctx_->pDeviceFontTable = nullptr;
}

// The overlay mode is stored as 32 bits but its devmode field has 16. Copying all of 0x00050003
// would put 3 at 1052 and the upper half, 5, at 1054, over the value from the colour reset.
TEST_F(SettingGroupsTest, ResettingEveryGroupLeavesTheOverlayNeighbourAlone) {
  SetUd32(UD_OverlayMode, 0x00050003);
  PutI16(Dm(), 1054, 0);
  ResetSettingGroups(ctx_);
  EXPECT_EQ(I16(Dm(), 1052), 3);
  EXPECT_EQ(I16(Dm(), 1054), 1) << "set by the colour reset, not overwritten by the overlay mode";
}

}  // namespace
