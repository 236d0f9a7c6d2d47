// Who a thread runs as: impersonation and the spooler account decide its
// HKEY_CURRENT_USER; threads it starts take its base identity, never its
// impersonation. Tokens, the console session, the printer-client forms,
// CreateProcessAsUser, security descriptors and the error mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "platform/internal/identity.h"
#include "platform/internal/loader_hooks.h"
#include "platform/internal/process_hooks.h"
#include "platform/process.h"
#include "platform/windows.h"
#include "platform_testing/root.h"

namespace {

// Checks which account a thread acts as by watching where its registry writes, tokens and child
// processes end up. Most of the identity checks go through one probe, which writes under
// HKEY_CURRENT_USER and then searches HKEY_USERS for the key. The tests drive that probe by
// setting the calling thread's base identity or impersonation, and they fake the console session
// and failing calls through hooks. All of that state lives outside the fixture object, so it has
// to be put back after each test.
class IdentityTest : public plat_testing::PlatformTest {
 protected:
  // Runs even when an ASSERT leaves a test early, so an identity or an injected failure set by one
  // test does not reach the next one on the same thread.
  void TearDown() override {
    PlatSecurityResetHooks();
    plat::SetThreadImpersonation(u"");
    plat::SetThreadBaseIdentity(u"");
  }

 public:
  // Writes HKCU\Software\IdTest "Value" and says in which user hive it landed.
  static std::u16string HiveWritten() {
    // The result is a hive name, "?" if the key could not be created, or "none" if it turned up in
    // none of the three hives, so a failed write cannot pass for a wrong identity.
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\IdTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return u"?";
    DWORD one = 1;
    RegSetValueExW(key, u"Value", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4);
    RegCloseKey(key);
    // The search order is fixed and the first hit wins, so the answer is right only while no
    // earlier call has left its key behind.
    for (const char16_t* hive : {u".DEFAULT", u"User", u"Alice"}) {
      HKEY k;
      std::u16string path = std::u16string(hive) + u"\\Software\\IdTest";
      if (RegOpenKeyExW(HKEY_USERS, path.c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS) {
        RegCloseKey(k);
        // Needed for repeated calls in one test: a key left in .DEFAULT would be found first and
        // hide a later write that landed in Alice.
        RegDeleteKeyW(HKEY_USERS, path.c_str());
        return hive;
      }
    }
    return u"none";
  }
};

// The argument points at a string on the creator's stack, which stays valid because the creator
// waits for this thread to end.
DWORD WINAPI WriteFromThread(LPVOID out) {
  *static_cast<std::u16string*>(out) = IdentityTest::HiveWritten();
  return 0;
}

// Runs the probe on a thread started by the caller, so the result shows which identity a new
// thread inherits. The infinite wait keeps the local string alive while the thread writes it and
// makes it ready to read afterwards.
std::u16string HiveOfNewThread() {
  std::u16string hive;
  HANDLE t = CreateThread(nullptr, 16384, WriteFromThread, &hive, 0, nullptr);
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
  return hive;
}

// The first check relies on a thread with no identity set writing to the User hive. RevertToSelf
// then leads back to .DEFAULT and not to User, because it drops the impersonation and leaves the
// base identity in place.
TEST_F(IdentityTest, CurrentUserHiveFollowsTheThreadsIdentity) {
  EXPECT_EQ(HiveWritten(), u"User");
  plat::SetThreadBaseIdentity(plat::kSpoolerAccount);
  EXPECT_EQ(HiveWritten(), u".DEFAULT");
  EXPECT_EQ(HiveOfNewThread(), u".DEFAULT");
  // Impersonating: the user's hive; its new threads are the spooler's again.
  plat::SetThreadImpersonation(u"Alice");
  EXPECT_EQ(HiveWritten(), u"Alice");
  EXPECT_EQ(HiveOfNewThread(), u".DEFAULT");
  ASSERT_TRUE(RevertToSelf());
  EXPECT_EQ(HiveWritten(), u".DEFAULT");
}

// The refusals have an order: an ordinary caller lacks the privilege even for the right session 3,
// while the spooler account gets as far as the session check and fails there for session 2.
TEST_F(IdentityTest, ConsoleUserTokenOnlyForTheSpoolerAccount) {
  PlatSecuritySetConsoleSession(3, u"Alice");
  EXPECT_EQ(WTSGetActiveConsoleSessionId(), 3u);
  HANDLE token = nullptr;
  EXPECT_FALSE(WTSQueryUserToken(3, &token));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PRIVILEGE_NOT_HELD));
  plat::SetThreadBaseIdentity(plat::kSpoolerAccount);
  EXPECT_FALSE(WTSQueryUserToken(2, &token));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_TOKEN));
  ASSERT_TRUE(WTSQueryUserToken(3, &token));
  HANDLE primary = nullptr;
  // The source token is closed before the copy is queried, so the duplicate must carry the user
  // and session by itself.
  ASSERT_TRUE(DuplicateTokenEx(token, TOKEN_READ | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY | TOKEN_IMPERSONATE,
                               nullptr, SecurityImpersonation, TokenPrimary, &primary));
  CloseHandle(token);
  WCHAR user[64];
  DWORD session = 0;
  ASSERT_TRUE(PlatSecurityTokenInfo(primary, user, 64, &session));
  EXPECT_EQ(std::u16string(user), u"Alice");
  EXPECT_EQ(session, 3u);
  CloseHandle(primary);
  // No console session, or an injected failure.
  PlatSecuritySetConsoleSession(0xFFFFFFFFu, nullptr);
  // The requested id equals the one just set, yet there is still no token: this value means that
  // no session is attached to the console.
  EXPECT_FALSE(WTSQueryUserToken(0xFFFFFFFFu, &token));
  PlatSecuritySetConsoleSession(1, nullptr);
  // Session 1 is the console session and the caller is still the spooler, so the refusal below can
  // come only from the injected error, which must also show up as the last error.
  PlatSecurityFailCall("WTSQueryUserToken", ERROR_ACCESS_DENIED);
  EXPECT_FALSE(WTSQueryUserToken(1, &token));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

