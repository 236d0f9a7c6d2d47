// The system version a port was opened under and the monitor's version tests.
#pragma once

#include "platform/windows.h"

// Fills the record with GetVersionExA (zeroed when that fails).
void ReadOsVersion(OSVERSIONINFOA* pVersion);
// The version test on a recorded version: NT by major, minor and service
// pack (read from its "Service Pack %d" text), 9x by major and minor.
BOOL IsOsVersionAtLeast(const OSVERSIONINFOA* pVersion, DWORD dwPlatform, DWORD dwMajor, DWORD dwMinor,
                        DWORD dwServicePack);
// From NT 5.1 on / from NT 6 on.
BOOL IsNt51OrLater(const OSVERSIONINFOA* pVersion);
BOOL IsNt6OrLater(const OSVERSIONINFOA* pVersion);
