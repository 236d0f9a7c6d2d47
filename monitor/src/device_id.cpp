// The device ID parser: pairs KEY:value separated by ';', the command set
// split at ',' into at most eight entries.
#include "monitor/device_id.h"

#include <cstring>

#include "monitor/language_monitor.h"

namespace {

BOOL KeyIs(LPCSTR pKey, size_t cchKey, LPCSTR pszName) {
  return cchKey == std::strlen(pszName) && std::memcmp(pKey, pszName, cchKey) == 0;
}

BOOL IsCommandSetKey(LPCSTR pKey, size_t cchKey) {
  return KeyIs(pKey, cchKey, "COMMAND SET:") || KeyIs(pKey, cchKey, "CMD:");
}

BOOL IsManufacturerKey(LPCSTR pKey, size_t cchKey) {
  return KeyIs(pKey, cchKey, "MANUFACTURER:") || KeyIs(pKey, cchKey, "MFG:") ||
         KeyIs(pKey, cchKey, "MANUFACTURE:");
}

// Splits the command set from pValue on; FALSE when the eighth entry took
// the rest of the text and the walk must end.
BOOL SplitCommandSet(LPSTR pValue, DeviceIdFields* pFields) {
  LPSTR p = pValue;
  if (*p == ';' || *p == '\0') return TRUE;
  pFields->apszCommands[pFields->cCommands++] = p;
  for (;; ++p) {
    if (*p == '\0') return TRUE;
    if (*p == ';') {
      *p = '\0';
      return TRUE;
    }
    if (*p == ',') {
      *p = '\0';
      pFields->apszCommands[pFields->cCommands++] = p + 1;
      if (pFields->cCommands == DEVICE_ID_MAX_COMMANDS) return FALSE;
    }
  }
}

struct Token {
  const char* pszPrefix;
  DWORD dwBit;
};

const Token kTokens[] = {
    {"PJL", LANG_PJL},
    {"KALTO-C", LANG_KALTOC},
    {"KALTOC", LANG_KALTOC},
    {"ZQT", LANG_ZQT},
    {"POSTSCRIPT", LANG_POSTSCRIPT},
    {"PCLXL", LANG_PCLXL},
    {"ENHANCED PCL", LANG_PCL},
    {"HP ENHANCED PCL", LANG_PCL},
    {"PCL", LANG_PCL},
    {"QXEL", LANG_QXEL},
    {"KALTOWINDOWS", LANG_KALTOWINDOWS},
    {"UVN3", LANG_UVN3},
    {"ESCP", LANG_ESCP},
};

}  // namespace

void ParseDeviceId(LPSTR pszId, DeviceIdFields* pFields) {
  std::memset(pFields, 0, sizeof *pFields);
  BOOL bHaveCommands = FALSE;
  LPSTR p = pszId;
  while (*p) {
    LPSTR pColon = p;
    while (*pColon && *pColon != ':' && *pColon != ';') ++pColon;
    if (*pColon != ':') return;
    const size_t cchKey = size_t(pColon - p) + 1;
    LPSTR pValue = pColon + 1;
    if (*p == 'C' && !bHaveCommands && IsCommandSetKey(p, cchKey)) {
      bHaveCommands = TRUE;
      if (!SplitCommandSet(pValue, pFields)) return;
    } else if (*p == 'M' && !pFields->pszManufacturer && IsManufacturerKey(p, cchKey)) {
      pFields->pszManufacturer = pValue;
    }
    // The value ends at ';'; the walk goes on behind it.
    LPSTR pEnd = pValue;
    while (*pEnd && *pEnd != ';') ++pEnd;
    if (*pEnd == '\0') return;
    *pEnd = '\0';
    p = pEnd + 1;
  }
}

DWORD MapLanguageToken(LPCSTR pszToken) {
  for (const Token& t : kTokens) {
    if (std::strncmp(pszToken, t.pszPrefix, std::strlen(t.pszPrefix)) == 0) return t.dwBit;
  }
  return LANG_UNKNOWN;
}

DWORD LanguagesFromDeviceId(const BYTE* pId, DWORD cbId) {
  // Parsed within its bytes: an ID filling the buffer has no NUL of its own.
  CHAR szId[DEVICE_ID_MAX_BYTES + 1];
  const DWORD cb = cbId < DEVICE_ID_MAX_BYTES ? cbId : DEVICE_ID_MAX_BYTES;
  if (cb) std::memcpy(szId, pId, cb);
  szId[cb] = '\0';
  DeviceIdFields fields;
  ParseDeviceId(szId, &fields);
  DWORD dwBits = 0;
  for (DWORD i = 0; i < fields.cCommands; ++i) dwBits |= MapLanguageToken(fields.apszCommands[i]);
  return dwBits;
}

BOOL GetLanguagesFromDeviceId(PortContext* pPort, const BYTE* pId, DWORD cbId) {
  pPort->dwLanguages = LanguagesFromDeviceId(pId, cbId);
  return (pPort->dwLanguages & LANG_PJL) ? TRUE : FALSE;
}

BOOL GetLanguagesFromDeviceIdText(PortContext* pPort, const BYTE* pId, DWORD cbId) {
  pPort->dwLanguages = LanguagesFromDeviceId(pId, cbId);
  return pPort->dwLanguages != 0;
}
