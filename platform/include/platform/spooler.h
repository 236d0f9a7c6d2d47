// Spooler data: the printers and printer drivers of the simulated machine,
// their settings and printer data, kept in the registry under the platform
// root (HKLM\SYSTEM\CurrentControlSet\Control\Print) so every process sees
// them, and the print jobs spooled to them (see the end). Ports served by
// port monitors, and the language monitors above them, are in winsplp.h.
//
// Get* calls filling structures keep the two-call protocol: a buffer too
// small (or NULL) fails with ERROR_INSUFFICIENT_BUFFER and the size needed in
// *pcbNeeded; strings (and the DEVMODE) are packed after the structure in the
// caller's buffer. Printer-data calls return the error code instead: a short
// buffer gives ERROR_MORE_DATA and the size needed.
#pragma once

#include "platform/registry.h"
#include "platform/structs.h"
#include "platform/types.h"

// Defined with the other structures (structs.h); only pointed to here.
struct _devicemodeW;
struct _devicemodeA;

typedef struct _PRINTER_DEFAULTSW {
  LPWSTR pDatatype;
  struct _devicemodeW* pDevMode;
  ACCESS_MASK DesiredAccess;
} PRINTER_DEFAULTSW, *PPRINTER_DEFAULTSW, *LPPRINTER_DEFAULTSW;
static_assert(sizeof(PRINTER_DEFAULTSW) == PlatLayout(12, 24));

typedef struct _PRINTER_DEFAULTSA {
  LPSTR pDatatype;
  struct _devicemodeA* pDevMode;
  ACCESS_MASK DesiredAccess;
} PRINTER_DEFAULTSA, *PPRINTER_DEFAULTSA, *LPPRINTER_DEFAULTSA;
static_assert(sizeof(PRINTER_DEFAULTSA) == PlatLayout(12, 24));

typedef struct _PRINTER_INFO_1W {
  DWORD Flags;
  LPWSTR pDescription;
  LPWSTR pName;
  LPWSTR pComment;
} PRINTER_INFO_1W, *PPRINTER_INFO_1W, *LPPRINTER_INFO_1W;
static_assert(sizeof(PRINTER_INFO_1W) == PlatLayout(16, 32) &&
              offsetof(PRINTER_INFO_1W, pDescription) == PlatLayout(4, 8));

typedef struct _PRINTER_INFO_2W {
  LPWSTR pServerName;
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  struct _devicemodeW* pDevMode;
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  PVOID pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
} PRINTER_INFO_2W, *PPRINTER_INFO_2W, *LPPRINTER_INFO_2W;
static_assert(sizeof(PRINTER_INFO_2W) == PlatLayout(84, 136));
static_assert(offsetof(PRINTER_INFO_2W, pDevMode) == PlatLayout(28, 56) &&
              offsetof(PRINTER_INFO_2W, pSecurityDescriptor) == PlatLayout(48, 96) &&
              offsetof(PRINTER_INFO_2W, Attributes) == PlatLayout(52, 104) &&
              offsetof(PRINTER_INFO_2W, AveragePPM) == PlatLayout(80, 132));

typedef struct _PRINTER_INFO_2A {
  LPSTR pServerName;
  LPSTR pPrinterName;
  LPSTR pShareName;
  LPSTR pPortName;
  LPSTR pDriverName;
  LPSTR pComment;
  LPSTR pLocation;
  struct _devicemodeA* pDevMode;
  LPSTR pSepFile;
  LPSTR pPrintProcessor;
  LPSTR pDatatype;
  LPSTR pParameters;
  PVOID pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
} PRINTER_INFO_2A, *PPRINTER_INFO_2A, *LPPRINTER_INFO_2A;
static_assert(sizeof(PRINTER_INFO_2A) == PlatLayout(84, 136));

typedef struct _PRINTER_INFO_1A {
  DWORD Flags;
  LPSTR pDescription;
  LPSTR pName;
  LPSTR pComment;
} PRINTER_INFO_1A, *PPRINTER_INFO_1A, *LPPRINTER_INFO_1A;
static_assert(sizeof(PRINTER_INFO_1A) == PlatLayout(16, 32));

