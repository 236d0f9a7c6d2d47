// UTF-16 text: lengths, copies, compares, number formatting and parsing,
// and conversion to and from 8-bit code pages.
//
// Code pages: 1252 (Western), 437 and 850 (OEM), 932 (Shift-JIS, the full
// double-byte table), 65001 (UTF-8) and 20127 (US-ASCII); others fail with
// ERROR_INVALID_PARAMETER. There is no best-fit mapping: a character the code
// page lacks becomes the default character and sets *lpUsedDefaultChar.
// Bytes that form no character become U+30FB in 932, U+FFFD in UTF-8, or
// fail with ERROR_NO_UNICODE_TRANSLATION under MB_ERR_INVALID_CHARS.
//
// The CRT-style names below (wcslen, _wcsicmp, ...) are C++ overloads over
// WCHAR (char16_t); they do not touch the host's wchar_t functions.
// Case-insensitive compares fold a..z only, like the system's ordinal ones.
#pragma once

#include <cerrno>
#include <cstdarg>

#include "platform/types.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_SYMBOL 42
#define CP_UTF7 65000
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_COMPOSITECHECK 0x00000200
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_NO_BEST_FIT_CHARS 0x00000400

// ---- lstr* -------------------------------------------------------------------
PLATAPI int WINAPI lstrlenW(LPCWSTR lpString);
PLATAPI int WINAPI lstrlenA(LPCSTR lpString);
PLATAPI LPWSTR WINAPI lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2);
PLATAPI LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2);
// Copies at most iMaxLength-1 characters and always terminates.
PLATAPI LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength);
PLATAPI LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength);
PLATAPI LPWSTR WINAPI lstrcatW(LPWSTR lpString1, LPCWSTR lpString2);
PLATAPI LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2);
// Word order: letters compare without case first; on a tie lower case sorts
// before upper case ("apple" < "Banana", "a" < "A"). Results -1, 0, 1.
PLATAPI int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2);
PLATAPI int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2);
PLATAPI int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2);
PLATAPI int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2);

// ---- Code pages ----------------------------------------------------------------
PLATAPI UINT WINAPI GetACP(void);
PLATAPI UINT WINAPI GetOEMCP(void);
PLATAPI BOOL WINAPI IsValidCodePage(UINT CodePage);
PLATAPI BOOL WINAPI IsDBCSLeadByte(BYTE TestChar);
PLATAPI BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar);
// cbMultiByte / cchWideChar of -1 means "up to and including the terminator";
// a zero output size asks for the size needed.
PLATAPI int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                       LPWSTR lpWideCharStr, int cchWideChar);
PLATAPI int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                       LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                       LPBOOL lpUsedDefaultChar);

// ---- Case --------------------------------------------------------------------
// A pointer whose high bits are zero is a single character, as on Windows.
PLATAPI LPWSTR WINAPI CharUpperW(LPWSTR lpsz);
PLATAPI LPWSTR WINAPI CharLowerW(LPWSTR lpsz);
PLATAPI LPSTR WINAPI CharUpperA(LPSTR lpsz);
PLATAPI LPSTR WINAPI CharLowerA(LPSTR lpsz);
PLATAPI DWORD WINAPI CharUpperBuffW(LPWSTR lpsz, DWORD cchLength);
PLATAPI DWORD WINAPI CharLowerBuffW(LPWSTR lpsz, DWORD cchLength);
PLATAPI LPWSTR WINAPI CharNextW(LPCWSTR lpsz);
PLATAPI LPSTR WINAPI CharNextA(LPCSTR lpsz);
PLATAPI LPSTR WINAPI CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent);
PLATAPI BOOL WINAPI IsCharAlphaW(WCHAR ch);
PLATAPI BOOL WINAPI IsCharAlphaNumericW(WCHAR ch);

// ---- Formatting --------------------------------------------------------------
// wsprintf-style formatting over WCHAR. Conversions: %d %i %u %x %X %c %s %p
// %%, with flags '-' '0' '#', a width, a precision (.n: digits for numbers,
// characters for strings), and the size prefixes h, l, w, ll, I64, I32. In the
// W forms %s/%ls/%ws/%S take a WCHAR string and %hs an 8-bit one (the A forms
// the other way round; %ls and %ws are WCHAR in both). An unknown conversion
// and everything after it are copied as they stand, taking no argument. The output never exceeds the given size
// (wsprintfW assumes 1024 characters, as the system does) and is always terminated. Returns the characters
// written without the terminator; wnsprintf returns -1 when the text had to be cut (the buffer then holds the
// cut, terminated text). 'l' means 32 bits, as LONG/DWORD are; use ll or I64 for 64-bit values.
PLATAPI int WINAPIV wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...);
PLATAPI int WINAPI wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist);
PLATAPI int WINAPIV wnsprintfW(LPWSTR lpOut, int cchLimitIn, LPCWSTR lpFmt, ...);
PLATAPI int WINAPI wvnsprintfW(LPWSTR lpOut, int cchLimitIn, LPCWSTR lpFmt, va_list arglist);
PLATAPI int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...);
PLATAPI int WINAPIV wnsprintfA(LPSTR lpOut, int cchLimitIn, LPCSTR lpFmt, ...);
PLATAPI int WINAPI wvnsprintfA(LPSTR lpOut, int cchLimitIn, LPCSTR lpFmt, va_list arglist);

