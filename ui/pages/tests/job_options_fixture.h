// The settings fixture with a dialog or page of the job options area opened
// from the English dialog module, and helpers for what the window manager
// recorded.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/internal/user_host.h"
#include "settings_fixture.h"
#include "sheetshot/sheetshot.h"
#include "ui_pages/control_classes.h"

namespace joboptstest {

class JobOptsTest : public settingstest::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    if (HasFatalFailure()) return;
    ctx_->canModify = TRUE;
    ASSERT_TRUE(RegisterControlClasses(nullptr));
  }
  void TearDown() override {
    if (page_) DestroyWindow(page_);
    if (parent_) DestroyWindow(parent_);
    SettingsTest::TearDown();
  }

  LPCDLGTEMPLATEW Template(int id) {
    HRSRC r = FindResourceW(ctx_->hDialogModule, MAKEINTRESOURCEW(id), RT_DIALOG);
    EXPECT_NE(r, nullptr) << id;
    return r ? static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(ctx_->hDialogModule, r))) : nullptr;
  }
  // A modal dialog run with a scenario; returns its result.
  INT_PTR RunModal(int templateId, DLGPROC proc, const std::function<void(HWND)>& scenario) {
    plat::user::ScriptDialog(nullptr, scenario);
    return DialogBoxIndirectParamW(nullptr, Template(templateId), nullptr, proc, LPARAM(ctx_));
  }
  // A page made as the sheet makes it, then activated.
  HWND OpenPage(int templateId, DLGPROC proc) {
    sheetPage_.lParam = LPARAM(ctx_);
    parent_ =
        CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 520, 460, nullptr, nullptr, nullptr, nullptr);
    page_ = CreateDialogIndirectParamW(nullptr, Template(templateId), parent_, proc, LPARAM(&sheetPage_));
    EXPECT_NE(page_, nullptr);
    ShowWindow(parent_, SW_SHOW);
    if (page_) ShowWindow(page_, SW_SHOW);
    if (page_) SendMessageW(page_, WM_CHILDACTIVATE, 0, 0);
    return page_;
  }

  static void Click(HWND d, int id) { plat::user::UserClick(GetDlgItem(d, id)); }
  static bool Checked(HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; }
  static bool Visible(HWND d, int id) { return IsWindowVisible(GetDlgItem(d, id)) != FALSE; }
  static bool Enabled(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != FALSE; }
  static std::u16string Text(HWND d, int id) {
    WCHAR s[256] = {};
    GetDlgItemTextW(d, id, s, 256);
    return s;
  }
  std::u16string String(UINT id) {
    WCHAR s[512] = {};
    LoadStringW(ctx_->hStringModule, id, s, 512);
    return s;
  }
  // The texts of the message boxes shown since the last call.
  static std::vector<std::u16string> Boxes() {
    std::vector<std::u16string> out;
    for (const plat::user::UserCall& c : plat::user::TakeUserCalls())
      if (c.name == "MessageBoxW") out.push_back(c.text);
    return out;
  }
  static void Keep(HWND d, const std::string& name) {
    std::string dir = std::string(VRDX_SOURCE_DIR) + "/out/pictures/jobopts";
    std::filesystem::create_directories(dir);
    std::string error;
    EXPECT_TRUE(sheetshot::WritePng(sheetshot::RenderWindow(d), dir + "/" + name + ".png", &error)) << error;
  }

  PROPSHEETPAGEW sheetPage_{};
  HWND parent_ = nullptr;
  HWND page_ = nullptr;
};

}  // namespace joboptstest
