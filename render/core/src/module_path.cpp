// Where outside modules are loaded from: the driver's own folder, else the
// system folder; always by full path, never through the search order.
#include "render_core/driver_entry.h"
#include "render_core/outside_modules.h"

BOOL BuildModulePath(LPCWSTR folderPath, BOOL fCutAfterBackslash, LPCWSTR fileName, LPWSTR out,
                     DWORD cchOut) {
  if (folderPath == nullptr || fileName == nullptr || fileName[0] == 0 || cchOut == 0) return FALSE;
  // A bare file name only: the name may not lead out of the folder.
  for (LPCWSTR p = fileName; *p; ++p)
    if (*p == u'\\' || *p == u'/' || *p == u':') return FALSE;
  DWORD folderLen = 0;
  if (fCutAfterBackslash) {
    for (DWORD i = 0; folderPath[i]; ++i)
      if (folderPath[i] == u'\\') folderLen = i + 1;
    if (folderLen == 0) return FALSE;
  } else {
    folderLen = DWORD(lstrlenW(folderPath));
    if (folderLen == 0) return FALSE;
  }
  bool addSlash = folderPath[folderLen - 1] != u'\\';
  DWORD nameLen = DWORD(lstrlenW(fileName));
  if (folderLen + (addSlash ? 1 : 0) + nameLen + 1 > cchOut) return FALSE;
  DWORD n = 0;
  for (DWORD i = 0; i < folderLen; ++i) out[n++] = folderPath[i];
  if (addSlash) out[n++] = u'\\';
  for (DWORD i = 0; i < nameLen; ++i) out[n++] = fileName[i];
  out[n] = 0;
  return TRUE;
}

HMODULE LoadOutsideModule(LPCWSTR fileName) {
  WCHAR path[MODULE_PATH_CCH];
  if (BuildModulePath(g_wszDriverPath, TRUE, fileName, path, MODULE_PATH_CCH)) {
    if (HMODULE h = LoadLibraryW(path)) return h;
  }
  WCHAR system[MODULE_PATH_CCH];
  UINT n = GetSystemDirectoryW(system, MODULE_PATH_CCH);
  if (n == 0 || n >= MODULE_PATH_CCH) return nullptr;
  if (!BuildModulePath(system, FALSE, fileName, path, MODULE_PATH_CCH)) return nullptr;
  return LoadLibraryW(path);
}
