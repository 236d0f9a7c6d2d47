// lstr* functions, case mapping and the CRT-style string helpers over WCHAR.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/text.h"

namespace {

// Implements Win32 and CRT string calls as thin wrappers over a few shared helpers. Comparisons go
// through CompareNoCase, CompareExact or CompareWord, and the case-blind ones fold only ASCII
// letters with FoldAscii, while the wide case-changing calls use the broader ToUpper and ToLower
// tables. The _s functions end in CopyChecked or AppendChecked, which hold the rules for size,
// truncation and failure. Number formatting goes through UnsignedToText and parsing through
// ParseLong.
template <class C>
C FoldAscii(C c) {
  return (c >= 'A' && c <= 'Z') ? C(c - 'A' + 'a') : c;
}

char16_t ToUpper(char16_t c) {
  if (c >= u'a' && c <= u'z') return char16_t(c - 0x20);
  if (c < 0x80) return c;
  // Latin-1 letters lie 0x20 apart; 0xF7 is the division sign and has no case. 0xFF and 0xB5 have
  // their capitals outside this block and follow separately.
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return char16_t(c - 0x20);
  if (c == 0xFF) return 0x178;
  if (c == 0xB5) return 0x39C;
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs: even upper/odd lower, except 0x139..0x148 and
    // 0x179..0x17E, which pair odd upper/even lower.
    bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // These have no partner in the parity scheme and must be settled before it: 0x149 would
    // otherwise become 0x148, an unrelated letter. Dotless i, 0x131, goes to plain I.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c == 0x131 ? 0x49 : c;
    // Examples of the two pairings: 0x13A gives 0x139 here, and 0x101 gives 0x100 on the next
    // line.
    if (oddUpper) return (c % 2 == 0) ? char16_t(c - 1) : c;
    return (c % 2 == 1) ? char16_t(c - 1) : c;
  }
  // 0x3C2, final sigma, stays as it is, since 0x3A2 is not an assigned letter.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return char16_t(c - 0x20);
  // Accented Greek vowels: 0x3AD to 0x3AF map to 0x388 to 0x38A, but 0x3AC breaks the pattern with
  // 0x386.
  if (c >= 0x3AC && c <= 0x3AF) return c == 0x3AC ? 0x386 : char16_t(c - 0x25);
  if (c >= 0x430 && c <= 0x44F) return char16_t(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return char16_t(c - 0x50);
  if (c >= 0xFF41 && c <= 0xFF5A) return char16_t(c - 0x20);
  return c;
}

char16_t ToLower(char16_t c) {
  if (c >= u'A' && c <= u'Z') return char16_t(c + 0x20);
  if (c < 0x80) return c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char16_t(c + 0x20);
  // Must come before the range test below, whose parity rule would turn 0x178 into 0x179.
  if (c == 0x178) return 0xFF;
  if (c >= 0x100 && c <= 0x17F) {
    bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // Not reversible: 0x130 becomes plain i, which ToUpper turns into plain I.
    if (c == 0x130) return 0x69;
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (oddUpper) return (c % 2 == 1) ? char16_t(c + 1) : c;
    return (c % 2 == 0) ? char16_t(c + 1) : c;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return char16_t(c + 0x20);
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return char16_t(c + 0x25);
  if (c >= 0x410 && c <= 0x42F) return char16_t(c + 0x20);
  if (c >= 0x400 && c <= 0x40F) return char16_t(c + 0x50);
  if (c >= 0xFF21 && c <= 0xFF3A) return char16_t(c + 0x20);
  return c;
}

// The Char* calls accept either a string or one character in the low 16 bits of the pointer. Null
// counts as character 0, so they return null for it without reading memory.
bool IsSingleChar(const void* p) {
  return (reinterpret_cast<uintptr_t>(p) >> 16) == 0;
}

template <class C>
int CompareNoCase(const C* a, const C* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    // Converted to unsigned so that bytes above 0x7F sort after ASCII even where char is signed.
    unsigned x = static_cast<std::make_unsigned_t<C>>(FoldAscii(a[i]));
    unsigned y = static_cast<std::make_unsigned_t<C>>(FoldAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
    // Both strings ended together. This also stops the callers that pass size_t(-1) for no limit.
    if (!x) return 0;
  }
  return 0;
}

template <class C>
int CompareExact(const C* a, const C* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    unsigned x = static_cast<std::make_unsigned_t<C>>(a[i]);
    unsigned y = static_cast<std::make_unsigned_t<C>>(b[i]);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
  return 0;
}

// Word order over letters: case-blind first, then lower before upper.
template <class C>
int CompareWord(const C* a, const C* b) {
  // Null sorts before any string, and two nulls are equal.
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  int r = CompareNoCase(a, b, size_t(-1));
  if (r) return r;
  // The strings now differ at most in ASCII case and have equal length, so testing the end of a
  // suffices. "apple" sorts before "Apple", and both before "banana".
  for (size_t i = 0; a[i]; ++i) {
    if (a[i] != b[i]) {
      bool aLower = a[i] >= 'a' && a[i] <= 'z';
      return aLower ? -1 : 1;
    }
  }
  return 0;
}

template <class C>
size_t Length(const C* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Stops at the first non-digit, so "  -42abc" gives -42 and text without digits gives 0. Overflow
// wraps in unsigned arithmetic and is not reported.
template <class C>
long ParseLong(const C* s) {
  if (!s) return 0;
  while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\v' || *s == '\f') ++s;
  bool neg = false;
  if (*s == '-' || *s == '+') neg = *s++ == '-';
  unsigned long v = 0;
  while (*s >= '0' && *s <= '9') v = v * 10 + unsigned(*s++ - '0');
  return neg ? long(0 - v) : long(v);
}

// The radix must be 2 to 36 and the buffer large enough, as neither is checked here.
template <class C>
C* UnsignedToText(unsigned long long v, bool negative, C* buffer, int radix) {
  // Digits come out lowest first and are then copied in reverse. The longest case, 64 binary
  // digits, fits.
  C tmp[72];
  int n = 0;
  do {
    unsigned d = unsigned(v % unsigned(radix));
    tmp[n++] = C(d < 10 ? '0' + d : 'a' + d - 10);
    v /= unsigned(radix);
  } while (v);
  C* out = buffer;
  if (negative) *out++ = '-';
  while (n) *out++ = tmp[--n];
  *out = 0;
  return buffer;
}

// With size 4 and source "hello", count 3 stores "hel" and returns 0, _TRUNCATE stores "hel" and
// returns STRUNCATE, and an unlimited count empties dest and returns ERANGE.
template <class C>
errno_t CopyChecked(C* dest, size_t size, const C* src, size_t count) {
  if (!dest || size == 0) return EINVAL;
  if (!src) {
    dest[0] = 0;
    return EINVAL;
  }
  size_t n = 0;
  while (n < count && src[n]) ++n;
  if (n >= size) {
    if (count == _TRUNCATE) {
      std::char_traits<C>::copy(dest, src, size - 1);
      dest[size - 1] = 0;
      return STRUNCATE;
    }
    dest[0] = 0;
    return ERANGE;
  }
  std::char_traits<C>::copy(dest, src, n);
  dest[n] = 0;
  return 0;
}

template <class C>
errno_t AppendChecked(C* dest, size_t size, const C* src, size_t count) {
  if (!dest || size == 0) return EINVAL;
  size_t used = 0;
  while (used < size && dest[used]) ++used;
  if (used == size) {
    dest[0] = 0;
    return EINVAL;  // destination not terminated
  }
  errno_t r = CopyChecked(dest + used, size - used, src, count);
  // CopyChecked cleared only the position where the append began, so the old text is dropped here
  // as well. Size 8 with "abc" plus "defgh" needs 9 units and leaves an empty string; a truncated
  // append is kept.
  if (r == ERANGE || r == EINVAL) dest[0] = 0;
  return r;
}

}  // namespace

int WINAPI lstrlenW(LPCWSTR s) {
  return s ? int(Length(s)) : 0;
}
int WINAPI lstrlenA(LPCSTR s) {
  return s ? int(std::strlen(s)) : 0;
}

LPWSTR WINAPI lstrcpyW(LPWSTR d, LPCWSTR s) {
  if (!d || !s) return nullptr;
  size_t i = 0;
  for (; s[i]; ++i) d[i] = s[i];
  d[i] = 0;
  return d;
}
LPSTR WINAPI lstrcpyA(LPSTR d, LPCSTR s) {
  return d && s ? std::strcpy(d, s) : nullptr;
}

LPWSTR WINAPI lstrcpynW(LPWSTR d, LPCWSTR s, int max) {
  if (!d || !s) return nullptr;
  // max counts the terminator, so 4 copies "hel" from "hello". With 0 or less, nothing is written,
  // not even a terminator.
  if (max <= 0) return d;
  int i = 0;
  for (; i < max - 1 && s[i]; ++i) d[i] = s[i];
  d[i] = 0;
  return d;
}
LPSTR WINAPI lstrcpynA(LPSTR d, LPCSTR s, int max) {
  if (!d || !s) return nullptr;
  if (max <= 0) return d;
  int i = 0;
  for (; i < max - 1 && s[i]; ++i) d[i] = s[i];
  d[i] = 0;
  return d;
}

LPWSTR WINAPI lstrcatW(LPWSTR d, LPCWSTR s) {
  if (!d || !s) return nullptr;
  lstrcpyW(d + Length(d), s);
  return d;
}
LPSTR WINAPI lstrcatA(LPSTR d, LPCSTR s) {
  return d && s ? std::strcat(d, s) : nullptr;
}

int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b) {
  return CompareWord(a, b);
}
int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) {
  return CompareWord(a, b);
}
int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  return CompareNoCase(a, b, size_t(-1));
}
int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  return CompareNoCase(a, b, size_t(-1));
}

