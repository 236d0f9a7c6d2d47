// What the spooler and GDI ask of a printer interface DLL besides its
// property sheets: device capabilities, job attributes, DEVMODE conversion,
// the pre-print query and the printer and driver events.
#pragma once

#include <cstddef>

#include "platform/structs.h"
#include "platform/types.h"

// DeviceCapabilities indexes.
#define DC_FIELDS 1
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_BINS 6
#define DC_DUPLEX 7
#define DC_SIZE 8
#define DC_EXTRA 9
#define DC_VERSION 10
#define DC_DRIVER 11
#define DC_BINNAMES 12
#define DC_ENUMRESOLUTIONS 13
#define DC_FILEDEPENDENCIES 14
#define DC_TRUETYPE 15
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18
#define DC_BINADJUST 19
#define DC_EMF_COMPLIANT 20
#define DC_DATATYPE_PRODUCED 21
#define DC_COLLATE 22
#define DC_MANUFACTURER 23
#define DC_MODEL 24
#define DC_PERSONALITY 25
#define DC_PRINTRATE 26
#define DC_PRINTRATEUNIT 27
#define DC_PRINTERMEM 28
#define DC_MEDIAREADY 29
#define DC_STAPLE 30
#define DC_PRINTRATEPPM 31
#define DC_COLORDEVICE 32
#define DC_NUP 33
#define DC_MEDIATYPENAMES 34
#define DC_MEDIATYPES 35

// Answer to DC_PRINTRATEUNIT: it gives the unit in which the DC_PRINTRATE number is counted.
#define PRINTRATEUNIT_PPM 1
// DC_TRUETYPE answers with these bits, which can be combined: a driver that prints TrueType as
// bitmaps and also downloads it returns 0x1 | 0x2 = 3. Test them with &, not ==.
#define DCTT_BITMAP 0x0000001L
#define DCTT_DOWNLOAD 0x0000002L
#define DCTT_SUBDEV 0x0000004L
#define DCTT_DOWNLOAD_OUTLINE 0x0000008L

// DrvQueryJobAttributes levels.
typedef struct _ATTRIBUTE_INFO_1 {
  // The dwJob and dwDrv fields come in pairs, one for the job's setting and one for the driver's
  // share of it.
  DWORD dwJobNumberOfPagesPerSide;
  DWORD dwDrvNumberOfPagesPerSide;
  DWORD dwNupBorderFlags;
  DWORD dwJobPageOrderFlags;
  DWORD dwDrvPageOrderFlags;
  DWORD dwJobNumberOfCopies;
  DWORD dwDrvNumberOfCopies;
} ATTRIBUTE_INFO_1, *PATTRIBUTE_INFO_1;
// Seven DWORDs, 28 bytes. The higher levels repeat these fields at the same offsets, so the order
// must stay equal in all three structures.
static_assert(sizeof(ATTRIBUTE_INFO_1) == 28);

typedef struct _ATTRIBUTE_INFO_2 {
  DWORD dwJobNumberOfPagesPerSide;
  DWORD dwDrvNumberOfPagesPerSide;
  DWORD dwNupBorderFlags;
  DWORD dwJobPageOrderFlags;
  DWORD dwDrvPageOrderFlags;
  DWORD dwJobNumberOfCopies;
  DWORD dwDrvNumberOfCopies;
  // The one addition over level 1, at offset 28.
  DWORD dwColorOptimization;
} ATTRIBUTE_INFO_2, *PATTRIBUTE_INFO_2;
static_assert(sizeof(ATTRIBUTE_INFO_2) == 32);

typedef struct _ATTRIBUTE_INFO_3 {
  DWORD dwJobNumberOfPagesPerSide;
  DWORD dwDrvNumberOfPagesPerSide;
  DWORD dwNupBorderFlags;
  DWORD dwJobPageOrderFlags;
  DWORD dwDrvPageOrderFlags;
  DWORD dwJobNumberOfCopies;
  DWORD dwDrvNumberOfCopies;
  DWORD dwColorOptimization;
  // The two shorts share the last four bytes, at offsets 32 and 34, so level 3 grows by one DWORD
  // to 36 without padding.
  short dmPrintQuality;
  short dmYResolution;
} ATTRIBUTE_INFO_3, *PATTRIBUTE_INFO_3;
static_assert(sizeof(ATTRIBUTE_INFO_3) == 36 && offsetof(ATTRIBUTE_INFO_3, dmPrintQuality) == 32);

// DevQueryPrintEx.
typedef struct _DEVQUERYPRINT_INFO {
  WORD cbSize;
  WORD Level;
  HANDLE hPrinter;
  DEVMODEW* pDevMode;
  // Buffer for the driver's message; cchErrorStr gives its room and cchNeeded reports the room
  // required, both in characters, not bytes.
  LPWSTR pszErrorStr;
  DWORD cchErrorStr;
  DWORD cchNeeded;
} DEVQUERYPRINT_INFO, *PDEVQUERYPRINT_INFO;
// PlatLayout takes the 32-bit value, then the 64-bit one. The two WORDs fill 4 bytes; 64-bit
// pointers need 8-byte alignment, so hPrinter moves to 8, the three pointers end at 32, and two
// DWORDs make 40.
static_assert(sizeof(DEVQUERYPRINT_INFO) == PlatLayout(24, 40) &&
              offsetof(DEVQUERYPRINT_INFO, hPrinter) == PlatLayout(4, 8) &&
              offsetof(DEVQUERYPRINT_INFO, cchErrorStr) == PlatLayout(16, 32));

// DrvUpgradePrinter level 1.
typedef struct _DRIVER_UPGRADE_INFO_1 {
  LPWSTR pPrinterName;
  LPWSTR pOldDriverDirectory;
} DRIVER_UPGRADE_INFO_1, *PDRIVER_UPGRADE_INFO_1;
static_assert(sizeof(DRIVER_UPGRADE_INFO_1) == PlatLayout(8, 16));

// DrvPrinterEvent.
#define PRINTER_EVENT_CONFIGURATION_CHANGE 0
// Event codes are consecutive numbers, not bits: compare them for equality.
#define PRINTER_EVENT_ADD_CONNECTION 1
#define PRINTER_EVENT_DELETE_CONNECTION 2
#define PRINTER_EVENT_INITIALIZE 3
#define PRINTER_EVENT_DELETE 4
#define PRINTER_EVENT_CACHE_REFRESH 5
#define PRINTER_EVENT_CACHE_DELETE 6
#define PRINTER_EVENT_ATTRIBUTES_CHANGED 7
// A bit of the separate flags argument, not an event; its value equals
// PRINTER_EVENT_ADD_CONNECTION, so the two must not be mixed.
#define PRINTER_EVENT_FLAG_NO_UI 0x00000001

// DrvDriverEvent.
#define DRIVER_EVENT_INITIALIZE 0x00000001
// Driver events are numbered apart from printer events: delete is 2 here but 4 above.
#define DRIVER_EVENT_DELETE 0x00000002
