// The sensor-density loader service that shared printers need: installed
// and started for a driver, recorded per driver under its key, and removed
// with the last driver that needs it.
#include <string>
#include <vector>

#include "driverdata/driver_data_file.h"
#include "driverdata/spooler_info.h"
#include "ui_core/printer_events.h"
#include "ui_core/process_state.h"
#include "ui_core/property_sheet.h"

namespace {

constexpr DWORD kNameCch = 64;
constexpr DWORD kKeyCch = 512;
constexpr DWORD kValueNameCch = 64;

// Install and removal both fill this through ResolveNames, so for one driver they address the same
// service and registry key.
struct ServiceNames {
  WCHAR service[kNameCch];
  WCHAR display[kNameCch];
  WCHAR key[kKeyCch];
  WCHAR executable[kNameCch];
};

// A lookup result of 0 means no entry was found, and the fallback text is used, cut to the size of
// the buffer.
void Lookup(int id, LPCWSTR driverName, LPCWSTR fallback, LPWSTR out, DWORD cch) {
  if (LookupModuleFile(id, nullptr, driverName, out, cch) == 0) CopyBoundedText(out, fallback, cch);
}

void ResolveNames(LPCWSTR driverName, ServiceNames* n) {
  Lookup(MODULE_DCS_SERVICE, driverName, u"Zeb VRDX DCS Loader", n->service, kNameCch);
  Lookup(MODULE_DCS_DISPLAY, driverName, u"Zeb VRDX DCS Loader", n->display, kNameCch);
  Lookup(MODULE_REGKEY_DCS, driverName, u"Software\\Corvane\\Zeb VRDX DCS Loader", n->key, kKeyCch);
  Lookup(MODULE_DCS_EXE_FILE, driverName, u"VRDXLDCS.EXE", n->executable, kNameCch);
}

// The executable beside this DLL, quoted so that a folder with blanks
// names one program.
std::u16string QuotedExecutablePath(LPCWSTR executable) {
  // The file name is appended without a separator, so the folder has to end with a backslash.
  WCHAR folder[MAX_PATH] = {};
  GetDriverFolderOf(hDriverModule, folder, MAX_PATH);
  return u"\"" + std::u16string(folder) + executable + u"\"";
}

// The value's name is the record: removal and the check for remaining need read only names, and
// the data is 1 for every driver. A failure here is silent and does not stop the installation.
void RecordDriver(LPCWSTR key, LPCWSTR driverName) {
  HKEY k = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &k, nullptr) != ERROR_SUCCESS)
    return;
  DWORD one = 1;
  RegSetValueExW(k, driverName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  RegCloseKey(k);
}

// A running service is left as it is. Otherwise the start type goes back to automatic and the
// display name is renewed before the start; the null arguments leave the executable path and
// account unchanged.
void StartWhenStopped(SC_HANDLE service, LPCWSTR display) {
  SERVICE_STATUS status{};
  if (QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_RUNNING) return;
  ChangeServiceConfigW(service, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr, display);
  StartServiceW(service, 0, nullptr);
}

// The first call only asks for the size. Returns null with a count of 0 when there are no printers
// or a step fails; otherwise the caller releases the block with LocalFree, which also frees the
// strings its entries point to.
PRINTER_INFO_2W* EnumLocalAndConnected(DWORD* count) {
  DWORD need = 0, returned = 0;
  *count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &need, &returned);
  if (need == 0) return nullptr;
  auto* list = static_cast<PRINTER_INFO_2W*>(LocalAlloc(LPTR, need));
  if (!list) return nullptr;
  if (!EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2,
                     reinterpret_cast<LPBYTE>(list), need, &need, &returned)) {
    LocalFree(list);
    return nullptr;
  }
  *count = returned;
  return list;
}