typedef struct _PRINTER_INFO_7W {
  LPWSTR pszObjectGUID;
  DWORD dwAction;
} PRINTER_INFO_7W, *PPRINTER_INFO_7W;
static_assert(sizeof(PRINTER_INFO_7W) == PlatLayout(8, 16));

typedef struct _DRIVER_INFO_1W {
  LPWSTR pName;
} DRIVER_INFO_1W, *PDRIVER_INFO_1W, *LPDRIVER_INFO_1W;
static_assert(sizeof(DRIVER_INFO_1W) == PlatLayout(4, 8));

typedef struct _DRIVER_INFO_2W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
} DRIVER_INFO_2W, *PDRIVER_INFO_2W, *LPDRIVER_INFO_2W;
static_assert(sizeof(DRIVER_INFO_2W) == PlatLayout(24, 48) &&
              offsetof(DRIVER_INFO_2W, pName) == PlatLayout(4, 8) &&
              offsetof(DRIVER_INFO_2W, pConfigFile) == PlatLayout(20, 40));

typedef struct _DRIVER_INFO_3W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
  LPWSTR pHelpFile;
  LPWSTR pDependentFiles;  // multi-string of full paths, ended by an empty string
  LPWSTR pMonitorName;
  LPWSTR pDefaultDataType;
} DRIVER_INFO_3W, *PDRIVER_INFO_3W, *LPDRIVER_INFO_3W;
static_assert(sizeof(DRIVER_INFO_3W) == PlatLayout(40, 80) &&
              offsetof(DRIVER_INFO_3W, pHelpFile) == PlatLayout(24, 48) &&
              offsetof(DRIVER_INFO_3W, pDependentFiles) == PlatLayout(28, 56) &&
              offsetof(DRIVER_INFO_3W, pDefaultDataType) == PlatLayout(36, 72));

// Printer access rights.
#define SERVER_ACCESS_ADMINISTER 0x00000001
#define SERVER_ACCESS_ENUMERATE 0x00000002
#define PRINTER_ACCESS_ADMINISTER 0x00000004
#define PRINTER_ACCESS_USE 0x00000008
#define PRINTER_ACCESS_MANAGE_LIMITED 0x00000040
#define PRINTER_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE)
#define PRINTER_READ (STANDARD_RIGHTS_READ | PRINTER_ACCESS_USE)
#define PRINTER_WRITE (STANDARD_RIGHTS_WRITE | PRINTER_ACCESS_USE)
#define PRINTER_EXECUTE (STANDARD_RIGHTS_EXECUTE | PRINTER_ACCESS_USE)

#define PRINTER_ATTRIBUTE_QUEUED 0x00000001
#define PRINTER_ATTRIBUTE_DIRECT 0x00000002
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_SHARED 0x00000008
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010
#define PRINTER_ATTRIBUTE_HIDDEN 0x00000020
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040
#define PRINTER_ATTRIBUTE_ENABLE_DEVQ 0x00000080
#define PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS 0x00000100
#define PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST 0x00000200
#define PRINTER_ATTRIBUTE_WORK_OFFLINE 0x00000400
#define PRINTER_ATTRIBUTE_ENABLE_BIDI 0x00000800
#define PRINTER_ATTRIBUTE_RAW_ONLY 0x00001000
#define PRINTER_ATTRIBUTE_PUBLISHED 0x00002000

