// GrantUsersAccess: read and write for every authenticated user on a file
// shared by all users of the machine.
#include "ui_core/printer_events.h"

namespace {

// The file's descriptor in self-relative form, in a LocalAlloc block.
PSECURITY_DESCRIPTOR ReadFileDescriptor(LPCWSTR path) {
  // The first call is expected to fail and only reports the size; 0 means that the descriptor
  // could not be read at all.
  DWORD need = 0;
  GetFileSecurityW(path, DACL_SECURITY_INFORMATION, nullptr, 0, &need);
  if (need == 0) return nullptr;
  auto sd = static_cast<PSECURITY_DESCRIPTOR>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, need));
  if (!sd) return nullptr;
  DWORD got = 0;
  if (!GetFileSecurityW(path, DACL_SECURITY_INFORMATION, sd, need, &got) || got > need) {
    LocalFree(sd);
    return nullptr;
  }
  return sd;
}

// Owns five separate LocalAlloc blocks. The absolute descriptor merely points to the other four,
// so they must live as long as it is used, and a copy of this struct would free them twice.
struct AbsoluteDescriptor {
  PSECURITY_DESCRIPTOR sd = nullptr;
  PACL dacl = nullptr;
  PACL sacl = nullptr;
  PSID owner = nullptr;
  PSID group = nullptr;

  ~AbsoluteDescriptor() {
    for (void* p : {static_cast<void*>(sd), static_cast<void*>(dacl), static_cast<void*>(sacl), owner, group})
      if (p) LocalFree(p);
  }
};

// A size of 0 gives null, which stands for a part the descriptor does not have.
void* Block(DWORD cb) {
  return cb ? LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, cb) : nullptr;
}

// The first call only collects the sizes, the second fills the blocks. On failure, blocks already
// allocated stay in out and its destructor frees them.
bool MakeAbsolute(PSECURITY_DESCRIPTOR relative, AbsoluteDescriptor* out) {
  DWORD cbSd = 0, cbDacl = 0, cbSacl = 0, cbOwner = 0, cbGroup = 0;
  MakeAbsoluteSD(relative, nullptr, &cbSd, nullptr, &cbDacl, nullptr, &cbSacl, nullptr, &cbOwner, nullptr,
                 &cbGroup);
  if (cbSd < sizeof(SECURITY_DESCRIPTOR)) return false;
  out->sd = static_cast<PSECURITY_DESCRIPTOR>(Block(cbSd));
  out->dacl = static_cast<PACL>(Block(cbDacl));
  out->sacl = static_cast<PACL>(Block(cbSacl));
  out->owner = Block(cbOwner);
  out->group = Block(cbGroup);
  // Null is an error only where a size was reported; a missing SACL, for instance, is normal.
  if (!out->sd || (cbDacl && !out->dacl) || (cbSacl && !out->sacl) || (cbOwner && !out->owner) ||
      (cbGroup && !out->group))
    return false;
  return MakeAbsoluteSD(relative, out->sd, &cbSd, out->dacl, &cbDacl, out->sacl, &cbSacl, out->owner,
                        &cbOwner, out->group, &cbGroup) != FALSE;
}

// The DACL with the Authenticated Users entry set, in a LocalAlloc block.
PACL MergedDacl(PACL dacl) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID users = nullptr;
  if (!AllocateAndInitializeSid(&nt, 1, SECURITY_AUTHENTICATED_USER_RID, 0, 0, 0, 0, 0, 0, 0, &users))
    return nullptr;
  EXPLICIT_ACCESS_W access{};
  access.grfAccessPermissions = GENERIC_READ | GENERIC_WRITE;
  // SET_ACCESS replaces rights this group was already granted instead of adding to them, so
  // repeated calls do not pile up entries. Entries of other accounts stay.
  access.grfAccessMode = SET_ACCESS;
  access.grfInheritance = NO_INHERITANCE;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  access.Trustee.ptstrName = static_cast<LPWSTR>(users);
  PACL merged = nullptr;
  DWORD r = SetEntriesInAclW(1, &access, dacl, &merged);
  // The new list holds its own copy of the SID, so this one can go whether or not the merge
  // worked.
  FreeSid(users);
  return r == ERROR_SUCCESS ? merged : nullptr;
}

}  // namespace

BOOL GrantUsersAccess(LPCWSTR path) {
  if (!path || !path[0]) return FALSE;
  PSECURITY_DESCRIPTOR relative = ReadFileDescriptor(path);
  if (!relative) return FALSE;
  BOOL ok = FALSE;
  AbsoluteDescriptor absolute;
  // The conversion is needed because a DACL cannot be set in a self-relative descriptor, where all
  // parts lie in one block.
  if (MakeAbsolute(relative, &absolute)) {
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    if (GetSecurityDescriptorDacl(absolute.sd, &present, &dacl, &defaulted)) {
      // Without a DACL in the file, the new list starts from nothing and holds just the one entry.
      PACL merged = MergedDacl(present ? dacl : nullptr);
      if (merged && SetSecurityDescriptorDacl(absolute.sd, TRUE, merged, FALSE))
        ok = SetFileSecurityW(path, DACL_SECURITY_INFORMATION, absolute.sd);
      // The descriptor refers to this list without copying it, so it is freed only after the file
      // has been updated.
      if (merged) LocalFree(merged);
    }
  }
  LocalFree(relative);
  return ok;
}
