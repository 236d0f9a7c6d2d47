// A printer of a fixture model with the driver installed, the printer
// interface DLL loaded as the common property sheet loads it, and a dialog
// module whose page templates carry the custom controls.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/internal/kernel_hooks.h"
#include "platform/internal/user_host.h"
#include "platform/windows.h"
#include "platform_testing/driver_fixture.h"
#include "ui_core/property_sheet.h"

namespace sheettest {

// What a test counts before and after a sheet.
struct Counts {
  size_t blocks = 0;
  plat::user::UserCounts user;
};

class SheetTest : public plat_testing::DriverTest {
 protected:
  plat_testing::DriverInstallOptions InstallOptions() const override;
  void SetUp() override;
  void TearDown() override;

  // Replaces an installed file of the driver folder by a built module.
  void InstallModuleAs(const std::string& built, const std::u16string& name);
  std::u16string DriverFile(const std::u16string& name) const;
  // Opens and cancels one sheet, so the process-wide state a sheet makes
  // once (model data, control classes) exists before counting.
  void WarmUp();
  Counts Take() const;
  void ExpectNothingLeft(const Counts& before) const;

  DOCUMENTPROPERTYHEADER DocumentHeader(DWORD fMode, DEVMODEW* pdmIn = nullptr);
  DEVICEPROPERTYHEADER DeviceHeader(WORD flags = 0);

  HMODULE ui_ = nullptr;
  PFNPROPSHEETUI documentSheets_ = nullptr;
  PFNPROPSHEETUI deviceSheets_ = nullptr;
  HANDLE printer_ = nullptr;
  std::u16string printerName_ = kPrinterName;
  DriverDevmode out_{};
};

// The context a page keeps in its dialog's user data.
PropertySheetContext* ContextOfPage(HWND page);
bool HasEvent(const std::vector<std::string>& events, const std::string& e);

}  // namespace sheettest
