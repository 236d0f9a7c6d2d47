// The port's status polling thread and the synchronous status reads the
// job path asks for.
//
// The thread keeps its own view of the status; it takes csMonitor only for
// short reads and writes of the port's fields (flags are atomic), never
// while it waits on the port, the SNMP client or its event.
#pragma once

#include "platform/windows.h"

struct PortContext;

#define STATUS_NONE_MARKER 0x7FFFFFFFu
#define STATUS_REQ_POLL_DUE 0x1u
#define STATUS_REQ_CAPABLE 0x8u
#define STATUS_REQ_FIRST 0x10u
#define STATUS_THREAD_STACK_BYTES 16384u
#define STATUS_RETRY_STEP_MS 100u
#define STATUS_RETRY_LIMIT_MS 3000u
#define STATUS_ROUND_MS 300u
#define STATUS_ROUND_IN_ERROR_MS 10u
#define STATUS_WRITE_WAIT_MS 4999u
#define STATUS_FRESH_STEP_MS 10u
#define STATUS_FRESH_LIMIT_MS 5000u
// A printer silent this long renews the answer tick and keeps its status.
#define STATUS_SILENCE_LIMIT_MS 60000u

// The thread's own view of the printer.
typedef struct StatusView {
  DWORD dwMainCode;
  DWORD dwSubCode;
  DWORD dwOnline;
  DWORD dwRequest;
  DWORD dwInError;
  DWORD dwLastPollTick;
  DWORD dwLastAnswerTick;
} StatusView;

// Sets the run bit, makes the wake event and starts the thread; waits in
// 100 ms steps until it is alive. FALSE (run bit cleared) when the event or
// the thread cannot be made.
BOOL StartStatusThread(PortContext* pPort);
// Clears the run bit, wakes the thread and sleeps in dwStepMs steps until
// it has gone.
void StopStatusThread(PortContext* pPort, DWORD dwStepMs);
DWORD WINAPI StatusThreadProc(LPVOID pParam);

// One round of the thread's poll and the single read under it.
void PollPrinterStatus(PortContext* pPort, StatusView* pView);
void PollPrinterStatusOnce(PortContext* pPort, StatusView* pView);

// A failed write: TRUE when it should be reported as success and retried.
BOOL WaitForStatusAfterWriteFailure(PortContext* pPort);
// One synchronous status read; TRUE when it changed the current status.
BOOL RefreshPrinterStatus(PortContext* pPort);
// First write: TRUE only when the status poll could not be written.
BOOL RequestFreshStatus(PortContext* pPort);
// Start of a document: SNMP flags, the request state, the shared block's
// document and status, the poll intervals.
void ResetJobStatusAndIntervals(PortContext* pPort, LPCSTR pszDocument);
