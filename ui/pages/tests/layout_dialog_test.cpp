// The layout and poster dialogs: the binding list's rows and exclusions,
// the wrapping up-down, the margin in millimetres and inches, the untouched
// margin kept exactly, the Number Error box, Cancel restoring the N-up
// choice, order and binding, the 2-up order lists, the booklet face on a
// printer that cannot spool, the poster dialog, and pictures of the faces.
#include "ui_pages/layout_dialog.h"

#include <cstring>
#include <filesystem>
#include <functional>

#include "picture_probe.h"
#include "platform/internal/user_host.h"
#include "settings_fixture.h"
#include "sheetshot/sheetshot.h"
#include "ui_pages/binding_list.h"
#include "ui_pages/control_classes.h"
#include "ui_pages/dialog_helpers.h"
#include "ui_pages/setup_page.h"

namespace settingstest {
namespace {

// The control's own visibility (its host window is never shown).
bool Shown(HWND h) {
  // IsWindowVisible also asks the parent windows and would answer false under a hidden host, so
  // the style bit is read instead. A null handle counts as not shown.
  return h && (GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE) != 0;
}

using namespace plat::user;

// ---- Binding list ------------------------------------------------------------------

struct Sheet {
  PropertySheetContext ctx{};
  DriverDevmode dm{};
  // The context points at this object's own dm. A copied Sheet would still point at the
  // original's, so use it where it was made.
  Sheet() {
    ctx.pdmWorking = &dm;
    dm.dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dm.dmPaperSize = 9;
    // Paper sizes are in tenths of a millimetre: 2100 x 2970 is upright A4.
    dm.dm.dmPaperWidth = 2100;
    dm.dm.dmPaperLength = 2970;
    dm.dwNupColumns = dm.dwNupRows = 1;  // rows, columns
  }
  // Element i is the number of the text that list item i shows. The array must hold six entries,
  // one for each item.
  std::vector<int> Texts() {
    int t[6];
    BindingItemTexts(&ctx, t);
    return std::vector<int>(t, t + 6);
  }
  // Bit i of the mask stands for list item i, so a mask of 0x15 becomes {0, 2, 4}.
  std::vector<int> Offered() {
    std::vector<int> items;
    UINT mask = BindingItemsOffered(&ctx);
    for (int i = 0; i < 6; ++i)
      if (mask & (1u << i)) items.push_back(i);
    return items;
  }
};

TEST(BindingListTest, TextRowsByPageDirection) {
  // Items 0 and 5 keep their own text in every row; the four between them rotate. A square grid in
  // portrait follows portDirect. A 2 x 3 grid on a portrait sheet follows landDirect instead: 1
  // gives 2, 3, 4, 1 and 0 gives 4, 1, 2, 3 for items 1 to 4.
  struct Case {
    const char* name;
    SHORT orientation;
    LONG rows, columns;
    SHORT portDirect, landDirect;
    std::vector<int> texts;
  } cases[] = {
      {"square grid, portrait", 1, 2, 2, 0, 0, {0, 1, 2, 3, 4, 5}},
      {"square grid, portrait, turned", 1, 2, 2, 1, 0, {0, 3, 4, 1, 2, 5}},
      {"2 x 3 in landscape", 2, 2, 3, 0, 0, {0, 1, 2, 3, 4, 5}},
      {"2 x 3 in portrait, landscape direction 1", 1, 2, 3, 0, 1, {0, 2, 3, 4, 1, 5}},
      {"2 x 3 in portrait, landscape direction 0", 1, 2, 3, 0, 0, {0, 4, 1, 2, 3, 5}},
      {"square grid in landscape, direction 1", 2, 1, 1, 1, 1, {0, 2, 3, 4, 1, 5}},
  };
  for (const Case& c : cases) {
    Sheet s;
    s.dm.dm.dmOrientation = c.orientation;
    // dwNupColumns holds the rows and dwNupRows the columns, the same crosswise order as in Sheet.
    s.dm.dwNupColumns = c.rows;
    s.dm.dwNupRows = c.columns;
    s.dm.wPortDirect = c.portDirect;
    s.dm.wNoLandDirect = c.landDirect;
    EXPECT_EQ(s.Texts(), c.texts) << c.name;
  }
}

TEST(BindingListTest, ItemsLeftOutByDuplexLayoutAndPunching) {
  // Duplex 1 is simplex, 2 turns on the long edge and 3 on the short edge. Which pair of items
  // remains depends on the shape of the sheet, yet being wider than long counts here for papers
  // 256 and 400 and not for paper 8: at 4200 x 2970 that one still gives {0, 2, 4}, as upright A4
  // does, while paper 256 at 2970 x 2100 gives {0, 1, 3}.
  struct Case {
    const char* name;
    int paper, width, length, duplex;
    LONG mode;
    DWORD punch;
    std::vector<int> items;
  } cases[] = {
      {"simplex", 9, 2100, 2970, 1, 0, 0, {0, 1, 2, 3, 4}},
      {"short edge on A4 portrait: none, top, bottom", 9, 2100, 2970, 3, 0, 0, {0, 2, 4}},
      {"short edge on a wide model paper", 8, 4200, 2970, 3, 0, 0, {0, 2, 4}},
      {"short edge on a wide custom paper", 256, 2970, 2100, 3, 0, 0, {0, 1, 3}},
      {"long edge on A4", 9, 2100, 2970, 2, 0, 0, {0, 1, 3}},
      {"long edge on a wide user paper", 400, 2970, 2100, 2, 0, 0, {0, 2, 4}},
      {"booklet", 9, 2100, 2970, 1, 1, 0, {0, 5}},
      {"left punch", 9, 2100, 2970, 1, 0, 0x100000, {0, 1}},
      {"top punch", 9, 2100, 2970, 1, 0, 0x2000000, {0, 2}},
      {"left and top punch", 9, 2100, 2970, 1, 0, 0x10000 | 0x20000, {0, 1}},
  };
  for (const Case& c : cases) {
    Sheet s;
    s.dm.dm.dmPaperSize = SHORT(c.paper);
    s.dm.dm.dmPaperWidth = SHORT(c.width);
    s.dm.dm.dmPaperLength = SHORT(c.length);
    s.dm.dm.dmDuplex = SHORT(c.duplex);
    s.dm.UDdwFinishingMode = c.mode;
    // A punch leaves "none" and the punched edge. When left and top bits are both set, as in the
    // last row, left decides and the result is {0, 1}.
    s.dm.dwFinishing = c.punch;
    EXPECT_EQ(s.Offered(), c.items) << c.name;
  }
}

TEST(WrappedStepTest, UpAndDownWrapAtTheEnds) {
  struct Case {
    // The range is 0 to 300. The up codes add one and the down codes subtract one, and a page code
    // moves no further than a line code. For SB_THUMBPOSITION the position gives the direction: 0
    // steps up, while 1 and 7 step down, so 0 with position 7 wraps to 300. SB_ENDSCROLL and
    // SB_THUMBTRACK leave the value alone.
    int value, code, position, want;
  } cases[] = {
      {300, SB_LINEUP, 0, 0},      {299, SB_LINEUP, 0, 300},      {0, SB_LINEDOWN, 0, 300},
      {1, SB_PAGEDOWN, 0, 0},      {300, SB_PAGEUP, 0, 0},        {5, SB_THUMBPOSITION, 0, 6},
      {5, SB_THUMBPOSITION, 1, 4}, {0, SB_THUMBPOSITION, 7, 300}, {5, SB_ENDSCROLL, 0, 5},
      {5, SB_THUMBTRACK, 0, 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StepWrappedValue(c.value, 0, 300, c.code, c.position), c.want) << c.value << " " << c.code;
}

// ---- The dialogs ---------------------------------------------------------------------

class LayoutDialogTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so without this check
    // the lines below would go on to use a context that may not be set up.
    if (HasFatalFailure()) return;
    ctx_->canModify = TRUE;
    // Windows does not create a dialog whose template names an unregistered class, so registration
    // has to come before the first Run.
    ASSERT_TRUE(RegisterControlClasses(nullptr));
    // Upright A4, simplex and without punching is the setting in which the binding list offers
    // items 0 to 4, so no test here loses an item to duplex or punching.
    Dm()->dm.dmPaperSize = 9;
    Dm()->dm.dmPaperWidth = 2100;
    Dm()->dm.dmPaperLength = 2970;
    Dm()->dm.dmOrientation = DMORIENT_PORTRAIT;
    Dm()->dm.dmDuplex = 1;
    Dm()->dwFinishing = 0;
  }
  void TearDown() override {
    // Empties the call record, so that boxes from this test cannot turn up in the next one's
    // Boxes().
    TakeUserCalls();
    SettingsTest::TearDown();
  }
  INT_PTR Run(int id, DLGPROC proc, const std::function<void(HWND)>& scenario) {
    HRSRC r = FindResourceW(ctx_->hDialogModule, MAKEINTRESOURCEW(id), RT_DIALOG);
    // ASSERT_NE cannot be used here, because it returns without a value and this function has to
    // return one.
    EXPECT_NE(r, nullptr);
    auto* t = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(ctx_->hDialogModule, r)));
    // The scenario has to be queued first: DialogBoxIndirectParamW runs its own message loop and
    // returns only once the dialog has ended. The context travels as the LPARAM that the dialog
    // procedure receives with WM_INITDIALOG.
    ScriptDialog(nullptr, scenario);
    return DialogBoxIndirectParamW(nullptr, t, nullptr, proc, LPARAM(ctx_));
  }
  INT_PTR RunLayout(const std::function<void(HWND)>& scenario) {
    return Run(IDD_LAYOUT, LayoutDlgProc, scenario);
  }
  static std::u16string Text(HWND d, int id) {
    WCHAR s[256] = {};
    GetDlgItemTextW(d, id, s, 256);
    return s;
  }
  // Expected texts come from the same string module that the context carries, so the tests do not
  // depend on the wording. An ID that is not found gives an empty string.
  std::u16string String(UINT id) {
    WCHAR s[256] = {};
    LoadStringW(ctx_->hStringModule, id, s, 256);
    return s;
  }
  // Returns the value attached to each item, not its index. The order lists need this because
  // their values differ from their positions: index 1 in 2-up carries the value 4.
  static std::vector<LRESULT> ItemData(HWND d, int id) {
    std::vector<LRESULT> out;
    LRESULT n = SendDlgItemMessageW(d, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) out.push_back(SendDlgItemMessageW(d, id, CB_GETITEMDATA, WPARAM(i), 0));
    return out;
  }
  // Sends the dialog the message a vertical scroll bar would send, with the code in the low word
  // and the control's handle in LPARAM. The position in the high word is 0.
  static void Spin(HWND d, int id, int code) {
    SendMessageW(d, WM_VSCROLL, MAKEWPARAM(code, 0), LPARAM(GetDlgItem(d, id)));
  }
  static void Keep(HWND d, const std::string& name) {
    std::string dir = std::string(VRDX_SOURCE_DIR) + "/out/pictures/setup";
    std::filesystem::create_directories(dir);
    std::string error;
    EXPECT_TRUE(sheetshot::WritePng(sheetshot::RenderWindow(d), dir + "/" + name + ".png", &error)) << error;
  }
  // Reading also empties the record. A second call returns newer boxes alone, and the other kinds
  // of call recorded up to then are lost.
  std::vector<std::u16string> Boxes() {
    std::vector<std::u16string> out;
    for (const UserCall& c : TakeUserCalls())
      if (c.name == "MessageBoxW") out.push_back(c.text);
    return out;
  }
};

