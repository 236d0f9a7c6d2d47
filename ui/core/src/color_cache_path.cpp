// The base path of the colour management module's cache files: the user's
// data folder and the module table's cache file name, in the process code
// page.
#include "driverdata/driver_data_file.h"
#include "driverdata/model_record.h"
#include "ui_core/document_events.h"
#include "ui_core/process_state.h"

namespace {

constexpr int kCacheBaseBytes = 260;
constexpr int kLongestSuffix = 5;  // "0.BIN"

// Before Windows 6: the profile of the thread's token (else the process's)
// with the data folder below it, made when missing; without a token, the
// system directory.
bool OldSystemCacheFolder(LPCWSTR model, WCHAR* folder, DWORD cch) {
  HANDLE token = nullptr;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token) &&
      !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
    token = nullptr;
  if (!token) {
    UINT n = GetSystemDirectoryW(folder, cch);
    return n > 0 && n < cch;
  }
  DWORD size = cch;
  BOOL ok = GetUserProfileDirectoryW(token, folder, &size);
  CloseHandle(token);
  if (!ok) return false;
  WCHAR data[128] = {};
  if (LookupModuleFile(MODULE_DATA_FOLDER, nullptr, model, data, 128) == 0) lstrcpynW(data, u"Corvane", 128);
  int n = lstrlenW(folder);
  if (DWORD(n + 1 + lstrlenW(data)) >= cch) return false;
  folder[n] = u'\\';
  lstrcpynW(folder + n + 1, data, int(cch) - n - 1);
  if (GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES) CreateDirectoryW(folder, nullptr);
  return true;
}

}  // namespace

void BuildColorCacheBasePath(char* out, LPCWSTR model) {
  out[0] = 0;
  WCHAR folder[MAX_PATH] = {};
  bool found = g_OsVersion.dwMajorVersion >= 6 ? GetUserDataFolder(folder, MAX_PATH) != FALSE
                                               : OldSystemCacheFolder(model, folder, MAX_PATH);
  if (!found || !folder[0]) return;
  WCHAR name[64] = {};
  if (LookupModuleFile(MODULE_COLOR_MODULE_CACHE_FILE, nullptr, model, name, 64) == 0)
    lstrcpynW(name, u"VRDXCMS", 64);
  WCHAR path[MAX_PATH + 70] = {};
  lstrcpynW(path, folder, MAX_PATH);
  int n = lstrlenW(path);
  path[n] = u'\\';
  lstrcpynW(path + n + 1, name, 64);
  // The whole path with its longest suffix must fit, or no cache is used.
  char bytes[kCacheBaseBytes * 2] = {};
  int written =
      WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, path, -1, bytes, sizeof(bytes), nullptr, nullptr);
  if (written <= 0 || written + kLongestSuffix > kCacheBaseBytes) return;
  for (int i = 0; i < written; ++i) out[i] = bytes[i];
}
