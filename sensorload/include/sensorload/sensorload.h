// VRDXLDCS.DLL, the sensor-density loader: fetches a printer's measured toner
// densities as a short 8-bit text for a print job.
#pragma once

#include "platform/windows.h"

// Size of the caller's text buffer, its NUL included.
#define DCS_TEXT_BYTES 512

// DensityResultFlags: the result word of an inquiry.
#define DCS_RESULT_DELIVERED 0x01  // a text was delivered
#define DCS_RESULT_USB_NONE 0x02   // USB road: no answer
#define DCS_RESULT_NET_NONE 0x04   // network road: no answer
#define DCS_RESULT_NO_ROAD 0x08    // neither a network nor a USB port
#define DCS_RESULT_REMOTE 0x10     // the remote road was taken
#define DCS_RESULT_STORED 0x20     // the text is the stored "LastDCSData"

// Export ordinals: 1 the 8-bit form, 2 the UTF-16 form.
typedef int(WINAPI* PFN_DCS_GetSensorDensityA)(LPCSTR pPrinterName, char* pText, DWORD dwJobId);
typedef int(WINAPI* PFN_DCS_GetSensorDensityW)(LPCWSTR pPrinterName, char* pText, DWORD dwJobId);

#ifdef SENSORLOAD_BUILD
DLLEXPORT int WINAPI DCS_GetSensorDensityA(LPCSTR pPrinterName, char* pText, DWORD dwJobId);
DLLEXPORT int WINAPI DCS_GetSensorDensityW(LPCWSTR pPrinterName, char* pText, DWORD dwJobId);
#endif
