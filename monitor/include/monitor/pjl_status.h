// A PJL status reply made the port's status, and the job-start status check.
//
// Replies are read under the port's I/O lock and parsed there (the parse
// keeps no pointer into the reply buffer); the parsed reply is applied
// afterwards under csMonitor and the port's mutex. Lock order: csMonitor,
// then csPortIo, then the shared-block mutex; never csMonitor while
// csPortIo is held.
#pragma once

#include "monitor/pjl_reply.h"
#include "platform/windows.h"

struct PortContext;

// Reads one reply into the port's buffer (ReadPortReply) and parses it.
// Returns the read's error; pReply->cRecords 0 when nothing was parsed.
DWORD ReadPjlStatusReply(PortContext* pPort, PjlReply* pReply, DWORD* pcbRead);

// The last record becomes the block's status words and, when it has extra
// codes, the shared code list (cleared when it has none); a reply of two
// records or more whose last record changes the status makes it current.
// *pdwOnline takes the last record's online value (under csMonitor).
// FALSE when the reply holds no record.
BOOL ApplyPjlStatusRecords(PortContext* pPort, const PjlReply* pReply, DWORD* pdwOnline, DWORD* pdwMainCode,
                           DWORD* pdwSubCode);
BOOL ApplyPjlStatusReply(PortContext* pPort, const BYTE* pData, DWORD cbData, DWORD* pdwOnline,
                         DWORD* pdwMainCode, DWORD* pdwSubCode);

// Applies with the port's own online word as target; a changed status
// becomes current and, for a normal job, goes to the queue.
BOOL UpdateStatusFromRecords(PortContext* pPort, const PjlReply* pReply);
BOOL UpdateStatusFromReply(PortContext* pPort, const BYTE* pData, DWORD cbData);

// First write of a document: makes sure the port is status capable and the
// job-start status request is written. FALSE with the last error set.
// Call without csMonitor held.
BOOL CheckInitialStatus(PortContext* pPort);
