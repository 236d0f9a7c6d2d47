// What the spooler's jobs show beyond the Win32 calls: the cancel state
// the GDI engine's EngCheckAbort reads, and, for tests, a job's spool file,
// the sizes of its WritePrinter calls and write faults.
#pragma once

#include "platform/types.h"

// TRUE when the handle's current document was cancelled: by AbortPrinter on
// the handle, or by SetJobW(JOB_CONTROL_CANCEL or _DELETE) from any handle
// or process of the root. FALSE for a handle without a document.
PLATAPI BOOL PlatSpoolerIsJobCancelled(HANDLE hPrinter);
// The same for a job of the handle's printer by id: the handle's own
// document as above, any other job while it is recorded as cancelled (a job
// already deleted, or unknown, gives FALSE).
PLATAPI BOOL PlatSpoolerIsJobIdCancelled(HANDLE hPrinter, DWORD JobId);

// ---- test support ----
// The Windows path of a job's spool file; its length, 0 for an unknown job
// or a short buffer.
PLATAPI DWORD PlatSpoolerGetJobSpoolFile(HANDLE hPrinter, DWORD JobId, LPWSTR pPath, DWORD cchPath);
// The written size of each WritePrinter call of the job, in order (calls
// that wrote nothing included): *pcWrites receives the number of calls, up
// to cMax sizes are copied. FALSE (ERROR_INVALID_PARAMETER) for an unknown
// job.
PLATAPI BOOL PlatSpoolerGetJobWrites(HANDLE hPrinter, DWORD JobId, LPDWORD pSizes, DWORD cMax,
                                     LPDWORD pcWrites);
// The JOB_CONTROL_* commands SetJobW applied to the job, in order:
// *pcCommands receives their number, up to cMax are copied. FALSE
// (ERROR_INVALID_PARAMETER) for an unknown job.
PLATAPI BOOL PlatSpoolerGetJobControls(HANDLE hPrinter, DWORD JobId, LPDWORD pCommands, DWORD cMax,
                                       LPDWORD pcCommands);
// From the callNumber-th WritePrinter call of a job on (1 = the first),
// every call fails with the error and writes nothing; 0 lifts it.
PLATAPI void PlatSpoolerFailWritesFrom(DWORD callNumber, DWORD error);
// Every WritePrinter call writes at most maxBytes (reported in *pcWritten);
// 0 lifts it. PlatSpoolerResetHooks lifts both.
PLATAPI void PlatSpoolerLimitWrites(DWORD maxBytes);