// Follows the client identity as it leaves the thread in a handle and comes back from it. In
// between, the thread acts under its spooler base identity.
TEST_F(IdentityTest, PrinterClientImpersonationRevertsAndResumes) {
  plat::SetThreadBaseIdentity(plat::kSpoolerAccount);
  HANDLE none = nullptr;
  // A base identity alone does not give the thread a token; one can be opened only while it
  // impersonates.
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &none));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_TOKEN));
  plat::SetThreadImpersonation(u"Alice");
  HANDLE client = RevertToPrinterSelf();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(HiveWritten(), u".DEFAULT");
  ASSERT_TRUE(ImpersonatePrinterClient(client));  // takes the token and closes it
  EXPECT_EQ(HiveWritten(), u"Alice");
  HANDLE t = nullptr;
  ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &t));
  WCHAR user[64];
  ASSERT_TRUE(PlatSecurityTokenInfo(t, user, 64, nullptr));
  EXPECT_EQ(std::u16string(user), u"Alice");
  CloseHandle(t);
  PlatSecurityFailCall("ImpersonatePrinterClient", ERROR_ACCESS_DENIED);
  // The injected failure is tied to the other call by name, so reverting still works here. After
  // the failed resume the test closes the handle itself, whereas the successful resume above had
  // already consumed its handle.
  HANDLE again = RevertToPrinterSelf();
  EXPECT_FALSE(ImpersonatePrinterClient(again));
  CloseHandle(again);
}

