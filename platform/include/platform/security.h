// Tokens, sessions and security descriptors. Tokens name a user and a
// console session; impersonating one makes it the calling thread's
// identity (its HKEY_CURRENT_USER and the owner of the objects it makes).
// Descriptors and ACLs keep the Windows layouts; nothing enforces them, but
// tests read what they grant.
#pragma once

#include "platform/registry.h"
#include "platform/structs.h"
#include "platform/types.h"

#define TOKEN_ASSIGN_PRIMARY 0x0001
#define TOKEN_DUPLICATE 0x0002
#define TOKEN_IMPERSONATE 0x0004
#define TOKEN_QUERY 0x0008
#define TOKEN_READ (STANDARD_RIGHTS_READ | TOKEN_QUERY)
#define TOKEN_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | 0x01FF)

typedef enum _SECURITY_IMPERSONATION_LEVEL {
  SecurityAnonymous,
  SecurityIdentification,
  SecurityImpersonation,
  SecurityDelegation
} SECURITY_IMPERSONATION_LEVEL;
typedef enum _TOKEN_TYPE { TokenPrimary = 1, TokenImpersonation } TOKEN_TYPE;

// The identity the thread runs under without impersonation.
PLATAPI BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle);
// ERROR_NO_TOKEN when the thread impersonates no one.
PLATAPI BOOL WINAPI OpenThreadToken(HANDLE ThreadHandle, DWORD DesiredAccess, BOOL OpenAsSelf,
                                    PHANDLE TokenHandle);
PLATAPI BOOL WINAPI DuplicateTokenEx(HANDLE hExistingToken, DWORD dwDesiredAccess,
                                     LPSECURITY_ATTRIBUTES lpTokenAttributes,
                                     SECURITY_IMPERSONATION_LEVEL ImpersonationLevel, TOKEN_TYPE TokenType,
                                     PHANDLE phNewToken);
PLATAPI BOOL WINAPI ImpersonateLoggedOnUser(HANDLE hToken);
PLATAPI BOOL WINAPI RevertToSelf(void);
// The spooler's forms: RevertToPrinterSelf ends the impersonation and
// returns a token of it (NULL when there was none), which
// ImpersonatePrinterClient takes again and closes.
PLATAPI HANDLE WINAPI RevertToPrinterSelf(void);
PLATAPI BOOL WINAPI ImpersonatePrinterClient(HANDLE hToken);

// Sessions: the console session (0xFFFFFFFF when none is attached) and the
// token of the user logged on there (only the spooler account may ask).
PLATAPI DWORD WINAPI WTSGetActiveConsoleSessionId(void);
PLATAPI BOOL WINAPI WTSQueryUserToken(ULONG SessionId, PHANDLE phToken);

// ---- SIDs, ACLs and descriptors ----

typedef struct _SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
} SID_IDENTIFIER_AUTHORITY, *PSID_IDENTIFIER_AUTHORITY;
typedef PVOID PSID;

#define SECURITY_NT_AUTHORITY \
  {                           \
    { 0, 0, 0, 0, 0, 5 }      \
  }
#define SECURITY_WORLD_SID_AUTHORITY \
  {                                  \
    { 0, 0, 0, 0, 0, 1 }             \
  }
#define SECURITY_LOCAL_SYSTEM_RID 18
#define SECURITY_INTERACTIVE_RID 4
#define SECURITY_BUILTIN_DOMAIN_RID 32
#define DOMAIN_ALIAS_RID_ADMINS 544
#define SECURITY_WORLD_RID 0

typedef struct _ACL {
  BYTE AclRevision;
  BYTE Sbz1;
  WORD AclSize;
  WORD AceCount;
  WORD Sbz2;
} ACL, *PACL;
static_assert(sizeof(ACL) == 8);
#define ACL_REVISION 2

typedef struct _ACE_HEADER {
  BYTE AceType;
  BYTE AceFlags;
  WORD AceSize;
} ACE_HEADER;
typedef struct _ACCESS_ALLOWED_ACE {
  ACE_HEADER Header;
  ACCESS_MASK Mask;
  DWORD SidStart;
} ACCESS_ALLOWED_ACE;
static_assert(sizeof(ACCESS_ALLOWED_ACE) == 12);
#define ACCESS_ALLOWED_ACE_TYPE 0x0

