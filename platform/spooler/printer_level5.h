// PRINTER_INFO_5 of GetPrinter and SetPrinter (printer_level5.cpp).
#pragma once

#include <string>

#include "platform/spooler.h"

namespace plat_spool {

BOOL GetPrinterLevel5(const std::u16string& printer, bool ansi, LPBYTE buffer, DWORD cbBuf,
                      LPDWORD pcbNeeded);
// Takes the two time-outs.
BOOL SetPrinterLevel5(const std::u16string& printer, const BYTE* info);

}  // namespace plat_spool
