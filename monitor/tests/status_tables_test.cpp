// Status classification: the tables' order, the manual-feed and unknown
// rules, the monitor's own codes, and the main/sub code choice.
#include "monitor/status_tables.h"

#include <gtest/gtest.h>

namespace {

// Feeds rows of code and online value to ClassifyStatusCode and compares the entry it fills, then
// tests LookupStatusTable directly, the size and uniqueness of the tables, and
// SelectEffectiveStatusCode. The tests only read the tables and build their own entries, so their
// order does not matter. The loops over a table stop at a row whose first DWORD is zero, so a
// table must end with one.
struct ClassifyCase {
  const char* name;
  DWORD code;
  // A number, not a flag: 41199 with 2 is expected at alarm level, while 41150 with 1 is only a
  // warning.
  DWORD online;
  DWORD bits;
  DWORD level;
  // The expected return value. FALSE still comes with a filled entry: 12345 offline expects
  // NOT_AVAILABLE and alarm level.
  BOOL known;
};

// Both ends belong to a range: 10081 and 10084 match the same row, and 48099 is paper out while
// 48100 is already unknown.
const ClassifyCase kClassifyCases[] = {
    {"ready", 10001, 1, 0, STATUS_LV_NORMAL, TRUE},
    {"offline code in table A", 10002, 0, PRINTER_STATUS_OFFLINE, STATUS_LV_NORMAL, TRUE},
    {"power save", 10094, 1, PRINTER_STATUS_POWER_SAVE, STATUS_LV_NORMAL, TRUE},
    {"toner low", 10006, 1, PRINTER_STATUS_TONER_LOW, STATUS_LV_NORMAL, TRUE},
    {"printing", 10974, 1, PRINTER_STATUS_PRINTING, STATUS_LV_NORMAL, TRUE},
    // Table A comes before table E, which also lists 30993.
    {"30993 is normal processing", 30993, 0, PRINTER_STATUS_PROCESSING, STATUS_LV_NORMAL, TRUE},
    // Range 10969-10972 of table B is met before table C's single 10969.
    {"10969 life warning", 10969, 1, PRINTER_STATUS_USER_INTERVENTION, STATUS_LV_WARNING_LIFE, TRUE},
    {"near life range low end", 10081, 1, PRINTER_STATUS_TONER_LOW, STATUS_LV_WARNING_NEARLIFE, TRUE},
    {"near life range high end", 10084, 1, PRINTER_STATUS_TONER_LOW, STATUS_LV_WARNING_NEARLIFE, TRUE},
    {"background range", 11599, 1, 0, STATUS_LV_WARNING_BG, TRUE},
    {"check range", 10928, 0, PRINTER_STATUS_USER_INTERVENTION, STATUS_LV_WARNING_CHECK, TRUE},
    {"warning code out of memory", 40994, 1, PRINTER_STATUS_OUT_OF_MEMORY, STATUS_LV_WARNING, TRUE},
    {"warning near", 16007, 1, 0, STATUS_LV_WARNING_NEAR, TRUE},
    {"check door open", 40076, 0, PRINTER_STATUS_DOOR_OPEN, STATUS_LV_WARNING_CHECK, TRUE},
    {"life no toner", 10092, 1, PRINTER_STATUS_NO_TONER, STATUS_LV_WARNING_LIFE, TRUE},
    {"manual feed online", 41150, 1, PRINTER_STATUS_MANUAL_FEED, STATUS_LV_WARNING, TRUE},
    {"manual feed offline", 41150, 0, PRINTER_STATUS_MANUAL_FEED, STATUS_LV_ALARM, TRUE},
    {"manual feed online value 2", 41199, 2, PRINTER_STATUS_MANUAL_FEED, STATUS_LV_ALARM, TRUE},
    {"paper out range", 48099, 1, PRINTER_STATUS_PAPER_OUT, STATUS_LV_ALARM, TRUE},
    {"paper jam range", 40051, 0, PRINTER_STATUS_PAPER_JAM, STATUS_LV_ALARM, TRUE},
    {"no toner range", 40028, 0, PRINTER_STATUS_NO_TONER, STATUS_LV_ALARM, TRUE},
    {"door open code", 40021, 0, PRINTER_STATUS_DOOR_OPEN, STATUS_LV_ALARM, TRUE},
    {"output bin full", 40995, 1, PRINTER_STATUS_OUTPUT_BIN_FULL, STATUS_LV_ALARM, TRUE},
    {"fatal", 40057, 1, PRINTER_STATUS_NOT_AVAILABLE, STATUS_LV_FATAL_ERROR, TRUE},
    {"unknown online", 12345, 1, 0, STATUS_LV_WARNING, FALSE},
    {"unknown offline", 12345, 0, PRINTER_STATUS_NOT_AVAILABLE, STATUS_LV_ALARM, FALSE},
    {"just past a range is unknown", 48100, 1, 0, STATUS_LV_WARNING, FALSE},
    {"zero is unknown, not an end row", 0, 1, 0, STATUS_LV_WARNING, FALSE},
    // The monitor's own codes, whatever the online value.
    {"no answer offline", 65538, 0, PRINTER_STATUS_NOT_AVAILABLE, STATUS_LV_ALARM, TRUE},
    {"no answer online", 65538, 1, PRINTER_STATUS_NOT_AVAILABLE, STATUS_LV_ALARM, TRUE},
    {"request unsent", 65537, 0, PRINTER_STATUS_BUSY, STATUS_LV_ALARM, TRUE},
    {"no status yet", 131072, 1, PRINTER_STATUS_BUSY, STATUS_LV_ALARM, TRUE},
};

TEST(ClassifyStatusCode, TablesInOrderThenTheRules) {
  for (const ClassifyCase& c : kClassifyCases) {
    SCOPED_TRACE(c.name);
    // Zeroed for each row, so a field the call leaves unset cannot pass on a value from the row
    // before.
    StatusCodeEntry e{};
    EXPECT_EQ(ClassifyStatusCode(c.code, c.online, &e), c.known);
    EXPECT_EQ(e.dwCode, c.code);
    EXPECT_EQ(e.dwStatusBits, c.bits);
    EXPECT_EQ(e.dwLevel, c.level);
  }
}

TEST(LookupStatusTable, RangeFirstThenSingleCodesAndNullTables) {
  StatusCodeEntry e{};
  // 10969 is in both table B's range and table C; the range row wins.
  ASSERT_TRUE(LookupStatusTable(10969, kStatusWarningRanges, kStatusWarningCodes, &e));
  EXPECT_EQ(e.dwLevel, STATUS_LV_WARNING_LIFE);
  // The entry is reused after 10969, whose bits are USER_INTERVENTION in the cases above, so the 0
  // expected next has to be written by this lookup.
  ASSERT_TRUE(LookupStatusTable(10949, kStatusWarningRanges, kStatusWarningCodes, &e));
  EXPECT_EQ(e.dwStatusBits, 0u);
  // 10001 is a normal code and not in the warning table, so a null range table must be passed over
  // and the search end in FALSE.
  EXPECT_FALSE(LookupStatusTable(10001, nullptr, kStatusWarningCodes, &e));
  EXPECT_FALSE(LookupStatusTable(10001, nullptr, nullptr, &e));
  ASSERT_TRUE(LookupStatusTable(40902, kStatusAlarmRanges, nullptr, &e));
  EXPECT_EQ(e.dwStatusBits, DWORD(PRINTER_STATUS_USER_INTERVENTION));
}

// Rows per table as the tables are given; a row lost or doubled in
// transcription shows here.
template <typename Row>
int Rows(const Row* t) {
  // Both row types begin with a DWORD that is nonzero in a real row, the code or the low end, so
  // one loop counts either. The end row is not counted.
  int n = 0;
  while (reinterpret_cast<const DWORD*>(t + n)[0] != 0) ++n;
  return n;
}

TEST(StatusTables, HoldEveryRowOfTheirLists) {
  EXPECT_EQ(Rows(kStatusNormalCodes), 37);
  EXPECT_EQ(Rows(kStatusWarningRanges), 15);
  EXPECT_EQ(Rows(kStatusWarningCodes), 59);
  EXPECT_EQ(Rows(kStatusAlarmRanges), 30);
  EXPECT_EQ(Rows(kStatusAlarmCodes), 39 + 3);  // and the monitor's own three
}

// Uniqueness is asked within one table only; 10969 may stand in both a warning range and the
// warning codes, because the range is met first.
TEST(StatusTables, NoCodeTwiceWithinATable) {
  auto check = [](const StatusCodeEntry* t) {
    for (int i = 0; t[i].dwCode; ++i)
      for (int j = i + 1; t[j].dwCode; ++j) EXPECT_NE(t[i].dwCode, t[j].dwCode) << i << " " << j;
  };
  check(kStatusNormalCodes);
  check(kStatusWarningCodes);
  check(kStatusAlarmCodes);
  auto ranges = [](const StatusCodeRange* t) {
    for (int i = 0; t[i].dwLow; ++i) {
      // Ends are inclusive, so a row with equal ends covers one code. Two rows are disjoint when
      // one ends below the start of the other, as 10084 is below 10969.
      EXPECT_LE(t[i].dwLow, t[i].dwHigh);
      for (int j = i + 1; t[j].dwLow; ++j)
        EXPECT_TRUE(t[i].dwHigh < t[j].dwLow || t[j].dwHigh < t[i].dwLow) << i << " " << j;
    }
  };
  ranges(kStatusWarningRanges);
  ranges(kStatusAlarmRanges);
}

// The choice does not follow the level ClassifyStatusCode gives: offline, 30993 is classified
// normal yet keeps the main code, and 12345 is classified as an alarm yet gives way to the sub
// code.
TEST(SelectEffectiveStatusCode, SubUnlessNoneOrAnOfflineAlarm) {
  struct Case {
    const char* name;
    DWORD main, sub, online, expected;
  } cases[] = {
      {"no sub code", 40021, 0, 0, 40021},
      {"manual feed offline keeps main", 41150, 10001, 0, 41150},
      {"manual feed online takes sub", 41150, 10001, 1, 10001},
      {"table E main offline", 40021, 10001, 0, 40021},
      {"30993 counts as an alarm code", 30993, 10001, 0, 30993},
      {"warning main offline takes sub", 10969, 10001, 0, 10001},
      {"online value 2 is not online", 40051, 10006, 2, 40051},
      {"unknown main offline takes sub", 12345, 10006, 0, 10006},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SelectEffectiveStatusCode(c.main, c.sub, c.online), c.expected);
  }
}

}  // namespace
