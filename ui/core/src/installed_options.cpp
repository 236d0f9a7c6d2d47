// The installed-option mask and the option values made from it, shared by
// the option detection and the installer's option file.
#include "ui_core/installed_options.h"

#include <string>

#include "driverdata/model_cache.h"
#include "driverdata/model_record.h"
#include "driverdata/numbers.h"
#include "driverdata/spooler_info.h"
#include "ui_core/process_state.h"

namespace {

// The optional trays count only as a run from the first.
DWORD TrayRun(DWORD mask) {
  // The run stops at the first gap: a mask with trays 1, 2 and 4 but not 3 returns 2, and tray 4
  // is ignored.
  if (!(mask & INSTALLED_TRAY_1)) return 0;
  if (!(mask & INSTALLED_TRAY_2)) return 1;
  if (!(mask & INSTALLED_TRAY_3)) return 2;
  return (mask & INSTALLED_TRAY_4) ? 4 : 3;
}

// The driver data is loaded before the capability record is looked up. An empty name or a model
// without a record counts as one-sided.
BOOL ModelPrintsBothSides(LPCWSTR driverName) {
  if (!driverName || !driverName[0]) return FALSE;
  LoadDriverData(driverName, nullptr, FALSE);
  const ModelCapabilityRecord* caps = GetModelCapabilities(driverName);
  return caps && (caps->dwCapabilities & CAP_DUPLEX) ? TRUE : FALSE;
}

}  // namespace

// The low part of sourceOption is the tray count, 0 to 4, and the feeder flag is ORed onto it.
// With trays 1 and 2 and the duplex unit set, a duplex model gives sourceOption 2 and deviceOption
// 0x8; another model gives deviceOption 0, because the duplex bit counts only when the model
// supports it.
InstalledOptions ConvertInstalledMask(DWORD mask, BOOL duplexModel) {
  InstalledOptions o{};
  o.sourceOption = TrayRun(mask);
  if (mask & INSTALLED_FEEDER) o.sourceOption |= SOURCE_OPTION_FEEDER;
  if (mask & INSTALLED_FINISHER) o.deviceOption |= 0x1;
  if (mask & INSTALLED_HDD) o.deviceOption |= 0x2;
  if ((mask & INSTALLED_DUPLEX) && duplexModel) o.deviceOption |= 0x8;
  return o;
}

// If the printer info cannot be read, duplexModel stays FALSE: the duplex bit is dropped and the
// other options are still converted.
InstalledOptions InstalledOptionsOfPrinter(HANDLE hPrinter, DWORD mask) {
  BOOL duplexModel = FALSE;
  if (auto* info = static_cast<PRINTER_INFO_2W*>(AllocPrinterInfo2(hPrinter))) {
    duplexModel = ModelPrintsBothSides(info->pDriverName);
    GlobalFree(info);
  }
  return ConvertInstalledMask(mask, duplexModel);
}

// The section is the printer's name followed by ", Device Option", so each printer keeps its own
// values in the shared settings file.
BOOL WriteOptionToSettings(LPCWSTR printerName, LPCWSTR key, DWORD value) {
  if (!printerName) return FALSE;
  std::u16string section = std::u16string(printerName) + u", Device Option";
  WCHAR text[16];
  IntToDecimalText(int(value), text, 16);
  return WritePrivateProfileStringW(section.c_str(), key, text, SettingsFilePath);
}

// Both stores get the same two values. A null printerName skips only the settings file; the
// printer data is still written.
void StoreInstalledOptions(HANDLE hPrinter, LPCWSTR printerName, const InstalledOptions& options) {
  DWORD source = options.sourceOption, device = options.deviceOption;
  SetPrinterDataW(hPrinter, const_cast<LPWSTR>(u"SourceOption"), REG_DWORD, reinterpret_cast<LPBYTE>(&source),
                  sizeof source);
  SetPrinterDataW(hPrinter, const_cast<LPWSTR>(u"DeviceOption"), REG_DWORD, reinterpret_cast<LPBYTE>(&device),
                  sizeof device);
  WriteOptionToSettings(printerName, u"SourceOption", source);
  WriteOptionToSettings(printerName, u"DeviceOption", device);
}
