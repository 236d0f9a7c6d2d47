// A fresh machine with the printer interface DLL, the language modules and
// a settings file, for the printer interface core's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/internal/kernel_hooks.h"
#include "platform/internal/loader_hooks.h"
#include "platform/windows.h"
#include "platform_testing/root.h"

namespace uitest {

inline constexpr char16_t kDriverFolder[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
inline constexpr char16_t kSettingsFile[] = u"C:\\ProgramData\\Corvane\\Drv\\VRDX\\VRDX.INI";

std::u16string Str(const WCHAR* s);
std::u16string DriverPath(const std::u16string& name);

class UiCoreTest : public plat_testing::PlatformTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  void WriteFile(const std::u16string& winPath, const std::string& text);
  void WriteSettings(const std::string& text) { WriteFile(kSettingsFile, text); }
  void UseLocale(LCID user);
  // Runs the DLL's process attach on the installed VRDX_UI.DLL.
  void Attach();
  void Detach();
  void SetRegistryDword(LPCWSTR subKey, LPCWSTR name, DWORD value);
  void SetRegistryText(LPCWSTR subKey, LPCWSTR name, const std::u16string& value);

  HMODULE uiModule_ = nullptr;
  bool attached_ = false;
};

}  // namespace uitest
