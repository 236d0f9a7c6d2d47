// "ValueDay" on the caller's thread, through the spooler's registry
// functions: the job's user's HKEY_CURRENT_USER while the spooler
// impersonates it.
#include "monitor/value_day.h"

#include <string>
#include <vector>

#include "monitor/language_monitor.h"

namespace {

// Null unless the whole chain down to the registry functions is there, so callers need only one
// test, which also covers a null port.
const MONITORINIT* Init(const PortContext* pPort) {
  const LanguageMonitor* m = pPort ? pPort->pMonitor : nullptr;
  return m && m->pMonitorInit && m->pMonitorInit->pMonitorReg ? m->pMonitorInit : nullptr;
}

// "Software\Corvane\<full port name>" in UTF-16; FALSE without a port name.
BOOL PortKeyPath(const PortContext* pPort, std::vector<WCHAR>* pPath) {
  if (!pPort->pszPortName || !*pPort->pszPortName) return FALSE;
  const std::string path = std::string(LM_CORVANE_KEY "\\") + pPort->pszPortName;
  // The length -1 makes the count include the terminator, so the buffer filled below is a complete
  // string. The port name is taken to be in the OEM code page.
  const int cch = MultiByteToWideChar(CP_OEMCP, 0, path.c_str(), -1, nullptr, 0);
  if (cch <= 0) return FALSE;
  pPath->assign(size_t(cch), 0);
  return MultiByteToWideChar(CP_OEMCP, 0, path.c_str(), -1, pPath->data(), cch) > 0;
}

}  // namespace

// 0 stands for every failure as well as for a stored 0, so the caller cannot tell a missing value
// from a zero one.
DWORD ReadValueDay(PortContext* pPort) {
  const MONITORINIT* init = Init(pPort);
  std::vector<WCHAR> path;
  if (!init || !PortKeyPath(pPort, &path)) return 0;
  const MONITORREG* reg = init->pMonitorReg;
  HANDLE hKey = nullptr;
  // The spooler's registry functions return error codes and take its hSpooler handle with each
  // call.
  if (reg->fnOpenKey(HKEY_CURRENT_USER, path.data(), KEY_READ, &hKey, init->hSpooler) != ERROR_SUCCESS)
    return 0;
  DWORD dwDay = 0, cb = sizeof dwDay, dwType = 0;
  const LONG rc = reg->fnQueryValue(hKey, u"" LM_VALUE_DAY, &dwType, reinterpret_cast<BYTE*>(&dwDay), &cb,
                                    init->hSpooler);
  reg->fnCloseKey(hKey, init->hSpooler);
  // A value that is not exactly four bytes long is treated as missing.
  return rc == ERROR_SUCCESS && cb == sizeof dwDay ? dwDay : 0;
}

// Makes the keys as needed, so the first write for a port works without any setup. TRUE only when
// the value itself was stored.
BOOL WriteValueDay(PortContext* pPort, DWORD dwDay) {
  const MONITORINIT* init = Init(pPort);
  std::vector<WCHAR> path;
  if (!init || !PortKeyPath(pPort, &path)) return FALSE;
  const MONITORREG* reg = init->pMonitorReg;
  HANDLE hParent = nullptr, hKey = nullptr;
  DWORD dwDisposition = 0;
  // The parent is created first with options 0, so it is a lasting key. Left to the volatile call
  // below, a missing parent would become volatile too. An existing key is simply opened.
  if (reg->fnCreateKey(HKEY_CURRENT_USER, u"" LM_CORVANE_KEY, 0, KEY_ALL_ACCESS, nullptr, &hParent,
                       &dwDisposition, init->hSpooler) != ERROR_SUCCESS)
    return FALSE;
  reg->fnCloseKey(hParent, init->hSpooler);
  // A volatile key is kept in memory only and is gone once the user's registry hive is unloaded.
  // The option has no effect on a key that already exists.
  if (reg->fnCreateKey(HKEY_CURRENT_USER, path.data(), REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &hKey,
                       &dwDisposition, init->hSpooler) != ERROR_SUCCESS)
    return FALSE;
  const LONG rc = reg->fnSetValue(hKey, u"" LM_VALUE_DAY, REG_DWORD, reinterpret_cast<const BYTE*>(&dwDay),
                                  sizeof dwDay, init->hSpooler);
  reg->fnCloseKey(hKey, init->hSpooler);
  return rc == ERROR_SUCCESS;
}

// FALSE also when the key or the value did not exist, so it need not mean that a value is still
// there.
BOOL DeleteValueDay(PortContext* pPort) {
  const MONITORINIT* init = Init(pPort);
  std::vector<WCHAR> path;
  // fnDeleteValue is tested here because the registry table may lack it; Init checks only that the
  // table exists.
  if (!init || !PortKeyPath(pPort, &path) || !init->pMonitorReg->fnDeleteValue) return FALSE;
  const MONITORREG* reg = init->pMonitorReg;
  HANDLE hKey = nullptr;
  // The key is opened and not created, so deleting leaves no empty key behind. KEY_SET_VALUE is
  // the right that deleting a value needs.
  if (reg->fnOpenKey(HKEY_CURRENT_USER, path.data(), KEY_SET_VALUE, &hKey, init->hSpooler) != ERROR_SUCCESS)
    return FALSE;
  const LONG rc = reg->fnDeleteValue(hKey, u"" LM_VALUE_DAY, init->hSpooler);
  reg->fnCloseKey(hKey, init->hSpooler);
  return rc == ERROR_SUCCESS;
}
