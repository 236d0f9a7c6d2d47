// The setup page: the N-up grid with the wide-paper swap, the binding
// remap after duplex and paper changes, the printer picture's option code,
// the cover label and the staple/punch list; and the page opened on the
// fixture model and driven as a user would: the DEVMODE fields each list
// writes, the layout list by item data, the duplex list under punching,
// monochrome, the region click, a refused booklet, a read-only sheet, the
// link, and pictures of the page.
#include "ui_pages/setup_page.h"

#include <cstring>
#include <filesystem>
#include <functional>

#include "driverdata/model_lookups.h"
#include "picture_probe.h"
#include "platform/internal/user_host.h"
#include "settings_fixture.h"
#include "sheetshot/sheetshot.h"
#include "ui_pages/binding_list.h"
#include "ui_pages/control_classes.h"
#include "ui_pages/dialog_helpers.h"
#include "ui_pages/layout_dialog.h"
#include "ui_pages/mem_bitmap.h"
#include "ui_pages/pages.h"
#include "ui_pages/paper_lists.h"
#include "ui_pages/region_select.h"
#include "ui_pages/saved_settings.h"
#include "ui_pages/setting_groups.h"

namespace settingstest {
namespace {

// The control's own visibility (its host window is never shown).
bool Shown(HWND h) {
  return h && (GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE) != 0;
}

using namespace plat::user;
using settings::GetI16;

// ---- Rules of the page ----------------------------------------------------------

DriverDevmode Paper(int id, int width, int length) {
  DriverDevmode dm{};
  dm.dm.dmPaperSize = SHORT(id);
  dm.dm.dmPaperWidth = SHORT(width);
  dm.dm.dmPaperLength = SHORT(length);
  return dm;
}

TEST(NupGridTest, ChoicesAndTheWidePaperSwap) {
  struct Case {
    const char* name;
    int paper, width, length, choice;
    LONG pages, rows, columns;  // rows at offset 228, columns at 232
  } cases[] = {
      {"A4 one page", 9, 2100, 2970, 0, 1, 1, 1},
      {"A4 2-up", 9, 2100, 2970, 1, 2, 1, 2},
      {"A4 4-up", 9, 2100, 2970, 2, 4, 2, 2},
      {"A4 6-up", 9, 2100, 2970, 3, 6, 2, 3},
      {"A4 8-up", 9, 2100, 2970, 4, 8, 2, 4},
      {"A4 9-up", 9, 2100, 2970, 5, 9, 3, 3},
      {"A4 16-up", 9, 2100, 2970, 6, 16, 4, 4},
      {"unknown choice", 9, 2100, 2970, 7, 1, 1, 1},
      {"wide custom 6-up", 256, 2970, 2100, 3, 6, 3, 2},
      {"wide user paper 8-up", 400, 3000, 1000, 4, 8, 4, 2},
      {"upright custom 6-up", 256, 2100, 2970, 3, 6, 2, 3},
      {"paper 69 is wide", 69, 1000, 1480, 1, 2, 2, 1},
      {"a wide model paper is not swapped", 8, 4200, 2970, 1, 2, 1, 2},
  };
  for (const Case& c : cases) {
    DriverDevmode dm = Paper(c.paper, c.width, c.length);
    SetNupGrid(&dm, c.choice);
    EXPECT_EQ(dm.dwNupPages, c.pages) << c.name;
    EXPECT_EQ(dm.dwNupColumns, c.rows) << c.name;
    EXPECT_EQ(dm.dwNupRows, c.columns) << c.name;
  }
}

TEST(NupGridTest, PaperChangeReshapesOnlyTheNonSquareGrids) {
  struct Case {
    int choice;
    LONG rows, columns;
  } cases[] = {{1, 2, 1}, {2, 2, 2}, {3, 3, 2}, {4, 4, 2}, {5, 3, 3}, {6, 4, 4}};
  for (const Case& c : cases) {
    DriverDevmode dm = Paper(9, 2100, 2970);
    dm.UDmultipage = c.choice;
    SetNupGrid(&dm, c.choice);
    dm.dm.dmPaperSize = 256;
    dm.dm.dmPaperWidth = 2970;
    dm.dm.dmPaperLength = 2100;
    ReshapeNupGrid(&dm);
    EXPECT_EQ(dm.dwNupColumns, c.rows) << c.choice;
    EXPECT_EQ(dm.dwNupRows, c.columns) << c.choice;
  }
}

TEST(BindingRemapTest, DuplexTurnsTheBindingToTheEdgeItBinds) {
  struct Case {
    const char* name;
    bool wide;
    int duplex;
    SHORT before, after;
  } cases[] = {
      {"upright, long edge: top to left", false, 2, 18, 17},
      {"upright, long edge: bottom to left", false, 2, 20, 17},
      {"upright, long edge: left stays", false, 2, 17, 17},
      {"upright, short edge: left to top", false, 3, 17, 18},
      {"upright, short edge: right to top", false, 3, 19, 18},
      {"upright, short edge: bottom stays", false, 3, 20, 20},
      {"wide, long edge: left to top", true, 2, 17, 18},
      {"wide, long edge: right to top", true, 2, 19, 18},
      {"wide, short edge: top to left", true, 3, 18, 17},
      {"wide, short edge: bottom to left", true, 3, 20, 17},
      {"simplex leaves it", false, 1, 18, 18},
      {"no binding stays none", false, 2, 0, 0},
  };
  for (const Case& c : cases) {
    DriverDevmode dm = c.wide ? Paper(256, 2970, 2100) : Paper(9, 2100, 2970);
    dm.dm.dmDuplex = SHORT(c.duplex);
    dm.wBandArea = c.before;
    dm.UDBandArea_Nup = c.before;
    dm.UDBandArea_BookLet = 16;
    AdjustBindingForDuplex(&dm);
    EXPECT_EQ(dm.wBandArea, c.after) << c.name;
    EXPECT_EQ(dm.UDBandArea_Nup, c.after) << c.name;
    EXPECT_EQ(dm.UDBandArea_BookLet, 16) << c.name;
  }
}

// The feeder bit (0x100) never reaches the option code; the second manual
// outline (8) only for the manual sources without a fitted feeder.
TEST(SourcePictureCodeTest, OptionTraysAndTheManualOutline) {
  struct Case {
    WORD sourceOption;
    SHORT source;
    int code;
  } cases[] = {
      {0x0002, 7, 2},   {0x0102, 7, 2}, {0x0000, 4, 8},   {0x0001, 257, 9},
      {0x0101, 257, 1}, {0x0100, 4, 0}, {0x0002, 259, 2},
  };
  for (const Case& c : cases) {
    DriverDevmode dm{};
    dm.SourceOption = c.sourceOption;
    dm.dm.dmDefaultSource = c.source;
    EXPECT_EQ(SourcePictureCode(&dm), c.code) << std::hex << c.sourceOption << " " << std::dec << c.source;
  }
}

TEST(CoverLabelTest, SourceNames) {
  PropertySheetContext ctx{};
  struct Case {
    bool duplex;
    int source;
    UINT id;
  } cases[] = {{true, 1, 206},     {false, 1, 2103},   {false, 4, 2108},   {false, 257, 2108},
               {false, 258, 2108}, {false, 259, 2104}, {false, 260, 2107}, {false, 261, 2110},
               {false, 262, 2111}, {false, 512, 9800}, {false, 519, 9807}, {false, 520, 2112},
               {false, 7, 2112}};
  for (const Case& c : cases) {
    ctx.modelCaps.dwCapabilities = c.duplex ? CAP_DUPLEX : 0;
    EXPECT_EQ(CoverSourceStringId(&ctx, c.source), c.id) << c.source;
  }
}

// ---- The page --------------------------------------------------------------------

class SetupPageTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    if (HasFatalFailure()) return;
    ctx_->canModify = TRUE;
    ASSERT_TRUE(RegisterControlClasses(nullptr));
    // The user papers of the fixture's settings file are not this page's
    // business; start without any.
    ClearSection(u"UserDefPaper");
    ReloadUserPaperList();
  }
  void TearDown() override {
    if (dlg_) DestroyWindow(dlg_);
    if (parent_) DestroyWindow(parent_);
    TakeUserCalls();
    SettingsTest::TearDown();
  }
  void Open() {
    HRSRC r = FindResourceW(ctx_->hDialogModule, MAKEINTRESOURCEW(IDD_SETUP_PAGE), RT_DIALOG);
    ASSERT_NE(r, nullptr);
    auto* t = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(ctx_->hDialogModule, r)));
    page_.lParam = LPARAM(ctx_);
    parent_ = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 520, 480, nullptr, nullptr,
                              nullptr, nullptr);
    dlg_ = CreateDialogIndirectParamW(nullptr, t, parent_, SetupDlgProc, LPARAM(&page_));
    ASSERT_NE(dlg_, nullptr);
    ShowWindow(dlg_, SW_SHOW);
    SendMessageW(dlg_, WM_CHILDACTIVATE, 0, 0);
  }
  HWND Item(int id) { return GetDlgItem(dlg_, id); }
  std::vector<LRESULT> ItemData(int id) {
    std::vector<LRESULT> out;
    LRESULT n = SendMessageW(Item(id), CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) out.push_back(SendMessageW(Item(id), CB_GETITEMDATA, WPARAM(i), 0));
    return out;
  }
  LRESULT Selection(int id) { return SendMessageW(Item(id), CB_GETCURSEL, 0, 0); }
  int PositionOf(int id, LRESULT data) {
    std::vector<LRESULT> d = ItemData(id);
    for (size_t i = 0; i < d.size(); ++i)
      if (d[i] == data) return int(i);
    return -1;
  }
  void SelectData(int id, LRESULT data) {
    int pos = PositionOf(id, data);
    ASSERT_GE(pos, 0) << id << " has no item " << data;
    UserSelect(Item(id), pos);
  }
  std::u16string Text(int id) {
    WCHAR s[256] = {};
    GetWindowTextW(Item(id), s, 256);
    return s;
  }
  std::u16string String(UINT id) {
    WCHAR s[256] = {};
    LoadStringW(ctx_->hStringModule, id, s, 256);
    return s;
  }
  std::u16string CapFile() const { return DriverFile(u"zbtest.cap"); }
  void KeepPicture(const std::string& name) {
    std::string dir = std::string(VRDX_SOURCE_DIR) + "/out/pictures/setup";
    std::filesystem::create_directories(dir);
    std::string error;
    EXPECT_TRUE(sheetshot::WritePng(sheetshot::RenderWindow(dlg_), dir + "/" + name + ".png", &error))
        << error;
  }

  PROPSHEETPAGEW page_{};
  HWND dlg_ = nullptr;
  HWND parent_ = nullptr;
};

