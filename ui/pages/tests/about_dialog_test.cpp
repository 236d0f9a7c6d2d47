// The about dialog: the model line, the data-file versions and the logo.
#include "ui_pages/about_dialog.h"

#include "platform/internal/user_host.h"
#include "settings_fixture.h"
#include "ui_pages/control_classes.h"

namespace settingstest {
namespace {

class AboutDialogTest : public SettingsTest {
 protected:
  // Opens the real dialog template modally, runs the scenario on its window and returns the
  // dialog's result.
  INT_PTR Run(const std::function<void(HWND)>& scenario) {
    EXPECT_TRUE(RegisterControlClasses(nullptr));
    HRSRC r = FindResourceW(ctx_->hDialogModule, MAKEINTRESOURCEW(IDD_ABOUT), RT_DIALOG);
    EXPECT_NE(r, nullptr);
    auto* t = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(ctx_->hDialogModule, r)));
    // Must be set up before the dialog opens, because the modal call below returns only when the
    // dialog has ended.
    plat::user::ScriptDialog(nullptr, scenario);
    return DialogBoxIndirectParamW(nullptr, t, nullptr, AboutDlgProc, LPARAM(ctx_));
  }
  static std::u16string Text(HWND d, int id) {
    WCHAR s[600] = {};
    GetDlgItemTextW(d, id, s, 600);
    return s;
  }
};

TEST_F(AboutDialogTest, ShowsModelAndDataFileVersions) {
  EXPECT_EQ(Run([](HWND d) {
              EXPECT_EQ(Text(d, IDC_ABOUT_MODEL), u"Model: Kalto-C Color 1");
              // KC1DEF.INI is version 5, the common VRDXUSER.INI version 2.
              EXPECT_EQ(Text(d, IDC_ABOUT_DATA_FILES), u"5 - 2");
              EXPECT_EQ(Text(d, IDC_ABOUT_VERSION), u"Version 1.0.0.1");
              EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, IDC_ABOUT_LOGO)));
              // Ends the dialog, and IDOK is then what Run returns. A scenario that sends no
              // closing command would leave the modal call waiting.
              SendMessageW(d, WM_COMMAND, IDOK, 0);
            }),
            IDOK);
}

TEST_F(AboutDialogTest, NoLogoForAModelWithout) {
  // Set before Run so that the dialog already finds no logo when it opens.
  ctx_->modelCaps.iLogoBmpID = -1;
  Run([](HWND d) {
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, IDC_ABOUT_LOGO)));
    SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
  });
}

}  // namespace
}  // namespace settingstest
