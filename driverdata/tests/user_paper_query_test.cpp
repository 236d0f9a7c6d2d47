#include <cstring>
#include <memory>
#include <vector>

#include "driverdata/model_lookups.h"
#include "driverdata/user_papers.h"
#include "model_fixture.h"

namespace {

using ddtest::ModelDataTest;
using ddtest::UserPaper;

// The query runs on records of the model table, loaded as production loads
// them. Golden's free-size limits are 500..3000 x 600..4000 (tenths of a
// millimetre): 357 and 359 fit, 358 is too long.
class UserPaperQueryTest : public ModelDataTest {
 protected:
  void SetUp() override {
    ModelDataTest::SetUp();
    UseStringModule(u"VRDXSENU.DLL");
    ASSERT_FALSE(LoadDriverData(ddtest::kGolden, nullptr, FALSE));
    golden_ = FindModelRecord(ddtest::kGolden);
    ASSERT_NE(golden_, nullptr);
    SetUserPapers({UserPaper(357, u"Photo 10x15", 1000, 1500), UserPaper(358, u"Banner Inch", 2159, 9000, 0, 1),
                   UserPaper(359, u"Envelope C6 Custom Long Name", 1140, 1620, 1)},
                  359);
  }
  const ModelCapabilityRecord* cap() const { return &golden_->cap; }
  LONG Query(int kind, int id, void* out = nullptr, DWORD cb = 0) {
    return QueryUserPaperList(cap(), kind, out, cb, id, FALSE, ddtest::g_testStringModule);
  }
  const ModelRecord* golden_ = nullptr;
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

// The A3 finisher model: free-size limits 900..2970 x 1480..4200, finisher
// limits 1000..2970 x 1480..4318. 357 fits only without the finisher, 358
// only with it.
TEST_F(UserPaperQueryTest, FinisherStateSelectsTheLimitsAsInThePaperSearch) {
  ASSERT_FALSE(LoadDriverData(ddtest::kA3, nullptr, FALSE));
  const ModelCapabilityRecord* a3 = GetModelCapabilities(ddtest::kA3);
  ASSERT_NE(a3, nullptr);
  SetUserPapers({UserPaper(357, u"Narrow", 950, 1500), UserPaper(358, u"Long", 2000, 4300)}, 358);
  struct Case {
    BOOL finisher;
    SHORT kept;  // the one id within the limits
    SHORT outside;
  } cases[] = {{FALSE, 357, 358}, {TRUE, 358, 357}};
  for (const Case& c : cases) {
    SHORT ids[4] = {-7, -7, -7, -7};
    EXPECT_EQ(QueryUserPaperList(a3, UPQ_ID, ids, sizeof(ids), 0, c.finisher, nullptr), 1) << c.finisher;
    EXPECT_EQ(ids[0], c.kept) << c.finisher;
    EXPECT_EQ(ids[1], -7) << c.finisher;
    EXPECT_EQ(QueryUserPaperList(a3, UPQ_COUNT | UPQ_ONLY_OUTSIDE, nullptr, 0, 0, c.finisher, nullptr), 1);
    // The paper search and the query agree on both papers.
    EXPECT_EQ(FindPaperIndex(a3, c.kept, c.finisher), -2) << c.finisher;
    EXPECT_EQ(FindPaperIndex(a3, c.outside, c.finisher), -1) << c.finisher;
    SHORT size[2] = {};
    EXPECT_EQ(QueryUserPaperList(a3, UPQ_SIZE, size, sizeof(size), c.outside, c.finisher, nullptr) &
                  UPQ_OUTSIDE_LIMITS,
              UPQ_OUTSIDE_LIMITS);
  }
  // A model that is no A3 printer keeps its free-size limits either way:
  // Golden's 500..3000 x 600..4000 keep 357 only.
  for (BOOL finisher : {FALSE, TRUE}) {
    SHORT ids[2] = {-7, -7};
    EXPECT_EQ(QueryUserPaperList(cap(), UPQ_ID, ids, sizeof(ids), 0, finisher, nullptr), 1) << finisher;
    EXPECT_EQ(ids[0], 357) << finisher;
  }
}

TEST_F(UserPaperQueryTest, CopyOfALoadedModelTakesItsLimitsByName) {
  // A property sheet keeps a copy of the capability record.
  auto copy = std::make_unique<ModelCapabilityRecord>(*cap());
  EXPECT_EQ(QueryUserPaperList(copy.get(), UPQ_COUNT, nullptr, 0, 0, FALSE, nullptr), 2);
  EXPECT_EQ(QueryUserPaperList(copy.get(), UPQ_COUNT | UPQ_ONLY_OUTSIDE, nullptr, 0, 0, FALSE, nullptr), 1);
}

TEST_F(UserPaperQueryTest, CopyOfAModelThatIsNotLoadedReadsNothingAroundIt) {
  // Only the capability record is allocated: a read of the ModelRecord that
  // would enclose it leaves the block.
  auto copy = std::make_unique<ModelCapabilityRecord>(*cap());
  const char16_t other[] = u"Kalto-C Not Loaded";
  std::memset(copy->szModelName, 0, sizeof(copy->szModelName));
  std::memcpy(copy->szModelName, other, sizeof(other));
  SHORT ids[4] = {-7, -7, -7, -7};
  EXPECT_EQ(QueryUserPaperList(copy.get(), UPQ_ID, ids, sizeof(ids), 0, FALSE, nullptr), -1);
  EXPECT_EQ(ids[0], -7);
  EXPECT_EQ(QueryUserPaperList(copy.get(), UPQ_SIZE, ids, sizeof(ids), 357, FALSE, nullptr), -1);
  // Without a capability record no limits apply.
  EXPECT_EQ(QueryUserPaperList(nullptr, UPQ_COUNT, nullptr, 0, 0, FALSE, nullptr), 3);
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
  SetDriverDataHost(&host_);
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
