// The PJL texts the monitor writes to the printer: the job-start status
// request, the status poll and the memory queries.
#pragma once

#include "platform/windows.h"

struct PortContext;

#define PJL_UEL "\x1B%-12345X"
#define PJL_UEL_BYTES 9u
#define PJL_REQUEST_MAX 256u

#define PJL_USTATUS_DEVICE_ON "@PJL USTATUS DEVICE=ON\n"
#define PJL_USTATUS_ZEBDEVICE_ON "@PJL USTATUS ZEBDEVICE=ON\n"
#define PJL_INFO_STATUS "@PJL INFO STATUS\r\n"
#define PJL_INFO_ZEBSTATUS "@PJL INFO ZEBSTATUS\r\n"
#define PJL_DINQUIRE_DCS "@PJL DINQUIRE ZEBXFERADJUSTDCS\r\n"
#define PJL_INFO_CONFIG "@PJL INFO CONFIG\r\n"
#define PJL_INFO_MEMORY "@PJL INFO MEMORY\r\n"

// Job-start status request of a status request mode (0, 1 or 2), with the
// sensor-density inquiry when asked; returns its length (0: no room).
DWORD BuildPjlStatusRequest(DWORD dwMode, BOOL bDinquire, BYTE* pBuf, DWORD cbBuf);
// Status poll: INFO STATUS in mode 1, INFO ZEBSTATUS in any other mode.
DWORD BuildPjlStatusPoll(DWORD dwMode, BYTE* pBuf, DWORD cbBuf);

// Write through the port monitor below under the port's I/O lock. The
// request goes on from cbRequestWritten (a partly written request is
// resumed by the next call); TRUE when it is complete.
BOOL SendPjlStatusRequest(PortContext* pPort);
BOOL SendPjlStatusPoll(PortContext* pPort);

// One write of cb bytes through pfnWritePort; TRUE and the count when the
// port monitor took all of them. Call with the port's I/O lock held.
BOOL WritePortBytes(PortContext* pPort, const BYTE* pData, DWORD cb, DWORD* pcbWritten);