#define PRINTER_STATUS_PAUSED 0x00000001
#define PRINTER_STATUS_ERROR 0x00000002
#define PRINTER_STATUS_PENDING_DELETION 0x00000004
#define PRINTER_STATUS_PAPER_JAM 0x00000008
#define PRINTER_STATUS_PAPER_OUT 0x00000010
#define PRINTER_STATUS_MANUAL_FEED 0x00000020
#define PRINTER_STATUS_PAPER_PROBLEM 0x00000040
#define PRINTER_STATUS_OFFLINE 0x00000080
#define PRINTER_STATUS_IO_ACTIVE 0x00000100
#define PRINTER_STATUS_BUSY 0x00000200
#define PRINTER_STATUS_PRINTING 0x00000400
#define PRINTER_STATUS_OUTPUT_BIN_FULL 0x00000800
#define PRINTER_STATUS_NOT_AVAILABLE 0x00001000
#define PRINTER_STATUS_WAITING 0x00002000
#define PRINTER_STATUS_PROCESSING 0x00004000
#define PRINTER_STATUS_INITIALIZING 0x00008000
#define PRINTER_STATUS_WARMING_UP 0x00010000
#define PRINTER_STATUS_TONER_LOW 0x00020000
#define PRINTER_STATUS_NO_TONER 0x00040000
#define PRINTER_STATUS_PAGE_PUNT 0x00080000
#define PRINTER_STATUS_USER_INTERVENTION 0x00100000
#define PRINTER_STATUS_OUT_OF_MEMORY 0x00200000
#define PRINTER_STATUS_DOOR_OPEN 0x00400000
#define PRINTER_STATUS_SERVER_UNKNOWN 0x00800000
#define PRINTER_STATUS_POWER_SAVE 0x01000000

#define PRINTER_CONTROL_PAUSE 1
#define PRINTER_CONTROL_RESUME 2
#define PRINTER_CONTROL_PURGE 3
#define PRINTER_CONTROL_SET_STATUS 4

#define PRINTER_ENUM_DEFAULT 0x00000001
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ENUM_CONNECTIONS 0x00000004
#define PRINTER_ENUM_NAME 0x00000008
#define PRINTER_ENUM_ICON8 0x00800000

#define DSPRINT_PUBLISH 0x00000001
#define DSPRINT_UPDATE 0x00000002
#define DSPRINT_UNPUBLISH 0x00000004

#define PRINTER_ERROR_ALREADY_EXISTS 1802L

// The printer-data key of GetPrinterData/SetPrinterData.
#define SPLDS_DRIVER_KEY_DEFAULT u"PrinterDriverData"

// The one environment of this machine and its driver folder.
#define PLAT_PRINT_ENVIRONMENT u"Windows x64"
#define PLAT_DRIVER_DIRECTORY u"C:\\Windows\\System32\\spool\\drivers\\x64"

// pDefault NULL or DesiredAccess 0 opens with PRINTER_ACCESS_USE. Unknown
// printer: ERROR_INVALID_PRINTER_NAME.
PLATAPI BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault);
PLATAPI BOOL WINAPI OpenPrinterA(LPSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSA pDefault);
PLATAPI BOOL WINAPI ClosePrinter(HANDLE hPrinter);
// Levels 1, 2 and 5. pDevMode (level 2) is the printer's stored default
// DEVMODE or NULL when it has none.
PLATAPI BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf,
                                LPDWORD pcbNeeded);
// The same in the process code page; level 2 carries the DEVMODEA form of
// the stored DEVMODE (names converted, the private part copied as is).
PLATAPI BOOL WINAPI GetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf,
                                LPDWORD pcbNeeded);
// Level 2 (needs PRINTER_ACCESS_ADMINISTER): port, share name, comment,
// location, print processor, data type, parameters, attributes, priorities
// and the DEVMODE (dmSize + dmDriverExtra bytes; NULL keeps the stored one).
// Level 7 (directory publishing) is accepted and has no effect. Level 0
// takes a PRINTER_CONTROL_* command: pause, resume, purge, or
// PRINTER_CONTROL_SET_STATUS with pPrinter pointing to the new status DWORD.
PLATAPI BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command);
// Levels 0, 5 (the two time-outs) and 7 only (no strings to convert).
PLATAPI BOOL WINAPI SetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command);
// Levels 1 to 3; pEnvironment NULL or "Windows x64". Paths are full paths in
// the driver folder's "3" subfolder.
PLATAPI BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                      DWORD cbBuf, LPDWORD pcbNeeded);
// Level 1: "C:\Windows\System32\spool\drivers\x64" (the folder is made when
// missing).
PLATAPI BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level,
                                               LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded);
// Levels 1 and 2 of the local printers (PRINTER_ENUM_LOCAL), by name.
PLATAPI BOOL WINAPI EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                                  LPDWORD pcbNeeded, LPDWORD pcReturned);

