// Monitors and ports of the spooler host. A monitor DLL is loaded with
// InitializePrintMonitor2 and a MONITORINIT whose registry functions reach
// the registry; a language monitor opens its port with OpenPortEx above the
// port monitor's table. Every monitor call runs on a spooler-host thread.
#include "monitor_host.h"

#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "../loader/host_text.h"
#include "platform/errors.h"
#include "platform/internal/identity.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "spooler_internal.h"
#include "spooler_store.h"

namespace plat_spool {

namespace {

struct LoadedMonitor {
  std::u16string name;
  HMODULE module = nullptr;
  LPMONITOR2 table = nullptr;
  HANDLE handle = nullptr;
  // Kept open as long as the monitor is loaded, since the monitor holds it as its registry root.
  HKEY root = nullptr;
  // The monitor is given this struct's address. It must stay put, which the heap-allocated
  // LoadedMonitor ensures when the map changes.
  MONITORINIT init{};
};

// The lock guards both maps. Their values are held by pointer, so a PortLink handed to a caller
// keeps its address while other ports are added.
struct Host {
  std::mutex lock;
  std::map<std::u16string, std::unique_ptr<LoadedMonitor>> monitors;  // by lower-case name
  std::map<std::u16string, std::unique_ptr<PortLink>> ports;          // by lower-case port name
};

Host& H() {
  static auto* h = new Host();
  return *h;
}

// What hSpooler points at: only its address matters.
char g_spoolerToken;

// The registry handles given to monitors are plain HKEYs, so the callbacks below need no table of
// their own.
HKEY Key(HANDLE h) {
  return static_cast<HKEY>(h);
}

// The security attributes and the trailing spooler handle are ignored; the key gets default
// security.
LONG WINAPI RegCreate(HANDLE hcKey, LPCWSTR sub, DWORD options, REGSAM sam, PSECURITY_ATTRIBUTES,
                      PHANDLE result, PDWORD disposition, HANDLE) {
  if (!result) return ERROR_INVALID_PARAMETER;
  return RegCreateKeyExW(Key(hcKey), sub, 0, nullptr, options, sam, nullptr, reinterpret_cast<PHKEY>(result),
                         disposition);
}
LONG WINAPI RegOpen(HANDLE hcKey, LPCWSTR sub, REGSAM sam, PHANDLE result, HANDLE) {
  if (!result) return ERROR_INVALID_PARAMETER;
  return RegOpenKeyExW(Key(hcKey), sub, 0, sam, reinterpret_cast<PHKEY>(result));
}
LONG WINAPI RegClose(HANDLE hcKey, HANDLE) {
  return RegCloseKey(Key(hcKey));
}
LONG WINAPI RegDelete(HANDLE hcKey, LPCWSTR sub, HANDLE) {
  return RegDeleteKeyW(Key(hcKey), sub);
}
LONG WINAPI RegEnum(HANDLE hcKey, DWORD index, LPWSTR name, PDWORD cchName, PFILETIME written, HANDLE) {
  return RegEnumKeyExW(Key(hcKey), index, name, cchName, nullptr, nullptr, nullptr, written);
}
// The nulls passed on stand for the class name, its length and the longest class, which this
// callback has no parameters for.
LONG WINAPI RegInfo(HANDLE hcKey, PDWORD subKeys, PDWORD cbKey, PDWORD values, PDWORD cbValue, PDWORD cbData,
                    PDWORD cbSecurity, PFILETIME written, HANDLE) {
  return RegQueryInfoKeyW(Key(hcKey), nullptr, nullptr, nullptr, subKeys, cbKey, nullptr, values, cbValue,
                          cbData, cbSecurity, written);
}
LONG WINAPI RegSet(HANDLE hcKey, LPCWSTR value, DWORD type, const BYTE* data, DWORD cbData, HANDLE) {
  return RegSetValueExW(Key(hcKey), value, 0, type, data, cbData);
}
LONG WINAPI RegDeleteVal(HANDLE hcKey, LPCWSTR value, HANDLE) {
  return RegDeleteValueW(Key(hcKey), value);
}
LONG WINAPI RegEnumVal(HANDLE hcKey, DWORD index, LPWSTR value, PDWORD cchValue, PDWORD type, PBYTE data,
                       PDWORD cbData, HANDLE) {
  return RegEnumValueW(Key(hcKey), index, value, cchValue, nullptr, type, data, cbData);
}
LONG WINAPI RegQuery(HANDLE hcKey, LPCWSTR value, PDWORD type, PBYTE data, PDWORD cbData, HANDLE) {
  return RegQueryValueExW(Key(hcKey), value, nullptr, type, data, cbData);
}

// Filled by position, so the order must match the members of MONITORREG. All monitors share it and
// keep its address, hence the static lifetime.
MONITORREG g_reg = {sizeof(MONITORREG), RegCreate,  RegOpen, RegClose, RegDelete, RegEnum, RegInfo, RegSet,
                    RegDeleteVal,       RegEnumVal, RegQuery};

// A missing key and a missing value both give false.
bool ReadKeyString(const std::u16string& path, const char16_t* value, std::u16string& out) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  bool ok = ReadString(key, value, out);
  RegCloseKey(key);
  return ok;
}

// An empty result means that the printer or its port value wasn't found; LinkOfPrinter turns it
// into ERROR_UNKNOWN_PORT.
std::u16string PortOfPrinter(const std::u16string& printer) {
  std::u16string port;
  HKEY key;
  if (OpenPrinterKey(printer, KEY_READ, key, nullptr)) {
    ReadString(key, u"Port", port);
    RegCloseKey(key);
  }
  return port;
}

// Goes from printer to driver to the driver's "Monitor" value. Empty at any step means no language
// monitor, and the port monitor is then called directly.
std::u16string LanguageMonitorOf(const std::u16string& printer) {
  std::u16string driver, monitor;
  HKEY key;
  if (OpenPrinterKey(printer, KEY_READ, key, nullptr)) {
    ReadString(key, u"Printer Driver", driver);
    RegCloseKey(key);
  }
  if (!driver.empty()) ReadKeyString(std::u16string(kDriversKey) + u"\\" + driver, u"Monitor", monitor);
  return monitor;
}

// Loads a monitor on first use (host lock held, on a spooler thread).
LoadedMonitor* Monitor(const std::u16string& name) {
  // Registry names ignore case, so the map key must too, or one monitor could be loaded twice
  // under two spellings.
  std::u16string lower = plat_host::Lower(name);
  auto it = H().monitors.find(lower);
  // Failed loads aren't stored, so a later call tries again.
  if (it != H().monitors.end()) return it->second.get();
  std::u16string dll;
  if (!ReadKeyString(std::u16string(kMonitorsKey) + u"\\" + name, u"Driver", dll)) {
    SetLastError(ERROR_UNKNOWN_PORT);
    return nullptr;
  }
  auto m = std::make_unique<LoadedMonitor>();
  m->name = name;
  m->module = LoadLibraryW(dll.c_str());
  if (!m->module) return nullptr;
  auto init =
      reinterpret_cast<PFN_InitializePrintMonitor2>(GetProcAddress(m->module, "InitializePrintMonitor2"));
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, (std::u16string(kMonitorsKey) + u"\\" + name).c_str(), 0, nullptr, 0,
                  KEY_ALL_ACCESS, nullptr, &m->root, nullptr);
  // All of init must be set before the DLL's entry point is called with it.
  m->init.cbSize = sizeof(MONITORINIT);
  m->init.hSpooler = &g_spoolerToken;
  m->init.hckRegistryRoot = m->root;
  m->init.pMonitorReg = &g_reg;
  m->init.bLocal = TRUE;
  if (init) m->table = init(&m->init, &m->handle);
  if (!m->table) {
    // Read before the cleanup, which may change the last error. A DLL without the export gets a
    // fixed error, as does one that fails without setting any.
    DWORD e = init ? GetLastError() : DWORD(ERROR_INVALID_PRINT_MONITOR);
    if (m->root) RegCloseKey(m->root);
    FreeLibrary(m->module);
    SetLastError(e ? e : DWORD(ERROR_INVALID_PRINT_MONITOR));
    return nullptr;
  }
  // Taken before the move, after which m is empty.
  LoadedMonitor* raw = m.get();
  H().monitors[lower] = std::move(m);
  return raw;
}

