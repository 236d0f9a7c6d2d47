// Font substitution over a small table of printer fonts: the settings-file
// section and the model's defaults, the index check of rows read from the
// shared file, the dialog's choices, and the dialog itself.
#include "ui_pages/font_subst.h"

#include <cstring>

#include "driverdata/device_fonts.h"
#include "platform/internal/gdi_ui_host.h"
#include "platform/internal/user_host.h"
#include "subst_fixture.h"
#include "ui_core/property_sheet.h"
#include "ui_core/resource_modules.h"

namespace pagestest {
namespace {

using namespace plat::user;

constexpr LPCWSTR kSectionQx = u"TrueType Substitutions QX";

// Copies the terminator as well, at two bytes a character. The name has to fit the field, as
// nothing here checks its length.
FontSubstEntry Entry(const char16_t* face) {
  FontSubstEntry e{};
  std::memcpy(e.szTrueTypeFace, face, (std::char_traits<char16_t>::length(face) + 1) * 2);
  return e;
}

// Builds five printer fonts with the settings file behind them. A font is known by its index in
// this table: the rows, the file and the expectations below all use that number, with -1 for no
// printer font.
class FontSubstTest : public SubstTest {
 protected:
  void SetUp() override {
    SubstTest::SetUp();
    if (HasFatalFailure()) return;
    arial_ = Entry(u"Arial");
    times_ = Entry(u"Times New Roman");
    // name, flags, type, model row
    Font(0, u"Kalto Sans", 0x900, 0, &arial_);
    Font(1, u"Kalto Serif", 0x900, 0, &times_);
    Font(2, u"Kalto Plain", 0x100, 0, nullptr);  // takes no part in substitution
    Font(3, u"Kalto Mono", 0x800, 12, &arial_);  // a second font for Arial
    Font(4, u"Tahoma", 0x900, 0, nullptr);       // also an installed TrueType face
    table_.count = 5;
    table_.records = records_;
    // The context only borrows the fixture's table, which is why TearDown takes the pointer back.
    ctx_->pDeviceFontTable = &table_;
    SetCaps(CAP_FONT_SUBSTITUTION, 0);
  }
  void TearDown() override {
    // Cleared before the base class tears the context down, so that it finds no pointer to an
    // array it doesn't own.
    if (ctx_) ctx_->pDeviceFontTable = nullptr;
    SubstTest::TearDown();
  }
  void Font(int i, const char16_t* name, DWORD flags, SHORT type, const FontSubstEntry* subst) {
    // The record is reset first, so fields not named here are zero.
    records_[i] = DeviceFontRecord{};
    records_[i].pszName = name;
    records_[i].dwFlags = flags;
    records_[i].wType = type;
    records_[i].pSubst = subst;
  }
  // The rows as "face=index" in list order.
  std::vector<std::u16string> Rows() {
    std::vector<std::u16string> out;
    HandleList* list = ctx_->fontSubstList;
    // If no cursor can be set on the list, the result is an empty set of rows.
    if (!PushHandleListCursor(list)) return out;
    while (void* e = NextHandleListElement(list)) {
      auto* row = static_cast<FontSubstRow*>(HandleListPayload(e));
      WCHAR text[64];
      wsprintfW(text, u"%s=%ld", row->faceName, row->deviceFont);
      out.push_back(text);
    }
    return out;
  }
  using Rowset = std::vector<std::u16string>;

