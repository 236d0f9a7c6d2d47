// The paper size, source, output paper and media lists: their contents per
// finisher, option trays, layout and media filter, and the corrections of a
// DEVMODE the model cannot use.
#include "ui_pages/paper_lists.h"

#include <memory>
#include <string>
#include <vector>

#include "driverdata/common_tables.h"
#include "driverdata/model_lookups.h"
#include "settings_fixture.h"

namespace settingstest {
namespace {

// Runs the list helpers against a parent window holding the six combo boxes they fill, with no
// real dialog behind it.
class PaperListsTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    if (HasFatalFailure()) return;
    // TestDialog takes its children at construction, so it is held by pointer and built here, once
    // the base SetUp has succeeded.
    dlg_ = std::make_unique<pagestest::TestDialog>(
        std::initializer_list<std::pair<int, const char16_t*>>{{IDC_PAPER_SIZE_LIST, u"ComboBox"},
                                                               {IDC_SOURCE_LIST, u"ComboBox"},
                                                               {IDC_MEDIA_LIST, u"ComboBox"},
                                                               {IDC_OUTPUT_PAPER_LIST, u"ComboBox"},
                                                               {IDC_COVER_SOURCE_LIST, u"ComboBox"},
                                                               {IDC_COVER_MEDIA_LIST, u"ComboBox"}});
  }
  HWND D() const { return dlg_->hwnd(); }
  // Reads the value stored with each entry, in list order. The paper lists store paper ids; the
  // source lists store a position in the model's source list, which SourceIds turns into an id.
  std::vector<LONG> Data(int id) {
    std::vector<LONG> out;
    LRESULT n = SendDlgItemMessageW(D(), id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) out.push_back(LONG(SendDlgItemMessageW(D(), id, CB_GETITEMDATA, i, 0)));
    return out;
  }
  std::vector<std::u16string> Texts(int id) {
    std::vector<std::u16string> out;
    LRESULT n = SendDlgItemMessageW(D(), id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      // CB_GETLBTEXT takes no buffer size, so an entry must stay shorter than 300 characters.
      WCHAR s[300] = {};
      SendDlgItemMessageW(D(), id, CB_GETLBTEXT, i, LPARAM(s));
      out.push_back(s);
    }
    return out;
  }
  std::vector<int> SourceIds(int id) {
    std::vector<int> out;
    for (LONG d : Data(id)) out.push_back(GetSourceIdAt(&ctx_->modelCaps, d));
    return out;
  }
  std::unique_ptr<pagestest::TestDialog> dlg_;
};

// The fixture model lists sources 7, 4, 1, 259, 258 and paper types 512,
// 517, 513, 516, 518, 519, 515, 514.
TEST_F(PaperListsTest, SourcesFollowTheFittedTraysAndFeeder) {
  // These follow the sources in each case, whatever trays are fitted.
  const std::vector<int> types = {512, 517, 513, 516, 518, 519, 515, 514};
  struct Case {
    const char* name;
    WORD sourceOption;
    std::vector<int> sources;
  } cases[] = {
      {"no option tray, no feeder", 0x000, {7, 4, 1}},
      {"one option tray", 0x001, {7, 4, 1, 259}},
      {"feeder only", 0x100, {7, 4, 1, 258}},
      {"tray and feeder", 0x101, {7, 4, 1, 259, 258}},
  };
  // Bit 0x001 adds source 259 and bit 0x100 adds 258. With 0x101 the main list has 5 sources and 8
  // paper types, 13 entries, and the cover list 12.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dm()->SourceOption = c.sourceOption;
    FillSourceList(D(), ctx_, 0);
    std::vector<int> want = c.sources;
    want.insert(want.end(), types.begin(), types.end());
    EXPECT_EQ(SourceIds(IDC_SOURCE_LIST), want);
    // The cover list never offers the automatic source.
    FillSourceList(D(), ctx_, 1);
    // Removes source 7, which stands first in each case.
    want.erase(want.begin());
    EXPECT_EQ(SourceIds(IDC_COVER_SOURCE_LIST), want);
  }
}

TEST_F(PaperListsTest, SourcePositionMatchesSourceOrPaperType) {
  // Both options are fitted, so the main list starts 7, 4, 1, 259, 258, 512, 517, 513. That puts
  // source 258 at position 4 and paper type 513 at position 7.
  Dm()->SourceOption = 0x101;
  Dm()->dm.dmDefaultSource = 258;
  EXPECT_EQ(FillSourceList(D(), ctx_, 0), 4);
  Dm()->dm.dmDefaultSource = 513;
  EXPECT_EQ(FillSourceList(D(), ctx_, 0), 7);
  Dm()->wCoverSource = 1;
  // The cover list has no source 7 and starts 4, 1, so source 1 is at position 1 rather than 2.
  EXPECT_EQ(FillSourceList(D(), ctx_, 1), 1);
  // SelectSourceItem walks from the end and selects the match.
  FillSourceList(D(), ctx_, 0);
  // The argument is a source id, not a position: id 4 is the second entry, while position 4 would
  // be source 258.
  EXPECT_EQ(SelectSourceItem(D(), ctx_, 4), 1);
  EXPECT_EQ(SendDlgItemMessageW(D(), IDC_SOURCE_LIST, CB_GETCURSEL, 0, 0), 1);
  // An id that is not in the list gives 0 and leaves the earlier selection alone.
  EXPECT_EQ(SelectSourceItem(D(), ctx_, 999), 0);
  EXPECT_EQ(SendDlgItemMessageW(D(), IDC_SOURCE_LIST, CB_GETCURSEL, 0, 0), 1);
}

