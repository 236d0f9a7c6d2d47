// Base Windows types with their Windows widths on an LP64 host.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(PLATFORM_BUILD)
// Default visibility keeps these symbols exported even if the library is built with hidden
// visibility, and C linkage keeps each name unmangled, so it can be found by its plain Windows
// name.
#define PLATAPI extern "C" __attribute__((visibility("default")))
#else
#define PLATAPI extern "C"
#endif
#if defined(PLATFORM_BUILD)
#define PLATAPI_CPP __attribute__((visibility("default")))
#else
#define PLATAPI_CPP
#endif
// Exports of the package's own DLLs.
#define DLLEXPORT extern "C" __attribute__((visibility("default")))

#define WINAPI
#define APIENTRY
#define CALLBACK
#define WINAPIV
#define CONST const
#define VOID void
#define IN
#define OUT
#define OPTIONAL

// A 4-byte integer, not C++ bool: any nonzero value means true, so comparing a result with TRUE
// misses values other than 1.
typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
// Fixed at 32 bits because long has 64 on an LP64 host and would widen the structures built from
// it.
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef char CHAR;
typedef unsigned char UCHAR;
// char16_t, since wchar_t usually has 4 bytes on an LP64 host; L"" literals therefore do not fit
// and u"" ones do.
typedef char16_t WCHAR;
typedef float FLOAT;
// 64-bit integers sit on 8-byte boundaries inside structures on 32-bit
// Windows too, where the i386 ABI would give them 4.
typedef int64_t LONGLONG __attribute__((aligned(8)));
typedef uint64_t ULONGLONG __attribute__((aligned(8)));
typedef uint64_t DWORD64 __attribute__((aligned(8)));
typedef int32_t INT32;
typedef uint32_t UINT32;
typedef int64_t INT64 __attribute__((aligned(8)));
typedef uint64_t UINT64 __attribute__((aligned(8)));
typedef int32_t HRESULT;
typedef WORD LANGID;
typedef DWORD LCID;
typedef DWORD LCTYPE;
typedef WORD ATOM;
typedef BYTE BOOLEAN;

typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;

// A figure of a layout that holds pointer-sized members: its value on 32-bit
// Windows and on 64-bit Windows.
constexpr size_t PlatLayout(size_t x86, size_t x64) {
  // PlatLayout(20, 40) gives 20 in a 32-bit build and 40 in a 64-bit one. Being constexpr, it can
  // stand inside the static_asserts that pin structure layouts.
  return sizeof(void*) == 4 ? x86 : x64;
}
typedef intptr_t SSIZE_T;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BOOL* PBOOL;
typedef BOOL* LPBOOL;
typedef BYTE* PBYTE;
typedef BYTE* LPBYTE;
typedef WORD* PWORD;
typedef WORD* LPWORD;
typedef DWORD* PDWORD;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef LONG* LPLONG;
typedef ULONG* PULONG;
typedef INT* PINT;
typedef INT* LPINT;
typedef UINT* PUINT;
typedef SHORT* PSHORT;
typedef FLOAT* PFLOAT;
typedef SIZE_T* PSIZE_T;
typedef ULONG_PTR* PULONG_PTR;
typedef CHAR* PSTR;
typedef CHAR* LPSTR;
typedef const CHAR* PCSTR;
typedef const CHAR* LPCSTR;
typedef WCHAR* PWSTR;
typedef WCHAR* LPWSTR;
typedef WCHAR* PWCHAR;
typedef const WCHAR* PCWSTR;
typedef const WCHAR* LPCWSTR;
typedef WCHAR* LPTSTR;
typedef const WCHAR* LPCTSTR;
typedef WCHAR TCHAR;

// The prefix is pasted onto the argument before macros in it are expanded, so s must be a literal:
// TEXT("a") gives u"a", but TEXT(NAME) gives the identifier uNAME.
#define TEXT(s) u##s
#define _T(s) u##s

typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef HANDLE* LPHANDLE;
// A separate dummy structure per handle makes each a distinct pointer type, so passing an HPEN
// where an HBRUSH is expected fails to compile. Handles typedef'd from HANDLE are void pointers
// and lack that check.
#define DECLARE_HANDLE(name) \
  struct name##__ { int unused; }; \
  typedef struct name##__* name
DECLARE_HANDLE(HKEY);
DECLARE_HANDLE(HINSTANCE);
DECLARE_HANDLE(HRSRC);
DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HBITMAP);
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HPEN);
DECLARE_HANDLE(HFONT);
DECLARE_HANDLE(HICON);
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HPALETTE);
DECLARE_HANDLE(HRGN);
DECLARE_HANDLE(HUMPD);
typedef HKEY* PHKEY;
typedef HINSTANCE HMODULE;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef HANDLE HGDIOBJ;
typedef HICON HCURSOR;
typedef HANDLE HPROFILE;
typedef HANDLE HTRANSFORM;
typedef HANDLE HCOLORSPACE;
typedef HANDLE HPROPSHEETPAGE;

// Going through LONG_PTR sign-extends -1 to the full pointer width. The result is not null, so a
// null test does not catch it.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#define MAX_PATH 260

// LOWORD(0x12345678) is 0x5678 and HIWORD of it 0x1234. Both results are unsigned, so a packed
// negative coordinate must be cast to SHORT to get its sign back.
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
#define MAKEWORD(a, b) ((WORD)(((BYTE)(((DWORD_PTR)(a)) & 0xff)) | ((WORD)((BYTE)(((DWORD_PTR)(b)) & 0xff))) << 8))
#define MAKELONG(a, b) ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))
// The sublanguage sits above the 10 bits of the primary language: MAKELANGID(0x09, 0x01) is
// 0x0409, which PRIMARYLANGID and SUBLANGID split back into 0x09 and 1.
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define PRIMARYLANGID(lgid) ((WORD)(lgid) & 0x3ff)
#define SUBLANGID(lgid) ((WORD)(lgid) >> 10)
#define MAKELCID(lgid, srtid) ((DWORD)((((DWORD)((WORD)(srtid))) << 16) | ((DWORD)((WORD)(lgid)))))
#define LANGIDFROMLCID(lcid) ((WORD)(lcid))
// The number itself becomes the pointer value, so the result must not be dereferenced.
// IS_INTRESOURCE recognises it by the zero bits above the low 16, a test that NULL passes too.
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEW
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
#define UNREFERENCED_PARAMETER(p) (void)(p)

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
// The constant is positive as a 64-bit long; the cast to 32 bits makes it negative, which is what
// FAILED tests.
#define E_FAIL ((HRESULT)0x80004005L)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

typedef struct _FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;

typedef struct _SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;

// On a little-endian host the low half comes first in memory: a QuadPart of 0x100000002 reads as
// LowPart 2 and HighPart 1.
typedef union _LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  };
  LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

typedef struct _GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
} GUID;

static_assert(sizeof(BOOL) == 4 && sizeof(LONG) == 4 && sizeof(DWORD) == 4 && sizeof(ULONG) == 4);
static_assert(sizeof(WCHAR) == 2 && sizeof(HANDLE) == sizeof(void*) && sizeof(LPARAM) == sizeof(void*));
static_assert(sizeof(FILETIME) == 8 && sizeof(SYSTEMTIME) == 16 && sizeof(LARGE_INTEGER) == 8);