LPWSTR WINAPI CharUpperW(LPWSTR s) {
  if (IsSingleChar(s))
    return reinterpret_cast<LPWSTR>(uintptr_t(ToUpper(char16_t(reinterpret_cast<uintptr_t>(s)))));
  for (WCHAR* p = s; *p; ++p) *p = ToUpper(*p);
  return s;
}
LPWSTR WINAPI CharLowerW(LPWSTR s) {
  if (IsSingleChar(s))
    return reinterpret_cast<LPWSTR>(uintptr_t(ToLower(char16_t(reinterpret_cast<uintptr_t>(s)))));
  for (WCHAR* p = s; *p; ++p) *p = ToLower(*p);
  return s;
}
LPSTR WINAPI CharUpperA(LPSTR s) {
  if (IsSingleChar(s)) {
    char c = char(reinterpret_cast<uintptr_t>(s));
    // Going through unsigned char keeps a byte such as 0xE9 from being sign-extended in the
    // returned pointer.
    return reinterpret_cast<LPSTR>(
        uintptr_t(static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 0x20 : c)));
  }
  for (char* p = s; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = char(*p - 0x20);
  return s;
}
LPSTR WINAPI CharLowerA(LPSTR s) {
  if (IsSingleChar(s)) {
    char c = char(reinterpret_cast<uintptr_t>(s));
    return reinterpret_cast<LPSTR>(uintptr_t(static_cast<unsigned char>(FoldAscii(c))));
  }
  for (char* p = s; *p; ++p) *p = FoldAscii(*p);
  return s;
}
DWORD WINAPI CharUpperBuffW(LPWSTR s, DWORD n) {
  if (!s) return 0;
  // Works on exactly n units; a zero inside the buffer does not end it.
  for (DWORD i = 0; i < n; ++i) s[i] = ToUpper(s[i]);
  return n;
}
DWORD WINAPI CharLowerBuffW(LPWSTR s, DWORD n) {
  if (!s) return 0;
  for (DWORD i = 0; i < n; ++i) s[i] = ToLower(s[i]);
  return n;
}
LPWSTR WINAPI CharNextW(LPCWSTR s) {
  return const_cast<LPWSTR>(s && *s ? s + 1 : s);
}
LPSTR WINAPI CharNextA(LPCSTR s) {
  if (!s || !*s) return const_cast<LPSTR>(s);
  // A lead byte followed by the terminator counts as one byte, so the step cannot jump past the
  // end of the string.
  if (IsDBCSLeadByte(static_cast<BYTE>(*s)) && s[1]) return const_cast<LPSTR>(s + 2);
  return const_cast<LPSTR>(s + 1);
}
LPSTR WINAPI CharPrevA(LPCSTR start, LPCSTR cur) {
  if (!start || !cur || cur <= start) return const_cast<LPSTR>(start);
  // Walk forward from the start: lead bytes can only be told apart that way.
  LPCSTR p = start, prev = start;
  // When cur points into the middle of a double-byte character, p steps past it and prev is the
  // start of that character.
  while (p < cur) {
    prev = p;
    p = CharNextA(p);
    // CharNextA does not move at the terminator, so without this a cur beyond the end would loop
    // forever.
    if (p == prev) break;
  }
  return const_cast<LPSTR>(prev);
}
BOOL WINAPI IsCharAlphaW(WCHAR c) {
  // A character counts as a letter if either table changes it, or if it lies in the range 0x3040
  // to 0x9FFF, whose scripts have no case.
  return ToUpper(c) != ToLower(c) || (c >= 0x3040 && c <= 0x9FFF) ? TRUE : FALSE;
}
BOOL WINAPI IsCharAlphaNumericW(WCHAR c) {
  return IsCharAlphaW(c) || (c >= u'0' && c <= u'9') ? TRUE : FALSE;
}

