// Settings of the monitor from the registry and the printer's data.
#include "monitor/monitor_settings.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "monitor/language_monitor.h"
#include "monitor/spooler_queries.h"

namespace {

// Reads the monitor's settings through the registry functions the spooler hands over in
// MONITORREG. ReadMonitorSetting builds a key from the printer's driver name and
// ReadPrinterDriverDataValue one from the printer name; both end in QueryMonitorRegValue, which
// opens, queries and closes the key. The DWORD readers on top replace a missing or misshapen value
// with the caller's default, and the functions that take a port store or return the finished
// settings.
constexpr DWORD kDriverNameChars = 255;

// Text in the OEM code page to UTF-16; FALSE when it does not convert.
BOOL ToWide(LPCSTR psz, std::vector<WCHAR>* pWide) {
  // A length of -1 makes the count include the terminator, so the vector holds a complete string.
  const int cch = MultiByteToWideChar(CP_OEMCP, 0, psz, -1, nullptr, 0);
  if (cch <= 0) return FALSE;
  pWide->assign(size_t(cch), 0);
  return MultiByteToWideChar(CP_OEMCP, 0, psz, -1, pWide->data(), cch) > 0;
}

// The printer's driver name (PRINTER_INFO_2), at most 255 characters.
BOOL ReadDriverName(LPCSTR pszPrinterName, LPSTR pszDriver, DWORD cchDriver) {
  if (!pszPrinterName || !*pszPrinterName) return FALSE;
  // OpenPrinterA takes a non-const string, so it gets a writable copy.
  std::vector<CHAR> name(pszPrinterName, pszPrinterName + std::strlen(pszPrinterName) + 1);
  HANDLE hPrinter = nullptr;
  if (!OpenPrinterA(name.data(), &hPrinter, nullptr)) return FALSE;
  BOOL ok = FALSE;
  const std::vector<BYTE> info = QueryPrinterInfo(hPrinter, 2);
  if (!info.empty()) {
    LPCSTR pszDriverName = reinterpret_cast<const PRINTER_INFO_2A*>(info.data())->pDriverName;
    // The second test keeps room for the terminator in the caller's buffer. The name points into
    // info, so it has to be copied out before that vector goes.
    if (pszDriverName && *pszDriverName && std::strlen(pszDriverName) <= kDriverNameChars &&
        std::strlen(pszDriverName) < cchDriver) {
      std::strcpy(pszDriver, pszDriverName);
      ok = TRUE;
    }
  }
  ClosePrinter(hPrinter);
  return ok;
}

// The value must come back as exactly four bytes; its registry type is not looked at. On FALSE
// *pdw keeps what it held, which lets callers preset a default.
BOOL ReadDwordValue(BOOL (*pfnRead)(const LanguageMonitor*, LPCSTR, LPCSTR, BYTE*, DWORD*),
                    const LanguageMonitor* pMonitor, LPCSTR pszPrinterName, LPCSTR pszValue, DWORD* pdw) {
  DWORD dw = 0, cb = sizeof dw;
  if (!pfnRead(pMonitor, pszPrinterName, pszValue, reinterpret_cast<BYTE*>(&dw), &cb) || cb != sizeof dw)
    return FALSE;
  *pdw = dw;
  return TRUE;
}

// Drops the port part so that ReadMonitorSetting fits the function pointer ReadDwordValue takes.
BOOL ReadSettingNoPort(const LanguageMonitor* pMonitor, LPCSTR pszPrinterName, LPCSTR pszValue, BYTE* pData,
                       DWORD* pcbData) {
  return ReadMonitorSetting(pMonitor, pszPrinterName, nullptr, pszValue, pData, pcbData);
}

}  // namespace

