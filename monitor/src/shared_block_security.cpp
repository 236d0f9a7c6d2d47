// Access lists of the port's mutex and block, and the owner test that
// tells the monitor's own earlier objects from ones an ordinary user made.
#include <cstring>

#include "shared_block_internal.h"

namespace {

// Builds security descriptors for named kernel objects and tests who owns an existing object. Both
// jobs make their own set of well-known SIDs, which the holder's destructor frees on each way out.
// Header and access list share one allocation, so the caller releases both with a single
// LocalFree.
SID_IDENTIFIER_AUTHORITY g_ntAuthority = SECURITY_NT_AUTHORITY;

struct WellKnownSids {
  PSID pSystem = nullptr;
  PSID pAdmins = nullptr;
  PSID pInteractive = nullptr;
  ~WellKnownSids() {
    if (pSystem) FreeSid(pSystem);
    if (pAdmins) FreeSid(pAdmins);
    if (pInteractive) FreeSid(pInteractive);
  }
  // Stops at the first failure; SIDs already made are freed by the destructor and the rest are
  // still null.
  BOOL Make() {
    return AllocateAndInitializeSid(&g_ntAuthority, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0,
                                    &pSystem) &&
           AllocateAndInitializeSid(&g_ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS,
                                    0, 0, 0, 0, 0, 0, &pAdmins) &&
           AllocateAndInitializeSid(&g_ntAuthority, 1, SECURITY_INTERACTIVE_RID, 0, 0, 0, 0, 0, 0, 0,
                                    &pInteractive);
  }
};

DWORD AceBytes(PSID pSid) {
  // SidStart, the last DWORD of the ACE, is already the start of the SID and must not be counted
  // twice. For the 12-byte system SID this gives 12 - 4 + 12 = 20 bytes.
  return DWORD(sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(pSid));
}

}  // namespace

PSECURITY_DESCRIPTOR BuildSharedObjectSecurity(DWORD dwFullAccess, DWORD dwUserAccess) {
  WellKnownSids sids;
  if (!sids.Make()) return nullptr;
  const DWORD cbAcl =
      DWORD(sizeof(ACL)) + AceBytes(sids.pSystem) + AceBytes(sids.pAdmins) + AceBytes(sids.pInteractive);
  auto* pBlock = static_cast<BYTE*>(LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH + cbAcl));
  if (!pBlock) return nullptr;
  auto* pSd = reinterpret_cast<PSECURITY_DESCRIPTOR>(pBlock);
  auto* pAcl = reinterpret_cast<PACL>(pBlock + SECURITY_DESCRIPTOR_MIN_LENGTH);
  const BOOL ok = InitializeSecurityDescriptor(pSd, SECURITY_DESCRIPTOR_REVISION) &&
                  InitializeAcl(pAcl, cbAcl, ACL_REVISION) &&
                  AddAccessAllowedAce(pAcl, ACL_REVISION, dwFullAccess, sids.pSystem) &&
                  AddAccessAllowedAce(pAcl, ACL_REVISION, dwFullAccess, sids.pAdmins) &&
                  AddAccessAllowedAce(pAcl, ACL_REVISION, dwUserAccess, sids.pInteractive) &&
                  SetSecurityDescriptorDacl(pSd, TRUE, pAcl, FALSE);
  if (!ok) {
    LocalFree(pBlock);
    return nullptr;
  }
  return pSd;
}

BOOL IsOwnedBySystemOrAdmins(HANDLE hObject) {
  PSID pOwner = nullptr;
  PSECURITY_DESCRIPTOR pSd = nullptr;
  // pOwner points into the returned descriptor, so pSd may be freed only after the comparisons. If
  // the owner cannot be read, the answer is FALSE.
  if (GetSecurityInfo(hObject, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &pOwner, nullptr, nullptr,
                      nullptr, &pSd) != ERROR_SUCCESS)
    return FALSE;
  WellKnownSids sids;
  const BOOL trusted = sids.Make() && (EqualSid(pOwner, sids.pSystem) || EqualSid(pOwner, sids.pAdmins));
  LocalFree(pSd);
  return trusted;
}
