// System facts of the simulated machine and their per-test configuration.
#include <gtest/gtest.h>

#include <string>

#include "platform/internal/kernel_hooks.h"
#include "platform/windows.h"
#include "platform_testing/root.h"

namespace {

// The simulated machine's configuration is shared by the whole process, so a value that one test
// sets would still be there for the next. Resetting on both sides means each test starts from the
// defaults, whatever ran before it, and leaves none of its changes behind.
class KernelSysInfoTest : public plat_testing::PlatformTest {
 protected:
  void SetUp() override { plat::ResetSystemConfig(); }
  void TearDown() override { plat::ResetSystemConfig(); }
};

// A successful directory call returns the length without the terminator: "C:\Windows" gives 10 and
// "C:\Windows\System32" gives 19. Code that sizes a buffer from these results must add one.
TEST_F(KernelSysInfoTest, DefaultFoldersAndSizeProtocol) {
  WCHAR buf[MAX_PATH];
  EXPECT_EQ(GetWindowsDirectoryW(buf, MAX_PATH), 10u);
  EXPECT_EQ(std::u16string(buf), u"C:\\Windows");
  EXPECT_EQ(GetSystemDirectoryW(buf, MAX_PATH), 19u);
  EXPECT_EQ(std::u16string(buf), u"C:\\Windows\\System32");
  // A buffer of 19 has room for the 19 characters but not for the terminator, so the call returns
  // 20. A caller tells failure from success by a result larger than the size it passed in.
  EXPECT_EQ(GetSystemDirectoryW(buf, 19), 20u) << "short buffer: the size needed with the terminator";
  char narrow[MAX_PATH];
  EXPECT_EQ(GetWindowsDirectoryA(narrow, MAX_PATH), 10u);
  EXPECT_STREQ(narrow, "C:\\Windows");

  struct Case {
    int csidl;
    std::u16string path;
  };
  // Each path is checked twice: as text, and as a folder that is present on the simulated disk.
  // The attributes are compared for equality, so an extra bit such as read-only would fail the
  // test too.
  for (const Case& c :
       {Case{CSIDL_COMMON_APPDATA, u"C:\\ProgramData"},
        Case{CSIDL_LOCAL_APPDATA, u"C:\\Users\\User\\AppData\\Local"},
        Case{CSIDL_APPDATA, u"C:\\Users\\User\\AppData\\Roaming"}, Case{CSIDL_PROFILE, u"C:\\Users\\User"},
        Case{CSIDL_WINDOWS, u"C:\\Windows"}, Case{CSIDL_SYSTEM, u"C:\\Windows\\System32"}}) {
    EXPECT_EQ(SHGetFolderPathW(nullptr, c.csidl, nullptr, SHGFP_TYPE_CURRENT, buf), S_OK);
    EXPECT_EQ(std::u16string(buf), c.path);
    EXPECT_EQ(GetFileAttributesW(buf), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY)) << "the folder exists";
  }
  EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, narrow), S_OK);
  EXPECT_STREQ(narrow, "C:\\ProgramData");
  // An unknown folder number gives E_INVALIDARG, which callers can tell from the E_FAIL of a known
  // folder that is missing on disk.
  EXPECT_EQ(SHGetFolderPathW(nullptr, 0x7f, nullptr, 0, buf), E_INVALIDARG);
}

