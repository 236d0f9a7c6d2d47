/*
 * Loads the installed renderer DLL by its path and reaches it through exported names alone, which
 * covers the export names and the function pointers handed across the module boundary. The order
 * is load, query, enable, disable, free.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/internal/loader_hooks.h"
#include "platform/winddi.h"
#include "platform/windows.h"
#include "platform_testing/driver_fixture.h"

namespace {

// Looks up an export by name and gives it the caller's function type. A missing name yields null,
// so check the result before calling it.
template <typename F>
F Export(HMODULE h, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(h, name)));
}

// GDI's first steps with the installed DLL: load it from the driver
// folder, ask for user mode, take the hook table, unload.
class DriverLoadTest : public plat_testing::DriverTest {};

TEST_F(DriverLoadTest, LoadsAnswersAndUnloads) {
  std::u16string path = installed_.driverFolder + u"\\VRDX_UM.DLL";
  HMODULE h = LoadLibraryW(path.c_str());
  ASSERT_NE(h, nullptr);
  auto query = Export<PFN_DrvQueryDriverInfo>(h, "DrvQueryDriverInfo");
  auto enable = Export<PFN_DrvEnableDriver>(h, "DrvEnableDriver");
  auto disable = Export<PFN_DrvDisableDriver>(h, "DrvDisableDriver");
  ASSERT_NE(query, nullptr);
  ASSERT_NE(enable, nullptr);
  ASSERT_NE(disable, nullptr);

  DWORD userMode = 0, needed = 0;
  EXPECT_TRUE(query(DRVQUERY_USERMODE, &userMode, sizeof userMode, &needed));
  EXPECT_EQ(userMode, DWORD(TRUE));
  DRVENABLEDATA ded{};
  ASSERT_TRUE(enable(0x20000, sizeof ded, &ded));
  EXPECT_EQ(ded.c, 25u);
  EXPECT_EQ(ded.pdrvfn[0].iFunc, ULONG(INDEX_DrvEnablePDEV));
  // The table has to point into this loaded module, not into another copy of the driver code.
  EXPECT_EQ(reinterpret_cast<void*>(ded.pdrvfn[0].pfn),
            reinterpret_cast<void*>(GetProcAddress(h, "DrvEnablePDEV")));
  disable();
  EXPECT_TRUE(FreeLibrary(h));
  // A reference still held on the DLL would keep this above zero.
  EXPECT_EQ(PlatLoaderRefCount(h), 0u);
}

}  // namespace