// Papers 9, 1, 263, 8, 264, 256; 263, 264 and 256 have size-format names.
TEST_F(PaperListsTest, PaperListLeavesOutTheHiddenCustomPaper) {
  // Paper 264 is left out, so A3 (8) moves up from position 4 in the model's list to position 3
  // here.
  Dm()->dm.dmPaperSize = 8;
  EXPECT_EQ(FillPaperSizeList(D(), ctx_), 3);
  EXPECT_EQ(Data(IDC_PAPER_SIZE_LIST), (std::vector<LONG>{9, 1, 263, 8, 256}));
  std::vector<std::u16string> t = Texts(IDC_PAPER_SIZE_LIST);
  // Stops the test before the entries below are indexed.
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0], u"A4");
  EXPECT_EQ(t[2].substr(t[2].size() - 3), u"...");
  EXPECT_EQ(t[4].substr(t[4].size() - 3), u"...");
  EXPECT_EQ(t[3], u"A3");
}

TEST_F(PaperListsTest, UnusablePaperBecomesTheModelDefault) {
  struct Case {
    const char* name;
    short paper;
  } cases[] = {{"not listed", 5}, {"user paper id below 356", 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dm()->dm.dmPaperSize = c.paper;
    // Set beforehand so that the last check can see the correction clear them.
    Dm()->dm.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    EXPECT_EQ(FillPaperSizeList(D(), ctx_), 1);
    EXPECT_EQ(Dm()->dm.dmPaperSize, 1);  // Letter, the PaperOrder row
    // Letter in tenths of a millimetre: 8.5 x 254 = 2159 and 11 x 254 = 2794.
    EXPECT_EQ(Dm()->dm.dmPaperWidth, 2159);
    EXPECT_EQ(Dm()->dm.dmPaperLength, 2794);
    EXPECT_EQ(Dm()->dm.dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH), 0u);
  }
}

TEST_F(PaperListsTest, OutputPapersCarryThePrintedPaperAndFit64Characters) {
  Dm()->dm.dmPaperSize = 1;
  Dm()->dwOutputPaper = 8;
  EXPECT_EQ(FillOutputPaperList(D(), ctx_), 2);
  // Of the model's six papers, 263, 264 and 256 are not offered as output, which leaves A3 at
  // position 2.
  EXPECT_EQ(Data(IDC_OUTPUT_PAPER_LIST), (std::vector<LONG>{9, 1, 8}));
  for (const std::u16string& t : Texts(IDC_OUTPUT_PAPER_LIST)) {
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(t.rfind(u"Letter (8.5 x 11 in) -> ", 0), 0u) << std::string(t.begin(), t.end());
    // 63 characters and the closing zero fill a 64-character buffer.
    EXPECT_LE(t.size(), 63u);
  }
  // An output paper that is not offered becomes the default.
  Dm()->dwOutputPaper = 256;
  // Position 1 is Letter, and the stored id and width change with it, not just the selection.
  EXPECT_EQ(FillOutputPaperList(D(), ctx_), 1);
  EXPECT_EQ(Dm()->dwOutputPaper, 1);
  EXPECT_EQ(Dm()->wOutputCustomWidth, 2159);
}

TEST_F(PaperListsTest, MediaFilterReadsTheWindowsFolderSettingsFile) {
  WCHAR windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  std::u16string file = std::u16string(windows) + u"\\VRDX.INI";
  WritePrivateProfileStringW(u"MediaTypeCustom", u"ShowCustomMediaType", u"1", file.c_str());
  WritePrivateProfileStringW(u"MediaTypeCustom", u"ShowSpecial1", u"0", file.c_str());
  // The value 2 counts as on just as 1 does, while the 0 above leaves its flag clear.
  WritePrivateProfileStringW(u"MediaTypeCustom", u"ShowSpecial2", u"2", file.c_str());
  LoadMediaFilter(ctx_);
  EXPECT_EQ(ctx_->mediaFilterFlags, MEDIA_SHOW_CUSTOM | MEDIA_SHOW_SPECIAL2);
  // The fixture model lists none of the filtered media: all nine rows stay.
  EXPECT_EQ(ctx_->mediaIndexCount, 9);
  EXPECT_EQ(ctx_->mediaIndexSelected, 0);
  // A media the model does not list shows the default without changing.
  Dm()->wMediaType = 6;
  FillMediaList(D(), ctx_, 0);
  EXPECT_EQ(Dm()->wMediaType, 6);
  EXPECT_EQ(SendDlgItemMessageW(D(), IDC_MEDIA_LIST, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(SendDlgItemMessageW(D(), IDC_MEDIA_LIST, CB_GETCOUNT, 0, 0), 9);
  // The cover list reads its own field: media 7 is the last of the nine rows, position 8, while
  // wMediaType still holds 6.
  Dm()->UDCoverPrintThick = 7;
  FillMediaList(D(), ctx_, 1);
  EXPECT_EQ(SendDlgItemMessageW(D(), IDC_COVER_MEDIA_LIST, CB_GETCURSEL, 0, 0), 8);
}

}  // namespace
}  // namespace settingstest