// The layout list carries item data 0..8 and is selected by it: without a
// duplex unit the booklet item is missing and 6-up sits at position 4, not 5.
TEST_F(SetupPageTest, LayoutListIsSelectedByItemData) {
  struct Case {
    const char* name;
    WORD deviceOption;
    LONG mode, multipage;
    std::vector<LRESULT> items;
    LRESULT selected;
  } cases[] = {
      {"duplex unit, 6-up", 0x8, 0, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 5},
      {"no duplex unit, 6-up", 0x0, 0, 3, {0, 2, 3, 4, 5, 6, 7, 8}, 4},
      {"no duplex unit, poster", 0x0, 2, 0, {0, 2, 3, 4, 5, 6, 7, 8}, 1},
      {"duplex unit, booklet", 0x8, 1, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 1},
      {"normal", 0x8, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 0},
  };
  Open();
  for (const Case& c : cases) {
    Dm()->DeviceOption = c.deviceOption;
    Dm()->UDdwFinishingMode = c.mode;
    Dm()->UDmultipage = c.multipage;
    FillLayoutList(dlg_, ctx_);
    EXPECT_EQ(ItemData(IDC_LAYOUT_LIST), c.items) << c.name;
    EXPECT_EQ(Selection(IDC_LAYOUT_LIST), c.selected) << c.name;
  }
}