// GetSystemConfig hands out a copy, so a change counts once SetSystemConfig has taken it back. The
// test keeps one copy and sets it twice, so the profile and Windows folders from the first round
// still hold in the second.
TEST_F(KernelSysInfoTest, ConfiguredFoldersAndCreation) {
  plat::SystemConfig c = plat::GetSystemConfig();
  // Changing the profile folder alone also moves the roaming data folder, which is the profile
  // path plus "\AppData\Roaming". In the same way the system folder follows windowsDir.
  c.profileDir = u"C:\\Documents and Settings\\Ken";
  c.windowsDir = u"C:\\WINNT";
  plat::SetSystemConfig(c);
  WCHAR buf[MAX_PATH];
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, buf), S_OK);
  EXPECT_EQ(std::u16string(buf), u"C:\\Documents and Settings\\Ken\\AppData\\Roaming");
  GetSystemDirectoryW(buf, MAX_PATH);
  EXPECT_EQ(std::u16string(buf), u"C:\\WINNT\\System32");

  // A local data folder set explicitly wins over the one under the profile.
  c.localAppDataDir = u"C:\\Elsewhere\\Local";
  plat::SetSystemConfig(c);
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, buf), S_OK);
  // RemoveDirectoryW takes away empty folders alone, so Temp has to go before its parent. Both are
  // asserted because the results below mean nothing while the folder still exists.
  ASSERT_TRUE(RemoveDirectoryW(u"C:\\Elsewhere\\Local\\Temp"));
  ASSERT_TRUE(RemoveDirectoryW(u"C:\\Elsewhere\\Local"));
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, buf), E_FAIL) << "missing folder";
  char narrow[MAX_PATH];
  // For the same missing folder the narrow call answers S_FALSE where the wide one answers E_FAIL.
  // S_FALSE passes the SUCCEEDED macro, so a caller that needs the folder to exist must compare
  // with S_OK.
  EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, narrow), S_FALSE);
  // The create flag is combined with the folder number in one argument. With it the missing folder
  // is made and the call returns S_OK; the attribute check below proves that the folder is really
  // there.
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, buf), S_OK);
  EXPECT_EQ(std::u16string(buf), u"C:\\Elsewhere\\Local");
  EXPECT_EQ(GetFileAttributesW(buf), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
}

// GetVersion packs the major number into the lowest byte, the minor number into the next and the
// build into the high word. Version 5.1 build 2600 gives 0x0A28 for the build and 0x0105 for the
// rest, together 0x0A280105.
TEST_F(KernelSysInfoTest, VersionAcrossSystems) {
  struct Case {
    DWORD major, minor, build;
    DWORD packed;
  };
  for (const Case& v : {Case{4, 0, 1381, 0x05650004u}, Case{5, 1, 2600, 0x0A280105u},
                        Case{6, 1, 7601, 0x1DB10106u}, Case{10, 0, 19045, 0x4A65000Au}}) {
    plat::SystemConfig c = plat::GetSystemConfig();
    c.osMajor = v.major;
    c.osMinor = v.minor;
    c.osBuild = v.build;
    plat::SetSystemConfig(c);
    EXPECT_EQ(GetVersion(), v.packed);
    OSVERSIONINFOW w = {};
    // The caller must fill in the size before the call, because the function uses it to recognise
    // the structure it was given.
    w.dwOSVersionInfoSize = sizeof(w);
    ASSERT_TRUE(GetVersionExW(&w));
    EXPECT_EQ(w.dwMajorVersion, v.major);
    EXPECT_EQ(w.dwMinorVersion, v.minor);
    EXPECT_EQ(w.dwBuildNumber, v.build);
    EXPECT_EQ(w.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    OSVERSIONINFOA a = {};
    a.dwOSVersionInfoSize = sizeof(a);
    ASSERT_TRUE(GetVersionExA(&a));
    EXPECT_EQ(a.dwMajorVersion, v.major);
  }
  OSVERSIONINFOW bad = {};
  // 100 bytes is less than the structure takes, so the call must refuse it instead of filling in a
  // part.
  bad.dwOSVersionInfoSize = 100;
  EXPECT_FALSE(GetVersionExW(&bad));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(KernelSysInfoTest, VerifyVersionInfoTellsWindows2000Apart) {
  OSVERSIONINFOEXW want = {};
  want.dwOSVersionInfoSize = sizeof(want);
  want.dwMajorVersion = 5;
  want.dwMinorVersion = 0;
  // The condition mask stores one comparison per field and is built up step by step, so the second
  // call has to receive the result of the first. The fields to compare are named again in the call
  // that verifies.
  ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_EQUAL);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_EQUAL);
  // The default system is not version 5.0, so the equality test fails. ERROR_OLD_WIN_VERSION marks
  // a plain mismatch, as opposed to a badly formed request.
  EXPECT_FALSE(VerifyVersionInfoW(&want, VER_MAJORVERSION | VER_MINORVERSION, mask));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OLD_WIN_VERSION));
  plat::SystemConfig c = plat::GetSystemConfig();
  c.osMajor = 5;
  c.osMinor = 0;
  plat::SetSystemConfig(c);
  EXPECT_TRUE(VerifyVersionInfoW(&want, VER_MAJORVERSION | VER_MINORVERSION, mask));
  // The machine now reports 5, so asking for at least 6 must fail. This shows that the operator in
  // the mask is applied in the right direction: the system's value stands on the left, the wanted
  // one on the right.
  want.dwMajorVersion = 6;
  ULONGLONG atLeast = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
  EXPECT_FALSE(VerifyVersionInfoW(&want, VER_MAJORVERSION, atLeast));
}

