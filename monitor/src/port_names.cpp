// Port classification and the port part of a name.
#include "monitor/port_names.h"

#include <cstring>

#include "monitor/language_monitor.h"

namespace {

struct PrefixRow {
  const char* pszPrefix;
  DWORD dwKind;
  DWORD dwSubtype;
};

// First match wins; compared case-sensitively.
constexpr PrefixRow kPrefixes[] = {
    {"LPT", LM_PORT_LPT, LM_SUBTYPE_LPT},
    {"USB", LM_PORT_USB, LM_SUBTYPE_USB},
    {"QX1USB", LM_PORT_USB, LM_SUBTYPE_QX1USB},
    {"\\\\", LM_PORT_UNC, LM_SUBTYPE_UNC},
};

DWORD CountDots(LPCSTR psz) {
  DWORD n = 0;
  for (; *psz; ++psz) n += *psz == '.';
  return n;
}

}  // namespace

void ClassifyPortName(LPCSTR pszPortName, DWORD* pdwKind, DWORD* pdwSubtype) {
  *pdwKind = 0;
  *pdwSubtype = 0;
  if (!pszPortName) return;
  for (const PrefixRow& row : kPrefixes) {
    // Only the start of the name has to match: "LPT1:" is an LPT port, while "lpt1:" matches no
    // row and, having no dots, keeps kind 0.
    if (std::strncmp(pszPortName, row.pszPrefix, std::strlen(row.pszPrefix)) == 0) {
      *pdwKind = row.dwKind;
      *pdwSubtype = row.dwSubtype;
      return;
    }
  }
  // Only the dots are counted; what stands between them is not examined.
  if (CountDots(pszPortName) == 3) {
    *pdwKind = LM_PORT_NETWORK;
    *pdwSubtype = LM_SUBTYPE_IPV4;
  }
}

BOOL GetPortPart(LPCSTR pszPortName, LPSTR pszPart, DWORD cchPart) {
  if (!pszPortName || !pszPart || cchPart == 0) return FALSE;
  // The part ends at the first comma or the end of the name, and one colon before that is dropped:
  // "LPT1:,x" gives 5, then 4, so "LPT1".
  size_t cch = std::strcspn(pszPortName, ",");
  if (cch > 0 && pszPortName[cch - 1] == ':') --cch;
  // Equality fails too, as the terminator needs a place: "LPT1" needs cchPart of at least 5.
  if (cch >= cchPart) return FALSE;
  std::memcpy(pszPart, pszPortName, cch);
  pszPart[cch] = 0;
  return TRUE;
}
