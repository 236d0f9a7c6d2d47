// The Reg* functions over the hive files.
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "../loader/host_text.h"
#include "hive.h"
#include "platform/errors.h"
#include "platform/internal/host.h"
#include "platform/internal/identity.h"
#include "platform/internal/loader_hooks.h"
#include "platform/registry.h"

#ifndef ERROR_BAD_PATHNAME
#define ERROR_BAD_PATHNAME 161L
#endif

namespace plat_reg {
namespace {

constexpr uint32_t kKeyMagic = 0x4B455931;  // "KEY1"
// The WOW64 view flags lie outside KEY_ALL_ACCESS and are added so that MapAccess keeps them.
constexpr REGSAM kAllKeyRights = KEY_ALL_ACCESS | KEY_WOW64_64KEY | KEY_WOW64_32KEY;

// Names a place by its path and never by a pointer into a tree, so it stays usable after another
// process changes the hive. With usersRoot set it is HKEY_USERS itself and hive means nothing;
// otherwise an empty path is the hive's root.
struct Target {
  bool usersRoot = false;
  HiveId hive;
  std::vector<std::u16string> path;
};

// Its address serves as the HKEY, valid while it stands in Handles(). Target and rights are fixed
// on opening.
struct KeyHandle {
  uint32_t magic = kKeyMagic;
  Target target;
  REGSAM access = 0;
};

struct HookState {
  std::u16string user;  // empty: the current user name
  std::vector<std::pair<std::u16string, LONG>> failWrites;
};

// Guards both Handles() and Hooks(). It is not recursive, so code holding it must not call
// CurrentUser, Resolve or NewHandle, which may take it themselves. These objects are never deleted
// and so remain usable while static objects are destroyed at exit.
std::mutex& HandleLock() {
  static auto* m = new std::mutex();
  return *m;
}
std::unordered_set<KeyHandle*>& Handles() {
  static auto* h = new std::unordered_set<KeyHandle*>();
  return *h;
}
HookState& Hooks() {
  static auto* h = new HookState();
  return *h;
}

std::u16string CurrentUser() {
  // A thread impersonating a user, or started as another account (the
  // spooler's), sees that identity's hive.
  std::u16string id = plat::ThreadImpersonation();
  if (id.empty()) id = plat::ThreadBaseIdentity();
  if (!id.empty()) return plat::HiveOfIdentity(id);
  // The hook and the host's user name count just for threads without an identity of their own.
  std::lock_guard<std::mutex> lock(HandleLock());
  return Hooks().user.empty() ? plat_host::UserName() : Hooks().user;
}

bool IsPredefined(HKEY h) {
  return h == HKEY_LOCAL_MACHINE || h == HKEY_CURRENT_USER || h == HKEY_USERS || h == HKEY_CLASSES_ROOT;
}

// The key a handle stands for and the rights it carries.
LONG Resolve(HKEY h, Target& t, REGSAM& access) {
  if (h == HKEY_LOCAL_MACHINE) {
    t = Target();
    access = kAllKeyRights;
    return ERROR_SUCCESS;
  }
  if (h == HKEY_CLASSES_ROOT) {
    t = Target();
    // An alias for a key in the machine hive. That key need not exist yet, which is why the checks
    // for a deleted base key leave out predefined handles.
    t.path = {u"Software", u"Classes"};
    access = kAllKeyRights;
    return ERROR_SUCCESS;
  }
  if (h == HKEY_CURRENT_USER) {
    t = Target();
    t.hive.machine = false;
    // Resolved on every call, so HKEY_CURRENT_USER follows the calling thread's identity, while a
    // handle opened below it stays with the user found then.
    t.hive.user = CurrentUser();
    access = kAllKeyRights;
    return ERROR_SUCCESS;
  }
  if (h == HKEY_USERS) {
    t = Target();
    t.usersRoot = true;
    access = kAllKeyRights;
    return ERROR_SUCCESS;
  }
  std::lock_guard<std::mutex> lock(HandleLock());
  auto* k = reinterpret_cast<KeyHandle*>(h);
  // The pointer is looked up before it is read, so a foreign or closed handle is refused without
  // touching its memory. Copying under the lock keeps a concurrent RegCloseKey from freeing k
  // meanwhile.
  if (!h || !Handles().count(k)) return ERROR_INVALID_HANDLE;
  t = k->target;
  access = k->access;
  return ERROR_SUCCESS;
}

// Appends a subkey path ("a\b\c"); a leading backslash is refused as Windows
// does, empty components at the end are ignored.
LONG Append(const Target& base, const WCHAR* sub, Target& out) {
  out = base;
  std::u16string s = plat_host::Str(sub);
  if (s.empty()) return ERROR_SUCCESS;
  if (s[0] == u'\\') return ERROR_BAD_PATHNAME;
  size_t pos = 0;
  // The last component sets pos to size + 1, which ends the loop and tells a trailing empty
  // component from an inner one. For "a\" (size 2) pos ends at 3 and the path passes; at an inner
  // empty component pos is still within the size and the path is refused.
  while (pos <= s.size()) {
    size_t next = s.find(u'\\', pos);
    if (next == std::u16string::npos) next = s.size();
    std::u16string comp = s.substr(pos, next - pos);
    pos = next + 1;
    if (comp.empty()) {
      if (pos <= s.size()) return ERROR_BAD_PATHNAME;  // "a\\b"
      continue;
    }
    if (comp.size() > 255) return ERROR_INVALID_PARAMETER;
    // The first component below HKEY_USERS picks the hive rather than a key: "User\Software" gives
    // user "User" and path {"Software"}.
    if (out.usersRoot) {
      out.usersRoot = false;
      out.hive.machine = false;
      out.hive.user = comp;
    } else {
      out.path.push_back(comp);
    }
  }
  return ERROR_SUCCESS;
}

// These two hives can be opened before their file exists; for other users a missing file means
// that there is no such hive.
bool UserHiveAlwaysPresent(const std::u16string& user) {
  return plat::EqualsNoCase(user, u".DEFAULT") || plat::EqualsNoCase(user, CurrentUser());
}

REGSAM MapAccess(REGSAM sam) {
  // Generic bits are not stored but replaced by the key rights they stand for. A request without
  // known bits still yields a handle, whose later reads and writes OnKey then denies.
  REGSAM out = sam & kAllKeyRights;
  if (sam & (GENERIC_ALL | MAXIMUM_ALLOWED)) out |= KEY_ALL_ACCESS;
  if (sam & GENERIC_READ) out |= KEY_READ;
  if (sam & GENERIC_WRITE) out |= KEY_WRITE;
  if (sam & GENERIC_EXECUTE) out |= KEY_EXECUTE;
  return out;
}

std::u16string DisplayPath(const Target& t) {
  if (t.usersRoot) return u"HKU";
  std::u16string s = t.hive.Display();
  for (const std::u16string& c : t.path) s += u"\\" + c;
  return s;
}

LONG InjectedWriteFailure(const Target& t) {
  // The added backslash lets the prefix "HKLM\Software\" match the key itself as well as those
  // below it, without matching "HKLM\SoftwareX".
  std::u16string path = plat_host::Lower(DisplayPath(t)) + u"\\";
  std::lock_guard<std::mutex> lock(HandleLock());
  for (auto& [prefix, error] : Hooks().failWrites) {
    std::u16string p = plat_host::Lower(prefix);
    if (p.rfind(u"hkcu", 0) == 0)
      p = u"hku\\" + plat_host::Lower(Hooks().user.empty() ? plat_host::UserName() : Hooks().user) +
          p.substr(4);
    if (path.rfind(p, 0) == 0) return error;
  }
  return ERROR_SUCCESS;
}

HKEY NewHandle(const Target& t, REGSAM access) {
  auto* k = new KeyHandle();
  k->target = t;
  k->access = access;
  std::lock_guard<std::mutex> lock(HandleLock());
  Handles().insert(k);
  return reinterpret_cast<HKEY>(k);
}

// Runs fn on the key a handle stands for (and its path in the hive).
LONG OnKey(HKEY h, REGSAM need, bool write,
           const std::function<LONG(Key& key, const KeyPath& path, Edit& edit)>& fn) {
  // Handle, rights and injected failures are checked before the hive is locked. The key is then
  // looked up afresh, as another process may have removed it since the handle was opened; that
  // gives ERROR_KEY_DELETED, while ERROR_FILE_NOT_FOUND from fn means a missing value. A need of 0
  // asks for no right at all, which RegQueryInfoKeyW uses.
  Target t;
  REGSAM access;
  LONG r = Resolve(h, t, access);
  if (r) return r;
  if ((access & need) != need) return ERROR_ACCESS_DENIED;
  if (t.usersRoot) return write ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
  if (write)
    if (LONG f = InjectedWriteFailure(t)) return f;
  if (!t.hive.machine && !UserHiveAlwaysPresent(t.hive.user) && !HiveExists(t.hive)) return ERROR_KEY_DELETED;
  return WithHive(t.hive, write, [&](Edit& edit) -> LONG {
    Key* k = Walk(edit.root(), t.path);
    if (!k) return ERROR_KEY_DELETED;
    return fn(*k, t.path, edit);
  });
}

std::u16string ValueName(const WCHAR* name) {
  return plat_host::Str(name);
}

// Copies out with the two-call size protocol of RegQueryValueEx.
LONG CopyData(const std::vector<BYTE>& data, LPBYTE out, LPDWORD cb) {
  // Without a size pointer there is nothing to report, which suits a caller that wants the type
  // alone.
  if (!cb) return out ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  DWORD need = DWORD(data.size());
  if (!out) {
    *cb = need;
    return ERROR_SUCCESS;
  }
  // With 10 bytes stored and room for 4, the caller gets 10 and ERROR_MORE_DATA, and out stays
  // untouched.
  if (*cb < need) {
    *cb = need;
    return ERROR_MORE_DATA;
  }
  // An empty vector may have a null data(), which memcpy must not get.
  if (need) std::memcpy(out, data.data(), need);
  *cb = need;
  return ERROR_SUCCESS;
}

bool IsText(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

std::vector<BYTE> TextToAnsi(const std::vector<BYTE>& data) {
  // Whole UTF-16 units alone are converted, so an odd last byte is dropped: 5 bytes give 2 units.
  std::u16string w(data.size() / 2, u'\0');
  if (!w.empty()) std::memcpy(w.data(), data.data(), w.size() * 2);
  std::string a = plat_host::ToAnsi(w);
  return std::vector<BYTE>(a.begin(), a.end());
}

std::string AnsiArg(LPCSTR s) {
  return s ? std::string(s) : std::string();
}

}  // namespace
}  // namespace plat_reg

using namespace plat_reg;

// Works in two passes: a read under the shared lock to see whether the key exists and, if it does
// not, a write that creates it. The hive is unlocked between them, so the write pass checks the
// base key again and takes the disposition from what Make really changed.
PLATAPI LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD dwOptions,
                                       REGSAM samDesired, const struct _SECURITY_ATTRIBUTES*, PHKEY phkResult,
                                       LPDWORD lpdwDisposition) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  Target base, t;
  REGSAM access;
  LONG r = Resolve(hKey, base, access);
  if (r) return r;
  if ((r = Append(base, lpSubKey, t))) return r;
  if (t.usersRoot) {
    *phkResult = NewHandle(t, MapAccess(samDesired));
    if (lpdwDisposition) *lpdwDisposition = REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  }
  bool created = false;
  bool parentMayCreate = (access & KEY_CREATE_SUB_KEY) != 0;
  // Open first: an existing key needs no rights on the parent.
  r = WithHive(t.hive, false, [&](Edit& edit) -> LONG {
    // Tells a base key deleted since it was opened from a subkey that is missing.
    if (!IsPredefined(hKey) && !Walk(edit.root(), base.path)) return ERROR_KEY_DELETED;
    return Walk(edit.root(), t.path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
  // The path was found although the user hive has no file, as happens with an empty path: Walk
  // then returns the root.
  bool newHive = r == ERROR_SUCCESS && !t.hive.machine && !HiveExists(t.hive);
  if (r == ERROR_FILE_NOT_FOUND || newHive) {
    // Make has nothing to create for an empty path and returns false, so a new hive has to be
    // marked as created here.
    created = newHive && t.path.empty();
    if (!parentMayCreate) return ERROR_ACCESS_DENIED;
    if (LONG f = InjectedWriteFailure(t)) return f;
    r = WithHive(t.hive, true, [&](Edit& edit) -> LONG {
      if (!IsPredefined(hKey) && !Walk(edit.root(), base.path)) return ERROR_KEY_DELETED;
      Change c;
      c.op = Change::kCreateKey;
      c.path = t.path;
      // Applies to every missing component of the path; keys already there keep their flag.
      c.isVolatile = (dwOptions & REG_OPTION_VOLATILE) != 0;
      // False when another process created the key between the passes, which leaves
      // REG_OPENED_EXISTING_KEY.
      if (edit.Make(std::move(c))) created = true;
      if (newHive) edit.WriteFile();  // a new user hive is written even without subkeys
      return ERROR_SUCCESS;
    });
    if (r) return r;
  } else if (r) {
    return r;
  }
  *phkResult = NewHandle(t, MapAccess(samDesired));
  if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

PLATAPI LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR, DWORD dwOptions,
                                       REGSAM samDesired, const struct _SECURITY_ATTRIBUTES* sa,
                                       PHKEY phkResult, LPDWORD lpdwDisposition) {
  std::u16string w = plat_host::FromAnsi(AnsiArg(lpSubKey));
  return RegCreateKeyExW(hKey, lpSubKey ? w.c_str() : nullptr, Reserved, nullptr, dwOptions, samDesired, sa,
                         phkResult, lpdwDisposition);
}

PLATAPI LSTATUS WINAPI RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  return RegCreateKeyExW(hKey, lpSubKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, phkResult, nullptr);
}

// The new handle's rights come from samDesired, not from the handle it was opened through. An
// empty subkey gives a second handle to the same key, which has to be closed on its own.
PLATAPI LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  Target base, t;
  REGSAM access;
  LONG r = Resolve(hKey, base, access);
  if (r) return r;
  if ((r = Append(base, lpSubKey, t))) return r;
  if (!t.usersRoot) {
    if (!t.hive.machine && !UserHiveAlwaysPresent(t.hive.user) && !HiveExists(t.hive))
      return ERROR_FILE_NOT_FOUND;
    r = WithHive(t.hive, false, [&](Edit& edit) -> LONG {
      if (!IsPredefined(hKey) && !Walk(edit.root(), base.path)) return ERROR_KEY_DELETED;
      return Walk(edit.root(), t.path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
    if (r) return r;
  }
  *phkResult = NewHandle(t, MapAccess(samDesired));
  return ERROR_SUCCESS;
}

PLATAPI LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                     PHKEY phkResult) {
  std::u16string w = plat_host::FromAnsi(AnsiArg(lpSubKey));
  return RegOpenKeyExW(hKey, lpSubKey ? w.c_str() : nullptr, ulOptions, samDesired, phkResult);
}

PLATAPI LSTATUS WINAPI RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  // MapAccess turns MAXIMUM_ALLOWED into KEY_ALL_ACCESS.
  return RegOpenKeyExW(hKey, lpSubKey, 0, MAXIMUM_ALLOWED, phkResult);
}

PLATAPI LSTATUS WINAPI RegCloseKey(HKEY hKey) {
  if (IsPredefined(hKey)) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> lock(HandleLock());
  auto* k = reinterpret_cast<KeyHandle*>(hKey);
  // The erase is both test and removal under one lock, so of two threads closing the same handle
  // one gets ERROR_INVALID_HANDLE and k is deleted once.
  if (!hKey || !Handles().erase(k)) return ERROR_INVALID_HANDLE;
  delete k;
  return ERROR_SUCCESS;
}

PLATAPI LSTATUS WINAPI RegFlushKey(HKEY hKey) {
  Target t;
  REGSAM access;
  if (LONG r = Resolve(hKey, t, access)) return r;
  // HKEY_USERS has no file of its own, and a hive without a file has nothing to flush.
  return t.usersRoot || !HiveExists(t.hive) ? ERROR_SUCCESS : FlushHive(t.hive);
}

PLATAPI LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType,
                                        LPBYTE lpData, LPDWORD lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  std::u16string name = ValueName(lpValueName);
  return OnKey(hKey, KEY_QUERY_VALUE, false, [&](Key& k, const KeyPath&, Edit&) -> LONG {
    Value* v = k.FindValue(name);
    if (!v) return ERROR_FILE_NOT_FOUND;
    // Set before CopyData, so the type arrives even with ERROR_MORE_DATA or when just the size was
    // asked for.
    if (lpType) *lpType = v->type;
    return CopyData(v->data, lpData, lpcbData);
  });
}