// With U.S. measure a stored 300 shows as 1.18 inch; typing 1.18 stores
// (118 x 2540 + 500) / 1000 = 300.
TEST_F(LayoutDialogTest, MarginInInchesRoundTrips) {
  ctx_->measureSystem = 1;
  Dm()->UDdwFinishingMode = 0;
  // A binding other than 1, which means none, is needed here: without one the margin edit is
  // disabled.
  Dm()->UDBandArea_Nup = 17;
  Dm()->UDBandWidth_Nup = 300;
  ASSERT_EQ(RunLayout([&](HWND d) {
              EXPECT_EQ(Text(d, IDC_MARGIN_EDIT), u"1.18");
              EXPECT_EQ(Text(d, IDC_MARGIN_UNIT), u"inch");
              UserType(GetDlgItem(d, IDC_MARGIN_EDIT), u"0.5");
              EXPECT_EQ(Dm()->UDBandWidth_Nup, 127);  // (50 x 2540 + 500) / 1000
              UserType(GetDlgItem(d, IDC_MARGIN_EDIT), u"1.18");
              // Typing changes the DEVMODE at once, before OK is clicked.
              EXPECT_EQ(Dm()->UDBandWidth_Nup, 300);
              UserClick(GetDlgItem(d, IDOK));
            }),
            IDOK);
  EXPECT_EQ(Dm()->UDBandWidth_Nup, 300);
  // OK has to leave the same margin in wBandWidth as in the normal layout's own field.
  EXPECT_EQ(Dm()->wBandWidth, 300);
}

