// Calls the port's open, close and first write make into the network
// road, the status-monitor launcher and the job-start status check.
#pragma once

#include "platform/windows.h"

struct PortContext;

// Network road: TRUE when the network option library knows the printer
// (the port then gets kind and subtype LM_PORT_NETWORK).
BOOL DetectNetworkPrinter(PortContext* pPort);
void LoadWinsock(PortContext* pPort);
void UnloadWinsock(PortContext* pPort);
// Frees the SNMP reply copy, the driver folder and the address texts.
void FreeNetworkPrinterState(PortContext* pPort);

// Status-monitor launcher: started at open when the shared block exists;
// the started status monitors' process handles closed at ClosePort.
BOOL StartLauncherThread(PortContext* pPort);
void CloseStartedStatusMonitors(PortContext* pPort);

// The job-start status check at the first write of a document; FALSE with
// the last error set. Called without csMonitor held.
BOOL CheckInitialStatus(PortContext* pPort);
