// The spooler's printer and driver events and the work they share:
// printer initialisation, the installer's option file, the substitution
// font, the old systems' print processor and the sensor-density loader
// service.
#pragma once

#include "platform/windows.h"

DLLEXPORT BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO pDQPInfo);
DLLEXPORT BOOL WINAPI DrvPrinterEvent(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM lParam);
DLLEXPORT BOOL WINAPI DrvDriverEvent(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo, LPARAM lParam);
DLLEXPORT BOOL WINAPI DrvUpgradePrinter(DWORD dwLevel, LPBYTE pDriverUpgradeInfo);

// 1 done, 0 stopped (no printer information, or the font substitutions
// could not be read), -1 no memory.
int PrinterInitialize(HANDLE hPrinter);
// Initialisation steps of PRINTER_EVENT_INITIALIZE on an open printer.
void InitializePrinterOnEvent(HANDLE hPrinter);

// The printer data values the rendering driver reads (modules, default
// font, memory and raster flags).
void WritePrinterDataValues(HANDLE hPrinter, LPCWSTR driverName);
// Adds an explicit read and write entry for the Authenticated Users group to
// the file's DACL; TRUE when written back.
BOOL GrantUsersAccess(LPCWSTR path);

// "Installed" of the installer's option file "ZEBOPT.DAT" in the Windows
// folder (section = printer name) into the printer's options.
void ImportOptionFile(HANDLE hPrinter, LPCWSTR printerName);
#define OPTION_FILE_NAME u"ZEBOPT.DAT"

// The substitution font of models that name one (AnotoFontName).
#define SUBSTITUTION_FONT_FILE u"ZBSUBSAN.TTF"
#define FONTS_KEY u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"
void RegisterSubstitutionFont(LPCWSTR fontName);

// The old systems' print processor (Windows NT 4, local printers only).
void InstallPrintProcessor(HANDLE hPrinter);

// The sensor-density loader service: 1 when it exists or was created.
int InstallDcsLoaderService(const PRINTER_INFO_2W* info);
BOOL RemoveDcsLoaderService(LPCWSTR driverName);
// TRUE when a shared printer still uses a driver recorded under the key.
BOOL IsDcsServiceStillNeeded(HKEY hKey);