// Folds only a to z, independent of the locale. A null name matches nothing, not even another
// null.
bool SameNameNoCase(LPCWSTR a, LPCWSTR b) {
  if (!a || !b) return false;
  for (;; ++a, ++b) {
    WCHAR x = *a, y = *b;
    if (x >= u'a' && x <= u'z') x = WCHAR(x - u'a' + u'A');
    if (y >= u'a' && y <= u'z') y = WCHAR(y - u'a' + u'A');
    if (x != y) return false;
    if (!x) return true;
  }
}

}  // namespace

// Returns 1 once the service exists and its handle is open, even if recording the driver or
// starting the service failed; 0 means there was no usable input or no service.
int InstallDcsLoaderService(const PRINTER_INFO_2W* info) {
  if (!info || !info->pDriverName) return 0;
  ServiceNames n;
  ResolveNames(info->pDriverName, &n);
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!manager) return 0;
  SC_HANDLE service = OpenServiceW(manager, n.service, SERVICE_ALL_ACCESS);
  // Created only when it cannot be opened, so a second driver that resolves to the same service
  // name shares the service and just adds its own record.
  if (!service) {
    std::u16string path = QuotedExecutablePath(n.executable);
    service = CreateServiceW(manager, n.service, n.display, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                             SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, path.c_str(), nullptr, nullptr,
                             nullptr, nullptr, nullptr);
    if (!service) {
      CloseServiceHandle(manager);
      return 0;
    }
  }
  RecordDriver(n.key, info->pDriverName);
  StartWhenStopped(service, n.display);
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return 1;
}

// Fetches the printer's information for the overload above and frees it here, since that one only
// reads it.
void InstallDcsLoaderService(HANDLE hPrinter) {
  auto* info = static_cast<PRINTER_INFO_2W*>(AllocPrinterInfo2(hPrinter));
  if (!info) return;
  InstallDcsLoaderService(info);
  GlobalFree(info);
}

// Needed means that a driver recorded under the key belongs to at least one printer that is
// shared. Without a printer list the answer is FALSE.
BOOL IsDcsServiceStillNeeded(HKEY hKey) {
  DWORD count = 0;
  PRINTER_INFO_2W* printers = EnumLocalAndConnected(&count);
  if (!printers) return FALSE;
  BOOL needed = FALSE;
  for (DWORD index = 0; !needed; ++index) {
    WCHAR name[kValueNameCch];
    DWORD cch = kValueNameCch;
    // The end of the values arrives as an error code too, so this is the loop's normal way out.
    if (RegEnumValueW(hKey, index, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    for (DWORD i = 0; i < count && !needed; ++i)
      needed = SameNameNoCase(printers[i].pDriverName, name) &&
               (printers[i].Attributes & PRINTER_ATTRIBUTE_SHARED);
  }
  LocalFree(printers);
  return needed;
}

BOOL RemoveDcsLoaderService(LPCWSTR driverName) {
  if (!driverName) return FALSE;
  ServiceNames n;
  ResolveNames(driverName, &n);
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!manager) return FALSE;
  SC_HANDLE service = OpenServiceW(manager, n.service, SERVICE_ALL_ACCESS);
  if (!service) {
    CloseServiceHandle(manager);
    return FALSE;
  }
  BOOL result = TRUE;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, n.key, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    // The driver's own record goes first; otherwise both checks below would still count the driver
    // being removed.
    RegDeleteValueW(key, driverName);
    BOOL stillNeeded = IsDcsServiceStillNeeded(key);
    WCHAR first[kValueNameCch];
    DWORD cch = kValueNameCch;
    // Index 0 is enough to tell whether any record remains. A remaining driver keeps the service
    // even if none of its printers is shared, and the result is then still TRUE.
    bool anyLeft = RegEnumValueW(key, 0, first, &cch, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    if (!stillNeeded && !anyLeft) {
      RegDeleteKeyW(HKEY_LOCAL_MACHINE, n.key);
      // This only marks the service for deletion; it disappears once it has stopped and its open
      // handles, including the one closed below, are gone.
      result = DeleteService(service);
    }
  }
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return result;
}
