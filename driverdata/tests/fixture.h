// A fresh machine with the driver's data files installed and a driver data
// library host registered, for the driver data library's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driverdata/host.h"
#include "driverdata/user_papers.h"
#include "platform/internal/kernel_hooks.h"
#include "platform/internal/loader_hooks.h"
#include "platform/windows.h"
#include "platform_testing/root.h"

namespace ddtest {

inline constexpr char16_t kDriverFolder[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
inline constexpr char16_t kSettingsFolder[] = u"C:\\ProgramData\\Corvane\\Drv\\VRDX";
inline constexpr char16_t kSettingsFile[] = u"C:\\ProgramData\\Corvane\\Drv\\VRDX\\VRDX.INI";

// Writes text (UTF-8 on the host) to a Windows path of the root.
void WriteFile(const plat_testing::ScopedPlatformRoot& root, const std::u16string& winPath, const std::string& text);
// Copies a file of testdata/ or a built module of bin/ into the driver folder.
void InstallTestData(const plat_testing::ScopedPlatformRoot& root, const std::string& name,
                     const std::string& as = std::string());
void InstallModule(const plat_testing::ScopedPlatformRoot& root, const std::string& name,
                   const std::string& as = std::string());

std::u16string Str(const WCHAR* s);

class DriverDataTest : public plat_testing::PlatformTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads a module of the driver folder as the host DLL (its folder holds the
  // driver data file) and registers the host.
  void RegisterHost(const std::u16string& dllName = u"VRDX_UI.DLL");
  // The string module the host's services hand out.
  void UseStringModule(const std::u16string& fileName);
  // Builds the shared user paper list from records.
  void SetUserPapers(const std::vector<UserPaperRecord>& papers, SHORT maxId = USER_PAPER_FIRST_ID);
  std::u16string DriverPath(const std::u16string& name) const;
  // Installs a driver (its data file named) and adds a printer with all
  // access; the handle is closed at the end of the test.
  HANDLE AddPrinter(const std::u16string& printerName, const std::u16string& dataFile = u"VRDX.DAT",
                    const std::u16string& driverName = u"Kalto-C Color 1");

  HMODULE hostModule_ = nullptr;
  DriverDataHost host_{};
  CRITICAL_SECTION lock_{};
  std::vector<HMODULE> loaded_;
  std::vector<HANDLE> printers_;
};

// The string module and the user paper block the fake services hand out.
extern HMODULE g_testStringModule;
extern HGLOBAL g_testUserPapers;

UserPaperRecord UserPaper(SHORT id, const char16_t* name, SHORT width, SHORT length, SHORT envelope = 0,
                          SHORT inch = 0);

}  // namespace ddtest
