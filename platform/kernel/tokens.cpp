// Tokens and sessions as fakes: a token names a user and a session; the
// console session and its user are set by tests, and single calls can be
// made to fail. Impersonation sets the thread's identity (identity.cpp).
#include <map>
#include <mutex>
#include <string>

#include "kernel_internal.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/internal/handles.h"
#include "platform/internal/identity.h"
#include "platform/internal/kernel_hooks.h"
#include "platform/internal/loader_hooks.h"
#include "platform/internal/shared_objects.h"
#include "platform/security.h"
#include "platform/sysinfo.h"

namespace {

// The constructor and Token() both use this kind, so a lookup with a handle of another kind yields
// no token.
constexpr uint32_t kKindToken = plat::KindFirstFree + 20;

class TokenObject : public plat::KernelObject {
 public:
  TokenObject(std::u16string u, DWORD s, TOKEN_TYPE t)
      : KernelObject(kKindToken), user(std::move(u)), session(s), type(t) {}
  std::u16string user;
  DWORD session;
  TOKEN_TYPE type;
};

// One mutex guards the three fields below it. It is not recursive, so code holding it must not
// call Failure(), Fail() or SessionOf().
struct Sessions {
  std::mutex lock;
  // 0xFFFFFFFF stands for no attached console session: SessionOf() then answers 0 and
  // WTSQueryUserToken finds no token.
  DWORD console = 1;
  std::u16string consoleUser;  // empty: the configured user
  // API name to error code. An entry stays in force for each later call until it is erased or the
  // hooks are reset.
  std::map<std::string, DWORD> failures;
};

Sessions& S() {
  // Allocated once and never destroyed, so calls made during process exit still find a valid lock.
  static auto* s = new Sessions();
  return *s;
}

// The injected error of a call, 0 when it runs.
DWORD Failure(const char* api) {
  std::lock_guard<std::mutex> guard(S().lock);
  auto it = S().failures.find(api);
  return it == S().failures.end() ? 0 : it->second;
}

// Touches the last error only when a failure is injected. Callers return their own failure value
// straight after a true result.
bool Fail(const char* api) {
  if (DWORD e = Failure(api)) {
    SetLastError(e);
    return true;
  }
  return false;
}

HANDLE NewToken(const std::u16string& user, DWORD session, TOKEN_TYPE type) {
  return plat::RegisterHandle(std::make_shared<TokenObject>(user, session, type));
}

// The returned shared pointer keeps the token alive while a call uses it, even if the handle is
// closed meanwhile. Null means the handle is no token.
std::shared_ptr<TokenObject> Token(HANDLE h) {
  return plat::LookupHandleAs<TokenObject>(h, kKindToken);
}

// The session a thread's own identity lives in: the console's for its user,
// 0 for services.
DWORD SessionOf(const std::u16string& user) {
  if (plat::HiveOfIdentity(user) == u".DEFAULT") return 0;
  std::lock_guard<std::mutex> guard(S().lock);
  // With console 2, a user outside the .DEFAULT hive gets session 2; with console 0xFFFFFFFF the
  // same user gets 0.
  return S().console == 0xFFFFFFFFu ? 0 : S().console;
}

// The identity beneath any impersonation. A base identity set for the thread wins; otherwise the
// impersonation is lifted while the name is read and then put back, so the thread leaves as it
// came.
std::u16string SelfIdentity() {
  std::u16string base = plat::ThreadBaseIdentity();
  if (!base.empty()) return base;
  std::u16string saved = plat::ThreadImpersonation();
  plat::SetThreadImpersonation(u"");
  std::u16string self = plat::CurrentIdentityName();
  plat::SetThreadImpersonation(saved);
  return self;
}

}  // namespace

// On failure *user keeps its old value. The pointer itself is not checked and must be valid.
bool plat::TokenUserName(HANDLE token, std::u16string* user) {
  auto t = Token(token);
  if (!t) return false;
  *user = t->user;
  return true;
}

