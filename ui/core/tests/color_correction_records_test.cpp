// The colour-correction records of a document sheet's DEVMODE, from the
// model's CCM data file and from the capability file's CCM INI keys.
#include "ui_core/color_correction_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "driverdata/devmode.h"
#include "platform/internal/kernel_hooks.h"
#include "platform/internal/loader_hooks.h"
#include "platform/windows.h"
#include "platform_testing/driver_fixture.h"
#include "ui_core/process_state.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"

namespace {

// Checks the two colour-correction records that the loaders write into the working DEVMODE: data
// bytes with a check byte right behind them, and the length in a field of its own. The fixture
// attaches the driver DLL, opens the printer and builds a property sheet context by hand, with the
// lengths preset to 7 and 9 so that a cleared length differs from one left alone. A test writes a
// data or INI file into the driver folder, sets the DEVMODE fields that select the records, calls
// a loader and compares the outcome. A result of 1 goes with two valid records, 0 with both
// lengths at zero.
struct Record {
  std::vector<BYTE> data;
  BYTE check;
};

// A record as it must stand in the DEVMODE: data, then 0x55 minus their sum.
Record Expected(std::vector<BYTE> data) {
  int sum = 0;
  for (BYTE b : data) sum += b;
  // The mask wraps a negative difference into a byte: for the single byte 0xFF, 0x55 - 0xFF is
  // -170, which gives 0x56.
  return Record{data, BYTE((0x55 - sum) & 0xFF)};
}

class RecordsTest : public plat_testing::DriverTest {
 protected:
  void SetUp() override {
    plat::ResetSystemConfig();
    DriverTest::SetUp();
    if (HasFatalFailure()) return;
    ui_ = LoadLibraryW(DriverFile(u"VRDX_UI.DLL").c_str());
    ASSERT_NE(ui_, nullptr);
    // The entry point is called by hand here, and attached_ notes that TearDown owes it the
    // matching detach.
    ASSERT_TRUE(DllMain(ui_, DLL_PROCESS_ATTACH, nullptr));
    attached_ = true;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName), &printer_, &all));
    ctx_ = std::make_unique<PropertySheetContext>();
    std::memset(ctx_.get(), 0, sizeof(PropertySheetContext));
    ctx_->pdmWorking = &ctx_->devmodeWorking;
    // Both pointers lead into the context itself, so they hold just as long as ctx_ keeps this
    // object.
    ctx_->pPrivate = reinterpret_cast<BYTE*>(ctx_->pdmWorking) + DRIVER_DEVMODE_PUBLIC;
    ctx_->hPrinter = printer_;
    std::u16string model = kPrinterName;
    std::memcpy(ctx_->modelCaps.szModelName, model.c_str(), (model.size() + 1) * 2);
    std::memcpy(ctx_->devmodeWorking.szModelName, model.c_str(), (model.size() + 1) * 2);
    // Lengths a previous apply left behind.
    SetShort(DM_OFFSET_CCM_RECORD_A_LENGTH, 7);
    SetShort(DM_OFFSET_CCM_RECORD_B_LENGTH, 9);
  }

  // Undoes SetUp from whatever point it reached, hence the test before each step. Resource modules
  // are freed while the driver is still attached, and the DLL is unloaded last because DllMain and
  // the driver's globals live in it.
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
    for (ResourceModuleSlot& s : ResourceModuleTable)
      if (s.module) FreeResourceModule(s.module);
    if (attached_) DllMain(ui_, DLL_PROCESS_DETACH, nullptr);
    if (UserPaperList) GlobalFree(UserPaperList);
    // The list is a global, so a pointer left here would be freed a second time by the next test's
    // TearDown.
    UserPaperList = nullptr;
    if (ui_) FreeLibrary(ui_);
    plat::ResetSystemConfig();
  }

  std::u16string DriverFile(const std::u16string& name) const {
    return installed_.driverFolder + u"\\" + name;
  }

  void WriteDriverFile(const std::u16string& name, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the INI cache is flushed and later reads see the new contents.
    std::ofstream(root_.Host(DriverFile(name)), std::ios::binary) << bytes;
    plat::FlushIniCache();
  }

  BYTE* Dm() { return reinterpret_cast<BYTE*>(&ctx_->devmodeWorking); }
  SHORT GetShort(size_t offset) {
    SHORT v;
    // Copying bytes lets the offset be unaligned.
    std::memcpy(&v, Dm() + offset, 2);
    return v;
  }
  void SetShort(size_t offset, SHORT v) { std::memcpy(Dm() + offset, &v, 2); }

  // The check byte's place depends on the length: three data bytes put it at offset + 3. The
  // length is therefore asserted first, before it is relied on to find the rest.
  void ExpectRecord(size_t offset, size_t lengthOffset, const Record& r) {
    ASSERT_EQ(GetShort(lengthOffset), SHORT(r.data.size()));
    EXPECT_EQ(std::vector<BYTE>(Dm() + offset, Dm() + offset + r.data.size()), r.data);
    EXPECT_EQ(Dm()[offset + r.data.size()], r.check);
  }
  void ExpectBoth(const Record& a, const Record& b) {
    ExpectRecord(DM_OFFSET_CCM_RECORD_A, DM_OFFSET_CCM_RECORD_A_LENGTH, a);
    ExpectRecord(DM_OFFSET_CCM_RECORD_B, DM_OFFSET_CCM_RECORD_B_LENGTH, b);
  }
  // Absence is judged by the lengths alone; data bytes left in the records are not looked at.
  void ExpectNone() {
    EXPECT_EQ(GetShort(DM_OFFSET_CCM_RECORD_A_LENGTH), 0);
    EXPECT_EQ(GetShort(DM_OFFSET_CCM_RECORD_B_LENGTH), 0);
  }

  HMODULE ui_ = nullptr;
  bool attached_ = false;
  HANDLE printer_ = nullptr;
  std::unique_ptr<PropertySheetContext> ctx_;
};

