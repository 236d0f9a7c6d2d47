// Test fixtures around the driver install, and platform-provided system
// modules declared for one test.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/internal/loader_hooks.h"
#include "platform_testing/install.h"
#include "platform_testing/root.h"

namespace plat_testing {

// A fresh root with the driver installed and one printer on "USB001".
class DriverTest : public PlatformTest {
 protected:
  static constexpr const char16_t* kPrinterName = u"Kalto-C Color 1";
  static constexpr const char16_t* kPortName = u"USB001";

  void SetUp() override;
  // Override to install other files or another driver name.
  virtual DriverInstallOptions InstallOptions() const { return {}; }

  DriverInstallResult installed_;
};

// Declares a system module ("uxtheme.dll") with exports for its lifetime.
class ScopedSystemModule {
 public:
  ScopedSystemModule(const std::u16string& fileName, std::initializer_list<PLAT_EXPORT> exports);
  ~ScopedSystemModule();
  ScopedSystemModule(const ScopedSystemModule&) = delete;
  ScopedSystemModule& operator=(const ScopedSystemModule&) = delete;

 private:
  std::u16string name_;
};

}  // namespace plat_testing
