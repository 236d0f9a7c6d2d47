// Test hooks and configuration of the loader, resources, registry and
// spooler. Used by the test support and the tools, never by product code.
#pragma once

#include "platform/module.h"
#include "platform/types.h"

// One export of a platform-provided system module.
typedef struct _PLAT_EXPORT {
  const char* name;
  FARPROC proc;
} PLAT_EXPORT;

// ---- modules ----
// Forgets every hook below (absent modules and exports, counters, system
// modules declared by tests, search folder, process image path).
PLATAPI void PlatLoaderResetHooks(void);
// Successful LoadLibrary*/FreeLibrary calls for a module file name (any
// case, no folder), or for all modules when name is NULL.
PLATAPI DWORD PlatLoaderLoadCount(LPCWSTR fileName);
PLATAPI DWORD PlatLoaderFreeCount(LPCWSTR fileName);
// Current reference count of a module handle (0 for none/unloaded).
PLATAPI DWORD PlatLoaderRefCount(HMODULE hModule);
// Loads of this file name fail with ERROR_MOD_NOT_FOUND while absent.
PLATAPI void PlatLoaderSetModuleAbsent(LPCWSTR fileName, BOOL absent);
// GetProcAddress of this export in this module fails with
// ERROR_PROC_NOT_FOUND while absent.
PLATAPI void PlatLoaderSetExportAbsent(LPCWSTR fileName, LPCSTR exportName, BOOL absent);
// The application/driver folder searched first for bare names (Windows
// path; NULL clears it).
PLATAPI void PlatLoaderSetSearchFolder(LPCWSTR winFolder);
// The process image (GetModuleFileName(NULL)); default
// "C:\Windows\System32\spoolsv.exe".
PLATAPI void PlatLoaderSetProcessImagePath(LPCWSTR winPath);
// Declares a system module provided by the platform ("uxtheme.dll") with the
// given exports (copied). System modules are absent until declared; a
// second declaration replaces the exports. Loading one by bare name or by a
// path in C:\Windows\System32 gives a reference-counted handle without any
// file.
PLATAPI void PlatLoaderDeclareSystemModule(LPCWSTR fileName, const PLAT_EXPORT* exports, DWORD count);
PLATAPI void PlatLoaderRemoveSystemModule(LPCWSTR fileName);

// ---- registry ----
// The user whose hive HKEY_CURRENT_USER opens (HKEY_USERS\<name>); NULL
// goes back to the default: the current user name, else "User".
PLATAPI void PlatRegistrySetCurrentUser(LPCWSTR userName);
// Makes the next writes fail: every Reg* call that would change this hive
// path ("HKLM\Software\X", any case, prefix match) returns the error.
PLATAPI void PlatRegistryFailWrites(LPCWSTR keyPathPrefix, LONG error);
PLATAPI void PlatRegistryResetHooks(void);
// TRUE when the key exists and was created with REG_OPTION_VOLATILE.
PLATAPI BOOL PlatRegistryIsKeyVolatile(HKEY hKey, LPCWSTR lpSubKey);

// ---- spooler ----
PLATAPI void PlatSpoolerResetHooks(void);
// Printer data of this value name (any key, any printer) fails with the
// error on reads and writes.
PLATAPI void PlatSpoolerFailValue(LPCWSTR valueName, DWORD error);
// The named spooler call ("OpenPrinterW", "GetPrinterW",
// "GetPrinterDriverW", "GetPrinterDataW", "SetPrinterDataW", ...) fails with
// the error: FALSE/NULL with SetLastError for BOOL/handle calls, the error as
// result for the printer-data calls.
PLATAPI void PlatSpoolerFailCall(LPCSTR apiName, DWORD error);
// OpenPrinter of this printer asking for any access bit in deniedAccess
// fails with ERROR_ACCESS_DENIED (0 lifts it).
PLATAPI void PlatSpoolerDenyAccess(LPCWSTR printerName, DWORD deniedAccess);
