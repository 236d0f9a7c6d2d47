// Test roots: a new private folder each, never a predictable path that
// something else may have put there first.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform_testing/root.h"

namespace {

TEST(TestingRootTest, EachRootIsANewPrivateFolder) {
  std::string first, second;
  {
    plat_testing::ScopedPlatformRoot a;
    plat_testing::ScopedPlatformRoot b;
    first = a.path();
    second = b.path();
    EXPECT_NE(first, second);
    for (const std::string& path : {first, second}) {
      struct stat st {};
      ASSERT_EQ(::lstat(path.c_str(), &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      EXPECT_EQ(st.st_mode & 0777, 0700u) << path << ": only its owner may plant files in it";
      EXPECT_EQ(st.st_uid, ::getuid());
    }
    EXPECT_TRUE(std::filesystem::is_directory(b.Host(u"C:\\Windows\\Temp")));
  }
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_FALSE(std::filesystem::exists(second));
}

}  // namespace