// An untouched field keeps its stored value: 299 shows as 1.18 inch, and
// OK must not turn it into 300.
TEST_F(LayoutDialogTest, UntouchedMarginAndOverlapKeepTheirValues) {
  ctx_->measureSystem = 1;
  Dm()->UDdwFinishingMode = 0;
  Dm()->UDBandArea_Nup = 17;
  Dm()->UDBandWidth_Nup = 299;
  // 199 would show as 0.78 inch, and reading that back would give (78 x 2540 + 500) / 1000 = 198.
  // The value therefore survives only if OK does not convert it again.
  Dm()->UDOverlapWidth = 199;
  ASSERT_EQ(RunLayout([&](HWND d) {
              EXPECT_EQ(Text(d, IDC_MARGIN_EDIT), u"1.18");
              UserClick(GetDlgItem(d, IDOK));
            }),
            IDOK);
  EXPECT_EQ(Dm()->UDBandWidth_Nup, 299);
  EXPECT_EQ(Dm()->UDOverlapWidth, 199);
}

// The up-down at 30.0 mm wraps to 0, and down from 0 to 30.0.
TEST_F(LayoutDialogTest, MarginUpDownWraps) {
  Dm()->UDdwFinishingMode = 0;
  Dm()->UDBandArea_Nup = 17;
  Dm()->UDBandWidth_Nup = 300;
  RunLayout([&](HWND d) {
    EXPECT_EQ(Text(d, IDC_MARGIN_EDIT), u"30.0");
    EXPECT_EQ(Text(d, IDC_MARGIN_UNIT), u"mm");
    Spin(d, IDC_MARGIN_SPIN, SB_LINEUP);
    EXPECT_EQ(Text(d, IDC_MARGIN_EDIT), u"0.0");
    EXPECT_EQ(Dm()->UDBandWidth_Nup, 0);
    Spin(d, IDC_MARGIN_SPIN, SB_LINEDOWN);
    EXPECT_EQ(Text(d, IDC_MARGIN_EDIT), u"30.0");
    EXPECT_EQ(Dm()->UDBandWidth_Nup, 300);
    // Away from the ends a step is a tenth of a millimetre, so 300 becomes 299.
    Spin(d, IDC_MARGIN_SPIN, SB_LINEDOWN);
    EXPECT_EQ(Dm()->UDBandWidth_Nup, 299);
    UserClick(GetDlgItem(d, IDOK));
  });
  EXPECT_EQ(Dm()->UDBandWidth_Nup, 299);
}

