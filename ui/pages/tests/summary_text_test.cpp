// The paper text and the settings summary built from the working DEVMODE
// and the string module.
#include "devmode_bytes.h"
#include "pages_fixture.h"
#include "ui_pages/dialog_helpers.h"

namespace pagestest {
namespace {

std::u16string PaperText(PropertySheetContext* ctx, BOOL withScale) {
  WCHAR text[SUMMARY_CCH] = {};
  FormatPaperSizeText(ctx, withScale, text, SUMMARY_CCH);
  return text;
}

std::u16string Summary(PropertySheetContext* ctx, UINT parts) {
  WCHAR text[SUMMARY_CCH] = {};
  FormatSettingsSummary(ctx, parts, text, SUMMARY_CCH);
  return text;
}

// Splits at each CR LF. Text that ends in a line end yields one extra empty piece, and empty text
// yields a single empty piece, so the number of pieces also reveals a trailing line end. On the
// last piece end is npos, and substr cuts the oversized length to what remains.
std::vector<std::u16string> Lines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  size_t at = 0;
  for (;;) {
    size_t end = text.find(u"\r\n", at);
    lines.push_back(text.substr(at, end - at));
    if (end == std::u16string::npos) return lines;
    at = end + 2;
  }
}

// Each test starts from A4 with the output flags cleared, so a test that wants two papers has to
// call FitOntoA3 itself.
class SummaryTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    if (HasFatalFailure()) return;
    // A skip in SetUp keeps the test body from running, so models without these papers do not fail
    // here.
    if (RowOf(DMPAPER_A4) < 0 || RowOf(DMPAPER_A3) < 0)
      GTEST_SKIP() << "A4 and A3 are not in the model's list";
    Dm()->dm.dmPaperSize = DMPAPER_A4;
    Dm()->dm.dmPaperWidth = 2100;
    Dm()->dm.dmPaperLength = 2970;
    PutI32(Dm(), kOutputFlags, 0);
  }
  // Sizes are in tenths of a millimetre, as in the DEVMODE paper fields: 2970 x 4200 is 297 x 420
  // mm.
  void FitOntoA3() {
    PutI32(Dm(), kOutputFlags, 1);
    PutI32(Dm(), kOutputPaper, DMPAPER_A3);
    PutI16(Dm(), kOutputWidth, 2970);
    PutI16(Dm(), kOutputLength, 4200);
  }
};

TEST_F(SummaryTest, FitToPageShowsBothPapersAndTheScale) {
  // Taken before FitOntoA3, because both texts are built from the same DEVMODE.
  std::u16string plain = PaperText(ctx_, TRUE);
  FitOntoA3();
  // The scale suffix is ten characters long, counting its leading and trailing spaces, hence the
  // size() - 10 here and below.
  std::u16string fitted = PaperText(ctx_, TRUE);
  // 4200 * 100 / 2970 and 2970 * 100 / 2100 both give 141.
  EXPECT_EQ(fitted.substr(fitted.size() - 10), u" ( 141% ) ");
  size_t arrow = fitted.find(u" -> ");
  ASSERT_NE(arrow, std::u16string::npos);
  EXPECT_EQ(fitted.substr(0, 2), u"A4");
  EXPECT_EQ(PaperText(ctx_, FALSE), fitted.substr(0, fitted.size() - 10))
      << "the summary leaves the scale out";
  EXPECT_EQ(plain.find(u" -> "), std::u16string::npos);
}

TEST_F(SummaryTest, ScaleIsLeftOutWithoutAPaperSize) {
  FitOntoA3();
  // The width is a divisor in the scale, so with zero there is no ratio to show. The two papers
  // and the arrow are still expected.
  Dm()->dm.dmPaperWidth = 0;
  std::u16string text = PaperText(ctx_, TRUE);
  EXPECT_EQ(text.find(u"%"), std::u16string::npos);
  EXPECT_NE(text.find(u" -> "), std::u16string::npos);
}

TEST_F(SummaryTest, TurnedOutputPaperScalesByItsOtherSide) {
  FitOntoA3();
  // Only the paper id changes; the stored output size stays 2970 x 4200. The exchanged sides give
  // 100 and 200, and the smaller one is the expected scale.
  PutI32(Dm(), kOutputPaper, 69);
  // 2970 and 4200 exchanged: min(2970 * 100 / 2970, 4200 * 100 / 2100).
  std::u16string text = PaperText(ctx_, TRUE);
  EXPECT_EQ(text.substr(text.size() - 10), u" ( 100% ) ");
}