PLATAPI LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                                        LPDWORD lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  std::u16string name = plat_host::FromAnsi(AnsiArg(lpValueName));
  return OnKey(hKey, KEY_QUERY_VALUE, false, [&](Key& k, const KeyPath&, Edit&) -> LONG {
    Value* v = k.FindValue(name);
    if (!v) return ERROR_FILE_NOT_FOUND;
    if (lpType) *lpType = v->type;
    // Converted before measuring, so sizes count ANSI bytes; a size obtained from RegQueryValueExW
    // does not apply here.
    return CopyData(IsText(v->type) ? TextToAnsi(v->data) : v->data, lpData, lpcbData);
  });
}

PLATAPI LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                                      DWORD cbData) {
  if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
  std::u16string name = ValueName(lpValueName);
  if (name.size() > 16383) return ERROR_INVALID_PARAMETER;
  return OnKey(hKey, KEY_SET_VALUE, true, [&](Key&, const KeyPath& path, Edit& edit) -> LONG {
    Change c;
    c.op = Change::kSetValue;
    c.path = path;
    c.name = name;
    c.type = dwType;
    c.data.assign(lpData, lpData + cbData);
    edit.Make(std::move(c));
    return ERROR_SUCCESS;
  });
}

PLATAPI LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                                      const BYTE* lpData, DWORD cbData) {
  if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
  std::u16string name = plat_host::FromAnsi(AnsiArg(lpValueName));
  if (!IsText(dwType)) return RegSetValueExW(hKey, name.c_str(), Reserved, dwType, lpData, cbData);
  std::u16string w = plat_host::FromAnsi(std::string_view(reinterpret_cast<const char*>(lpData), cbData));
  // A size in bytes, two per UTF-16 unit: 3 units pass as 6. The value is stored as UTF-16,
  // whichever form set it.
  return RegSetValueExW(hKey, name.c_str(), Reserved, dwType, reinterpret_cast<const BYTE*>(w.data()),
                        DWORD(w.size() * 2));
}

