// The settings-changed test: unchanged right after every reset, changed by
// any field a reset owns, and blind to what no reset writes.
#include "ui_pages/settings_changed.h"

#include <gtest/gtest.h>

#include <cstring>

#include "devmode_bytes.h"
#include "driverdata/model_data.h"
#include "settings_fixture.h"
#include "ui_pages/saved_settings.h"
#include "ui_pages/setting_groups.h"

namespace {

using pagestest::GetI32;
using pagestest::PutI16;
using pagestest::PutI32;

// Offsets are byte positions in the DEVMODE. Copying two bytes avoids an unaligned or mistyped
// read, but the offset is not range-checked.
SHORT I16(const DriverDevmode* dm, size_t off) {
  SHORT v;
  std::memcpy(&v, reinterpret_cast<const BYTE*>(dm) + off, 2);
  return v;
}

// Runs each test with saved-setting index 0, so the comparison is against the model's defaults
// until a test writes another index.
class SettingsChangedTest : public settingstest::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    if (HasFatalFailure()) return;
    PutI16(Dm(), OFF_SAVED_SETTING_INDEX, 0);
  }
  void TearDown() override {
    // The list must be emptied before the base class tears the context down. The null checks
    // matter because TearDown also runs after a SetUp that failed early.
    if (ctx_ && ctx_->watermarkList && ctx_->watermarkList->count) ClearHandleList(ctx_->watermarkList);
    SettingsTest::TearDown();
  }
  // The stored area with the model's records and one stored value changed.
  void StoreModelRecordsWith(int udOffset, SHORT value) {
    // Both records are copied afresh on each call, so a value patched by an earlier call does not
    // survive into the next one.
    std::memcpy(StoredCapabilityRecord(record_), &record_->cap, sizeof(ModelCapabilityRecord));
    std::memcpy(StoredUserDefaults(record_), &record_->defaults, sizeof(ModelUserDefaults));
    // Patches after the copy, which would otherwise overwrite it. Only two bytes are written, so
    // udOffset has to name a 16-bit field.
    std::memcpy(reinterpret_cast<BYTE*>(StoredUserDefaults(record_)) + udOffset, &value, 2);
  }
  // Argument 1 makes the groups load the stored records instead of the model's defaults; the
  // copies check in the stored-setting test relies on this.
  void ReloadStored() {
    ResetPaperGroup(ctx_, 1);
    ResetPaperOptionsGroup(ctx_, 1);
    ResetJobGroup(ctx_, 1);
    ResetColorGroup(ctx_, 1);
    ResetDetailGroup(ctx_, 1);
    ResetWatermarkGroup(ctx_, 1);
  }
};

// Model variants in which the Part's own comparison would call a fresh
// reset a change: the matte bit and the print mode.
TEST_F(SettingsChangedTest, UnchangedRightAfterTheDefaultsOnEveryModelVariant) {
  struct Variant {
    const char* name;
    DWORD caps;
    SHORT blackFinish, alMatte, printMode, colormode, multiPort, multiLand, finishing;
  };
  const Variant variants[] = {
      {"plain colour model", 0, 1, 0, 0, 0, 0, 0, 0},
      {"MKK model with matte", CAP_MKK, 1, 1, 0, 0, 1, 2, 0},
      {"MKK model, black finish 2", CAP_MKK, 2, 0, 0, 1, 3, 3, 0},
      {"resident fonts, print mode 2", CAP_RESIDENT_FONT, 0, 0, 2, 0, 2, 0, 0},
      {"resident fonts, print mode 1", CAP_RESIDENT_FONT, 0, 0, 1, 0, 0, 1, 0},
      {"monochrome model", CAP_MONOCHROME, 2, 0, 0, 0, 0, 0, 0},
      {"booklet without duplex unit", 0, 1, 0, 0, 2, 0, 0, 1},
      {"A3 model", CAP_A3_PRINTER, 1, 0, 0, 0, 0, 0, 0},
  };
  // The four capability bits the variants use are stripped first, so neither the fixture's model
  // nor the previous variant leaks into the next one.
  const DWORD baseCaps =
      ctx_->modelCaps.dwCapabilities & ~DWORD(CAP_MKK | CAP_RESIDENT_FONT | CAP_MONOCHROME | CAP_A3_PRINTER);
  for (const Variant& v : variants) {
    ctx_->modelCaps.dwCapabilities = baseCaps | v.caps;
    SetUd16(UD_BlackFinish, v.blackFinish);
    SetUd16(UD_AlMatte, v.alMatte);
    SetUd16(UD_PrintMode, v.printMode);
    SetUd16(UD_colormode, v.colormode);
    // These three defaults are four bytes wide, so the SHORT from the table is widened before it
    // is written.
    SetUd32(UD_multiPort, v.multiPort);
    SetUd32(UD_multiLand, v.multiLand);
    SetUd32(UD_dwFinishingMode, v.finishing);
    SetUd16(UD_LongEdge, 1);
    // Scramble what the groups own.
    for (size_t off :
         {size_t(904), size_t(1034), size_t(814), size_t(902), size_t(940), size_t(430), size_t(1066)})
      PutI16(Dm(), off, 0x55);
    PutI32(Dm(), 236, 0x80008);
    PutI32(Dm(), 300, 0xF);
    // The reset has to follow the scrambling: a field it failed to rewrite would keep its junk
    // value and could show up as a change.
    ResetSettingGroups(ctx_);
    EXPECT_EQ(SettingsDifferFromSelection(ctx_), 0) << v.name;
  }
}

