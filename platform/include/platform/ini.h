// INI profiles with the system's semantics.
//
// Sections and keys match without regard to case (the system's invariant
// upper case, beyond A..Z too); blanks around names and values are trimmed,
// in reads as in writes; a value wholly inside one pair of double (or single)
// quotes comes back without them; ';' starts a comment only at the start of
// a line. Results are cut to size-1 characters and terminated (lists: size-2
// and double-terminated), and then return exactly that. A NULL key lists the
// keys of a section, a NULL section lists the sections. Writing a NULL value
// deletes the key, a NULL key deletes the section. A bare file name lives in
// the Windows directory. Writes that would change the file's structure (a
// line break anywhere, '=' in a key or a key starting with '[' or ';', ']'
// in a section name) fail with ERROR_INVALID_PARAMETER and change nothing.
//
// Encoding: a file that starts with the UTF-16LE byte order mark is read as
// UTF-16; any other file as 8-bit text in the process code page (a UTF-8
// byte order mark makes it UTF-8). A file created by a W call is written as
// UTF-16LE with a byte order mark, one created by an A call in the process
// code page; an existing file keeps its encoding. Every write reaches the
// disk before the call returns, and writers in several processes lose none
// of each other's changes. Parsed files are cached by path; one stat (times,
// size, file id) tells an unchanged file, and the bytes are compared only
// when the file changed within the clock tick of the cached read, so a
// change made by another process is seen by the next read.
#pragma once

#include "platform/types.h"

PLATAPI DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                              LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);
PLATAPI DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                              LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
// Leading blanks, an optional '-', decimal digits; no digits gives 0; a
// missing key gives nDefault.
PLATAPI UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault,
                                          LPCWSTR lpFileName);
PLATAPI UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault,
                                          LPCSTR lpFileName);
// All three names NULL only flushes the cache (and returns FALSE, as the
// system does).
PLATAPI BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString,
                                               LPCWSTR lpFileName);
PLATAPI BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                               LPCSTR lpFileName);
// "key=value\0...\0\0" of the section, lines as they stand (comments left out).
PLATAPI DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize,
                                               LPCWSTR lpFileName);
PLATAPI DWORD WINAPI GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize,
                                               LPCSTR lpFileName);
// Replaces the whole section with the given "key=value\0...\0\0" lines.
PLATAPI BOOL WINAPI WritePrivateProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName);
PLATAPI BOOL WINAPI WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName);
PLATAPI DWORD WINAPI GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName);
PLATAPI DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName);

// win.ini in the Windows directory.
PLATAPI DWORD WINAPI GetProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                       LPWSTR lpReturnedString, DWORD nSize);
PLATAPI UINT WINAPI GetProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault);
PLATAPI BOOL WINAPI WriteProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString);
