// The default DEVMODE of an installed printer, its model named by the driver.
#include <cstdlib>
#include <cstring>

#include "devmode_fixture.h"
#include "fixture.h"

namespace dmtest {
namespace {

constexpr char16_t kDriverName[] = u"Kalto-C Color 1";

// Swaps the process-wide model, paper and source tables for fixture ones, so that the lookup by
// driver name has one model to find. The old values must go back, because the globals outlive the
// test.
class PrinterDefaultDevmodeTest : public ddtest::DriverDataTest {
 protected:
  void SetUp() override {
    ddtest::DriverDataTest::SetUp();
    RegisterHost();
    // Saved before InstallFixtureTables runs; a later copy would save the fixture's own values.
    savedPapers_ = g_PaperTable;
    savedSource8_ = g_SourceTable[8];
    savedTable_ = g_pModelRecordTable;
    InstallFixtureTables();
    model_ = MakeFixtureModel(kDriverName);
    // Zeroed memory leaves the unused record slots null. The table borrows the model, which model_
    // keeps until after TearDown.
    table_ = static_cast<ModelRecordTable*>(std::calloc(1, sizeof(ModelRecordTable)));
    table_->nRecords = 1;
    table_->apRecords[0] = model_.get();
    g_pModelRecordTable = table_;
  }
  void TearDown() override {
    // Restored before the free, so the global does not point at freed memory.
    g_pModelRecordTable = savedTable_;
    std::free(table_);
    g_PaperTable = savedPapers_;
    g_SourceTable[8] = savedSource8_;
    ddtest::DriverDataTest::TearDown();
  }

  std::unique_ptr<ModelRecord> model_;
  ModelRecordTable* table_ = nullptr;
  ModelRecordTable* savedTable_ = nullptr;
  PaperTable savedPapers_{};
  SourceEntry savedSource8_{};
};

TEST_F(PrinterDefaultDevmodeTest, BuildsDefaultOfDriversModel) {
  HANDLE h = AddPrinter(u"Front Desk");
  ASSERT_NE(h, nullptr);
  DriverDevmode fromPrinter, direct;
  ASSERT_TRUE(BuildPrinterDefaultDevmode(&fromPrinter, u"Front Desk", h));
  ASSERT_TRUE(BuildDefaultDevmode(&direct, &model_->cap, u"Front Desk", kDriverName));
  // The raw comparison covers private fields and padding too.
  EXPECT_EQ(std::memcmp(&fromPrinter, &direct, sizeof direct), 0);
  EXPECT_EQ(std::u16string(fromPrinter.szModelName), kDriverName);
  EXPECT_EQ(std::u16string(fromPrinter.dm.dmDeviceName), u"Front Desk");
}

TEST_F(PrinterDefaultDevmodeTest, FailsWithoutDriverInformationOrModel) {
  DriverDevmode dm;
  // A marker fill: the two-byte dmSize reads 0x5A5A as long as a failed build leaves it alone.
  std::memset(&dm, 0x5A, sizeof dm);
  EXPECT_FALSE(BuildPrinterDefaultDevmode(&dm, u"Nobody", nullptr));
  EXPECT_EQ(dm.dm.dmSize, 0x5A5A);

  // The handle is valid here, but the driver name matches no record of the one-model table.
  HANDLE h = AddPrinter(u"Back Office", u"VRDX.DAT", u"Kalto-C Mono 9");
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(BuildPrinterDefaultDevmode(&dm, u"Back Office", h));
  EXPECT_EQ(dm.dm.dmSize, 0x5A5A);
}

}  // namespace
}  // namespace dmtest
