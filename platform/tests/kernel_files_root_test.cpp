// Paths stay inside the platform root: symbolic links that lead out of it
// are refused; file names compare without case beyond A..Z.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/windows.h"
#include "platform_testing/root.h"

namespace {

namespace fs = std::filesystem;

// Works with two trees: the platform root from the base class, and a separate host directory that
// stands for everything beyond it. TearDown removes the second one itself, as the root does not
// contain it.
class KernelFilesRootTest : public plat_testing::PlatformTest {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so it needs a writable string, and the result is
    // copied only afterwards.
    std::string pattern = (fs::temp_directory_path() / "vrdx-outside-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    outside_ = pattern;
    std::ofstream(outside_ + "/secret.txt") << "secret";
    std::ofstream(outside_ + "/secret.ini") << "[S]\r\nK=secret\r\n";
    fs::create_directories(root_.Host(u"C:\\Data"));
    std::ofstream(root_.Host(u"C:\\Data\\inside.txt")) << "inside";
  }
  void TearDown() override { fs::remove_all(outside_); }

  // The target is stored in the link as given, so a relative one is later resolved from the folder
  // that holds the link.
  void Link(const std::u16string& winPath, const std::string& target) {
    ASSERT_EQ(::symlink(target.c_str(), root_.Host(winPath).c_str()), 0);
  }
  // Returns ERROR_SUCCESS for an open that worked and not the last error, because OPEN_ALWAYS and
  // CREATE_ALWAYS leave ERROR_ALREADY_EXISTS behind when they succeed on an existing file.
  static DWORD OpenError(const char16_t* path, DWORD disposition = OPEN_EXISTING) {
    HANDLE h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError();
    CloseHandle(h);
    return ERROR_SUCCESS;
  }

  std::string outside_;
};

TEST_F(KernelFilesRootTest, LinksOutOfTheRootAreRefused) {
  Link(u"C:\\Out", outside_);
  Link(u"C:\\Data\\secret.txt", outside_ + "/secret.txt");
  Link(u"C:\\Dangling", outside_ + "/none");
  struct Case {
    const char16_t* path;
    DWORD disposition;
  };
  // The cases differ in the harm a followed link would do: CREATE_NEW would make a file outside,
  // CREATE_ALWAYS would empty secret.txt, and OPEN_ALWAYS on the dangling link would create its
  // target. The others reach the secret through different spellings of the path.
  for (const Case& c :
       {Case{u"C:\\Out\\secret.txt", OPEN_EXISTING}, Case{u"C:\\out\\SECRET.TXT", OPEN_EXISTING},
        Case{u"C:\\Out\\new.txt", CREATE_NEW}, Case{u"C:\\Data\\secret.txt", OPEN_EXISTING},
        Case{u"C:\\Data\\Secret.txt", CREATE_ALWAYS}, Case{u"C:\\Dangling", OPEN_ALWAYS},
        Case{u"C:\\Data\\..\\Out\\secret.txt", OPEN_EXISTING}}) {
    SCOPED_TRACE(fs::path(std::u16string(c.path)).string());
    EXPECT_EQ(OpenError(c.path, c.disposition), DWORD(ERROR_ACCESS_DENIED));
  }
  EXPECT_EQ(GetFileAttributesW(u"C:\\Out\\secret.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  WIN32_FIND_DATAW found;
  EXPECT_EQ(FindFirstFileW(u"C:\\Out\\*", &found), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(DeleteFileW(u"C:\\Out\\secret.txt"));
  EXPECT_FALSE(CopyFileW(u"C:\\Data\\inside.txt", u"C:\\Out\\copy.txt", FALSE));
  EXPECT_FALSE(CreateDirectoryW(u"C:\\Out\\made", nullptr));

  WCHAR value[32];
  // The profile read returns the caller's default when the file is refused; "secret" here would
  // mean that the link was followed.
  GetPrivateProfileStringW(u"S", u"K", u"none", value, 32, u"C:\\Out\\secret.ini");
  EXPECT_EQ(std::u16string(value), u"none");
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"K", u"v", u"C:\\Out\\new.ini"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));

  // Nothing outside was read, made or changed.
  EXPECT_EQ(fs::directory_entry(outside_ + "/secret.txt").file_size(), 6u);
  // Each name belongs to one call above: new.txt to CREATE_NEW, copy.txt to the copy, made to the
  // new folder, new.ini to the profile write and none to the dangling link.
  EXPECT_FALSE(fs::exists(outside_ + "/new.txt"));
  EXPECT_FALSE(fs::exists(outside_ + "/copy.txt"));
  EXPECT_FALSE(fs::exists(outside_ + "/made"));
  EXPECT_FALSE(fs::exists(outside_ + "/new.ini"));
  EXPECT_FALSE(fs::exists(outside_ + "/none"));
}

TEST_F(KernelFilesRootTest, LinksInsideTheRootAreFollowed) {
  // An absolute host target is accepted as long as it ends inside the root.
  Link(u"C:\\Alias", root_.Host(u"C:\\Data"));
  // Resolved from the host folder of drive C, where the link lies, which gives C:\Data\inside.txt.
  Link(u"C:\\Relative", "Data/inside.txt");
  EXPECT_EQ(OpenError(u"C:\\Alias\\inside.txt"), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(OpenError(u"C:\\relative"), DWORD(ERROR_SUCCESS));
  EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"K", u"v", u"C:\\Alias\\x.ini"));
  EXPECT_TRUE(fs::exists(root_.Host(u"C:\\Data\\x.ini")));
}

TEST_F(KernelFilesRootTest, FileNamesCompareWithoutCaseBeyondAToZ) {
  for (const char16_t* name : {u"C:\\Data\\Ärger.txt", u"C:\\Data\\Отчёт.txt", u"C:\\Data\\Σελίδα.txt"}) {
    HANDLE h = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  }
  // The same names with the case of their letters changed. CREATE_NEW is the probe: on a host file
  // system that tells case apart, an exact look-up would miss the file and make a second one.
  for (const char16_t* name : {u"C:\\DATA\\äRGER.TXT", u"C:\\data\\ОТЧЁТ.TXT", u"C:\\Data\\ΣΕΛΊΔΑ.TXT"}) {
    SCOPED_TRACE(fs::path(std::u16string(name)).string());
    EXPECT_NE(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES);
    HANDLE h = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << "the existing file, not a second one";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
  }
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(u"C:\\Data\\ä*", &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  // The search reports the name as it is stored, not as the pattern spells it.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(found.cFileName)), u"Ärger.txt");
  FindClose(find);
}

}  // namespace
