#include <cstring>
#include <memory>
#include <vector>

#include "driverdata/user_papers.h"
#include "fixture.h"

namespace {

using ddtest::DriverDataTest;
using ddtest::UserPaper;

// 357 fits the free-size limits, 358 is too long for them, 359 fits.
class UserPaperQueryTest : public DriverDataTest {
 protected:
  void SetUp() override {
    DriverDataTest::SetUp();
    RegisterHost();
    UseStringModule(u"VRDXSENU.DLL");
    model_ = std::make_unique<ModelRecord>();
    std::memset(model_.get(), 0, sizeof(ModelRecord));
    model_->aSizeLimits[SIZE_LIMIT_FREE_SIZE_PORTRAIT] = {2159, 2970, 2550, 3507, 900, 1480, 1062, 1748};
    model_->aSizeLimits[SIZE_LIMIT_FINISHER_PORTRAIT] = {2970, 12000, 3508, 14173, 1000, 1480, 1181, 1748};
    SetUserPapers({UserPaper(357, u"Photo 10x15", 1000, 1500), UserPaper(358, u"Banner Inch", 2159, 9000, 0, 1),
                   UserPaper(359, u"Envelope C6 Custom Long Name", 1140, 1620, 1)},
                  359);
  }
  const ModelCapabilityRecord* cap() const { return &model_->cap; }
  LONG Query(int kind, int id, void* out = nullptr, DWORD cb = 0) {
    return QueryUserPaperList(cap(), kind, out, cb, id, ddtest::g_testStringModule);
  }
  std::unique_ptr<ModelRecord> model_;
};

struct WordCase {
  int kind;
  int id;
  LONG result;
  std::vector<SHORT> words;  // what the output receives
};

TEST_F(UserPaperQueryTest, KindsWriteTheirFieldsPerKeptRecord) {
  const WordCase cases[] = {
      {UPQ_COUNT, 0, 2, {}},
      {UPQ_COUNT | UPQ_ALSO_OUTSIDE, 0, 3, {}},
      {UPQ_COUNT | UPQ_ONLY_OUTSIDE, 0, 1, {}},
      {UPQ_ID, 0, 2, {357, 359}},
      {UPQ_ID | UPQ_ALSO_OUTSIDE, 0, 3, {357, 358, 359}},
      {UPQ_ID | UPQ_ONLY_OUTSIDE, 0, 1, {358}},
      {UPQ_SIZE, 0, 2, {1000, 1500, 1140, 1620}},
      {UPQ_ID_SIZE, 0, 2, {357, 1000, 1500, 359, 1140, 1620}},
      {UPQ_ENVELOPE, 0, 2, {0, 1}},
      {UPQ_ID_ENVELOPE | UPQ_ALSO_OUTSIDE, 0, 3, {357, 0, 358, 0, 359, 1}},
      {UPQ_INCH | UPQ_ALSO_OUTSIDE, 0, 3, {0, 1, 0}},
      {UPQ_SIZE32, 0, 2, {1000, 0, 1500, 0, 1140, 0, 1620, 0}},
      {UPQ_ID_SIZE32, 0, 2, {357, 0, 1000, 0, 1500, 0, 359, 0, 1140, 0, 1620, 0}},
      {UPQ_MAX_ID, 0, 359, {}},
      {UPQ_VISITED, 0, 357, {2}},
      {UPQ_VISITED | UPQ_ONLY_OUTSIDE, 0, 358, {1}},
      // With an id: that record only; the result is the next id.
      {UPQ_SIZE, 357, 358, {1000, 1500}},
      {UPQ_SIZE, 359, 0, {1140, 1620}},
      {UPQ_ID_SIZE, 359, 0, {359, 1140, 1620}},
      // Outside the limits: bit 15 on the next id, nothing written...
      {UPQ_SIZE, 358, 359 | UPQ_OUTSIDE_LIMITS, {}},
      // ...unless asked to keep such records.
      {UPQ_SIZE | UPQ_ALSO_OUTSIDE, 358, 359 | UPQ_OUTSIDE_LIMITS, {2159, 9000}},
      {UPQ_ID, 999, -1, {}},
  };
  for (const WordCase& c : cases) {
    SHORT out[32];
    for (SHORT& w : out) w = -7;
    EXPECT_EQ(Query(c.kind, c.id, out, sizeof(out)), c.result) << "kind " << c.kind << " id " << c.id;
    for (size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(out[i], c.words[i]) << "kind " << c.kind << " word " << i;
    EXPECT_EQ(out[c.words.size()], -7) << "kind " << c.kind << " wrote too much";
  }
}

TEST_F(UserPaperQueryTest, FinisherLimitsApplyToA3PrintersWithAFinisher) {
  model_->cap.dwCapabilities = CAP_A3_PRINTER;
  model_->cap.wFinisherType = SHORT(FINISHER_INSTALLED);
  EXPECT_EQ(Query(UPQ_COUNT, 0), 3);
  // Without the A3 capability the switch alone changes nothing.
  model_->cap.dwCapabilities = 0;
  EXPECT_EQ(Query(UPQ_COUNT, 0), 2);
}

TEST_F(UserPaperQueryTest, TextKindsShowNameSizeAndUnit) {
  WCHAR text[3][UPQ_TEXT_CCH];
  ASSERT_EQ(Query(UPQ_TEXT | UPQ_ALSO_OUTSIDE, 0, text, sizeof(text)), 3);
  EXPECT_EQ(ddtest::Str(text[0]), u"Photo 10x15 100.0 x 150.0 mm");
  // Inch papers: (tenths x 100 + 127) / 254 hundredths of an inch.
  EXPECT_EQ(ddtest::Str(text[1]), u"Banner Inch 8.50 x 35.43 in");
  // The name is cut to 12 characters.
  EXPECT_EQ(ddtest::Str(text[2]), u"Envelope C6  114.0 x 162.0 mm");

  WCHAR names[2][UPQ_NAME_CCH];
  ASSERT_EQ(Query(UPQ_NAME, 0, names, sizeof(names)), 2);
  EXPECT_EQ(ddtest::Str(names[1]), u"Envelope C6 ");

  struct {
    SHORT id;
    WCHAR text[UPQ_TEXT_CCH];
  } withId;
  ASSERT_EQ(Query(UPQ_ID_TEXT, 357, &withId, sizeof(withId)), 358);
  EXPECT_EQ(withId.id, 357);
  EXPECT_EQ(ddtest::Str(withId.text), u"Photo 10x15 100.0 x 150.0 mm");
}

TEST_F(UserPaperQueryTest, TextUnitsFollowTheStringModule) {
  plat::SystemConfig config;
  config.userLcid = 0x0407;
  plat::ScopedSystemConfig scoped(config);
  UseStringModule(u"VRDXSDEU.DLL");
  WCHAR text[UPQ_TEXT_CCH];
  ASSERT_EQ(Query(UPQ_TEXT | UPQ_ALSO_OUTSIDE, 358, text, sizeof(text)), 359 | UPQ_OUTSIDE_LIMITS);
  EXPECT_EQ(ddtest::Str(text), u"Banner Inch 8.50 x 35.43 Zoll");
}

TEST_F(UserPaperQueryTest, RecordKindsCopyTheWholeRecord) {
  BYTE out[2 + 90];
  ASSERT_EQ(Query(UPQ_ID_RECORD, 359, out, sizeof(out)), 0);
  SHORT id;
  std::memcpy(&id, out, 2);
  EXPECT_EQ(id, 359);
  UserPaperRecord r;
  std::memcpy(&r, out + 2, sizeof(r));
  EXPECT_EQ(r.id, 359);
  EXPECT_EQ(ddtest::Str(r.name), u"Envelope C6 Custom Long Name");
  EXPECT_EQ(r.optionFlag, 1);
}

TEST_F(UserPaperQueryTest, RefusesOutputsThatDoNotFit) {
  SHORT out[4];
  for (SHORT& w : out) w = -7;
  EXPECT_EQ(Query(UPQ_ID_SIZE, 0, out, 10), -1);
  EXPECT_EQ(out[0], -7);
  EXPECT_EQ(Query(UPQ_ID, 0, nullptr, 0), -1);
  EXPECT_EQ(Query(UPQ_COUNT, 0, nullptr, 0), 2);
}

TEST_F(UserPaperQueryTest, NoListOrUnknownKindIsMinusOne) {
  SHORT out[8];
  EXPECT_EQ(Query(17, 0, out, sizeof(out)), -1);
  EXPECT_EQ(Query(0, 0, out, sizeof(out)), -1);
  SetDriverDataHost(nullptr);
  EXPECT_EQ(Query(UPQ_COUNT, 0), -1);
  RegisterHost();
  if (ddtest::g_testUserPapers) GlobalFree(ddtest::g_testUserPapers);
  ddtest::g_testUserPapers = nullptr;
  EXPECT_EQ(Query(UPQ_COUNT, 0), -1);
}

TEST_F(UserPaperQueryTest, CountBeyondTheBlockIsNotTrusted) {
  BYTE* p = static_cast<BYTE*>(GlobalLock(ddtest::g_testUserPapers));
  SHORT count = 500;
  std::memcpy(p + 2, &count, 2);
  GlobalUnlock(ddtest::g_testUserPapers);
  EXPECT_EQ(Query(UPQ_COUNT | UPQ_ALSO_OUTSIDE, 0), 3);
}

}  // namespace
