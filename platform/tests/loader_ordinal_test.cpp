// GetProcAddress by ordinal (a module's own list, a system module's
// declaration order) and declared system modules standing as files.
#include <gtest/gtest.h>

#include <filesystem>

#include "loader_test_support.h"
#include "platform/internal/loader_hooks.h"
#include "platform/windows.h"

namespace {

typedef int (*IntFn)(void);

class LoaderOrdinalTest : public plat_testing::PlatformTest {
 protected:
  void TearDown() override { PlatLoaderResetHooks(); }
};

int WINAPI Seven() {
  return 7;
}
int WINAPI Eight() {
  return 8;
}

TEST_F(LoaderOrdinalTest, ModuleOrdinalsNameTheirExports) {
  plat_test::PlaceModule(root_, "PLTORD.DLL", u"C:\\App");
  HMODULE m = LoadLibraryW(u"C:\\App\\PLTORD.DLL");
  ASSERT_NE(m, nullptr);
  struct {
    WORD ordinal;
    int result;  // 0: not found
  } cases[] = {{1, 1}, {2, 2}, {3, 0}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ordinal);
    SetLastError(0);
    auto fn = reinterpret_cast<IntFn>(GetProcAddress(m, MAKEINTRESOURCEA(c.ordinal)));
    if (c.result) {
      ASSERT_NE(fn, nullptr);
      EXPECT_EQ(fn(), c.result);
    } else {
      EXPECT_EQ(fn, nullptr);
      EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    }
  }
  // The same export by name and by ordinal.
  EXPECT_EQ(GetProcAddress(m, "Second"), GetProcAddress(m, MAKEINTRESOURCEA(2)));
  FreeLibrary(m);
}

TEST_F(LoaderOrdinalTest, SystemModuleOrdinalsCountFromOneInDeclarationOrder) {
  const PLAT_EXPORT exports[] = {{"Seven", reinterpret_cast<FARPROC>(&Seven)},
                                 {"Eight", reinterpret_cast<FARPROC>(&Eight)}};
  PlatLoaderDeclareSystemModule(u"plsys.dll", exports, 2);
  HMODULE m = LoadLibraryW(u"plsys.dll");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(reinterpret_cast<FARPROC>(GetProcAddress(m, MAKEINTRESOURCEA(2))), exports[1].proc);
  EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCEA(3)), nullptr);
  FreeLibrary(m);
}

TEST_F(LoaderOrdinalTest, DeclaredSystemModuleStandsAsAFileAndLoadsByItsPath) {
  const PLAT_EXPORT exports[] = {{"Seven", reinterpret_cast<FARPROC>(&Seven)}};
  PlatLoaderDeclareSystemModule(u"Ws2_32.dll", exports, 1);
  // A program looks for the file first...
  EXPECT_NE(GetFileAttributesW(u"C:\\Windows\\System32\\Ws2_32.dll"), INVALID_FILE_ATTRIBUTES);
  // ...then loads it by that path and gets the declared module.
  HMODULE m = LoadLibraryW(u"C:\\Windows\\System32\\ws2_32.dll");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(reinterpret_cast<FARPROC>(GetProcAddress(m, "Seven")), exports[0].proc);
  FreeLibrary(m);
}

}  // namespace
