// The spooler's live counts, for tests that check what a caller leaves open.
#pragma once

#include <cstddef>

#include "platform/types.h"

namespace plat {

// Printer handles opened (OpenPrinter*) and not closed, in this process.
PLATAPI_CPP size_t OpenPrinterHandleCount();

}  // namespace plat
