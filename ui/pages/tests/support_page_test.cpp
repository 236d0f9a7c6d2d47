// The support page: its picture from the support module in the three
// forms (8 bits with a full table, 8 bits with a 16-entry table, 24 bits)
// drawn pixel for pixel, the transparent second picture, the link button
// opening only web addresses, the read-only sheet, and a picture of the
// page.
#include "ui_pages/support_page.h"

#include <filesystem>
#include <functional>

#include "platform/internal/user_host.h"
#include "settings_fixture.h"
#include "sheetshot/sheetshot.h"
#include "ui_pages/control_classes.h"
#include "ui_pages/pages.h"

namespace settingstest {
namespace {

using namespace plat::user;

TEST(WebAddressTest, OnlyHttpAndHttps) {
  struct Case {
    const char16_t* address;
    BOOL web;
  } cases[] = {
      {u"https://example.invalid/help", TRUE},
      {u"http://example.invalid", TRUE},
      {u"HTTPS://EXAMPLE.INVALID", TRUE},
      {u"https://", FALSE},
      {u"file:///C:/Windows/notepad.exe", FALSE},
      {u"C:\\Windows\\notepad.exe", FALSE},
      {u"notepad.exe", FALSE},
      {u"httpx://example.invalid", FALSE},
      {u" https://example.invalid", FALSE},
      {u"", FALSE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsWebAddress(c.address), c.web) << std::string(c.address, c.address + 8);
  EXPECT_FALSE(IsWebAddress(nullptr));
}

// Hosts the page without a property sheet: Open loads a support module into the context and
// creates the dialog from it, and the tests then look at rendered pixels, window state or recorded
// shell calls.
class SupportPageTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    if (HasFatalFailure()) return;
    ctx_->canModify = TRUE;
    ASSERT_TRUE(RegisterControlClasses(nullptr));
  }
  // The windows go before the module that supplied the dialog, and the handle is cleared before
  // the base TearDown runs so that it finds no freed module there. The ctx_ checks cover a SetUp
  // that failed early. Recorded calls are dropped so that they do not reach the next test.
  void TearDown() override {
    if (dlg_) DestroyWindow(dlg_);
    if (parent_) DestroyWindow(parent_);
    if (ctx_ && ctx_->hSupportModule) FreeLibrary(ctx_->hSupportModule);
    if (ctx_) ctx_->hSupportModule = nullptr;
    TakeUserCalls();
    SettingsTest::TearDown();
  }
  // An ASSERT in here returns from Open alone, so a caller that must stop on failure checks
  // HasFatalFailure itself.
  void Open(const char16_t* module) {
    ctx_->hSupportModule = LoadLibraryW(DriverFile(module).c_str());
    ASSERT_NE(ctx_->hSupportModule, nullptr);
    HRSRC r = FindResourceW(ctx_->hSupportModule, MAKEINTRESOURCEW(800), RT_DIALOG);
    ASSERT_NE(r, nullptr);
    auto* t = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(ctx_->hSupportModule, r)));
    // The dialog procedure receives the address of page_ and reaches the context through its
    // lParam. page_ is a fixture member so that it outlives this call.
    page_.lParam = LPARAM(ctx_);
    parent_ = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, nullptr,
                              nullptr, nullptr);
    dlg_ = CreateDialogIndirectParamW(nullptr, t, parent_, SupportPageDlgProc, LPARAM(&page_));
    ASSERT_NE(dlg_, nullptr);
    ShowWindow(dlg_, SW_SHOW);
    // With no property sheet around the page, the activation message is sent by hand.
    SendMessageW(dlg_, WM_CHILDACTIVATE, 0, 0);
  }
  // Turns screen coordinates into offsets from the dialog's top left corner, the origin used for
  // looking up pixels in the rendered picture.
  RECT Place(int id) {
    RECT page{}, c{};
    GetWindowRect(dlg_, &page);
    GetWindowRect(GetDlgItem(dlg_, id), &c);
    return RECT{c.left - page.left, c.top - page.top, c.right - page.left, c.bottom - page.top};
  }
  std::u16string CapFile() const { return DriverFile(u"zbtest.cap"); }
  // Taking the calls also empties the record, so a second call returns just what was opened since
  // the first.
  std::vector<std::u16string> Opened() {
    std::vector<std::u16string> out;
    for (const UserCall& c : TakeUserCalls())
      if (c.name == "ShellExecuteW") out.push_back(c.text);
    return out;
  }

  PROPSHEETPAGEW page_{};
  HWND dlg_ = nullptr;
  HWND parent_ = nullptr;
};

