// What monitors told the spooler about printers and jobs, for tests.
#pragma once

#include <string>

#include "platform/types.h"

namespace plat_spool {

void LogPrinterStatus(const std::u16string& printer, DWORD status);
void LogJobControl(const std::u16string& printer, DWORD jobId, DWORD command);

}  // namespace plat_spool
