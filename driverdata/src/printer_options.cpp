/*
 * Moves four 16-bit option fields between a DEVMODE and the printer's spooler data, and mirrors
 * two of them in a settings file from Windows 6 on. Saving and loading walk the same table, which
 * ties a value name to a byte offset in the DEVMODE. Saving writes the fields outward. Loading
 * looks in printer data, then in the settings file, and where neither has the value it writes the
 * DEVMODE's own one back out. The result is TRUE only when every write that was tried succeeded.
 */
#include "driverdata/printer_options.h"

#include <cstring>
#include <string>

#include "driverdata/host.h"
#include "driverdata/numbers.h"
#include "driverdata/spooler_info.h"
#include "wstr.h"

namespace {

struct OptionValue {
  LPCWSTR name;
  int offset;
  bool inSettingsFile;  // mirrored in the settings file from Windows 6 on
};

constexpr OptionValue kOptions[4] = {
    {u"DeviceOption", DM_OFFSET_DEVICE_OPTION, true},
    {u"SourceOption", DM_OFFSET_SOURCE_OPTION, true},
    {u"EnvDocContents", DM_OFFSET_ENV_DOC_CONTENTS, false},
    {u"EnvWarningDisplay", DM_OFFSET_ENV_WARNING_DISPLAY, false},
};

// Copying bytes lets a field sit at any offset without a misaligned SHORT access.
SHORT GetField(const BYTE* dm, int offset) {
  SHORT v;
  std::memcpy(&v, dm + offset, 2);
  return v;
}

void SetField(BYTE* dm, int offset, SHORT v) { std::memcpy(dm + offset, &v, 2); }

// "<printer name>, Device Option"; empty when the name cannot be had.
std::u16string DeviceOptionSection(HANDLE hPrinter) {
  auto* info = static_cast<PRINTER_INFO_2W*>(AllocPrinterInfo2(hPrinter));
  if (!info) return std::u16string();
  // The name lies inside the block, so it is copied before GlobalFree.
  std::u16string section = std::u16string(dd::View(info->pPrinterName));
  GlobalFree(info);
  if (section.empty()) return section;
  return section + u", Device Option";
}

bool ReadPrinterDataDword(HANDLE hPrinter, LPCWSTR name, DWORD* value) {
  DWORD type = 0, needed = 0, v = 0;
  DWORD rc = GetPrinterDataW(hPrinter, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(&v), sizeof(v),
                             &needed);
  // A value that is not exactly four bytes long counts as missing, and *value keeps what it held.
  if (rc != ERROR_SUCCESS || needed != sizeof(v)) return false;
  *value = v;
  return true;
}

bool WritePrinterDataDword(HANDLE hPrinter, LPCWSTR name, DWORD value) {
  return SetPrinterDataW(hPrinter, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&value),
                         sizeof(value)) == ERROR_SUCCESS;
}

bool WriteSettingsValue(const std::u16string& section, LPCWSTR name, int value) {
  LPCWSTR file = GetDriverDataHost().services.SettingsFilePath;
  if (section.empty() || !file || !file[0]) return false;
  WCHAR text[16];
  IntToDecimalText(value, text, 16);
  return WritePrivateProfileStringW(section.c_str(), name, text, file) != FALSE;
}

bool ReadSettingsValue(const std::u16string& section, LPCWSTR name, DWORD* value) {
  LPCWSTR file = GetDriverDataHost().services.SettingsFilePath;
  if (section.empty() || !file || !file[0]) return false;
  // The default of -1 doubles as the mark of a missing key.
  int v = int(GetPrivateProfileIntW(section.c_str(), name, -1, file));
  if (v == -1) return false;
  *value = DWORD(v);
  return true;
}

}  // namespace

BOOL SavePrinterOptions(HANDLE hPrinter, const DEVMODEW* pdm) {
  if (!pdm) return FALSE;
  const BYTE* dm = reinterpret_cast<const BYTE*>(pdm);
  bool ok = true;
  // The write stands before "&& ok", so one failure does not stop the later writes. Going through
  // LONG keeps the sign: -1 is stored as 0xFFFFFFFF, and SHORT(value) in LoadPrinterOptions turns
  // it back into -1.
  for (const OptionValue& o : kOptions)
    ok = WritePrinterDataDword(hPrinter, o.name, DWORD(LONG(GetField(dm, o.offset)))) && ok;
  if (IsWindows6OrLater()) {
    std::u16string section = DeviceOptionSection(hPrinter);
    for (const OptionValue& o : kOptions)
      if (o.inSettingsFile) ok = WriteSettingsValue(section, o.name, GetField(dm, o.offset)) && ok;
  }
  return ok ? TRUE : FALSE;
}

BOOL LoadPrinterOptions(HANDLE hPrinter, DEVMODEW* pdm) {
  if (!pdm) return FALSE;
  BYTE* dm = reinterpret_cast<BYTE*>(pdm);
  bool win6 = IsWindows6OrLater() != FALSE;
  // An empty section makes ReadSettingsValue report nothing found and WriteSettingsValue fail, so
  // the file is not touched when the printer name cannot be had.
  std::u16string section = win6 ? DeviceOptionSection(hPrinter) : std::u16string();
  bool ok = true;
  for (const OptionValue& o : kOptions) {
    // Printer data is the authority; the settings file, writable by every
    // user, only stands in when printer data lacks the value.
    DWORD value = 0;
    bool inPrinterData = ReadPrinterDataDword(hPrinter, o.name, &value);
    bool found = inPrinterData || (win6 && o.inSettingsFile && ReadSettingsValue(section, o.name, &value));
    if (found) {
      // Masking comes before the cut to 16 bits, so bits outside DEVICE_OPTION_MASK never reach
      // the DEVMODE from either source.
      if (o.offset == DM_OFFSET_DEVICE_OPTION) value &= DEVICE_OPTION_MASK;
      SetField(dm, o.offset, SHORT(value));
    }
    // A value the settings file gave stays out of printer data: that file
    // is writable by every user, printer data is not.
    if (found) continue;
    // Store only the missing value, from the DEVMODE.
    SHORT stored = GetField(dm, o.offset);
    ok = WritePrinterDataDword(hPrinter, o.name, DWORD(LONG(stored))) && ok;
    if (win6 && o.inSettingsFile) ok = WriteSettingsValue(section, o.name, stored) && ok;
  }
  return ok ? TRUE : FALSE;
}