// ---- the CCM data file ----

// A data file of `count` records of 256 bytes; record k holds the given
// count byte and data, every other one the count 1 and byte k.
std::string DataFile(int count, const std::vector<std::pair<int, std::vector<BYTE>>>& records) {
  std::string file(size_t(count) * 256, '\0');
  for (int k = 0; k < count; ++k) {
    file[size_t(k) * 256] = 1;
    // The filler byte is the record's own number, so a loader that picks the wrong record shows
    // which one it took.
    file[size_t(k) * 256 + 1] = char(k);
  }
  for (const auto& [k, data] : records) {
    file[size_t(k) * 256] = char(data.size());
    for (size_t i = 0; i < data.size(); ++i) file[size_t(k) * 256 + 1 + i] = char(data[i]);
  }
  return file;
}

TEST_F(RecordsTest, DataFileRecordsByColourMatchingMode) {
  // 255 is the largest value the count byte can hold, and with that byte it fills the 256-byte
  // record. The factor 7 gives 255 differing bytes, so a shifted copy would not compare equal.
  std::vector<BYTE> longest(255);
  for (size_t i = 0; i < longest.size(); ++i) longest[i] = BYTE(i * 7);
  WriteDriverFile(u"ZBCCM072.BIN", DataFile(24, {{0, {1, 2, 3}}, {21, longest}, {3, {}}}));
  // The model's modes: 0 takes records 0 (Natural) and 21 (Vivid, moved
  // by the custom file); 3 takes record 3 twice, whose count byte is 0.
  ctx_->devmodeWorking.UDcoloradjustOpt = 0;
  EXPECT_EQ(LoadCcmRecordsFromBinFile(ctx_.get()), 1);
  ExpectBoth(Expected({1, 2, 3}), Expected(longest));
  // A fixed number to hold the helper itself to: 0x55 - (1 + 2 + 3) = 0x4F.
  EXPECT_EQ(Expected({1, 2, 3}).check, 0x4F);

  ctx_->devmodeWorking.UDcoloradjustOpt = 3;
  EXPECT_EQ(LoadCcmRecordsFromBinFile(ctx_.get()), 1);
  // A count of 0 is a valid record, not a failure: the result is 1, the length 0, and the check
  // byte 0x55 stands at the record's start.
  ExpectBoth(Record{{}, 0x55}, Record{{}, 0x55});
}

TEST_F(RecordsTest, DataFileFailuresClearBothRecords) {
  // Mode 0 needs records 0 and 21. Record 21 starts at byte 5376, so a file of 5631 bytes cuts its
  // last byte and one of 12 records ends at 3072, well before it. Record 0 is readable in both
  // files and must be dropped all the same.
  const struct {
    const char* name;
    int mode;
    std::string file;
  } cases[] = {
      // A mode the model data does not know names no record.
      {"NoRecordNumber", 9, DataFile(24, {})},
      // Record 21 lacks its last byte.
      {"ShortRecord", 0, DataFile(22, {}).substr(0, 22 * 256 - 1)},
      {"RecordPastTheEnd", 0, DataFile(12, {})},
      {"NoFile", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file of the previous case would otherwise serve the case that has none, which is marked
    // by an empty string.
    std::filesystem::remove(root_.Host(DriverFile(u"ZBCCM072.BIN")));
    if (!c.file.empty()) WriteDriverFile(u"ZBCCM072.BIN", c.file);
    SetShort(DM_OFFSET_CCM_RECORD_A_LENGTH, 7);
    SetShort(DM_OFFSET_CCM_RECORD_B_LENGTH, 9);
    ctx_->devmodeWorking.UDcoloradjustOpt = SHORT(c.mode);
    EXPECT_EQ(LoadCcmRecordsFromBinFile(ctx_.get()), 0);
    ExpectNone();
  }
}

// ---- the CCM INI file ----

class IniRecordsTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // The model name is replaced after the base set-up, which writes the printer's own name into
    // the same field.
    if (HasFatalFailure()) return;
    // The capability file names CCMGOLD.INI for this model.
    std::u16string model = u"Kalto-C Golden";
    std::memcpy(ctx_->devmodeWorking.szModelName, model.c_str(), (model.size() + 1) * 2);
  }

  // The kind selects the section and the id the number at the end of the keys: id 3 reads CCMNT3
  // into record A and CCMNV3 into record B. The lengths are preset again because an earlier call
  // may have cleared them.
  int Load(SHORT kind, SHORT id, const std::string& ini) {
    WriteDriverFile(u"CCMGOLD.INI", ini);
    SetShort(DM_OFFSET_CCM_SETTING_KIND, kind);
    SetShort(DM_OFFSET_CCM_SETTING_ID, id);
    SetShort(DM_OFFSET_CCM_RECORD_A_LENGTH, 7);
    SetShort(DM_OFFSET_CCM_RECORD_B_LENGTH, 9);
    return LoadCcmRecordsFromIni(ctx_.get());
  }
};

