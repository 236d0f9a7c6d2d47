// The four custom control classes: names from the dialog module or the
// fallbacks, a second registration that finds them, a failed registration
// rolled back, and the state block each window holds.
#include "ui_pages/control_classes.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "pages_fixture.h"
#include "platform/internal/kernel_hooks.h"
#include "ui_core/process_state.h"

namespace {
// The class whose registration the window manager refuses, for the
// roll-back test.
std::u16string g_refusedClass;
}  // namespace

// Forwards to the window manager unless the class is the refused one.
extern "C" ATOM WINAPI RegisterClassW(const WNDCLASSW* wc) {
  using Fn = ATOM (*)(const WNDCLASSW*);
  static Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "RegisterClassW"));
  if (wc && wc->lpszClassName && !IS_INTRESOURCE(wc->lpszClassName) && g_refusedClass == wc->lpszClassName) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  return next(wc);
}

namespace pagestest {
namespace {

using namespace plat::user;

const char16_t* const kFallbackNames[] = {u"ZEBBITMAP_CTL", u"ZEBPAGE_REGION_CTL", u"ZEBPAGE_WATERMARK_CTL",
                                          u"ZEBLAYOUTPREVIEW_CTL"};
const char16_t* const kModuleNames[] = {u"SheetBitmap", u"SheetRegion", u"SheetWatermark", u"SheetLayout"};

class ControlClassTest : public PagesTest {
 protected:
  void TearDown() override {
    g_refusedClass.clear();
    if (classModule_) FreeLibrary(classModule_);
    PagesTest::TearDown();
  }
  bool Registered(const char16_t* name) {
    WNDCLASSW wc{};
    return GetClassInfoW(hDriverModule, name, &wc) && wc.hInstance == hDriverModule;
  }
  HMODULE ClassModule() {
    std::filesystem::copy_file(plat_testing::BinaryDir() + "/bin/VRDXRCLS.DLL",
                               root_.Host(DriverFile(u"VRDXRCLS.DLL")),
                               std::filesystem::copy_options::overwrite_existing);
    classModule_ = LoadLibraryW(DriverFile(u"VRDXRCLS.DLL").c_str());
    return classModule_;
  }
  HMODULE classModule_ = nullptr;
};

TEST_F(ControlClassTest, FallbackNamesWithTheSharedClassRecord) {
  ASSERT_TRUE(RegisterControlClasses(nullptr));
  for (int i = 0; i < 4; ++i) {
    WNDCLASSW wc{};
    ASSERT_TRUE(GetClassInfoW(hDriverModule, kFallbackNames[i], &wc)) << i;
    EXPECT_EQ(wc.style, UINT(CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS));
    EXPECT_EQ(wc.cbClsExtra, 0);
    EXPECT_EQ(wc.cbWndExtra, 8);
    EXPECT_EQ(wc.hInstance, hDriverModule);
    EXPECT_EQ(wc.hIcon, nullptr);
    EXPECT_EQ(wc.lpszMenuName, nullptr);
    // The two previews paint on the button face; the others paint it all.
    EXPECT_EQ(wc.hbrBackground, i >= 2 ? reinterpret_cast<HBRUSH>(INT_PTR(15 + 1)) : nullptr);
  }
}

TEST_F(ControlClassTest, ModuleNamesReplaceTheFallbacks) {
  ASSERT_NE(ClassModule(), nullptr);
  ASSERT_TRUE(RegisterControlClasses(classModule_));
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(Registered(kModuleNames[i])) << i;
    EXPECT_FALSE(Registered(kFallbackNames[i])) << i;
  }
}

TEST_F(ControlClassTest, SecondSheetRegistersNothing) {
  ASSERT_TRUE(RegisterControlClasses(nullptr));
  size_t classes = LiveUserObjects().classes;
  EXPECT_TRUE(RegisterControlClasses(nullptr));
  EXPECT_EQ(LiveUserObjects().classes, classes);
}

TEST_F(ControlClassTest, FailedThirdClassUnregistersTheOnesBefore) {
  size_t classes = LiveUserObjects().classes;
  g_refusedClass = kFallbackNames[2];
  EXPECT_FALSE(RegisterControlClasses(nullptr));
  for (const char16_t* name : kFallbackNames) EXPECT_FALSE(Registered(name)) << plat_testing::Narrow(name);
  EXPECT_EQ(LiveUserObjects().classes, classes);
  // Classes an earlier sheet registered go as well.
  g_refusedClass.clear();
  ASSERT_TRUE(RegisterControlClasses(nullptr));
  UnregisterClassW(kFallbackNames[2], hDriverModule);
  UnregisterClassW(kFallbackNames[3], hDriverModule);
  g_refusedClass = kFallbackNames[2];
  EXPECT_FALSE(RegisterControlClasses(nullptr));
  EXPECT_FALSE(Registered(kFallbackNames[0]));
  EXPECT_FALSE(Registered(kFallbackNames[1]));
}

TEST_F(ControlClassTest, FailedRollBackKeepsAClassThatHasWindows) {
  ASSERT_TRUE(RegisterControlClasses(nullptr));
  HWND bitmap =
      CreateWindowExW(0, kFallbackNames[0], u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(bitmap, nullptr);
  UnregisterClassW(kFallbackNames[2], hDriverModule);
  UnregisterClassW(kFallbackNames[3], hDriverModule);
  g_refusedClass = kFallbackNames[2];
  EXPECT_FALSE(RegisterControlClasses(nullptr));
  EXPECT_TRUE(Registered(kFallbackNames[0])) << "the window manager keeps a class with windows";
  EXPECT_FALSE(Registered(kFallbackNames[1]));
  DestroyWindow(bitmap);
}

// Each control holds its state in one movable block from its creation to
// its destruction: the bitmap and region controls from WM_NCCREATE, the
// previews from WM_CREATE.
TEST_F(ControlClassTest, EveryControlHoldsOneStateBlockWhileItLives) {
  ASSERT_TRUE(RegisterControlClasses(nullptr));
  for (const char16_t* name : kFallbackNames) {
    SCOPED_TRACE(plat_testing::Narrow(name));
    size_t blocks = plat::LiveMemoryBlocks();
    HWND h = CreateWindowExW(0, name, u"", WS_POPUP, 0, 0, 40, 40, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    HGLOBAL state = ControlStateHandle(h);
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(GlobalFlags(state) != GMEM_INVALID_HANDLE);
    EXPECT_EQ(plat::LiveMemoryBlocks(), blocks + 1);
    DestroyWindow(h);
    EXPECT_EQ(plat::LiveMemoryBlocks(), blocks);
  }
}

TEST_F(ControlClassTest, ControlWithoutItsBlockIsNotCreated) {
  ASSERT_TRUE(RegisterControlClasses(nullptr));
  size_t blocks = plat::LiveMemoryBlocks();
  for (const char16_t* name : kFallbackNames) {
    SCOPED_TRACE(plat_testing::Narrow(name));
    plat::FailNthAllocation(1);
    HWND h = CreateWindowExW(0, name, u"", WS_POPUP, 0, 0, 40, 40, nullptr, nullptr, nullptr, nullptr);
    plat::ResetMemoryHooks();
    if (h) {
      // The previews close themselves.
      EXPECT_FALSE(IsWindow(h));
    }
    EXPECT_EQ(plat::LiveMemoryBlocks(), blocks);
  }
  EXPECT_EQ(LiveUserObjects().windows, 0u);
}

}  // namespace
}  // namespace pagestest
