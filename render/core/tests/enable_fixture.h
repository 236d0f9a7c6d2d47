// A machine with the driver installed, one printer per fixture model, the
// model caches written as the printer interface writes them, and the
// renderer's process state set up as its DLL attach does.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform_testing/driver_fixture.h"
#include "render_core/driver_pdev.h"

namespace enable_test {

inline constexpr char16_t kColor[] = u"Kalto-C Color 1";
inline constexpr char16_t kMono[] = u"Kalto-C Mono 30";
inline constexpr char16_t kA3[] = u"Kalto-C A3 Finisher";
inline constexpr char16_t kFine[] = u"Kalto-C Fine 1200";

// The printer of a model is named after it with " P".
std::u16string PrinterOf(const std::u16string& model);

// What GDI gets back from DrvEnablePDEV.
struct Enabled {
  DriverPdev* pdev = nullptr;
  GDIINFO gdi{};
  DEVINFO devinfo{};
};

class EnableTest : public plat_testing::DriverTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The model's default DEVMODE as the printer interface makes it.
  DriverDevmode DefaultDevmode(const std::u16string& model);
  // DrvEnablePDEV on the model's printer through the hook; pdev null on
  // failure. The printer stays open until the test ends.
  Enabled Enable(const std::u16string& model, const DEVMODEW* pdm);
  HANDLE Printer(const std::u16string& model);
  HDEV Hdev() const { return hdev_; }
  void Disable(DriverPdev* pdev);

  HMODULE driver_ = nullptr;  // the installed VRDX_UM.DLL, for its folder
  HMODULE ui_ = nullptr;      // the installed VRDX_UI.DLL, when built
  HDEV hdev_ = nullptr;
  CRITICAL_SECTION lock_;
  std::vector<HANDLE> printers_;
  size_t blocks_ = 0;
  // Set when blocks_ was taken mid-test: the end may then hold fewer.
  bool blocksMayShrink_ = false;
  LONG surfaces_ = 0, palettes_ = 0;
};

}  // namespace enable_test
