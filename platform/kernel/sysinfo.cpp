// The simulated machine's configuration: folders, version, user, locale,
// clock, process and environment.
#include "platform/sysinfo.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "kernel_internal.h"
#include "platform/errors.h"
#include "platform/internal/clock.h"
#include "platform/internal/host.h"
#include "platform/internal/identity.h"
#include "platform/internal/kernel_hooks.h"
#include "platform/text.h"

namespace plat {

namespace {

struct ConfigState {
  // Guards the three fields below. It is not recursive, so helpers that lock it, such as
  // GetSystemConfig and EnsureMachineFolders, must not be called while it is held.
  std::mutex lock;
  SystemConfig config;
  // Environment added or removed by SetEnvironmentVariable; an empty
  // optional-like flag marks a removal of a built-in name.
  std::map<std::u16string, std::pair<bool, std::u16string>> environment;  // upper-case name
  // Compared with the current root by EnsureMachineFolders; clearing it makes the next call create
  // the folders again.
  std::string preparedRoot;                                               // root whose standard folders exist
};

ConfigState& State() {
  // Built on first use and not destroyed, so threads still running at process exit find it intact.
  static auto* s = new ConfigState;
  return *s;
}

// 0 means no locale was set on this thread, and GetThreadLocale falls back to the user default.
thread_local LCID t_threadLocale = 0;
// 0 means no id yet: CreateThread's threads receive theirs through AdoptThreadId, other threads on
// their first GetCurrentThreadId.
thread_local DWORD t_threadId = 0;
std::atomic<DWORD> g_nextThreadId{0x1000};

// Folds ASCII letters and leaves other characters alone: "Path" becomes "PATH". Storing and
// looking up variables must both use it, or their keys would not meet.
std::u16string Upper(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'a' && c <= u'z') c = char16_t(c - 0x20);
  return s;
}

// An explicitly configured folder is used as it is; base and tail matter when it is empty. An
// empty systemDir with a windowsDir of C:\Windows gives C:\Windows\System32.
std::u16string Derived(const std::u16string& value, const std::u16string& base, const char16_t* tail) {
  return value.empty() ? base + tail : value;
}

}  // namespace

// Hands out a copy made under the lock, so a caller works on one consistent snapshot while other
// threads replace the configuration.
SystemConfig GetSystemConfig() {
  ConfigState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.config;
}

// Replaces the configuration but keeps variables set through SetEnvironmentVariableW;
// ResetSystemConfig drops those too. The locale override is thread-local, so it is cleared for the
// calling thread and not for others.
void SetSystemConfig(const SystemConfig& config) {
  ConfigState& s = State();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.config = config;
    s.preparedRoot.clear();
  }
  t_threadLocale = 0;
}

void ResetSystemConfig() {
  ConfigState& s = State();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.config = SystemConfig();
    s.environment.clear();
    s.preparedRoot.clear();
  }
  t_threadLocale = 0;
  ClearPendingRebootMoves();
}

UINT ProcessCodePage() {
  return GetSystemConfig().acp;
}
UINT OemCodePage() {
  return GetSystemConfig().oemcp;
}

std::u16string WindowsDirectory() {
  return GetSystemConfig().windowsDir;
}
std::u16string SystemDirectory() {
  SystemConfig c = GetSystemConfig();
  return Derived(c.systemDir, c.windowsDir, u"\\System32");
}

namespace {

std::u16string AppData(const SystemConfig& c) {
  return Derived(c.appDataDir, c.profileDir, u"\\AppData\\Roaming");
}
std::u16string LocalAppData(const SystemConfig& c) {
  return Derived(c.localAppDataDir, c.profileDir, u"\\AppData\\Local");
}
// Follows two fallbacks: with tempDir and localAppDataDir both empty, the result is the profile
// folder plus \AppData\Local\Temp.
std::u16string Temp(const SystemConfig& c) {
  return Derived(c.tempDir, LocalAppData(c), u"\\Temp");
}

// Best effort: a path that does not map to the host is skipped, and a creation error ends in ec
// without being reported.
void MakeFolder(const std::u16string& winPath) {
  std::string host;
  if (!MapPath(winPath, host)) return;
  std::error_code ec;
  std::filesystem::create_directories(host, ec);
}

}  // namespace

std::u16string TempDirectory() {
  return Temp(GetSystemConfig());
}

