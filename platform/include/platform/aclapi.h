// File security: a file's DACL read as a self-relative descriptor, entries
// merged into an ACL, and the DACL written back. Nothing checks access
// against it; what a caller grants is recorded per file and can be read
// back (PlatFileSecurityEntry).
#pragma once

#include "platform/security.h"
#include "platform/structs.h"
#include "platform/types.h"

#define DACL_SECURITY_INFORMATION 0x00000004L
#define SE_SELF_RELATIVE 0x8000
#define SECURITY_AUTHENTICATED_USER_RID 11
#define NO_INHERITANCE 0x0

typedef enum _ACCESS_MODE {
  NOT_USED_ACCESS = 0,
  GRANT_ACCESS,
  SET_ACCESS,
  DENY_ACCESS,
  REVOKE_ACCESS,
  SET_AUDIT_SUCCESS,
  SET_AUDIT_FAILURE
} ACCESS_MODE;
typedef enum _MULTIPLE_TRUSTEE_OPERATION {
  NO_MULTIPLE_TRUSTEE,
  TRUSTEE_IS_IMPERSONATE
} MULTIPLE_TRUSTEE_OPERATION;
typedef enum _TRUSTEE_FORM {
  TRUSTEE_IS_SID,
  TRUSTEE_IS_NAME,
  TRUSTEE_BAD_FORM,
  TRUSTEE_IS_OBJECTS_AND_SID,
  TRUSTEE_IS_OBJECTS_AND_NAME
} TRUSTEE_FORM;
typedef enum _TRUSTEE_TYPE {
  TRUSTEE_IS_UNKNOWN,
  TRUSTEE_IS_USER,
  TRUSTEE_IS_GROUP,
  TRUSTEE_IS_DOMAIN,
  TRUSTEE_IS_ALIAS,
  TRUSTEE_IS_WELL_KNOWN_GROUP,
  TRUSTEE_IS_DELETED,
  TRUSTEE_IS_INVALID,
  TRUSTEE_IS_COMPUTER
} TRUSTEE_TYPE;

typedef struct _TRUSTEE_W {
  struct _TRUSTEE_W* pMultipleTrustee;
  MULTIPLE_TRUSTEE_OPERATION MultipleTrusteeOperation;
  TRUSTEE_FORM TrusteeForm;
  TRUSTEE_TYPE TrusteeType;
  LPWSTR ptstrName;
} TRUSTEE_W, *PTRUSTEE_W;
static_assert(sizeof(TRUSTEE_W) == PlatLayout(20, 32) &&
              offsetof(TRUSTEE_W, ptstrName) == PlatLayout(16, 24));

typedef struct _EXPLICIT_ACCESS_W {
  DWORD grfAccessPermissions;
  ACCESS_MODE grfAccessMode;
  DWORD grfInheritance;
  TRUSTEE_W Trustee;
} EXPLICIT_ACCESS_W, *PEXPLICIT_ACCESS_W;
static_assert(sizeof(EXPLICIT_ACCESS_W) == PlatLayout(32, 48) &&
              offsetof(EXPLICIT_ACCESS_W, Trustee) == PlatLayout(12, 16));

// The file's descriptor in self-relative form (only its DACL is kept).
PLATAPI BOOL WINAPI GetFileSecurityW(LPCWSTR lpFileName, DWORD RequestedInformation,
                                     PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD nLength,
                                     LPDWORD lpnLengthNeeded);
PLATAPI BOOL WINAPI SetFileSecurityW(LPCWSTR lpFileName, DWORD SecurityInformation,
                                     PSECURITY_DESCRIPTOR pSecurityDescriptor);
PLATAPI BOOL WINAPI MakeAbsoluteSD(PSECURITY_DESCRIPTOR pSelfRelativeSecurityDescriptor,
                                   PSECURITY_DESCRIPTOR pAbsoluteSecurityDescriptor,
                                   LPDWORD lpdwAbsoluteSecurityDescriptorSize, PACL pDacl,
                                   LPDWORD lpdwDaclSize, PACL pSacl, LPDWORD lpdwSaclSize, PSID pOwner,
                                   LPDWORD lpdwOwnerSize, PSID pPrimaryGroup, LPDWORD lpdwPrimaryGroupSize);
PLATAPI BOOL WINAPI GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, LPBOOL lpbDaclPresent,
                                              PACL* pDacl, LPBOOL lpbDaclDefaulted);
// The new ACL is freed with LocalFree. Returns a Win32 error code.
PLATAPI DWORD WINAPI SetEntriesInAclW(ULONG cCountOfExplicitEntries,
                                      PEXPLICIT_ACCESS_W pListOfExplicitEntries, PACL OldAcl, PACL* NewAcl);

// ---- test hooks ----
// Entry index of the file's DACL as "S-1-..." text and access mask; returns
// the number of entries, -1 when the file does not exist. A file whose DACL
// was never written has the system's and the administrators' full access.
PLATAPI int PlatFileSecurityEntry(LPCWSTR lpFileName, DWORD index, LPSTR pSid, DWORD cchSid, LPDWORD pMask);
// SetFileSecurityW calls that changed a DACL.
PLATAPI DWORD PlatFileSecurityWrites(void);
PLATAPI void PlatFileSecurityReset(void);
