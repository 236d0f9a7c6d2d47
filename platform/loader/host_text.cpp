/*
 * Converts text between UTF-16 and the process code page by measuring first and filling second,
 * and adds null-tolerant length, lower-casing and locale or user lookups with simple fallbacks.
 */
#include "host_text.h"

#include "platform/sysinfo.h"
#include "platform/text.h"

namespace plat_host {

std::string ToAnsi(std::u16string_view text) {
  if (text.empty()) return {};
  // The explicit length keeps a terminator out of n. Empty text returns earlier because a zero
  // length is an error here.
  int n = WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::u16string FromAnsi(std::string_view text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(size_t(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), out.data(), n);
  return out;
}

std::u16string Lower(std::u16string_view text) {
  std::u16string out(text);
  // Only A to Z change; "É" stays as it is.
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return out;
}

size_t Length(const WCHAR* s) {
  if (!s) return 0;
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

LANGID ThreadLanguage() {
  return LANGID(GetThreadLocale() & 0xFFFF);
}

std::u16string UserName() {
  WCHAR buf[257] = {};
  DWORD n = 257;
  if (GetUserNameW(buf, &n) && buf[0]) return Str(buf);
  return u"User";
}

}  // namespace plat_host
