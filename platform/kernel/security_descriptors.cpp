// SIDs, ACLs and security descriptors in their Windows layouts. Nothing
// checks access against them; they are built exactly so that what a caller
// grants can be read back (PlatSecurityDaclEntry).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/errors.h"
#include "platform/security.h"

namespace {

// Builds and reads SIDs, ACLs and security descriptors as raw bytes in caller-visible layouts. A
// caller makes a SID, initializes an ACL in its own buffer, appends entries that each copy a SID,
// and attaches the ACL to a descriptor. PlatSecurityDaclEntry then walks the same bytes back into
// SID text and access masks. The descriptor keeps only a pointer to the ACL, so the ACL must
// outlive its use there.
struct SidHead {
  BYTE Revision;
  BYTE SubAuthorityCount;
  BYTE IdentifierAuthority[6];
};
// The sub-authorities start right after the head, so padding here would shift each of them.
static_assert(sizeof(SidHead) == 8);

// Trusts the count byte, so callers check the SID with IsValidSid first. Two sub-authorities give
// 8 + 4 * 2 = 16 bytes.
DWORD SidBytes(const void* sid) {
  return DWORD(sizeof(SidHead) + 4 * static_cast<const SidHead*>(sid)->SubAuthorityCount);
}

std::string SidText(const BYTE* sid) {
  const auto* h = reinterpret_cast<const SidHead*>(sid);
  unsigned long long authority = 0;
  // The authority is stored high byte first: 0, 0, 0, 0, 0, 5 becomes 5. With sub-authorities 32
  // and 544 the text is S-1-5-32-544.
  for (BYTE b : h->IdentifierAuthority) authority = authority << 8 | b;
  std::string s = "S-" + std::to_string(h->Revision) + "-" + std::to_string(authority);
  for (BYTE i = 0; i < h->SubAuthorityCount; ++i) {
    DWORD sub;
    // Copied out because the bytes needn't be aligned for a DWORD.
    std::memcpy(&sub, sid + sizeof(SidHead) + 4 * i, 4);
    s += "-" + std::to_string(sub);
  }
  return s;
}

}  // namespace

PLATAPI BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD s0,
                                             DWORD s1, DWORD s2, DWORD s3, DWORD s4, DWORD s5, DWORD s6,
                                             DWORD s7, PSID* pSid) {
  // The parameter list has room for eight sub-authorities, and at least one is required.
  if (!authority || !pSid || count == 0 || count > 8) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* sid = static_cast<BYTE*>(std::calloc(1, sizeof(SidHead) + 4 * count));
  if (!sid) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  auto* h = reinterpret_cast<SidHead*>(sid);
  h->Revision = 1;
  h->SubAuthorityCount = count;
  std::memcpy(h->IdentifierAuthority, authority->Value, 6);
  const DWORD subs[8] = {s0, s1, s2, s3, s4, s5, s6, s7};
  // Only the first count values are stored; the other arguments are ignored.
  std::memcpy(sid + sizeof(SidHead), subs, 4 * count);
  *pSid = sid;
  return TRUE;
}

// Pairs with the calloc in AllocateAndInitializeSid. An owner SID from GetSecurityInfo lies inside
// another block and must not come here.
PLATAPI PVOID WINAPI FreeSid(PSID pSid) {
  std::free(pSid);
  return nullptr;
}

PLATAPI BOOL WINAPI IsValidSid(PSID pSid) {
  const auto* h = static_cast<const SidHead*>(pSid);
  return h && h->Revision == 1 && h->SubAuthorityCount <= 15 ? TRUE : FALSE;
}

// An invalid or null SID has length 0.
PLATAPI DWORD WINAPI GetLengthSid(PSID pSid) {
  return IsValidSid(pSid) ? SidBytes(pSid) : 0;
}

