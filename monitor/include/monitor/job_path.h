// The document calls' own steps: the busy time-out of a document, the job
// mode of its document information and the status monitor of the console
// session at the first write.
#pragma once

#include "platform/windows.h"

struct PortContext;

#define LM_JOB_CHANNEL 1u
#define LM_JOB_NORMAL 2u
#define LM_STATUS_MONITOR_READY_WAIT_MS 5000u

// First non-zero of: the LPT port's write total time-out constant, the
// printer's TransmissionRetryTimeout x 1000, "BusyTimeOut", 90,000 ms.
DWORD ComputeBusyTimeOut(PortContext* pPort);
// 1 (channel) for a level-2 document with JobId 0 and dwMode DI_CHANNEL,
// else 2.
DWORD JobModeOf(DWORD dwLevel, const BYTE* pDocInfo);
// First write: the status monitor of the console session, started when
// none runs there; its process becomes piStatusMonitor.
void EnsureStatusMonitor(PortContext* pPort);
// The console session, bound by name from "Kernel32.dll" (0 without it).
DWORD ConsoleSessionId(void);
// The shared job-data word (first data of a document).
void SetSharedJobData(PortContext* pPort, DWORD dwValue);
// TRUE once the open document's data has begun to pass to the port. The
// first write marks it under csPortIo, so a question holding csPortIo sees
// either no data yet (and the data waits for it) or data it must not join.
BOOL IsDocumentDataStarted(const PortContext* pPort);