// Ports of the installed port monitors.
typedef struct _PORT_INFO_2W {
  LPWSTR pPortName;
  LPWSTR pMonitorName;
  LPWSTR pDescription;
  DWORD fPortType;
  DWORD Reserved;
} PORT_INFO_2W, *PPORT_INFO_2W, *LPPORT_INFO_2W;
static_assert(sizeof(PORT_INFO_2W) == PlatLayout(20, 32) &&
              offsetof(PORT_INFO_2W, fPortType) == PlatLayout(12, 24));

#define PORT_TYPE_WRITE 0x0001
#define PORT_TYPE_READ 0x0002
#define PORT_TYPE_REDIRECTED 0x0004
#define PORT_TYPE_NET_ATTACHED 0x0008

// Level 2 of the ports served by port monitors (PlatSpoolerAddPort), on
// this machine only (pName NULL or empty).
PLATAPI BOOL WINAPI EnumPortsW(LPWSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded,
                               LPDWORD pcReturned);

// Installing. Level 2 or 3; the files are expected in the driver folder's
// "3" subfolder already; paths given are reduced to their file names.
PLATAPI BOOL WINAPI AddPrinterDriverW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo);
PLATAPI BOOL WINAPI DeletePrinterDriverW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pDriverName);
// Level 2: name, port, driver (must be installed), and the optional fields.
// The handle has PRINTER_ALL_ACCESS.
PLATAPI HANDLE WINAPI AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter);
PLATAPI BOOL WINAPI DeletePrinter(HANDLE hPrinter);

// Printer data. GetPrinterData/SetPrinterData work on the key
// "PrinterDriverData"; the Ex forms take any key (subkeys by backslash).
// Writes need PRINTER_ACCESS_ADMINISTER (else ERROR_ACCESS_DENIED).
// GetPrinterDataA/W ask the port's monitor first (GetPrinterDataFromPort,
// control code 0; its answer comes back as REG_BINARY) when the printer's
// port has one, and read the stored value when it gives no answer.
PLATAPI DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData,
                                     DWORD nSize, LPDWORD pcbNeeded);
// String values come back in the process code page.
PLATAPI DWORD WINAPI GetPrinterDataA(HANDLE hPrinter, LPSTR pValueName, LPDWORD pType, LPBYTE pData,
                                     DWORD nSize, LPDWORD pcbNeeded);
PLATAPI DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                                       LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded);
PLATAPI DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData,
                                     DWORD cbData);
PLATAPI DWORD WINAPI SetPrinterDataA(HANDLE hPrinter, LPSTR pValueName, DWORD Type, LPBYTE pData,
                                     DWORD cbData);
PLATAPI DWORD WINAPI SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type,
                                       LPBYTE pData, DWORD cbData);
PLATAPI DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName);
PLATAPI DWORD WINAPI DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName);
// Values of "PrinterDriverData" in the order they were first set.
// cbValueName (bytes) and cbData both 0: *pcbValueName and *pcbData receive
// the largest name and data sizes of all values (ERROR_SUCCESS).
// A short buffer gives ERROR_MORE_DATA with the sizes needed.
PLATAPI DWORD WINAPI EnumPrinterDataW(HANDLE hPrinter, DWORD dwIndex, LPWSTR pValueName, DWORD cbValueName,
                                      LPDWORD pcbValueName, LPDWORD pType, LPBYTE pData, DWORD cbData,
                                      LPDWORD pcbData);

// ---- print jobs ----
// A job is spooled to its own file under C:\Windows\System32\spool\PRINTERS
// and recorded in the printer's key ("Jobs\<id>"), so every process of the
// root sees it. On a printer whose port has a port monitor the job is sent
// through the monitors at EndDocPrinter (JOB_STATUS_PRINTING meanwhile) and
// then deleted, or kept as printed with PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS;
// a DI_CHANNEL document goes to the port at once, StartDocPort at level 2
// (DOC_INFO_2 with dwMode DI_CHANNEL and JobId 0). Elsewhere a job ends in
// its spool file, waiting (status 0) after EndDocPrinter.

