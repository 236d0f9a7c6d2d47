// The installed-option mask that the option libraries and an installer's
// option file report, and the option values made from it.
#pragma once

#include "platform/windows.h"

// Bits of the "Installed" mask.
#define INSTALLED_TRAY_1 0x01
#define INSTALLED_TRAY_2 0x02
#define INSTALLED_TRAY_3 0x04
#define INSTALLED_TRAY_4 0x08
#define INSTALLED_FEEDER 0x10
#define INSTALLED_DUPLEX 0x20
#define INSTALLED_FINISHER 0x40
#define INSTALLED_HDD 0x80

// SourceOption bit of the feeder of source 258.
#define SOURCE_OPTION_FEEDER 0x100

struct InstalledOptions {
  DWORD sourceOption;  // optional trays (a run from the first), feeder bit 8
  DWORD deviceOption;  // finisher bit 0, hard disk bit 1, duplex unit bit 3
};

// The values of a mask; the duplex unit counts only on models that print
// both sides.
InstalledOptions ConvertInstalledMask(DWORD mask, BOOL duplexModel);
// The same for the model of a printer (its model record is loaded to learn
// whether it prints both sides).
InstalledOptions InstalledOptionsOfPrinter(HANDLE hPrinter, DWORD mask);
// The settings file's "<printer name>, Device Option" section.
BOOL WriteOptionToSettings(LPCWSTR printerName, LPCWSTR key, DWORD value);
// Both values as printer data (REG_DWORD) and in the settings file.
void StoreInstalledOptions(HANDLE hPrinter, LPCWSTR printerName, const InstalledOptions& options);

// Library and data file names of the two roads.
#define LANVEX_LIBRARY u"QXLANVEX.DLL"
#define USBEXT_LIBRARY u"QXUSBEXT.DLL"
#define USBEXT_DATA_FILE "\\QXUSBEXT.DAT"
#define LANVEX_READ_FLAGS_ALL 0xA00000