TEST_F(LayoutDialogTest, UnreadableMarginShowsTheNumberErrorAndStaysOpen) {
  Dm()->UDdwFinishingMode = 0;
  Dm()->UDBandArea_Nup = 17;
  Dm()->UDBandWidth_Nup = 100;
  TakeUserCalls();
  RunLayout([&](HWND d) {
    UserType(GetDlgItem(d, IDC_MARGIN_EDIT), u"abc");
    // Queued before the click on OK, since the error box opens and is answered within that click.
    ScriptMessageBox(IDOK);
    UserClick(GetDlgItem(d, IDOK));
    EXPECT_TRUE(IsWindow(d));
    // After the refusal the focus is back in the field at fault. The dialog is still running, so
    // the scenario needs Cancel to end it.
    EXPECT_EQ(GetFocus(), GetDlgItem(d, IDC_MARGIN_EDIT));
    UserClick(GetDlgItem(d, IDCANCEL));
  });
  // "Number Error\n %s must lie between %s and %s." with 0.0 and 30.0 mm.
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"Number Error\n " + String(IDS_FIELD_MARGIN) +
                                                 u" must lie between 0.0 and 30.0."});
  EXPECT_EQ(Dm()->UDBandWidth_Nup, 100);
}

TEST_F(LayoutDialogTest, CancelRestoresNupChoiceOrderAndBinding) {
  Dm()->UDdwFinishingMode = 0;
  // UDmultipage is the index in the N-up list, while dwNupPages is the page count: index 2 is 4
  // pages and index 3 is 6.
  Dm()->UDmultipage = 2;
  Dm()->dwNupPages = 4;
  Dm()->dwNupColumns = Dm()->dwNupRows = 2;
  Dm()->dwNupOrder = 0x10001;
  Dm()->UDBandArea_Nup = Dm()->wBandArea = 17;
  Dm()->UDBandWidth_Nup = Dm()->wBandWidth = 100;
  // A copy by value, taken before the dialog opens, because the dialog edits the live DEVMODE
  // while it is up.
  const DriverDevmode before = *Dm();
  ASSERT_EQ(RunLayout([&](HWND d) {
              UserSelect(GetDlgItem(d, IDC_NUP_LIST), 3);  // 6 pages
              EXPECT_EQ(Dm()->UDmultipage, 3);
              EXPECT_EQ(Dm()->dwNupPages, 6);
              UserSelect(GetDlgItem(d, IDC_ORDER_PORTRAIT), 2);  // value 4
              // The low word of dwNupOrder is the portrait order and the high word the landscape
              // order. Each list has to leave the other half alone: 0x10001 becomes 0x10004 and
              // then 0x80004.
              EXPECT_EQ(Dm()->dwNupOrder, 0x10004u);
              UserSelect(GetDlgItem(d, IDC_ORDER_LANDSCAPE), 3);  // value 8
              EXPECT_EQ(Dm()->dwNupOrder, 0x80004u);
              UserSelect(GetDlgItem(d, IDC_BINDING_LIST), 0);  // none
              EXPECT_EQ(Dm()->UDBandArea_Nup, 1);
              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_MARGIN_EDIT)));
              UserClick(GetDlgItem(d, IDCANCEL));
            }),
            IDCANCEL);
  // The first 200 private bytes and the six binding words are as before.
  const BYTE* was = reinterpret_cast<const BYTE*>(&before);
  const BYTE* now = reinterpret_cast<const BYTE*>(Dm());
  // The private part starts after the 220 bytes of the public DEVMODEW. Comparing raw bytes also
  // catches changes to fields this test does not name; the checks by name below show which value
  // was lost.
  EXPECT_EQ(std::memcmp(was + 220, now + 220, 200), 0);
  EXPECT_EQ(std::memcmp(was + 890, now + 890, 12), 0);
  EXPECT_EQ(Dm()->UDmultipage, 2);
  EXPECT_EQ(Dm()->dwNupOrder, 0x10001u);
  EXPECT_EQ(Dm()->UDBandArea_Nup, 17);
}

