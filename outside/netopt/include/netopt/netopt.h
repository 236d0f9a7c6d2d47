// The network option library stand-in VRDCWNXT.DLL: knows which printers sit
// on network ports and their addresses, and asks a printer for option items,
// leaving the answer as "Value" under
//   SOFTWARE\Corvane\Zeb Tolbrix\Printers\<address>
// (HKEY_CURRENT_USER from Windows 6 on, HKEY_LOCAL_MACHINE before). Tests
// script it through the NetOpt* exports, bound by name from the loaded
// module so they reach the instance its callers load; an export can be
// hidden with PlatLoaderSetExportAbsent.
#pragma once

#include "platform/windows.h"

#define NETOPT_DLL u"VRDCWNXT.DLL"

#ifdef __cplusplus
extern "C" {
#endif

// The library's own exports.
// TRUE when the port is one of the network ports it serves.
typedef BOOL(WINAPI* PFN_IsValidPort)(LPCSTR pPortName);
// Non-zero when the printer's port is a network port: its address text in
// pBuffer (cut to cbBuffer with its NUL).
typedef BOOL(WINAPI* PFN_GetIPAddress)(LPCSTR pPrinterName, LPSTR pBuffer, DWORD cbBuffer);
// 1 when the items were read and the answer stored.
typedef int(WINAPI* PFN_ReadPrinterOptionItemFlag32)(LPCSTR pPrinterName, DWORD dwReserved1,
                                                     DWORD dwReserved2, DWORD dwReserved3, DWORD dwItemFlags,
                                                     LPCSTR pItemList);

// One call as the library saw it.
typedef struct _NETOPT_CALL {
  char szCall[32];      // "IsValidPort", "GetIPAddress", "ReadPrinterOptionItemFlag32"
  char szName[256];     // the printer or port name handed in
  DWORD dwItemFlags;    // ReadPrinterOptionItemFlag32's item flags
  char szItemList[32];  // and its item list name
  int iResult;
} NETOPT_CALL;

// ---- scripting ----
// The printer's address (NULL: the printer is not on a network port).
typedef void(WINAPI* PFN_NetOptSetAddress)(LPCSTR pPrinterName, LPCSTR pAddress);
// A port IsValidPort accepts (or no longer does).
typedef void(WINAPI* PFN_NetOptSetValidPort)(LPCSTR pPortName, BOOL bValid);
// What ReadPrinterOptionItemFlag32 does for an address: returns iResult and,
// when pValue is not NULL, stores cbValue bytes of it as "Value" (REG_SZ
// with its NUL when cbValue is (DWORD)-1).
typedef void(WINAPI* PFN_NetOptSetAnswer)(LPCSTR pAddress, int iResult, LPCSTR pValue, DWORD cbValue);
// The calls so far: returns their count and copies at most cMax.
typedef DWORD(WINAPI* PFN_NetOptCalls)(NETOPT_CALL* pCalls, DWORD cMax);
// Forgets addresses, ports, answers and calls.
typedef void(WINAPI* PFN_NetOptReset)(void);

#ifdef __cplusplus
}
#endif
