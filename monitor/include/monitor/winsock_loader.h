// Windows Sockets for the network-up test of a network printer: bound by
// name from "Ws2_32.dll" when it can be found, else the network counts as
// down.
#pragma once

#include "monitor/port_seams.h"
#include "platform/windows.h"

struct PortContext;

#define WINSOCK_DLL "Ws2_32.dll"
#define NETWORK_IFLIST_BYTES 1520u  // 20 entries of 76 bytes

// Where the library is: as named, the monitor's folder, the system folder,
// the Windows folder, then each entry of PATH. FALSE when nowhere.
BOOL FindWinsockLibrary(LPSTR pszPath, DWORD cchPath);
// LoadWinsock and UnloadWinsock are the port's (port_seams.h): a library
// that is missing, lacks an entry or will not start leaves the port
// without sockets.
// TRUE when an interface other than the loopback is up beside an up
// loopback; else FALSE with ERROR_NETWORK_ACCESS_DENIED. Before NT 5.0 the
// network always counts as up.
BOOL CheckNetworkUp(PortContext* pPort);
