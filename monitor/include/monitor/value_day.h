// "ValueDay": the date of the last PerDay life warning of a port, kept in
// the calling thread's HKEY_CURRENT_USER under "Software\Corvane\<port>".
#pragma once

#include "platform/windows.h"

struct PortContext;

#define LM_VALUE_DAY "ValueDay"
#define LM_CORVANE_KEY "Software\\Corvane"

// The stored date; 0 when missing or unreadable.
DWORD ReadValueDay(PortContext* pPort);
// Makes "Software\Corvane", then the port's key as a volatile key, and
// stores the date (REG_DWORD, 4 bytes); TRUE when it was stored.
BOOL WriteValueDay(PortContext* pPort, DWORD dwDay);
BOOL DeleteValueDay(PortContext* pPort);