PLATAPI BOOL WINAPI InitializeAcl(PACL pAcl, DWORD nAclLength, DWORD dwAclRevision) {
  if (!pAcl || nAclLength < sizeof(ACL) || nAclLength > 0xFFFC || dwAclRevision < ACL_REVISION) {
    // A missing or too small buffer is reported first, even when the revision is wrong as well.
    SetLastError(!pAcl || nAclLength < sizeof(ACL) ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  pAcl->AclRevision = BYTE(dwAclRevision);
  pAcl->Sbz1 = 0;
  // Rounded down to a multiple of 4, so a 35-byte buffer gives an ACL of 32.
  pAcl->AclSize = WORD(nAclLength & ~3u);
  pAcl->AceCount = 0;
  pAcl->Sbz2 = 0;
  return TRUE;
}

PLATAPI BOOL WINAPI AddAccessAllowedAce(PACL pAcl, DWORD, DWORD AccessMask, PSID pSid) {
  if (!pAcl || !IsValidSid(pSid)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The ACEs follow the header back to back; the new one goes at the end.
  BYTE* base = reinterpret_cast<BYTE*>(pAcl);
  // The header has no end offset, so the free space is found by adding up the sizes of the
  // existing entries.
  DWORD used = sizeof(ACL);
  for (WORD i = 0; i < pAcl->AceCount; ++i) used += reinterpret_cast<ACE_HEADER*>(base + used)->AceSize;
  // SidStart is the first DWORD of the SID itself, so the fixed part counts only up to it. A
  // 16-byte SID makes a 24-byte entry, which just fits an empty 32-byte ACL.
  DWORD size = DWORD(offsetof(ACCESS_ALLOWED_ACE, SidStart)) + SidBytes(pSid);
  if (used + size > pAcl->AclSize) {
    SetLastError(ERROR_ALLOTTED_SPACE_EXCEEDED);
    return FALSE;
  }
  auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(base + used);
  ace->Header.AceType = ACCESS_ALLOWED_ACE_TYPE;
  ace->Header.AceFlags = 0;
  ace->Header.AceSize = WORD(size);
  ace->Mask = AccessMask;
  std::memcpy(&ace->SidStart, pSid, SidBytes(pSid));
  // Raised last: a refused entry leaves the ACL as it was.
  ++pAcl->AceCount;
  return TRUE;
}

PLATAPI BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR sd, DWORD dwRevision) {
  if (!sd || dwRevision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(!sd ? ERROR_INVALID_PARAMETER : ERROR_UNKNOWN_REVISION);
    return FALSE;
  }
  // After this the descriptor has no owner and no DACL.
  std::memset(sd, 0, sizeof *sd);
  sd->Revision = SECURITY_DESCRIPTOR_REVISION;
  return TRUE;
}

PLATAPI BOOL WINAPI SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, BOOL bDaclPresent, PACL pDacl, BOOL) {
  if (!sd || sd->Revision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return FALSE;
  }
  if (bDaclPresent) {
    sd->Control |= SE_DACL_PRESENT;
    // Stores the pointer without copying. A null DACL that is marked present is accepted.
    sd->Dacl = pDacl;
  } else {
    sd->Control &= WORD(~SE_DACL_PRESENT);
    sd->Dacl = nullptr;
  }
  return TRUE;
}

// Returns the number of entries, or -1 without a DACL. An index past the end leaves the outputs
// untouched but still returns the count, so callers can size a loop with it.
PLATAPI int PlatSecurityDaclEntry(PSECURITY_DESCRIPTOR sd, DWORD index, LPSTR pSid, DWORD cchSid,
                                  LPDWORD pMask) {
  // No DACL (or a NULL one) grants everyone everything.
  if (!sd || !(sd->Control & SE_DACL_PRESENT) || !sd->Dacl) return -1;
  const BYTE* base = reinterpret_cast<const BYTE*>(sd->Dacl);
  DWORD at = sizeof(ACL);
  for (WORD i = 0; i < sd->Dacl->AceCount; ++i) {
    const auto* ace = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(base + at);
    if (i == index) {
      std::string text = SidText(reinterpret_cast<const BYTE*>(&ace->SidStart));
      // Text too long for the buffer is cut and still terminated.
      if (pSid && cchSid) std::snprintf(pSid, cchSid, "%s", text.c_str());
      if (pMask) *pMask = ace->Mask;
    }
    // Entries vary in size with their SIDs, so each one's own size leads to the next.
    at += ace->Header.AceSize;
  }
  return sd->Dacl->AceCount;
}