// The size argument works both ways: capacity going in, length coming out. The two functions count
// differently: "User" comes back as 5 with its terminator, while the computer name is counted
// without one.
TEST_F(KernelSysInfoTest, UserAndComputerNames) {
  WCHAR name[64];
  DWORD size = 64;
  ASSERT_TRUE(GetUserNameW(name, &size));
  EXPECT_EQ(std::u16string(name), u"User");
  EXPECT_EQ(size, 5u) << "with the terminator";
  // After a failure the size holds the 5 characters needed, so a caller can allocate and try
  // again. It must be set back to the real capacity before the next call, as is done below.
  size = 3;
  EXPECT_FALSE(GetUserNameW(name, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, 5u);
  size = 64;
  ASSERT_TRUE(GetComputerNameW(name, &size));
  EXPECT_EQ(size, std::u16string(name).size()) << "without the terminator";

  plat::SystemConfig c = plat::GetSystemConfig();
  c.userName = u"Hanako";
  plat::SetSystemConfig(c);
  char narrow[64];
  DWORD n = 64;
  ASSERT_TRUE(GetUserNameA(narrow, &n));
  EXPECT_STREQ(narrow, "Hanako");
}

TEST_F(KernelSysInfoTest, LocaleInfoTable) {
  struct Case {
    LCID lcid;
    LCTYPE type;
    std::u16string value;
  };
  const Case cases[] = {
      {0x0409, LOCALE_ICOUNTRY, u"1"},
      {0x0409, LOCALE_SABBREVLANGNAME, u"ENU"},
      {0x0409, LOCALE_IMEASURE, u"1"},
      {0x0409, LOCALE_SENGLANGUAGE, u"English"},
      {0x0409, LOCALE_IDEFAULTANSICODEPAGE, u"1252"},
      {0x0411, LOCALE_ICOUNTRY, u"81"},
      {0x0411, LOCALE_SABBREVLANGNAME, u"JPN"},
      {0x0411, LOCALE_IMEASURE, u"0"},
      {0x0411, LOCALE_IDEFAULTANSICODEPAGE, u"932"},
      {0x0407, LOCALE_SABBREVLANGNAME, u"DEU"},
      {0x0407, LOCALE_ICOUNTRY, u"49"},
      {0x040C, LOCALE_SABBREVLANGNAME, u"FRA"},
      {0x0809, LOCALE_SABBREVLANGNAME, u"ENG"},
      {0x0809, LOCALE_ICOUNTRY, u"44"},
      {0x0C0C, LOCALE_SABBREVLANGNAME, u"FRC"},
      {0x0C0C, LOCALE_ICOUNTRY, u"2"},
      {0x0804, LOCALE_SABBREVLANGNAME, u"CHS"},
      {0x0804, LOCALE_IDEFAULTANSICODEPAGE, u"936"},
      {0x0816, LOCALE_SABBREVLANGNAME, u"PTG"},
      {0x0409, LOCALE_SNAME, u"en-US"},
  };
  // Each row is read once into a buffer and once as a size query with no buffer, and both must
  // return the same count. That count includes the terminator, so "ENU" gives 4.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.lcid << " type " << c.type);
    WCHAR buf[64];
    int n = GetLocaleInfoW(c.lcid, c.type, buf, 64);
    EXPECT_EQ(std::u16string(buf), c.value);
    EXPECT_EQ(n, int(c.value.size() + 1));
    EXPECT_EQ(GetLocaleInfoW(c.lcid, c.type, nullptr, 0), n) << "size query";
  }
  WCHAR buf[2];
  EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_SABBREVLANGNAME, buf, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // The same buffer of two characters is passed again, yet the error is now about the parameter.
  // The unknown locale is therefore rejected before the size of the buffer matters.
  EXPECT_EQ(GetLocaleInfoW(0x0001, LOCALE_SABBREVLANGNAME, buf, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // With LOCALE_RETURN_NUMBER the function writes a binary DWORD instead of text. The size is
  // still counted in two-byte characters, so the four-byte number needs 2, and 2 is also the
  // result.
  DWORD number = 0;
  EXPECT_EQ(
      GetLocaleInfoW(0x0411, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&number), 2),
      2);
  EXPECT_EQ(number, 81u);
  char narrow[8];
  EXPECT_EQ(GetLocaleInfoA(0x0411, LOCALE_SABBREVLANGNAME, narrow, 8), 4);
  EXPECT_STREQ(narrow, "JPN");
}

TEST_F(KernelSysInfoTest, UserLocaleAndThreadLocale) {
  EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
  WCHAR buf[8];
  GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, buf, 8);
  EXPECT_EQ(std::u16string(buf), u"ENU");
  plat::SystemConfig c = plat::GetSystemConfig();
  c.userLcid = 0x0411;
  c.userUiLanguage = 0x0411;
  plat::SetSystemConfig(c);
  EXPECT_EQ(GetUserDefaultLangID(), 0x0411);
  EXPECT_EQ(GetUserDefaultUILanguage(), 0x0411);
  // This must be read before SetThreadLocale is called below, since from then on the thread has a
  // locale of its own.
  EXPECT_EQ(GetThreadLocale(), 0x0411u) << "the thread starts with the user locale";
  GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, buf, 8);
  EXPECT_EQ(std::u16string(buf), u"JPN");
  ASSERT_TRUE(SetThreadLocale(0x0407));
  EXPECT_EQ(GetThreadLocale(), 0x0407u);
  // A refused locale leaves the earlier choice in place. The system locale checked at the end
  // stays English through all of this, because it is separate from the user and thread locales.
  EXPECT_FALSE(SetThreadLocale(0x0001));
  EXPECT_EQ(GetThreadLocale(), 0x0407u);
  EXPECT_EQ(GetSystemDefaultLCID(), 0x0409u);
}

