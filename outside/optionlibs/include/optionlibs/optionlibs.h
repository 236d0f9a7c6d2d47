// Stand-ins of the two option-detection libraries. Each asks a printer which
// options are fitted and leaves the answer in an INI-format data file:
// section = printer name, integer key "Installed".
//   QXLANVEX.DLL (network ports): its data file is the scripted path, by
//     default "C:\ProgramData\Corvane\QXLANVEX.DAT".
//   QXUSBEXT.DLL (USB ports): "<application data>\QXUSBEXT.DAT".
// Tests script them through the OptLib* exports, bound by name from the
// loaded module so they reach the instance its callers load; an export can
// be hidden with PlatLoaderSetExportAbsent.
#pragma once

#include "platform/windows.h"

#define LANVEX_DLL u"QXLANVEX.DLL"
#define USBEXT_DLL u"QXUSBEXT.DLL"
#define LANVEX_READ_FLAGS 0xA00000

#ifdef __cplusplus
extern "C" {
#endif

// QXLANVEX.DLL.
typedef BOOL(WINAPI* PFN_LanvexIsValidPort)(LPCSTR pPrinterName);
typedef BOOL(WINAPI* PFN_GetLanvexCapability)(LPCSTR pPrinterName);
// 1 when the options were read and the data file written.
typedef int(WINAPI* PFN_ReadPrinterOptionFlag32)(LPCSTR pPrinterName, DWORD dwReserved1, DWORD dwReserved2,
                                                 DWORD dwReserved3, DWORD dwFlags);
typedef int(WINAPI* PFN_ReadPrinterOption32)(LPCSTR pPrinterName, DWORD dwReserved1, DWORD dwReserved2,
                                             DWORD dwReserved3);
// Fills the ANSI path of the data file (cut to cchPath with its NUL).
typedef BOOL(WINAPI* PFN_GetDataFileName)(LPCSTR pPrinterName, LPSTR pPath, DWORD cchPath);
// QXUSBEXT.DLL: non-zero when the options were read and the file written.
typedef BOOL(WINAPI* PFN_ReadPrinterOptionUSB)(LPCSTR pPrinterName);

// One call as the library saw it.
typedef struct _OPTLIB_CALL {
  char szCall[32];
  char szPrinter[256];
  DWORD dwFlags;  // ReadPrinterOptionFlag32's flags
  int iResult;
} OPTLIB_CALL;

// ---- scripting ----
// What the library answers for a printer: the results of the entry points
// that decide (IsValidPort, GetLanvexCapability, the read) and the mask the
// read writes into the data file (-1: the read writes nothing).
typedef struct _OPTLIB_ANSWER {
  BOOL bValidPort;
  BOOL bCapable;
  int iReadResult;
  LONG lInstalled;
} OPTLIB_ANSWER;
typedef void(WINAPI* PFN_OptLibSetAnswer)(LPCSTR pPrinterName, const OPTLIB_ANSWER* pAnswer);
// The network library's data file (NULL: the default).
typedef void(WINAPI* PFN_OptLibSetDataFile)(LPCSTR pPath);
// The calls so far: returns their count and copies at most cMax.
typedef DWORD(WINAPI* PFN_OptLibCalls)(OPTLIB_CALL* pCalls, DWORD cMax);
// Forgets answers, the data file and calls.
typedef void(WINAPI* PFN_OptLibReset)(void);

#ifdef __cplusplus
}
#endif
