// Job records of device contexts and the overlay bitmap's size rule.
#include <gtest/gtest.h>

#include <vector>

#include "ui_core/document_events.h"
#include "ui_core/overlay_bitmap.h"
#include "ui_core/process_state.h"

namespace {

struct OverlayCase {
  const char* name;
  LONG width, height;
  WORD bits;
  DWORD expected;
};

TEST(OverlayBitmapBytes, HeaderFullPaletteAndPaddedRows) {
  const OverlayCase cases[] = {
      {"one bit 100 x 50", 100, 50, 1, 40 + 8 + 16 * 50},
      {"top-down counts the absolute height", 100, -50, 1, 40 + 8 + 16 * 50},
      {"four bits, odd width", 3, 2, 4, 40 + 64 + 4 * 2},
      {"eight bits", 5, 1, 8, 40 + 1024 + 8},
      {"24 bits has no palette", 1, 1, 24, 40 + 4},
      {"unknown depth", 10, 10, 3, 0},
      {"size past 2 GB refused", 0x7fffffff, 0x7fffffff, 32, 0},
  };
  for (const OverlayCase& c : cases) {
    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof(bih);
    bih.biWidth = c.width;
    bih.biHeight = c.height;
    bih.biBitCount = c.bits;
    EXPECT_EQ(OverlayBitmapBytes(&bih), c.expected) << c.name;
  }
}

}  // namespace

namespace {

// The record table of this test program's own copy of the DLL's objects.
class JobRecordTableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitializeCriticalSection(&DriverLock); }
  static void TearDownTestSuite() { DeleteCriticalSection(&DriverLock); }
};

TEST_F(JobRecordTableTest, RecordsAreBoundAtPostAndFreedAtDeleteDc) {
  JobRecord* a = GetJobRecord(nullptr, DOCUMENTEVENT_CREATEDCPRE, nullptr);
  JobRecord* b = GetJobRecord(nullptr, DOCUMENTEVENT_CREATEDCPRE, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->id, a->id + 1);
  LONG inUse = JobRecordTable.recordsInUse;

  // CREATEDCPOST finds the record by the DEVMODE handed out at CREATEDCPRE.
  HDC hdc = reinterpret_cast<HDC>(0x1234);
  DEVMODEW* handed = &b->devmode.dm;
  EXPECT_EQ(GetJobRecord(hdc, DOCUMENTEVENT_CREATEDCPOST, &handed), b);
  EXPECT_EQ(b->hdc, hdc);
  EXPECT_EQ(GetJobRecord(hdc, DOCUMENTEVENT_STARTPAGE, nullptr), b);
  // Without an hdc only CREATEDCPRE makes a record.
  EXPECT_EQ(GetJobRecord(nullptr, DOCUMENTEVENT_STARTDOC, nullptr), nullptr);

  b->useCount = 0;
  FreeJobRecordOf(hdc);
  EXPECT_EQ(b->id, 0);
  EXPECT_EQ(JobRecordTable.recordsInUse, inUse - 1);
  EXPECT_EQ(GetJobRecord(hdc, DOCUMENTEVENT_STARTPAGE, nullptr), nullptr);
}

TEST_F(JobRecordTableTest, ReclaimTakesOnlyRecordsOfDeletedDcsAndTheTableGrowsInstead) {
  // Fill past the reclaim mark with records of live DCs that no call holds.
  std::vector<JobRecord*> live;
  while (JobRecordTable.recordsInUse <= JOB_RECORD_RECLAIM_ABOVE) {
    JobRecordTable.callsInProgress = 0;  // one call at a time: the table may grow
    JobRecord* r = GetJobRecord(nullptr, DOCUMENTEVENT_CREATEDCPRE, nullptr);
    ASSERT_NE(r, nullptr);
    r->hdc = reinterpret_cast<HDC>(0x10000 + live.size());
    live.push_back(r);
  }
  for (LONG i = 0; i < JobRecordTable.tableCapacity; ++i) JobRecordTable.records[i].useCount = 0;
  // One DC goes while another call still holds its record: marked, kept.
  JobRecord* held = live.back();
  HDC heldDc = held->hdc;
  LONG heldId = held->id;
  held->useCount = 2;
  FreeJobRecordOf(heldDc);
  ASSERT_EQ(held->id, heldId);
  held->useCount = 0;
  const LONG inUse = JobRecordTable.recordsInUse;
  const LONG capacity = JobRecordTable.tableCapacity;
  // Earlier tests of this program may have left marked records too.
  auto marked = [] {
    LONG n = 0;
    for (LONG i = 0; i < JobRecordTable.tableCapacity; ++i)
      n += JobRecordTable.records[i].id != 0 && JobRecordTable.records[i].deleted;
    return n;
  };
  const LONG markedBefore = marked();
  ASSERT_GE(markedBefore, 1);

  JobRecordTable.callsInProgress = 0;
  JobRecord* fresh = GetJobRecord(nullptr, DOCUMENTEVENT_CREATEDCPRE, nullptr);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(JobRecordTable.recordsInUse, inUse - markedBefore + 1)
      << "the deleted DCs' records reclaimed, one made";
  EXPECT_EQ(marked(), 0);
  EXPECT_GE(JobRecordTable.tableCapacity, capacity);
  // Every live DC still finds its own record.
  for (size_t i = 0; i + 1 < live.size(); ++i) {
    HDC dc = reinterpret_cast<HDC>(0x10000 + i);
    JobRecordTable.callsInProgress = 0;
    JobRecord* r = GetJobRecord(dc, DOCUMENTEVENT_STARTPAGE, nullptr);
    ASSERT_NE(r, nullptr) << i;
    EXPECT_EQ(r->hdc, dc);
  }
  EXPECT_EQ(GetJobRecord(heldDc, DOCUMENTEVENT_STARTPAGE, nullptr), nullptr);
  JobRecordTable.callsInProgress = 0;
}

TEST_F(JobRecordTableTest, EveryDcGetsItsOwnDevmodeToHandOut) {
  JobRecord* a = GetJobRecord(nullptr, DOCUMENTEVENT_CREATEDCPRE, nullptr);
  JobRecord* b = GetJobRecord(nullptr, DOCUMENTEVENT_CREATEDCPRE, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(&a->devmode, &b->devmode);
  JobRecordTable.callsInProgress = 0;
}

}  // namespace
