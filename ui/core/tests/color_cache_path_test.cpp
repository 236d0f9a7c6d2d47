// Where the colour cache files go: the user's data folder from Windows 6
// on, the token's profile with the data folder below it before, and no
// cache at all when the path would not fit.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/internal/kernel_hooks.h"
#include "print_scenario_fixture.h"
#include "ui_core/document_events.h"

namespace scenario {
namespace {

class OldSystemCache : public PrintScenarioTest {
 protected:
  void BeforeAttach() override {
    plat::SystemConfig config = plat::GetSystemConfig();
    config.osMajor = 5;
    config.osMinor = 1;
    plat::SetSystemConfig(config);
  }
};

TEST_F(OldSystemCache, CacheFilesGoBelowTheProfileInTheDataFolder) {
  char base[260] = {};
  BuildColorCacheBasePath(base, kPrinterName);
  EXPECT_STREQ(base, "C:\\Users\\User\\Corvane\\VRDXCMS");
  EXPECT_TRUE(std::filesystem::is_directory(root_.Host(u"C:\\Users\\User\\Corvane"))) << "made when missing";
}

using CachePath = PrintScenarioTest;

TEST_F(CachePath, FromWindows6OnTheUsersDataFolderHoldsThem) {
  char base[260] = {};
  BuildColorCacheBasePath(base, kPrinterName);
  EXPECT_STREQ(base, "C:\\Users\\User\\AppData\\Local\\Corvane\\Drv\\VRDX\\VRDXCMS");
}

TEST_F(CachePath, APathTooLongForTheCacheBuildsWithoutOne) {
  struct Case {
    const char* name;
    size_t folderLength;  // of the local application data folder
    bool cached;
  } cases[] = {
      // Base "<folder>\Corvane\Drv\VRDX\VRDXCMS" is folder + 25; with
      // "0.BIN" and the NUL it needs folder + 31 bytes of the 260.
      {"fits exactly", 229, true},
      {"one byte over", 230, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string folder = u"C:\\L";
    while (folder.size() < c.folderLength) folder += u'x';
    plat::SystemConfig config = plat::GetSystemConfig();
    config.localAppDataDir = folder;
    plat::ScopedSystemConfig scoped(config);
    char base[260] = {};
    BuildColorCacheBasePath(base, kPrinterName);
    EXPECT_EQ(base[0] != 0, c.cached);
    if (c.cached) EXPECT_EQ(std::strlen(base) + 5 + 1, 260u);
    DriverDevmode dm = DefaultDevmode();
    dm.wColorMode = 1;
    PipelineRun run = RunPipeline(dm);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(OfCode(run.escapes, 11040).size(), 1u) << "the transforms are built all the same";
    EXPECT_EQ(std::filesystem::exists(root_.Host(folder + u"\\Corvane\\Drv\\VRDX\\VRDXCMS0.BIN")), c.cached);
  }
}

}  // namespace
}  // namespace scenario
