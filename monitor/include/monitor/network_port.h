// A printer on a network port: asked of the network option library in the
// driver's folder, which knows the printer and gives its address.
#pragma once

#include "monitor/port_seams.h"
#include "platform/windows.h"

struct PortContext;

#define NETWORK_OPTION_DLL "VRDCWNXT.DLL"
#define NETWORK_ADDRESS_CHARS 260u

// The folder of the driver file (DRIVER_INFO_2 pDriverPath) with its
// trailing backslash; FALSE when it cannot be found or is empty.
BOOL FindPrinterDriverFolder(PortContext* pPort, LPSTR pszFolder, DWORD cchFolder);

// TRUE when the library says the printer is a network printer; its address
// and the driver folder then replace pszIpAddress and pszDriverFolder. The
// library is freed in every case.
BOOL DetectNetworkPort(PortContext* pPort);
// DetectNetworkPrinter (the port's open and start of a document) and
// FreeNetworkPrinterState are declared in port_seams.h.