// Creates the standard folders once per root and does nothing while no root is set. The lock is
// released during the file work; two threads may then both create the folders, which
// create_directories tolerates because existing ones are no error.
void EnsureMachineFolders() {
  std::string root = RootDir();
  if (root.empty()) return;
  ConfigState& s = State();
  SystemConfig c;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.preparedRoot == root) return;
    c = s.config;
  }
  // A real machine always has these; tests that want one missing remove it
  // after the first call.
  for (const std::u16string& f :
       {c.windowsDir, Derived(c.systemDir, c.windowsDir, u"\\System32"), c.profileDir, AppData(c),
        LocalAppData(c), Temp(c), c.commonAppDataDir, c.programFilesDir})
    MakeFolder(f);
  std::lock_guard<std::mutex> guard(s.lock);
  // Recorded after the folders were attempted, so no other thread skips the work on the strength
  // of a root still in progress.
  s.preparedRoot = root;
}

// The return value has two meanings. On success it is the length without the terminator, otherwise
// the size needed with it, and the buffer is untouched. For the 10 characters of C:\Windows, size
// 11 returns 10 and size 10 returns 11; a result below size means success.
UINT CopyOutPath(std::u16string_view text, LPWSTR buffer, UINT size) {
  if (!buffer || size <= text.size()) return UINT(text.size() + 1);
  std::char_traits<char16_t>::copy(buffer, text.data(), text.size());
  buffer[text.size()] = 0;
  return UINT(text.size());
}

UINT CopyOutPathA(std::u16string_view text, LPSTR buffer, UINT size) {
  // Sizes count bytes after conversion, which can differ from the number of UTF-16 units.
  std::string bytes = Encode8(CP_ACP, text);
  if (!buffer || size <= bytes.size()) return UINT(bytes.size() + 1);
  std::char_traits<char>::copy(buffer, bytes.data(), bytes.size());
  buffer[bytes.size()] = 0;
  return UINT(bytes.size());
}

DWORD NewThreadId() {
  // Ids step by 4: 0x1000, 0x1004, 0x1008. The atomic add keeps simultaneous callers from getting
  // the same one.
  return g_nextThreadId.fetch_add(4);
}
// Has to run on the new thread before its first GetCurrentThreadId, which would otherwise allot a
// different id.
void AdoptThreadId(DWORD id) {
  t_threadId = id;
}

}  // namespace plat

using plat::CopyOutPath;
using plat::CopyOutPathA;

// ---- Folders --------------------------------------------------------------------

UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  plat::EnsureMachineFolders();
  return CopyOutPath(plat::WindowsDirectory(), lpBuffer, uSize);
}
UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
  plat::EnsureMachineFolders();
  return CopyOutPathA(plat::WindowsDirectory(), lpBuffer, uSize);
}
UINT WINAPI GetSystemWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  return CopyOutPath(plat::WindowsDirectory(), lpBuffer, uSize);
}
UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  plat::EnsureMachineFolders();
  return CopyOutPath(plat::SystemDirectory(), lpBuffer, uSize);
}
UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
  plat::EnsureMachineFolders();
  return CopyOutPathA(plat::SystemDirectory(), lpBuffer, uSize);
}

namespace {

bool FolderOf(int csidl, std::u16string& path) {
  plat::SystemConfig c = plat::GetSystemConfig();
  // The flag bits share the integer with the folder number and are stripped here; ResolveFolder
  // reads them from the original value.
  switch (csidl & ~CSIDL_FLAG_MASK) {
    case CSIDL_APPDATA:
      path = plat::AppData(c);
      return true;
    case CSIDL_LOCAL_APPDATA:
      path = plat::LocalAppData(c);
      return true;
    case CSIDL_COMMON_APPDATA:
      path = c.commonAppDataDir;
      return true;
    case CSIDL_WINDOWS:
      path = c.windowsDir;
      return true;
    case CSIDL_SYSTEM:
      path = plat::Derived(c.systemDir, c.windowsDir, u"\\System32");
      return true;
    case CSIDL_PROFILE:
      path = c.profileDir;
      return true;
    case CSIDL_PROGRAM_FILES:
      path = c.programFilesDir;
      return true;
    case CSIDL_DESKTOP:
      path = c.profileDir + u"\\Desktop";
      return true;
    case CSIDL_PERSONAL:
      path = c.profileDir + u"\\Documents";
      return true;
    case CSIDL_PROGRAMS:
      path = plat::AppData(c) + u"\\Microsoft\\Windows\\Start Menu\\Programs";
      return true;
    case CSIDL_COMMON_DOCUMENTS:
      path = c.profilesDir + u"\\Public\\Documents";
      return true;
    default:
      return false;
  }
}

// S_OK, the "does not exist" code, or E_INVALIDARG.
HRESULT ResolveFolder(int csidl, std::u16string& path, HRESULT missing) {
  if (!FolderOf(csidl, path)) return E_INVALIDARG;
  plat::EnsureMachineFolders();
  std::string host;
  if (!plat::MapPath(path, host)) return E_FAIL;
  std::error_code ec;
  if (std::filesystem::is_directory(host, ec)) return S_OK;
  // Creation is tested before CSIDL_FLAG_DONT_VERIFY, so a request with both flags makes the
  // folder. create_directories sets ec afresh, so an error left by the is_directory call does not
  // count.
  if (csidl & CSIDL_FLAG_CREATE) {
    std::filesystem::create_directories(host, ec);
    return ec ? E_FAIL : S_OK;
  }
  if (csidl & CSIDL_FLAG_DONT_VERIFY) return S_OK;
  // Differs by caller: the wide function passes E_FAIL, the ANSI one S_FALSE.
  return missing;
}

}  // namespace

