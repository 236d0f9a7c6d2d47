// The device options page's button 432 against the scripted network
// option library: the options it reports applied like the check boxes and
// listed, a library without the read export, one that cannot ask the
// printer, and no library at all.
#include <filesystem>

#include "optionlibs/optionlibs.h"
#include "platform/commctrl.h"
#include "platform/internal/loader_hooks.h"
#include "platform/internal/user_host.h"
#include "platform_testing/driver_fixture.h"
#include "settings_fixture.h"
#include "ui_pages/control_classes.h"
#include "ui_pages/device_options.h"
#include "ui_pages/pages.h"

namespace settingstest {
namespace {

// The control's own visibility (its host window is never shown).
bool Shown(HWND h) {
  // Reading the style bit asks about this window alone; IsWindowVisible would also need each
  // parent to be visible. A control that isn't there counts as not shown.
  return h && (GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE) != 0;
}

using namespace plat::user;

constexpr char kPrinterA[] = "Kalto-C Color 1";
constexpr char16_t kDataFile[] = u"C:\\ProgramData\\Corvane\\QXLANVEX.DAT";

// SetUp places the library in the test's system directory and loads it, but leaves the page
// closed. A test first scripts an answer and sets the DEVMODE, then calls Open, so the page meets
// the finished state.
class DeviceOptionsNetworkTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function; going on would use a
    // context that may not exist.
    if (HasFatalFailure()) return;
    ctx_->canModify = TRUE;
    ctx_->modelCaps.dwCapabilities |= CAP_OPTION_TRAY | CAP_DUPLEX;
    // The dialog's own control classes must be registered before Open, because creating a dialog
    // fails on a control whose class is unknown.
    ASSERT_TRUE(RegisterControlClasses(nullptr));
    std::filesystem::copy_file(plat_testing::BinaryDir() + "/bin/QXLANVEX.DLL",
                               root_.Host(u"C:\\Windows\\System32\\QXLANVEX.DLL"),
                               std::filesystem::copy_options::overwrite_existing);
    // The fixture's own reference is what Answer later resolves its export through, so it is held
    // until TearDown.
    lan_ = LoadLibraryW(u"C:\\Windows\\System32\\QXLANVEX.DLL");
    ASSERT_NE(lan_, nullptr);
    reinterpret_cast<PFN_OptLibReset>(GetProcAddress(lan_, "OptLibReset"))();
  }
  // The page goes before its parent, since destroying the parent first would also destroy the page
  // and leave dlg_ stale. The library is released only after both windows are gone.
  void TearDown() override {
    if (dlg_) DestroyWindow(dlg_);
    if (parent_) DestroyWindow(parent_);
    // Undone here as well as in the case loop, so a test that stops early doesn't leave the export
    // hidden for the next one.
    PlatLoaderSetExportAbsent(LANVEX_DLL, "ReadPrinterOption32", FALSE);
    if (lan_) FreeLibrary(lan_);
    SettingsTest::TearDown();
  }
  // Sets the reply for kPrinterA only. It needs lan_ loaded, so it can't be used once a test has
  // freed the library.
  void Answer(OPTLIB_ANSWER a) {
    reinterpret_cast<PFN_OptLibSetAnswer>(GetProcAddress(lan_, "OptLibSetAnswer"))(kPrinterA, &a);
  }
  void Open() {
    HRSRC r = FindResourceW(ctx_->hDialogModule, MAKEINTRESOURCEW(IDD_DEVICE_OPTIONS), RT_DIALOG);
    ASSERT_NE(r, nullptr);
    auto* t = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(ctx_->hDialogModule, r)));
    // The page receives the sheet context through lParam, as a property sheet would pass it. page_
    // is a member because the dialog is handed its address and outlives this call.
    page_.lParam = LPARAM(ctx_);
    parent_ = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, nullptr,
                              nullptr, nullptr);
    dlg_ = CreateDialogIndirectParamW(nullptr, t, parent_, DeviceOptionDlgProc, LPARAM(&page_));
    ASSERT_NE(dlg_, nullptr);
    ShowWindow(dlg_, SW_SHOW);
    // No property sheet surrounds the page here, so the activation message is sent by hand.
    SendMessageW(dlg_, WM_CHILDACTIVATE, 0, 0);
  }
  HWND Item(int id) { return GetDlgItem(dlg_, id); }
  int Rows() { return int(SendMessageW(Item(IDC_NETWORK_LIST), LVM_GETITEMCOUNT, 0, 0)); }

  HMODULE lan_ = nullptr;
  PROPSHEETPAGEW page_{};
  HWND dlg_ = nullptr;
  HWND parent_ = nullptr;
};

