// Owners of named kernel objects as SIDs: the account that made the object,
// mapped onto the well-known SIDs of the system and the administrators, and
// onto a stable per-user SID for everyone else.
#include <cstring>
#include <string>

#include "platform/errors.h"
#include "platform/internal/shared_objects.h"
#include "platform/memory.h"
#include "platform/security.h"

namespace {

// Answers who owns a kernel object by turning the name of the account recorded for it into a SID.
// The name is matched against fixed spellings of the system and administrators accounts, and
// otherwise hashed, so the same name yields the same SID on each call. GetSecurityInfo packs that
// SID and its descriptor into one allocation, and EqualSid lets a caller compare the result with a
// SID built elsewhere.
bool IsSystemAccount(const std::u16string& name) {
  return name == u"SYSTEM" || name == u"LocalSystem" || name == u"NT AUTHORITY\\SYSTEM";
}

bool IsAdministrator(const std::u16string& name) {
  return name == u"Administrators" || name == u"BUILTIN\\Administrators" || name == u"Administrator";
}

// Sub-authorities of the owner's SID (authority 5 throughout).
DWORD OwnerSubAuthorities(const std::u16string& name, DWORD* subs) {
  if (IsSystemAccount(name)) {
    subs[0] = 18;
    return 1;
  }
  if (IsAdministrator(name)) {
    subs[0] = 32;
    subs[1] = 544;
    return 2;
  }
  // FNV-1a over UTF-16 units; the unsigned multiply wraps on purpose. Case counts, so two
  // spellings of a name give two SIDs.
  DWORD hash = 2166136261u;
  for (char16_t c : name) hash = (hash ^ c) * 16777619u;
  subs[0] = 21;
  subs[1] = 1000;
  subs[2] = 2000;
  subs[3] = hash;
  subs[4] = 1001;
  return 5;
}

}  // namespace

PLATAPI DWORD WINAPI GetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION info,
                                     PSID* ppsidOwner, PSID* ppsidGroup, PACL* ppDacl, PACL* ppSacl,
                                     PSECURITY_DESCRIPTOR* ppSecurityDescriptor) {
  // Only the owner can be asked for, and alone: a further bit in info fails the call. Errors are
  // returned, not set as last error.
  if (type != SE_KERNEL_OBJECT || info != OWNER_SECURITY_INFORMATION || !ppsidOwner || !ppSecurityDescriptor)
    return ERROR_INVALID_PARAMETER;
  std::u16string owner;
  if (!plat::SharedObjectOwner(handle, &owner)) return ERROR_INVALID_HANDLE;
  DWORD subs[8] = {};
  const DWORD count = OwnerSubAuthorities(owner, subs);
  // An 8-byte head plus 4 bytes per sub-authority: 12 for the system, 16 for administrators, 28
  // for others.
  const DWORD cbSid = 8 + 4 * count;
  // Descriptor and SID share one block, so freeing the descriptor also ends the owner pointer.
  // LPTR zeroes it, which leaves the upper five authority bytes at 0.
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(LocalAlloc(LPTR, sizeof(SECURITY_DESCRIPTOR) + cbSid));
  if (!sd) return ERROR_NOT_ENOUGH_MEMORY;
  sd->Revision = SECURITY_DESCRIPTOR_REVISION;
  auto* sid = reinterpret_cast<BYTE*>(sd + 1);
  sid[0] = 1;
  sid[1] = BYTE(count);
  sid[7] = 5;
  std::memcpy(sid + 8, subs, 4 * count);
  sd->Owner = sid;
  *ppsidOwner = sid;
  if (ppsidGroup) *ppsidGroup = nullptr;
  if (ppDacl) *ppDacl = nullptr;
  if (ppSacl) *ppSacl = nullptr;
  *ppSecurityDescriptor = sd;
  return ERROR_SUCCESS;
}

PLATAPI BOOL WINAPI EqualSid(PSID pSid1, PSID pSid2) {
  if (!IsValidSid(pSid1) || !IsValidSid(pSid2)) return FALSE;
  const DWORD cb = GetLengthSid(pSid1);
  // Equal lengths are established first, so memcmp stays inside both SIDs.
  return cb == GetLengthSid(pSid2) && std::memcmp(pSid1, pSid2, cb) == 0;
}