// Opens a port through its monitors (host lock held, on a spooler thread).
PortLink* OpenLink(const std::u16string& printer, const std::u16string& port) {
  std::u16string portMonitor;
  if (!ReadKeyString(std::u16string(kPortsKey) + u"\\" + port, u"Monitor", portMonitor)) {
    SetLastError(ERROR_UNKNOWN_PORT);
    return nullptr;
  }
  // The port monitor is loaded even when a language monitor sits above it, because the latter
  // opens the port through its handle and table.
  LoadedMonitor* below = Monitor(portMonitor);
  if (!below) return nullptr;
  std::u16string language = LanguageMonitorOf(printer);
  LoadedMonitor* above = language.empty() ? nullptr : Monitor(language);
  // When the driver names a language monitor that can't be loaded, the open fails; it doesn't fall
  // back to the port monitor.
  if (!language.empty() && !above) return nullptr;
  auto link = std::make_unique<PortLink>();
  link->port = port;
  // Copies, because the monitor functions take writable strings.
  std::u16string portText = port, printerText = printer;
  BOOL ok = FALSE;
  if (above) {
    // hPort comes from the language monitor here, so later calls must use that monitor's table and
    // not the port monitor's.
    link->table = above->table;
    ok = above->table->pfnOpenPortEx &&
         above->table->pfnOpenPortEx(above->handle, below->handle, portText.data(), printerText.data(),
                                     &link->hPort, below->table);
  } else {
    link->table = below->table;
    ok = below->table->pfnOpenPort && below->table->pfnOpenPort(below->handle, portText.data(), &link->hPort);
  }
  if (!ok) {
    // LinkOfPrinter clears the last error beforehand, so 0 here means that nothing reported a
    // reason.
    if (!GetLastError()) SetLastError(ERROR_INVALID_PRINT_MONITOR);
    return nullptr;
  }
  PortLink* raw = link.get();
  // Keyed by port alone: printers on the same port share one link and take turns on its busy flag.
  H().ports[plat_host::Lower(port)] = std::move(link);
  return raw;
}

}  // namespace