size_t wcslen(const WCHAR* s) {
  return Length(s);
}
size_t wcsnlen(const WCHAR* s, size_t max) {
  size_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}
int wcscmp(const WCHAR* a, const WCHAR* b) {
  return CompareExact(a, b, size_t(-1));
}
int wcsncmp(const WCHAR* a, const WCHAR* b, size_t n) {
  return CompareExact(a, b, n);
}
int _wcsicmp(const WCHAR* a, const WCHAR* b) {
  return CompareNoCase(a, b, size_t(-1));
}
int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t n) {
  return CompareNoCase(a, b, n);
}
const WCHAR* wcschr(const WCHAR* s, WCHAR c) {
  for (;; ++s) {
    // Compared before the end test, so searching for 0 returns the terminator.
    if (*s == c) return s;
    if (!*s) return nullptr;
  }
}
WCHAR* wcschr(WCHAR* s, WCHAR c) {
  // The cast selects the const overload; without it the function would call itself.
  return const_cast<WCHAR*>(wcschr(static_cast<const WCHAR*>(s), c));
}
const WCHAR* wcsrchr(const WCHAR* s, WCHAR c) {
  const WCHAR* found = nullptr;
  for (;; ++s) {
    if (*s == c) found = s;
    if (!*s) return found;
  }
}
WCHAR* wcsrchr(WCHAR* s, WCHAR c) {
  return const_cast<WCHAR*>(wcsrchr(static_cast<const WCHAR*>(s), c));
}
const WCHAR* wcsstr(const WCHAR* s, const WCHAR* find) {
  size_t n = Length(find);
  if (!n) return s;
  for (; *s; ++s)
    if (CompareExact(s, find, n) == 0) return s;
  return nullptr;
}
WCHAR* wcsstr(WCHAR* s, const WCHAR* find) {
  return const_cast<WCHAR*>(wcsstr(static_cast<const WCHAR*>(s), find));
}

