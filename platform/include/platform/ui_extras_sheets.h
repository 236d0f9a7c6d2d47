// Calls the property sheets need beyond the window manager: reading a font
// object back and waiting for a printer's change.
#pragma once

#include "platform/windows.h"

// The object's LOGFONTW, LOGPEN, LOGBRUSH, BITMAP, DIBSECTION or palette
// entry count; the bytes written, 0 for a bad handle.
PLATAPI int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv);

#ifndef PRINTER_CHANGE_PRINTER
#define PRINTER_CHANGE_PRINTER 0x000000FF
#endif

// A waitable change notification of one printer. Nothing signals it: a
// waiter sees its time run out and reads no change.
PLATAPI HANDLE WINAPI FindFirstPrinterChangeNotification(HANDLE hPrinter, DWORD fdwFilter, DWORD fdwOptions,
                                                         LPVOID pPrinterNotifyOptions);
PLATAPI BOOL WINAPI FindNextPrinterChangeNotification(HANDLE hChange, PDWORD pdwChange, LPVOID pvReserved,
                                                      LPVOID* ppPrinterNotifyInfo);
PLATAPI BOOL WINAPI FindClosePrinterChangeNotification(HANDLE hChange);
