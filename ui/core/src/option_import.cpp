// The option file an installer may leave in the Windows folder.
#include <string>

#include "ui_core/installed_options.h"
#include "ui_core/printer_events.h"

void ImportOptionFile(HANDLE hPrinter, LPCWSTR printerName) {
  if (!printerName) return;
  WCHAR folder[MAX_PATH] = {};
  UINT n = GetWindowsDirectoryW(folder, MAX_PATH);
  // A result of MAX_PATH or more is the size that would be needed, not a length, and the buffer
  // then holds no path.
  if (n == 0 || n >= MAX_PATH) return;
  std::u16string file = std::u16string(folder, n) + u"\\" + OPTION_FILE_NAME;
  // The printer's name is the section. A missing file, section or key reads as 0, which ends the
  // import without a change.
  DWORD mask = DWORD(GetPrivateProfileIntW(printerName, u"Installed", 0, file.c_str()));
  if (mask == 0) return;
  InstalledOptions options = InstalledOptionsOfPrinter(hPrinter, mask);
  DWORD device = options.deviceOption, source = options.sourceOption;
  DWORD written = SetPrinterDataW(hPrinter, const_cast<LPWSTR>(u"DeviceOption"), REG_DWORD,
                                  reinterpret_cast<LPBYTE>(&device), sizeof device);
  WriteOptionToSettings(printerName, u"DeviceOption", device);
  // The source option is written only after the device option was accepted as printer data; the
  // settings file gets the device option either way.
  if (written != ERROR_SUCCESS) return;
  SetPrinterDataW(hPrinter, const_cast<LPWSTR>(u"SourceOption"), REG_DWORD, reinterpret_cast<LPBYTE>(&source),
                  sizeof source);
  WriteOptionToSettings(printerName, u"SourceOption", source);
}
