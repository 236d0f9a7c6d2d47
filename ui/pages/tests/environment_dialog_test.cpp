// The printing-environment dialog: the verdict against the thresholds, the
// read-only sheet and Cancel restoring both settings.
#include "ui_pages/environment_dialog.h"

#include "platform/internal/kernel_hooks.h"
#include "platform/internal/user_host.h"
#include "settings_fixture.h"

namespace settingstest {
namespace {

class EnvironmentDialogTest : public SettingsTest {
 protected:
  // The scenario is queued first because the dialog call returns only when the dialog closes. The
  // scenario must therefore end the dialog itself, or Run never returns.
  INT_PTR Run(const std::function<void(HWND)>& scenario) {
    HRSRC r = FindResourceW(ctx_->hDialogModule, MAKEINTRESOURCEW(IDD_ENVIRONMENT), RT_DIALOG);
    EXPECT_NE(r, nullptr);
    auto* t = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(ctx_->hDialogModule, r)));
    plat::user::ScriptDialog(nullptr, scenario);
    return DialogBoxIndirectParamW(nullptr, t, nullptr, EnvironmentDlgProc, LPARAM(ctx_));
  }
  std::u16string Text(HWND d, int id) {
    WCHAR s[1200] = {};
    GetDlgItemTextW(d, id, s, 1200);
    return s;
  }
  // Expected texts are read from the same string module the context uses, so the tests don't
  // depend on the wording.
  std::u16string S(UINT id) {
    WCHAR s[600] = {};
    LoadStringW(ctx_->hStringModule, id, s, 600);
    return s;
  }
  // Takes megabytes and shifts by 20 to get bytes. Starting from the current configuration leaves
  // its other values alone.
  void Machine(ULONGLONG diskMb, ULONGLONG physMb, ULONGLONG pageMb) {
    plat::SystemConfig c = plat::GetSystemConfig();
    c.diskFreeBytes = diskMb << 20;
    c.availPhys = physMb << 20;
    c.availPageFile = pageMb << 20;
    plat::SetSystemConfig(c);
  }
  void TearDown() override {
    // The configuration isn't part of the fixture, so it would otherwise stay changed for later
    // tests.
    plat::ResetSystemConfig();
    SettingsTest::TearDown();
  }
};

TEST_F(EnvironmentDialogTest, VerdictAgainstTheThresholds) {
  struct Case {
    const char* name;
    ULONGLONG disk, phys, page;
    std::vector<UINT> lines;
  } cases[] = {
      {"short of disk", 100, 300, 300, {IDS_ENV_DISK_SHORT, IDS_ENV_ADVICE}},
      {"600 MB is not below 512", 300, 300, 300, {IDS_ENV_MEETS}},
      {"short of both", 100, 200, 200, {IDS_ENV_DISK_SHORT, IDS_ENV_MEMORY_SHORT, IDS_ENV_ADVICE}},
  };
  // With contents 0 the general thresholds apply: 200 MB of disk and 512 MB of memory. Physical
  // memory and page file are added, so 300 + 300 = 600 is enough and 200 + 200 = 400 is short.
  Dm()->EnvDocContents = 0;
  Dm()->UDFreeHdd_General32 = 200;
  Dm()->UDFreeMem_General32 = 512;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine(c.disk, c.phys, c.page);
    // The lines are joined by CR LF with none after the last, which must match the control's text
    // exactly.
    std::u16string want;
    for (size_t i = 0; i < c.lines.size(); ++i)
      want += S(c.lines[i]) + (i + 1 < c.lines.size() ? u"\r\n" : u"");
    Run([&](HWND d) {
      EXPECT_EQ(Text(d, IDC_ENV_VERDICT), want);
      EXPECT_EQ(GetDlgItemInt(d, IDC_ENV_FREE_DISK, nullptr, FALSE), UINT(c.disk));
      // Memory and page file are shown separately, though the verdict uses their sum.
      EXPECT_EQ(GetDlgItemInt(d, IDC_ENV_FREE_MEMORY, nullptr, FALSE), UINT(c.phys));
      EXPECT_EQ(GetDlgItemInt(d, IDC_ENV_FREE_PAGEFILE, nullptr, FALSE), UINT(c.page));
      EndDialog(d, IDOK);
    });
  }
}

// Clicks reach the record at once, as the checks inside the scenario show. Cancel therefore has to
// write the old values back.
TEST_F(EnvironmentDialogTest, CancelRestoresBothSettings) {
  Dm()->EnvDocContents = 0;
  Dm()->EnvWarningDisplay = 1;
  EXPECT_EQ(Run([&](HWND d) {
              SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDC_ENV_DTP, BN_CLICKED), 0);
              SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDC_ENV_WARNING, BN_CLICKED), 0);
              EXPECT_EQ(Dm()->EnvDocContents, 1);
              EXPECT_EQ(Dm()->EnvWarningDisplay, 0);
              // Here the dialog closes itself, and Run passes on its result.
              SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
            }),
            IDCANCEL);
  EXPECT_EQ(Dm()->EnvDocContents, 0);
  EXPECT_EQ(Dm()->EnvWarningDisplay, 1);
}

TEST_F(EnvironmentDialogTest, ReadOnlySheetDisablesTheSettingsAtOnce) {
  // Set before the dialog opens. The scenario clicks nothing, so the controls must be disabled
  // from the start.
  ctx_->canModify = FALSE;
  Run([&](HWND d) {
    for (int id : {IDC_ENV_GENERAL, IDC_ENV_DTP, IDC_ENV_WARNING, 141, 142, 143, 20, 21})
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, id))) << id;
    // Cancel stays usable, so a read-only dialog can still be left.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDCANCEL)));
    EndDialog(d, IDOK);
  });
}

}  // namespace
}  // namespace settingstest
