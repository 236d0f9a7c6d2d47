// Thin wrappers around the spooler's printer and driver information.
#pragma once

#include "platform/windows.h"

// PRINTER_INFO_2 / DRIVER_INFO_<level> / JOB_INFO_<level> in one fixed
// global block that the caller frees with GlobalFree; NULL on failure.
LPVOID AllocPrinterInfo2(HANDLE hPrinter);
LPVOID AllocPrinterDriverInfo(HANDLE hPrinter, DWORD level);
LPVOID AllocJobInfo(HANDLE hPrinter, DWORD jobId, DWORD level);
// The driver's data file (DRIVER_INFO_2 pDataFile); returns its length, 0
// and an empty output on failure or when it does not fit.
int GetDriverDataFilePath(HANDLE hPrinter, LPWSTR out, DWORD cchOut);
// The driver's help file (DRIVER_INFO_3 pHelpFile) into the caller's
// buffer; returns its length, 0 and an empty output on failure.
int GetHelpFilePath(HANDLE hPrinter, LPWSTR out, DWORD cchOut);
// The system version word: low byte major, high byte minor; 3.10..3.94
// report 3.95 when SPOOL32.EXE is in the system folder.
WORD GetSpoolerVersion();
// TRUE from Windows major version 6 on.
BOOL IsWindows6OrLater();