  FontSubstEntry arial_{}, times_{};
  DeviceFontRecord records_[5]{};
  DeviceFontTable table_{};
};

TEST_F(FontSubstTest, EmptySectionGetsOneRowPerDistinctModelFace) {
  // Arial is named by fonts 0 and 3 and takes the first. Fonts 2 and 4 name no face and add
  // nothing.
  ASSERT_EQ(LoadFontSubstitutionTable(ctx_), 0);
  EXPECT_EQ(Rows(), (Rowset{u"Arial=0", u"Times New Roman=1"}));
  ASSERT_TRUE(SaveFontSubstitutionTable(ctx_));
  EXPECT_EQ(IniKeys(kSectionQx), u"Arial|Times New Roman|");
  EXPECT_EQ(IniValue(kSectionQx, u"Arial"), u"0");
  EXPECT_EQ(IniValue(kSectionQx, u"Times New Roman"), u"1");
}

TEST_F(FontSubstTest, SectionRowsComeFirstAndAModelFaceIsNotAddedTwice) {
  WriteIni(kSectionQx, u"Courier New", u"1");
  WriteIni(kSectionQx, u"Arial", u"3");
  ASSERT_EQ(LoadFontSubstitutionTable(ctx_), 0);
  // Rows from the file keep their order and their choice, so Arial stays at 3 and doesn't fall
  // back to 0. Only the missing Times New Roman is added, at the end.
  EXPECT_EQ(Rows(), (Rowset{u"Courier New=1", u"Arial=3", u"Times New Roman=1"}));
}

TEST_F(FontSubstTest, IndexesFromTheSharedFileAreCheckedAgainstTheTable) {
  WriteIni(kSectionQx, u"Arial", u"9");        // beyond the table, a model face: switched off
  WriteIni(kSectionQx, u"Courier New", u"9");  // beyond the table: dropped
  WriteIni(kSectionQx, u"Verdana", u"2");      // a font outside substitution: dropped
  WriteIni(kSectionQx, u"Georgia", u"x");      // no number: the first printer font
  WriteIni(kSectionQx, u"Tahoma", u"-1");      // no printer font: kept
  WriteIni(kSectionQx, u"Times New Roman", u"-7");
  ASSERT_EQ(LoadFontSubstitutionTable(ctx_), 0);
  // Whether a bad index drops the row depends on the face: Arial with 9 and Times New Roman with
  // -7 are model faces and stay as -1, while Courier New goes. Tahoma's -1 is a proper choice and
  // is kept.
  EXPECT_EQ(Rows(), (Rowset{u"Arial=-1", u"Georgia=0", u"Tahoma=-1", u"Times New Roman=-1"}));
}

TEST_F(FontSubstTest, SectionFollowsTheModelsFlags) {
  // The Heisei flag counts only together with the Japan flag; alone it leaves the ordinary
  // section, as the last case shows.
  struct {
    DWORD caps;
    const char16_t* section;
  } cases[] = {{0, u"TrueType Substitutions QX"},
               {CAP_JAPAN, u"TrueType Substitutions"},
               {CAP_JAPAN | CAP_HEISEI_FONT, u"TrueType Substitutions Heisei"},
               {CAP_HEISEI_FONT, u"TrueType Substitutions QX"}};
  for (auto& c : cases) {
    SetCaps(c.caps, 0);
    WCHAR name[64];
    EXPECT_EQ(std::u16string(FontSubstSectionName(ctx_, name, 64)), c.section);
    // A marker row in the expected section; finding it first after loading proves that this
    // section was read.
    WriteIni(c.section, u"Wingdings", u"4");
    ASSERT_EQ(LoadFontSubstitutionTable(ctx_), 0);
    EXPECT_EQ(Rows().front(), u"Wingdings=4") << Narrow(c.section);
    // A null key removes the whole section, so the marker can't satisfy a later case that uses the
    // same one.
    WriteIni(c.section, nullptr, nullptr);
  }
}

TEST_F(FontSubstTest, WithoutPrinterFontsNothingIsReadOrRewritten) {
  WriteIni(kSectionQx, u"Arial", u"0");
  ctx_->pDeviceFontTable = nullptr;
  EXPECT_EQ(LoadFontSubstitutionTable(ctx_), 0) << "the sheet still opens";
  EXPECT_EQ(Rows(), Rowset{});
  // No rows were loaded, so saving now would replace the stored table with an empty one; the save
  // is refused instead.
  EXPECT_FALSE(SaveFontSubstitutionTable(ctx_));
  EXPECT_EQ(IniValue(kSectionQx, u"Arial"), u"0") << "another printer's table stays";
}

TEST_F(FontSubstTest, PrinterFontChoicesEditTheRows) {
  ASSERT_EQ(LoadFontSubstitutionTable(ctx_), 0);
  // TRUE chooses no printer font. Arial is a model face and keeps a row with -1, because loading
  // adds any missing model face with its default and would undo the choice.
  ApplyDeviceFontChoice(ctx_, u"Arial", TRUE, nullptr);
  // Georgia has no row yet and gets one at the end, with Kalto Serif's index 1.
  ApplyDeviceFontChoice(ctx_, u"Georgia", FALSE, u"Kalto Serif");
  ApplyDeviceFontChoice(ctx_, u"Times New Roman", FALSE, u"Kalto Mono");
  EXPECT_EQ(Rows(), (Rowset{u"Arial=-1", u"Times New Roman=3", u"Georgia=1"}))
      << "a model face keeps its row switched off";
  ApplyDeviceFontChoice(ctx_, u"Georgia", TRUE, nullptr);
  // Verdana has no row to remove, and the call leaves the others as they are.
  ApplyDeviceFontChoice(ctx_, u"Verdana", TRUE, nullptr);
  EXPECT_EQ(Rows(), (Rowset{u"Arial=-1", u"Times New Roman=3"})) << "any other face's row goes";
}

TEST_F(FontSubstTest, PrinterFontPositionsAndAttributes) {
  // Position 0 is the entry for no printer font, so fonts that take part start at 1. Kalto Plain
  // is left out and moves the later fonts up, putting Kalto Mono, index 3, at position 3.
  const int positions[] = {1, 2, 0, 3, 4};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(DeviceFontListPosition(ctx_, i), positions[i]) << i;
  EXPECT_EQ(DeviceFontListPosition(ctx_, -1), 0);
  EXPECT_EQ(DeviceFontListPosition(ctx_, 5), 0);
  // Attribute 1 is set for Kalto Sans with flags 0x900 and clear for Kalto Mono with 0x800.
  // Attribute 2 is set for Kalto Mono, whose type is 12.
  EXPECT_EQ(DeviceFontAttribute(ctx_, u"Kalto Sans", 1), 1);
  EXPECT_EQ(DeviceFontAttribute(ctx_, u"Kalto Mono", 1), 0);
  EXPECT_EQ(DeviceFontAttribute(ctx_, u"Kalto Mono", 2), 1);
  EXPECT_EQ(DeviceFontAttribute(ctx_, u"Kalto Plain", 1), 0) << "only fonts that take part";
  EXPECT_EQ(DeviceFontAttribute(ctx_, u"Nowhere", 1), 0);
}

TEST_F(FontSubstTest, EnumerationCallbacksOfOneFace) {
  plat::gdi::SetFontFamilies({{u"Tahoma", ANSI_CHARSET, FF_SWISS | VARIABLE_PITCH, TRUETYPE_FONTTYPE},
                              {u"Courier New", ANSI_CHARSET, FF_MODERN | FIXED_PITCH, TRUETYPE_FONTTYPE},
                              {u"Mincho", SHIFTJIS_CHARSET, FF_ROMAN | FIXED_PITCH, TRUETYPE_FONTTYPE},
                              {u"Raster", ANSI_CHARSET, FF_SWISS | VARIABLE_PITCH, RASTER_FONTTYPE}});
  HDC dc = GetDC(nullptr);
  // The result is the callback's last answer. This callback returns 0 to stop at a match, so 0
  // means found and 1 not found.
  EXPECT_EQ(EnumOneFace(dc, u"Tahoma", MatchFullNameFontProc, LPARAM(u"Tahoma")), 0) << "found";
  EXPECT_EQ(EnumOneFace(dc, u"Tahoma", MatchFullNameFontProc, LPARAM(u"tahoma")), 1)
      << "the full name must match exactly";
  EXPECT_EQ(EnumOneFace(dc, u"Raster", MatchFullNameFontProc, LPARAM(u"Raster")), 1) << "TrueType only";
  // The sense is the other way round for the next two callbacks: 1 means that the face has the
  // property.
  EXPECT_EQ(EnumOneFace(dc, u"Tahoma", IsVariablePitchFontProc, 0), 1);
  EXPECT_EQ(EnumOneFace(dc, u"Courier New", IsVariablePitchFontProc, 0), 0);
  EXPECT_EQ(EnumOneFace(dc, u"Tahoma", IsHighCharsetFontProc, 0), 0);
  EXPECT_EQ(EnumOneFace(dc, u"Mincho", IsHighCharsetFontProc, 0), 1);
  ReleaseDC(nullptr, dc);
  // Takes the test's families away again, as the list isn't tied to the fixture.
  plat::gdi::SetFontFamilies({});
}

// Returns only when the dialog closes, so each test queues its script before calling this.
INT_PTR OpenFontDialog(PropertySheetContext* ctx) {
  return ShowLocalizedDialog(ctx->hDriverModule, ctx->hDialogModule, FONT_DIALOG_TEMPLATE, nullptr,
                             FontDlgProc, LPARAM(ctx));
}

TEST_F(FontSubstTest, FontModeThreeDisablesEveryFontChoice) {
  ASSERT_EQ(LoadFontSubstitutionTable(ctx_), 0);
  Dm()->wFontMode = 3;
  ScriptDialog(nullptr, [&](HWND dlg) {
    for (int id : {1611, 1612, 1613, 1621, 1622, 1623, 1624})
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, id))) << id;
    UserClick(GetDlgItem(dlg, IDCANCEL));
  });
  OpenFontDialog(ctx_);
}