// In 2-up the portrait order offers {1, 4} and the landscape order one
// item, disabled.
TEST_F(LayoutDialogTest, TwoUpOrderLists) {
  Dm()->UDdwFinishingMode = 0;
  Dm()->UDmultipage = 1;
  // Portrait order 1 with landscape order 2, the one value that the landscape list still offers in
  // 2-up.
  Dm()->dwNupOrder = 0x20001;
  RunLayout([&](HWND d) {
    // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(ItemData(d, IDC_ORDER_PORTRAIT), (std::vector<LRESULT>{1, 4}));
    EXPECT_EQ(ItemData(d, IDC_ORDER_LANDSCAPE), std::vector<LRESULT>{2});
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_ORDER_LANDSCAPE)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_ORDER_PORTRAIT)));
    UserSelect(GetDlgItem(d, IDC_NUP_LIST), 0);  // one page: no order, no border
    EXPECT_FALSE(Shown(GetDlgItem(d, IDC_ORDER_PORTRAIT)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_BORDER_LIST)));
    UserClick(GetDlgItem(d, IDCANCEL));
  });
}

// Each face writes its own fields.
TEST_F(LayoutDialogTest, BookletFaceWritesItsFields) {
  Dm()->UDdwFinishingMode = 1;
  // 0 means no binding on this face, so the margin starts disabled. The click on the binding box
  // turns it into 16 and enables the edit, which is why the margin is typed after that click.
  Dm()->UDBandArea_BookLet = 0;
  Dm()->UDBandWidth_BookLet = 50;
  Dm()->dwLayoutFlags = 0;
  Dm()->UDdwSignature = -1;
  ASSERT_EQ(RunLayout([&](HWND d) {
              EXPECT_EQ(Text(d, 0 + IDC_NUP_BINDING_LABEL), u"");
              EXPECT_FALSE(Shown(GetDlgItem(d, IDC_NUP_LIST)));
              EXPECT_TRUE(Shown(GetDlgItem(d, IDC_SIGNATURE_LIST)));
              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_MARGIN_EDIT)));
              UserClick(GetDlgItem(d, IDC_BOOKLET_BINDING));
              EXPECT_EQ(Dm()->UDBandArea_BookLet, 16);
              // The face's own field and the common wBandArea have to change together.
              EXPECT_EQ(Dm()->wBandArea, 16);
              EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_MARGIN_EDIT)));
              UserType(GetDlgItem(d, IDC_MARGIN_EDIT), u"12.5");
              UserClick(GetDlgItem(d, IDC_BOOKLET_RIGHT_TO_LEFT));
              UserClick(GetDlgItem(d, IDC_BOOKLET_2UP));
              // A stored signature of -1 shows as string 4905. Choosing the item at index 2 then
              // stores 2.
              EXPECT_EQ(Text(d, IDC_SIGNATURE_LIST), String(4905));
              UserSelect(GetDlgItem(d, IDC_SIGNATURE_LIST), 2);
              UserClick(GetDlgItem(d, IDOK));
            }),
            IDOK);
  EXPECT_EQ(Dm()->UDBandWidth_BookLet, 125);
  // The flags started at 0, so the two clicks on right-to-left and 2-up together account for 0x22.
  EXPECT_EQ(Dm()->dwLayoutFlags, 0x22u);
  EXPECT_EQ(Dm()->UDdwSignature, 2);
}