TEST_F(KernelSysInfoTest, FixedClockAndTimeConversions) {
  // The third field is the day of the week, not the day. It is left at 0 although the date is a
  // Thursday, and the conversion takes no notice of it.
  SYSTEMTIME st = {2024, 2, 0, 29, 13, 45, 30, 250};
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  // 2024-02-29 13:45:30.250 UTC, counted in 100 ns steps from 1601.
  EXPECT_EQ((ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, 133536879302500000ull);
  // The fixed time is the value just computed, so reading the clock also tests the way back from
  // file time to calendar fields. The offset of 540 minutes moves 13:45 UTC to 22:45 local time on
  // the same day.
  plat::SystemConfig c = plat::GetSystemConfig();
  c.fixedClock = true;
  c.fixedUtc = 133536879302500000ull;
  c.utcOffsetMinutes = 9 * 60;
  plat::SetSystemConfig(c);
  SYSTEMTIME utc, local;
  GetSystemTime(&utc);
  GetLocalTime(&local);
  EXPECT_EQ(utc.wYear, 2024);
  EXPECT_EQ(utc.wMonth, 2);
  EXPECT_EQ(utc.wDay, 29);
  EXPECT_EQ(utc.wDayOfWeek, 4) << "a Thursday";
  EXPECT_EQ(utc.wHour, 13);
  EXPECT_EQ(utc.wMilliseconds, 250);
  EXPECT_EQ(local.wDay, 29);
  EXPECT_EQ(local.wHour, 22);
  // 2023 is not a leap year, so 29 February does not exist and the conversion must fail instead of
  // rolling over to 1 March.
  SYSTEMTIME bad = {2023, 2, 0, 29, 0, 0, 0, 0};
  EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
  // The low word comes first, so a is 1 and b is 2 to the power of 32. Comparing low words first
  // would put them in the wrong order.
  FILETIME a = {1, 0}, b = {0, 1};
  EXPECT_EQ(CompareFileTime(&a, &b), -1);
  EXPECT_EQ(CompareFileTime(&b, &a), 1);
  EXPECT_EQ(CompareFileTime(&a, &a), 0);
}

TEST_F(KernelSysInfoTest, TickCountMovesAndWraps) {
  DWORD t1 = GetTickCount();
  Sleep(20);
  DWORD t2 = GetTickCount();
  // The limit lies below the 20 ms slept, which leaves room for a coarse tick.
  EXPECT_GE(t2 - t1, 15u);
  plat::SystemConfig c = plat::GetSystemConfig();
  // The sum relies on the offset still being zero here, as SetUp left it. If the count were 1000,
  // the offset would be 0xFFFFFC12 and the new count 0xFFFFFFFA, six ticks before zero.
  c.tickOffset = 0xFFFFFFFFu - GetTickCount() - 5;  // a few ms before the wrap
  plat::SetSystemConfig(c);
  DWORD before = GetTickCount();
  Sleep(30);
  DWORD after = GetTickCount();
  EXPECT_LT(after, before) << "the 32-bit count wraps";
  // Going from 0xFFFFFFFA to 24, the unsigned difference is still 30. This is why elapsed time has
  // to be computed by subtraction and not by comparing two counts.
  EXPECT_GE(DWORD(after - before), 25u) << "unsigned difference survives the wrap";
}

TEST_F(KernelSysInfoTest, EnvironmentOfTheSimulatedMachine) {
  WCHAR buf[MAX_PATH];
  EXPECT_EQ(GetEnvironmentVariableW(u"SystemRoot", buf, MAX_PATH), 10u);
  EXPECT_EQ(std::u16string(buf), u"C:\\Windows");
  // Names are found whatever their case. "C:\Users\User" has 13 characters, so a buffer of 4 gets
  // the answer 14 and the caller can allocate that much.
  EXPECT_EQ(GetEnvironmentVariableW(u"userprofile", buf, 4), 14u) << "size needed with the terminator";
  EXPECT_EQ(GetEnvironmentVariableW(u"HOME", buf, MAX_PATH), 0u) << "the host's environment stays out";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
  ASSERT_TRUE(SetEnvironmentVariableW(u"VRDX_X", u"42"));
  // Known names are replaced, while an unknown one keeps its percent signs and a single percent
  // sign at the end is copied as it stands. The result counts the terminator.
  DWORD n = ExpandEnvironmentStringsW(u"%windir%\\x;%VRDX_X%;%NOPE%;100%", buf, MAX_PATH);
  EXPECT_EQ(std::u16string(buf), u"C:\\Windows\\x;42;%NOPE%;100%");
  EXPECT_EQ(n, std::u16string(buf).size() + 1);
  // A null value deletes the variable, after which a lookup returns 0 as for a name that was never
  // set.
  ASSERT_TRUE(SetEnvironmentVariableW(u"VRDX_X", nullptr));
  EXPECT_EQ(GetEnvironmentVariableW(u"VRDX_X", buf, MAX_PATH), 0u);
}

// Halves round away from zero: 5/2 gives 3 and -5/2 gives -3. The product is held in 64 bits, so
// 2147483647*2/2 comes out exact, while the same product divided by 1 does not fit an int and
// gives -1. Division by zero gives -1 too, so that value alone does not prove an error.
TEST(KernelArithmeticTest, MulDivRoundsToNearest) {
  struct Case {
    int a, b, c, expected;
  };
  for (const Case& k : {Case{10, 72, 600, 1}, Case{5, 1, 2, 3}, Case{-5, 1, 2, -3}, Case{7, 1, 3, 2},
                        Case{96, 12, 72, 16}, Case{300, 254, 100, 762}, Case{1, 1, 0, -1},
                        Case{2147483647, 2, 1, -1}, Case{2147483647, 2, 2, 2147483647}}) {
    EXPECT_EQ(MulDiv(k.a, k.b, k.c), k.expected) << k.a << "*" << k.b << "/" << k.c;
  }
}

}  // namespace