TEST_F(SetupPageTest, LayoutChoicesWriteTheirFields) {
  struct Case {
    LRESULT item;
    LONG mode, multipage, pages, rows, columns;
  } cases[] = {
      {3, 0, 1, 2, 1, 2}, {5, 0, 3, 6, 2, 3}, {8, 0, 6, 16, 4, 4}, {0, 0, 0, 1, 1, 1}, {2, 2, 0, 1, 1, 1},
  };
  Dm()->DeviceOption |= 0x8;
  Open();
  for (const Case& c : cases) {
    SelectData(IDC_LAYOUT_LIST, c.item);
    EXPECT_EQ(Dm()->UDdwFinishingMode, c.mode) << c.item;
    EXPECT_EQ(Dm()->UDmultipage, c.multipage) << c.item;
    if (c.mode == 0) {
      EXPECT_EQ(Dm()->dwNupPages, c.pages) << c.item;
      EXPECT_EQ(Dm()->dwNupColumns, c.rows) << c.item;
      EXPECT_EQ(Dm()->dwNupRows, c.columns) << c.item;
    }
    EXPECT_EQ(Selection(IDC_LAYOUT_LIST), PositionOf(IDC_LAYOUT_LIST, c.item)) << c.item;
  }
  // The poster hides the duplex group.
  EXPECT_FALSE(Shown(Item(IDC_DUPLEX_LIST)));
}

// Choosing 6-up on a custom paper wider than long stores 3 rows and 2
// columns; A4 from the paper list brings back 2 rows and 3 columns.
TEST_F(SetupPageTest, SixUpFollowsThePaperShape) {
  ASSERT_GE(RowOf(9), 0);
  Dm()->DeviceOption |= 0x8;
  Dm()->dm.dmPaperSize = 256;
  Dm()->wCustomWidth = Dm()->dm.dmPaperWidth = 2970;
  Dm()->wCustomLength = Dm()->dm.dmPaperLength = 2100;
  Open();
  SelectData(IDC_LAYOUT_LIST, 5);
  EXPECT_EQ(Dm()->dwNupColumns, 3);
  EXPECT_EQ(Dm()->dwNupRows, 2);
  SelectData(IDC_PAPER_SIZE_LIST, 9);
  EXPECT_EQ(Dm()->dm.dmPaperSize, 9);
  EXPECT_EQ(Dm()->dm.dmPaperWidth, 2100);
  EXPECT_EQ(Dm()->dm.dmPaperLength, 2970);
  EXPECT_EQ(Dm()->dm.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), 0u);
  EXPECT_EQ(Dm()->dwNupColumns, 2);
  EXPECT_EQ(Dm()->dwNupRows, 3);
}