TEST_F(SettingsChangedTest, UnchangedAfterEachGroupAloneOnceTheRestIsDefault) {
  ResetSettingGroups(ctx_);
  ASSERT_EQ(SettingsDifferFromSelection(ctx_), 0);
  void (*groups[])(PropertySheetContext*, int) = {ResetPaperGroup,  ResetPaperOptionsGroup,
                                                  ResetJobGroup,    ResetColorGroup,
                                                  ResetDetailGroup, ResetWatermarkGroup};
  // Nothing is restored between rounds, so a group that disturbs what an earlier one set also
  // fails here.
  for (auto group : groups) {
    group(ctx_, 0);
    EXPECT_EQ(SettingsDifferFromSelection(ctx_), 0);
  }
}

TEST_F(SettingsChangedTest, AnyFieldAResetOwnsCountsAsAChange) {
  // One field to disturb: its byte offset, its width of 2 or 4, and the bits to flip.
  struct Change {
    const char* name;
    size_t offset;
    int width;
    LONG delta;
  };
  // For flag words the delta picks a bit that is compared. At offset 430 bit 0x1 counts, while bit
  // 0x4 is ignored, as the end of this test shows.
  const Change changes[] = {
      {"copies", 86, 2, 1},           {"scale", 84, 2, 1},
      {"quality", 90, 2, 1},          {"collate", 1056, 2, 1},
      {"job type", 930, 2, 1},        {"signature", 252, 4, 1},
      {"multipage", 244, 4, 1},       {"page border", 240, 4, 1},
      {"poster width", 292, 4, 1},    {"overlap width", 308, 4, 1},
      {"enlarge", 312, 4, 1},         {"halftone", 910, 2, 1},
      {"poster flags", 300, 4, 0x2},  {"booklet flags", 256, 4, 0x20},
      {"detail", 1064, 2, 0x80},      {"matte bit", 1066, 2, 0x200},
      {"overprint", 1070, 2, 1},      {"toner save", 470, 2, 1},
      {"darkness", 422, 2, 1},        {"colour bits", 430, 2, 1},
      {"print mode", 814, 2, 1},      {"dither", 420, 2, 1},
      {"colour mode", 940, 2, 1},     {"black finish", 904, 2, 1},
      {"watermark flags", 472, 2, 1}, {"watermark key", 474, 2, 0x57},
      {"overlay mode", 1052, 2, 1},   {"paper", 78, 2, 1},
      {"source", 88, 2, 1},           {"media", 458, 2, 1},
      {"orientation", 76, 2, 1},      {"output bin", 932, 2, 1},
      {"fit to page", 272, 4, 1},     {"output paper", 268, 4, 1},
      {"finishing", 1072, 4, 1},      {"cover", 1088, 2, 1},
      {"size check", 1704, 2, 1},     {"land direction", 808, 2, 1},
      {"duplex", 94, 2, 1},
  };
  ResetSettingGroups(ctx_);
  // A full copy of the reset state, put back before each change so that exactly one field differs
  // per round.
  const DriverDevmode fresh = *Dm();
  for (const Change& c : changes) {
    *Dm() = fresh;
    // XOR with a nonzero delta alters the value whatever the reset left there: 1 ^ 1 gives 0, and
    // 0 ^ 1 gives 1.
    if (c.width == 4)
      PutI32(Dm(), c.offset, GetI32(Dm(), c.offset) ^ c.delta);
    else
      PutI16(Dm(), c.offset, SHORT(I16(Dm(), c.offset) ^ c.delta));
    EXPECT_NE(SettingsDifferFromSelection(ctx_), 0) << c.name;
  }
  // What no reset writes is not compared.
  *Dm() = fresh;
  // All three edits are in place for the single check below, so a failure does not tell which one
  // was noticed.
  PutI32(Dm(), 1028, GetI32(Dm(), 1028) ^ 1);
  PutI16(Dm(), 1716, 1);
  PutI16(Dm(), 430, SHORT(I16(Dm(), 430) | 0x4));
  EXPECT_EQ(SettingsDifferFromSelection(ctx_), 0);
}