PLATAPI LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  std::u16string name = ValueName(lpValueName);
  return OnKey(hKey, KEY_SET_VALUE, true, [&](Key&, const KeyPath& path, Edit& edit) -> LONG {
    Change c;
    c.op = Change::kDeleteValue;
    c.path = path;
    c.name = name;
    // Make returns false when there is no such value, and then nothing is recorded.
    return edit.Make(std::move(c)) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

PLATAPI LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  std::u16string w = plat_host::FromAnsi(AnsiArg(lpValueName));
  return RegDeleteValueW(hKey, w.c_str());
}

namespace {

// Serves both RegDeleteKey and RegDeleteTree. The test for subkeys runs under the same write lock
// as the deletion, so no other process can add one in between.
LONG DeleteKey(HKEY hKey, LPCWSTR lpSubKey, bool tree) {
  Target base, t;
  REGSAM access;
  LONG r = Resolve(hKey, base, access);
  if (r) return r;
  if ((r = Append(base, lpSubKey, t))) return r;
  if (t.usersRoot) return ERROR_ACCESS_DENIED;
  if (t.path.empty()) return ERROR_ACCESS_DENIED;  // a hive root stays
  if (LONG f = InjectedWriteFailure(t)) return f;
  return WithHive(t.hive, true, [&](Edit& edit) -> LONG {
    if (!IsPredefined(hKey) && !Walk(edit.root(), base.path)) return ERROR_KEY_DELETED;
    Key* k = Walk(edit.root(), t.path);
    if (!k) return ERROR_FILE_NOT_FOUND;
    Change c;
    c.path = t.path;
    // A tree deletion without a subkey name empties the key and keeps it, so hKey stays usable; a
    // named key goes together with its subtree.
    if (tree && lpSubKey == nullptr) {
      c.op = Change::kClearKey;
    } else {
      if (!tree && !k->subkeys.empty()) return ERROR_ACCESS_DENIED;
      c.op = Change::kDeleteKey;
    }
    // The key was just found under this lock, so false can only mean that a clear met an empty
    // key, which is success as well.
    edit.Make(std::move(c));
    return ERROR_SUCCESS;
  });
}

}  // namespace

PLATAPI LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  return DeleteKey(hKey, lpSubKey, false);
}