// A cancelled custom size leaves the paper as it was; OK takes the size.
TEST_F(SetupPageTest, CustomPaperTakesTheSizeOfTheDialog) {
  ASSERT_GE(RowOf(256), 0);
  Dm()->dm.dmPaperSize = 9;
  Open();
  ScriptDialog(nullptr, [](HWND d) { UserClick(GetDlgItem(d, IDCANCEL)); });
  SelectData(IDC_PAPER_SIZE_LIST, 256);
  EXPECT_EQ(Dm()->dm.dmPaperSize, 9);
  EXPECT_EQ(ItemData(IDC_PAPER_SIZE_LIST)[size_t(Selection(IDC_PAPER_SIZE_LIST))], 9);
  ScriptDialog(nullptr, [](HWND d) {
    UserClick(GetDlgItem(d, 1931));  // millimetres
    UserType(GetDlgItem(d, 1911), u"150.0");
    UserType(GetDlgItem(d, 1913), u"200.0");
    UserClick(GetDlgItem(d, IDOK));
  });
  SelectData(IDC_PAPER_SIZE_LIST, 256);
  EXPECT_EQ(Dm()->dm.dmPaperSize, 256);
  EXPECT_EQ(Dm()->wCustomWidth, 1500);
  EXPECT_EQ(Dm()->wCustomLength, 2000);
  EXPECT_EQ(Dm()->dm.dmPaperWidth, 1500);
  EXPECT_EQ(Dm()->dm.dmPaperLength, 2000);
  EXPECT_EQ(Dm()->dm.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), DWORD(DM_PAPERWIDTH | DM_PAPERLENGTH));
}

// A left-group punch removes short-edge duplex, a top-group punch the long
// edge; choosing long edge turns a top binding to the left and shows
// picture 121.
TEST_F(SetupPageTest, DuplexListUnderPunchingAndItsChoice) {
  ctx_->modelCaps.dwCapabilities |= CAP_DUPLEX;
  Dm()->DeviceOption |= 0x8;
  struct Case {
    DWORD punch;
    std::vector<LRESULT> items;
  } cases[] = {{0, {1, 2, 3}}, {0x10000, {1, 2}}, {0x20000, {1, 3}}, {0x30000, {1, 2}}};
  Open();
  for (const Case& c : cases) {
    Dm()->dwFinishing = c.punch;
    FillDuplexList(dlg_, ctx_);
    EXPECT_EQ(ItemData(IDC_DUPLEX_LIST), c.items) << std::hex << c.punch;
  }
  Dm()->dwFinishing = 0;
  Dm()->dm.dmDuplex = 1;
  Dm()->wBandArea = Dm()->UDBandArea_Nup = 18;
  RefreshSetupPage(dlg_, ctx_, FALSE);
  ASSERT_TRUE(Shown(Item(IDC_DUPLEX_LIST)));
  ASSERT_TRUE(IsWindowEnabled(Item(IDC_DUPLEX_LIST)));
  SelectData(IDC_DUPLEX_LIST, 2);
  EXPECT_EQ(Dm()->dm.dmDuplex, 2);
  EXPECT_EQ(Dm()->wBandArea, 17);
  EXPECT_EQ(Dm()->UDBandArea_Nup, 17);
  EXPECT_EQ(SendMessageW(Item(IDC_DUPLEX_PICTURE), MBM_GETBITMAPID, 0, 0), 121);
}

TEST_F(SetupPageTest, MonochromeRestoresTheLastColourMode) {
  Dm()->UDMonoStupDlg = 1;
  Dm()->wColorMode = 1;
  Dm()->dm.dmColor = DMCOLOR_COLOR;
  Dm()->wColorSelect = 3;
  Dm()->wColorSelectEffective = 3;
  Open();
  ASSERT_TRUE(Shown(Item(IDC_MONOCHROME)));
  EXPECT_EQ(IsDlgButtonChecked(dlg_, IDC_MONOCHROME), BST_UNCHECKED);
  UserClick(Item(IDC_MONOCHROME));
  EXPECT_EQ(Dm()->dm.dmColor, DMCOLOR_MONOCHROME);
  EXPECT_EQ(Dm()->wColorMode, 0);
  EXPECT_EQ(Dm()->wColorSelect, 0);
  EXPECT_EQ(IsDlgButtonChecked(dlg_, IDC_MONOCHROME), BST_CHECKED);
  UserClick(Item(IDC_MONOCHROME));
  EXPECT_EQ(Dm()->dm.dmColor, DMCOLOR_COLOR);
  EXPECT_EQ(Dm()->wColorMode, 1);
  EXPECT_EQ(Dm()->wColorSelect, 3);
  // Models without the switch hide it.
  Dm()->UDMonoStupDlg = 0;
  RefreshSetupPage(dlg_, ctx_, FALSE);
  EXPECT_FALSE(Shown(Item(IDC_MONOCHROME)));
}

