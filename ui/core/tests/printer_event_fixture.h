// A machine with the driver installed and its printer, the printer
// interface core's objects attached to the installed VRDX_UI.DLL, and
// helpers for extra models, files and the settings file.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/windows.h"
#include "platform_testing/driver_fixture.h"

namespace eventtest {

inline constexpr char16_t kSettingsFile[] = u"C:\\ProgramData\\Corvane\\Drv\\VRDX\\VRDX.INI";

class AttachedDriverTest : public plat_testing::DriverTest {
 protected:
  // The driver is the model "Kalto-C Color 1".
  plat_testing::DriverInstallOptions InstallOptions() const override;
  void SetUp() override;
  void TearDown() override;

  std::u16string DriverFile(const std::u16string& name) const {
    return installed_.driverFolder + u"\\" + name;
  }
  void WriteRootFile(const std::u16string& winPath, const std::string& bytes);
  bool RootFileExists(const std::u16string& winPath) const;
  // A model of the driver data file with its own default data file.
  void AddModel(const std::u16string& model, const std::u16string& dataFile, const std::string& data);
  // Registers the model as a driver and adds a printer of it.
  void AddModelPrinter(const std::u16string& model, const std::u16string& printer,
                       const std::u16string& port);
  HANDLE Open(const std::u16string& printer);
  // The settings file's "<printer>, Device Option" value, -1 when absent.
  int SettingsOption(const std::u16string& printer, const char16_t* key);
  // A REG_DWORD of printer data, -1 when absent.
  LONG PrinterDword(HANDLE hPrinter, const char16_t* name);
  void SetPrinterDword(HANDLE hPrinter, const char16_t* name, DWORD value);
  // Runs before the DLL attaches (the system version is read at attach).
  virtual void BeforeAttach() {}

  HMODULE ui_ = nullptr;
  bool attached_ = false;
  HANDLE printer_ = nullptr;
};

}  // namespace eventtest
