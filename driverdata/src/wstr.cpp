/*
 * Reads a profile string, retrying with four times the buffer while the text is cut, and returns
 * an empty string if the largest try fails too.
 */
#include "wstr.h"

#include <vector>

namespace dd {

std::u16string ProfileString(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPCWSTR file, DWORD startCch) {
  for (DWORD cch = startCch; cch <= (1u << 20); cch *= 4) {
    std::vector<WCHAR> buf(cch);
    DWORD n = GetPrivateProfileStringW(section, key, def ? def : u"", buf.data(), cch, file);
    if (n + 1 < cch) return std::u16string(buf.data(), n);
  }
  return std::u16string();
}

}  // namespace dd