errno_t wcscpy_s(WCHAR* d, size_t size, const WCHAR* s) {
  // size_t(-2) means no limit on the source yet differs from _TRUNCATE, which is size_t(-1), so
  // text that does not fit is an error rather than cut.
  return CopyChecked(d, size, s, size_t(-2));
}
errno_t wcsncpy_s(WCHAR* d, size_t size, const WCHAR* s, size_t count) {
  return CopyChecked(d, size, s, count);
}
errno_t wcscat_s(WCHAR* d, size_t size, const WCHAR* s) {
  return AppendChecked(d, size, s, size_t(-2));
}
errno_t wcsncat_s(WCHAR* d, size_t size, const WCHAR* s, size_t count) {
  return AppendChecked(d, size, s, count);
}
errno_t strcpy_s(char* d, size_t size, const char* s) {
  return CopyChecked(d, size, s, size_t(-2));
}
errno_t strncpy_s(char* d, size_t size, const char* s, size_t count) {
  return CopyChecked(d, size, s, count);
}
errno_t strcat_s(char* d, size_t size, const char* s) {
  return AppendChecked(d, size, s, size_t(-2));
}
int _stricmp(const char* a, const char* b) {
  return CompareNoCase(a, b, size_t(-1));
}
int _strnicmp(const char* a, const char* b, size_t n) {
  return CompareNoCase(a, b, n);
}

