// The library loads by its Windows path and hands out its tables through
// the entry points a caller binds by name.
#include <gtest/gtest.h>

#include <filesystem>

#include "color_tables/cmdt.h"
#include "platform/windows.h"
#include "platform_testing/root.h"

namespace {

namespace fs = std::filesystem;

// Loads the library as a client would, by Windows path and with functions looked up by name. SetUp
// copies the built DLL to the host location behind C:\drv, and the test then resolves the exports,
// calls a few through typed pointers and unloads the module.
class LibraryLoadTest : public plat_testing::PlatformTest {
 protected:
  void SetUp() override {
    const fs::path target = root_.Host(u"C:\\drv\\VRDXCMDT.DLL");
    fs::create_directories(target.parent_path());
    fs::copy_file(fs::path(plat_testing::BinaryDir()) / "bin" / "VRDXCMDT.DLL", target);
  }
};

TEST_F(LibraryLoadTest, EveryEntryPointIsFoundByName) {
  HMODULE module = LoadLibraryA("C:\\drv\\VRDXCMDT.DLL");
  ASSERT_NE(module, nullptr);
  const char* names[] = {
      "getinst",           "delinst",         "stGetOTHERTBL", "stGetCCMPARAM", "stGetBKTBL",
      "stGetCCMLUT",       "stGetFILTERCONF", "stGetDATARF_C", "stGetCONVERT",  "stGetGRADATDENSITY",
      "stGetTARGETDENSITY"};
  for (const char* name : names) EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
  // Internals stay hidden.
  EXPECT_EQ(GetProcAddress(module, "ClampTableType"), nullptr);

  // GetProcAddress returns an untyped function pointer, so each PFN type must match the export's
  // real signature.
  auto get = reinterpret_cast<PFN_getinst>(GetProcAddress(module, "getinst"));
  auto release = reinterpret_cast<PFN_delinst>(GetProcAddress(module, "delinst"));
  auto other = reinterpret_cast<PFN_stGetTable>(GetProcAddress(module, "stGetOTHERTBL"));
  auto lut = reinterpret_cast<PFN_stGetCCMLUT>(GetProcAddress(module, "stGetCCMLUT"));
  // Stops here if a lookup failed, before a null pointer is called.
  ASSERT_TRUE(get && release && other && lut);
  CMS_TableManager* inst = get();
  ASSERT_NE(inst, nullptr);
  const BYTE* ramp = other(inst);
  ASSERT_NE(ramp, nullptr);
  EXPECT_EQ(ramp[77], 77);
  // Resolution index 2 is accepted, while 4 is out of range and yields null.
  EXPECT_NE(lut(inst, 0, 2, 1, 0, 4, 0), nullptr);
  EXPECT_EQ(lut(inst, 0, 4, 1, 0, 4, 0), nullptr);
  // The instance goes first, since its code and tables live in the module being unloaded.
  release(inst);
  EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