TEST_F(LayoutDialogTest, PosterFaceWritesItsFields) {
  Dm()->UDdwFinishingMode = 2;
  Dm()->UDEnlarge = 0;
  Dm()->dwPosterFlags = 0;
  Dm()->UDOverlapWidth = 50;
  TakeUserCalls();
  // The colour is queued now and used up later, when the click on the colour button opens the
  // colour dialog.
  ScriptChooseColor(true, RGB(10, 20, 30));
  ASSERT_EQ(RunLayout([&](HWND d) {
              EXPECT_FALSE(Shown(GetDlgItem(d, IDC_MARGIN_EDIT)));
              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_POSTER_CUSTOM)));
              // Item 0 does not come first because UDEnlarge already starts at 0, and choosing it
              // then would prove nothing. Items 0 to 2 stand for 2, 4 and 9 sheets. Item 3 is the
              // custom poster: it has no fixed count, so -1 is stored and the custom button
              // becomes available.
              struct Step {
                int item;
                LONG sheets;
              } steps[] = {{1, 4}, {2, 9}, {0, 2}, {3, -1}};
              for (const Step& s : steps) {
                UserSelect(GetDlgItem(d, IDC_POSTER_LIST), s.item);
                EXPECT_EQ(Dm()->UDEnlarge, s.item);
                EXPECT_EQ(Dm()->dwPosterPages, s.sheets);
              }
              EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_POSTER_CUSTOM)));
              // The colour button follows the registration marks: it is disabled until they are
              // switched on.
              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_MARK_COLOR)));
              UserClick(GetDlgItem(d, IDC_REGISTRATION_MARKS));
              EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_MARK_COLOR)));
              UserClick(GetDlgItem(d, IDC_MARK_COLOR));
              UserClick(GetDlgItem(d, IDC_OVERLAP));
              UserType(GetDlgItem(d, IDC_OVERLAP_EDIT), u"25.0");
              EXPECT_EQ(Dm()->UDOverlapWidth, 200);  // cut to the highest while typing
              ScriptMessageBox(IDOK);
              UserClick(GetDlgItem(d, IDOK));  // but OK refuses the text
              EXPECT_TRUE(IsWindow(d));
              // A value within the range lets the second OK through: 12.5 mm is stored as 125.
              UserType(GetDlgItem(d, IDC_OVERLAP_EDIT), u"12.5");
              UserClick(GetDlgItem(d, IDOK));
            }),
            IDOK);
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"Number Error\n " + String(IDS_FIELD_OVERLAP) +
                                                 u" must lie between 0.0 and 20.0."});
  // Both bits come from the clicks on the marks and the overlap, as the flags started at 0.
  EXPECT_EQ(Dm()->dwPosterFlags, 0xCu);
  EXPECT_EQ(Dm()->UDdwRegistColor, DWORD(RGB(10, 20, 30)));
  EXPECT_EQ(Dm()->UDOverlapWidth, 125);
}