int _wtoi(const WCHAR* s) {
  return int(ParseLong(s));
}
long _wtol(const WCHAR* s) {
  return ParseLong(s);
}

WCHAR* _itow(int value, WCHAR* buffer, int radix) {
  if (!buffer) return nullptr;
  if (radix < 2 || radix > 36) radix = 10;
  // Only radix 10 shows a sign; -1 in radix 16 prints the 32-bit pattern "ffffffff". Widening
  // before negating lets the smallest int give 2147483648 without overflow.
  if (radix == 10 && value < 0)
    return UnsignedToText(0ull - (unsigned long long)(long long)value, true, buffer, 10);
  return UnsignedToText((unsigned long long)(unsigned)value, false, buffer, radix);
}
WCHAR* _ltow(long value, WCHAR* buffer, int radix) {
  if (!buffer) return nullptr;
  if (radix < 2 || radix > 36) radix = 10;
  if (radix == 10 && value < 0) return UnsignedToText(0ull - (unsigned long long)value, true, buffer, 10);
  return UnsignedToText((unsigned long long)(unsigned long)value, false, buffer, radix);
}
WCHAR* _ultow(unsigned long value, WCHAR* buffer, int radix) {
  if (!buffer) return nullptr;
  if (radix < 2 || radix > 36) radix = 10;
  return UnsignedToText(value, false, buffer, radix);
}
errno_t _itow_s(int value, WCHAR* buffer, size_t size, int radix) {
  if (!buffer || size == 0 || radix < 2 || radix > 36) return EINVAL;
  // Formatted here first, so a result too long for buffer returns ERANGE with an empty string
  // instead of overrunning it.
  WCHAR tmp[72];
  _itow(value, tmp, radix);
  return CopyChecked(buffer, size, tmp, size_t(-2));
}
errno_t _ultow_s(unsigned long value, WCHAR* buffer, size_t size, int radix) {
  if (!buffer || size == 0 || radix < 2 || radix > 36) return EINVAL;
  WCHAR tmp[72];
  _ultow(value, tmp, radix);
  return CopyChecked(buffer, size, tmp, size_t(-2));
}
WCHAR* _wcsupr(WCHAR* s) {
  if (s)
    for (WCHAR* p = s; *p; ++p) *p = ToUpper(*p);
  return s;
}
WCHAR* _wcslwr(WCHAR* s) {
  if (s)
    for (WCHAR* p = s; *p; ++p) *p = ToLower(*p);
  return s;
}
WCHAR* _wcsdup(const WCHAR* s) {
  if (!s) return nullptr;
  size_t n = Length(s) + 1;
  // Allocated with malloc, so the caller releases it with free. Null is returned when memory runs
  // out.
  auto* d = static_cast<WCHAR*>(std::malloc(n * sizeof(WCHAR)));
  if (d) std::char_traits<WCHAR>::copy(d, s, n);
  return d;
}
