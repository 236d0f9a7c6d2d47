// Facts about the simulated machine: folders, version, user, locale, clock,
// process and environment. Everything is configurable per test through
// internal/kernel_hooks.h; the defaults are Windows 10.0.19045, en-US,
// code pages 1252/437, user "User" with profile C:\Users\User.
#pragma once

#include "platform/structs.h"
#include "platform/types.h"

// ---- Folders -------------------------------------------------------------------
// Characters copied without the terminator, or the size needed (with the
// terminator) when uSize is too small.
PLATAPI UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize);
PLATAPI UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);
PLATAPI UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize);
PLATAPI UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize);
PLATAPI UINT WINAPI GetSystemWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize);

#define CSIDL_DESKTOP 0x0000
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYDOCUMENTS CSIDL_PERSONAL
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_PROFILE 0x0028
#define CSIDL_COMMON_DOCUMENTS 0x002e
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_DONT_VERIFY 0x4000
#define CSIDL_FLAG_MASK 0xFF00
#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

// pszPath receives at most MAX_PATH characters. A known folder that does not
// exist gives E_FAIL (W) / S_FALSE (A) unless CSIDL_FLAG_CREATE creates it;
// an unknown CSIDL gives E_INVALIDARG.
PLATAPI HRESULT WINAPI SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath);
PLATAPI HRESULT WINAPI SHGetFolderPathA(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPSTR pszPath);
PLATAPI BOOL WINAPI SHGetSpecialFolderPathW(HWND hwnd, LPWSTR pszPath, int csidl, BOOL fCreate);
// The folder holding every profile ("C:\Users") and the current user's
// profile; any non-NULL token stands for the current user. Size protocol as
// GetUserNameW (*lpcchSize with the terminator).
PLATAPI BOOL WINAPI GetProfilesDirectoryW(LPWSTR lpProfileDir, LPDWORD lpcchSize);
PLATAPI BOOL WINAPI GetUserProfileDirectoryW(HANDLE hToken, LPWSTR lpProfileDir, LPDWORD lpcchSize);

// ---- Version -------------------------------------------------------------------
// The caller sets dwOSVersionInfoSize to the size of the record it passes
// (plain or EX); anything else fails with ERROR_INSUFFICIENT_BUFFER.
PLATAPI BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW lpVersionInformation);
PLATAPI BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation);
// Low byte major, next byte minor, high word build (bit 31 clear on NT).
PLATAPI DWORD WINAPI GetVersion(void);

#define VER_MINORVERSION 0x0000001
#define VER_MAJORVERSION 0x0000002
#define VER_BUILDNUMBER 0x0000004
#define VER_PLATFORMID 0x0000008
#define VER_SERVICEPACKMINOR 0x0000010
#define VER_SERVICEPACKMAJOR 0x0000020
#define VER_SUITENAME 0x0000040
#define VER_PRODUCT_TYPE 0x0000080
#define VER_EQUAL 1
#define VER_GREATER 2
#define VER_GREATER_EQUAL 3
#define VER_LESS 4
#define VER_LESS_EQUAL 5
#define VER_AND 6
#define VER_OR 7
#define ERROR_OLD_WIN_VERSION 1150L
PLATAPI ULONGLONG WINAPI VerSetConditionMask(ULONGLONG ConditionMask, DWORD TypeMask, BYTE Condition);
// FALSE with ERROR_OLD_WIN_VERSION when the machine does not match.
PLATAPI BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW lpVersionInformation, DWORD dwTypeMask,
                                       ULONGLONG dwlConditionMask);

// ---- User and machine ----------------------------------------------------------
// *pcbBuffer in characters with the terminator, on success and when the
// buffer is short (ERROR_INSUFFICIENT_BUFFER).
PLATAPI BOOL WINAPI GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer);
PLATAPI BOOL WINAPI GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer);
#define MAX_COMPUTERNAME_LENGTH 15
#define UNLEN 256
// *nSize without the terminator on success; with it and ERROR_BUFFER_OVERFLOW
// when short.
PLATAPI BOOL WINAPI GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize);
PLATAPI BOOL WINAPI GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize);

