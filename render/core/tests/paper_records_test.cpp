/*
 * Looks up a job's paper by its id and works out the dimensions of custom papers. The lookup goes
 * from the model's list of row numbers to the common paper table, which the fixture replaces with
 * three known rows. Custom rows hold no dimensions, so the remaining tests fill them from a size
 * limit or from the DEVMODE. Paper records are in dots of 1/300 inch, while the size record holds
 * the printable size in 0.01 mm, cut to whole units.
 */
#include "render_core/paper_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Landscape gets the printable size swapped and margins of 60 instead of 50, so a field copied
// from the wrong orientation shows. The name is set only to prove that the lookup leaves it out.
PaperRecord Paper(SHORT id, WORD flags, SHORT w, SHORT l, SHORT pw, SHORT pl) {
  PaperRecord r;
  memset(&r, 0, sizeof r);
  r.wPaperId = id;
  r.wFlags = flags;
  r.width = w;
  r.length = l;
  r.portWidth = pw;
  r.portLength = pl;
  r.portLeft = r.portTop = 50;
  r.landWidth = pl;
  r.landLength = pw;
  r.landLeft = r.landTop = 60;
  r.szName[0] = u'N';
  return r;
}

// A model listing A4 (9), A3 (8) and the custom size (256) from rows 0..2
// of the common paper table.
class PaperRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The table is global, so TearDown must put it back for the tests that run later.
    saved_ = std::make_unique<PaperTable>(g_PaperTable);
    memset(&g_PaperTable, 0, sizeof g_PaperTable);
    g_PaperTable.records[0] = Paper(9, 0x20, 2480, 3508, 2380, 3408);
    g_PaperTable.records[1] = Paper(8, 0x00, 3508, 4960, 3408, 4860);
    g_PaperTable.records[2] = Paper(256, 0x01, 0, 0, 0, 0);
    cap_ = std::make_unique<ModelCapabilityRecord>();
    memset(cap_.get(), 0, sizeof *cap_);
    cap_->nPapers = 3;
    // The list holds row numbers of the table, not paper ids.
    for (int i = 0; i < 3; ++i) cap_->aPaperList[i] = i;
  }
  void TearDown() override { g_PaperTable = *saved_; }

  std::unique_ptr<PaperTable> saved_;
  std::unique_ptr<ModelCapabilityRecord> cap_;
};

TEST_F(PaperRecordsTest, ListedPaper) {
  PaperRecord out;
  memset(&out, 0, sizeof out);
  PaperSizeRecord size{};
  ASSERT_TRUE(GetPaperRecordForJob(nullptr, cap_.get(), 9, &out, &size));
  EXPECT_EQ(out.wPaperId, 9);
  EXPECT_EQ(out.wFlags, 0x20);
  EXPECT_EQ(out.width, 2480);
  EXPECT_EQ(out.portLength, 3408);
  EXPECT_EQ(out.landTop, 60);
  EXPECT_EQ(out.szName[0], 0) << "names are not copied";
  EXPECT_EQ(size.id, 9);
  EXPECT_EQ(size.width, 20150);   // 2380 x 254 / 30
  EXPECT_EQ(size.height, 28854);  // 3408 x 254 / 30
}

TEST_F(PaperRecordsTest, UnlistedPaperLeavesTheRecords) {
  PaperRecord out;
  // The fill pattern reveals any write. The call returns TRUE for an unlisted paper as well, so
  // its result does not tell whether the records were filled.
  memset(&out, 0xAB, sizeof out);
  PaperSizeRecord size{7, 8, 9};
  EXPECT_TRUE(GetPaperRecordForJob(nullptr, cap_.get(), 5, &out, &size));
  EXPECT_EQ(out.wPaperId, SHORT(0xABAB));
  EXPECT_EQ(size.id, 7);
  EXPECT_EQ(size.width, 8);
}

TEST_F(PaperRecordsTest, CustomIdsLookUpTheCustomSize) {
  // Neither id is in the list: both find the row of 256 and return under the id asked for. 263
  // keeps the row's flags, 264 gets 7.
  const struct {
    int asked;
    SHORT id;
    WORD flags;
  } cases[] = {{263, 263, 1}, {264, 264, 7}};
  for (const auto& c : cases) {
    PaperRecord out{};
    PaperSizeRecord size{};
    ASSERT_TRUE(GetPaperRecordForJob(nullptr, cap_.get(), c.asked, &out, &size));
    EXPECT_EQ(out.wPaperId, c.id) << c.asked;
    EXPECT_EQ(out.wFlags, c.flags) << c.asked;
    EXPECT_EQ(size.id, c.id) << c.asked;
  }
}

TEST(SetCustomPaperFromLimit, SizesFromTheLimit) {
  PaperRecord rec = Paper(256, 1, 0, 0, 0, 0);
  SizeLimitRecord limit{};
  limit.maxWidthDots = 3507;
  limit.maxLengthDots = 5196;
  SetCustomPaperFromLimit(&limit, 263, &rec);
  EXPECT_EQ(rec.width, 3507);
  EXPECT_EQ(rec.length, 5196);
  // The printable size is the limit less 50 dots on each side: 3507 - 100 = 3407. Landscape takes
  // the same values, unswapped.
  EXPECT_EQ(rec.portWidth, 3407);
  EXPECT_EQ(rec.portLength, 5096);
  EXPECT_EQ(rec.landWidth, 3407);
  EXPECT_EQ(rec.landLength, 5096);
  EXPECT_EQ(rec.landLeft, 50);
  EXPECT_EQ(rec.wPaperId, 263);
  EXPECT_EQ(rec.wFlags, 1);
}

// 2100 x 2970 tenths of a millimetre: 2480 x 3507 dots.
TEST(ApplyCustomPaperSize, FromTheDevmode) {
  DriverPdev p{};
  // The conversion is tenths x 300 / 254, cut and not rounded: 2970 gives 3507.9, so 3507 dots.
  p.devmode.dm.dmPaperWidth = 2100;
  p.devmode.dm.dmPaperLength = 2970;
  PaperRecord rec = Paper(263, 1, 0, 0, 0, 0);
  PaperSizeRecord size{263, 0, 0};
  ApplyCustomPaperSize(&p, &rec, &size);
  EXPECT_EQ(rec.width, 2480);
  EXPECT_EQ(rec.length, 3507);
  EXPECT_EQ(rec.portWidth, 2380);
  EXPECT_EQ(rec.portLength, 3407);
  EXPECT_EQ(rec.landWidth, 2380);
  EXPECT_EQ(rec.landTop, 50);
  EXPECT_EQ(size.width, 20150);
  EXPECT_EQ(size.height, 28845);

  // Not a custom record: untouched.
  PaperRecord a4 = Paper(9, 0x20, 2480, 3508, 2380, 3408);
  ApplyCustomPaperSize(&p, &a4, &size);
  // The DEVMODE's length would have made this 3507.
  EXPECT_EQ(a4.length, 3508);
}

}  // namespace