PLATAPI LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  // Tested before the conversion, because w.c_str() is never null and RegDeleteKeyW could no
  // longer tell.
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  std::u16string w = plat_host::FromAnsi(lpSubKey);
  return RegDeleteKeyW(hKey, w.c_str());
}

PLATAPI LSTATUS WINAPI RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) {
  return DeleteKey(hKey, lpSubKey, true);
}

namespace {

// Copies a name into a character buffer (*cch: room in, length out).
LONG CopyName(const std::u16string& name, LPWSTR out, LPDWORD cch) {
  if (!out || !cch) return ERROR_INVALID_PARAMETER;
  // The room must include the NUL: a name of 5 characters needs *cch of at least 6 and gets 5
  // back. Unlike in CopyData, a short buffer leaves *cch as it was.
  if (*cch <= name.size()) return ERROR_MORE_DATA;
  std::memcpy(out, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
  *cch = DWORD(name.size());
  return ERROR_SUCCESS;
}

}  // namespace

PLATAPI LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD,
                                     LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  Target t;
  REGSAM access;
  LONG r = Resolve(hKey, t, access);
  if (r) return r;
  // Checked here because the HKEY_USERS branch does not pass through OnKey.
  if (!(access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  std::u16string name;
  if (t.usersRoot) {
    std::vector<std::u16string> users = ExistingUsers();
    if (dwIndex >= users.size()) return ERROR_NO_MORE_ITEMS;
    name = users[dwIndex];
  } else {
    r = OnKey(hKey, KEY_ENUMERATE_SUB_KEYS, false, [&](Key& k, const KeyPath&, Edit&) -> LONG {
      if (dwIndex >= k.subkeys.size()) return ERROR_NO_MORE_ITEMS;
      // The order is that of the folded names, not of creation; the name handed out keeps its
      // original spelling.
      auto it = k.subkeys.begin();
      std::advance(it, dwIndex);
      name = it->second->name;
      return ERROR_SUCCESS;
    });
    if (r) return r;
  }
  if ((r = CopyName(name, lpName, lpcchName))) return r;
  // Classes and write times are not kept, so they come back empty and zero.
  if (lpClass && lpcchClass && *lpcchClass) lpClass[0] = 0;
  if (lpcchClass) *lpcchClass = 0;
  if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

PLATAPI LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                                     LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  return OnKey(hKey, KEY_QUERY_VALUE, false, [&](Key& k, const KeyPath&, Edit&) -> LONG {
    if (dwIndex >= k.values.size()) return ERROR_NO_MORE_ITEMS;
    const Value& v = k.values[dwIndex];
    // The name comes first: if its buffer is too small, type and data stay untouched. Deleting a
    // value moves later ones down, so after index 0 is deleted the next value is at 0 again.
    if (LONG r = CopyName(v.name, lpValueName, lpcchValueName)) return r;
    if (lpType) *lpType = v.type;
    return CopyData(v.data, lpData, lpcbData);
  });
}

PLATAPI LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD,
                                        LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                        LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen,
                                        LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                                        PFILETIME lpftLastWriteTime) {
  Target t;
  REGSAM access;
  LONG r = Resolve(hKey, t, access);
  if (r) return r;
  DWORD subkeys = 0, maxSub = 0, values = 0, maxName = 0, maxData = 0;
  if (t.usersRoot) {
    for (const std::u16string& u : ExistingUsers()) {
      ++subkeys;
      maxSub = std::max(maxSub, DWORD(u.size()));
    }
  } else {
    r = OnKey(hKey, 0, false, [&](Key& k, const KeyPath&, Edit&) -> LONG {
      subkeys = DWORD(k.subkeys.size());
      // Name lengths count characters without the NUL, so a buffer for CopyName needs one more;
      // data lengths count bytes.
      for (auto& [lower, sub] : k.subkeys) maxSub = std::max(maxSub, DWORD(sub->name.size()));
      values = DWORD(k.values.size());
      for (const Value& v : k.values) {
        maxName = std::max(maxName, DWORD(v.name.size()));
        maxData = std::max(maxData, DWORD(v.data.size()));
      }
      return ERROR_SUCCESS;
    });
    if (r) return r;
  }
  if (lpClass && lpcchClass && *lpcchClass) lpClass[0] = 0;
  if (lpcchClass) *lpcchClass = 0;
  if (lpcSubKeys) *lpcSubKeys = subkeys;
  if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = maxSub;
  if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
  if (lpcValues) *lpcValues = values;
  if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = maxName;
  if (lpcbMaxValueLen) *lpcbMaxValueLen = maxData;
  if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
  if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

// ---- hooks ----

PLATAPI void PlatRegistrySetCurrentUser(LPCWSTR userName) {
  std::lock_guard<std::mutex> lock(HandleLock());
  Hooks().user = plat_host::Str(userName);
}

PLATAPI void PlatRegistryFailWrites(LPCWSTR keyPathPrefix, LONG error) {
  std::lock_guard<std::mutex> lock(HandleLock());
  // Entries add up until PlatRegistryResetHooks. The first match decides, so a second entry for
  // the same prefix does not replace the earlier error.
  Hooks().failWrites.emplace_back(plat_host::Str(keyPathPrefix), error);
}

PLATAPI void PlatRegistryResetHooks(void) {
  std::lock_guard<std::mutex> lock(HandleLock());
  Hooks() = HookState();
}

PLATAPI BOOL PlatRegistryIsKeyVolatile(HKEY hKey, LPCWSTR lpSubKey) {
  Target base, t;
  REGSAM access = 0;
  // FALSE also stands for a bad handle, a missing key and HKEY_USERS, so it does not prove that a
  // key exists.
  if (Resolve(hKey, base, access) || Append(base, lpSubKey, t) || t.usersRoot) return FALSE;
  bool isVolatile = false;
  LONG r = WithHive(t.hive, false, [&](Edit& edit) -> LONG {
    Key* k = Walk(edit.root(), t.path);
    if (!k) return ERROR_FILE_NOT_FOUND;
    isVolatile = k->isVolatile;
    return ERROR_SUCCESS;
  });
  return r == ERROR_SUCCESS && isVolatile ? TRUE : FALSE;
}
