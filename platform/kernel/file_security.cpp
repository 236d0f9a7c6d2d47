// Per-file DACLs: read as a self-relative descriptor, written back by
// SetFileSecurityW and kept for the process, so tests read what a caller
// granted.
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/aclapi.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/internal/host.h"
#include "platform/memory.h"

namespace {

// One access-allowed entry: the raw bytes of the SID and the access mask granted to it.
struct Entry {
  std::vector<BYTE> sid;
  DWORD mask;
};

// lock guards both the map and the counter. A path missing from dacls has the default list, which
// is not stored.
struct Store {
  std::mutex lock;
  std::map<std::string, std::vector<Entry>> dacls;  // by host path
  DWORD writes = 0;
};

Store& S() {
  static Store s;
  return s;
}

// Self-relative descriptor header: offsets instead of pointers.
struct RelativeDescriptor {
  BYTE Revision;
  BYTE Sbz1;
  WORD Control;
  DWORD Owner;
  DWORD Group;
  DWORD Sacl;
  DWORD Dacl;
};
// The header is copied to and from caller memory as raw bytes, so padding would break the layout:
// 1 + 1 + 2 + 4 * 4 = 20.
static_assert(sizeof(RelativeDescriptor) == 20);

// Builds a binary SID: revision, sub-authority count, a six-byte big-endian authority of which
// only the last byte is set, then four bytes for each sub-authority. Sid(5, {32, 544}) takes 8 + 4
// * 2 = 16 bytes and reads S-1-5-32-544.
std::vector<BYTE> Sid(BYTE authority, std::initializer_list<DWORD> subs) {
  std::vector<BYTE> sid(8 + 4 * subs.size(), 0);
  sid[0] = 1;
  sid[1] = BYTE(subs.size());
  sid[7] = authority;
  size_t at = 8;
  for (DWORD s : subs) {
    std::memcpy(&sid[at], &s, 4);
    at += 4;
  }
  return sid;
}

// What a file has until SetFileSecurityW stores a list for it: the same mask for S-1-5-18 and
// S-1-5-32-544.
std::vector<Entry> DefaultDacl() {
  return {{Sid(5, {18}), 0x1F01FF}, {Sid(5, {32, 544}), 0x1F01FF}};
}

// Byte 1 holds the sub-authority count, so a SID with two of them is 16 bytes long.
DWORD SidSize(const BYTE* sid) {
  return 8 + 4 * DWORD(sid[1]);
}

// Also fails when the file does not exist. Callers that report an error set their own code
// afterwards.
bool HostPath(LPCWSTR path, std::string* host) {
  if (!path || !plat::MapPath(path, *host)) return false;
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// Copies an ACL into entries that no longer depend on the caller's memory. A null ACL gives an
// empty list.
std::vector<Entry> EntriesOf(const PACL acl) {
  std::vector<Entry> out;
  if (!acl) return out;
  const BYTE* base = reinterpret_cast<const BYTE*>(acl);
  DWORD at = sizeof(ACL);
  for (WORD i = 0; i < acl->AceCount && at + sizeof(ACE_HEADER) <= acl->AclSize; ++i) {
    const auto* ace = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(base + at);
    // An ACE that is too short or runs past the ACL ends the walk, and the entries read before it
    // are kept.
    if (ace->Header.AceSize < sizeof(ACCESS_ALLOWED_ACE) || at + ace->Header.AceSize > acl->AclSize) break;
    const BYTE* sid = reinterpret_cast<const BYTE*>(&ace->SidStart);
    out.push_back({std::vector<BYTE>(sid, sid + SidSize(sid)), ace->Mask});
    at += ace->Header.AceSize;
  }
  return out;
}

// Must agree with what WriteAcl produces, since callers size their buffers by it. The default list
// takes 8 for the ACL header, 8 + 12 for the first SID and 8 + 16 for the second: 52 bytes.
DWORD AclBytes(const std::vector<Entry>& entries) {
  DWORD n = sizeof(ACL);
  for (const Entry& e : entries) n += DWORD(offsetof(ACCESS_ALLOWED_ACE, SidStart) + e.sid.size());
  return n;
}

// out must have room for AclBytes(entries) bytes.
void WriteAcl(BYTE* out, const std::vector<Entry>& entries) {
  auto* acl = reinterpret_cast<ACL*>(out);
  InitializeAcl(acl, AclBytes(entries), ACL_REVISION);
  for (const Entry& e : entries) AddAccessAllowedAce(acl, ACL_REVISION, e.mask, PSID(e.sid.data()));
}

// The authority is stored high byte first and the sub-authorities in host order, which is why the
// two are read differently.
std::string SidText(const std::vector<BYTE>& sid) {
  unsigned long long authority = 0;
  for (int i = 2; i < 8; ++i) authority = authority << 8 | sid[size_t(i)];
  std::string s = "S-" + std::to_string(sid[0]) + "-" + std::to_string(authority);
  for (BYTE i = 0; i < sid[1]; ++i) {
    DWORD sub;
    std::memcpy(&sub, &sid[8 + 4 * size_t(i)], 4);
    s += "-" + std::to_string(sub);
  }
  return s;
}

}  // namespace

// Serves the usual two calls: the first, with a null or short buffer, fails but reports the size,
// and the second fills it. Owner, group and SACL are not supplied, so their offsets stay 0.
PLATAPI BOOL WINAPI GetFileSecurityW(LPCWSTR lpFileName, DWORD RequestedInformation,
                                     PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD nLength,
                                     LPDWORD lpnLengthNeeded) {
  std::string host;
  if (!HostPath(lpFileName, &host)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  std::vector<Entry> entries;
  {
    // The list is copied under the lock so that it can be measured and written without it, and
    // both steps see the same entries.
    std::lock_guard<std::mutex> g(S().lock);
    auto it = S().dacls.find(host);
    entries = it != S().dacls.end() ? it->second : DefaultDacl();
  }
  bool withDacl = (RequestedInformation & DACL_SECURITY_INFORMATION) != 0;
  // With the default list this is 20 + 52 = 72 bytes. Without the DACL flag just the header is
  // returned.
  DWORD need = sizeof(RelativeDescriptor) + (withDacl ? AclBytes(entries) : 0);
  if (lpnLengthNeeded) *lpnLengthNeeded = need;
  if (!pSecurityDescriptor || nLength < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  BYTE* out = reinterpret_cast<BYTE*>(pSecurityDescriptor);
  RelativeDescriptor head{SECURITY_DESCRIPTOR_REVISION, 0, SE_SELF_RELATIVE, 0, 0, 0, 0};
  if (withDacl) {
    head.Control |= SE_DACL_PRESENT;
    // The ACL follows the header directly, so its offset is the header's size, 20.
    head.Dacl = sizeof head;
    WriteAcl(out + sizeof head, entries);
  }
  std::memcpy(out, &head, sizeof head);
  return TRUE;
}

// Accepts both descriptor forms. The ACL pointer returned leads to memory the descriptor contains
// or refers to, so it must not be freed by itself or used after the descriptor is gone.
PLATAPI BOOL WINAPI GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, LPBOOL lpbDaclPresent, PACL* pDacl,
                                              LPBOOL lpbDaclDefaulted) {
  if (!sd || !lpbDaclPresent || !pDacl || sd->Revision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return FALSE;
  }
  *lpbDaclPresent = (sd->Control & SE_DACL_PRESENT) ? TRUE : FALSE;
  if (lpbDaclDefaulted) *lpbDaclDefaulted = FALSE;
  // Revision and Control lie at the same place in both forms, so they could be read above. The
  // later fields are offsets in one form and pointers in the other, hence the separate reading.
  if (sd->Control & SE_SELF_RELATIVE) {
    RelativeDescriptor head;
    std::memcpy(&head, sd, sizeof head);
    *pDacl = *lpbDaclPresent && head.Dacl ? reinterpret_cast<PACL>(reinterpret_cast<BYTE*>(sd) + head.Dacl)
                                          : nullptr;
  } else {
    *pDacl = *lpbDaclPresent ? sd->Dacl : nullptr;
  }
  return TRUE;
}

PLATAPI BOOL WINAPI MakeAbsoluteSD(PSECURITY_DESCRIPTOR pSelfRelative, PSECURITY_DESCRIPTOR pAbsolute,
                                   LPDWORD lpdwAbsoluteSize, PACL pDacl, LPDWORD lpdwDaclSize, PACL,
                                   LPDWORD lpdwSaclSize, PSID, LPDWORD lpdwOwnerSize, PSID,
                                   LPDWORD lpdwPrimaryGroupSize) {
  // All the size pointers are required, even for the parts that are then reported as empty.
  if (!pSelfRelative || !(pSelfRelative->Control & SE_SELF_RELATIVE) || !lpdwAbsoluteSize || !lpdwDaclSize ||
      !lpdwSaclSize || !lpdwOwnerSize || !lpdwPrimaryGroupSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BOOL present = FALSE;
  PACL dacl = nullptr;
  GetSecurityDescriptorDacl(pSelfRelative, &present, &dacl, nullptr);
  DWORD daclSize = dacl ? dacl->AclSize : 0;
  // The capacities must be compared before the lines below overwrite them with the sizes needed.
  bool small = *lpdwAbsoluteSize < sizeof(SECURITY_DESCRIPTOR) || *lpdwDaclSize < daclSize;
  *lpdwAbsoluteSize = sizeof(SECURITY_DESCRIPTOR);
  *lpdwDaclSize = daclSize;
  *lpdwSaclSize = 0;
  *lpdwOwnerSize = 0;
  *lpdwPrimaryGroupSize = 0;
  if (small || !pAbsolute || (daclSize && !pDacl)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  InitializeSecurityDescriptor(pAbsolute, SECURITY_DESCRIPTOR_REVISION);
  if (dacl) std::memcpy(pDacl, dacl, daclSize);
  // The absolute descriptor points at pDacl instead of containing the list, so the caller has to
  // keep both buffers alive together.
  SetSecurityDescriptorDacl(pAbsolute, present, dacl ? pDacl : nullptr, FALSE);
  return TRUE;
}

// Returns its error code directly and does not set the last error itself. On success the caller
// owns the new ACL and frees it with LocalFree.
PLATAPI DWORD WINAPI SetEntriesInAclW(ULONG cCount, PEXPLICIT_ACCESS_W pEntries, PACL OldAcl, PACL* NewAcl) {
  if (!NewAcl || (cCount && !pEntries)) return ERROR_INVALID_PARAMETER;
  std::vector<Entry> added, kept;
  for (ULONG i = 0; i < cCount; ++i) {
    const EXPLICIT_ACCESS_W& e = pEntries[i];
    if (e.Trustee.TrusteeForm != TRUSTEE_IS_SID || !IsValidSid(e.Trustee.ptstrName))
      return ERROR_INVALID_PARAMETER;
    // Only setting and granting are supported. Any other mode fails the whole call before anything
    // is allocated.
    if (e.grfAccessMode != SET_ACCESS && e.grfAccessMode != GRANT_ACCESS) return ERROR_INVALID_PARAMETER;
    const BYTE* sid = reinterpret_cast<const BYTE*>(e.Trustee.ptstrName);
    added.push_back({std::vector<BYTE>(sid, sid + SidSize(sid)), e.grfAccessPermissions});
  }
  // SET_ACCESS replaces what the trustee had; GRANT_ACCESS adds to it.
  for (const Entry& old : EntriesOf(OldAcl)) {
    bool replaced = false;
    for (ULONG i = 0; i < cCount; ++i)
      if (pEntries[i].grfAccessMode == SET_ACCESS && added[i].sid == old.sid) replaced = true;
    // An old entry survives a GRANT_ACCESS for the same trustee as a separate ACE; the masks are
    // not merged.
    if (!replaced) kept.push_back(old);
  }
  // New entries come first in the resulting ACL, followed by the old ones that were kept.
  added.insert(added.end(), kept.begin(), kept.end());
  DWORD bytes = AclBytes(added);
  auto* acl = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, bytes));
  if (!acl) return ERROR_NOT_ENOUGH_MEMORY;
  WriteAcl(acl, added);
  *NewAcl = reinterpret_cast<PACL>(acl);
  return ERROR_SUCCESS;
}

PLATAPI BOOL WINAPI SetFileSecurityW(LPCWSTR lpFileName, DWORD SecurityInformation,
                                     PSECURITY_DESCRIPTOR pSecurityDescriptor) {
  std::string host;
  if (!HostPath(lpFileName, &host)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  // Without the DACL flag the call succeeds but changes nothing and is not counted as a write.
  if (!(SecurityInformation & DACL_SECURITY_INFORMATION)) return TRUE;
  BOOL present = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(pSecurityDescriptor, &present, &dacl, nullptr)) return FALSE;
  std::lock_guard<std::mutex> g(S().lock);
  // Replaces the file's whole list. Merging with earlier entries is the caller's task, through
  // SetEntriesInAclW.
  S().dacls[host] = present ? EntriesOf(dacl) : std::vector<Entry>{};
  ++S().writes;
  return TRUE;
}

// Returns the number of entries, or -1 when the file is missing. An index past the end leaves the
// outputs untouched but still gives the count, so a caller can learn it first and then loop.
PLATAPI int PlatFileSecurityEntry(LPCWSTR lpFileName, DWORD index, LPSTR pSid, DWORD cchSid, LPDWORD pMask) {
  std::string host;
  if (!HostPath(lpFileName, &host)) return -1;
  std::lock_guard<std::mutex> g(S().lock);
  auto it = S().dacls.find(host);
  std::vector<Entry> entries = it != S().dacls.end() ? it->second : DefaultDacl();
  if (index < entries.size()) {
    if (pSid && cchSid) std::snprintf(pSid, cchSid, "%s", SidText(entries[index].sid).c_str());
    if (pMask) *pMask = entries[index].mask;
  }
  return int(entries.size());
}

PLATAPI DWORD PlatFileSecurityWrites(void) {
  std::lock_guard<std::mutex> g(S().lock);
  return S().writes;
}

// Returns each file to the default list and the write count to 0.
PLATAPI void PlatFileSecurityReset(void) {
  std::lock_guard<std::mutex> g(S().lock);
  S().dacls.clear();
  S().writes = 0;
}