TEST_F(SettingsChangedTest, LayoutTypeOfABookletDefaultWithoutTheDuplexUnit) {
  // Set before the reset, which takes its values from these defaults.
  SetUd32(UD_dwFinishingMode, 1);
  Dm()->DeviceOption = 0;
  ResetSettingGroups(ctx_);
  // Layout type 0 is written by hand, so the two checks pin what the comparison expects, not what
  // the reset stored.
  PutI32(Dm(), 220, 0);
  EXPECT_EQ(SettingsDifferFromSelection(ctx_), 0);
  PutI32(Dm(), 220, 1);
  EXPECT_NE(SettingsDifferFromSelection(ctx_), 0);
}

TEST_F(SettingsChangedTest, TheUserEntryIsAlwaysChanged) {
  ResetSettingGroups(ctx_);
  // Index 1 alone decides the result: every other field still holds its fresh default. The setup
  // page's layout dialog leaves this same index after OK.
  PutI16(Dm(), OFF_SAVED_SETTING_INDEX, 1);
  EXPECT_EQ(SettingsDifferFromSelection(ctx_), 1);
}

TEST_F(SettingsChangedTest, AStoredSettingComparesItsOwnRecordsAndItsPaperOnlyWhenItHasIt) {
  StoreModelRecordsWith(UD_Copies, 4);
  ResetSettingGroups(ctx_);
  ReloadStored();
  // From here the stored records are the reference, so the 4 copies loaded from them are no
  // change.
  PutI16(Dm(), OFF_SAVED_SETTING_INDEX, 2);
  EXPECT_EQ(Dm()->dm.dmCopies, 4);
  EXPECT_EQ(SettingsDifferFromSelection(ctx_), 0);
  Dm()->dm.dmPaperSize = SHORT(Dm()->dm.dmPaperSize + 1);
  EXPECT_NE(SettingsDifferFromSelection(ctx_), 0) << "with its paper settings";

  // Clears the stored flag for paper settings; the fresh copy also drops the 4 copies. The index
  // stays 2.
  StoreModelRecordsWith(UD_DriverSetting_Pinfof, 0);
  ReloadStored();
  // Whether or not the reload put the paper back, it now lies one or two above the model's, so the
  // checks below do see a different paper.
  Dm()->dm.dmPaperSize = SHORT(Dm()->dm.dmPaperSize + 1);
  EXPECT_EQ(SettingsDifferFromSelection(ctx_), 0) << "a setting without paper stays selected";
  // Only the index changes between the two checks, so the opposite result comes from the choice of
  // reference alone.
  PutI16(Dm(), OFF_SAVED_SETTING_INDEX, 0);
  EXPECT_NE(SettingsDifferFromSelection(ctx_), 0) << "the defaults compare the paper";
}

}  // namespace