// Four optional trays, feeder, duplex and hard disk reported: the trays cut
// to the model's 3, the duplex unit and hard disk on, the finisher off with
// its bin; the data file's other keys listed.
TEST_F(DeviceOptionsNetworkTest, ReportedOptionsAreAppliedAndListed) {
  // The mask is 0x0F + 0x10 + 0x20 + 0x80 = 0xBF. The finisher is the option left out, which is
  // why the record below starts with it on.
  Answer({TRUE, TRUE, 1, 0x0F | 0x10 | 0x20 | 0x80});
  // The section is the printer's name; this one key is the single row expected in the list at the
  // end.
  WritePrivateProfileStringW(u"Kalto-C Color 1", u"Memory", u"512 MB", kDataFile);
  // Each starting value differs from the expected one, so no check can pass without the click
  // having worked.
  Dm()->DeviceOption = 0x1;
  Dm()->SourceOption = 0;
  Dm()->UDOutputBin = 17;
  Open();
  ASSERT_TRUE(Shown(Item(IDC_NETWORK_READ)));
  ASSERT_TRUE(IsWindowEnabled(Item(IDC_NETWORK_READ)));
  UserClick(Item(IDC_NETWORK_READ));
  // The low part holds the tray count less one: four optional trays and the standard one make 5,
  // cut to 3 and stored as 2. 0x100 is the feeder.
  EXPECT_EQ(Dm()->SourceOption, 0x100 | 2);
  // Only the finisher, hard disk and duplex bits are compared, so other bits of the record don't
  // matter here.
  EXPECT_EQ(Dm()->DeviceOption & (0x1 | 0x2 | 0x8), 0x2 | 0x8);
  EXPECT_EQ(Dm()->UDOutputBin, 1);
  EXPECT_EQ(GetDlgItemInt(dlg_, IDC_TRAY_EDIT, nullptr, FALSE), 3u);
  EXPECT_EQ(IsDlgButtonChecked(dlg_, IDC_DUPLEX_UNIT), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dlg_, IDC_FINISHER), BST_UNCHECKED);
  EXPECT_EQ(Rows(), 1);
}

// enabled is the expected state of the button; hideRead takes the read export away before the page
// opens.
struct RefusalCase {
  const char* name;
  OPTLIB_ANSWER answer;
  bool hideRead;
  bool enabled;
};

TEST_F(DeviceOptionsNetworkTest, NothingChangesWhenTheLibraryCannotAnswer) {
  // Each row spoils one thing in an otherwise good answer: the export, the read result, the port
  // or the ability to ask. The mask 0x2F names four trays and the duplex unit, so applying it by
  // mistake would change the record.
  const RefusalCase cases[] = {
      {"read export missing", {TRUE, TRUE, 1, 0x2F}, true, true},
      {"read failed", {TRUE, TRUE, 0, 0x2F}, false, true},
      {"port not served", {FALSE, TRUE, 1, 0x2F}, false, false},
      {"printer cannot be asked", {TRUE, FALSE, 1, 0x2F}, false, false},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    Answer(c.answer);
    // Set in both directions for each case, otherwise the first case's hidden export would carry
    // over to the rest.
    PlatLoaderSetExportAbsent(LANVEX_DLL, "ReadPrinterOption32", c.hideRead ? TRUE : FALSE);
    Dm()->DeviceOption = 0x1;
    Dm()->SourceOption = 0x0001;
    Open();
    // Copied after Open, so only changes made by the click count. Comparing the whole record
    // catches a change in any field.
    const DriverDevmode before = *Dm();
    EXPECT_TRUE(Shown(Item(IDC_NETWORK_READ)));
    EXPECT_EQ(IsWindowEnabled(Item(IDC_NETWORK_READ)) != FALSE, c.enabled);
    // With the button disabled nothing is clicked, and the case checks only that the list stays
    // empty.
    if (c.enabled) UserClick(Item(IDC_NETWORK_READ));
    EXPECT_EQ(std::memcmp(&before, Dm(), sizeof before), 0);
    EXPECT_EQ(Rows(), 0);
    // Open overwrites both handles, so this case's windows must go first. Clearing the handles
    // keeps TearDown from destroying them twice if the test ends here.
    DestroyWindow(dlg_);
    DestroyWindow(parent_);
    dlg_ = parent_ = nullptr;
  }
}

TEST_F(DeviceOptionsNetworkTest, WithoutTheLibraryTheGroupIsHidden) {
  // The reference is given up before the file is removed, because a library still in memory could
  // be found without its file. The null keeps TearDown from freeing it again.
  FreeLibrary(lan_);
  lan_ = nullptr;
  std::filesystem::remove(root_.Host(u"C:\\Windows\\System32\\QXLANVEX.DLL"));
  Open();
  for (int id : {IDC_NETWORK_LABEL, IDC_NETWORK_LIST, IDC_NETWORK_READ}) EXPECT_FALSE(Shown(Item(id))) << id;
}

}  // namespace
}  // namespace settingstest
