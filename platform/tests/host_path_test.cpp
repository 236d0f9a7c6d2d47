/*
 * Checks how Windows paths are turned into host paths below the directory named by PLATFORM_ROOT,
 * and back again, along with the UTF-8 conversion those names pass through. The fixture builds a
 * small folder tree, points the variable at it before a test and removes both afterwards, so an
 * expected host path is the root plus a known tail.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/internal/host.h"

namespace fs = std::filesystem;

namespace {

class HostPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's tree.
    root_ = fs::temp_directory_path() / ("plat-host-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "C" / "Windows" / "System32");
    setenv("PLATFORM_ROOT", root_.c_str(), 1);
  }
  void TearDown() override {
    fs::remove_all(root_);
    unsetenv("PLATFORM_ROOT");
  }
  fs::path root_;
};

TEST_F(HostPathTest, MapsDriveAndMatchesExistingComponentsWithoutCase) {
  struct Case {
    const char16_t* win;
    std::string host;
  } cases[] = {
      {u"C:\\Windows\\System32\\x.ini", "/C/Windows/System32/x.ini"},
      {u"c:/WINDOWS/system32/X.INI", "/C/Windows/System32/X.INI"},
      {u"\\windows\\a\\..\\b", "/C/Windows/b"},
      {u"D:\\data", "/D/data"},
      {u"C:\\Windows\\.\\System32\\", "/C/Windows/System32"},
  };
  // Folders that exist take their spelling on disk, while the missing X.INI keeps the caller's. A
  // path without a drive lands on C.
  for (const Case& c : cases) {
    std::string host;
    ASSERT_TRUE(plat::MapPath(c.win, host)) << plat::ToUtf8(c.win);
    EXPECT_EQ(host, root_.string() + c.host) << plat::ToUtf8(c.win);
  }
}

TEST_F(HostPathTest, RefusesPathsOutsideTheRoot) {
  std::string host;
  EXPECT_FALSE(plat::MapPath(u"\\\\server\\share\\f", host));
  EXPECT_FALSE(plat::MapPath(u"C:\\a\\b:stream", host));
  EXPECT_FALSE(plat::MapPath(u"", host));
}

TEST_F(HostPathTest, WindowsPathOfInvertsTheMapping) {
  EXPECT_EQ(plat::WindowsPathOf(root_.string() + "/C/Windows/System32"), u"C:\\Windows\\System32");
}

TEST(HostText, Utf8RoundTripKeepsSurrogatePairs) {
  std::u16string s = u"A\u00e9\u65e5\U0001F600";
  EXPECT_EQ(plat::FromUtf8(plat::ToUtf8(s)), s);
  // The byte 0xFF cannot occur in UTF-8, so it decodes to the replacement character.
  EXPECT_EQ(plat::FromUtf8("\xff"), u"\xFFFD");
}

}  // namespace
