// The printer's memory: installed (INFO CONFIG, "MEMORY=") and available
// (INFO MEMORY, "TOTAL=").
#pragma once

#include "platform/windows.h"

struct PortContext;

// The failure value of the queries; no answer can take it.
#define PJL_MEMORY_UNKNOWN 0xFFFFFFFFu

// Finds the answer behind the echo line: the line beginning with the key
// gives digits up to its carriage return (none: 0). FALSE when the data
// holds no usable answer (no echo, no key line, a stray byte, more than
// ten digits, a value above 0xFFFFFFFE, data ending before the CR).
BOOL FindPjlMemoryAnswer(const BYTE* pData, DWORD cbData, LPCSTR pszEcho, LPCSTR pszKey, DWORD* pValue);

// Ask the printer, reading for up to 20 s; the number or PJL_MEMORY_UNKNOWN
// (also, without asking, while a document's data is passing to the port).
// Call without csMonitor held: they wait on the port under its I/O lock.
DWORD QueryInstalledMemory(PortContext* pPort);
DWORD QueryAvailableMemory(PortContext* pPort);
