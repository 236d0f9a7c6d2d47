// Installed options kept per printer: in printer data, mirrored from
// Windows 6 on in the settings file, and in the driver DEVMODE.
#pragma once

#include "platform/windows.h"

// The driver DEVMODE's fields (byte offsets from the start of the public
// part; the private part follows it).
#define DM_OFFSET_DEVICE_OPTION 934
#define DM_OFFSET_SOURCE_OPTION 938
#define DM_OFFSET_ENV_DOC_CONTENTS 1100
#define DM_OFFSET_ENV_WARNING_DISPLAY 1102
#define DRIVER_DEVMODE_SIZE 1860

// DeviceOption bits kept when read.
#define DEVICE_OPTION_MASK 0x2B

// Reads the four options into the DEVMODE (printer data first; from Windows
// 6 on the settings file for a missing DeviceOption or SourceOption). A
// value found nowhere keeps the DEVMODE's and is written back alone; a value
// found only in the settings file is never copied into printer data.
// TRUE when every value was found or written back.
BOOL LoadPrinterOptions(HANDLE hPrinter, DEVMODEW* pDriverDevmode);
// Writes the four options to printer data and, from Windows 6 on, the first
// two to the settings file. TRUE when every write succeeded.
BOOL SavePrinterOptions(HANDLE hPrinter, const DEVMODEW* pDriverDevmode);