// A booklet on a printer that takes raw data only opens as normal layout.
TEST_F(LayoutDialogTest, BookletOnARawOnlyPrinterOpensAsNormalLayout) {
  DWORD needed = 0;
  // The first call has no buffer and merely reports the size needed; the second one fills the
  // buffer.
  GetPrinterW(printer_, 2, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterW(printer_, 2, buf.data(), needed, &needed));
  // SetPrinterW at level 2 writes the whole structure, so the current one is read first and the
  // raw-only bit is added to its attributes.
  reinterpret_cast<PRINTER_INFO_2W*>(buf.data())->Attributes |= PRINTER_ATTRIBUTE_RAW_ONLY;
  ASSERT_TRUE(SetPrinterW(printer_, 2, buf.data(), 0));
  Dm()->UDdwFinishingMode = 1;
  RunLayout([&](HWND d) {
    // The mode has already changed when the scenario starts, before any control is touched, so
    // opening the dialog is what changes it.
    EXPECT_EQ(Dm()->UDdwFinishingMode, 0);
    EXPECT_TRUE(Shown(GetDlgItem(d, IDC_NUP_LIST)));
    EXPECT_FALSE(Shown(GetDlgItem(d, IDC_SIGNATURE_LIST)));
    WCHAR title[64] = {};
    GetWindowTextW(d, title, 64);
    EXPECT_EQ(std::u16string(title), String(4600));
    UserClick(GetDlgItem(d, IDCANCEL));
  });
}