// A click on the printer picture chooses that list position's source and
// puts the focus on the source list; a source the conflict check refuses
// (Letter from the manual feed on this model) is taken back.
TEST_F(SetupPageTest, RegionClickChoosesTheSource) {
  Dm()->dm.dmPaperSize = 1;
  Dm()->dm.dmDefaultSource = 7;
  Open();
  // Automatic, manual feed, tray 1, then the paper types.
  std::vector<LRESULT> rows = ItemData(IDC_SOURCE_LIST);
  ASSERT_GE(rows.size(), 3u);
  ASSERT_EQ(GetSourceIdAt(&ctx_->modelCaps, int(rows[1])), 4);
  ASSERT_EQ(GetSourceIdAt(&ctx_->modelCaps, int(rows[2])), 1);
  ScriptDialog(nullptr, [](HWND conflict) { UserClick(GetDlgItem(conflict, IDCANCEL)); });
  SendMessageW(dlg_, WM_COMMAND, WPARAM(IDC_SOURCE_REGIONS), LPARAM(1));
  EXPECT_EQ(Dm()->dm.dmDefaultSource, 7);
  EXPECT_EQ(Selection(IDC_SOURCE_LIST), 0);
  SendMessageW(dlg_, WM_COMMAND, WPARAM(IDC_SOURCE_REGIONS), LPARAM(2));
  EXPECT_EQ(Dm()->dm.dmDefaultSource, 1);
  EXPECT_EQ(Selection(IDC_SOURCE_LIST), 2);
  EXPECT_EQ(GetFocus(), Item(IDC_SOURCE_LIST));
  auto* st = static_cast<RegionControlState*>(LockControlState(Item(IDC_SOURCE_REGIONS)));
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(st->selection, 3);  // 1-based: list position 2
  UnlockControlState(Item(IDC_SOURCE_REGIONS));
}

TEST_F(SetupPageTest, MediaChoiceWritesTheMediaId) {
  Open();
  std::vector<LRESULT> items = ItemData(IDC_MEDIA_LIST);
  ASSERT_GE(items.size(), 2u);
  UserSelect(Item(IDC_MEDIA_LIST), 1);
  EXPECT_EQ(Dm()->wMediaType, GetMediaTypeIdAt(&ctx_->modelCaps, ctx_->pMediaIndexList[items[1]]));
}

// A printer that takes raw data only cannot spool a booklet: the warning,
// and the previous layout stays.
TEST_F(SetupPageTest, BookletIsRefusedOnARawOnlyPrinter) {
  DWORD needed = 0;
  GetPrinterW(printer_, 2, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterW(printer_, 2, buf.data(), needed, &needed));
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
  info->Attributes |= PRINTER_ATTRIBUTE_RAW_ONLY;
  ASSERT_TRUE(SetPrinterW(printer_, 2, buf.data(), 0));
  Dm()->DeviceOption |= 0x8;
  Dm()->UDdwFinishingMode = 0;
  Dm()->UDmultipage = 2;
  Open();
  TakeUserCalls();
  ScriptMessageBox(IDOK);
  SelectData(IDC_LAYOUT_LIST, 1);
  EXPECT_EQ(Dm()->UDdwFinishingMode, 0);
  EXPECT_EQ(Dm()->UDmultipage, 2);
  EXPECT_EQ(Selection(IDC_LAYOUT_LIST), PositionOf(IDC_LAYOUT_LIST, 4));
  std::vector<std::u16string> boxes;
  for (const UserCall& c : TakeUserCalls())
    if (c.name == "MessageBoxW") boxes.push_back(c.text);
  EXPECT_EQ(boxes, std::vector<std::u16string>{String(IDS_NO_SPOOLING_LAYOUT)});
}

TEST_F(SetupPageTest, ReadOnlySheetShowsEveryControlDisabled) {
  ctx_->canModify = FALSE;
  Open();
  for (int id : {112, 114, 116, 117, 121, 122, 141, 142, 143, 150, 30, 60, 20}) {
    EXPECT_TRUE(Shown(Item(id))) << id;
    EXPECT_FALSE(IsWindowEnabled(Item(id))) << id;
  }
  EXPECT_GT(SendMessageW(Item(IDC_PAPER_SIZE_LIST), CB_GETCOUNT, 0, 0), 0);
  EXPECT_GE(Selection(IDC_PAPER_SIZE_LIST), 0);
}

