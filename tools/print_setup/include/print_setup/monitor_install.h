// Installing a port or language monitor into the platform root; needs
// nothing of the driver, so the 32-bit tree has it too.
#pragma once

#include <string>

#include "platform/windows.h"

namespace print_setup {

// Installs a port or language monitor: its DLL copied from the host folder
// binDir into the system folder and added under the name. FALSE with a
// message on failure.
bool InstallMonitor(LPCWSTR name, const std::string& binDir, const char* dll, std::string* error);

}  // namespace print_setup
