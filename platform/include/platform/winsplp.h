// Print monitors: the tables a port monitor and a language monitor hand the
// spooler (MONITOR2), what the spooler hands them at start (MONITORINIT with
// its registry functions), and the device controls a language monitor sends
// through GetPrinterDataFromPort.
#pragma once

#include "platform/registry.h"
#include "platform/structs.h"
#include "platform/types.h"

typedef HANDLE HKEYMONITOR;

// The spooler's registry functions; hcKey may be a key they opened or one
// of the predefined roots (HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER). The last
// argument is MONITORINIT's hSpooler.
typedef struct _MONITORREG {
  DWORD cbSize;
  LONG(WINAPI* fnCreateKey)
  (HANDLE hcKey, LPCWSTR pszSubKey, DWORD dwOptions, REGSAM samDesired,
   PSECURITY_ATTRIBUTES pSecurityAttributes, PHANDLE phckResult, PDWORD pdwDisposition, HANDLE hSpooler);
  LONG(WINAPI* fnOpenKey)
  (HANDLE hcKey, LPCWSTR pszSubKey, REGSAM samDesired, PHANDLE phkResult, HANDLE hSpooler);
  LONG(WINAPI* fnCloseKey)(HANDLE hcKey, HANDLE hSpooler);
  LONG(WINAPI* fnDeleteKey)(HANDLE hcKey, LPCWSTR pszSubKey, HANDLE hSpooler);
  LONG(WINAPI* fnEnumKey)
  (HANDLE hcKey, DWORD dwIndex, LPWSTR pszName, PDWORD pcchName, PFILETIME pftLastWriteTime, HANDLE hSpooler);
  LONG(WINAPI* fnQueryInfoKey)
  (HANDLE hcKey, PDWORD pcSubKeys, PDWORD pcbKey, PDWORD pcValues, PDWORD pcbValue, PDWORD pcbData,
   PDWORD pcbSecurityDescriptor, PFILETIME pftLastWriteTime, HANDLE hSpooler);
  LONG(WINAPI* fnSetValue)
  (HANDLE hcKey, LPCWSTR pszValue, DWORD dwType, const BYTE* pData, DWORD cbData, HANDLE hSpooler);
  LONG(WINAPI* fnDeleteValue)(HANDLE hcKey, LPCWSTR pszValue, HANDLE hSpooler);
  LONG(WINAPI* fnEnumValue)
  (HANDLE hcKey, DWORD dwIndex, LPWSTR pszValue, PDWORD pcbValue, PDWORD pType, PBYTE pData, PDWORD pcbData,
   HANDLE hSpooler);
  LONG(WINAPI* fnQueryValue)
  (HANDLE hcKey, LPCWSTR pszValue, PDWORD pType, PBYTE pData, PDWORD pcbData, HANDLE hSpooler);
} MONITORREG, *PMONITORREG;
static_assert(sizeof(MONITORREG) == PlatLayout(44, 88) &&
              offsetof(MONITORREG, fnCreateKey) == PlatLayout(4, 8) &&
              offsetof(MONITORREG, fnQueryValue) == PlatLayout(40, 80));

typedef struct _MONITORINIT {
  DWORD cbSize;
  HANDLE hSpooler;
  HKEYMONITOR hckRegistryRoot;
  PMONITORREG pMonitorReg;
  BOOL bLocal;
  LPCWSTR pszServerName;
} MONITORINIT, *PMONITORINIT;
static_assert(sizeof(MONITORINIT) == PlatLayout(24, 48) &&
              offsetof(MONITORINIT, pMonitorReg) == PlatLayout(12, 24) &&
              offsetof(MONITORINIT, pszServerName) == PlatLayout(20, 40));

typedef struct _COMMTIMEOUTS {
  DWORD ReadIntervalTimeout;
  DWORD ReadTotalTimeoutMultiplier;
  DWORD ReadTotalTimeoutConstant;
  DWORD WriteTotalTimeoutMultiplier;
  DWORD WriteTotalTimeoutConstant;
} COMMTIMEOUTS, *LPCOMMTIMEOUTS;
static_assert(sizeof(COMMTIMEOUTS) == 20);