TEST_F(SetupPageTest, CoverLabelNamesTheCoverSource) {
  Dm()->UDCoverPrint = 1;
  Dm()->wCoverSource = 259;
  Open();
  EXPECT_EQ(Text(IDC_COVER_LABEL), String(4400) + u" : " + String(2104));
  Dm()->UDCoverPrint = 0;
  RefreshSetupPage(dlg_, ctx_, FALSE);
  EXPECT_EQ(Text(IDC_COVER_LABEL), u"");
}

// The link shows with both keys and opens only a web address.
TEST_F(SetupPageTest, LinkOpensOnlyWebAddresses) {
  WritePrivateProfileStringW(u"KC1", u"TabLinkName", u"Support", CapFile().c_str());
  struct Case {
    const char16_t* url;
    bool opened;
  } cases[] = {{u"https://example.invalid/kc1", true},
               {u"HTTP://example.invalid/kc1", true},
               {u"C:\\Windows\\notepad.exe", false},
               {u"file:///C:/Windows/notepad.exe", false}};
  for (const Case& c : cases) {
    WritePrivateProfileStringW(u"KC1", u"TabURL", c.url, CapFile().c_str());
    if (dlg_) DestroyWindow(dlg_);
    if (parent_) DestroyWindow(parent_);
    Open();
    EXPECT_TRUE(Shown(Item(IDC_SETUP_LINK)));
    EXPECT_EQ(Text(IDC_SETUP_LINK), u"Support");
    TakeUserCalls();
    UserClick(Item(IDC_SETUP_LINK));
    std::vector<std::u16string> opened;
    for (const UserCall& call : TakeUserCalls())
      if (call.name == "ShellExecuteW") opened.push_back(call.text);
    ASSERT_EQ(opened.size(), c.opened ? 1u : 0u) << std::string(c.url, c.url + 8);
    if (c.opened) {
      EXPECT_NE(opened[0].find(c.url), std::u16string::npos);
    }
  }
  // Without an address the link is hidden.
  WritePrivateProfileStringW(u"KC1", u"TabURL", nullptr, CapFile().c_str());
  RefreshSetupPage(dlg_, ctx_, FALSE);
  EXPECT_FALSE(Shown(Item(IDC_SETUP_LINK)));
}

// The printer picture of the configuration: one option tray fitted and the
// feeder fitted draws the one-tray picture, not the plain one.
TEST_F(SetupPageTest, PrinterPictureFollowsTheFittedTrays) {
  struct Case {
    WORD sourceOption;
    SHORT source;
  } cases[] = {{0x0101, 7}, {0x0001, 7}, {0x0000, 4}};
  Open();
  for (const Case& c : cases) {
    Dm()->SourceOption = c.sourceOption;
    Dm()->dm.dmDefaultSource = c.source;
    RefreshSetupPage(dlg_, ctx_, FALSE);
    const SourceRegionSet want = FindSourceRegionSet(ctx_->modelCaps.wModelID, ctx_->modelCaps.dwCapabilities,
                                                     SourcePictureCode(Dm()));
    auto* st = static_cast<RegionControlState*>(LockControlState(Item(150)));
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->bitmapParam, LPARAM(want.bitmapId)) << std::hex << c.sourceOption;
    EXPECT_EQ(st->regionCount, want.polygonCount);
    UnlockControlState(Item(150));
  }
}

TEST_F(SetupPageTest, PicturesOfThePage) {
  WritePrivateProfileStringW(u"KC1", u"TabURL", u"https://example.invalid/kc1", CapFile().c_str());
  ctx_->modelCaps.dwCapabilities |= CAP_DUPLEX;
  Dm()->DeviceOption |= 0x8;
  Dm()->UDMonoStupDlg = 1;
  Dm()->UDCoverPrint = 1;
  Dm()->wCoverSource = 4;
  Open();
  const sheetshot::Picture single = sheetshot::RenderWindow(dlg_);
  EXPECT_EQ(pagestest::BlankPictureControls(dlg_, single), std::vector<std::string>{});
  KeepPicture("setup_page");
  SelectData(IDC_LAYOUT_LIST, 4);
  const sheetshot::Picture fourUp = sheetshot::RenderWindow(dlg_);
  EXPECT_EQ(pagestest::BlankPictureControls(dlg_, fourUp), std::vector<std::string>{});
  EXPECT_NE(pagestest::AreaOf(fourUp, dlg_, Item(30)), pagestest::AreaOf(single, dlg_, Item(30)))
      << "the preview shows the four-page sheet";
  KeepPicture("setup_page_4up");
}