// The child is copied into the test root first because the command line names it by its Windows
// path.
TEST_F(IdentityTest, ProcessStartedAsTheConsoleUserRecordsIt) {
  std::filesystem::create_directories(root_.Host(u"C:\\Tools"));
  std::filesystem::copy_file(std::string(PLAT_TEST_MODULE_DIR) + "/plat_shared_child",
                             root_.Host(u"C:\\Tools\\child.exe"));
  // The launch record is shared by the process, so it is emptied for the later count of 1 to mean
  // this launch alone.
  plat::ClearProcessLaunches();
  PlatSecuritySetConsoleSession(2, u"Alice");
  plat::SetThreadBaseIdentity(plat::kSpoolerAccount);
  HANDLE token = nullptr;
  ASSERT_TRUE(WTSQueryUserToken(2, &token));
  // The ANSI call takes the command line and desktop as non-const pointers, hence local arrays and
  // not string literals.
  char line[] = "C:\\Tools\\child.exe bogus";
  char desktop[] = "WinSta0\\Default";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.lpDesktop = desktop;
  si.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessAsUserA(token, nullptr, line, nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                                   nullptr, &si, &pi));
  EXPECT_EQ(WaitForInputIdle(pi.hProcess, 10000), 0u);
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hProcess);
  std::vector<plat::ProcessLaunch> launches = plat::ProcessLaunches();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].tokenUser, u"Alice");
  EXPECT_EQ(launches[0].tokenSession, 2u);
  EXPECT_EQ(launches[0].desktop, u"WinSta0\\Default");
  EXPECT_EQ(launches[0].flags, DWORD(CREATE_NEW_CONSOLE));
  CloseHandle(token);
  EXPECT_EQ(WaitForInputIdle(nullptr, 0), WAIT_FAILED);
  // Not a token.
  EXPECT_FALSE(
      CreateProcessAsUserA(nullptr, nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
}

TEST_F(IdentityTest, DescriptorDaclReadsBackWhatItGrants) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID system = nullptr, admins = nullptr, interactive = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system));
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0,
                                       0, 0, 0, &admins));
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 1, SECURITY_INTERACTIVE_RID, 0, 0, 0, 0, 0, 0, 0, &interactive));
  // A SID takes 8 bytes plus 4 for each sub-authority, so the two of the administrators group make
  // 8 + 2 * 4 = 16.
  EXPECT_EQ(GetLengthSid(admins), 16u);
  // Each entry needs 8 bytes for its header and mask, plus its SID. With SIDs of 12, 16 and 12
  // bytes that is 8 + 24 + 40 = 72, which leaves no room for a fourth entry.
  DWORD size = sizeof(ACL) + 3 * 8 + GetLengthSid(system) + GetLengthSid(admins) + GetLengthSid(interactive);
  std::vector<BYTE> acl(size);
  PACL dacl = reinterpret_cast<PACL>(acl.data());
  ASSERT_TRUE(InitializeAcl(dacl, size, ACL_REVISION));
  ASSERT_TRUE(AddAccessAllowedAce(dacl, ACL_REVISION, GENERIC_ALL, system));
  ASSERT_TRUE(AddAccessAllowedAce(dacl, ACL_REVISION, GENERIC_ALL, admins));
  ASSERT_TRUE(AddAccessAllowedAce(dacl, ACL_REVISION, SYNCHRONIZE | MUTEX_MODIFY_STATE, interactive));
  // Full: a fourth grant does not fit.
  EXPECT_FALSE(AddAccessAllowedAce(dacl, ACL_REVISION, GENERIC_ALL, system));
  SECURITY_DESCRIPTOR sd;
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  // A descriptor without a DACL answers -1, which differs from a count. Once the DACL is set, the
  // same call returns the total of 3 whichever entry is asked for.
  EXPECT_EQ(PlatSecurityDaclEntry(&sd, 0, nullptr, 0, nullptr), -1);
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, dacl, FALSE));
  struct {
    const char* sid;
    DWORD mask;
  } expected[] = {{"S-1-5-18", GENERIC_ALL},
                  {"S-1-5-32-544", GENERIC_ALL},
                  {"S-1-5-4", SYNCHRONIZE | MUTEX_MODIFY_STATE}};
  // Entries come back in the order they were granted, so the index also selects the expected row.
  for (DWORD i = 0; i < 3; ++i) {
    char sid[64];
    DWORD mask = 0;
    EXPECT_EQ(PlatSecurityDaclEntry(&sd, i, sid, 64, &mask), 3);
    EXPECT_STREQ(sid, expected[i].sid);
    EXPECT_EQ(mask, expected[i].mask);
  }
  FreeSid(system);
  FreeSid(admins);
  FreeSid(interactive);
}

// SetErrorMode returns the mode it replaces, so the second call both reads back the value just set
// and restores the earlier one for the process.
TEST_F(IdentityTest, ErrorModeIsKeptAndHandedBack) {
  UINT before = SetErrorMode(SEM_FAILCRITICALERRORS);
  EXPECT_EQ(SetErrorMode(before), UINT(SEM_FAILCRITICALERRORS));
}

TEST_F(IdentityTest, SessionModulesAreBoundByName) {
  // Comes before the LoadLibraryW calls so that the modules are known when they are looked up by
  // name.
  PlatSecurityDeclareModules();
  PlatSecuritySetConsoleSession(4, nullptr);
  HMODULE k = LoadLibraryW(u"Kernel32.dll");
  ASSERT_NE(k, nullptr);
  // Calling through the looked-up pointer must give the 4 set above, which shows that the bound
  // function sees the same session state as a direct call.
  auto session = reinterpret_cast<DWORD(WINAPI*)(void)>(GetProcAddress(k, "WTSGetActiveConsoleSessionId"));
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session(), 4u);
  HMODULE w = LoadLibraryW(u"wtsapi32.dll");
  ASSERT_NE(w, nullptr);
  EXPECT_NE(GetProcAddress(w, "WTSQueryUserToken"), nullptr);
  FreeLibrary(k);
  FreeLibrary(w);
  // TearDown resets the security hooks but not the loader's, so this test undoes its own module
  // declarations.
  PlatLoaderResetHooks();
}

}  // namespace
