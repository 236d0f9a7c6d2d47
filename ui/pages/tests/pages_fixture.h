// A printer of the fixture model with the printer interface's own state
// (driver data, model records) set up in this process, and a sheet context
// over the printer's default DEVMODE, for the shared dialog helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/internal/user_host.h"
#include "platform/windows.h"
#include "platform_testing/driver_fixture.h"
#include "ui_core/property_sheet.h"

namespace pagestest {

class PagesTest : public plat_testing::DriverTest {
 protected:
  plat_testing::DriverInstallOptions InstallOptions() const override;
  void SetUp() override;
  void TearDown() override;

  std::u16string DriverFile(const std::u16string& name) const {
    return installed_.driverFolder + u"\\" + name;
  }
  DriverDevmode* Dm() { return ctx_->pdmWorking; }
  // The model's row of a paper id (-1 when not listed).
  int RowOf(int paperId) const;

  HMODULE ui_ = nullptr;
  HANDLE printer_ = nullptr;
  PropertySheetContext* ctx_ = nullptr;
};

// A dialog-like parent window with children of the given ids; a child
// of id 30 records the messages it gets.
class TestDialog {
 public:
  explicit TestDialog(std::initializer_list<std::pair<int, const char16_t*>> children);
  ~TestDialog();
  HWND hwnd() const { return hwnd_; }
  struct Message {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
  };
  static std::vector<Message>& Recorded();

 private:
  HWND hwnd_ = nullptr;
};

}  // namespace pagestest
