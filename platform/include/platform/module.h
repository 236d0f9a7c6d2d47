// Modules: loading, exports and module file names over the host's dynamic
// loader. Handles are reference counted per module file; a module may export
// DllMain, which sees DLL_PROCESS_ATTACH at the first load and
// DLL_PROCESS_DETACH at the last free.
#pragma once

#include "platform/types.h"

// Windows declares FARPROC as returning INT_PTR; here it returns void so that
// casting it to the real function type raises no -Wcast-function-type
// warning (GCC treats void (*)(void) as matching every function type).
typedef void(WINAPI* FARPROC)(void);

// A module's export ordinals (what a .def file gives on Windows): a module
// that is called by ordinal defines
//   extern "C" const PLAT_EXPORT_ORDINAL PlatExportOrdinals[]
// ended by {0, NULL}; GetProcAddress(h, MAKEINTRESOURCEA(n)) finds them.
typedef struct _PLAT_EXPORT_ORDINAL {
  WORD ordinal;
  const char* name;
} PLAT_EXPORT_ORDINAL;
typedef BOOL(WINAPI* PDLL_MAIN)(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#define LOAD_IGNORE_CODE_AUTHZ_LEVEL 0x00000010
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040
#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR 0x00000100
#define LOAD_LIBRARY_SEARCH_APPLICATION_DIR 0x00000200
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000

// Bare names are searched in: the modules already loaded (by file name),
// the registered application/driver folder (if any), the platform's own
// system modules, C:\Windows\System32, C:\Windows. A name with a folder part
// is mapped under the platform root and not searched. A name without an
// extension gets ".DLL". The modules a module itself links against are
// found by the host's loader, so LOAD_WITH_ALTERED_SEARCH_PATH and the
// LOAD_LIBRARY_SEARCH_* flags change nothing. A file that is no module
// fails with ERROR_BAD_EXE_FORMAT.
PLATAPI HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName);
PLATAPI HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
PLATAPI HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
PLATAPI HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
// The activation-context-aware form; there are no manifests here, so it is
// LoadLibraryW.
PLATAPI HMODULE WINAPI IsolationAwareLoadLibraryW(LPCWSTR lpLibFileName);
// lpProcName may be an ordinal (MAKEINTRESOURCEA): a module file's own
// PlatExportOrdinals list, or a system module's exports counted from 1 in
// the order declared; an unknown one fails with ERROR_PROC_NOT_FOUND.
PLATAPI FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
PLATAPI BOOL WINAPI FreeLibrary(HMODULE hLibModule);
// NULL answers the process's own module.
PLATAPI HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName);
PLATAPI HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
// The module's Windows path. Truncates to nSize-1 characters plus NUL and
// sets ERROR_INSUFFICIENT_BUFFER, returning nSize, as Windows does.
PLATAPI DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
PLATAPI DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
PLATAPI BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule);

// A value above 32 is a valid instance handle (the 16-bit convention some
// callers still test).
#define HINSTANCE_ERROR 32
