// Printer change notifications: the spooler reports each change of a
// printer (its settings, its data) and every waiting notification of that
// printer whose filter takes the change is signalled.
#pragma once

#include "platform/types.h"

#define PRINTER_CHANGE_ADD_PRINTER 0x00000001
#define PRINTER_CHANGE_SET_PRINTER 0x00000002
#define PRINTER_CHANGE_DELETE_PRINTER 0x00000004
#define PRINTER_CHANGE_FAILED_CONNECTION_PRINTER 0x00000008
#ifndef PRINTER_CHANGE_PRINTER
#define PRINTER_CHANGE_PRINTER 0x000000FF
#endif
#define PRINTER_CHANGE_ADD_JOB 0x00000100
#define PRINTER_CHANGE_SET_JOB 0x00000200
#define PRINTER_CHANGE_DELETE_JOB 0x00000400
#define PRINTER_CHANGE_JOB 0x0000FF00
#define PRINTER_CHANGE_ALL 0x7777FFFF

PLATAPI void PlatNotifyPrinterChange(LPCWSTR printerName, DWORD change);

// The notification calls (winspool): a waitable handle per notification.
PLATAPI HANDLE WINAPI FindFirstPrinterChangeNotification(HANDLE hPrinter, DWORD fdwFilter, DWORD fdwOptions,
                                                         LPVOID pPrinterNotifyOptions);
PLATAPI BOOL WINAPI FindNextPrinterChangeNotification(HANDLE hChange, PDWORD pdwChange, LPVOID pvReserved,
                                                      LPVOID* ppPrinterNotifyInfo);
PLATAPI BOOL WINAPI FindClosePrinterChangeNotification(HANDLE hChange);
