// The service table: created, configured, started and deleted services of
// the process's machine, with every open handle counted.
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/errors.h"
#include "platform/internal/host.h"
#include "platform/services.h"

namespace {

// Simulates a service manager in memory: starting or deleting a service only changes its record,
// and no program is run. Callers open a manager handle, use it to open or create a service, and
// pass the service handle to the query, change, start and delete calls. One table holds the
// services, the open handles and the queued failures, and its lock is held for the whole of each
// exported call. The Plat functions inspect the table, fill it, or make a chosen call fail.
struct Service {
  std::u16string display, binary, startName;
  DWORD type = SERVICE_WIN32_OWN_PROCESS, start = SERVICE_DEMAND_START, errorControl = SERVICE_ERROR_NORMAL;
  DWORD state = SERVICE_STOPPED;
  DWORD starts = 0, changes = 0;
  // Deletion was asked for; the record stays until its last handle closes.
  bool marked = false;
  int handles = 0;
};

// What an SC_HANDLE points to. It names its service by key rather than by pointer, so a lookup
// after the record has gone fails cleanly.
struct Handle {
  bool manager;
  std::u16string service;  // upper-case key
};

// The helpers below don't lock; each exported function takes the lock once, and taking it again in
// a helper would deadlock.
struct Table {
  std::mutex lock;
  std::map<std::u16string, Service> services;
  std::set<Handle*> handles;
  // Errors to hand out, by function name; at most one waits per name.
  std::map<std::string, DWORD> failures;
};

// Created on first use and never destroyed, so calls made during exit still find it.
Table& T() {
  static Table* t = new Table();
  return *t;
}

// Folds only a to z, so "Spooler" and "SPOOLER" are one service while other letters keep their
// case. Null gives an empty key.
std::u16string Key(LPCWSTR name) {
  std::u16string k = name ? name : u"";
  for (char16_t& c : k)
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
  return k;
}

std::u16string Text(LPCWSTR s) {
  return s ? std::u16string(s) : std::u16string();
}

// Caller holds the lock.
bool Refused(const char* call) {
  auto it = T().failures.find(call);
  if (it == T().failures.end()) return false;
  SetLastError(it->second);
  // Used up by one call; the next call of that name goes through.
  T().failures.erase(it);
  return true;
}

Handle* Find(SC_HANDLE h, bool manager) {
  auto* p = static_cast<Handle*>(h);
  // Membership in the set is tested before the pointer is followed, so a closed or foreign value
  // isn't dereferenced. A manager handle is refused where a service handle is needed, and the
  // reverse.
  if (!p || !T().handles.count(p) || p->manager != manager) return nullptr;
  return p;
}

// The pointer leads into the map and is good only while the caller holds the lock.
Service* ServiceOf(SC_HANDLE h) {
  Handle* p = Find(h, false);
  if (!p) return nullptr;
  auto it = T().services.find(p->service);
  return it == T().services.end() ? nullptr : &it->second;
}

SC_HANDLE NewHandle(bool manager, const std::u16string& key) {
  auto* h = new Handle{manager, key};
  T().handles.insert(h);
  // Indexing would create a missing service, so callers make sure the key exists first. Manager
  // handles aren't counted against a service.
  if (!manager) ++T().services[key].handles;
  return h;
}

}  // namespace

PLATAPI SC_HANDLE WINAPI OpenSCManagerW(LPCWSTR lpMachineName, LPCWSTR, DWORD) {
  std::lock_guard<std::mutex> g(T().lock);
  // A queued failure is used here before the arguments are checked; the service calls below first
  // check their handle.
  if (Refused("OpenSCManagerW")) return nullptr;
  // Only the local machine is served, named by null or an empty string.
  if (lpMachineName && lpMachineName[0]) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return NewHandle(true, u"");
}