TEST_F(LayoutDialogTest, PosterDialogCancelPutsBackItsThreeValues) {
  Dm()->UDCstmX = 2;
  Dm()->UDCstmY = 3;
  // While bit 0x1 is set the direction buttons are disabled. Clicking auto clears it, and
  // direction 1 then sets 0x2. Bit 0x8 is not edited here and has to stay, so 0x9 becomes 0xA.
  Dm()->dwPosterFlags = 0x1 | 0x8;
  ASSERT_EQ(Run(IDD_POSTER, PosterDlgProc,
                [&](HWND d) {
                  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_POSTER_DIRECTION_1)));
                  UserClick(GetDlgItem(d, IDC_POSTER_AUTO));
                  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_POSTER_DIRECTION_1)));
                  UserClick(GetDlgItem(d, IDC_POSTER_DIRECTION_1));
                  // The lists count from one: index 3 stores 4 and index 0 stores 1.
                  UserSelect(GetDlgItem(d, IDC_POSTER_COLUMNS), 3);
                  UserSelect(GetDlgItem(d, IDC_POSTER_ROWS), 0);
                  EXPECT_EQ(Dm()->UDCstmX, 4);
                  EXPECT_EQ(Dm()->UDCstmY, 1);
                  EXPECT_EQ(Dm()->dwPosterFlags, 0x2u | 0x8u);
                  UserClick(GetDlgItem(d, IDCANCEL));
                }),
            IDCANCEL);
  EXPECT_EQ(Dm()->UDCstmX, 2);
  EXPECT_EQ(Dm()->UDCstmY, 3);
  EXPECT_EQ(Dm()->dwPosterFlags, 0x9u);
  // The second run shows the contrast: a change followed by OK stays.
  ASSERT_EQ(Run(IDD_POSTER, PosterDlgProc,
                [&](HWND d) {
                  UserSelect(GetDlgItem(d, IDC_POSTER_COLUMNS), 0);
                  UserClick(GetDlgItem(d, IDOK));
                }),
            IDOK);
  EXPECT_EQ(Dm()->UDCstmX, 1);
}

TEST_F(LayoutDialogTest, PicturesOfTheFaces) {
  struct Face {
    LONG mode;
    const char* name;
  } faces[] = {{0, "layout_nup"}, {1, "layout_booklet"}, {2, "layout_poster"}};
  Dm()->DeviceOption |= 0x8;
  Dm()->UDmultipage = 2;
  Dm()->dwNupPages = 4;
  Dm()->dwNupColumns = Dm()->dwNupRows = 2;
  Dm()->dwNupOrder = 0x10001;
  Dm()->UDdwPageBorder = 1;
  Dm()->UDBandArea_Nup = 17;
  // Each face shows its own controls and a preview of its own.
  std::vector<std::vector<COLORREF>> previews;
  for (const Face& f : faces) {
    // Set anew for each round, because the mode decides which face the dialog opens with.
    Dm()->UDdwFinishingMode = f.mode;
    RunLayout([&](HWND d) {
      const sheetshot::Picture picture = sheetshot::RenderWindow(d);
      // CheckPicture returns its complaints as text, so an empty list means that it found none.
      EXPECT_EQ(sheetshot::CheckPicture(d, picture), std::vector<std::string>{}) << f.name;
      // Just the preview's own area is cut out. Whole windows would differ by their controls alone
      // and prove nothing about the previews.
      previews.push_back(pagestest::AreaOf(picture, d, GetDlgItem(d, IDC_LAYOUT_PREVIEW)));
      Keep(d, f.name);
      UserClick(GetDlgItem(d, IDCANCEL));
    });
  }
  // An ASSERT, because the lines below index the vector and must not run if a face failed to open.
  ASSERT_EQ(previews.size(), 3u);
  EXPECT_NE(previews[0], previews[1]);
  EXPECT_NE(previews[1], previews[2]);
  EXPECT_NE(previews[0], previews[2]);
  Dm()->UDCstmX = 3;
  Dm()->UDCstmY = 2;
  Run(IDD_POSTER, PosterDlgProc, [&](HWND d) {
    EXPECT_EQ(sheetshot::CheckPicture(d, sheetshot::RenderWindow(d)), std::vector<std::string>{});
    Keep(d, "poster_dialog");
    UserClick(GetDlgItem(d, IDCANCEL));
  });
}

}  // namespace
}  // namespace settingstest
