// The pages fixture with the English string and dialog modules, the
// sheet's lists set up, and helpers for the settings file and the model's
// user defaults.
#pragma once

#include <cstring>
#include <string>

#include "driverdata/model_cache.h"
#include "pages_fixture.h"
#include "ui_core/process_state.h"

namespace settingstest {

class SettingsTest : public pagestest::PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    if (HasFatalFailure()) return;
    HMODULE enu = LoadLibraryW(DriverFile(u"VRDXSENU.DLL").c_str());
    ASSERT_NE(enu, nullptr);
    FreeLibrary(ctx_->hStringModule);
    ctx_->hStringModule = enu;
    g_hStringModule = enu;
    ctx_->hDialogModule = LoadLibraryW(DriverFile(u"VRDXRENU.DLL").c_str());
    ASSERT_NE(ctx_->hDialogModule, nullptr);
    ctx_->watermarkList = &ctx_->watermarkListHeader;
    ctx_->fontSubstList = &ctx_->fontSubstListHeader;
    ud_ = FindModelUserDefaults(kPrinterName);
    ASSERT_NE(ud_, nullptr);
    std::memcpy(&udSaved_, ud_, sizeof udSaved_);
    record_ = FindModelRecord(kPrinterName);
    ASSERT_NE(record_, nullptr);
  }
  void TearDown() override {
    // The model's records are the process's; leave them as found.
    if (ud_) std::memcpy(ud_, &udSaved_, sizeof udSaved_);
    PagesTest::TearDown();
  }

  // A value of the model's user defaults, by its offset.
  void SetUd16(int offset, SHORT v) { std::memcpy(reinterpret_cast<BYTE*>(ud_) + offset, &v, 2); }
  void SetUd32(int offset, LONG v) { std::memcpy(reinterpret_cast<BYTE*>(ud_) + offset, &v, 4); }

  static std::u16string Ini(const std::u16string& section, const std::u16string& key) {
    WCHAR value[1024] = {};
    GetPrivateProfileStringW(section.c_str(), key.c_str(), u"", value, 1024, SettingsFilePath);
    return value;
  }
  static void PutIni(const std::u16string& section, const std::u16string& key, const std::u16string& value) {
    WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), SettingsFilePath);
  }
  static void ClearSection(const std::u16string& section) {
    WritePrivateProfileStringW(section.c_str(), nullptr, nullptr, SettingsFilePath);
  }

  ModelUserDefaults* ud_ = nullptr;
  ModelUserDefaults udSaved_{};
  ModelRecord* record_ = nullptr;
};

}  // namespace settingstest
