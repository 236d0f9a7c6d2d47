// The service pack a test gives the machine: its text in both version
// structures (the ANSI one in the ANSI code page), its numbers in the
// extended ones, and VerifyVersionInfo comparing them with the version.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/internal/kernel_hooks.h"
#include "platform/windows.h"
#include "platform_testing/root.h"

namespace {

class ServicePackTest : public plat_testing::PlatformTest {
 protected:
  void SetUp() override { plat::ResetSystemConfig(); }
  void TearDown() override { plat::ResetSystemConfig(); }
  void Use(DWORD major, DWORD minor, WORD sp, std::u16string text) {
    plat::SystemConfig c = plat::GetSystemConfig();
    c.osMajor = major;
    c.osMinor = minor;
    c.servicePackMajor = sp;
    c.csdVersion = std::move(text);
    plat::SetSystemConfig(c);
  }
};

TEST_F(ServicePackTest, TextReachesBothStructuresAndTheAnsiOneInItsCodePage) {
  Use(5, 1, 3, u"Service Pack 3 \u00e9");
  OSVERSIONINFOA a{};
  a.dwOSVersionInfoSize = sizeof a;
  ASSERT_TRUE(GetVersionExA(&a));
  EXPECT_STREQ(a.szCSDVersion, "Service Pack 3 \xe9");  // é in code page 1252
  OSVERSIONINFOW w{};
  w.dwOSVersionInfoSize = sizeof w;
  ASSERT_TRUE(GetVersionExW(&w));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(w.szCSDVersion)), u"Service Pack 3 \u00e9");
  OSVERSIONINFOEXA ex{};
  ex.dwOSVersionInfoSize = sizeof ex;
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex)));
  EXPECT_EQ(ex.wServicePackMajor, 3);
  EXPECT_EQ(ex.wServicePackMinor, 0);
  EXPECT_STREQ(ex.szCSDVersion, "Service Pack 3 \xe9");
}

TEST_F(ServicePackTest, NoServicePackIsAnEmptyTextAndALongOneIsCutToTheField) {
  Use(10, 0, 0, u"");
  OSVERSIONINFOA a{};
  std::memset(a.szCSDVersion, 'x', sizeof a.szCSDVersion);
  a.dwOSVersionInfoSize = sizeof a;
  ASSERT_TRUE(GetVersionExA(&a));
  EXPECT_EQ(a.szCSDVersion[0], '\0');
  Use(5, 0, 4, std::u16string(300, u'S'));
  ASSERT_TRUE(GetVersionExA(&a));
  EXPECT_EQ(std::strlen(a.szCSDVersion), 127u);
}

// Major, minor and service pack compare as one number: 5.1 SP2 is at least
// 5.0 SP4, and below 5.1 SP3.
TEST_F(ServicePackTest, VerifyVersionInfoWeighsTheServicePackAfterTheVersion) {
  Use(5, 1, 2, u"Service Pack 2");
  const DWORD types = VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR;
  ULONGLONG atLeast = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
  atLeast = VerSetConditionMask(atLeast, VER_MINORVERSION, VER_GREATER_EQUAL);
  atLeast = VerSetConditionMask(atLeast, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
  struct {
    DWORD major, minor;
    WORD sp;
    bool met;
  } cases[] = {{5, 0, 4, true}, {5, 1, 2, true}, {5, 1, 3, false}, {6, 0, 0, false}, {4, 0, 6, true}};
  for (const auto& c : cases) {
    OSVERSIONINFOEXW want{};
    want.dwOSVersionInfoSize = sizeof want;
    want.dwMajorVersion = c.major;
    want.dwMinorVersion = c.minor;
    want.wServicePackMajor = c.sp;
    SetLastError(0);
    EXPECT_EQ(VerifyVersionInfoW(&want, types, atLeast), c.met ? TRUE : FALSE)
        << c.major << "." << c.minor << " SP" << c.sp;
    if (!c.met) {
      EXPECT_EQ(GetLastError(), DWORD(ERROR_OLD_WIN_VERSION));
    }
  }
}

}  // namespace