// On entry *pcbData is the size of pData in bytes, on return the size of the value. A null
// pszValue asks for the key's default value. The result is also left in the last error, so a value
// that exists but is empty gives FALSE with ERROR_SUCCESS.
BOOL QueryMonitorRegValue(const LanguageMonitor* pMonitor, HANDLE hRoot, LPCSTR pszPath, LPCSTR pszValue,
                          DWORD* pdwType, BYTE* pData, DWORD* pcbData) {
  if (!pMonitor || !pMonitor->pMonitorInit || !pMonitor->pMonitorInit->pMonitorReg || !pszPath || !pcbData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const MONITORREG* pReg = pMonitor->pMonitorInit->pMonitorReg;
  HANDLE hSpooler = pMonitor->pMonitorInit->hSpooler;
  std::vector<WCHAR> path, value;
  if (!ToWide(pszPath, &path) || (pszValue && !ToWide(pszValue, &value))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HANDLE hKey = nullptr;
  LONG rc = pReg->fnOpenKey(hRoot, path.data(), KEY_READ, &hKey, hSpooler);
  if (rc != ERROR_SUCCESS) {
    SetLastError(DWORD(rc));
    return FALSE;
  }
  DWORD dwType = 0;
  rc = pReg->fnQueryValue(hKey, pszValue ? value.data() : nullptr, &dwType, pData, pcbData, hSpooler);
  // The key is closed whether or not the query worked, and before SetLastError, so that closing
  // cannot overwrite the query's code.
  pReg->fnCloseKey(hKey, hSpooler);
  SetLastError(DWORD(rc));
  if (pdwType) *pdwType = dwType;
  return rc == ERROR_SUCCESS && *pcbData != 0;
}

// The key carries the driver name, so printers that use the same driver share these settings. With
// pszPortPart the key is narrowed to that port part.
BOOL ReadMonitorSetting(const LanguageMonitor* pMonitor, LPCSTR pszPrinterName, LPCSTR pszPortPart,
                        LPCSTR pszValue, BYTE* pData, DWORD* pcbData) {
  CHAR szDriver[kDriverNameChars + 1];
  if (!ReadDriverName(pszPrinterName, szDriver, sizeof szDriver)) return FALSE;
  CHAR szKey[LM_NAME_CHARS * 2 + 32];
  const int n = pszPortPart ? std::snprintf(szKey, sizeof szKey, LM_PORT_SETTINGS_KEY, szDriver, pszPortPart)
                            : std::snprintf(szKey, sizeof szKey, LM_SETTINGS_KEY, szDriver);
  // snprintf returns the length it needed; a result that reaches the buffer size means the key was
  // cut and would name a different one.
  if (n < 0 || size_t(n) >= sizeof szKey) return FALSE;
  return QueryMonitorRegValue(pMonitor, HKEY_LOCAL_MACHINE, szKey, pszValue, nullptr, pData, pcbData);
}

// Unlike ReadMonitorSetting this goes by the printer name, so two printers with one driver can
// hold different values. A missing name and a name too long for the key both leave
// ERROR_INVALID_PRINTER_NAME.
BOOL ReadPrinterDriverDataValue(const LanguageMonitor* pMonitor, LPCSTR pszPrinterName, LPCSTR pszValue,
                                BYTE* pData, DWORD* pcbData) {
  if (!pszPrinterName || !*pszPrinterName) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  CHAR szKey[LM_NAME_CHARS + 96];
  const int n = std::snprintf(szKey, sizeof szKey, LM_PRINTER_DATA_KEY, pszPrinterName);
  if (n < 0 || size_t(n) >= sizeof szKey) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  return QueryMonitorRegValue(pMonitor, HKEY_LOCAL_MACHINE, szKey, pszValue, nullptr, pData, pcbData);
}

DWORD ReadMonitorDword(const LanguageMonitor* pMonitor, LPCSTR pszPrinterName, LPCSTR pszValue,
                       DWORD dwDefault) {
  DWORD dw = dwDefault;
  return ReadDwordValue(ReadSettingNoPort, pMonitor, pszPrinterName, pszValue, &dw) ? dw : dwDefault;
}

DWORD ReadPrinterDataDword(const LanguageMonitor* pMonitor, LPCSTR pszPrinterName, LPCSTR pszValue,
                           DWORD dwDefault) {
  DWORD dw = dwDefault;
  return ReadDwordValue(ReadPrinterDriverDataValue, pMonitor, pszPrinterName, pszValue, &dw) ? dw : dwDefault;
}

// An interval below its minimum is replaced by the default, not raised to the minimum. There is no
// upper bound.
void ReadPollIntervals(PortContext* pPort) {
  DWORD dwLocal = ReadMonitorDword(pPort->pMonitor, pPort->pszPrinterName, "Local Status Read Interval Time",
                                   LM_DEFAULT_LOCAL_INTERVAL);
  DWORD dwNetwork = ReadMonitorDword(pPort->pMonitor, pPort->pszPrinterName,
                                     "Network Status Read Interval Time", LM_DEFAULT_NETWORK_INTERVAL);
  pPort->dwLocalInterval = dwLocal < LM_MIN_LOCAL_INTERVAL ? LM_DEFAULT_LOCAL_INTERVAL : dwLocal;
  pPort->dwNetworkInterval = dwNetwork < LM_MIN_NETWORK_INTERVAL ? LM_DEFAULT_NETWORK_INTERVAL : dwNetwork;
}

// Neither value is range-checked, so a stored 0 is taken as it is, unlike in ReadBusyTimeOut.
void ReadPrinterTimeSettings(PortContext* pPort) {
  pPort->dwContinuousJobInterval = ReadPrinterDataDword(
      pPort->pMonitor, pPort->pszPrinterName, "ContinuousJobInterval", LM_DEFAULT_CONTINUOUS_JOB_INTERVAL);
  pPort->dwWarningConfirmTime = ReadPrinterDataDword(
      pPort->pMonitor, pPort->pszPrinterName, "WarningDispConfirmTime", LM_DEFAULT_WARNING_CONFIRM_TIME);
}

void ReadWarningProgramName(PortContext* pPort) {
  // Texts come back from the spooler's functions in UTF-16.
  WCHAR wszName[LM_NAME_CHARS + 1] = {};
  DWORD cb = LM_NAME_CHARS * sizeof(WCHAR);
  // Cleared first, so that a missing setting leaves an empty name and not the one from an earlier
  // read.
  pPort->szWarningProgram[0] = 0;
  if (!ReadMonitorSetting(pPort->pMonitor, pPort->pszPrinterName, nullptr, "Warning Display Application Name",
                          reinterpret_cast<BYTE*>(wszName), &cb))
    return;
  // cb is in bytes and the text may come without a terminator: 20 bytes put the 0 at index 10, and
  // a full buffer puts it in the extra last slot.
  wszName[cb / sizeof(WCHAR) < LM_NAME_CHARS ? cb / sizeof(WCHAR) : LM_NAME_CHARS] = 0;
  // A name that does not fit or convert may leave part of itself behind, so the failure path
  // empties the text again.
  if (WideCharToMultiByte(CP_OEMCP, 0, wszName, -1, pPort->szWarningProgram, LM_NAME_CHARS, nullptr,
                          nullptr) <= 0)
    pPort->szWarningProgram[0] = 0;
}

// A stored 0 means the same as no value, so 0 cannot be used to switch the time-out off.
DWORD ReadBusyTimeOut(PortContext* pPort) {
  const DWORD dw = ReadPrinterDataDword(pPort->pMonitor, pPort->pszPrinterName, "BusyTimeOut", 0);
  return dw ? dw : LM_DEFAULT_BUSY_TIMEOUT;
}