typedef struct _SECURITY_DESCRIPTOR {
  BYTE Revision;
  BYTE Sbz1;
  WORD Control;
  PSID Owner;
  PSID Group;
  PACL Sacl;
  PACL Dacl;
} SECURITY_DESCRIPTOR, *PSECURITY_DESCRIPTOR;
static_assert(sizeof(SECURITY_DESCRIPTOR) == PlatLayout(20, 40) &&
              offsetof(SECURITY_DESCRIPTOR, Dacl) == PlatLayout(16, 32));
#define SECURITY_DESCRIPTOR_MIN_LENGTH 40
#define SECURITY_DESCRIPTOR_REVISION 1
#define SE_DACL_PRESENT 0x0004

PLATAPI BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority,
                                             BYTE nSubAuthorityCount, DWORD nSubAuthority0,
                                             DWORD nSubAuthority1, DWORD nSubAuthority2, DWORD nSubAuthority3,
                                             DWORD nSubAuthority4, DWORD nSubAuthority5, DWORD nSubAuthority6,
                                             DWORD nSubAuthority7, PSID* pSid);
PLATAPI PVOID WINAPI FreeSid(PSID pSid);
PLATAPI DWORD WINAPI GetLengthSid(PSID pSid);
PLATAPI BOOL WINAPI IsValidSid(PSID pSid);
PLATAPI BOOL WINAPI InitializeAcl(PACL pAcl, DWORD nAclLength, DWORD dwAclRevision);
PLATAPI BOOL WINAPI AddAccessAllowedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid);
PLATAPI BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision);
PLATAPI BOOL WINAPI SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent,
                                              PACL pDacl, BOOL bDaclDefaulted);

// The owner of a named kernel object (a shared mutex or file mapping): the
// SID of the account that made it (S-1-5-18 the system, S-1-5-32-544 the
// administrators, S-1-5-21-... an ordinary user). *ppSecurityDescriptor is
// freed with LocalFree; *ppsidOwner points into it.
typedef enum _SE_OBJECT_TYPE { SE_UNKNOWN_OBJECT_TYPE = 0, SE_FILE_OBJECT, SE_KERNEL_OBJECT = 6 } SE_OBJECT_TYPE;
typedef DWORD SECURITY_INFORMATION;
#define OWNER_SECURITY_INFORMATION 0x00000001L
PLATAPI DWORD WINAPI GetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION SecurityInfo,
                                     PSID* ppsidOwner, PSID* ppsidGroup, PACL* ppDacl, PACL* ppSacl,
                                     PSECURITY_DESCRIPTOR* ppSecurityDescriptor);
PLATAPI BOOL WINAPI EqualSid(PSID pSid1, PSID pSid2);

// ---- test hooks ----
// The console session (0xFFFFFFFF: none) and who is logged on in it.
PLATAPI void PlatSecuritySetConsoleSession(DWORD sessionId, LPCWSTR userName);
// The next calls of this name ("WTSQueryUserToken", "DuplicateTokenEx",
// "ImpersonatePrinterClient", "RevertToPrinterSelf", "OpenThreadToken")
// fail with the error (0 lifts it).
PLATAPI void PlatSecurityFailCall(LPCSTR apiName, DWORD error);
PLATAPI void PlatSecurityResetHooks(void);
// Declares "Kernel32.dll" (WTSGetActiveConsoleSessionId) and "wtsapi32.dll"
// (WTSQueryUserToken) as system modules, bound by name as a service does.
PLATAPI void PlatSecurityDeclareModules(void);
// The user and session a token stands for.
PLATAPI BOOL PlatSecurityTokenInfo(HANDLE hToken, LPWSTR pUser, DWORD cchUser, LPDWORD pSession);
// What a descriptor's DACL grants: entry i's SID as text ("S-1-5-18") and
// its mask. Returns the number of entries; -1 without a DACL (all access).
PLATAPI int PlatSecurityDaclEntry(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD index, LPSTR pSid,
                                  DWORD cchSid, LPDWORD pMask);