typedef struct _DOC_INFO_1W {
  LPWSTR pDocName;
  LPWSTR pOutputFile;
  LPWSTR pDatatype;
} DOC_INFO_1W, *PDOC_INFO_1W, *LPDOC_INFO_1W;
static_assert(sizeof(DOC_INFO_1W) == PlatLayout(12, 24) &&
              offsetof(DOC_INFO_1W, pDatatype) == PlatLayout(8, 16));

typedef struct _DOC_INFO_2W {
  LPWSTR pDocName;
  LPWSTR pOutputFile;
  LPWSTR pDatatype;
  DWORD dwMode;
  DWORD JobId;
} DOC_INFO_2W, *PDOC_INFO_2W, *LPDOC_INFO_2W;
static_assert(sizeof(DOC_INFO_2W) == PlatLayout(20, 32) &&
              offsetof(DOC_INFO_2W, dwMode) == PlatLayout(12, 24) &&
              offsetof(DOC_INFO_2W, JobId) == PlatLayout(16, 28));

typedef struct _DOC_INFO_3W {
  LPWSTR pDocName;
  LPWSTR pOutputFile;
  LPWSTR pDatatype;
  DWORD dwFlags;
} DOC_INFO_3W, *PDOC_INFO_3W, *LPDOC_INFO_3W;
static_assert(sizeof(DOC_INFO_3W) == PlatLayout(16, 32) &&
              offsetof(DOC_INFO_3W, dwFlags) == PlatLayout(12, 24));

// DOC_INFO_2 dwMode and DOC_INFO_3 dwFlags.
#define DI_CHANNEL 1
#define DI_READ_SPOOL_JOB 3
#ifndef DI_MEMORYMAP_WRITE
#define DI_MEMORYMAP_WRITE 1
#endif

typedef struct _JOB_INFO_1W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pDatatype;
  LPWSTR pStatus;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD TotalPages;
  DWORD PagesPrinted;
  SYSTEMTIME Submitted;
} JOB_INFO_1W, *PJOB_INFO_1W, *LPJOB_INFO_1W;
static_assert(sizeof(JOB_INFO_1W) == PlatLayout(64, 96) &&
              offsetof(JOB_INFO_1W, pPrinterName) == PlatLayout(4, 8) &&
              offsetof(JOB_INFO_1W, Status) == PlatLayout(28, 56) &&
              offsetof(JOB_INFO_1W, PagesPrinted) == PlatLayout(44, 72) &&
              offsetof(JOB_INFO_1W, Submitted) == PlatLayout(48, 76));

typedef struct _JOB_INFO_1A {
  DWORD JobId;
  LPSTR pPrinterName;
  LPSTR pMachineName;
  LPSTR pUserName;
  LPSTR pDocument;
  LPSTR pDatatype;
  LPSTR pStatus;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD TotalPages;
  DWORD PagesPrinted;
  SYSTEMTIME Submitted;
} JOB_INFO_1A, *PJOB_INFO_1A, *LPJOB_INFO_1A;
static_assert(sizeof(JOB_INFO_1A) == PlatLayout(64, 96));

typedef struct _JOB_INFO_2W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pNotifyName;
  LPWSTR pDatatype;
  LPWSTR pPrintProcessor;
  LPWSTR pParameters;
  LPWSTR pDriverName;
  struct _devicemodeW* pDevMode;
  LPWSTR pStatus;
  PVOID pSecurityDescriptor;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD TotalPages;
  DWORD Size;
  SYSTEMTIME Submitted;
  DWORD Time;
  DWORD PagesPrinted;
} JOB_INFO_2W, *PJOB_INFO_2W, *LPJOB_INFO_2W;
static_assert(sizeof(JOB_INFO_2W) == PlatLayout(104, 160) &&
              offsetof(JOB_INFO_2W, pDevMode) == PlatLayout(40, 80) &&
              offsetof(JOB_INFO_2W, pSecurityDescriptor) == PlatLayout(48, 96) &&
              offsetof(JOB_INFO_2W, Status) == PlatLayout(52, 104) &&
              offsetof(JOB_INFO_2W, Size) == PlatLayout(76, 128) &&
              offsetof(JOB_INFO_2W, Submitted) == PlatLayout(80, 132) &&
              offsetof(JOB_INFO_2W, Time) == PlatLayout(96, 148) &&
              offsetof(JOB_INFO_2W, PagesPrinted) == PlatLayout(100, 152));

