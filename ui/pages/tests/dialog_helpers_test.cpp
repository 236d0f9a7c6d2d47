// The helpers every page shares: control texts and combo boxes from the
// string module, the sheet's font, the icon cache, context help and the
// link font.
#include "ui_pages/dialog_helpers.h"

#include "../../../outside/dialogs/template_bytes.h"
#include "pages_fixture.h"
#include "platform/ui_extras_sheets.h"

namespace pagestest {
namespace {

using namespace plat::user;
using sheet_modules::ControlSpec;

// Two texts, a combo box and two buttons cover what the helpers touch. Only button 1005 appears in
// the help table further down; 1006 is the control without help.
constexpr ControlSpec kControls[] = {
    {u"Static", 31, SS_LEFT, u"", 5, 5, 100, 10},
    {u"Static", 32, SS_LEFT, u"", 5, 20, 100, 10},
    {u"ComboBox", 40, CBS_DROPDOWNLIST | WS_TABSTOP, u"", 5, 35, 100, 60},
    {u"Button", 1005, BS_PUSHBUTTON, u"Help me", 5, 50, 60, 12},
    {u"Button", 1006, BS_PUSHBUTTON, u"No help", 70, 50, 60, 12},
};
// The template is built in memory as a constant, so the dialog needs no resource from a module.
constexpr sheet_modules::TemplateBytes kTemplate =
    sheet_modules::MakeTemplate(WS_POPUP, u"Helpers", kControls);

// Keeps the sheet context in DWLP_USER. ShowContextHelpPopup is given only a control and a table,
// so it has to reach the context's help file by way of the dialog.
INT_PTR CALLBACK KeepContext(HWND dlg, UINT msg, WPARAM, LPARAM lp) {
  if (msg == WM_INITDIALOG) SetWindowLongPtrW(dlg, DWLP_USER, lp);
  return msg == WM_INITDIALOG;
}

class HelperTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    if (HasFatalFailure()) return;
    dialog_ = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(kTemplate.bytes), nullptr,
                                         KeepContext, LPARAM(ctx_));
    ASSERT_NE(dialog_, nullptr);
    ShowWindow(dialog_, SW_SHOW);
  }
  // Tests that must delete a font destroy the dialog themselves and clear the handle, hence the
  // check.
  void TearDown() override {
    if (dialog_) DestroyWindow(dialog_);
    PagesTest::TearDown();
  }
  std::u16string Text(int id) {
    WCHAR buffer[256] = {};
    GetDlgItemTextW(dialog_, id, buffer, 256);
    return buffer;
  }
  LRESULT Combo(UINT msg, WPARAM wp = 0) { return SendDlgItemMessageW(dialog_, 40, msg, wp, 0); }

  HWND dialog_ = nullptr;
};

TEST_F(HelperTest, ControlTextsComeFromTheTableAndSkipMissingControls) {
  // Control 99 isn't in the dialog; control 32 after it must still get its text, so a missing
  // control doesn't end the walk. The entry with -1 does.
  const ControlTextEntry table[] = {{31, 9100}, {99, 9101}, {32, 9103}, {-1, 0}};
  SetDialogTextsFromTable(dialog_, table, ctx_->hStringModule);
  EXPECT_EQ(Text(31), u"Paper: ");
  EXPECT_EQ(Text(32), u"Colour: ");
}

TEST_F(HelperTest, ComboFromStringIdsSelectsByValueOrByIndex) {
  const INT values[] = {10, 20, 30, 40, 50};
  // The id range includes both ends, so 9100 to 9104 gives five entries. Value 30 is the third of
  // the values and selects index 2.
  FillComboFromStringIds(dialog_, 40, 9100, 9104, values, 30, ctx_->hStringModule);
  EXPECT_EQ(Combo(CB_GETCOUNT), 5);
  EXPECT_EQ(Combo(CB_GETCURSEL), 2);
  EXPECT_EQ(Combo(CB_GETITEMDATA, 4), 50);
  FillComboFromStringIds(dialog_, 40, 9100, 9102, nullptr, 1, ctx_->hStringModule);
  EXPECT_EQ(Combo(CB_GETCOUNT), 3) << "emptied first";
  EXPECT_EQ(Combo(CB_GETCURSEL), 1) << "without values the index itself";
  FillComboFromStringIds(dialog_, 40, 9100, 9104, values, 2, ctx_->hStringModule);
  EXPECT_EQ(Combo(CB_GETCURSEL), 2) << "no value matches: the value is the index";
}

