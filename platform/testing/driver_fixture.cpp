/*
 * Test setup that installs a driver and its printer, plus a scoped declaration of a system module
 * with the loader.
 */
#include "platform_testing/driver_fixture.h"

#include <vector>

namespace plat_testing {

void DriverTest::SetUp() {
  DriverInstallOptions options = InstallOptions();
  std::string error;
  // A failed assertion leaves SetUp here, so no printer is added without its driver.
  ASSERT_TRUE(InstallDriver(options, &installed_, &error)) << error;
  ASSERT_TRUE(AddPrinter(kPrinterName, options.driverName, kPortName, &error)) << error;
}

ScopedSystemModule::ScopedSystemModule(const std::u16string& fileName,
                                       std::initializer_list<PLAT_EXPORT> exports)
    : name_(fileName) {
  std::vector<PLAT_EXPORT> list(exports);
  PlatLoaderDeclareSystemModule(name_.c_str(), list.data(), DWORD(list.size()));
}

// Uses the stored name, matching the constructor's declaration.
ScopedSystemModule::~ScopedSystemModule() {
  PlatLoaderRemoveSystemModule(name_.c_str());
}

}  // namespace plat_testing