typedef struct _MONITOR2 {
  DWORD cbSize;
  BOOL(WINAPI* pfnEnumPorts)
  (HANDLE hMonitor, LPWSTR pName, DWORD Level, LPBYTE pPorts, DWORD cbBuf, LPDWORD pcbNeeded,
   LPDWORD pcReturned);
  BOOL(WINAPI* pfnOpenPort)(HANDLE hMonitor, LPWSTR pName, PHANDLE pHandle);
  BOOL(WINAPI* pfnOpenPortEx)
  (HANDLE hMonitor, HANDLE hMonitorPort, LPWSTR pPortName, LPWSTR pPrinterName, PHANDLE pHandle,
   struct _MONITOR2* pMonitor2);
  BOOL(WINAPI* pfnStartDocPort)(HANDLE hPort, LPWSTR pPrinterName, DWORD JobId, DWORD Level, LPBYTE pDocInfo);
  BOOL(WINAPI* pfnWritePort)(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten);
  BOOL(WINAPI* pfnReadPort)(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead);
  BOOL(WINAPI* pfnEndDocPort)(HANDLE hPort);
  BOOL(WINAPI* pfnClosePort)(HANDLE hPort);
  BOOL(WINAPI* pfnAddPort)(HANDLE hMonitor, LPWSTR pName, HWND hWnd, LPWSTR pMonitorName);
  BOOL(WINAPI* pfnAddPortEx)
  (HANDLE hMonitor, LPWSTR pName, DWORD Level, LPBYTE lpBuffer, LPWSTR lpMonitorName);
  BOOL(WINAPI* pfnConfigurePort)(HANDLE hMonitor, LPWSTR pName, HWND hWnd, LPWSTR pPortName);
  BOOL(WINAPI* pfnDeletePort)(HANDLE hMonitor, LPWSTR pName, HWND hWnd, LPWSTR pPortName);
  BOOL(WINAPI* pfnGetPrinterDataFromPort)
  (HANDLE hPort, DWORD ControlID, LPWSTR pValueName, LPWSTR lpInBuffer, DWORD cbInBuffer, LPWSTR lpOutBuffer,
   DWORD cbOutBuffer, LPDWORD lpcbReturned);
  BOOL(WINAPI* pfnSetPortTimeOuts)(HANDLE hPort, LPCOMMTIMEOUTS lpCTO, DWORD reserved);
  BOOL(WINAPI* pfnXcvOpenPort)(HANDLE hMonitor, LPCWSTR pszObject, ACCESS_MASK GrantedAccess, PHANDLE phXcv);
  DWORD(WINAPI* pfnXcvDataPort)
  (HANDLE hXcv, LPCWSTR pszDataName, PBYTE pInputData, DWORD cbInputData, PBYTE pOutputData,
   DWORD cbOutputData, PDWORD pcbOutputNeeded);
  BOOL(WINAPI* pfnXcvClosePort)(HANDLE hXcv);
  VOID(WINAPI* pfnShutdown)(HANDLE hMonitor);
  DWORD(WINAPI* pfnSendRecvBidiDataFromPort)
  (HANDLE hPort, DWORD dwAccessBit, LPCWSTR pAction, PVOID pReqData, PVOID* ppResData);
} MONITOR2, *PMONITOR2, *LPMONITOR2;
static_assert(sizeof(MONITOR2) == PlatLayout(80, 160) &&
              offsetof(MONITOR2, pfnOpenPortEx) == PlatLayout(12, 24) &&
              offsetof(MONITOR2, pfnGetPrinterDataFromPort) == PlatLayout(52, 104) &&
              offsetof(MONITOR2, pfnShutdown) == PlatLayout(72, 144));

// The one export of a monitor DLL.
typedef LPMONITOR2(WINAPI* PFN_InitializePrintMonitor2)(PMONITORINIT pMonitorInit, PHANDLE phMonitor);

typedef struct _MONITOR_INFO_2W {
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDLLName;
} MONITOR_INFO_2W, *PMONITOR_INFO_2W, *LPMONITOR_INFO_2W;
static_assert(sizeof(MONITOR_INFO_2W) == PlatLayout(12, 24));

// Installs a monitor: its DLL (a file name in C:\Windows\System32) is
// loaded when a port of it or a printer whose driver names it first prints.
PLATAPI BOOL WINAPI AddMonitorW(LPWSTR pName, DWORD Level, LPBYTE pMonitors);

// Device controls (GetPrinterDataFromPort control codes).
#define IOCTL_PAR_QUERY_INFORMATION 0x160004
#define IOCTL_PAR_QUERY_DEVICE_ID 0x16000C
#define IOCTL_IEEE1284_GET_MODE 0x160014
#define IOCTL_IEEE1284_NEGOTIATE 0x160018
#define IOCTL_PAR_GET_DEVICE_CAPS 0x160024
#define IOCTL_SERIAL_SET_TIMEOUTS 0x1B001C
#define IOCTL_SERIAL_GET_TIMEOUTS 0x1B0020
#define IOCTL_USBPRINT_VENDOR_SET_COMMAND 0x220038
#define IOCTL_USBPRINT_VENDOR_GET_COMMAND 0x22003C
#define IOCTL_USBPRINT_SOFT_RESET 0x220040

// ---- the spooler's port path, for tests and tools ----
// A port served by an installed port monitor: its jobs go through the
// monitor (and through the printer driver's language monitor, when the
// driver names one) instead of waiting in their spool files.
PLATAPI BOOL PlatSpoolerAddPort(LPCWSTR pPortName, LPCWSTR pMonitorName);
// What EnumPortsW tells of an added port: its description (the monitor's
// name when none is set; NULL clears it) and its PORT_TYPE_* bits
// (PORT_TYPE_WRITE when none are set).
PLATAPI BOOL PlatSpoolerSetPortInfo(LPCWSTR pPortName, LPCWSTR pDescription, DWORD fPortType);
// Closes every open port and shuts the loaded monitors down (their DLLs
// are freed); the next job loads them again.
PLATAPI void PlatSpoolerShutdownMonitors(void);
// SetPrinter(level 0, PRINTER_CONTROL_SET_STATUS) calls on a printer, in
// order: the status words set. Returns the count; copies at most cMax.
PLATAPI DWORD PlatSpoolerStatusLog(LPCWSTR pPrinterName, LPDWORD pStatus, DWORD cMax);
// SetJob commands on a printer's jobs, in order (job id and command).
PLATAPI DWORD PlatSpoolerJobControlLog(LPCWSTR pPrinterName, LPDWORD pJobIds, LPDWORD pCommands, DWORD cMax);
PLATAPI void PlatSpoolerClearCallLogs(void);
