// A modal dialog from the template of the user's language, and no dialog
// at all when the module lacks the template.
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/internal/user_host.h"
#include "ui_core/resource_modules.h"

namespace {

using uitest::DriverPath;
using uitest::UiCoreTest;

// Global because a dialog procedure has no capture to write through; zeroed before each run so
// that a value left by the previous language cannot satisfy the check.
LPARAM g_initParam = 0;

// TRUE for WM_INITDIALOG lets the dialog manager set the default focus; FALSE leaves every other
// message to its default handling.
INT_PTR CALLBACK RecordInit(HWND, UINT msg, WPARAM, LPARAM lp) {
  if (msg == WM_INITDIALOG) g_initParam = lp;
  return msg == WM_INITDIALOG;
}

class LocalizedDialogTest : public UiCoreTest {
 protected:
  void SetUp() override {
    UiCoreTest::SetUp();
    plat::user::ResetUserState();
    Attach();
  }
  void TearDown() override {
    // These checks read the simulated user state, so they must come before the reset below.
    EXPECT_EQ(plat::user::TakeUserFaults(), std::vector<std::string>{});
    EXPECT_EQ(plat::user::LiveUserObjects().windows, 0u);
    EXPECT_EQ(plat::user::LiveUserObjects().pendingScripts, 0u);
    plat::user::ResetUserState();
    UiCoreTest::TearDown();
  }
};

TEST_F(LocalizedDialogTest, RunsTheTemplateOfTheUsersLanguage) {
  struct {
    LCID user;
    const char16_t* caption;
  } cases[] = {{0x0407, u"DE"}, {0x0409, u"EN"}};
  for (auto& c : cases) {
    UseLocale(c.user);
    // German lies at +7000 in this module.
    HMODULE module = LoadResourceModule(DriverPath(u"VRDXRLOC.DLL").c_str());
    ASSERT_NE(module, nullptr);
    std::u16string caption;
    // Scripted before the call because a modal dialog blocks until EndDialog; the 7 given there
    // comes back as ShowLocalizedDialog's result.
    plat::user::ScriptDialog(nullptr, [&](HWND dialog) {
      WCHAR text[16] = {};
      GetWindowTextW(dialog, text, 16);
      caption = text;
      EndDialog(dialog, 7);
    });
    g_initParam = 0;
    EXPECT_EQ(ShowLocalizedDialog(uiModule_, module, 100, nullptr, RecordInit, 42), 7);
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(g_initParam, 42);
    FreeResourceModule(module);
  }
}

TEST_F(LocalizedDialogTest, MissingTemplateShowsNothing) {
  HMODULE module = LoadResourceModule(DriverPath(u"VRDXRENU.DLL").c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(ShowLocalizedDialog(uiModule_, module, 101, nullptr, RecordInit, 42), 0);
  std::vector<plat::user::UserCall> calls = plat::user::TakeUserCalls();
  // A result of 0 could also come from a dialog that ended with 0, so the recorded calls must show
  // that none was started.
  for (const auto& call : calls) EXPECT_NE(call.name, "DialogBox");
  FreeResourceModule(module);
}

}  // namespace