TEST_F(SummaryTest, PartsComeInOrderWithoutATrailingLineEnd) {
  PutI16(Dm(), kColorEnabled, 0);
  std::vector<std::u16string> lines = Lines(Summary(ctx_, SUMMARY_PAPER | SUMMARY_COLOR | SUMMARY_QUALITY));
  // The paper part gives three lines (paper, source, media), colour and quality one each. A
  // trailing line end would make a sixth, empty piece.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], u"Paper: " + PaperText(ctx_, FALSE));
  EXPECT_EQ(lines[1].substr(0, 8), u"Source: ");
  EXPECT_EQ(lines[2].substr(0, 7), u"Media: ");
  EXPECT_EQ(lines[3], u"Colour: Monochrome");
  EXPECT_EQ(lines[4].substr(0, 9), u"Quality: ");
  EXPECT_EQ(Summary(ctx_, SUMMARY_COLOR), u"Colour: Monochrome");
  EXPECT_EQ(Summary(ctx_, 0), u"");
}

TEST_F(SummaryTest, ColourLineByMode) {
  struct {
    SHORT enabled, mode;
    const char16_t* text;
  } cases[] = {{0, 0, u"Colour: Monochrome"},
               {1, 0, u"Colour: Manual"},
               {1, 1, u"Colour: Vivid"},
               {1, 2, u"Colour: Natural"},
               {1, 3, u"Colour: Automatic"}};
  // Each case sets both fields, so no case depends on the one before it.
  for (auto& c : cases) {
    PutI16(Dm(), kColorEnabled, c.enabled);
    PutI16(Dm(), kColorMode, c.mode);
    EXPECT_EQ(Summary(ctx_, SUMMARY_COLOR), c.text) << c.enabled << "/" << c.mode;
  }
}

// Source 1 reads "Tray 1" when capability bit 0x20 is set and plain "Tray" when it is clear.
// Sources 15 and 526 are expected to read "Tray" as well.
TEST_F(SummaryTest, SourceLineBySource) {
  struct {
    short source;
    bool duplexModel;
    const char16_t* text;
  } cases[] = {
      {1, true, u"Tray 1"},
      {1, false, u"Tray"},
      {4, false, u"Manual Feed"},
      {258, false, u"Manual Feed"},
      {7, false, u"Automatic"},
      {257, false, u"Multi-purpose feeder"},
      {259, false, u"Tray 2"},
      {260, false, u"Tray 3"},
      {261, false, u"Tray 4"},
      {262, false, u"Tray 5"},
      {15, false, u"Tray"},
      {512, false, u"Plain Paper"},
      {519, false, u"Envelope Stock"},
      {520, false, u"Coated Paper"},
      {526, false, u"Tray"},
  };
  // Kept from before the loop, so each case sets or clears 0x20 on the same starting value.
  DWORD caps = ctx_->modelCaps.dwCapabilities;
  for (auto& c : cases) {
    ctx_->modelCaps.dwCapabilities = c.duplexModel ? (caps | 0x20) : (caps & ~0x20u);
    Dm()->dm.dmDefaultSource = c.source;
    EXPECT_EQ(Lines(Summary(ctx_, SUMMARY_PAPER))[1], std::u16string(u"Source: ") + c.text) << c.source;
  }
}

TEST_F(SummaryTest, UpdatesSetTheTwoTexts) {
  TestDialog dialog({{31, u"Static"}, {32, u"Static"}});
  FitOntoA3();
  UpdatePaperSizeText(dialog.hwnd(), ctx_);
  // Control 31 gets the paper text with its scale and control 32 the summary. Just the prefix of
  // the second is compared, because this test leaves the colour mode as loaded.
  UpdateSettingsSummary(dialog.hwnd(), ctx_, SUMMARY_COLOR);
  WCHAR text[SUMMARY_CCH] = {};
  GetDlgItemTextW(dialog.hwnd(), 31, text, SUMMARY_CCH);
  EXPECT_EQ(std::u16string(text), PaperText(ctx_, TRUE));
  GetDlgItemTextW(dialog.hwnd(), 32, text, SUMMARY_CCH);
  EXPECT_EQ(std::u16string(text).substr(0, 8), u"Colour: ");
}

}  // namespace
}  // namespace pagestest