// Staple/punch list: none, staple, staple and punch, punch, the other
// punch; the punch bits by the finisher word; selected by finishingPunch.
TEST_F(SetupPageTest, FinishingListByTheFinisherWord) {
  struct Case {
    SHORT finisher;
    DWORD current;
    std::vector<LRESULT> items;
    LRESULT selected;
  } cases[] = {
      {0x0000, 0x10001, {0, 1, 0x10001, 0x10000, 0x20000}, 2},
      {0x0002, 0x200000, {0, 1, 0x100001, 0x100000, 0x200000}, 4},
      {0x0006, 0x1000000, {0, 1, 0x1000001, 0x1000000, 0x2000000}, 3},
      {0x0004, 0x10000, {0, 1, 0x1000001, 0x1000000, 0x2000000}, 0},
  };
  pagestest::TestDialog host({{IDC_FINISHING_LIST, u"ComboBox"}});
  for (const Case& c : cases) {
    ctx_->modelCaps.wFinisherType = c.finisher;
    Dm()->dwFinishing = c.current;
    EXPECT_EQ(FillFinishingList(host.hwnd(), ctx_), c.selected) << c.finisher;
    std::vector<LRESULT> items;
    HWND list = GetDlgItem(host.hwnd(), IDC_FINISHING_LIST);
    for (LRESULT i = 0; i < SendMessageW(list, CB_GETCOUNT, 0, 0); ++i)
      items.push_back(SendMessageW(list, CB_GETITEMDATA, WPARAM(i), 0));
    EXPECT_EQ(items, c.items) << c.finisher;
    EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), c.selected);
  }
}

// After the layout dialog's OK the layout list is reselected by position:
// one lower when the model has no duplex unit and so no booklet item.
TEST_F(SetupPageTest, LayoutDialogOkReselectsByPosition) {
  struct Case {
    WORD deviceOption;
    LONG multipage;
    LRESULT position;
  } cases[] = {{0x8, 2, 4}, {0x0, 2, 3}, {0x0, 0, 0}};
  for (const Case& c : cases) {
    Dm()->DeviceOption = c.deviceOption;
    Dm()->UDdwFinishingMode = 0;
    Dm()->UDmultipage = c.multipage;
    if (dlg_) DestroyWindow(dlg_);
    if (parent_) DestroyWindow(parent_);
    Open();
    ScriptDialog(nullptr, [](HWND d) { UserClick(GetDlgItem(d, IDOK)); });
    UserClick(Item(IDC_LAYOUT_BUTTON));
    EXPECT_EQ(Selection(IDC_LAYOUT_LIST), c.position) << c.deviceOption << " " << c.multipage;
    EXPECT_EQ(ItemData(IDC_LAYOUT_LIST)[size_t(c.position)], c.multipage ? c.multipage + 2 : 0);
    EXPECT_EQ(GetI16(Dm(), OFF_SAVED_SETTING_INDEX), 1);
  }
}

// Defaults puts the model's paper, source and media back.
TEST_F(SetupPageTest, DefaultsRestoreThePaperGroup) {
  Open();
  const DriverDevmode fresh = *Dm();
  SelectData(IDC_PAPER_SIZE_LIST, fresh.dm.dmPaperSize == 9 ? 1 : 9);
  ASSERT_NE(Dm()->dm.dmPaperSize, fresh.dm.dmPaperSize);
  UserClick(Item(IDC_SETUP_DEFAULTS));
  EXPECT_EQ(Dm()->dm.dmPaperSize, fresh.dm.dmPaperSize);
  EXPECT_EQ(Dm()->dm.dmPaperWidth, fresh.dm.dmPaperWidth);
  EXPECT_EQ(Dm()->dm.dmPaperLength, fresh.dm.dmPaperLength);
  EXPECT_EQ(Dm()->dm.dmDefaultSource, fresh.dm.dmDefaultSource);
  EXPECT_EQ(ItemData(IDC_PAPER_SIZE_LIST)[size_t(Selection(IDC_PAPER_SIZE_LIST))], fresh.dm.dmPaperSize);
}

// The document sheet through the sheet host, as the picture tool opens it:
// the setup page first, its paper options and layout dialogs, and the
// support page of a model that names a support module.
// The English modules, as the installer redirects them (and the sample
// job, whose sheets are pictured).
void ChooseEnglishModules(const std::function<std::u16string(const char16_t*)>& driverFile) {
  for (const char16_t* m : {u"VRDXS%s.DLL", u"VRDXR%s.DLL"}) {
    std::u16string pattern = driverFile(m), english = pattern;
    english.replace(english.find(u"%s"), 2, u"ENU");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Corvane\\QXMLLG\\0.0", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, pattern.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(english.c_str()),
                   DWORD((english.size() + 1) * 2));
    RegCloseKey(key);
  }
}

std::vector<std::u16string> SummaryLines(HWND dialog) {
  WCHAR text[SUMMARY_CCH] = {};
  GetDlgItemTextW(dialog, IDC_SETTINGS_SUMMARY, text, SUMMARY_CCH);
  std::vector<std::u16string> lines;
  std::u16string all = text;
  for (size_t at = 0;;) {
    const size_t end = all.find(u"\r\n", at);
    lines.push_back(all.substr(at, end - at));
    if (end == std::u16string::npos) return lines;
    at = end + 2;
  }
}

