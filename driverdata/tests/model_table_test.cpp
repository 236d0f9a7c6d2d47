// The model record table under concurrent loads, and model names longer
// than the record's name field.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "driverdata/devmode.h"
#include "driverdata/model_lookups.h"
#include "model_fixture.h"

namespace ddtest {
namespace {

constexpr int kExtraModels = 60;

std::u16string RaceModel(int n) {
  std::u16string name = u"Kalto-C Race ";
  for (char c : std::to_string(n)) name += char16_t(c);
  return name;
}

class ModelTableTest : public ModelDataTest {
 protected:
  // Models of their own cache file each (the data files are missing, so
  // they get the built-in defaults), for loads that grow the table.
  void AddRaceModels() {
    for (int n = 0; n < kExtraModels; ++n) {
      std::u16string file = u"RACE" + RaceModel(n).substr(13) + u".INI";
      WritePrivateProfileStringW(RaceModel(n).c_str(), u"DefaultFile", file.c_str(),
                                 DriverPath(u"VRDX.DAT").c_str());
    }
  }

  // Runs look-ups on the golden model (the table's record and a copy of
  // it) on another thread while `load` adds models to the table.
  template <typename Load>
  void LookUpWhileLoading(Load load) {
    const ModelRecord* golden = FindModelRecord(kGolden);
    ASSERT_NE(golden, nullptr);
    auto copy = std::make_unique<ModelCapabilityRecord>(golden->cap);
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::atomic<int> rounds{0};
    std::thread reader([&] {
      while (!done.load() || rounds.load() == 0) {
        if (GetMediaTypeIdAt(copy.get(), 6) != 10) ++wrong;
        if (GetPaperSourceMask(&golden->cap, 1) != 0x99u) ++wrong;
        const SizeLimitRecord* limits = GetCustomSizeLimits(copy.get(), FALSE);
        if (!limits || limits->maxLength != 4000) ++wrong;
        if (GetModelDefaultQuality(copy.get()) == -3 && GetModelDefaultQuality(&golden->cap) != -3) ++wrong;
        ++rounds;
      }
    });
    load();
    done = true;
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(rounds.load(), 0);
  }
};

TEST_F(ModelTableTest, LookUpsRaceNoLoadOfOtherModels) {
  AddRaceModels();
  ASSERT_FALSE(LoadDriverData(kGolden, nullptr, FALSE));
  LookUpWhileLoading([] {
    for (int n = 0; n < kExtraModels; ++n) LoadDriverData(RaceModel(n).c_str(), nullptr, FALSE);
  });
  ASSERT_NE(g_pModelRecordTable, nullptr);
  EXPECT_EQ(g_pModelRecordTable->nRecords, kExtraModels + 1);
}

TEST_F(ModelTableTest, DevmodeBuildRacesNoLoadOfOtherModels) {
  AddRaceModels();
  ASSERT_FALSE(LoadDriverData(kGolden, nullptr, FALSE));
  const ModelCapabilityRecord* cap = GetModelCapabilities(kGolden);
  ASSERT_NE(cap, nullptr);
  auto copy = std::make_unique<ModelCapabilityRecord>(*cap);
  std::atomic<bool> done{false};
  std::atomic<int> failed{0};
  std::thread builder([&] {
    DriverDevmode dm;
    while (!done.load()) {
      if (!BuildDefaultDevmode(&dm, copy.get(), u"Office", kGolden) || dm.dm.dmPaperSize == 0) ++failed;
    }
  });
  for (int n = 0; n < kExtraModels; ++n) LoadDriverData(RaceModel(n).c_str(), nullptr, FALSE);
  done = true;
  builder.join();
  EXPECT_EQ(failed.load(), 0);
}

TEST_F(ModelTableTest, RendererLookUpsRaceNoLoadOfOtherModels) {
  // The printer interface writes the caches; the renderer only reads them.
  AddRaceModels();
  LoadDriverData(kGolden, nullptr, FALSE);
  for (int n = 0; n < kExtraModels; ++n) LoadDriverData(RaceModel(n).c_str(), nullptr, FALSE);
  FreeModelRecordTable();
  UseVariant(DriverVariantRenderer);
  ASSERT_TRUE(LoadModelData(kGolden));
  LookUpWhileLoading([] {
    for (int n = 0; n < kExtraModels; ++n) EXPECT_TRUE(LoadModelData(RaceModel(n).c_str())) << n;
  });
  EXPECT_EQ(g_pModelRecordTable->nRecords, kExtraModels + 1);
}

TEST_F(ModelTableTest, RecordsOfReplacedArraysStayReadable) {
  AddRaceModels();
  LoadDriverData(kGolden, nullptr, FALSE);
  // A reader that took the array just before a load still walks a whole one.
  const ModelRecordTable* before = CurrentModelRecordTable();
  LoadDriverData(RaceModel(0).c_str(), nullptr, FALSE);
  ASSERT_NE(CurrentModelRecordTable(), before);
  ASSERT_EQ(before->nRecords, 1);
  EXPECT_EQ(before->apRecords[0], FindModelRecord(kGolden));
}

// A name longer than the 64 characters the capability record keeps.
TEST_F(ModelTableTest, LongModelNamesAreFoundAgainAndDoNotGrowTheTable) {
  const std::u16string longName = u"Kalto-C " + std::u16string(70, u'x');
  const std::u16string otherLong = u"Kalto-C " + std::u16string(70, u'x') + u"y";
  LoadDriverData(kGolden, nullptr, FALSE);
  SHORT stamp[6] = {};
  for (int i = 0; i < 3; ++i) LoadDriverData(longName.c_str(), stamp, FALSE);
  ASSERT_NE(g_pModelRecordTable, nullptr);
  EXPECT_EQ(g_pModelRecordTable->nRecords, 2);
  const ModelRecord* record = FindModelRecord(longName.c_str());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(std::u16string(record->cap.szModelName), longName.substr(0, 64));
  EXPECT_EQ(FindModelUserDefaults(longName.c_str()), &record->defaults);
  // The lookups of a copy find it by its stored name.
  ModelCapabilityRecord copy = record->cap;
  EXPECT_NE(GetCustomSizeLimits(&copy, FALSE), nullptr);
  // A name that differs only beyond what is stored shares the record, which
  // is rebuilt for it.
  LoadDriverData(otherLong.c_str(), stamp, FALSE);
  EXPECT_EQ(g_pModelRecordTable->nRecords, 2);
  EXPECT_EQ(std::u16string(record->defaults.szModelName), otherLong);
}

}  // namespace
}  // namespace ddtest
