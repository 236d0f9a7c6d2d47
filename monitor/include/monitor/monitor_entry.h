// The monitor's entry points as the spooler reaches them through MONITOR2.
#pragma once

#include "platform/windows.h"

#define LM_MONITOR2_SIZE_64 160u
#define LM_MONITOR2_SIZE_32 80u
#define LM_MONITOR2_SIZE_W2K_64 148u
#define LM_MONITOR2_SIZE_W2K_32 76u

DLLEXPORT LPMONITOR2 WINAPI InitializePrintMonitor2(PMONITORINIT pMonitorInit, PHANDLE phMonitor);

BOOL WINAPI OpenPortEx(HANDLE hMonitor, HANDLE hMonitorPort, LPWSTR pPortName, LPWSTR pPrinterName,
                       PHANDLE pHandle, MONITOR2* pMonitor2);
BOOL WINAPI ClosePort(HANDLE hPort);
VOID WINAPI Shutdown(HANDLE hMonitor);

// The document calls; a port's bytes and controls pass to the port monitor.
BOOL WINAPI StartDocPort(HANDLE hPort, LPWSTR pPrinterName, DWORD JobId, DWORD Level, LPBYTE pDocInfo);
BOOL WINAPI WritePort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten);
BOOL WINAPI ReadPort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead);
BOOL WINAPI EndDocPort(HANDLE hPort);
BOOL WINAPI GetPrinterDataFromPort(HANDLE hPort, DWORD ControlID, LPWSTR pValueName, LPWSTR lpInBuffer,
                                   DWORD cbInBuffer, LPWSTR lpOutBuffer, DWORD cbOutBuffer,
                                   LPDWORD lpcbReturned);

// The module handle kept at process attach.
HMODULE MonitorModule(void);
// MONITOR2 size this build reports on the running system.
DWORD MonitorTableSize(void);