HRESULT WINAPI SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD, LPWSTR pszPath) {
  if (!pszPath) return E_INVALIDARG;
  // Emptied first, so failures past this point leave a valid empty string. The caller's buffer
  // must hold MAX_PATH characters.
  pszPath[0] = 0;
  std::u16string path;
  HRESULT hr = ResolveFolder(csidl, path, E_FAIL);
  if (hr != S_OK) return hr;
  // The terminator needs a place too, so the longest path that fits has MAX_PATH - 1 characters.
  if (path.size() >= MAX_PATH) return E_FAIL;
  CopyOutPath(path, pszPath, MAX_PATH);
  return S_OK;
}

HRESULT WINAPI SHGetFolderPathA(HWND, int csidl, HANDLE, DWORD, LPSTR pszPath) {
  if (!pszPath) return E_INVALIDARG;
  pszPath[0] = 0;
  std::u16string path;
  HRESULT hr = ResolveFolder(csidl, path, S_FALSE);
  if (hr != S_OK) return hr;
  // A result of MAX_PATH or more is the needed size, meaning that nothing was copied.
  if (CopyOutPathA(path, pszPath, MAX_PATH) >= MAX_PATH) {
    pszPath[0] = 0;
    return E_FAIL;
  }
  return S_OK;
}

BOOL WINAPI SHGetSpecialFolderPathW(HWND hwnd, LPWSTR pszPath, int csidl, BOOL fCreate) {
  // S_FALSE would pass a SUCCEEDED test, so the result is compared with S_OK itself.
  return SHGetFolderPathW(hwnd, csidl | (fCreate ? CSIDL_FLAG_CREATE : 0), nullptr, 0, pszPath) == S_OK;
}

namespace {

// Unlike CopyOutPath, this stores the size with the terminator on success as well as on a short
// buffer. For a 4-character text, *size 4 fails and becomes 5; *size 5 copies the text and stays
// 5.
BOOL CopyOutCounted(const std::u16string& text, LPWSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!buffer || *size <= text.size()) {
    *size = DWORD(text.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::char_traits<char16_t>::copy(buffer, text.data(), text.size());
  buffer[text.size()] = 0;
  *size = DWORD(text.size() + 1);
  return TRUE;
}

}  // namespace

BOOL WINAPI GetProfilesDirectoryW(LPWSTR lpProfileDir, LPDWORD lpcchSize) {
  plat::EnsureMachineFolders();
  return CopyOutCounted(plat::GetSystemConfig().profilesDir, lpProfileDir, lpcchSize);
}

// The profile of the token's user: the configured user's folder, the
// system profile for the spooler account, else a folder of that name
// below the profiles folder.
BOOL WINAPI GetUserProfileDirectoryW(HANDLE hToken, LPWSTR lpProfileDir, LPDWORD lpcchSize) {
  std::u16string user;
  if (!hToken || !plat::TokenUserName(hToken, &user)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  plat::EnsureMachineFolders();
  plat::SystemConfig c = plat::GetSystemConfig();
  std::u16string folder;
  // The hive test goes first, so an identity that maps to .DEFAULT gets the system profile even if
  // it equals the configured user name.
  if (plat::HiveOfIdentity(user) == u".DEFAULT")
    folder = plat::SystemDirectory() + u"\\config\\systemprofile";
  else if (plat::EqualsNoCase(user, c.userName))
    folder = c.profileDir;
  else
    folder = c.profilesDir + u"\\" + user;
  return CopyOutCounted(folder, lpProfileDir, lpcchSize);
}

// ---- Version --------------------------------------------------------------------

namespace {

// One body for the wide and ANSI structures. The caller's dwOSVersionInfoSize must equal the plain
// or the extended size, and that choice decides whether the tail is written.
template <class Info, class Char>
BOOL FillVersion(Info* info, size_t plainSize, size_t exSize) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (info->dwOSVersionInfoSize != plainSize && info->dwOSVersionInfoSize != exSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  plat::SystemConfig c = plat::GetSystemConfig();
  info->dwMajorVersion = c.osMajor;
  info->dwMinorVersion = c.osMinor;
  info->dwBuildNumber = c.osBuild;
  info->dwPlatformId = c.osPlatformId;
  // The text field follows five 4-byte fields, hence offset 20.
  Char* csd = reinterpret_cast<Char*>(reinterpret_cast<char*>(info) + 20);
  if constexpr (sizeof(Char) == 2) {
    // The field holds 128 characters; cutting at 127 leaves room for the terminator.
    size_t n = c.csdVersion.size() < 127 ? c.csdVersion.size() : 127;
    std::char_traits<char16_t>::copy(reinterpret_cast<char16_t*>(csd), c.csdVersion.data(), n);
    csd[n] = 0;
  } else {
    std::string bytes = plat::Encode8(CP_ACP, c.csdVersion);
    size_t n = bytes.size() < 127 ? bytes.size() : 127;
    std::char_traits<char>::copy(reinterpret_cast<char*>(csd), bytes.data(), n);
    csd[n] = 0;
  }
  if (info->dwOSVersionInfoSize == exSize) {
    // The extended structure begins with the plain layout, so its additional fields start at
    // plainSize: three 16-bit words in bytes 0 to 5, then the product type and a reserved byte.
    char* tail = reinterpret_cast<char*>(info) + plainSize;
    WORD sp[3] = {c.servicePackMajor, c.servicePackMinor, 0x100 /* VER_SUITE_SINGLEUSERTS */};
    std::memcpy(tail, sp, sizeof(sp));
    tail[6] = char(c.productType);
    tail[7] = 0;
  }
  return TRUE;
}

}  // namespace

BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info) {
  return FillVersion<OSVERSIONINFOW, WCHAR>(info, sizeof(OSVERSIONINFOW), sizeof(OSVERSIONINFOEXW));
}

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
  return FillVersion<OSVERSIONINFOA, CHAR>(info, sizeof(OSVERSIONINFOA), sizeof(OSVERSIONINFOEXA));
}