TEST_F(FontSubstTest, CancelPutsBackTheModeTheSwitchAndTheTable) {
  ASSERT_EQ(LoadFontSubstitutionTable(ctx_), 0);
  // Values that the clicks below will change, so that restoring them can be seen.
  Dm()->wFontMode = 0;
  Dm()->dm.dmTTOption = 4;
  Dm()->wFontSubstitution = 1;
  ScriptDialog(nullptr, [&](HWND dlg) {
    UserClick(GetDlgItem(dlg, 1612));
    UserClick(GetDlgItem(dlg, 1613));
    EXPECT_EQ(Dm()->dm.dmTTOption, 2) << "changes at once";
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 1622))) << "the table follows its switch";
    // Switched on again, because the font lists must be enabled for the choice that follows.
    UserClick(GetDlgItem(dlg, 1613));
    HWND faces = GetDlgItem(dlg, 1622);
    // Searching from -1 covers the list from its beginning; a face that isn't there gives a
    // negative result.
    int dejavu = int(SendMessageW(faces, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(u"Tahoma")));
    ASSERT_GE(dejavu, 0);
    UserSelect(faces, dejavu);
    UserSelect(GetDlgItem(dlg, 1624), 1);  // Kalto Sans
    UserClick(GetDlgItem(dlg, IDCANCEL));
  });
  EXPECT_EQ(OpenFontDialog(ctx_), IDCANCEL);
  EXPECT_EQ(Dm()->dm.dmTTOption, 4);
  EXPECT_EQ(Dm()->wFontSubstitution, 1);
  // The Tahoma row made by the selection is gone too, so Cancel restores the table as well as the
  // settings.
  EXPECT_EQ(Rows(), (Rowset{u"Arial=0", u"Times New Roman=1"}));
}

