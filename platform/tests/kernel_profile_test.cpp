// The profile folder a token leads to: the one of the user the token names
// (the process's user, an impersonated client, the spooler account), so
// settings kept per user land with the right user.
#include <gtest/gtest.h>

#include <string>

#include "platform/internal/identity.h"
#include "platform/windows.h"
#include "platform_testing/root.h"

namespace {

class ProfileTest : public plat_testing::PlatformTest {
 protected:
  void TearDown() override {
    plat::SetThreadImpersonation(u"");
    plat::SetThreadBaseIdentity(u"");
  }
  // The profile of the thread's token (its impersonation) or else the
  // process's token.
  static std::u16string ProfileOfCurrentToken() {
    HANDLE token = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token) &&
        !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
      return u"no token";
    WCHAR folder[MAX_PATH] = {};
    DWORD n = MAX_PATH;
    BOOL ok = GetUserProfileDirectoryW(token, folder, &n);
    CloseHandle(token);
    return ok ? std::u16string(folder) : u"failed";
  }
};

TEST_F(ProfileTest, EachTokenLeadsToItsOwnUsersProfile) {
  struct {
    const char* name;
    const char16_t* base;
    const char16_t* impersonated;
    const char16_t* profile;
  } cases[] = {
      {"the process's user", u"", u"", u"C:\\Users\\User"},
      {"an impersonated client", u"", u"Alice", u"C:\\Users\\Alice"},
      {"the spooler account", plat::kSpoolerAccount, u"", u"C:\\Windows\\System32\\config\\systemprofile"},
      {"a client the spooler impersonates", plat::kSpoolerAccount, u"Alice", u"C:\\Users\\Alice"},
      {"the configured user in another case", u"", u"USER", u"C:\\Users\\User"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plat::SetThreadBaseIdentity(c.base);
    plat::SetThreadImpersonation(c.impersonated);
    EXPECT_EQ(ProfileOfCurrentToken(), c.profile);
  }
}

TEST_F(ProfileTest, AHandleThatIsNoTokenIsRefused) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  WCHAR folder[MAX_PATH] = {};
  DWORD n = MAX_PATH;
  for (HANDLE h : {HANDLE(nullptr), event}) {
    SetLastError(0);
    EXPECT_FALSE(GetUserProfileDirectoryW(h, folder, &n));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  }
  CloseHandle(event);
}

}  // namespace
