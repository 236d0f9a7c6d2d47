#include "host_text.h"

#include <atomic>

#include "platform/internal/loader_hooks.h"

// Provided by the kernel side of the platform; looked up weakly so this part
// links and works on its own.
extern "C" {
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, const WCHAR* lpWideCharStr, int cchWideChar,
                        char* lpMultiByteStr, int cbMultiByte, const char* lpDefaultChar,
                        BOOL* lpUsedDefaultChar);
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, const char* lpMultiByteStr, int cbMultiByte,
                        WCHAR* lpWideCharStr, int cchWideChar);
LCID GetThreadLocale(void);
BOOL GetUserNameW(WCHAR* lpBuffer, DWORD* pcbBuffer);
}
#pragma weak WideCharToMultiByte
#pragma weak MultiByteToWideChar
#pragma weak GetThreadLocale
#pragma weak GetUserNameW

namespace plat_host {

namespace {
std::atomic<LANGID> g_fallbackLanguage{0x0409};
}

std::string ToAnsi(std::u16string_view text) {
  if (text.empty()) return {};
  if (WideCharToMultiByte) {
    int n = WideCharToMultiByte(0, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    if (n > 0) {
      std::string out(size_t(n), '\0');
      WideCharToMultiByte(0, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
      return out;
    }
  }
  // Without the kernel's tables: Latin-1, '?' for the rest.
  std::string out;
  for (char16_t c : text) out += c < 0x100 ? char(c) : '?';
  return out;
}

std::u16string FromAnsi(std::string_view text) {
  if (text.empty()) return {};
  if (MultiByteToWideChar) {
    int n = MultiByteToWideChar(0, 0, text.data(), int(text.size()), nullptr, 0);
    if (n > 0) {
      std::u16string out(size_t(n), u'\0');
      MultiByteToWideChar(0, 0, text.data(), int(text.size()), out.data(), n);
      return out;
    }
  }
  std::u16string out;
  for (char c : text) out += char16_t(static_cast<unsigned char>(c));
  return out;
}

std::u16string Lower(std::u16string_view text) {
  std::u16string out(text);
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
  if (GetThreadLocale) return LANGID(GetThreadLocale() & 0xFFFF);
  return g_fallbackLanguage.load();
}

std::u16string UserName() {
  if (GetUserNameW) {
    WCHAR buf[257] = {};
    DWORD n = 257;
    if (GetUserNameW(buf, &n) && buf[0]) return Str(buf);
  }
  return u"User";
}

}  // namespace plat_host

PLATAPI void PlatResourceSetFallbackLanguage(LANGID lang) {
  plat_host::g_fallbackLanguage = lang;
}