TEST_F(FontSubstTest, OkSavesTheRowsTheUserChose) {
  ASSERT_EQ(LoadFontSubstitutionTable(ctx_), 0);
  Dm()->wFontMode = 0;
  Dm()->wFontSubstitution = 1;
  ScriptDialog(nullptr, [&](HWND dlg) {
    HWND faces = GetDlgItem(dlg, 1622);
    int dejavu = int(SendMessageW(faces, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(u"Tahoma")));
    ASSERT_GE(dejavu, 0);
    UserSelect(faces, dejavu);
    EXPECT_EQ(SendDlgItemMessageW(dlg, 1624, LB_GETCURSEL, 0, 0), 0) << "no row: no printer font";
    // The list position is 2, but the stored index is 1, because position 0 means no printer font.
    UserSelect(GetDlgItem(dlg, 1624), 2);  // Kalto Serif
    Keep(dlg, "font_dialog");
    UserClick(GetDlgItem(dlg, IDOK));
  });
  EXPECT_EQ(OpenFontDialog(ctx_), IDOK);
  EXPECT_EQ(IniValue(kSectionQx, u"Tahoma"), u"1");
  // Rows the user didn't touch are written along with the new one.
  EXPECT_EQ(IniValue(kSectionQx, u"Arial"), u"0");
}

TEST_F(FontSubstTest, SameNameButtonAddsPrinterFontsThatAreInstalledFaces) {
  ASSERT_EQ(LoadFontSubstitutionTable(ctx_), 0);
  Dm()->wFontMode = 0;
  // The answer is queued before the dialog opens, since the message box will wait for it in the
  // middle of the script.
  ScriptMessageBox(IDOK);
  ScriptDialog(nullptr, [&](HWND dlg) {
    UserClick(GetDlgItem(dlg, 2740));
    UserClick(GetDlgItem(dlg, IDCANCEL));
  });
  OpenFontDialog(ctx_);
  std::vector<UserCall> boxes;
  // Other calls are recorded as well, so the message boxes are picked out before counting.
  for (const UserCall& c : TakeUserCalls())
    if (c.name == "MessageBoxW") boxes.push_back(c);
  ASSERT_EQ(boxes.size(), 1u);
  // Of the printer fonts only this one shares its name with an installed face. Its table index 4
  // is what the file receives.
  EXPECT_EQ(boxes[0].text, u"Tahoma");
  EXPECT_EQ(boxes[0].caption, u"Font Substitutions");
  EXPECT_EQ(IniValue(kSectionQx, u"Tahoma"), u"4") << "saved at once, Cancel keeps it";
}

}  // namespace
}  // namespace pagestest