// Each line is its label and a text after it.
void ExpectLabelled(const std::vector<std::u16string>& lines, const std::vector<std::u16string>& labels) {
  ASSERT_EQ(lines.size(), labels.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].substr(0, labels[i].size()), labels[i]) << i;
    EXPECT_GT(lines[i].size(), labels[i].size()) << "nothing after the label";
  }
}

// The document sheet's header for the printer, with room for the DEVMODE
// it writes out.
struct DocumentSheetHeader {
  std::vector<BYTE> out = std::vector<BYTE>(65536);
  std::u16string name;
  DOCUMENTPROPERTYHEADER doc;
  DocumentSheetHeader(HANDLE printer, const char16_t* printerName)
      : name(printerName),
        doc{sizeof(DOCUMENTPROPERTYHEADER),
            0,
            printer,
            name.data(),
            nullptr,
            reinterpret_cast<PDEVMODEW>(out.data()),
            DWORD(out.size()),
            2 | 4} {}
  DocumentSheetHeader(const DocumentSheetHeader&) = delete;
  DocumentSheetHeader& operator=(const DocumentSheetHeader&) = delete;
};

// The summaries of the setup page and of the layout dialog in the English
// installation the sample job makes: every line labelled and filled.
TEST_F(SetupPageTest, SummaryOfTheEnglishInstallation) {
  ASSERT_NO_FATAL_FAILURE(ChooseEnglishModules([this](const char16_t* m) { return DriverFile(m); }));
  auto sheets = reinterpret_cast<PFNPROPSHEETUI>(GetProcAddress(ui_, "DrvDocumentPropertySheets"));
  ASSERT_NE(sheets, nullptr);
  DocumentSheetHeader header(printer_, kPrinterName);
  DOCUMENTPROPERTYHEADER& doc = header.doc;
  std::vector<std::u16string> page, layout;
  RunPropertySheet(sheets, LPARAM(&doc), [&](HWND frame) {
    SelectSheetPage(frame, 0);
    HWND setup = SheetPage(frame, 0);
    page = SummaryLines(setup);
    ScriptDialog(nullptr, [&](HWND dialog) {
      layout = SummaryLines(dialog);
      EndDialog(dialog, IDCANCEL);
    });
    UserClick(GetDlgItem(setup, IDC_LAYOUT_BUTTON));
    UserClick(GetDlgItem(frame, IDCANCEL));
  });
  {
    SCOPED_TRACE("setup page");
    if (page.size() == 5)
      ExpectLabelled(page, {u"Paper: ", u"Source: ", u"Media: ", u"Colour: ", u"Quality: "});
    else
      ExpectLabelled(page, {u"Colour: ", u"Quality: "});
  }
  {
    SCOPED_TRACE("layout dialog");
    ExpectLabelled(layout, {u"Paper: ", u"Source: ", u"Media: ", u"Colour: ", u"Quality: "});
  }
  TakeUserFaults();  // pages of other areas may not have their templates yet
}

TEST_F(SetupPageTest, PicturesOfTheDocumentSheet) {
  ASSERT_NO_FATAL_FAILURE(ChooseEnglishModules([this](const char16_t* m) { return DriverFile(m); }));
  WritePrivateProfileStringW(u"KC1", u"AskZebRES", u"ZBSUPP8.DLL", CapFile().c_str());
  WritePrivateProfileStringW(u"KC1", u"AskZebURL", u"https://example.invalid/kc1/support", CapFile().c_str());
  WritePrivateProfileStringW(u"KC1", u"TabURL", u"https://example.invalid/kc1", CapFile().c_str());
  auto sheets = reinterpret_cast<PFNPROPSHEETUI>(GetProcAddress(ui_, "DrvDocumentPropertySheets"));
  ASSERT_NE(sheets, nullptr);
  DocumentSheetHeader header(printer_, kPrinterName);
  DOCUMENTPROPERTYHEADER& doc = header.doc;
  sheetshot::ShotOptions options;
  options.outDir = std::string(VRDX_SOURCE_DIR) + "/out/pictures/setup/sheet";
  std::filesystem::create_directories(options.outDir);
  options.clicks = {{0, IDC_PAPER_OPTIONS_BUTTON}, {0, IDC_LAYOUT_BUTTON}};
  sheetshot::ShotResult r = sheetshot::ShootSheet(sheets, LPARAM(&doc), options);
  EXPECT_GT(r.initResult, 0);
  auto has = [&](const std::string& file) {
    for (const std::string& f : r.files)
      if (f == options.outDir + "/" + file) return true;
    return false;
  };
  // The setup page and the two dialogs its buttons open.
  for (const char* file : {"page-0.png", "page-0-117.png", "page-0-122.png"}) EXPECT_TRUE(has(file)) << file;
  TakeUserFaults();  // pages of other areas may not have their templates yet
}

}  // namespace
}  // namespace settingstest
