// Installing a printer puts the outside modules beside the driver and names
// them in the printer's data, where the rendering driver looks for them.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/spooler.h"
#include "platform/windows.h"
#include "platform_testing/install.h"
#include "platform_testing/root.h"

namespace {

// Follows one install from the driver package to the spooler. InstallDriver must come first, since
// AddPrinter makes the printer from the driver name held in the same options; only then can the
// printer be opened and its data read back. Each module is thus checked twice, once in the list of
// installed files and once as a value in the printer's data.
class OutsideInstall : public plat_testing::PlatformTest {};

TEST_F(OutsideInstall, ModulesAreCopiedAndNamedInPrinterData) {
  plat_testing::DriverInstallOptions options;
  options.binFiles = {"ZBKCSQMU.DLL"};
  options.testdataFiles = {"VRDX.DAT"};
  plat_testing::DriverInstallResult installed;
  std::string error;
  ASSERT_TRUE(plat_testing::InstallDriver(options, &installed, &error)) << error;
  // Only ZBKCSQMU.DLL is asked for in binFiles; the other two have to arrive with the driver
  // itself.
  for (const char16_t* f : {u"VRDXCMSU.DLL", u"VRDXCSCU.DLL", u"ZBKCSQMU.DLL"})
    EXPECT_NE(std::find(installed.files.begin(), installed.files.end(), f), installed.files.end())
        << plat_testing::Narrow(f);
  ASSERT_TRUE(plat_testing::AddPrinter(u"Colour", options.driverName, u"LPT1:", &error)) << error;
  std::u16string name = u"Colour";
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
  const struct {
    const char16_t* value;
    const char16_t* file;
  } expected[] = {{u"ColorModule3", u"VRDXCMSU.DLL"},
                  {u"SuperColor3", u"VRDXCSCU.DLL"},
                  {u"CompressModule3", u"ZBKCSQMU.DLL"}};
  // EXPECT rather than ASSERT lets the loop report every wrong value in one run.
  for (const auto& e : expected) {
    std::u16string value = e.value;
    char16_t data[64] = {};
    DWORD type = 0, needed = 0;
    EXPECT_EQ(
        GetPrinterDataW(printer, value.data(), &type, reinterpret_cast<LPBYTE>(data), sizeof data, &needed),
        DWORD(ERROR_SUCCESS))
        << plat_testing::Narrow(value);
    EXPECT_EQ(std::u16string(data), e.file);
  }
  ClosePrinter(printer);
}

}  // namespace
