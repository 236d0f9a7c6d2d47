#include "driverdata/common_tables.h"
#include "driverdata/host.h"
#include "driverdata/model_cache.h"
#include "ui_core/process_state.h"

namespace {

constexpr WCHAR kSettingsSubFolder[] = u"\\Corvane\\Drv\\VRDX";

// The settings file: from Windows 6 on in the common application data,
// before it in the Windows folder; its name is string 2102.
void BuildSettingsFilePath() {
  WCHAR folder[MAX_PATH] = {};
  if (g_OsVersion.dwMajorVersion >= 6) {
    if (SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, folder) == S_OK) {
      size_t n = size_t(lstrlenW(folder));
      for (size_t i = 0; kSettingsSubFolder[i] && n + 1 < MAX_PATH; ++i) folder[n++] = kSettingsSubFolder[i];
      folder[n] = 0;
    }
  } else {
    GetWindowsDirectoryW(folder, MAX_PATH);
  }
  size_t n = size_t(lstrlenW(folder));
  if (n + 1 < MAX_PATH - 1) folder[n++] = u'\\';
  folder[n] = 0;
  for (size_t i = 0; i <= n; ++i) SettingsFilePath[i] = folder[i];
  // Room for at most 259 characters in all.
  if (n < MAX_PATH - 1) LoadStringW(hDriverModule, IDS_SETTINGS_FILE, SettingsFilePath + n, int(MAX_PATH - 1 - n));
  LoadStringW(hDriverModule, IDS_USER_PAPER_SECTION, UserPaperSection, 20);
  // Drop whatever the profile functions keep of the file.
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, SettingsFilePath);
}

void ProcessAttach(HINSTANCE hinstDLL) {
  InitializeCriticalSection(&DriverLock);
  hDriverModule = hinstDLL;
  g_hSupportModule = nullptr;
  RegisterDriverDataHost();

  // One extra reference keeps the DLL loaded until the process ends.
  WCHAR self[MAX_PATH];
  DWORD n = GetModuleFileNameW(hinstDLL, self, MAX_PATH);
  if (n > 0 && n < MAX_PATH) IsolationAwareLoadLibraryW(self);

  g_hStringModule = hinstDLL;
  g_hDialogModule = hinstDLL;
  if (reinterpret_cast<ULONG_PTR>(hinstDLL) > HINSTANCE_ERROR) LoadPaperNames();

  g_OsVersion = OSVERSIONINFOW{};
  g_OsVersion.dwOSVersionInfoSize = sizeof(g_OsVersion);
  GetVersionExW(&g_OsVersion);

  BuildSettingsFilePath();
  LoadUserPaperKeyNames();

  if (!UserPaperList) {
    EnterCriticalSection(&DriverLock);
    BuildUserPaperList();
    LeaveCriticalSection(&DriverLock);
  }
  BindThemeFunctions();
}

void ProcessDetach() {
  UnbindThemeFunctions();
  themesAvailable = 0;
  ThemeFunctions = ThemeFunctionTable{};
  FreeModelRecordTable();
  SetDriverDataHost(nullptr);
  DeleteCriticalSection(&DriverLock);
}

}  // namespace

DLLEXPORT BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) {
  (void)lpvReserved;
  if (fdwReason == DLL_PROCESS_ATTACH)
    ProcessAttach(hinstDLL);
  else if (fdwReason == DLL_PROCESS_DETACH)
    ProcessDetach();
  return TRUE;
}
