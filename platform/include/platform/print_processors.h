// The spooler's print processors: the installed list, their folder and
// the installation of a new one.
#pragma once

#include "platform/structs.h"
#include "platform/types.h"

typedef struct _PRINTPROCESSOR_INFO_1W {
  LPWSTR pName;
} PRINTPROCESSOR_INFO_1W, *PPRINTPROCESSOR_INFO_1W;

// Level 1 of the local print processors ("winprint" and those added).
PLATAPI BOOL WINAPI EnumPrintProcessorsW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level,
                                         LPBYTE pPrintProcessorInfo, DWORD cbBuf, LPDWORD pcbNeeded,
                                         LPDWORD pcReturned);
// "C:\Windows\System32\spool\prtprocs\x64" (created when missing).
PLATAPI BOOL WINAPI GetPrintProcessorDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level,
                                                LPBYTE pPrintProcessorInfo, DWORD cbBuf, LPDWORD pcbNeeded);
// pPathName is a file of the print-processor folder, which must exist.
PLATAPI BOOL WINAPI AddPrintProcessorW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pPathName,
                                       LPWSTR pPrintProcessorName);

// ---- test hooks ----
// The file a print processor was added with; FALSE when it is not listed.
PLATAPI BOOL PlatPrintProcessorFile(LPCWSTR pPrintProcessorName, LPWSTR pFile, DWORD cchFile);
PLATAPI void PlatPrintProcessorsReset(void);