typedef struct _JOB_INFO_2A {
  DWORD JobId;
  LPSTR pPrinterName;
  LPSTR pMachineName;
  LPSTR pUserName;
  LPSTR pDocument;
  LPSTR pNotifyName;
  LPSTR pDatatype;
  LPSTR pPrintProcessor;
  LPSTR pParameters;
  LPSTR pDriverName;
  struct _devicemodeA* pDevMode;
  LPSTR pStatus;
  PVOID pSecurityDescriptor;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD TotalPages;
  DWORD Size;
  SYSTEMTIME Submitted;
  DWORD Time;
  DWORD PagesPrinted;
} JOB_INFO_2A, *PJOB_INFO_2A, *LPJOB_INFO_2A;
static_assert(sizeof(JOB_INFO_2A) == PlatLayout(104, 160));

#define JOB_CONTROL_PAUSE 1
#define JOB_CONTROL_RESUME 2
#define JOB_CONTROL_CANCEL 3
#define JOB_CONTROL_RESTART 4
#define JOB_CONTROL_DELETE 5
#define JOB_CONTROL_SENT_TO_PRINTER 6
#define JOB_CONTROL_LAST_PAGE_EJECTED 7
#define JOB_CONTROL_RETAIN 8
#define JOB_CONTROL_RELEASE 9

#define JOB_STATUS_PAUSED 0x00000001
#define JOB_STATUS_ERROR 0x00000002
#define JOB_STATUS_DELETING 0x00000004
#define JOB_STATUS_SPOOLING 0x00000008
#define JOB_STATUS_PRINTING 0x00000010
#define JOB_STATUS_OFFLINE 0x00000020
#define JOB_STATUS_PAPEROUT 0x00000040
#define JOB_STATUS_PRINTED 0x00000080
#define JOB_STATUS_DELETED 0x00000100
#define JOB_STATUS_BLOCKED_DEVQ 0x00000200
#define JOB_STATUS_USER_INTERVENTION 0x00000400
#define JOB_STATUS_RESTART 0x00000800
#define JOB_STATUS_COMPLETE 0x00001000
#define JOB_STATUS_RETAINED 0x00002000

#define JOB_POSITION_UNSPECIFIED 0
#define MIN_PRIORITY 1
#define MAX_PRIORITY 99
#define DEF_PRIORITY 1

#ifndef ERROR_SPL_NO_STARTDOC
#define ERROR_SPL_NO_STARTDOC 3003L
#endif
#ifndef ERROR_INVALID_PRIORITY
#define ERROR_INVALID_PRIORITY 1800L
#endif

// Starts a document on the handle (needs PRINTER_ACCESS_USE): levels 1 to 3
// (DOC_INFO_1W/2W/3W; dwMode or dwFlags recorded, DI_READ_SPOOL_JOB is not
// supported). Returns the new job's id, 0 on failure (a document already
// started on the handle: ERROR_INVALID_PRINTER_STATE).
PLATAPI DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo);
// Without a started document these fail with ERROR_SPL_NO_STARTDOC; on a
// cancelled job with ERROR_PRINT_CANCELLED.
PLATAPI BOOL WINAPI StartPagePrinter(HANDLE hPrinter);
PLATAPI BOOL WINAPI EndPagePrinter(HANDLE hPrinter);
// Appends the bytes to the job's spool file; *pcWritten may be less than
// cbBuf (the caller writes the rest). Each call's written size is recorded.
PLATAPI BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
// Ends the document: the job waits in its spool file, or is sent to its port
// (a cancelled job is deleted instead).
PLATAPI BOOL WINAPI EndDocPrinter(HANDLE hPrinter);
// Deletes the handle's current job and its spool file; later calls on the
// document fail with ERROR_PRINT_CANCELLED until EndDocPrinter.
PLATAPI BOOL WINAPI AbortPrinter(HANDLE hPrinter);
// Levels 1 and 2; an unknown job id fails with ERROR_INVALID_PARAMETER.
PLATAPI BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                            LPDWORD pcbNeeded);
// Level 0 (command only), 1 or 2: document, user, data type, status text
// and priority (1..99) are taken; level 2 also the notify name, parameters,
// start and until times. Then the JOB_CONTROL_* command, if any, is
// applied and recorded: CANCEL and DELETE mark the job deleting (a job no
// longer spooling is deleted at once), PAUSE/RESUME, RETAIN/RELEASE and
// RESTART set and clear their status bits, the others are recorded only.
PLATAPI BOOL WINAPI SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command);
// The printer's jobs in id order from index FirstJob, at most NoJobs.
PLATAPI BOOL WINAPI EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob,
                              DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned);