// Picture 1100 (80 x 48): left half red, right half blue, white band on
// rows 20..27; drawn at the control's place + (2, 2) inside a frame.
TEST_F(SupportPageTest, PictureIsDrawnPixelForPixelInEveryForm) {
  for (const char16_t* module : {u"ZBSUPP8.DLL", u"ZBSUPP16.DLL", u"ZBSUPP24.DLL"}) {
    SCOPED_TRACE(std::string(module, module + 8));
    Open(module);
    if (HasFatalFailure()) return;
    sheetshot::Picture shot = sheetshot::RenderWindow(dlg_);
    RECT p = Place(IDC_SUPPORT_PICTURE);
    const LONG x = p.left + 2, y = p.top + 2;
    // The probes sit on the edges where an error of one pixel would show: columns 39 and 40 on
    // either side of the colour split, rows 19 and 20 at the top of the white band, 27 and 28 at
    // its bottom, and (79, 47) as the last pixel.
    struct Probe {
      LONG dx, dy;
      COLORREF want;
    } probes[] = {
        {0, 0, RGB(255, 0, 0)},   {39, 19, RGB(255, 0, 0)},    {40, 19, RGB(0, 0, 255)},
        {79, 47, RGB(0, 0, 255)}, {0, 20, RGB(255, 255, 255)}, {79, 27, RGB(255, 255, 255)},
        {10, 28, RGB(255, 0, 0)}, {-1, -1, RGB(0, 0, 0)},  // the black frame line
    };
    for (const Probe& pr : probes) EXPECT_EQ(shot.At(x + pr.dx, y + pr.dy), pr.want) << pr.dx << "," << pr.dy;
    // Everything is closed by hand so that the next module starts with a fresh page. Clearing the
    // handles keeps TearDown from destroying or freeing them a second time.
    DestroyWindow(dlg_);
    DestroyWindow(parent_);
    dlg_ = parent_ = nullptr;
    FreeLibrary(ctx_->hSupportModule);
    ctx_->hSupportModule = nullptr;
  }
}

// Picture 1003: magenta is transparent, the green square is drawn.
TEST_F(SupportPageTest, SecondPictureIsTransparentWhereMagenta) {
  Open(u"ZBSUPP8.DLL");
  sheetshot::Picture shot = sheetshot::RenderWindow(dlg_);
  RECT p = Place(IDC_SUPPORT_PICTURE2);
  EXPECT_EQ(shot.At(p.left + 12, p.top + 12), RGB(0, 160, 0));
  // This check alone would accept any other colour, so the next one compares the pixel with one
  // just right of the control.
  EXPECT_NE(shot.At(p.left + 2, p.top + 2), RGB(255, 0, 255));
  EXPECT_EQ(shot.At(p.left + 2, p.top + 2), shot.At(p.right + 4, p.top + 2));  // the page's own background
}

TEST_F(SupportPageTest, LinkButtonOpensTheSupportAddressEachTime) {
  WritePrivateProfileStringW(u"KC1", u"AskZebURL", u"https://example.invalid/kc1/support", CapFile().c_str());
  Open(u"ZBSUPP8.DLL");
  // Drops whatever was recorded while the page opened, so that the count below covers the two
  // clicks alone.
  TakeUserCalls();
  UserClick(GetDlgItem(dlg_, IDC_SUPPORT_LINK));
  UserClick(GetDlgItem(dlg_, IDC_SUPPORT_LINK));
  std::vector<std::u16string> opened = Opened();
  ASSERT_EQ(opened.size(), 2u);
  for (const std::u16string& o : opened)
    EXPECT_NE(o.find(u"https://example.invalid/kc1/support"), std::u16string::npos);
}

TEST_F(SupportPageTest, LinkButtonOpensNothingButWebAddresses) {
  for (const char16_t* url : {u"C:\\Windows\\System32\\cmd.exe", u"\\\\server\\share\\tool.exe", u""}) {
    WritePrivateProfileStringW(u"KC1", u"AskZebURL", url, CapFile().c_str());
    // The page is opened on the first turn and kept, so the later addresses are written while it
    // is already showing.
    if (!dlg_) Open(u"ZBSUPP8.DLL");
    TakeUserCalls();
    UserClick(GetDlgItem(dlg_, IDC_SUPPORT_LINK));
    EXPECT_TRUE(Opened().empty()) << std::string(url, url + 3);
  }
}

TEST_F(SupportPageTest, ReadOnlySheetDisablesTheLinkButOnlyIt) {
  // Set before Open, so that the page is created for a read-only sheet. The picture's first pixel
  // must still be red.
  ctx_->canModify = FALSE;
  Open(u"ZBSUPP8.DLL");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg_, IDC_SUPPORT_LINK)));
  sheetshot::Picture shot = sheetshot::RenderWindow(dlg_);
  RECT p = Place(IDC_SUPPORT_PICTURE);
  EXPECT_EQ(shot.At(p.left + 2, p.top + 2), RGB(255, 0, 0));
}

TEST_F(SupportPageTest, ApplyAndResetOnlyMarkTheSheet) {
  Open(u"ZBSUPP8.DLL");
  NMHDR n{dlg_, 0, UINT(PSN_APPLY)};
  SendMessageW(dlg_, WM_NOTIFY, 0, LPARAM(&n));
  EXPECT_NE(ctx_->sheetFlags & SHEET_APPLIED, 0);
  // Reset is sent while the applied flag is still set, so the last check shows that reset clears
  // it.
  n.code = UINT(PSN_RESET);
  SendMessageW(dlg_, WM_NOTIFY, 0, LPARAM(&n));
  EXPECT_EQ(ctx_->sheetFlags & SHEET_APPLIED, 0);
}

TEST_F(SupportPageTest, PictureOfThePage) {
  Open(u"ZBSUPP8.DLL");
  std::string dir = std::string(VRDX_SOURCE_DIR) + "/out/pictures/setup";
  std::filesystem::create_directories(dir);
  std::string error;
  // What is checked is that the file gets written; the picture's content is not compared with
  // anything.
  EXPECT_TRUE(sheetshot::WritePng(sheetshot::RenderWindow(dlg_), dir + "/support_page.png", &error)) << error;
}

}  // namespace
}  // namespace settingstest
