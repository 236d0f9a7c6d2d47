// The port monitor stand-in SIMPMON.DLL: a MONITOR2 whose ports each lead to
// a simulated printer. Tests script it through these exports (bound by name
// from the loaded module, so they reach the instance the spooler loaded):
// entries left out of the table, an open that fails, writes accepted in
// full, in part or refused, and every call logged with whether a watched
// lock (the language monitor's) was held by the calling thread.
#pragma once

#include "platform/windows.h"

#ifdef __cplusplus
namespace simprinter {
class Printer;
}
#endif

// What one scripted write does; calls beyond the script take everything.
#define PORTMON_WRITE_ALL 0      // every byte
#define PORTMON_WRITE_PART 1     // at most dwBytes, TRUE
#define PORTMON_WRITE_FAIL 2     // nothing, FALSE with dwError
#define PORTMON_WRITE_NOTHING 3  // 0 bytes, TRUE

typedef struct _PORTMON_CALL {
  char szCall[32];   // "OpenPort", "WritePort", "GetPrinterDataFromPort", ...
  WCHAR szPort[64];  // the port it concerned ("" for the monitor's own calls)
  DWORD dwControl;   // GetPrinterDataFromPort's control code
  DWORD cbIn;        // bytes handed in (write size, IOCTL input)
  DWORD cbOut;       // bytes handed out (written, read, IOCTL output)
  DWORD dwLevel;     // StartDocPort's level
  DWORD dwJobId;     // StartDocPort's job id
  BOOL bResult;
  DWORD dwError;   // last error when bResult is FALSE
  BOOL bLockHeld;  // the watched lock was held by the calling thread
} PORTMON_CALL;

#define PORTMON_DLL u"SIMPMON.DLL"

#ifdef __cplusplus
extern "C" {
#endif
// Before InitializePrintMonitor2: leave this entry out of the table
// ("pfnReadPort", ...); NULL puts every entry back.
typedef void(WINAPI* PFN_PortMonOmitEntry)(LPCSTR entry);
// OpenPort of the port fails with the error (0: opens).
typedef void(WINAPI* PFN_PortMonFailOpen)(LPCWSTR port, DWORD error);
// Appends a write outcome to the port's script.
typedef void(WINAPI* PFN_PortMonScriptWrite)(LPCWSTR port, DWORD kind, DWORD bytes, DWORD error);
// A printer that stops reading for a while: once the port has taken cbAfter
// more bytes, every write answers as kind (PORTMON_WRITE_FAIL with the
// error, or PORTMON_WRITE_NOTHING) for ms of machine time. ms 0 ends it.
typedef void(WINAPI* PFN_PortMonStallWrites)(LPCWSTR port, DWORD kind, DWORD cbAfter, DWORD ms, DWORD error);
// The data-waiting question fails with the error (0: answers).
typedef void(WINAPI* PFN_PortMonFailDataQuestion)(LPCWSTR port, DWORD error);
// The IEEE 1284 capabilities of an LPT port (default ECP with RLE: 0x300).
typedef void(WINAPI* PFN_PortMonSetDeviceCaps)(LPCWSTR port, WORD caps);
// The lock whose owner is noted with every call (NULL: none).
typedef void(WINAPI* PFN_PortMonWatchLock)(const CRITICAL_SECTION* lock);
// The calls so far; returns the count and copies at most cMax.
typedef DWORD(WINAPI* PFN_PortMonCalls)(PORTMON_CALL* calls, DWORD cMax);
// Every byte written to the port (in every document) and the sizes of the
// WritePort calls that took them; returns the count, copies at most cMax.
typedef DWORD(WINAPI* PFN_PortMonBytes)(LPCWSTR port, BYTE* data, DWORD cMax);
typedef DWORD(WINAPI* PFN_PortMonWriteSizes)(LPCWSTR port, LPDWORD sizes, DWORD cMax);
// The time-outs the port keeps across documents.
typedef BOOL(WINAPI* PFN_PortMonTimeouts)(LPCWSTR port, COMMTIMEOUTS* timeouts);
// The simulated printer behind a port (made on first use, kept until the
// module unloads).
#ifdef __cplusplus
typedef simprinter::Printer*(WINAPI* PFN_PortMonPrinter)(LPCWSTR port);
#endif
// Forgets ports, scripts, log and omitted entries.
typedef void(WINAPI* PFN_PortMonReset)(void);
#ifdef __cplusplus
}
#endif
