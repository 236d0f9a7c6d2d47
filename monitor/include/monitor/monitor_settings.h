// The monitor's settings, read through the spooler's registry functions
// (MONITORREG with hSpooler), never through the registry directly.
#pragma once

#include "platform/windows.h"

struct LanguageMonitor;
struct PortContext;

#define LM_SETTINGS_KEY "Software\\Corvane\\%s"
#define LM_PORT_SETTINGS_KEY "Software\\Corvane\\%s\\%s"
#define LM_PRINTER_DATA_KEY "System\\CurrentControlSet\\Control\\Print\\Printers\\%s\\PrinterDriverData"

#define LM_DEFAULT_LOCAL_INTERVAL 500u
#define LM_MIN_LOCAL_INTERVAL 300u
#define LM_DEFAULT_NETWORK_INTERVAL 5000u
#define LM_MIN_NETWORK_INTERVAL 1000u
#define LM_DEFAULT_CONTINUOUS_JOB_INTERVAL 8000u
#define LM_DEFAULT_WARNING_CONFIRM_TIME 20000u
#define LM_DEFAULT_BUSY_TIMEOUT 90000u

// One value: TRUE when it was read with a size other than 0; the last error
// is the spooler function's result. Texts come back in UTF-16.
BOOL QueryMonitorRegValue(const LanguageMonitor* pMonitor, HANDLE hRoot, LPCSTR pszPath, LPCSTR pszValue,
                          DWORD* pdwType, BYTE* pData, DWORD* pcbData);
// A value under HKLM "Software\Corvane\<driver>" or, with a port part,
// "Software\Corvane\<driver>\<port part>"; FALSE (caller's default stays)
// when the printer's driver name cannot be read.
BOOL ReadMonitorSetting(const LanguageMonitor* pMonitor, LPCSTR pszPrinterName, LPCSTR pszPortPart,
                        LPCSTR pszValue, BYTE* pData, DWORD* pcbData);
// A value of the printer's PrinterDriverData; ERROR_INVALID_PRINTER_NAME
// without a printer name.
BOOL ReadPrinterDriverDataValue(const LanguageMonitor* pMonitor, LPCSTR pszPrinterName, LPCSTR pszValue,
                                BYTE* pData, DWORD* pcbData);

// A DWORD setting of either kind, or dwDefault.
DWORD ReadMonitorDword(const LanguageMonitor* pMonitor, LPCSTR pszPrinterName, LPCSTR pszValue,
                       DWORD dwDefault);
DWORD ReadPrinterDataDword(const LanguageMonitor* pMonitor, LPCSTR pszPrinterName, LPCSTR pszValue,
                           DWORD dwDefault);

// Port settings: the poll intervals (each document), the printer-data
// times (once per open port), the warning-display program (at open).
void ReadPollIntervals(PortContext* pPort);
void ReadPrinterTimeSettings(PortContext* pPort);
void ReadWarningProgramName(PortContext* pPort);
// The write retry limit's printer-data source: "BusyTimeOut", 0 or
// missing give 90,000 ms.
DWORD ReadBusyTimeOut(PortContext* pPort);
