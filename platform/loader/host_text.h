// Text helpers shared by the loader, registry and spooler: the process code
// page conversions and small UTF-16 utilities.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

namespace plat_host {

// UTF-16 -> process code page (CP_ACP), and back.
std::string ToAnsi(std::u16string_view text);
std::u16string FromAnsi(std::string_view text);

std::u16string Lower(std::u16string_view text);
// Length of a NUL-terminated UTF-16 string; 0 for NULL.
size_t Length(const WCHAR* s);
inline std::u16string Str(const WCHAR* s) {
  return s ? std::u16string(s, Length(s)) : std::u16string();
}

// The current thread's locale LANGID.
LANGID ThreadLanguage();
// The current user's name, else "User".
std::u16string UserName();

}  // namespace plat_host
