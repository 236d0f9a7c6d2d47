// File DACLs: read back as a self-relative descriptor, made absolute,
// merged with SetEntriesInAclW and written back per file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/windows.h"
#include "platform_testing/root.h"

namespace {

// The descriptors and the count of writes outlive a single test, so they are reset on both sides
// of it. The file has to exist, because security calls on a missing one fail.
class FileSecurityTest : public plat_testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatFileSecurityReset();
    std::filesystem::create_directories(root_.Host(u"C:\\data"));
    std::ofstream(root_.Host(kFile)) << "x";
  }
  void TearDown() override { PlatFileSecurityReset(); }

  // Lists the file's entries as "SID=mask" in their stored order. The first call passes no buffers
  // and is used for its return value, the number of entries; a missing file gives -1, so the loop
  // does not run and the list is empty.
  std::vector<std::string> Entries(LPCWSTR path) {
    std::vector<std::string> out;
    int n = PlatFileSecurityEntry(path, 0, nullptr, 0, nullptr);
    for (int i = 0; i < n; ++i) {
      char sid[64];
      DWORD mask = 0;
      PlatFileSecurityEntry(path, DWORD(i), sid, 64, &mask);
      out.push_back(std::string(sid) + "=" + std::to_string(mask));
    }
    return out;
  }

  static constexpr char16_t kFile[] = u"C:\\data\\shared.ini";
};

TEST_F(FileSecurityTest, GrantIsMergedAndWrittenBack) {
  DWORD need = 0;
  // A call without a buffer fails but stores the required size in need, which then sizes the real
  // read.
  EXPECT_FALSE(GetFileSecurityW(kFile, DACL_SECURITY_INFORMATION, nullptr, 0, &need));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> relative(need);
  ASSERT_TRUE(GetFileSecurityW(kFile, DACL_SECURITY_INFORMATION,
                               reinterpret_cast<PSECURITY_DESCRIPTOR>(relative.data()), need, &need));
  auto* sd = reinterpret_cast<PSECURITY_DESCRIPTOR>(relative.data());
  EXPECT_TRUE(sd->Control & SE_SELF_RELATIVE);

  DWORD cbSd = 0, cbDacl = 0, cbSacl = 0, cbOwner = 0, cbGroup = 0;
  // The same two-step pattern: this call fails and fills in the sizes. The second call supplies
  // memory for the descriptor and the DACL, the one part that was asked for when reading.
  EXPECT_FALSE(MakeAbsoluteSD(sd, nullptr, &cbSd, nullptr, &cbDacl, nullptr, &cbSacl, nullptr, &cbOwner,
                              nullptr, &cbGroup));
  SECURITY_DESCRIPTOR absolute;
  std::vector<BYTE> dacl(cbDacl);
  ASSERT_TRUE(MakeAbsoluteSD(sd, &absolute, &cbSd, reinterpret_cast<PACL>(dacl.data()), &cbDacl, nullptr,
                             &cbSacl, nullptr, &cbOwner, nullptr, &cbGroup));
  BOOL present = FALSE, defaulted = TRUE;
  // Will point into the dacl buffer, so it is not freed, and that buffer must live until the merge
  // has read it.
  PACL old = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(&absolute, &present, &old, &defaulted));
  EXPECT_TRUE(present);
  EXPECT_EQ(old->AceCount, 2);

  // The NT authority with the single sub-authority 11 gives S-1-5-11, the first SID in the result
  // below.
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID users = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 1, SECURITY_AUTHENTICATED_USER_RID, 0, 0, 0, 0, 0, 0, 0, &users));
  EXPLICIT_ACCESS_W access{};
  access.grfAccessPermissions = GENERIC_READ;
  access.grfAccessMode = SET_ACCESS;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.ptstrName = static_cast<LPWSTR>(users);
  PACL merged = nullptr;
  ASSERT_EQ(SetEntriesInAclW(1, &access, old, &merged), DWORD(ERROR_SUCCESS));
  // The descriptor stores the pointer and not a copy, so merged may be freed only after
  // SetFileSecurityW has used it.
  ASSERT_TRUE(SetSecurityDescriptorDacl(&absolute, TRUE, merged, FALSE));
  ASSERT_TRUE(SetFileSecurityW(kFile, DACL_SECURITY_INFORMATION, &absolute));
  LocalFree(merged);

  FreeSid(users);
  // The new entry comes before the two that were there. 2147483648 is 0x80000000, GENERIC_READ as
  // it was granted, and 2032127 is 0x1F01FF, full access to a file.
  EXPECT_EQ(Entries(kFile),
            (std::vector<std::string>{"S-1-5-11=2147483648", "S-1-5-18=2032127", "S-1-5-32-544=2032127"}));
  EXPECT_EQ(PlatFileSecurityWrites(), 1u);
}

TEST_F(FileSecurityTest, MissingFilesAndOtherTrusteeFormsAreRefused) {
  DWORD need = 0;
  EXPECT_FALSE(GetFileSecurityW(u"C:\\data\\none.ini", DACL_SECURITY_INFORMATION, nullptr, 0, &need));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(PlatFileSecurityEntry(u"C:\\data\\none.ini", 0, nullptr, 0, nullptr), -1);
  EXPLICIT_ACCESS_W access{};
  access.grfAccessMode = SET_ACCESS;
  // Trustees given by name are refused with an error code as the return value, and the output
  // pointer stays null, so there is nothing to free.
  access.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
  access.Trustee.ptstrName = const_cast<LPWSTR>(u"Users");
  PACL acl = nullptr;
  EXPECT_EQ(SetEntriesInAclW(1, &access, nullptr, &acl), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(acl, nullptr);
}

}  // namespace
