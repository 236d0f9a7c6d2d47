// PRINTER_INFO_5: the printer's name, port, attributes and its two port
// time-outs (seconds), kept as "dnsTimeout" and "txTimeout" in its key.
#include "printer_level5.h"

#include <cstring>
#include <string>

#include "../loader/host_text.h"
#include "platform/errors.h"
#include "spooler_internal.h"
#include "spooler_store.h"

namespace plat_spool {

namespace {

// Answers and stores the level 5 view of a printer. Reading goes from the registry through Read5
// into a Level5, which Pack lays out in the caller's buffer as either the narrow or the wide
// structure. Writing touches only the two time-outs, and a later read gets them back from the same
// values.
constexpr DWORD kDefaultNotSelected = 15;
constexpr DWORD kDefaultRetry = 90;

struct Level5 {
  std::u16string name, port;
  DWORD attributes = 0, notSelected = kDefaultNotSelected, retry = kDefaultRetry;
};

bool Read5(const std::u16string& printer, Level5& v) {
  HKEY key;
  if (!OpenPrinterKey(printer, KEY_READ, key, nullptr)) return false;
  // Only the name has a fallback computed here. The other reads are unchecked and rely on a
  // missing value leaving the default from Level5 in place.
  if (!ReadString(key, u"Name", v.name)) v.name = printer;
  ReadString(key, u"Port", v.port);
  ReadDword(key, u"Attributes", v.attributes);
  ReadDword(key, u"dnsTimeout", v.notSelected);
  ReadDword(key, u"txTimeout", v.retry);
  RegCloseKey(key);
  return true;
}

template <typename Info, typename Text>
BOOL Pack(const Level5& v, const Text& name, const Text& port, LPBYTE buffer, DWORD cbBuf,
          LPDWORD pcbNeeded) {
  using Char = typename Text::value_type;
  // Both forms use this sum with their own character size. With 8-byte pointers, name "Office" and
  // port "LPT1:" need 32 + 7 + 6 = 45 bytes narrow and 32 + 14 + 12 = 58 wide.
  size_t needed = sizeof(Info) + (name.size() + 1 + port.size() + 1) * sizeof(Char);
  if (!CheckSize(DWORD(needed), cbBuf, buffer, pcbNeeded)) return FALSE;
  auto* info = reinterpret_cast<Info*>(buffer);
  // Text begins right behind the structure, name first, then port.
  auto* text = reinterpret_cast<Char*>(buffer + sizeof(Info));
  std::memcpy(text, name.c_str(), (name.size() + 1) * sizeof(Char));
  info->pPrinterName = text;
  text += name.size() + 1;
  std::memcpy(text, port.c_str(), (port.size() + 1) * sizeof(Char));
  info->pPortName = text;
  info->Attributes = v.attributes;
  info->DeviceNotSelectedTimeout = v.notSelected;
  info->TransmissionRetryTimeout = v.retry;
  return TRUE;
}

}  // namespace

BOOL GetPrinterLevel5(const std::u16string& printer, bool ansi, LPBYTE buffer, DWORD cbBuf,
                      LPDWORD pcbNeeded) {
  Level5 v;
  if (!Read5(printer, v)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  // Strings are converted before Pack sizes them, so the size reported is that of the narrow text.
  if (ansi)
    return Pack<PRINTER_INFO_5A>(v, plat_host::ToAnsi(v.name), plat_host::ToAnsi(v.port), buffer, cbBuf,
                                 pcbNeeded);
  return Pack<PRINTER_INFO_5W>(v, v.name, v.port, buffer, cbBuf, pcbNeeded);
}

BOOL SetPrinterLevel5(const std::u16string& printer, const BYTE* info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The A and W forms share the numbers' places.
  const auto* v = reinterpret_cast<const PRINTER_INFO_5W*>(info);
  HKEY key;
  if (!OpenPrinterKey(printer, KEY_ALL_ACCESS, key, nullptr)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  LONG r = WriteDword(key, u"dnsTimeout", v->DeviceNotSelectedTimeout);
  // Skipped when the first write failed; a failure here leaves the first time-out changed.
  if (!r) r = WriteDword(key, u"txTimeout", v->TransmissionRetryTimeout);
  RegCloseKey(key);
  if (r) {
    SetLastError(DWORD(r));
    return FALSE;
  }
  return TRUE;
}

}  // namespace plat_spool
