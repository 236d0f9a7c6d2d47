/*
 * Copies of one test module are placed in folders of a simulated Windows disk, loaded through the
 * Win32 loader calls, and judged by what comes back. The evidence is the handle, the path the
 * module reports, its exports, the last error, the loader's counters and a log that the module
 * writes from DllMain. The log's location travels through the process environment, so it has to be
 * set before any load. Hooks stand in for conditions that are hard to stage, such as a missing
 * file, a missing export or a system library.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "loader_test_support.h"
#include "platform/internal/loader_hooks.h"
#include "platform/windows.h"
#include "platform_testing/driver_fixture.h"
#include "platform_testing/root.h"

namespace {

using plat_test::PlaceModule;

typedef int (*AddFn)(int, int);

// Builds the string from the returned length, so a failed call, which returns 0, gives an empty
// string.
std::u16string ModulePath(HMODULE h) {
  WCHAR buf[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(h, buf, MAX_PATH);
  return std::u16string(buf, n);
}

// Every test module logs its DllMain notices to a file of the root.
class LoaderTest : public plat_testing::PlatformTest {
 protected:
  void SetUp() override {
    log_ = root_.path() + "/dllmain.log";
    // DllMain runs inside the load call and can take no arguments from the test, so it gets its
    // settings through the environment. Those outlive a test, which is why TearDown removes them.
    setenv("PLTMAIN_LOG", log_.c_str(), 1);
    unsetenv("PLTMAIN_REFUSE");
  }
  void TearDown() override {
    unsetenv("PLTMAIN_LOG");
    unsetenv("PLTMAIN_REFUSE");
  }
  // Reads the file from the start at each call, so a test can look again after every step. If no
  // module has written anything the file is missing and the result is empty.
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string log_;
};

TEST_F(LoaderTest, FullPathLoadCallsDllMainWithTheModulesWindowsPath) {
  PlaceModule(root_, "PLTMAIN.DLL", u"C:\\Windows\\System32");
  // The spelling differs from the placed file on purpose. Lookup ignores case, but the module must
  // report the path as it is spelled on disk.
  HMODULE h = LoadLibraryW(u"c:\\windows\\SYSTEM32\\pltmain.dll");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(ModulePath(h), u"C:\\Windows\\System32\\PLTMAIN.DLL");
  auto add = reinterpret_cast<AddFn>(GetProcAddress(h, "PlatTestAdd"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  EXPECT_EQ(Log(), (std::vector<std::string>{"attach C:\\Windows\\System32\\PLTMAIN.DLL"}));
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(Log(), (std::vector<std::string>{"attach C:\\Windows\\System32\\PLTMAIN.DLL",
                                             "detach C:\\Windows\\System32\\PLTMAIN.DLL"}));
}

TEST_F(LoaderTest, RefusingDllMainFailsTheLoadAndUnloads) {
  PlaceModule(root_, "PLTMAIN.DLL", u"C:\\Windows\\System32");
  // This has to be set before the load, because DllMain decides while LoadLibraryW is still
  // running.
  setenv("PLTMAIN_REFUSE", "1", 1);
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"PLTMAIN.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DLL_INIT_FAILED));
  EXPECT_EQ(GetModuleHandleW(u"PLTMAIN.DLL"), nullptr);
  // A refused load is not counted as a load.
  EXPECT_EQ(PlatLoaderLoadCount(u"PLTMAIN.DLL"), 0u);
  // The refusal is followed by a detach notice, as Windows sends it.
  EXPECT_EQ(Log(), (std::vector<std::string>{"attach C:\\Windows\\System32\\PLTMAIN.DLL",
                                             "detach C:\\Windows\\System32\\PLTMAIN.DLL"}));
  // A later load runs DllMain afresh.
  unsetenv("PLTMAIN_REFUSE");
  HMODULE h = LoadLibraryW(u"PLTMAIN.DLL");
  ASSERT_NE(h, nullptr);
  // Three lines: attach and detach from the refused load, then attach from this one.
  EXPECT_EQ(Log().size(), 3u);
  FreeLibrary(h);
}

// Each successful load takes one reference and each FreeLibrary gives one back, even when the
// handles are equal. The module stays usable until the count reaches zero, and only then does
// DllMain see the detach.
TEST_F(LoaderTest, ReferenceCountsDetachOnlyAtTheLastFree) {
  PlaceModule(root_, "PLTMAIN.DLL", u"C:\\Windows\\System32");
  HMODULE first = LoadLibraryW(u"C:\\Windows\\System32\\PLTMAIN.DLL");
  HMODULE second = LoadLibraryW(u"pltmain");  // bare name, no extension: the loaded module
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(second, first);
  EXPECT_EQ(PlatLoaderRefCount(first), 2u);
  EXPECT_EQ(GetModuleHandleW(u"PLTMAIN.DLL"), first);
  EXPECT_EQ(PlatLoaderRefCount(first), 2u);  // GetModuleHandle takes no reference

  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(Log().size(), 1u);  // attach only
  // One reference is left, so exports must still resolve after the first free.
  EXPECT_NE(GetProcAddress(first, "PlatTestAdd"), nullptr);
  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_EQ(Log().size(), 2u);
  EXPECT_EQ(Log().back(), "detach C:\\Windows\\System32\\PLTMAIN.DLL");
  EXPECT_EQ(PlatLoaderRefCount(first), 0u);
  EXPECT_EQ(GetModuleHandleW(u"PLTMAIN.DLL"), nullptr);
  // These counters add up over time and do not fall when the module goes: 2 loads and 2 frees
  // remain although the reference count is 0. They are kept by name without regard to case.
  EXPECT_EQ(PlatLoaderLoadCount(u"pltmain.dll"), 2u);
  EXPECT_EQ(PlatLoaderFreeCount(u"PLTMAIN.DLL"), 2u);

  // A stale handle is refused, not followed.
  SetLastError(0);
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

// One arrangement of copies and the path that should win. A null expected path means that the load
// must fail.
struct SearchCase {
  const char* name;
  std::vector<std::u16string> folders;  // where copies of the module lie
  const char16_t* expected;             // module path loaded, or nullptr
};

class BareNameSearchTest : public LoaderTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(BareNameSearchTest, LoadsFromTheFirstFolderInSearchOrder) {
  const SearchCase& c = GetParam();
  // The copies are identical, so the path of the loaded module is the one thing that tells which
  // folder was used.
  for (const std::u16string& f : c.folders) PlaceModule(root_, "PLTMAIN.DLL", f);
  // The extra search folder is set in every case, even where no copy lies in it, so an empty first
  // folder must not end the search.
  PlatLoaderSetSearchFolder(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3");
  SetLastError(0);
  HMODULE h = LoadLibraryW(u"PLTMAIN.DLL");
  if (!c.expected) {
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    return;
  }
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(ModulePath(h), std::u16string(c.expected));
  FreeLibrary(h);
}

// Each of the first three cases drops the folder that won the one before, which pins the full
// order: driver folder, System32, Windows. The last two prove that the search stops there.
INSTANTIATE_TEST_SUITE_P(
    Folders, BareNameSearchTest,
    ::testing::Values(SearchCase{"DriverFolderFirst",
                                 {u"C:\\Windows\\System32\\spool\\drivers\\x64\\3", u"C:\\Windows\\System32",
                                  u"C:\\Windows"},
                                 u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\PLTMAIN.DLL"},
                      SearchCase{"SystemBeforeWindows",
                                 {u"C:\\Windows\\System32", u"C:\\Windows"},
                                 u"C:\\Windows\\System32\\PLTMAIN.DLL"},
                      SearchCase{"WindowsLast", {u"C:\\Windows"}, u"C:\\Windows\\PLTMAIN.DLL"},
                      SearchCase{"OtherFoldersAreNotSearched", {u"C:\\Program Files\\Other"}, nullptr},
                      SearchCase{"Nowhere", {}, nullptr}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// A module is identified by its full path and not by its file name, so the second load must not
// return the first handle. Each copy gets its own attach notice with its own path.
TEST_F(LoaderTest, SameFileInTwoFoldersGivesTwoModules) {
  PlaceModule(root_, "PLTMAIN.DLL", u"C:\\A");
  PlaceModule(root_, "PLTMAIN.DLL", u"C:\\B");
  HMODULE a = LoadLibraryW(u"C:\\A\\PLTMAIN.DLL");
  HMODULE b = LoadLibraryW(u"C:\\B\\PLTMAIN.DLL");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(ModulePath(a), u"C:\\A\\PLTMAIN.DLL");
  EXPECT_EQ(ModulePath(b), u"C:\\B\\PLTMAIN.DLL");
  EXPECT_EQ(Log(), (std::vector<std::string>{"attach C:\\A\\PLTMAIN.DLL", "attach C:\\B\\PLTMAIN.DLL"}));
  FreeLibrary(a);
  FreeLibrary(b);
}

TEST_F(LoaderTest, AbsentModuleHookHidesAnExistingFile) {
  PlaceModule(root_, "PLTMAIN.DLL", u"C:\\Windows\\System32");
  // The hook goes by file name and ignores case, so it hides the module from a full path as well
  // as from a search. The empty log shows that no code ran, and clearing the hook makes the file
  // loadable again.
  PlatLoaderSetModuleAbsent(u"pltmain.dll", TRUE);
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"C:\\Windows\\System32\\PLTMAIN.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(LoadLibraryW(u"PLTMAIN.DLL"), nullptr);
  EXPECT_TRUE(Log().empty());
  PlatLoaderSetModuleAbsent(u"pltmain.dll", FALSE);
  HMODULE h = LoadLibraryW(u"PLTMAIN.DLL");
  EXPECT_NE(h, nullptr);
  FreeLibrary(h);
}

TEST_F(LoaderTest, AbsentExportHookHidesOneExport) {
  PlaceModule(root_, "PLTMAIN.DLL", u"C:\\Windows\\System32");
  HMODULE h = LoadLibraryW(u"PLTMAIN.DLL");
  ASSERT_NE(h, nullptr);
  // The hook is set after the load and still takes effect, since exports are looked up at each
  // GetProcAddress. The other export stays visible.
  PlatLoaderSetExportAbsent(u"PLTMAIN.DLL", "PlatTestAdd", TRUE);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(h, "PlatTestAdd"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
  EXPECT_NE(GetProcAddress(h, "PlatTestSecond"), nullptr);
  EXPECT_EQ(GetProcAddress(h, "NoSuchExport"), nullptr);
  FreeLibrary(h);
}

// The test compares the addresses of these two functions and does not call them.
int FakeOpenTheme() {
  return 41;
}
int FakeCloseTheme() {
  return 42;
}

TEST_F(LoaderTest, SystemModulesAreAbsentUntilDeclared) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"UxTheme.dll"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
  {
    // The module exists as long as this object does; at the end of the block the name is unknown
    // again, as the last check shows.
    plat_testing::ScopedSystemModule uxtheme(
        u"uxtheme.dll", {{"OpenThemeData", reinterpret_cast<FARPROC>(&FakeOpenTheme)},
                         {"CloseThemeData", reinterpret_cast<FARPROC>(&FakeCloseTheme)}});
    HMODULE h = LoadLibraryW(u"UxTheme.dll");
    ASSERT_NE(h, nullptr);
    // The full path leads to the module already loaded under its bare name. This takes a second
    // reference, which is why two frees follow.
    EXPECT_EQ(LoadLibraryW(u"C:\\Windows\\System32\\uxtheme.dll"), h);
    EXPECT_EQ(GetProcAddress(h, "OpenThemeData"), reinterpret_cast<FARPROC>(&FakeOpenTheme));
    EXPECT_EQ(GetProcAddress(h, "CloseThemeData"), reinterpret_cast<FARPROC>(&FakeCloseTheme));
    EXPECT_EQ(GetProcAddress(h, "DrawThemeText"), nullptr);
    EXPECT_EQ(GetModuleHandleW(u"uxtheme"), h);
    // The path keeps the spelling of the first load request, not that of the declaration or the
    // later load.
    EXPECT_EQ(ModulePath(h), u"C:\\Windows\\System32\\UxTheme.dll");
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(GetModuleHandleW(u"uxtheme.dll"), nullptr);
  }
  EXPECT_EQ(LoadLibraryW(u"UxTheme.dll"), nullptr);
}

TEST_F(LoaderTest, DataFileLoadRunsNoCodeAndGivesNoExports) {
  PlaceModule(root_, "PLTMAIN.DLL", u"C:\\Windows\\System32");
  // Loaded as data, the module gets no DllMain call, offers no exports and cannot be found by
  // name. The handle is still owned by the caller and has to be freed.
  HMODULE h = LoadLibraryExW(u"C:\\Windows\\System32\\PLTMAIN.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(GetProcAddress(h, "PlatTestAdd"), nullptr);
  EXPECT_EQ(GetModuleHandleW(u"PLTMAIN.DLL"), nullptr);
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_TRUE(Log().empty());
}

TEST_F(LoaderTest, FileThatIsNoModuleFailsWithBadFormat) {
  std::string folder = root_.Host(u"C:\\Windows\\System32");
  std::filesystem::create_directories(folder);
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // load begins.
  std::ofstream(folder + "/BROKEN.DLL") << "not a module";
  SetLastError(0);
  // The file is found but cannot be loaded, so the error must differ from the one for a missing
  // module.
  EXPECT_EQ(LoadLibraryW(u"BROKEN.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), 193u);  // ERROR_BAD_EXE_FORMAT
  EXPECT_EQ(LoadLibraryExW(u"BROKEN.DLL", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH), nullptr);
}

TEST_F(LoaderTest, ProcessModuleFileNameIsConfigurableAndTruncates) {
  // A null handle stands for the process itself, whose default image is the print spooler.
  EXPECT_EQ(ModulePath(nullptr), u"C:\\Windows\\System32\\spoolsv.exe");
  PlatLoaderSetProcessImagePath(u"C:\\Program Files\\App\\app.exe");
  EXPECT_EQ(ModulePath(GetModuleHandleW(nullptr)), u"C:\\Program Files\\App\\app.exe");
  // The process can also be found by file name, and that name follows the configured path.
  EXPECT_EQ(GetModuleHandleW(u"app.exe"), GetModuleHandleW(nullptr));

  WCHAR small[8];
  SetLastError(0);
  // A short buffer gets seven characters and a terminator, and the result is the buffer size of 8,
  // not the size needed. A caller has to treat a result equal to the size as a cut and try a
  // larger buffer.
  EXPECT_EQ(GetModuleFileNameW(nullptr, small, 8), 8u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::u16string(small), u"C:\\Prog");

  char narrow[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameA(nullptr, narrow, MAX_PATH), 28u);
  EXPECT_STREQ(narrow, "C:\\Program Files\\App\\app.exe");
}

}  // namespace
