// Global, local and heap memory.
//
// Movable blocks are real: their handle is not an address (dereferencing one
// faults), GlobalLock hands out the block's current address and counts locks.
// Every GlobalReAlloc / LocalReAlloc / HeapReAlloc moves the block, so a
// pointer kept across a reallocation is stale at once (ASan shows it). Local
// and global memory are one pool, as on Windows NT. A bad or already freed
// handle fails with ERROR_INVALID_HANDLE and never touches memory.
#pragma once

#include <cstring>

#include "platform/types.h"

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED 0x1000
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GMEM_NOTIFY 0x4000
#define GMEM_LOWER GMEM_NOT_BANKED
#define GMEM_VALID_FLAGS 0x7F72
#define GMEM_INVALID_HANDLE 0x8000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
// GlobalFlags result bits.
#define GMEM_DISCARDED 0x4000
#define GMEM_LOCKCOUNT 0x00FF

#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_NOCOMPACT 0x0010
#define LMEM_NODISCARD 0x0020
#define LMEM_ZEROINIT 0x0040
#define LMEM_MODIFY 0x0080
#define LMEM_DISCARDABLE 0x0F00
#define LMEM_VALID_FLAGS 0x0F72
#define LMEM_INVALID_HANDLE 0x8000
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define NONZEROLHND (LMEM_MOVEABLE)
#define NONZEROLPTR (LMEM_FIXED)
#define LMEM_DISCARDED 0x4000
#define LMEM_LOCKCOUNT 0x00FF

#define HEAP_NO_SERIALIZE 0x00000001
#define HEAP_GROWABLE 0x00000002
#define HEAP_GENERATE_EXCEPTIONS 0x00000004
#define HEAP_ZERO_MEMORY 0x00000008
#define HEAP_REALLOC_IN_PLACE_ONLY 0x00000010

PLATAPI HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
// Always moves the block; a fixed block gets a new handle (= its address),
// a movable one keeps its handle and lock count.
PLATAPI HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
PLATAPI LPVOID WINAPI GlobalLock(HGLOBAL hMem);
// TRUE while the block stays locked; FALSE with NO_ERROR when the count
// reaches 0, FALSE with ERROR_NOT_LOCKED when it was not locked.
PLATAPI BOOL WINAPI GlobalUnlock(HGLOBAL hMem);
// NULL on success, hMem on failure.
PLATAPI HGLOBAL WINAPI GlobalFree(HGLOBAL hMem);
PLATAPI SIZE_T WINAPI GlobalSize(HGLOBAL hMem);
// The handle of the block that starts at pMem.
PLATAPI HGLOBAL WINAPI GlobalHandle(LPCVOID pMem);
// Lock count in the low byte; GMEM_INVALID_HANDLE for a bad handle.
PLATAPI UINT WINAPI GlobalFlags(HGLOBAL hMem);

PLATAPI HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes);
PLATAPI HLOCAL WINAPI LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags);
PLATAPI LPVOID WINAPI LocalLock(HLOCAL hMem);
PLATAPI BOOL WINAPI LocalUnlock(HLOCAL hMem);
PLATAPI HLOCAL WINAPI LocalFree(HLOCAL hMem);
PLATAPI SIZE_T WINAPI LocalSize(HLOCAL hMem);
PLATAPI HLOCAL WINAPI LocalHandle(LPCVOID pMem);
PLATAPI UINT WINAPI LocalFlags(HLOCAL hMem);

PLATAPI HANDLE WINAPI GetProcessHeap(void);
PLATAPI HANDLE WINAPI HeapCreate(DWORD flOptions, SIZE_T dwInitialSize, SIZE_T dwMaximumSize);
// Frees every block still allocated from the heap.
PLATAPI BOOL WINAPI HeapDestroy(HANDLE hHeap);
PLATAPI LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes);
PLATAPI LPVOID WINAPI HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes);
PLATAPI BOOL WINAPI HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem);
// (SIZE_T)-1 for a pointer the heap did not hand out.
PLATAPI SIZE_T WINAPI HeapSize(HANDLE hHeap, DWORD dwFlags, LPCVOID lpMem);

typedef ULONGLONG DWORDLONG;

typedef struct _MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  SIZE_T dwTotalPhys;
  SIZE_T dwAvailPhys;
  SIZE_T dwTotalPageFile;
  SIZE_T dwAvailPageFile;
  SIZE_T dwTotalVirtual;
  SIZE_T dwAvailVirtual;
} MEMORYSTATUS, *LPMEMORYSTATUS;

typedef struct _MEMORYSTATUSEX {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  DWORDLONG ullTotalPhys;
  DWORDLONG ullAvailPhys;
  DWORDLONG ullTotalPageFile;
  DWORDLONG ullAvailPageFile;
  DWORDLONG ullTotalVirtual;
  DWORDLONG ullAvailVirtual;
  DWORDLONG ullAvailExtendedVirtual;
} MEMORYSTATUSEX, *LPMEMORYSTATUSEX;

static_assert(sizeof(MEMORYSTATUS) == PlatLayout(32, 56) && sizeof(MEMORYSTATUSEX) == 64);

// Figures of the simulated machine (configurable, see internal/kernel_hooks.h).
PLATAPI void WINAPI GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer);
PLATAPI BOOL WINAPI GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer);

#define ZeroMemory(dest, len) std::memset((dest), 0, (len))
#define SecureZeroMemory(dest, len) std::memset((dest), 0, (len))
#define FillMemory(dest, len, fill) std::memset((dest), (fill), (len))
#define CopyMemory(dest, src, len) std::memcpy((dest), (src), (len))
#define MoveMemory(dest, src, len) std::memmove((dest), (src), (len))
#define RtlZeroMemory ZeroMemory
#define RtlCopyMemory CopyMemory
#define RtlMoveMemory MoveMemory
#define RtlFillMemory FillMemory