DWORD WINAPI GetVersion(void) {
  plat::SystemConfig c = plat::GetSystemConfig();
  // Major goes in the low byte, minor in the next, the build in the upper half. Version 6.1 build
  // 7601 gives 0x1DB10106. The build is cut to 15 bits because bit 31 marks a platform other than
  // NT.
  DWORD v = (c.osMajor & 0xFF) | ((c.osMinor & 0xFF) << 8) | ((c.osBuild & 0x7FFF) << 16);
  if (c.osPlatformId != VER_PLATFORM_WIN32_NT) v |= 0x80000000u;
  return v;
}

ULONGLONG WINAPI VerSetConditionMask(ULONGLONG mask, DWORD typeMask, BYTE condition) {
  // Three bits per type, in the order of the type bits.
  for (int bit = 0; bit < 8; ++bit)
    if (typeMask & (1u << bit)) {
      // The old three bits are cleared first, so a repeated call for a type replaces its condition
      // instead of mixing the two. VER_MAJORVERSION is bit 1, so VER_GREATER_EQUAL (3) lands as 3
      // << 3 = 0x18.
      mask &= ~(ULONGLONG(7) << (bit * 3));
      mask |= ULONGLONG(condition & 7) << (bit * 3);
    }
  return mask;
}

namespace {

// have is the machine's value and want the caller's, so VER_GREATER asks for a machine newer than
// requested. A condition of 0, meaning none was set, fails.
bool CompareWith(BYTE condition, ULONGLONG have, ULONGLONG want) {
  switch (condition) {
    case VER_EQUAL:
      return have == want;
    case VER_GREATER:
      return have > want;
    case VER_GREATER_EQUAL:
      return have >= want;
    case VER_LESS:
      return have < want;
    case VER_LESS_EQUAL:
      return have <= want;
    default:
      return false;
  }
}

}  // namespace

BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD typeMask, ULONGLONG conditions) {
  if (!info || !typeMask || !conditions) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  plat::SystemConfig c = plat::GetSystemConfig();
  // Reads back the three bits VerSetConditionMask stored for one type; type must be a single bit.
  auto cond = [&](DWORD type) -> BYTE {
    for (int bit = 0; bit < 8; ++bit)
      if (type == (1u << bit)) return BYTE((conditions >> (bit * 3)) & 7);
    return 0;
  };
  bool ok = true;
  // Major, minor and service pack compare as one version number.
  DWORD versionTypes =
      typeMask & (VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR | VER_SERVICEPACKMINOR);
  if (versionTypes) {
    BYTE condition = 0;
    // The combined number has one condition: the first nonzero one in the order major, minor,
    // service pack major, service pack minor.
    for (DWORD t : {DWORD(VER_MAJORVERSION), DWORD(VER_MINORVERSION), DWORD(VER_SERVICEPACKMAJOR),
                    DWORD(VER_SERVICEPACKMINOR)})
      if ((versionTypes & t) && !condition) condition = cond(t);
    ULONGLONG have = 0, want = 0;
    // Shifts even for types that were not requested, so each part keeps its 16-bit place and an
    // omitted part is 0 on both sides. Machine 6.1 SP1 against wanted 6.0 SP2 compares
    // 0x0006000100010000 with 0x0006000000020000: greater, although its service pack is lower.
    auto add = [&](DWORD type, ULONGLONG h, ULONGLONG w) {
      have <<= 16;
      want <<= 16;
      if (versionTypes & type) {
        have |= h;
        want |= w;
      }
    };
    add(VER_MAJORVERSION, c.osMajor, info->dwMajorVersion);
    add(VER_MINORVERSION, c.osMinor, info->dwMinorVersion);
    add(VER_SERVICEPACKMAJOR, c.servicePackMajor, info->wServicePackMajor);
    add(VER_SERVICEPACKMINOR, c.servicePackMinor, info->wServicePackMinor);
    ok = ok && CompareWith(condition, have, want);
  }
  // Build, platform and product type are compared separately, each by its own condition, and must
  // hold in addition to the version result.
  if (typeMask & VER_BUILDNUMBER)
    ok = ok && CompareWith(cond(VER_BUILDNUMBER), c.osBuild, info->dwBuildNumber);
  if (typeMask & VER_PLATFORMID)
    ok = ok && CompareWith(cond(VER_PLATFORMID), c.osPlatformId, info->dwPlatformId);
  if (typeMask & VER_PRODUCT_TYPE)
    ok = ok && CompareWith(cond(VER_PRODUCT_TYPE), c.productType, info->wProductType);
  if (!ok) {
    SetLastError(ERROR_OLD_WIN_VERSION);
    return FALSE;
  }
  return TRUE;
}

// ---- User and machine ------------------------------------------------------------

BOOL WINAPI GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) {
  return CopyOutCounted(plat::GetSystemConfig().userName, lpBuffer, pcbBuffer);
}