// ---- Locale --------------------------------------------------------------------
#define LANG_NEUTRAL 0x00
#define LANG_INVARIANT 0x7f
#define LANG_BULGARIAN 0x02
#define LANG_CHINESE 0x04
#define LANG_CZECH 0x05
#define LANG_DANISH 0x06
#define LANG_GERMAN 0x07
#define LANG_GREEK 0x08
#define LANG_ENGLISH 0x09
#define LANG_SPANISH 0x0a
#define LANG_FINNISH 0x0b
#define LANG_FRENCH 0x0c
#define LANG_HEBREW 0x0d
#define LANG_HUNGARIAN 0x0e
#define LANG_ITALIAN 0x10
#define LANG_JAPANESE 0x11
#define LANG_KOREAN 0x12
#define LANG_DUTCH 0x13
#define LANG_NORWEGIAN 0x14
#define LANG_POLISH 0x15
#define LANG_PORTUGUESE 0x16
#define LANG_RUSSIAN 0x19
#define LANG_SWEDISH 0x1d
#define LANG_TURKISH 0x1f
#define LANG_UKRAINIAN 0x22
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_SYS_DEFAULT 0x02
#define SUBLANG_ENGLISH_US 0x01
#define SUBLANG_ENGLISH_UK 0x02
#define SUBLANG_FRENCH_CANADIAN 0x03
#define SUBLANG_CHINESE_TRADITIONAL 0x01
#define SUBLANG_CHINESE_SIMPLIFIED 0x02
#define SUBLANG_PORTUGUESE_BRAZILIAN 0x01
#define SUBLANG_PORTUGUESE 0x02
#define SORT_DEFAULT 0x0
#define LANG_SYSTEM_DEFAULT (MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT))
#define LANG_USER_DEFAULT (MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT))
#define LOCALE_SYSTEM_DEFAULT (MAKELCID(LANG_SYSTEM_DEFAULT, SORT_DEFAULT))
#define LOCALE_USER_DEFAULT (MAKELCID(LANG_USER_DEFAULT, SORT_DEFAULT))
#define LOCALE_NEUTRAL 0x0000
#define LOCALE_INVARIANT 0x007f

#define LOCALE_NOUSEROVERRIDE 0x80000000
#define LOCALE_USE_CP_ACP 0x40000000
#define LOCALE_RETURN_NUMBER 0x20000000
#define LOCALE_ILANGUAGE 0x00000001
#define LOCALE_SLANGUAGE 0x00000002
#define LOCALE_SENGLANGUAGE 0x00001001
#define LOCALE_SENGLISHLANGUAGENAME 0x00001001
#define LOCALE_SABBREVLANGNAME 0x00000003
#define LOCALE_SNATIVELANGNAME 0x00000004
#define LOCALE_ICOUNTRY 0x00000005
#define LOCALE_SCOUNTRY 0x00000006
#define LOCALE_SENGCOUNTRY 0x00001002
#define LOCALE_SENGLISHCOUNTRYNAME 0x00001002
#define LOCALE_SABBREVCTRYNAME 0x00000007
#define LOCALE_IDEFAULTLANGUAGE 0x00000009
#define LOCALE_IDEFAULTCOUNTRY 0x0000000A
#define LOCALE_IDEFAULTCODEPAGE 0x0000000B
#define LOCALE_IDEFAULTANSICODEPAGE 0x00001004
#define LOCALE_SLIST 0x0000000C
#define LOCALE_IMEASURE 0x0000000D
#define LOCALE_SDECIMAL 0x0000000E
#define LOCALE_STHOUSAND 0x0000000F
#define LOCALE_SISO639LANGNAME 0x00000059
#define LOCALE_SISO3166CTRYNAME 0x0000005A
#define LOCALE_SNAME 0x0000005c
#define LOCALE_IPAPERSIZE 0x0000100A

