// File mappings backed by the paging file, shared between processes by name.
//
// Names (and those of named mutexes) live in one namespace per run of the
// machine: "Global\" and "Local\" prefixes fold into it, and child
// processes inherit the run. An object lives while any process holds a
// handle to it; after the last one closes, the name makes a fresh object.
#pragma once

#include "platform/errors.h"
#include "platform/structs.h"
#include "platform/types.h"

#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define SEC_COMMIT 0x08000000

#define FILE_MAP_COPY 0x0001
#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004
#define FILE_MAP_ALL_ACCESS 0x000F001F

// Only hFile == INVALID_HANDLE_VALUE (paging-file backed, zero-filled) is
// served; a name that exists returns the same object with
// ERROR_ALREADY_EXISTS, a name held by a mutex fails with
// ERROR_INVALID_HANDLE.
PLATAPI HANDLE WINAPI CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes,
                                         DWORD flProtect, DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow,
                                         LPCWSTR lpName);
PLATAPI HANDLE WINAPI CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes,
                                         DWORD flProtect, DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow,
                                         LPCSTR lpName);
PLATAPI HANDLE WINAPI OpenFileMappingW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
PLATAPI HANDLE WINAPI OpenFileMappingA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);

// The view stays valid after its mapping handle closes, until unmapped.
PLATAPI LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                                    DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap);
PLATAPI BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress);