// A flag is used instead of holding the mutex, because a channel document keeps its claim from
// StartDocPrinter to EndDocPrinter. Claims don't nest: a second one waits even on the same thread.
void PortLink::Claim() {
  std::unique_lock<std::mutex> guard(lock);
  idle.wait(guard, [&] { return !busy; });
  busy = true;
}

// All waiters are woken, but each rechecks busy under the lock, so one gets the port and the
// others wait on.
void PortLink::Release() {
  {
    std::lock_guard<std::mutex> guard(lock);
    busy = false;
  }
  idle.notify_all();
}

// Reads the registry and loads nothing. TRUE means that the port's key names a monitor, so
// LinkOfPrinter can still fail afterwards.
bool PrinterUsesMonitors(const std::u16string& printer) {
  std::u16string port = PortOfPrinter(printer), monitor;
  return !port.empty() && ReadKeyString(std::u16string(kPortsKey) + u"\\" + port, u"Monitor", monitor);
}

PortLink* LinkOfPrinter(const std::u16string& printer) {
  std::u16string port = PortOfPrinter(printer);
  if (port.empty()) {
    SetLastError(ERROR_UNKNOWN_PORT);
    return nullptr;
  }
  // Held while the worker below runs. OpenLink relies on that and must not take the lock itself:
  // it is on another thread, and the join would never end.
  std::lock_guard<std::mutex> guard(H().lock);
  auto it = H().ports.find(plat_host::Lower(port));
  if (it != H().ports.end()) return it->second.get();
  PortLink* link = nullptr;
  DWORD error = 0;
  OnSpoolerThread(u"", [&] {
    // The last error belongs to a thread, so the worker's value is carried back in error and set
    // again on the caller's thread.
    SetLastError(0);
    link = OpenLink(printer, port);
    error = GetLastError();
  });
  if (!link) SetLastError(error);
  return link;
}

