// Reading the printer's replies through the port monitor below.
//
// These run under the port's I/O lock (csPortIo), which the caller holds:
// the reply buffer of the port belongs to its holder. csMonitor must not be
// held while they wait.
#pragma once

#include "platform/windows.h"

struct PortContext;

// Reads in pieces of at most cbReadChunk until a piece comes back short or
// the buffer is full. Returns 0 or a Win32 error; *pcbRead counts the bytes
// read before an error too.
DWORD ReadPortChunked(PortContext* pPort, BYTE* pBuf, DWORD cbBuf, DWORD* pcbRead);
// One chunked read; a PJL reply that came without its closing form feed is
// read on every 200 ms for up to 10 s.
DWORD ReadPortReply(PortContext* pPort, BYTE* pBuf, DWORD cbBuf, DWORD* pcbRead);
// ReadPortReply every 1 ms until data comes or dwTimeout ms pass (TRUE with
// 0 bytes); FALSE on a read error or a port that is not open.
BOOL ReadReplyWithTimeout(PortContext* pPort, BYTE* pBuf, DWORD cbBuf, DWORD* pcbRead, DWORD dwTimeout);