TEST_F(IniRecordsTest, KeysOfTheChosenSettingAndSection) {
  // Both sections hold keys numbered 3 with differing values, so reading the wrong section shows.
  // The value 0A0b also has hex digits in both cases.
  const std::string ini =
      "[Color]\nCCMNT3=0A0b\nCCMNV3=010203\nCCMNT4=11\nCCMNV4=22\n"
      "[Gamma]\nCCMNT3=FF\nCCMNV3=00\n";
  const struct {
    const char* name;
    SHORT kind, id;
    Record a, b;
  } cases[] = {
      {"Color", 0, 3, Record{{0x0A, 0x0B}, 0x40}, Expected({1, 2, 3})},
      {"OtherKindsReadColor", 2, 4, Expected({0x11}), Expected({0x22})},
      {"Gamma", 1, 3, Record{{0xFF}, 0x56}, Record{{0x00}, 0x55}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(c.kind, c.id, ini), 1);
    ExpectBoth(c.a, c.b);
  }
}

TEST_F(IniRecordsTest, LongestValueFillsTheWholeRecord) {
  std::string pairs;
  std::vector<BYTE> data;
  for (int i = 0; i < 255; ++i) {
    static const char digits[] = "0123456789ABCDEF";
    BYTE b = BYTE(255 - i);
    // High digit first: i = 0 gives "FF" and i = 1 gives "FE", up to 510 digits for 255 bytes.
    pairs += digits[b >> 4];
    pairs += digits[b & 15];
    data.push_back(b);
  }
  EXPECT_EQ(Load(0, 5, "[Color]\nCCMNT5=" + pairs + "\nCCMNV5=" + pairs + "\n"), 1);
  ExpectBoth(Expected(data), Expected(data));
}

TEST_F(IniRecordsTest, AnyBadValueClearsBothRecords) {
  // 512 digits make 256 bytes, one more than a record can hold.
  std::string tooLong(2 * 256, 'A');
  const struct {
    const char* name;
    std::string ini;
  } cases[] = {
      {"OddDigits", "[Color]\nCCMNT3=0A0\nCCMNV3=01\n"},
      {"NotHex", "[Color]\nCCMNT3=0G\nCCMNV3=01\n"},
      {"MissingFirst", "[Color]\nCCMNV3=01\n"},
      {"EmptySecond", "[Color]\nCCMNT3=01\nCCMNV3=\n"},
      {"MalformedSecond", "[Color]\nCCMNT3=01\nCCMNV3=1\n"},
      {"MissingSecond", "[Color]\nCCMNT3=01\n"},
      {"MoreThan255Bytes", "[Color]\nCCMNT3=" + tooLong + "\nCCMNV3=01\n"},
      {"OtherSection", "[Gamma]\nCCMNT3=01\nCCMNV3=01\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(0, 3, c.ini), 0);
    ExpectNone();
  }
}

TEST_F(IniRecordsTest, ModelWithoutCcmInfoFileHasNoRecords) {
  std::u16string model = kPrinterName;
  // The loader goes by the DEVMODE's model name. Load still writes CCMGOLD.INI with good values,
  // so the missing records come from the model and not from a missing file.
  std::memcpy(ctx_->devmodeWorking.szModelName, model.c_str(), (model.size() + 1) * 2);
  EXPECT_EQ(Load(0, 3, "[Color]\nCCMNT3=01\nCCMNV3=01\n"), 0);
  ExpectNone();
}

TEST_F(RecordsTest, ApplyRoadsDispatchByColourAdjustment) {
  WriteDriverFile(u"ZBCCM072.BIN", DataFile(24, {{0, {9}}, {21, {8}}}));
  ctx_->devmodeWorking.UDcoloradjustOpt = 0;
  LoadColorCorrectionRecords(ctx_.get(), 2);  // no road: nothing changes
  // 7 is the length SetUp left, so a road that cleared the records would show here.
  EXPECT_EQ(GetShort(DM_OFFSET_CCM_RECORD_A_LENGTH), 7);
  LoadColorCorrectionRecords(ctx_.get(), CCM_ROAD_DATA_FILE);
  ExpectBoth(Expected({9}), Expected({8}));
}

}  // namespace
