/*
 * Checks which table each getter returns for a request, comparing pointers and not contents.
 * Reference pointers are first fetched with plain requests, then wide sweeps of arguments,
 * including the extremes of int, must lead back to them by a rule the tests spell out themselves.
 * Most unusual arguments fall back to a default table, but a resolution index outside 0 to 3 gives
 * NULL. The last tests cover the instance's life: getinst hands out one cached instance until
 * delinst, and table pointers outlive it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "color_tables/cmdt.h"

namespace {

class TableSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inst_ = getinst();
    ASSERT_NE(inst_, nullptr);
  }
  // Releases through getinst() instead of inst_, which relies on the cached instance being the one
  // SetUp received.
  void TearDown() override { delinst(getinst()); }
  CMS_TableManager* inst_ = nullptr;
};

// The expected reading of a type: 0 to 3 stand for themselves and everything else counts as 0, so
// 4, 7 and -1 all select like 0.
int M4(int x) {
  return x >= 0 && x <= 3 ? x : 0;
}
// The expected reading of a kind: 0 and 2 stand for themselves and everything else counts as 1, so
// an unknown kind selects like 1 and not like 0.
int K3(int x) {
  return x == 0 || x == 2 ? x : 1;
}

const int kTypes[] = {INT_MIN, -1, 0, 1, 2, 3, 4, 7, INT_MAX};
const int kKinds[] = {INT_MIN, -1, 0, 1, 2, 3, 5, INT_MAX};

TEST_F(TableSelectionTest, ParameterRecordBySelector) {
  const BYTE* first = stGetCCMPARAM(inst_, 0);
  const BYTE* second = stGetCCMPARAM(inst_, 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  // Only 1 and 2 select the second record; larger and negative selectors return to the first.
  for (int s : {-5, 0, 3, 4, 100, INT_MIN, INT_MAX}) EXPECT_EQ(stGetCCMPARAM(inst_, s), first) << s;
  for (int s : {1, 2}) EXPECT_EQ(stGetCCMPARAM(inst_, s), second) << s;
}

TEST_F(TableSelectionTest, BlackTableByIndex) {
  const BYTE* t[4];
  for (int i = 0; i < 4; ++i) t[i] = stGetBKTBL(inst_, i);
  // A set drops equal pointers, so a size of 4 proves the four tables distinct.
  EXPECT_EQ(std::set<const BYTE*>(t, t + 4).size(), 4u);
  // Indexes out of range take the last table, not the first, and negative ones do so too.
  for (int i : {3, 4, 9, -1, 1000, INT_MIN, INT_MAX}) EXPECT_EQ(stGetBKTBL(inst_, i), t[3]) << i;
}

TEST_F(TableSelectionTest, FilterConfigurationIsOneTable) {
  const BYTE* f = stGetFILTERCONF(inst_, 0);
  ASSERT_NE(f, nullptr);
  for (int s : {-1, 1, 2, 77}) EXPECT_EQ(stGetFILTERCONF(inst_, s), f);
}

TEST_F(TableSelectionTest, LookupTableByEveryCombination) {
  // The six tables of each set, reached by their defining requests.
  const BYTE* table[2][6];
  for (int set = 0; set < 2; ++set) {
    const int ink = set == 0 ? 3 : 4;
    for (int flag = 0; flag < 2; ++flag) {
      // The column is a base of 0, 2 or 4 plus the flag, the same numbering the sweep below
      // computes as expected.
      table[set][0 + flag] = stGetCCMLUT(inst_, 0, 0, 0, flag, ink, 0);
      table[set][2 + flag] = stGetCCMLUT(inst_, 0, 1, 1, flag, ink, 0);
      table[set][4 + flag] = stGetCCMLUT(inst_, 0, 1, 1, flag, ink, 2);
    }
  }
  std::set<const BYTE*> distinct;
  for (auto& s : table)
    for (const BYTE* t : s) {
      ASSERT_NE(t, nullptr);
      distinct.insert(t);
    }
  EXPECT_EQ(distinct.size(), 12u);

  for (int tt : kTypes)
    for (int res = 0; res < 4; ++res)
      for (int kind : kKinds)
        for (int flag : {0, 1, -3, INT_MIN})
          for (int ink : {3, 4, 0, 7})
            for (int tt2 : kTypes) {
              // Base 0 is the fallback for whatever the two rules below don't match, such as
              // resolution 2 or type 3. Kind 5, resolution 1, type 7, flag -3 and ink 0 give 2 + 1
              // = 3 in the four-ink set. The first type, tt, is varied but left out of the rule,
              // so it must not affect the choice.
              int expected = 0;
              if (K3(kind) == 1 && res == 1 && M4(tt2) == 0) expected = 2;
              if (K3(kind) == 1 && res == 1 && M4(tt2) == 2) expected = 4;
              expected += flag != 0 ? 1 : 0;
              // Any ink count other than 3 selects the four-ink set, including 0 and 7.
              const BYTE* want = table[ink == 3 ? 0 : 1][expected];
              ASSERT_EQ(stGetCCMLUT(inst_, tt, res, kind, flag, ink, tt2), want)
                  << tt << " " << res << " " << kind << " " << flag << " " << ink << " " << tt2;
            }
}

TEST_F(TableSelectionTest, DensityTablesByEveryCombination) {
  using Getter = const BYTE* (*)(CMS_TableManager*, INT, INT, INT, INT);
  // The four getters share one signature and one selection rule, so a single sweep serves them
  // all.
  const Getter getters[4] = {stGetDATARF_C, stGetCONVERT, stGetGRADATDENSITY, stGetTARGETDENSITY};
  for (Getter get : getters) {
    const BYTE* table[4] = {get(inst_, 0, 0, 1, 0), get(inst_, 0, 1, 1, 0), get(inst_, 0, 1, 1, 2),
                            get(inst_, 0, 0, 0, 0)};
    EXPECT_EQ(std::set<const BYTE*>(table, table + 4).size(), 4u);
    for (int tt : kTypes)
      for (int res = 0; res < 4; ++res)
        for (int kind : kKinds)
          for (int tt2 : kTypes) {
            // Here the fallback is table 3, and resolution 0 with kind 1 and type 0 has a table of
            // its own. Resolution 0 with type 2 matches no rule and gets table 3.
            int expected = 3;
            if (K3(kind) == 1 && res == 0 && M4(tt2) == 0) expected = 0;
            if (K3(kind) == 1 && res == 1 && M4(tt2) == 0) expected = 1;
            if (K3(kind) == 1 && res == 1 && M4(tt2) == 2) expected = 2;
            ASSERT_EQ(get(inst_, tt, res, kind, tt2), table[expected])
                << tt << " " << res << " " << kind << " " << tt2;
          }
  }
  // One request selects matching tables of all four kinds: all four density
  // kinds are distinct tables.
  EXPECT_NE(static_cast<const void*>(stGetDATARF_C(inst_, 0, 1, 1, 0)),
            static_cast<const void*>(stGetCONVERT(inst_, 0, 1, 1, 0)));
}

// Resolutions 2 and 3 still get the fallback table, so callers must expect NULL only outside 0 to
// 3.
TEST_F(TableSelectionTest, ResolutionIndexOutsideItsRangeGivesNoTable) {
  for (int res : {-1, 4, 5, 1000, -1000, INT_MIN, INT_MAX}) {
    EXPECT_EQ(stGetCCMLUT(inst_, 0, res, 1, 0, 4, 0), nullptr) << res;
    EXPECT_EQ(stGetCCMLUT(inst_, 0, res, 1, 0, 3, 0), nullptr) << res;
    EXPECT_EQ(stGetDATARF_C(inst_, 0, res, 1, 0), nullptr) << res;
    EXPECT_EQ(stGetCONVERT(inst_, 0, res, 1, 0), nullptr) << res;
    EXPECT_EQ(stGetGRADATDENSITY(inst_, 0, res, 1, 0), nullptr) << res;
    EXPECT_EQ(stGetTARGETDENSITY(inst_, 0, res, 1, 0), nullptr) << res;
  }
}

TEST(TableManagerTest, EveryGetterReturnsNullForNoInstance) {
  EXPECT_EQ(stGetOTHERTBL(nullptr), nullptr);
  EXPECT_EQ(stGetCCMPARAM(nullptr, 0), nullptr);
  EXPECT_EQ(stGetBKTBL(nullptr, 0), nullptr);
  EXPECT_EQ(stGetCCMLUT(nullptr, 0, 0, 0, 0, 4, 0), nullptr);
  EXPECT_EQ(stGetFILTERCONF(nullptr, 0), nullptr);
  EXPECT_EQ(stGetDATARF_C(nullptr, 0, 0, 1, 0), nullptr);
  EXPECT_EQ(stGetCONVERT(nullptr, 0, 0, 1, 0), nullptr);
  EXPECT_EQ(stGetGRADATDENSITY(nullptr, 0, 0, 1, 0), nullptr);
  EXPECT_EQ(stGetTARGETDENSITY(nullptr, 0, 0, 1, 0), nullptr);
  delinst(nullptr);  // ignored
}

TEST(TableManagerTest, GetinstReturnsTheCachedInstanceUntilDelinst) {
  CMS_TableManager* a = getinst();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(getinst(), a);
  const BYTE* other = stGetOTHERTBL(a);
  const BYTE* lut = stGetCCMLUT(a, 0, 1, 1, 1, 4, 2);
  ASSERT_NE(other, nullptr);
  // Read before the release, so that the byte can be compared once the instance is gone.
  const BYTE first = lut[600];
  delinst(a);
  // Tables are constant data of the library: still readable after delinst.
  EXPECT_EQ(other[200], 200);
  EXPECT_EQ(lut[600], first);
  CMS_TableManager* b = getinst();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(stGetOTHERTBL(b), other);
  EXPECT_EQ(stGetCCMLUT(b, 0, 1, 1, 1, 4, 2), lut);
  delinst(b);
}

TEST(TableManagerTest, AReleasedInstanceIsNeitherReadNorFreedAgain) {
  CMS_TableManager* a = getinst();
  ASSERT_NE(a, nullptr);
  delinst(a);
  // The pointer is stale here, so the getters have to recognise that without reading through it.
  EXPECT_EQ(stGetOTHERTBL(a), nullptr);
  EXPECT_EQ(stGetBKTBL(a, 0), nullptr);
  delinst(a);  // a second release of the same pointer is ignored
  CMS_TableManager* b = getinst();
  ASSERT_NE(b, nullptr);
  // The repeated release must not spoil the next instance. Its address isn't compared with the old
  // one, as an allocator may reuse it.
  EXPECT_NE(stGetOTHERTBL(b), nullptr);
  delinst(b);
}

}  // namespace
