/*
 * Checks how a paper request in the devmode, looked up among the papers a model lists, becomes
 * printable sizes, raster dimensions and turn flags. The fixture fills the global paper table, a
 * model record and a DriverPdev; a test changes a few request fields, calls SetupPaper and reads
 * the results from the same DriverPdev. SetupPaper also writes to the devmode, so a request can
 * differ after the call. Because the paper table is global, its former content is saved and put
 * back around each test.
 */
#include "render_core/setup_paper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Sizes are in units of 1/300 inch. The landscape area is the portrait one with its sides
// exchanged, and its margin is 60 instead of 50, so a test can tell which set was used.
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
  return r;
}

// A model listing A4 (9, the default), A3 (8), the custom size, a sheet fed
// turned (11) and one fed turned unless hand-fed (13), at 600 dpi.
class SetupPaperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::make_unique<PaperTable>(g_PaperTable);
    memset(&g_PaperTable, 0, sizeof g_PaperTable);
    g_PaperTable.records[0] = Paper(9, 0x00, 2480, 3508, 2380, 3408);
    g_PaperTable.records[1] = Paper(8, 0x00, 3508, 4960, 3408, 4860);
    // The custom record has no sizes of its own; they come from the devmode.
    g_PaperTable.records[2] = Paper(256, 0x01, 0, 0, 0, 0);
    g_PaperTable.records[3] = Paper(11, 0x20, 1748, 2480, 1648, 2380);
    g_PaperTable.records[4] = Paper(13, 0x20, 1748, 2480, 1648, 2380);
    cap_ = std::make_unique<ModelCapabilityRecord>();
    memset(cap_.get(), 0, sizeof *cap_);
    cap_->nPapers = 5;
    // The list holds positions in the paper table, not paper ids, so it must follow the order of
    // the records above.
    for (int i = 0; i < 5; ++i) cap_->aPaperList[i] = i;
    pdev_ = std::make_unique<DriverPdev>();
    // The model record stays owned by the fixture and must outlive the DriverPdev that points to
    // it. Members are destroyed in reverse order, so pdev_ goes first.
    pdev_->pModel = cap_.get();
    pdev_->wResolution = 600;
    DriverDevmode& dm = pdev_->devmode;
    dm.dm.dmFields = DM_ORIENTATION;
    dm.dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dm.dmPaperSize = 9;
    dm.dm.dmPaperWidth = 2100;
    dm.dm.dmPaperLength = 2970;
    dm.dwNupColumns = dm.dwNupRows = 1;
  }
  void TearDown() override { g_PaperTable = *saved_; }

  std::unique_ptr<PaperTable> saved_;
  std::unique_ptr<ModelCapabilityRecord> cap_;
  std::unique_ptr<DriverPdev> pdev_;
};

TEST_F(SetupPaperTest, PortraitA4) {
  ASSERT_TRUE(SetupPaper(pdev_.get()));
  DriverPdev& p = *pdev_;
  EXPECT_EQ(p.fLandscapeTurn, 0);
  EXPECT_EQ(p.fFeedTurned, 0u);
  // Record units are scaled by resolution over 300: 2380 x 600 / 300 = 4760.
  EXPECT_EQ(p.cxPrintable, 4760);
  EXPECT_EQ(p.cyPrintable, 6816);
  EXPECT_EQ(p.cRasterWidth, 4760);
  EXPECT_EQ(p.cRasterLines, 6816);
  EXPECT_EQ(p.cxRaster, 4760);
  EXPECT_EQ(p.cyRaster, 6816);
  // Hundredths of a millimetre of the printable area, not of the whole sheet, rounded down: 2380 x
  // 2540 / 300 = 20150.67.
  EXPECT_EQ(p.lPaperWidth, 20150);
  EXPECT_EQ(p.lPaperHeight, 28854);
  EXPECT_EQ(p.wPhysWidth, 2480);
  EXPECT_EQ(p.wPrintWidth, 2380);
  EXPECT_EQ(p.wTurnedPrintWidth, 2380);
  EXPECT_EQ(p.wTurnedPrintHeight, 3408);
  EXPECT_EQ(p.fNup, 0u);
}