TEST_F(HelperTest, ComboFromStringsAnswersTheSelectedPositionsIndex) {
  // The arguments are a count of 3, the first string id and the wanted position. Each entry's item
  // data is its index, and the selected one's is returned.
  EXPECT_EQ(FillComboFromStrings(dialog_, ctx_, 40, 3, 9100, 2), 2);
  EXPECT_EQ(Combo(CB_GETCOUNT), 3);
  EXPECT_EQ(Combo(CB_GETITEMDATA, 1), 1);
  // Position 7 lies beyond the three entries, and the result falls back to 0.
  EXPECT_EQ(FillComboFromStrings(dialog_, ctx_, 40, 3, 9100, 7), 0) << "no such position";
}

TEST_F(HelperTest, DialogFontReachesEveryChild) {
  LOGFONTW lf{};
  lf.lfHeight = -11;
  HFONT font = CreateFontIndirectW(&lf);
  SetDialogFont(dialog_, font);
  for (int id : {31, 32, 40, 1005, 1006})
    EXPECT_EQ(reinterpret_cast<HFONT>(SendDlgItemMessageW(dialog_, id, WM_GETFONT, 0, 0)), font) << id;
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(dialog_, WM_GETFONT, 0, 0)), font);
  // Controls keep a font handle without owning it, so the dialog has to be gone before the font is
  // deleted.
  DestroyWindow(dialog_);
  dialog_ = nullptr;
  DeleteObject(font);
}

TEST_F(HelperTest, ChangeNoticeGoesToTheSheetWithThePage) {
  // A recorder stands for the sheet, a child of it for the page.
  TestDialog sheet({{30, nullptr}});
  HWND recorder = GetDlgItem(sheet.hwnd(), 30);
  // Made a child of the recorder, because the notice is addressed to the page's parent.
  HWND page = CreateWindowExW(0, u"Static", u"", WS_CHILD, 0, 0, 10, 10, recorder, nullptr, nullptr, nullptr);
  NotifySheetChanged(page);
  ASSERT_EQ(TestDialog::Recorded().size(), 1u);
  EXPECT_EQ(TestDialog::Recorded()[0].msg, UINT(PSM_CHANGED));
  // The sheet learns from wParam which page has changed.
  EXPECT_EQ(TestDialog::Recorded()[0].wp, WPARAM(page));
}

TEST_F(HelperTest, IconCacheLoadsOncePerSlotAndEmptiesWithTheSheet) {
  HICON first = LoadCachedIcon(ctx_, 3, ctx_->hStringModule, MAKEINTRESOURCEW(7));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(LoadCachedIcon(ctx_, 3, ctx_->hStringModule, MAKEINTRESOURCEW(7)), first);
  // The same icon in another slot is loaded anew: the slot is the key, not the resource.
  EXPECT_NE(LoadCachedIcon(ctx_, 4, ctx_->hStringModule, MAKEINTRESOURCEW(7)), first);
  // The first slot number past the end gives null and loads nothing, which the count of two live
  // icons confirms.
  EXPECT_EQ(LoadCachedIcon(ctx_, SHEET_ICON_SLOTS, ctx_->hStringModule, MAKEINTRESOURCEW(7)), nullptr);
  EXPECT_EQ(LiveUserObjects().icons, 2u);
  // Another sheet's cache is its own.
  PropertySheetContext* other = AllocPropertySheetContext();
  ASSERT_NE(LoadCachedIcon(other, 3, ctx_->hStringModule, MAKEINTRESOURCEW(7)), nullptr);
  // The icon handles are stored in the context, so they must be destroyed before its memory is
  // freed.
  DestroyIconCache(other);
  GlobalUnlock(other->hContext);
  GlobalFree(other->hContext);
  EXPECT_EQ(LiveUserObjects().icons, 2u);
  EXPECT_EQ(LoadCachedIcon(ctx_, 3, ctx_->hStringModule, MAKEINTRESOURCEW(7)), first);
  DestroyIconCache(ctx_);
  EXPECT_EQ(LiveUserObjects().icons, 0u);
  // The slot is cleared along with the icon; otherwise a later lookup would hand out a destroyed
  // handle.
  EXPECT_EQ(ctx_->iconCache[3], nullptr);
}

