// The language monitor's instance and per-port context, shared by every
// concern of the monitor.
//
// Lock order (never taken the other way round):
//   LanguageMonitor::csMonitor  ->  PortContext::csPortIo  ->  the port's shared-block mutex
// csMonitor guards the port list and every field shared with the threads
// (flags, status, handles); it is never held while waiting on port I/O.
// csPortIo serialises the slow exchanges with the printer (reply re-reads,
// memory queries, inquiries) of one port, so one silent printer never
// stalls the others; the port's reply buffer belongs to whoever holds it.
#pragma once

#include <atomic>

#include "platform/windows.h"
#include "platform/winsplp.h"

// dwFlags bits of a PortContext.
#define LMF_DOC_STARTED 0x1u
#define LMF_PORT_OPEN 0x10u
#define LMF_STATUS_CAPABLE 0x20u
#define LMF_WRITE_FAILING 0x80u
#define LMF_QUEUE_STATUS_SET 0x800u
#define LMF_NO_DATA_YET 0x1000u
#define LMF_STATUS_WANTED 0x2000u
#define LMF_PRINTER_ERROR 0x4000u
#define LMF_JOB_CANCELLED 0x8000u
#define LMF_STATUS_ALIVE 0x10000u
#define LMF_STATUS_RUN 0x20000u
#define LMF_STATUS_WAITING 0x80000u
#define LMF_LAUNCHER_ALIVE 0x100000u
#define LMF_LAUNCHER_RUN 0x200000u
#define LMF_LAUNCHER_WAITING 0x800000u
#define LMF_LAUNCH_REQUESTED 0x2000000u
#define LMF_DCS_REQUEST 0x4000000u
#define LMF_PERDAY_WRITTEN 0x8000000u
// Cleared at each successful StartDocPort (LMF_NO_DATA_YET is set then).
#define LMF_CLEAR_AT_STARTDOC 0x0C08EFC2u

// dwPortKind and dwPortSubtype values.
#define LM_PORT_LPT 0x1u
#define LM_PORT_USB 0x20000000u
#define LM_PORT_UNC 0x40000000u
#define LM_PORT_NETWORK 0x80000000u
#define LM_SUBTYPE_LPT 0x1u
#define LM_SUBTYPE_USB 0x20020000u
#define LM_SUBTYPE_QX1USB 0x20010000u
#define LM_SUBTYPE_UNC 0x40000000u
#define LM_SUBTYPE_NETWORK 0x80000000u
#define LM_SUBTYPE_IPV4 0x80010000u

// dwWriterFlags: the registry-writer thread is running.
#define LMW_WRITER_RUNNING 0x40000u

#define LM_READ_BUFFER_SIZE 65536u
#define LM_NAME_CHARS 260u

struct SharedStatusBlock;
struct RegistryWriter;
struct StatusMonitorNode;

typedef struct PortContext {
  DWORD cbContext;
  struct PortContext* pNext;
  LPSTR pszPortName;
  // Read and changed by the port's threads: every change is one atomic
  // operation (PortSetFlags / PortClearFlags), so no bit is lost.
  std::atomic<DWORD> dwFlags;
  LPSTR pszPrinterName;
  DWORD dwJobMode;
  DWORD dwJobId;
  DWORD dwDocLevel;
  LPWSTR pwszPrinterName;
  LPWSTR pwszPortName;
  DWORD bNoStatus;
  DWORD dwPortKind;
  DWORD dwPortSubtype;
  HANDLE hPort;
  HANDLE hPrinter;
  BYTE bPrinterAccess;
  HANDLE hStatusWake;
  DWORD dwQueueStatus;
  DWORD dwMainCode;
  DWORD dwSubCode;
  DWORD dwOnline;
  DWORD dwLanguages;
  DWORD cbRequestWritten;
  DWORD bRequestDone;
  DWORD bFirstWriteFailed;
  DWORD bNetwork;
  DWORD dwSnmpFlags;
  LPSTR pszDriverFolder;
  LPSTR pszIpAddress;
  HMODULE hWinsock;
  FARPROC pfnWSAStartup;
  FARPROC pfnWSACleanup;
  FARPROC pfnWSASocketA;
  FARPROC pfnWSAIoctl;
  FARPROC pfnclosesocket;
  HMODULE hSnmpModule;
  DWORD dwSnmpHandle;
  FARPROC pfnSnmpOpen;
  FARPROC pfnSnmpPost;
  FARPROC pfnSnmpClose;
  DWORD dwSnmpError;
  LPVOID pSnmpReply;
  DWORD dwLocalInterval;
  DWORD dwNetworkInterval;
  MONITOR2 LowerMonitor;
  HANDLE hSharedMapping;
  struct SharedStatusBlock* pShared;
  SECURITY_ATTRIBUTES saShared;
  HANDLE hSharedMutex;
  HANDLE hLauncherEvent;
  CHAR szWarningProgram[LM_NAME_CHARS];
  PROCESS_INFORMATION piWarningProgram;
  DWORD dwWriterFlags;
  struct RegistryWriter* pWriter;
  HANDLE hLauncherThread;
  DWORD bModeNegotiated;
  WORD wDeviceCaps;
  WORD wSavedReadMask;
  WORD wSavedWriteMask;
  DWORD dwBusyTimeOut;
  DWORD dwWriteStartTick;
  OSVERSIONINFOA osVersion;
  DWORD cbReadChunk;
  LPSTR pszStatusMonitorPath;
  LPSTR pszStatusMonitorKey;
  LPSTR pszPrinterCode;
  LPSTR pszStatusMonitorSupportCode;
  LPSTR pszGetIPDll;
  DWORD dwManualDuplex;
  DWORD dwAdjustDCS;
  DWORD dwUSBBufferClear;
  DWORD dwStatusRequest;
  DWORD dwWarningDisplay;
  DWORD dwStatusRequestMode;
  PROCESS_INFORMATION piStatusMonitor;
  struct StatusMonitorNode* pStatusMonitors;
  DWORD bLaunchResult;
  DWORD dwLastJobEndTick;
  DWORD dwContinuousJobInterval;
  DWORD dwWarningConfirmTime;
  struct LanguageMonitor* pMonitor;
  // Slow exchanges with this port's printer and the reply buffer they use.
  CRITICAL_SECTION csPortIo;
  BYTE* abReadBuffer;  // LM_READ_BUFFER_SIZE bytes, owned by the holder of csPortIo
  // Status fields of a shared-block update skipped on a mutex time-out,
  // written at the next update (SHARED_PENDING_* bits).
  std::atomic<DWORD> dwSharedPending;
  CHAR szPortNameText[1];  // the port name, NUL-terminated, runs past the record
} PortContext;

typedef struct LanguageMonitor {
  MONITOR2 Monitor2;  // first: the instance pointer is the table pointer and the handle
  PMONITORINIT pMonitorInit;
  PortContext* pPortList;
  CRITICAL_SECTION csMonitor;
} LanguageMonitor;

// Atomic changes of a port's state bits; they return the flags before.
inline DWORD PortSetFlags(PortContext* pPort, DWORD dwBits) {
  return pPort->dwFlags.fetch_or(dwBits);
}
inline DWORD PortClearFlags(PortContext* pPort, DWORD dwBits) {
  return pPort->dwFlags.fetch_and(~dwBits);
}
inline BOOL PortHasFlags(const PortContext* pPort, DWORD dwBits) {
  return (pPort->dwFlags.load() & dwBits) == dwBits;
}