PLATAPI BOOL WINAPI OpenProcessToken(HANDLE, DWORD, PHANDLE TokenHandle) {
  if (!TokenHandle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The process handle and access mask are ignored: the token describes the calling thread's own
  // identity, even while it impersonates someone.
  std::u16string self = SelfIdentity();
  *TokenHandle = NewToken(self, SessionOf(self), TokenPrimary);
  return TRUE;
}

PLATAPI BOOL WINAPI OpenThreadToken(HANDLE, DWORD, BOOL, PHANDLE TokenHandle) {
  if (!TokenHandle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *TokenHandle = nullptr;
  // The output was cleared first, so an injected failure or a missing impersonation leaves the
  // caller with a null handle.
  if (Fail("OpenThreadToken")) return FALSE;
  std::u16string user = plat::ThreadImpersonation();
  // An empty name means the thread is not impersonating. ERROR_NO_TOKEN is what callers test for
  // before they fall back to the process token.
  if (user.empty()) {
    SetLastError(ERROR_NO_TOKEN);
    return FALSE;
  }
  *TokenHandle = NewToken(user, SessionOf(user), TokenImpersonation);
  return TRUE;
}

// User and session come from the source token and the type from the caller; access, attributes and
// impersonation level have no effect.
PLATAPI BOOL WINAPI DuplicateTokenEx(HANDLE hExistingToken, DWORD, LPSECURITY_ATTRIBUTES,
                                     SECURITY_IMPERSONATION_LEVEL, TOKEN_TYPE TokenType, PHANDLE phNewToken) {
  auto t = Token(hExistingToken);
  if (!t || !phNewToken) {
    // A bad source handle is reported ahead of a null output pointer when both are wrong.
    SetLastError(t ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (Fail("DuplicateTokenEx")) return FALSE;
  *phNewToken = NewToken(t->user, t->session, TokenType);
  return TRUE;
}

PLATAPI BOOL WINAPI ImpersonateLoggedOnUser(HANDLE hToken) {
  auto t = Token(hToken);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Only the name reaches the thread, not the token's session. A later OpenThreadToken works the
  // session out again through SessionOf().
  plat::SetThreadImpersonation(t->user);
  return TRUE;
}

PLATAPI BOOL WINAPI RevertToSelf(void) {
  // The empty name ends impersonation, and this succeeds even when none was active.
  plat::SetThreadImpersonation(u"");
  return TRUE;
}

// Ends the impersonation and hands it back as a token, which ImpersonatePrinterClient can later
// restore. The name must be read before it is cleared. Null without a new error code means there
// was nothing to revert.
PLATAPI HANDLE WINAPI RevertToPrinterSelf(void) {
  if (Fail("RevertToPrinterSelf")) return nullptr;
  std::u16string user = plat::ThreadImpersonation();
  if (user.empty()) return nullptr;
  plat::SetThreadImpersonation(u"");
  return NewToken(user, SessionOf(user), TokenImpersonation);
}

PLATAPI BOOL WINAPI ImpersonatePrinterClient(HANDLE hToken) {
  if (Fail("ImpersonatePrinterClient")) return FALSE;
  auto t = Token(hToken);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  plat::SetThreadImpersonation(t->user);
  // Success consumes the handle, so the caller must not close it again. On the failure paths above
  // it still belongs to the caller.
  CloseHandle(hToken);
  return TRUE;
}

PLATAPI DWORD WINAPI WTSGetActiveConsoleSessionId(void) {
  std::lock_guard<std::mutex> guard(S().lock);
  return S().console;
}

PLATAPI BOOL WINAPI WTSQueryUserToken(ULONG SessionId, PHANDLE phToken) {
  if (!phToken) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *phToken = nullptr;
  if (Fail("WTSQueryUserToken")) return FALSE;
  // Only a service running as the local system may take a user's token.
  if (plat::HiveOfIdentity(plat::CurrentIdentityName()) != u".DEFAULT") {
    SetLastError(ERROR_PRIVILEGE_NOT_HELD);
    return FALSE;
  }
  std::u16string user;
  {
    std::lock_guard<std::mutex> guard(S().lock);
    // The second test matters when no console is attached: a caller passing 0xFFFFFFFF would
    // otherwise match the stored value and get a token.
    if (SessionId != S().console || S().console == 0xFFFFFFFFu) {
      SetLastError(ERROR_NO_TOKEN);
      return FALSE;
    }
    user = S().consoleUser;
  }
  // The fallback name is fetched after the lock is released, so the configuration call never runs
  // under it.
  if (user.empty()) user = plat::GetSystemConfig().userName;
  *phToken = NewToken(user, SessionId, TokenPrimary);
  return TRUE;
}

PLATAPI void PlatSecuritySetConsoleSession(DWORD sessionId, LPCWSTR userName) {
  std::lock_guard<std::mutex> guard(S().lock);
  S().console = sessionId;
  // A null name selects the configured user, as the empty string does.
  S().consoleUser = userName ? userName : u"";
}

PLATAPI void PlatSecurityFailCall(LPCSTR apiName, DWORD error) {
  std::lock_guard<std::mutex> guard(S().lock);
  // Zero removes the injected failure, so the call runs normally again.
  if (error)
    S().failures[apiName] = error;
  else
    S().failures.erase(apiName);
}

// Tokens already handed out keep their user and session, and a thread's impersonation is not
// touched.
PLATAPI void PlatSecurityResetHooks(void) {
  std::lock_guard<std::mutex> guard(S().lock);
  S().console = 1;
  S().consoleUser.clear();
  S().failures.clear();
}

PLATAPI BOOL PlatSecurityTokenInfo(HANDLE hToken, LPWSTR pUser, DWORD cchUser, LPDWORD pSession) {
  auto t = Token(hToken);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (pUser && cchUser) {
    // cchUser includes the terminator: with 4 and the user "Alice", n is 3 and the caller gets
    // "Ali" plus the zero. Truncation still returns TRUE.
    size_t n = std::min<size_t>(t->user.size(), cchUser - 1);
    t->user.copy(pUser, n);
    pUser[n] = 0;
  }
  if (pSession) *pSession = t->session;
  return TRUE;
}

// Makes both session calls reachable through LoadLibrary and GetProcAddress. PlatLoaderResetHooks
// drops declared modules, so this must run again after it. Each count passed must match its
// table's length.
PLATAPI void PlatSecurityDeclareModules(void) {
  static const PLAT_EXPORT kernel[] = {
      {"WTSGetActiveConsoleSessionId", reinterpret_cast<FARPROC>(&WTSGetActiveConsoleSessionId)},
  };
  static const PLAT_EXPORT wts[] = {
      {"WTSQueryUserToken", reinterpret_cast<FARPROC>(&WTSQueryUserToken)},
  };
  PlatLoaderDeclareSystemModule(u"Kernel32.dll", kernel, 1);
  PlatLoaderDeclareSystemModule(u"wtsapi32.dll", wts, 1);
}
