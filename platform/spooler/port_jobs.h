// Jobs at the port (port_jobs.cpp).
#pragma once

#include <string>

#include "job_store.h"

namespace plat_spool {

struct PortLink;

// Sends a spooled job through its printer's port and deletes it once sent
// (kept as printed when the printer keeps printed jobs); a job the port
// refused stays with its error mark. Nothing happens for a printer whose
// port has no monitor.
void SendJobToPort(const std::u16string& printer, DWORD id);
// A channel document: StartDocPort at level 2 at once. NULL with the last
// error when the port or its monitors refuse.
PortLink* StartChannelDocument(const std::u16string& printer, DWORD id, const JobRecord& r);
BOOL WriteChannel(PortLink* link, const std::u16string& user, const void* data, DWORD size, DWORD* written);
void EndChannelDocument(PortLink* link, const std::u16string& user);
// GetPrinterData's first road: the port's monitor answers the value name
// (GetPrinterDataFromPort, control code 0). False when the printer's port
// has no monitors or the monitor gives no answer.
bool PortPrinterData(const std::u16string& printer, const std::u16string& value, LPDWORD pType, LPBYTE pData,
                     DWORD nSize, LPDWORD pcbNeeded);

}  // namespace plat_spool
