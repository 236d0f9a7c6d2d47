// Owners of named objects as SIDs: the account that made a mutex or a
// mapping, read back with GetSecurityInfo and compared with EqualSid.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/internal/identity.h"
#include "platform/windows.h"
#include "platform_testing/root.h"

namespace {

// The owner SID as text, "S-1-5-..." (built from its bytes).
std::string OwnerText(HANDLE h) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetSecurityInfo(h, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &sd) != ERROR_SUCCESS)
    return "?";
  // A SID is a revision byte, a count of sub-authorities, a six-byte big-endian authority and then
  // the 32-bit sub-authorities. Byte 7 is the authority's low byte, enough for the 5 used here.
  // For S-1-5-32-544 the count b[1] is 2 and the loop reads at offsets 8 and 12.
  const BYTE* b = static_cast<const BYTE*>(owner);
  std::string s = "S-" + std::to_string(b[0]) + "-" + std::to_string(b[7]);
  for (BYTE i = 0; i < b[1]; ++i) {
    DWORD sub;
    std::memcpy(&sub, b + 8 + 4 * i, 4);
    s += "-" + std::to_string(sub);
  }
  // The owner pointer leads into this descriptor, so the text is finished first and the owner is
  // not freed separately.
  LocalFree(sd);
  return s;
}

TEST(ObjectOwnerTest, TheMakersAccountOwnsTheObject) {
  plat_testing::ScopedPlatformRoot root;
  struct {
    const char16_t* account;
    const char* prefix;
  } cases[] = {{u"SYSTEM", "S-1-5-18"}, {u"Administrators", "S-1-5-32-544"}, {u"Alice", "S-1-5-21-"}};
  // Slot 0 takes Alice's SID and slot 1 Bob's, for the comparison at the end.
  std::string userSids[2];
  int n = 0;
  for (const auto& c : cases) {
    HANDLE mutex = nullptr, mapping = nullptr;
    // The identity is set on a short-lived thread so that the test's own thread keeps its
    // identity. The join makes both handles ready to read and lets n change safely afterwards.
    std::thread([&] {
      plat::SetThreadBaseIdentity(c.account);
      mutex = CreateMutexA(nullptr, FALSE, ("OwnerTestMutex" + std::to_string(n)).c_str());
      mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64,
                                   ("OwnerTestMapping" + std::to_string(n)).c_str());
    }).join();
    ++n;
    ASSERT_NE(mutex, nullptr);
    ASSERT_NE(mapping, nullptr);
    // Whoever opens it later, the maker stays the owner.
    EXPECT_EQ(OwnerText(mutex).rfind(c.prefix, 0), 0u) << OwnerText(mutex);
    EXPECT_EQ(OwnerText(mapping), OwnerText(mutex));
    // n has already been raised, so 3 is the third case, Alice.
    if (n == 3) userSids[0] = OwnerText(mutex);
    CloseHandle(mutex);
    CloseHandle(mapping);
  }
  // One user has one SID; another user another.
  HANDLE bob = nullptr;
  std::thread([&] {
    plat::SetThreadBaseIdentity(u"Bob");
    bob = CreateMutexA(nullptr, FALSE, "OwnerTestBob");
  }).join();
  userSids[1] = OwnerText(bob);
  EXPECT_NE(userSids[0], userSids[1]);
  CloseHandle(bob);
}

TEST(ObjectOwnerTest, OnlySharedObjectsHaveAnOwnerHere) {
  plat_testing::ScopedPlatformRoot root;
  // Both queries below fail, so there is no descriptor to free; the handle and the object type are
  // refused with different errors.
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  EXPECT_EQ(GetSecurityInfo(event, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                            nullptr, &sd),
            DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetSecurityInfo(event, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                            nullptr, &sd),
            DWORD(ERROR_INVALID_PARAMETER));
  CloseHandle(event);
}

TEST(ObjectOwnerTest, EqualSidComparesTheWholeSid) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID system = nullptr, system2 = nullptr, admins = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system));
  // The same contents in a second allocation, so equality has to come from the bytes and not from
  // the pointers.
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system2));
  // The count of 2 makes the first two values part of the SID; the zeros after them are unused.
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0,
                                       0, 0, 0, &admins));
  EXPECT_TRUE(EqualSid(system, system2));
  EXPECT_FALSE(EqualSid(system, admins));
  EXPECT_FALSE(EqualSid(system, nullptr));
  FreeSid(system);
  FreeSid(system2);
  FreeSid(admins);
}

}  // namespace
