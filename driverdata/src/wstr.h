// Small UTF-16 helpers of the library.
#pragma once

#include <string>

#include "platform/windows.h"

namespace dd {

inline size_t Len(LPCWSTR s) { return size_t(lstrlenW(s)); }

// Copies src to out when it fits with its NUL; else empties out.
inline bool CopyOut(LPWSTR out, DWORD cchOut, std::u16string_view src) {
  if (!out || cchOut == 0) return false;
  if (src.size() + 1 > cchOut) {
    out[0] = 0;
    return false;
  }
  for (size_t i = 0; i < src.size(); ++i) out[i] = src[i];
  out[src.size()] = 0;
  return true;
}

// Copies at most cchOut - 1 characters and a NUL.
inline void CopyCut(LPWSTR out, DWORD cchOut, std::u16string_view src) {
  if (!out || cchOut == 0) return;
  size_t n = src.size() < cchOut - 1 ? src.size() : cchOut - 1;
  for (size_t i = 0; i < n; ++i) out[i] = src[i];
  out[n] = 0;
}

inline WCHAR Upper(WCHAR c) { return (c >= u'a' && c <= u'z') ? WCHAR(c - 32) : c; }

inline bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

inline std::u16string_view View(LPCWSTR s) { return s ? std::u16string_view(s, Len(s)) : std::u16string_view(); }

// A profile string of any length (grows the buffer until it fits).
std::u16string ProfileString(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPCWSTR file, DWORD startCch = 512);

}  // namespace dd
