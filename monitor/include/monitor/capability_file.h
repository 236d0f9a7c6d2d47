// The model's capability file (zb*.cap in the driver folder): the texts and
// numbers the monitor takes from the section its driver name points to.
#pragma once

#include <string>

#include "platform/windows.h"

struct PortContext;

#define LM_CAPABILITY_PATTERN "zb*.cap"
#define LM_CAPABILITY_SECTION "Capability"
#define LM_CAPABILITY_NONE "NONE"
#define LM_CAPABILITY_TEXT_BYTES 260u

// Fills the port's capability fields from the first file (in the order the
// file system lists them) whose [Capability] names the driver; FALSE when
// none does or the driver folder is unknown (the fields are then clear).
BOOL ReadCapabilityFile(PortContext* pPort, LPCSTR pszDriverName);
// The same on a known driver folder.
BOOL ReadCapabilityFileIn(PortContext* pPort, LPCSTR pszDriverFolder, LPCSTR pszDriverName);
// The folder of the port's driver file (DRIVER_INFO_2 pDriverPath), with
// its trailing backslash; the printer is opened by name when the port holds
// no handle.
BOOL FindDriverFolder(PortContext* pPort, std::string* pFolder);
// Frees the capability texts and clears the numbers.
void FreeCapabilityValues(PortContext* pPort);
