// An in-memory model for the DEVMODE tests: a ModelRecord registered in the
// model record table, a few papers in the common paper table, and a host of
// either variant with an optional user paper list.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "driverdata/common_tables.h"
#include "driverdata/devmode.h"
#include "driverdata/host.h"
#include "driverdata/model_cache.h"
#include "driverdata/model_record.h"
#include "driverdata/user_papers.h"

namespace dmtest {

// Common paper table indexes used by the fixture model.
enum PaperIndex {
  IDX_A4 = 0,
  IDX_LETTER,
  IDX_A3,
  IDX_CUSTOM,
  IDX_CUSTOM_ENV,
  IDX_B5,
  IDX_A6,
  IDX_POSTCARD,
  IDX_COUNT
};

// Option mask bits (paper and media).
inline constexpr DWORD kTray1 = 0x1, kTray2 = 0x2, kMpt = 0x4, kManual = 0x8, kDuplex = 0x100,
                       kNoOutputList = 0x200;
inline constexpr DWORD kStackUp = 0x10000, kStackDown = 0x20000, kFinUp = 0x40000, kFinDown = 0x80000;
inline constexpr DWORD kAllMask = 0x1FF | 0x30000 | 0xC0000 | 0x5F000000;

// Capability flags of the fixture.
inline constexpr DWORD kCapResidentFont = 0x2, kCapJapan = 0x4, kCapA3 = 0x8, kCapDuplex = 0x20,
                       kCapFontSubst = 0x800, kCapMonochrome = 0x8000, kCapReversePortrait = 0x10000,
                       kCapMkk = 0x20000, kCapWideUserPaper = 0x800000;

inline constexpr char16_t kModelName[] = u"Kalto-C Test";
inline constexpr char16_t kDeviceName[] = u"Office Printer";

// Little-endian access to a byte image.
void Put16(void* base, size_t off, int v);
void Put32(void* base, size_t off, long long v);
int Get16(const void* base, size_t off);
long Get32(const void* base, size_t off);

// Fills the common tables with the fixture's papers and sources.
void InstallFixtureTables();
// The fixture model under a name (its UD values the built-in defaults).
std::unique_ptr<ModelRecord> MakeFixtureModel(const char16_t* name);

class DevmodeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Registers a host of the variant (user papers come from SetUserPapers).
  void UseVariant(DriverVariant variant);
  void SetUserPapers(const std::vector<UserPaperRecord>& papers);

  // UD values of the model by their offset in ModelUserDefaults.
  void SetUd16(int off, int v) { Put16(&model_->defaults, off, v); }
  void SetUd32(int off, long long v) { Put32(&model_->defaults, off, v); }

  ModelCapabilityRecord* cap() { return &model_->cap; }
  // Builds the model's default DEVMODE.
  DriverDevmode Default();
  // The default merged with an incoming DEVMODE.
  DriverDevmode Merge(const DriverDevmode& in);
  DriverDevmode Merge(const void* in, size_t cb);

  std::unique_ptr<ModelRecord> model_;
  ModelRecordTable* table_ = nullptr;
  ModelRecordTable* savedTable_ = nullptr;
  PaperTable savedPapers_{};
  SourceEntry savedSource8_{};
  DriverVariant variant_ = DriverVariantInterface;
};

// A parameterised fixture that runs each test in both variants.
class DevmodeBothVariants : public DevmodeTest, public ::testing::WithParamInterface<DriverVariant> {
 protected:
  void SetUp() override {
    DevmodeTest::SetUp();
    UseVariant(GetParam());
  }
};

std::string VariantName(const ::testing::TestParamInfo<DriverVariant>& info);

UserPaperRecord MakeUserPaper(SHORT id, SHORT width, SHORT length, SHORT envelope);

}  // namespace dmtest