// Counts bytes of the converted name; *pcbBuffer includes the terminator both on success and on a
// short buffer.
BOOL WINAPI GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer) {
  if (!pcbBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string name = plat::Encode8(CP_ACP, plat::GetSystemConfig().userName);
  if (!lpBuffer || *pcbBuffer <= name.size()) {
    *pcbBuffer = DWORD(name.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(lpBuffer, name.c_str(), name.size() + 1);
  *pcbBuffer = DWORD(name.size() + 1);
  return TRUE;
}

BOOL WINAPI GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize) {
  if (!nSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string name = plat::GetSystemConfig().computerName;
  // Here the count is uneven: a short buffer reports the size with the terminator, success the
  // length without it. For a 4-character name, *nSize 4 fails and becomes 5, while 5 succeeds and
  // becomes 4.
  if (!lpBuffer || *nSize <= name.size()) {
    *nSize = DWORD(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  std::char_traits<char16_t>::copy(lpBuffer, name.data(), name.size());
  lpBuffer[name.size()] = 0;
  *nSize = DWORD(name.size());
  return TRUE;
}

BOOL WINAPI GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize) {
  if (!nSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string name = plat::Encode8(CP_ACP, plat::GetSystemConfig().computerName);
  if (!lpBuffer || *nSize <= name.size()) {
    *nSize = DWORD(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  std::memcpy(lpBuffer, name.c_str(), name.size() + 1);
  *nSize = DWORD(name.size());
  return TRUE;
}

// ---- Locale ----------------------------------------------------------------------

LCID WINAPI GetUserDefaultLCID(void) {
  return plat::GetSystemConfig().userLcid;
}
LCID WINAPI GetSystemDefaultLCID(void) {
  return plat::GetSystemConfig().systemLcid;
}
LANGID WINAPI GetUserDefaultLangID(void) {
  // Keeps the low 16 bits and so drops the sort order: 0x00010407 becomes 0x0407.
  return LANGIDFROMLCID(GetUserDefaultLCID());
}
LANGID WINAPI GetSystemDefaultLangID(void) {
  return LANGIDFROMLCID(GetSystemDefaultLCID());
}
LANGID WINAPI GetUserDefaultUILanguage(void) {
  return plat::GetSystemConfig().userUiLanguage;
}
LANGID WINAPI GetSystemDefaultUILanguage(void) {
  return plat::GetSystemConfig().systemUiLanguage;
}

LCID WINAPI GetThreadLocale(void) {
  if (!plat::t_threadLocale) return GetUserDefaultLCID();
  return plat::t_threadLocale;
}

BOOL WINAPI SetThreadLocale(LCID Locale) {
  // Validation comes before the store, so a rejected locale leaves the thread's earlier setting in
  // place.
  if (!IsValidLocale(Locale, LCID_SUPPORTED)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  plat::t_threadLocale = Locale;
  return TRUE;
}

// ---- Clock ------------------------------------------------------------------------

namespace {

// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr ULONGLONG kEpochDelta = 116444736000000000ull;

ULONGLONG NowUtc() {
  plat::SystemConfig c = plat::GetSystemConfig();
  // A fixed clock returns the same instant on each call until the configuration changes.
  if (c.fixedClock) return c.fixedUtc;
  // The host's time when the machine clock started, moved on by that clock.
  static const ULONGLONG start = [] {
    double at = plat::ClockNowMs();
    auto since = std::chrono::system_clock::now().time_since_epoch();
    // Computed once. If the machine clock shows 5000 ms at the first call, 50,000,000 ticks are
    // taken off the host time, and the return below adds them back. Later readings follow the
    // machine clock, not changes to the host's date.
    return kEpochDelta + ULONGLONG(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100) -
           ULONGLONG(at * 10000);
  }();
  return start + ULONGLONG(plat::ClockNowMs() * 10000);
}

// Minutes to 100 ns ticks, to be added to UTC for local time: 60 minutes give 36,000,000,000. The
// cast comes first because that product exceeds 32 bits.
LONGLONG OffsetTicks() {
  return LONGLONG(plat::GetSystemConfig().utcOffsetMinutes) * 60 * 10000000;
}

FILETIME ToFileTime(ULONGLONG v) {
  FILETIME ft;
  ft.dwLowDateTime = DWORD(v);
  ft.dwHighDateTime = DWORD(v >> 32);
  return ft;
}

ULONGLONG FromFileTime(const FILETIME& ft) {
  // The high half is widened before the shift; a 32-bit value shifted by 32 would be undefined.
  return (ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// Days from 1601-01-01 (a Monday) to a civil date and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years run from March here, so January and February belong to the year before and the leap day
  // falls at the end.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  // Day of the March-based year. Five months from March have 31+30+31+30+31 = 153 days, which the
  // integer formula spreads correctly over the months.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years or 146097 days. For 1970-01-01: era 4, year 369 of it, doy 306, doe
  // 135080; 584388 + 135080 - 719468 = 0. Callers add kDays1601To1970 to count from 1601.
  return era * 146097 + int64_t(doe) - 719468;  // days since 1970-01-01
}

// Inverse of DaysFromCivil; z counts days since 1970-01-01.
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  // Takes the leap days out before dividing by 365, so the last day of a leap year does not spill
  // into the next year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = int64_t(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  // mp counts from March: 0 to 9 become March to December, 10 and 11 become January and February,
  // for which the next line moves the year on.
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

// The same span as kEpochDelta, in days; the two must agree.
const int64_t kDays1601To1970 = 134774;

}  // namespace

BOOL WINAPI FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
  // A set top bit would be negative as a signed 64-bit time and is refused.
  if (!ft || !st || (ft->dwHighDateTime & 0x80000000u)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ULONGLONG v = FromFileTime(*ft);
  // Ticks below a millisecond are dropped, so converting back can give a slightly earlier time.
  ULONGLONG ms = v / 10000;
  int64_t days = int64_t(ms / 86400000ull);
  ULONGLONG rest = ms % 86400000ull;
  int64_t y;
  unsigned m, d;
  CivilFromDays(days - kDays1601To1970, y, m, d);
  st->wYear = WORD(y);
  st->wMonth = WORD(m);
  st->wDay = WORD(d);
  // Day 0 gives 1, Monday, with Sunday as 0.
  st->wDayOfWeek = WORD((days + 1) % 7);  // 1601-01-01 was a Monday
  // A rest of 45,296,789 ms splits into 12:34:56.789.
  st->wHour = WORD(rest / 3600000);
  st->wMinute = WORD(rest / 60000 % 60);
  st->wSecond = WORD(rest / 1000 % 60);
  st->wMilliseconds = WORD(rest % 1000);
  return TRUE;
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
  static const unsigned kDaysIn[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes kDaysIn, and the order of the tests must stay so.
  // February allows 29 here; the leap-year test below settles it. wDayOfWeek is not read.
  if (!st || !ft || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
      st->wDay < 1 || st->wDay > kDaysIn[st->wMonth - 1] || st->wHour > 23 || st->wMinute > 59 ||
      st->wSecond > 59 || st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // By this rule 2000 is a leap year and 1900-style centuries are not.
  bool leap = (st->wYear % 4 == 0 && st->wYear % 100 != 0) || st->wYear % 400 == 0;
  if (st->wMonth == 2 && st->wDay == 29 && !leap) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) + kDays1601To1970;
  ULONGLONG ms = ULONGLONG(days) * 86400000ull + st->wHour * 3600000ull + st->wMinute * 60000ull +
                 st->wSecond * 1000ull + st->wMilliseconds;
  *ft = ToFileTime(ms * 10000);
  return TRUE;
}

// A negative offset turns into a large unsigned number, and the addition wraps modulo 2^64 to the
// intended subtraction. LocalFileTimeToFileTime reverses it with the same offset.
BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* in, LPFILETIME out) {
  if (!in || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *out = ToFileTime(FromFileTime(*in) + ULONGLONG(OffsetTicks()));
  return TRUE;
}

BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* in, LPFILETIME out) {
  if (!in || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *out = ToFileTime(FromFileTime(*in) - ULONGLONG(OffsetTicks()));
  return TRUE;
}

// Compares the joined 64-bit values, since the low half alone restarts about every seven minutes.
// A null argument gives 0, the same answer as equal times.
LONG WINAPI CompareFileTime(const FILETIME* a, const FILETIME* b) {
  if (!a || !b) return 0;
  ULONGLONG x = FromFileTime(*a), y = FromFileTime(*b);
  return x < y ? -1 : x > y ? 1 : 0;
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME ft) {
  if (ft) *ft = ToFileTime(NowUtc());
}

void WINAPI GetSystemTime(LPSYSTEMTIME st) {
  if (!st) return;
  FILETIME ft = ToFileTime(NowUtc());
  FileTimeToSystemTime(&ft, st);
}

void WINAPI GetLocalTime(LPSYSTEMTIME st) {
  if (!st) return;
  // The offset is applied to the ticks before the split into fields, so day, month and year roll
  // over correctly.
  FILETIME ft = ToFileTime(NowUtc() + ULONGLONG(OffsetTicks()));
  FileTimeToSystemTime(&ft, st);
}

ULONGLONG WINAPI GetTickCount64(void) {
  // A machine that has been up for a while.
  return ULONGLONG(plat::ClockNowMs()) + 3600000ull + plat::GetSystemConfig().tickOffset;
}

DWORD WINAPI GetTickCount(void) {
  // Keeps the low 32 bits, so the value wraps to 0 after about 49.7 days.
  return DWORD(GetTickCount64());
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* counter) {
  if (!counter) return FALSE;
  // Counts host steady-clock nanoseconds in units of 100, which is the 10,000,000 per second
  // QueryPerformanceFrequency reports; change both together. Unlike GetTickCount64, it does not
  // follow the machine clock.
  counter->QuadPart = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count() /
                      100;
  return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return FALSE;
  frequency->QuadPart = 10000000;
  return TRUE;
}

// Sleep runs on the machine clock (clock.cpp).

// ---- Arithmetic -------------------------------------------------------------------

int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  // The product of two 32-bit values fits in 64 bits, so nothing is lost before the division.
  long long p = (long long)nNumber * nNumerator;
  long long q = p / nDenominator;
  long long r = p % nDenominator;
  long long absR = r < 0 ? -r : r;
  long long absC = nDenominator < 0 ? -(long long)nDenominator : nDenominator;
  // Rounds halves away from zero: 7*1/2 has q 3 and r 1, giving 4, and -7*1/2 gives -4. The sign
  // comes from p and the denominator because q may be 0, as for -1*1/2, which gives -1.
  if (2 * absR >= absC) q += ((p < 0) != (nDenominator < 0)) ? -1 : 1;
  // -1 also reports overflow and a zero denominator, so callers cannot tell these from a true
  // result of -1.
  if (q > 2147483647ll || q < -2147483648ll) return -1;
  return int(q);
}

// ---- Process ----------------------------------------------------------------------

DWORD WINAPI GetCurrentProcessId(void) {
  return DWORD(::getpid());
}

DWORD WINAPI GetCurrentThreadId(void) {
  // Threads not started through CreateThread get their id here on first use and keep it.
  if (!plat::t_threadId) plat::t_threadId = plat::NewThreadId();
  return plat::t_threadId;
}

HANDLE WINAPI GetCurrentProcess(void) {
  return reinterpret_cast<HANDLE>(-1);
}
HANDLE WINAPI GetCurrentThread(void) {
  return reinterpret_cast<HANDLE>(-2);
}

// ---- Environment ------------------------------------------------------------------

namespace {

bool LookupVariable(const std::u16string& name, std::u16string& value) {
  // Must come before the lock is taken: EnsureMachineFolders locks the same non-recursive mutex.
  plat::EnsureMachineFolders();
  plat::ConfigState& s = plat::State();
  std::u16string key = plat::Upper(name);
  plat::SystemConfig c;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.environment.find(key);
    if (it != s.environment.end()) {
      // An entry in the map overrides the built-in value, and a removal marker hides it instead of
      // falling through to the names below.
      if (!it->second.first) return false;
      value = it->second.second;
      return true;
    }
    c = s.config;
  }
  // The drive is the first two characters of the Windows folder, such as "C:".
  std::u16string drive = c.windowsDir.size() >= 2 ? c.windowsDir.substr(0, 2) : u"C:";
  if (key == u"SYSTEMROOT" || key == u"WINDIR")
    value = c.windowsDir;
  else if (key == u"SYSTEMDRIVE")
    value = drive;
  else if (key == u"USERPROFILE")
    value = c.profileDir;
  else if (key == u"USERNAME")
    value = c.userName;
  else if (key == u"COMPUTERNAME")
    value = c.computerName;
  else if (key == u"APPDATA")
    value = plat::AppData(c);
  else if (key == u"LOCALAPPDATA")
    value = plat::LocalAppData(c);
  else if (key == u"PROGRAMDATA" || key == u"ALLUSERSPROFILE")
    value = c.commonAppDataDir;
  else if (key == u"PROGRAMFILES")
    value = c.programFilesDir;
  else if (key == u"TEMP" || key == u"TMP")
    value = plat::Temp(c);
  else if (key == u"PUBLIC")
    value = c.profilesDir + u"\\Public";
  else if (key == u"OS")
    value = u"Windows_NT";
  else
    return false;
  return true;
}

std::u16string Expand(const std::u16string& src) {
  std::u16string out;
  size_t i = 0;
  while (i < src.size()) {
    if (src[i] == u'%') {
      size_t end = src.find(u'%', i + 1);
      if (end != std::u16string::npos) {
        std::u16string value;
        // An inserted value is not scanned again, so percent signs inside it stay as text. "%%"
        // has an empty name, is not looked up and comes out unchanged.
        if (end > i + 1 && LookupVariable(src.substr(i + 1, end - i - 1), value)) {
          out += value;
          i = end + 1;
          continue;
        }
        // Unknown: keep the text and carry on from the closing '%'.
        out += src.substr(i, end - i);
        // The closing '%' may open the next name: in "%FOO%TEMP%" with FOO unknown, "%FOO" is
        // copied and then "%TEMP%" is expanded.
        i = end;
        continue;
      }
    }
    out += src[i++];
  }
  return out;
}

}  // namespace

DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) {
  if (!lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string value;
  if (!LookupVariable(lpName, value)) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  // An empty value returns 0, as a failure does; the cleared last error lets the caller tell them
  // apart.
  if (value.empty() && lpBuffer && nSize) SetLastError(ERROR_SUCCESS);
  return CopyOutPath(value, lpBuffer, nSize);
}

DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) {
  if (!lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string value;
  if (!LookupVariable(plat::Decode8(CP_ACP, lpName), value)) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  return CopyOutPathA(value, lpBuffer, nSize);
}

BOOL WINAPI SetEnvironmentVariableW(LPCWSTR lpName, LPCWSTR lpValue) {
  if (!lpName || !*lpName || std::u16string_view(lpName).find(u'=') != std::u16string_view::npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  plat::ConfigState& s = plat::State();
  std::lock_guard<std::mutex> guard(s.lock);
  // A null value stores a removal marker rather than erasing the entry, because erasing would
  // bring a built-in name such as TEMP back.
  s.environment[plat::Upper(lpName)] =
      lpValue ? std::make_pair(true, std::u16string(lpValue)) : std::make_pair(false, std::u16string());
  return TRUE;
}

DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize) {
  if (!lpSrc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string out = Expand(lpSrc);
  // The returned size includes the terminator whether or not the text fitted; a buffer that is too
  // small gets an empty string instead of a cut-off one.
  DWORD needed = DWORD(out.size() + 1);
  if (lpDst && nSize >= needed) {
    std::char_traits<char16_t>::copy(lpDst, out.data(), out.size());
    lpDst[out.size()] = 0;
  } else if (lpDst && nSize) {
    lpDst[0] = 0;
  }
  return needed;
}

DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize) {
  if (!lpSrc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Expansion works on UTF-16 and the result is converted back, so the returned size counts bytes
  // in the ANSI code page.
  std::string out = plat::Encode8(CP_ACP, Expand(plat::Decode8(CP_ACP, lpSrc)));
  DWORD needed = DWORD(out.size() + 1);
  if (lpDst && nSize >= needed) {
    std::memcpy(lpDst, out.c_str(), out.size() + 1);
  } else if (lpDst && nSize) {
    lpDst[0] = 0;
  }
  return needed;
}

// ---- Code pages --------------------------------------------------------------------

UINT WINAPI GetACP(void) {
  return plat::ProcessCodePage();
}
UINT WINAPI GetOEMCP(void) {
  return plat::OemCodePage();
}
