// Spooler information the monitor reads, in the process code page.
#pragma once

#include <vector>

#include "platform/windows.h"

// PRINTER_INFO_<level> of an open printer; empty when it cannot be read.
std::vector<BYTE> QueryPrinterInfo(HANDLE hPrinter, DWORD level);
// TRUE when the job's status says it is being deleted; FALSE also when the
// job cannot be read.
BOOL IsJobBeingDeleted(HANDLE hPrinter, DWORD dwJobId);