// The same in the process code page (level 2: the DEVMODEA form).
PLATAPI BOOL WINAPI EnumJobsA(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob,
                              DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned);

// ---- the ANSI calls a language monitor and a loader make ----

typedef struct _PRINTER_INFO_5W {
  LPWSTR pPrinterName;
  LPWSTR pPortName;
  DWORD Attributes;
  DWORD DeviceNotSelectedTimeout;  // seconds
  DWORD TransmissionRetryTimeout;  // seconds
} PRINTER_INFO_5W, *PPRINTER_INFO_5W, *LPPRINTER_INFO_5W;
static_assert(sizeof(PRINTER_INFO_5W) == PlatLayout(20, 32) &&
              offsetof(PRINTER_INFO_5W, TransmissionRetryTimeout) == PlatLayout(16, 24));

typedef struct _PRINTER_INFO_5A {
  LPSTR pPrinterName;
  LPSTR pPortName;
  DWORD Attributes;
  DWORD DeviceNotSelectedTimeout;
  DWORD TransmissionRetryTimeout;
} PRINTER_INFO_5A, *PPRINTER_INFO_5A, *LPPRINTER_INFO_5A;
static_assert(sizeof(PRINTER_INFO_5A) == PlatLayout(20, 32));

typedef struct _DOC_INFO_1A {
  LPSTR pDocName;
  LPSTR pOutputFile;
  LPSTR pDatatype;
} DOC_INFO_1A, *PDOC_INFO_1A, *LPDOC_INFO_1A;
static_assert(sizeof(DOC_INFO_1A) == PlatLayout(12, 24));

typedef struct _DOC_INFO_2A {
  LPSTR pDocName;
  LPSTR pOutputFile;
  LPSTR pDatatype;
  DWORD dwMode;
  DWORD JobId;
} DOC_INFO_2A, *PDOC_INFO_2A, *LPDOC_INFO_2A;
static_assert(sizeof(DOC_INFO_2A) == PlatLayout(20, 32) &&
              offsetof(DOC_INFO_2A, JobId) == PlatLayout(16, 28));

typedef struct _DOC_INFO_3A {
  LPSTR pDocName;
  LPSTR pOutputFile;
  LPSTR pDatatype;
  DWORD dwFlags;
} DOC_INFO_3A, *PDOC_INFO_3A, *LPDOC_INFO_3A;
static_assert(sizeof(DOC_INFO_3A) == PlatLayout(16, 32) &&
              offsetof(DOC_INFO_3A, dwFlags) == PlatLayout(12, 24));

typedef struct _DRIVER_INFO_2A {
  DWORD cVersion;
  LPSTR pName;
  LPSTR pEnvironment;
  LPSTR pDriverPath;
  LPSTR pDataFile;
  LPSTR pConfigFile;
} DRIVER_INFO_2A, *PDRIVER_INFO_2A, *LPDRIVER_INFO_2A;
static_assert(sizeof(DRIVER_INFO_2A) == PlatLayout(24, 48));

// Levels 1 to 3 (a DOC_INFO_3A with DI_CHANNEL on a printer whose port has
// monitors goes to the port at once, see winsplp.h).
PLATAPI DWORD WINAPI StartDocPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo);
// Levels 1 and 2, in the process code page.
PLATAPI BOOL WINAPI GetJobA(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                            LPDWORD pcbNeeded);
// Level 0 (the command only).
PLATAPI BOOL WINAPI SetJobA(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command);
// Levels 1 and 2.
PLATAPI BOOL WINAPI GetPrinterDriverA(HANDLE hPrinter, LPSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                      DWORD cbBuf, LPDWORD pcbNeeded);