// Landscape on A4: the page is turned; physical and paper sizes swap.
TEST_F(SetupPaperTest, LandscapeA4) {
  pdev_->devmode.dm.dmOrientation = DMORIENT_LANDSCAPE;
  ASSERT_TRUE(SetupPaper(pdev_.get()));
  DriverPdev& p = *pdev_;
  EXPECT_EQ(p.fLandscapeTurn, 1);
  EXPECT_EQ(p.wPrintWidth, 3408);
  EXPECT_EQ(p.wPrintHeight, 2380);
  EXPECT_EQ(p.wPrintOffsetX, 60);
  EXPECT_EQ(p.wPhysWidth, 3508);
  EXPECT_EQ(p.wPhysHeight, 2480);
  EXPECT_EQ(p.lPaperWidth, 28854);
  EXPECT_EQ(p.lPaperHeight, 20150);
  // The swap is written into the devmode itself, not just into the derived fields.
  EXPECT_EQ(p.devmode.dm.dmPaperWidth, 2970);
  EXPECT_EQ(p.devmode.dm.dmPaperLength, 2100);
  EXPECT_EQ(p.wTurnedPrintWidth, 3408);
  EXPECT_EQ(p.wTurnedPrintHeight, 2380);
  // The raster keeps its portrait shape, because turning the page does not change how the sheet is
  // fed.
  EXPECT_EQ(p.cxRaster, 4760);
  EXPECT_EQ(p.cyRaster, 6816);
}

// 1 x 2 in portrait: the grid turns the page; nothing swaps.
TEST_F(SetupPaperTest, TwoUpTurnsThePage) {
  pdev_->devmode.dwNupRows = 2;
  ASSERT_TRUE(SetupPaper(pdev_.get()));
  DriverPdev& p = *pdev_;
  EXPECT_EQ(p.fNup, 3u);
  // The turn flag alone does not mean swapped sizes: it is 1 here with a physical width of 2480,
  // and 1 in landscape with 3508.
  EXPECT_EQ(p.fLandscapeTurn, 1);
  EXPECT_EQ(p.wPhysWidth, 2480);
  EXPECT_EQ(p.lPaperWidth, 20150);
  EXPECT_EQ(p.wTurnedPrintWidth, 2380);
  EXPECT_EQ(p.wTurnedPrintHeight, 3408);
}

TEST_F(SetupPaperTest, SheetFedTurned) {
  pdev_->devmode.dm.dmPaperSize = 11;
  ASSERT_TRUE(SetupPaper(pdev_.get()));
  DriverPdev& p = *pdev_;
  EXPECT_EQ(p.fFeedTurned, 1u);
  EXPECT_EQ(p.cxPrintable, 3296);  // 600 x 1648 / 300
  EXPECT_EQ(p.cyPrintable, 4760);
  // For a turned feed the printable width becomes the line count and the printable height the
  // raster width.
  EXPECT_EQ(p.cRasterLines, 3296);
  EXPECT_EQ(p.cRasterWidth, 4760);

  // Hand-fed sheet 13 goes long edge first.
  pdev_ = std::make_unique<DriverPdev>(*pdev_);
  pdev_->devmode.dm.dmPaperSize = 13;
  pdev_->devmode.dm.dmDefaultSource = 4;
  ASSERT_TRUE(SetupPaper(pdev_.get()));
  EXPECT_EQ(pdev_->fFeedTurned, 0u);
  EXPECT_EQ(pdev_->cRasterLines, 4760);
}

TEST_F(SetupPaperTest, CustomSizeFromTheDevmode) {
  // Id 263 uses the custom record listed as 256, yet the devmode keeps 263.
  pdev_->devmode.dm.dmPaperSize = 263;
  ASSERT_TRUE(SetupPaper(pdev_.get()));
  DriverPdev& p = *pdev_;
  EXPECT_EQ(p.devmode.dm.dmPaperSize, 263);
  EXPECT_EQ(p.wPhysWidth, 2480);
  // Tenths of a millimetre convert rounding down: 2970 x 300 / 254 = 3507.87 gives 3507, one less
  // than the A4 record. Less 50 on each side and doubled for 600 dpi, that is 6814.
  EXPECT_EQ(p.wPhysHeight, 3507);
  EXPECT_EQ(p.cxPrintable, 4760);
  EXPECT_EQ(p.cyPrintable, 6814);
  EXPECT_EQ(p.lPaperHeight, 28845);
}

// A paper the model does not list prints on its default paper, never on a
// zero-sized one.
TEST_F(SetupPaperTest, UnlistedPaperTakesTheDefault) {
  pdev_->devmode.dm.dmPaperSize = 5;
  ASSERT_TRUE(SetupPaper(pdev_.get()));
  // The id is replaced in the devmode too, so later readers see the paper actually used.
  EXPECT_EQ(pdev_->devmode.dm.dmPaperSize, 9);
  EXPECT_EQ(pdev_->cxPrintable, 4760);
  EXPECT_EQ(pdev_->lPaperWidth, 20150);
}

TEST_F(SetupPaperTest, NoPaperAtAllFails) {
  // The paper table still contains A4, but with an empty model list there is neither a match nor a
  // default to fall back on.
  cap_->nPapers = 0;
  EXPECT_FALSE(SetupPaper(pdev_.get()));
}

}  // namespace
