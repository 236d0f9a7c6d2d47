// The printer status shown on the print queue.
#pragma once

#include "platform/windows.h"

struct PortContext;

// The status thread's in-error bit.
#define STATUS_VIEW_IN_ERROR 0x80u

// Opens the port's printer when it has no handle: with all access
// (bPrinterAccess 2), else without defaults (1).
BOOL OpenPortPrinter(PortContext* pPort);

// Sets the queue bits of a code (NOT_AVAILABLE on a port that is not status
// capable); normal jobs put them on the queue when the printer handle has
// all access. Always keeps them in dwQueueStatus.
void SetQueueStatus(PortContext* pPort, DWORD dwCode, DWORD dwOnline);

// After a poll: the polled status against the port's current one; sets or
// clears the in-error bit of *pdwInError and LMF_PRINTER_ERROR.
void PublishQueueStatus(PortContext* pPort, DWORD dwMainCode, DWORD dwSubCode, DWORD dwOnline,
                        DWORD* pdwInError);