PLATAPI SC_HANDLE WINAPI OpenServiceW(SC_HANDLE hSCManager, LPCWSTR lpServiceName, DWORD) {
  std::lock_guard<std::mutex> g(T().lock);
  if (!Find(hSCManager, true)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (Refused("OpenServiceW")) return nullptr;
  std::u16string key = Key(lpServiceName);
  auto it = T().services.find(key);
  if (key.empty() || it == T().services.end()) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  // A service being deleted can't gain new handles, so its count can only fall to zero.
  if (it->second.marked) {
    SetLastError(ERROR_SERVICE_MARKED_FOR_DELETE);
    return nullptr;
  }
  return NewHandle(false, key);
}

// Adds a stopped service and returns an open handle to it, already counted. The load group,
// dependencies, password and requested access are ignored.
PLATAPI SC_HANDLE WINAPI CreateServiceW(SC_HANDLE hSCManager, LPCWSTR lpServiceName, LPCWSTR lpDisplayName,
                                        DWORD, DWORD dwServiceType, DWORD dwStartType, DWORD dwErrorControl,
                                        LPCWSTR lpBinaryPathName, LPCWSTR, LPDWORD, LPCWSTR,
                                        LPCWSTR lpServiceStartName, LPCWSTR) {
  std::lock_guard<std::mutex> g(T().lock);
  if (!Find(hSCManager, true)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (Refused("CreateServiceW")) return nullptr;
  std::u16string key = Key(lpServiceName);
  if (key.empty() || !lpBinaryPathName || !lpBinaryPathName[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (T().services.count(key)) {
    // A name stays taken until a deleted service's last handle closes; the error tells the caller
    // which of the two cases it met.
    SetLastError(T().services[key].marked ? ERROR_SERVICE_MARKED_FOR_DELETE : ERROR_SERVICE_EXISTS);
    return nullptr;
  }
  Service& s = T().services[key];
  // A null display name falls back to the service name as given, not to its upper-case key.
  s.display = lpDisplayName ? Text(lpDisplayName) : Text(lpServiceName);
  s.binary = Text(lpBinaryPathName);
  s.startName = Text(lpServiceStartName);
  s.type = dwServiceType;
  s.start = dwStartType;
  s.errorControl = dwErrorControl;
  return NewHandle(false, key);
}

PLATAPI BOOL WINAPI QueryServiceStatus(SC_HANDLE hService, LPSERVICE_STATUS lpServiceStatus) {
  std::lock_guard<std::mutex> g(T().lock);
  Service* s = ServiceOf(hService);
  if (!s || !lpServiceStatus) {
    SetLastError(s ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Checked after the arguments, so a call with a bad handle doesn't use up the queued failure.
  if (Refused("QueryServiceStatus")) return FALSE;
  *lpServiceStatus = SERVICE_STATUS{};
  // Only type and state are reported; the other fields stay zero.
  lpServiceStatus->dwServiceType = s->type;
  lpServiceStatus->dwCurrentState = s->state;
  return TRUE;
}

PLATAPI BOOL WINAPI ChangeServiceConfigW(SC_HANDLE hService, DWORD dwServiceType, DWORD dwStartType,
                                         DWORD dwErrorControl, LPCWSTR lpBinaryPathName, LPCWSTR, LPDWORD,
                                         LPCWSTR, LPCWSTR lpServiceStartName, LPCWSTR,
                                         LPCWSTR lpDisplayName) {
  std::lock_guard<std::mutex> g(T().lock);
  Service* s = ServiceOf(hService);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (Refused("ChangeServiceConfigW")) return FALSE;
  // SERVICE_NO_CHANGE keeps a number and null keeps a string, while an empty string does replace
  // the old text.
  if (dwServiceType != SERVICE_NO_CHANGE) s->type = dwServiceType;
  if (dwStartType != SERVICE_NO_CHANGE) s->start = dwStartType;
  if (dwErrorControl != SERVICE_NO_CHANGE) s->errorControl = dwErrorControl;
  if (lpBinaryPathName) s->binary = lpBinaryPathName;
  if (lpServiceStartName) s->startName = lpServiceStartName;
  if (lpDisplayName) s->display = lpDisplayName;
  // Counts successful calls, even one that changed no value.
  ++s->changes;
  return TRUE;
}

PLATAPI BOOL WINAPI StartServiceW(SC_HANDLE hService, DWORD, LPCWSTR*) {
  std::lock_guard<std::mutex> g(T().lock);
  Service* s = ServiceOf(hService);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (Refused("StartServiceW")) return FALSE;
  // Tested before the start type, so a running service that has since been disabled reports that
  // it is already running.
  if (s->state == SERVICE_RUNNING) {
    SetLastError(ERROR_SERVICE_ALREADY_RUNNING);
    return FALSE;
  }
  if (s->start == SERVICE_DISABLED) {
    SetLastError(ERROR_SERVICE_DISABLED);
    return FALSE;
  }
  // Goes straight to running, with no pending state in between.
  s->state = SERVICE_RUNNING;
  ++s->starts;
  return TRUE;
}

PLATAPI BOOL WINAPI DeleteService(SC_HANDLE hService) {
  std::lock_guard<std::mutex> g(T().lock);
  Service* s = ServiceOf(hService);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (Refused("DeleteService")) return FALSE;
  if (s->marked) {
    SetLastError(ERROR_SERVICE_MARKED_FOR_DELETE);
    return FALSE;
  }
  // The caller's own handle is still open, so the record can't go yet; CloseServiceHandle removes
  // it. Until then the name can be neither opened nor created.
  s->marked = true;
  s->state = SERVICE_STOPPED;
  return TRUE;
}

PLATAPI BOOL WINAPI CloseServiceHandle(SC_HANDLE hSCObject) {
  std::lock_guard<std::mutex> g(T().lock);
  auto* h = static_cast<Handle*>(hSCObject);
  if (!h || !T().handles.count(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!h->manager) {
    auto it = T().services.find(h->service);
    // With two handles open on a marked service, the first close takes the count to 1 and keeps
    // the record, and the second takes it to 0 and erases it. Unmarked services stay at 0.
    if (it != T().services.end() && --it->second.handles <= 0 && it->second.marked) T().services.erase(it);
  }
  // Removed from the set before it is freed, so the set never holds a dead pointer.
  T().handles.erase(h);
  delete h;
  return TRUE;
}

namespace {

// Cuts to fit and always terminates: with cch 256, a 300-unit string keeps its first 255. cch must
// be at least 1, since cch - 1 would wrap.
void CopyOut(WCHAR* out, size_t cch, const std::u16string& s) {
  size_t n = s.size() < cch - 1 ? s.size() : cch - 1;
  s.copy(out, n);
  out[n] = 0;
}

}  // namespace

// Looks a service up by name without a handle, so it neither affects the handle count nor uses up
// a queued failure. It also finds services marked for deletion.
PLATAPI BOOL PlatServiceQuery(LPCWSTR lpServiceName, PLAT_SERVICE_INFO* pInfo) {
  std::lock_guard<std::mutex> g(T().lock);
  auto it = T().services.find(Key(lpServiceName));
  if (it == T().services.end()) return FALSE;
  // A null pInfo asks only whether the service exists.
  if (!pInfo) return TRUE;
  const Service& s = it->second;
  *pInfo = PLAT_SERVICE_INFO{};
  CopyOut(pInfo->szDisplayName, 256, s.display);
  CopyOut(pInfo->szBinaryPath, 520, s.binary);
  CopyOut(pInfo->szStartName, 256, s.startName);
  pInfo->dwServiceType = s.type;
  pInfo->dwStartType = s.start;
  pInfo->dwErrorControl = s.errorControl;
  pInfo->dwCurrentState = s.state;
  pInfo->dwStartCount = s.starts;
  pInfo->dwChangeCount = s.changes;
  pInfo->bMarkedForDelete = s.marked;
  return TRUE;
}

// Puts a service in place without a manager handle and opens none. For a name already present, it
// resets these four fields and keeps the rest, including the handle count.
PLATAPI void PlatServiceAdd(LPCWSTR lpServiceName, LPCWSTR lpBinaryPath, BOOL bRunning) {
  std::lock_guard<std::mutex> g(T().lock);
  Service& s = T().services[Key(lpServiceName)];
  s.display = Text(lpServiceName);
  s.binary = Text(lpBinaryPath);
  s.start = SERVICE_AUTO_START;
  s.state = bRunning ? SERVICE_RUNNING : SERVICE_STOPPED;
}

PLATAPI void PlatServiceFailNext(LPCSTR lpCall, DWORD dwError) {
  std::lock_guard<std::mutex> g(T().lock);
  // The name must match the exported function exactly, as in "StartServiceW". A second error
  // queued for the same name replaces the first.
  if (lpCall) T().failures[lpCall] = dwError;
}

// Counts manager and service handles together, so a caller that closed everything sees 0.
PLATAPI DWORD PlatServiceOpenHandles(void) {
  std::lock_guard<std::mutex> g(T().lock);
  return DWORD(T().handles.size());
}

PLATAPI void PlatServiceReset(void) {
  std::lock_guard<std::mutex> g(T().lock);
  // The set owns the handles, so they are freed before it is cleared; handles from before the
  // reset must not be used again.
  for (Handle* h : T().handles) delete h;
  T().handles.clear();
  T().services.clear();
  T().failures.clear();
}