// ---- CRT names over WCHAR (C++ overloads) -----------------------------------
#ifndef _TRUNCATE
#define _TRUNCATE ((size_t)-1)
#endif
typedef int errno_t;
#define STRUNCATE 80

PLATAPI_CPP size_t wcslen(const WCHAR* s);
PLATAPI_CPP size_t wcsnlen(const WCHAR* s, size_t maxCount);
PLATAPI_CPP int wcscmp(const WCHAR* a, const WCHAR* b);
PLATAPI_CPP int wcsncmp(const WCHAR* a, const WCHAR* b, size_t n);
PLATAPI_CPP int _wcsicmp(const WCHAR* a, const WCHAR* b);
PLATAPI_CPP int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t n);
PLATAPI_CPP const WCHAR* wcschr(const WCHAR* s, WCHAR c);
PLATAPI_CPP WCHAR* wcschr(WCHAR* s, WCHAR c);
PLATAPI_CPP const WCHAR* wcsrchr(const WCHAR* s, WCHAR c);
PLATAPI_CPP WCHAR* wcsrchr(WCHAR* s, WCHAR c);
PLATAPI_CPP const WCHAR* wcsstr(const WCHAR* s, const WCHAR* find);
PLATAPI_CPP WCHAR* wcsstr(WCHAR* s, const WCHAR* find);
// Secure copies: 0 on success; on overflow the destination becomes "" and
// the result is ERANGE (or STRUNCATE with _TRUNCATE); never writes past size.
PLATAPI_CPP errno_t wcscpy_s(WCHAR* dest, size_t destSize, const WCHAR* src);
PLATAPI_CPP errno_t wcsncpy_s(WCHAR* dest, size_t destSize, const WCHAR* src, size_t count);
PLATAPI_CPP errno_t wcscat_s(WCHAR* dest, size_t destSize, const WCHAR* src);
PLATAPI_CPP errno_t wcsncat_s(WCHAR* dest, size_t destSize, const WCHAR* src, size_t count);
template <size_t N>
inline errno_t wcscpy_s(WCHAR (&dest)[N], const WCHAR* src) {
  return wcscpy_s(dest, N, src);
}
template <size_t N>
inline errno_t wcscat_s(WCHAR (&dest)[N], const WCHAR* src) {
  return wcscat_s(dest, N, src);
}
template <size_t N>
inline errno_t wcsncpy_s(WCHAR (&dest)[N], const WCHAR* src, size_t count) {
  return wcsncpy_s(dest, N, src, count);
}
PLATAPI_CPP errno_t strcpy_s(char* dest, size_t destSize, const char* src);
PLATAPI_CPP errno_t strncpy_s(char* dest, size_t destSize, const char* src, size_t count);
PLATAPI_CPP errno_t strcat_s(char* dest, size_t destSize, const char* src);
PLATAPI_CPP int _stricmp(const char* a, const char* b);
PLATAPI_CPP int _strnicmp(const char* a, const char* b, size_t n);

// Parsing: leading blanks, an optional sign, decimal digits; stops at the
// first other character (no overflow trap: the value wraps as a long would).
PLATAPI_CPP int _wtoi(const WCHAR* s);
PLATAPI_CPP long _wtol(const WCHAR* s);
// Number to text in radix 2..36; negative values only in radix 10.
PLATAPI_CPP WCHAR* _itow(int value, WCHAR* buffer, int radix);
PLATAPI_CPP WCHAR* _ltow(long value, WCHAR* buffer, int radix);
PLATAPI_CPP WCHAR* _ultow(unsigned long value, WCHAR* buffer, int radix);
PLATAPI_CPP errno_t _itow_s(int value, WCHAR* buffer, size_t size, int radix);
PLATAPI_CPP errno_t _ultow_s(unsigned long value, WCHAR* buffer, size_t size, int radix);
PLATAPI_CPP WCHAR* _wcsupr(WCHAR* s);
PLATAPI_CPP WCHAR* _wcslwr(WCHAR* s);
PLATAPI_CPP WCHAR* _wcsdup(const WCHAR* s);  // free() it