// Starts a new thread for each call and joins it, so fn may capture the caller's locals by
// reference. fn must not throw: an exception leaving a std::thread ends the process.
void OnSpoolerThread(const std::u16string& user, const std::function<void()>& fn) {
  std::thread worker([&] {
    plat::SetThreadBaseIdentity(plat::kSpoolerAccount);
    // With no user, fn runs as the spooler account itself.
    if (!user.empty()) plat::SetThreadImpersonation(user);
    fn();
    plat::SetThreadImpersonation(u"");
    plat::SetThreadBaseIdentity(u"");
  });
  worker.join();
}

}  // namespace plat_spool

using namespace plat_spool;

// Only registers the monitor. Its DLL is loaded when a port that needs it is first opened, so a
// bad DLL name isn't noticed here.
PLATAPI BOOL WINAPI AddMonitorW(LPWSTR pName, DWORD Level, LPBYTE pMonitors) {
  if (pName && *pName) {
    SetLastError(ERROR_INVALID_NAME);  // only this machine
    return FALSE;
  }
  if (Level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  const auto* info = reinterpret_cast<const MONITOR_INFO_2W*>(pMonitors);
  if (!info || !info->pName || !*info->pName || !info->pDLLName || !*info->pDLLName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HKEY key;
  DWORD disposition = 0;
  std::u16string path = std::u16string(kMonitorsKey) + u"\\" + plat_host::Str(info->pName);
  // Creates the key or opens an existing one; disposition is what tells the two apart.
  LONG r = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           &disposition);
  if (r == ERROR_SUCCESS) {
    // A name already registered is refused before anything is written, so its Driver value stays
    // as it was.
    if (disposition == REG_OPENED_EXISTING_KEY) {
      RegCloseKey(key);
      SetLastError(ERROR_PRINT_MONITOR_ALREADY_INSTALLED);
      return FALSE;
    }
    r = WriteString(key, u"Driver", plat_host::Str(info->pDLLName));
    RegCloseKey(key);
  }
  if (r) {
    // The registry functions return their error instead of setting the last error, so it is passed
    // on here.
    SetLastError(DWORD(r));
    return FALSE;
  }
  return TRUE;
}

// Adding a port again replaces its monitor name. A link already open keeps its old monitor until
// PlatSpoolerShutdownMonitors. The monitor name isn't checked here.
PLATAPI BOOL PlatSpoolerAddPort(LPCWSTR pPortName, LPCWSTR pMonitorName) {
  if (!pPortName || !*pPortName || !pMonitorName || !*pMonitorName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HKEY key;
  std::u16string path = std::u16string(kPortsKey) + u"\\" + plat_host::Str(pPortName);
  LONG r = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           nullptr);
  if (r == ERROR_SUCCESS) {
    r = WriteString(key, u"Monitor", plat_host::Str(pMonitorName));
    RegCloseKey(key);
  }
  if (r) {
    SetLastError(DWORD(r));
    return FALSE;
  }
  return TRUE;
}

// Every PortLink handed out earlier is invalid afterwards, so no document may still be at a port.
// The next LinkOfPrinter loads the monitors and opens the port afresh.
PLATAPI void PlatSpoolerShutdownMonitors(void) {
  std::lock_guard<std::mutex> guard(H().lock);
  OnSpoolerThread(u"", [] {
    // Ports go first, as closing them calls into the monitor DLLs that are unloaded below.
    for (auto& [name, link] : H().ports)
      if (link->table->pfnClosePort) link->table->pfnClosePort(link->hPort);
    H().ports.clear();
    for (auto& [name, m] : H().monitors) {
      // Shutdown comes before the root key is closed and the DLL freed, since the monitor's code
      // may still use both.
      if (m->table->pfnShutdown) m->table->pfnShutdown(m->handle);
      if (m->root) RegCloseKey(m->root);
      FreeLibrary(m->module);
    }
    H().monitors.clear();
  });
}
