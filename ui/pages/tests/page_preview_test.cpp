// What the layout preview is told about the working DEVMODE: the message
// sequence, the N-up, binding and finishing codes, and which sheets count
// as upright.
#include <utility>

#include "devmode_bytes.h"
#include "driverdata/model_lookups.h"
#include "pages_fixture.h"
#include "ui_pages/dialog_helpers.h"

namespace pagestest {
namespace {

// One orientation and N-up grid, with the answer IsSheetUpright should give for them.
struct UprightCase {
  const char* name;
  short orientation;
  LONG rows, columns;
  bool upright;
};

// In these rows a portrait sheet is upright when rows and columns are equal, and a landscape sheet
// when they differ. Two pages side by side turn the sheet, so 1 x 2 gives false in portrait and
// true in landscape.
const UprightCase kUprightCases[] = {
    {"TwoUpPortrait", DMORIENT_PORTRAIT, 1, 2, false},
    {"FourUpPortrait", DMORIENT_PORTRAIT, 2, 2, true},
    {"TwoUpLandscape", DMORIENT_LANDSCAPE, 1, 2, true},
    {"FourUpLandscape", DMORIENT_LANDSCAPE, 2, 2, false},
};

TEST_F(PagesTest, SheetIsUprightByOrientationAndGrid) {
  for (const UprightCase& c : kUprightCases) {
    SCOPED_TRACE(c.name);
    Dm()->dm.dmOrientation = c.orientation;
    PutI32(Dm(), kNupRows, c.rows);
    PutI32(Dm(), kNupColumns, c.columns);
    // The BOOL is reduced to true or false first, so a nonzero result other than 1 still matches.
    EXPECT_EQ(IsSheetUpright(ctx_) != FALSE, c.upright);
  }
}

// The edge table by code (rows 17..20) and column: upright with the port
// direction set, upright without it, turned with the landscape direction 1,
// turned with another.
TEST_F(PagesTest, BindingEdgeFollowsTheTable) {
  // Indexed by code - 17, then by column: code 17 in column 2 gives 2, the edge the 2-up message
  // test expects in LPVM_SETBINDING.
  const int kEdges[4][4] = {{3, 1, 2, 4}, {4, 2, 3, 1}, {1, 3, 4, 2}, {2, 4, 1, 3}};
  // With portrait set below, the 2 x 2 grid makes the first two columns upright and the 1 x 2 grid
  // makes the last two turned. Within each pair only the matching direction field changes, so a
  // different edge must come from that field.
  struct Column {
    LONG rows, columns;
    SHORT portDirect, landDirect;
  } columns[4] = {{2, 2, 1, 0}, {2, 2, 0, 0}, {1, 2, 0, 1}, {1, 2, 0, 0}};
  Dm()->dm.dmOrientation = DMORIENT_PORTRAIT;
  for (int col = 0; col < 4; ++col) {
    PutI32(Dm(), kNupRows, columns[col].rows);
    PutI32(Dm(), kNupColumns, columns[col].columns);
    PutI16(Dm(), kPortDirect, columns[col].portDirect);
    PutI16(Dm(), kLandscapeDirection, columns[col].landDirect);
    for (int code = 17; code <= 20; ++code)
      EXPECT_EQ(BindingEdgeOfCode(ctx_, code), kEdges[code - 17][col])
          << "code " << code << " column " << col;
    // The codes on either side of 17..20 give 0, no edge.
    EXPECT_EQ(BindingEdgeOfCode(ctx_, 16), 0);
    EXPECT_EQ(BindingEdgeOfCode(ctx_, 21), 0);
  }
}

using Message = TestDialog::Message;

// Drops the parameters so that one comparison covers the order, a missing message and an extra
// one.
std::vector<UINT> Ids(const std::vector<Message>& messages) {
  std::vector<UINT> ids;
  for (const Message& m : messages) ids.push_back(m.msg);
  return ids;
}

// Returns the first match as a pointer into the list, valid only until the list is cleared or
// grows. A test that updates the preview again clears the list before it, or this would find the
// earlier run's message.
const Message* Find(const std::vector<Message>& messages, UINT msg) {
  for (const Message& m : messages)
    if (m.msg == msg) return &m;
  return nullptr;
}

class PreviewTest : public PagesTest {
 protected:
  // A4 portrait, 2-up (one row, two columns, left to right), long-edge
  // duplex, stapled and punched at one edge, fitted onto an envelope, a
  // four-sheet poster with registration marks.
  void SetUp() override {
    PagesTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, and Dm() below would
    // then go through a ctx_ that may still be null.
    if (HasFatalFailure()) return;
    if (RowOf(DMPAPER_A4) < 0) GTEST_SKIP() << "A4 is not in the model's list";
    DriverDevmode* dm = Dm();
    dm->dm.dmPaperSize = DMPAPER_A4;
    dm->dm.dmPaperWidth = 2100;
    // For this listed paper the message carries a size worked out from dots, not these two fields:
    // 2480 * 254 / 300 is 2099.7, sent as 2099 although the width here is 2100.
    dm->dm.dmPaperLength = 2970;
    dm->dm.dmOrientation = DMORIENT_PORTRAIT;
    dm->dm.dmDuplex = DMDUP_VERTICAL;
    PutI32(dm, kLayoutType, 0);
    PutI32(dm, kNupPages, 2);
    PutI32(dm, kNupRows, 1);
    PutI32(dm, kNupColumns, 2);
    // Two orders in one value, low word 1 and high word 2. Portrait is expected to send 1; the
    // landscape test changes the high word alone to 4 and expects 3.
    PutI32(dm, kNupOrder, 0x00020001);
    PutI32(dm, kSignature, -1);
    // Bits 1 and 5 are set, which arrive as the 1 in LPVM_SETLAYOUTBIT1 and in LPVM_SETLAYOUTBIT5.
    PutI32(dm, kBookletFlags, 0x22);
    PutI32(dm, kOutputPaper, 27);
    PutI32(dm, kOutputFlags, 1);
    PutI16(dm, kOutputWidth, 2200);
    PutI16(dm, kOutputLength, 1100);
    PutI32(dm, kPosterSheets, 4);
    // Bit 2 is set and bit 3 clear, so LPVM_SETPOSTERBIT2 carries 1 and LPVM_SETPOSTERBIT3 carries
    // 0.
    PutI32(dm, kPosterFlags, 0x4);
    PutI32(dm, kOverlapWidth, 75);
    PutI16(dm, kLandscapeDirection, 1);
    PutI16(dm, kBandAreaNup, 17);
    PutI16(dm, kBandWidthNup, 50);
    PutI16(dm, kColorEnabled, 1);
    PutI32(dm, kFinishingPunch, 0x00010001);
    // A made-up handle value, easy to recognise as the wParam of LPVM_SETPICTUREMODULE.
    ctx_->hDialogModule = reinterpret_cast<HMODULE>(uintptr_t(0x5000));
  }
};

TEST_F(PreviewTest, SendsEveryMessageInOrderEndingWithARefresh) {
  TestDialog dialog({{30, nullptr}, {812, u"Button"}, {813, u"Button"}});
  UpdatePagePreview(dialog.hwnd(), ctx_);
  // A reference to the shared list, not a copy. The test runs no message loop, so it sees what the
  // recorder handled before UpdatePagePreview returned.
  const auto& got = TestDialog::Recorded();
  EXPECT_EQ(Ids(got),
            (std::vector<UINT>{
                LPVM_SETLAYOUTTYPE,   LPVM_SETMAXPAPERSIZE, LPVM_SETORIENTATION,   LPVM_SETPAPERSIZE,
                LPVM_SETBORDER,       LPVM_SETCUSTOMNUP,    LPVM_SETOUTPUTSIZE,    LPVM_SETPAPERKIND,
                LPVM_SETDUPLEX,       LPVM_SETBINDING,      LPVM_SETFINISHING,     LPVM_SETLAYOUTBIT1,
                LPVM_SETLAYOUTBIT5,   LPVM_SETPOSTERTILES,  LPVM_SETPOSTERBIT2,    LPVM_SETPOSTERBIT3,
                LPVM_SETOVERLAPWIDTH, LPVM_SETPOSTERMODE,   LPVM_SETPICTUREMODULE, LPVM_SETCOLOR,
                LPVM_SETSIGNATURE,    LPVM_REFRESH}));
  // Covers 20 of the 22 messages. LPVM_SETMAXPAPERSIZE is checked at the end against the model's
  // limits, and LPVM_SETPOSTERMODE has a test of its own.
  struct Expect {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
  } expected[] = {
      {LPVM_SETLAYOUTTYPE, 0, 0},
      {LPVM_SETORIENTATION, 0, DMORIENT_PORTRAIT},
      // 2480 x 3508 dots at 300 dpi in tenths of a millimetre, truncated.
      {LPVM_SETPAPERSIZE, 0, MAKELPARAM(2099, 2970)},
      {LPVM_SETBORDER, 0, 1},
      // Portrait: columns * 256 + rows, order 1 is the first.
      {LPVM_SETCUSTOMNUP, 0, MAKELPARAM(2 * 256 + 1, 1)},
      // The wide envelope turned to the tall paper.
      {LPVM_SETOUTPUTSIZE, 0, MAKELPARAM(1100, 2200)},
      {LPVM_SETPAPERKIND, 1, 0},
      {LPVM_SETDUPLEX, 1, 0},
      // Not upright, landscape direction 1: edge code 17 is 2.
      {LPVM_SETBINDING, 2, 50},
      // Punch kind 1 at position 1 + 1; stapled at the edge of code 17.
      {LPVM_SETFINISHING, 2, 2},
      {LPVM_SETLAYOUTBIT1, 1, 0},
      {LPVM_SETLAYOUTBIT5, 1, 0},
      {LPVM_SETPOSTERTILES, 4, MAKELPARAM(2, 2)},
      {LPVM_SETPOSTERBIT2, 1, 0},
      {LPVM_SETPOSTERBIT3, 0, 0},
      {LPVM_SETOVERLAPWIDTH, 75, 0},
      {LPVM_SETPICTUREMODULE, 0x5000, 0},
      {LPVM_SETCOLOR, 1, 0},
      {LPVM_SETSIGNATURE, 0, -1},
      {LPVM_REFRESH, 1, 0},
  };
  for (const Expect& e : expected) {
    const Message* m = Find(got, e.msg);
    // Stops the test here, since the two checks below read through the pointer.
    ASSERT_NE(m, nullptr) << std::hex << e.msg;
    EXPECT_EQ(m->wp, e.wp) << std::hex << e.msg;
    EXPECT_EQ(m->lp, e.lp) << std::hex << e.msg;
  }
  const SizeLimitRecord* limits = GetCustomSizeLimits(&ctx_->modelCaps, FALSE);
  ASSERT_NE(limits, nullptr);
  EXPECT_EQ(Find(got, LPVM_SETMAXPAPERSIZE)->lp, MAKELPARAM(limits->maxWidth, limits->maxLength));
}

TEST_F(PreviewTest, LandscapeExchangesSizesAndTakesTheLandscapeOrder) {
  Dm()->dm.dmOrientation = DMORIENT_LANDSCAPE;
  PutI32(Dm(), kNupPages, 4);
  PutI32(Dm(), kNupRows, 2);
  // Unequal rows and columns make the exchange visible: landscape sends 2 * 256 + 3 = 515, where
  // the portrait formula would give 3 * 256 + 2 = 770.
  PutI32(Dm(), kNupColumns, 3);
  PutI32(Dm(), kNupOrder, 0x00040001);
  PutI32(Dm(), kOutputFlags, 0);
  TestDialog dialog({{30, nullptr}});
  UpdatePagePreview(dialog.hwnd(), ctx_);
  const auto& got = TestDialog::Recorded();
  EXPECT_EQ(Find(got, LPVM_SETPAPERSIZE)->lp, MAKELPARAM(2970, 2099));
  EXPECT_EQ(Find(got, LPVM_SETCUSTOMNUP)->lp, MAKELPARAM(2 * 256 + 3, 3));
  // The width here is the DEVMODE's own 2100, while the paper size message above carries 2099 from
  // the dots.
  EXPECT_EQ(Find(got, LPVM_SETOUTPUTSIZE)->lp, MAKELPARAM(2970, 2100)) << "the paper itself, exchanged";
  EXPECT_EQ(Find(got, LPVM_SETPOSTERTILES)->lp, MAKELPARAM(2, 2));

  // Rows, columns and the order value stay as they were, so the change from order 3 to order 2
  // comes from the page count.
  PutI32(Dm(), kNupPages, 2);
  PutI32(Dm(), kPosterSheets, 2);
  TestDialog::Recorded().clear();
  UpdatePagePreview(dialog.hwnd(), ctx_);
  EXPECT_EQ(HIWORD(Find(TestDialog::Recorded(), LPVM_SETCUSTOMNUP)->lp), 2) << "2-up always takes order 2";
  EXPECT_EQ(Find(TestDialog::Recorded(), LPVM_SETPOSTERTILES)->lp, MAKELPARAM(2, 1));
}

TEST_F(PreviewTest, BookletBindingComesFromTheBookletFields) {
  PutI32(Dm(), kLayoutType, 1);
  // SetUp's N-up values 17 and 50 stay in place, so the 1 and 120 expected below show that the
  // booklet fields were read.
  PutI16(Dm(), kBandAreaBooklet, 0x10);
  PutI16(Dm(), kBandWidthBooklet, 120);
  PutI32(Dm(), kFinishingPunch, 0);
  TestDialog dialog({{30, nullptr}});
  UpdatePagePreview(dialog.hwnd(), ctx_);
  const Message* binding = Find(TestDialog::Recorded(), LPVM_SETBINDING);
  EXPECT_EQ(binding->wp, 1u);
  EXPECT_EQ(binding->lp, 120);
  const Message* finishing = Find(TestDialog::Recorded(), LPVM_SETFINISHING);
  EXPECT_EQ(finishing->wp, 0u);
  EXPECT_EQ(finishing->lp, 0);
}

// User papers, the first of them (356) included, and the custom papers
// take their size from the DEVMODE.
TEST_F(PreviewTest, UserAndCustomPapersSendTheDevmodeSize) {
  PutI32(Dm(), kOutputFlags, 0);
  TestDialog dialog({{30, nullptr}});
  for (short paper : {256, 356, 357, 400}) {
    SCOPED_TRACE(paper);
    Dm()->dm.dmPaperSize = paper;
    // Differs from the A4 size of SetUp, so a size left over from there would fail the check.
    Dm()->dm.dmPaperWidth = 1234;
    Dm()->dm.dmPaperLength = 2345;
    TestDialog::Recorded().clear();
    UpdatePagePreview(dialog.hwnd(), ctx_);
    const Message* size = Find(TestDialog::Recorded(), LPVM_SETPAPERSIZE);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->lp, MAKELPARAM(1234, 2345));
  }
}

// The poster direction bit and the two radio buttons follow the model's
// direction choice.
TEST_F(PreviewTest, PosterModeKeepsTheDirectionBitInStep) {
  TestDialog dialog({{30, nullptr}, {812, u"Button"}, {813, u"Button"}});
  // Starts once with the direction bit 0x2 clear and once with it set; either way it must end up
  // agreeing with the direction that was sent.
  for (LONG flags : {0x4L, 0x6L}) {
    PutI32(Dm(), kPosterFlags, flags);
    TestDialog::Recorded().clear();
    UpdatePagePreview(dialog.hwnd(), ctx_);
    WPARAM d = Find(TestDialog::Recorded(), LPVM_SETPOSTERMODE)->wp;
    ASSERT_TRUE(d == 1 || d == 2);
    EXPECT_EQ((GetI32(Dm(), kPosterFlags) & 0x2) != 0, d == 1);
    // The update may change the direction bit but no other: 0x6 without 0x2 is 0x4, the same as
    // the first start value.
    EXPECT_EQ(GetI32(Dm(), kPosterFlags) & ~0x2L, 0x4L);
  }
}

}  // namespace
}  // namespace pagestest
