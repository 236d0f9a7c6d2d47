// The printer status in the port's shared block: status words, code list
// and device ID, each written under the port's mutex. Without a block or
// mutex nothing is written; a mutex that stays taken skips the write (the
// next update writes the status again).
#pragma once

#include "platform/windows.h"

struct PortContext;

#define SHARED_CODE_SLOTS 255u

void PublishStatusWords(PortContext* pPort, DWORD dwMainCode, DWORD dwSubCode, DWORD dwOnline);
// Clears the list and its count, then writes cCodes entries (0: cleared).
void PublishCodeList(PortContext* pPort, const DWORD* pCodes, DWORD cCodes);
void PublishDeviceId(PortContext* pPort, const BYTE* pId, DWORD cbId);