PLATAPI LCID WINAPI GetUserDefaultLCID(void);
PLATAPI LCID WINAPI GetSystemDefaultLCID(void);
PLATAPI LANGID WINAPI GetUserDefaultLangID(void);
PLATAPI LANGID WINAPI GetSystemDefaultLangID(void);
PLATAPI LANGID WINAPI GetUserDefaultUILanguage(void);
PLATAPI LANGID WINAPI GetSystemDefaultUILanguage(void);
// Per thread; a new thread starts with the user default LCID.
PLATAPI LCID WINAPI GetThreadLocale(void);
PLATAPI BOOL WINAPI SetThreadLocale(LCID Locale);
PLATAPI BOOL WINAPI IsValidLocale(LCID Locale, DWORD dwFlags);
#define LCID_INSTALLED 0x00000001
#define LCID_SUPPORTED 0x00000002
// Characters written with the terminator; cchData 0 asks for the size. Known
// locales: 0x0402 0x0404 0x0405 0x0406 0x0407 0x0408 0x0409 0x040A 0x040B 0x040C
// 0x040D 0x040E 0x0410 0x0411 0x0412 0x0413 0x0414 0x0415 0x0419 0x041D
// 0x041F 0x0422 0x0804 0x0809 0x0816 0x0C0A 0x0C0C 0x0416 (and
// LOCALE_USER_DEFAULT / LOCALE_SYSTEM_DEFAULT); others fail with
// ERROR_INVALID_PARAMETER. Names come in English (LOCALE_SNATIVELANGNAME
// and LOCALE_SCOUNTRY too).
PLATAPI int WINAPI GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData);
PLATAPI int WINAPI GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData);

// ---- Clock and time ----------------------------------------------------------
PLATAPI DWORD WINAPI GetTickCount(void);
PLATAPI ULONGLONG WINAPI GetTickCount64(void);
PLATAPI void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime);
PLATAPI void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime);
PLATAPI void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
PLATAPI BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
PLATAPI BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
PLATAPI BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
PLATAPI BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime);
// -1, 0 or 1.
PLATAPI LONG WINAPI CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2);
PLATAPI BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
PLATAPI BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);
PLATAPI void WINAPI Sleep(DWORD dwMilliseconds);

// ---- Arithmetic ----------------------------------------------------------------
// a * b / c in 64 bits, rounded to the nearest integer (halves away from
// zero); -1 when c is 0 or the result does not fit in an int.
PLATAPI int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator);

// ---- Process -------------------------------------------------------------------
PLATAPI DWORD WINAPI GetCurrentProcessId(void);
// Small per-thread ids of this platform, the same one CreateThread reports.
PLATAPI DWORD WINAPI GetCurrentThreadId(void);
PLATAPI HANDLE WINAPI GetCurrentProcess(void);  // pseudo handle (HANDLE)-1
PLATAPI HANDLE WINAPI GetCurrentThread(void);   // pseudo handle (HANDLE)-2

// ---- Environment -------------------------------------------------------------
// The simulated machine's own block: SystemRoot, windir, SystemDrive,
// USERPROFILE, USERNAME, COMPUTERNAME, APPDATA, LOCALAPPDATA, ProgramData,
// ALLUSERSPROFILE, TEMP, TMP, plus whatever SetEnvironmentVariable adds. The
// host's own environment is never visible. Names match without regard to
// case. Result: characters without the terminator, or the size needed with
// it; 0 with ERROR_ENVVAR_NOT_FOUND when unset.
PLATAPI DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize);
PLATAPI DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize);
// A NULL value removes the variable.
PLATAPI BOOL WINAPI SetEnvironmentVariableW(LPCWSTR lpName, LPCWSTR lpValue);
// %NAME% of a set variable is replaced, others stay as they are. Returns the
// characters needed with the terminator (also when they did not fit).
PLATAPI DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize);
PLATAPI DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize);

// The process's error mode (SEM_*): kept and returned, nothing else.
#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOGPFAULTERRORBOX 0x0002
#define SEM_NOOPENFILEERRORBOX 0x8000
PLATAPI UINT WINAPI SetErrorMode(UINT uMode);
PLATAPI UINT WINAPI GetErrorMode(void);