TEST_F(HelperTest, ContextHelpShowsTheSheetsHelpFilePopup) {
  CopyBoundedText(ctx_->helpFile, u"C:\\Help\\VRDXENU.CHM", MAX_PATH);
  const HelpTableEntry table[] = {{1005, 777}, {31, 12}, {0, 0}};
  // Empties the record of calls made while the dialog was built, so the count below covers the two
  // help requests alone.
  TakeUserCalls();
  ShowContextHelpPopup(GetDlgItem(dialog_, 1005), table);
  ShowContextHelpPopup(GetDlgItem(dialog_, 1006), table);
  std::vector<UserCall> calls = TakeUserCalls();
  ASSERT_EQ(calls.size(), 1u) << "a control outside the table shows nothing";
  EXPECT_EQ(calls[0].name, "HtmlHelpW");
  EXPECT_EQ(calls[0].text, u"C:\\Help\\VRDXENU.CHM>popup");
  // The recorded value carries the help command in the upper 32 bits and the topic number, 777 for
  // control 1005, in the lower.
  EXPECT_EQ(calls[0].value, (static_cast<long long>(HH_HELP_CONTEXT) << 32) | 777);
}

TEST_F(HelperTest, LinkFontIsTheParentsFontUnderlinedInVerdana) {
  // Each attribute differs from what the link font should have, apart from the height. The checks
  // thus tell the one inherited value, -13, from those that are fixed, such as weight 700 becoming
  // 400.
  LOGFONTW lf{};
  lf.lfHeight = -13;
  lf.lfWeight = 700;
  lf.lfItalic = TRUE;
  lf.lfEscapement = 900;
  lf.lfCharSet = 128;
  // Copies the letters only; the terminator is already there from the zeroed structure.
  for (int i = 0; u"Tahoma"[i]; ++i) lf.lfFaceName[i] = u"Tahoma"[i];
  HFONT parentFont = CreateFontIndirectW(&lf);
  // Set on the dialog, because the link font is derived from the parent of the control it is made
  // for.
  SendMessageW(dialog_, WM_SETFONT, WPARAM(parentFont), FALSE);
  HFONT link = CreateLinkFont(GetDlgItem(dialog_, 1005));
  ASSERT_NE(link, nullptr);
  LOGFONTW got{};
  ASSERT_EQ(GetObjectW(link, sizeof got, &got), int(sizeof got));
  EXPECT_EQ(got.lfHeight, -13);
  EXPECT_EQ(got.lfWeight, 400);
  EXPECT_EQ(got.lfItalic, 0);
  EXPECT_EQ(got.lfUnderline, 1);
  EXPECT_EQ(got.lfStrikeOut, 0);
  EXPECT_EQ(got.lfEscapement, 0);
  EXPECT_EQ(got.lfCharSet, DEFAULT_CHARSET);
  EXPECT_EQ(std::u16string(got.lfFaceName), u"Verdana");
  // The dialog still refers to parentFont, so it goes before either font is deleted.
  DestroyWindow(dialog_);
  dialog_ = nullptr;
  DeleteObject(link);
  DeleteObject(parentFont);
}

}  // namespace
}  // namespace pagestest
