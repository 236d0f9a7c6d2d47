// What a port's name says about it, and the names built from it.
#pragma once

#include "platform/windows.h"

// Kind and subtype of a port by its name (LM_PORT_* / LM_SUBTYPE_*); both 0
// when the name says nothing.
void ClassifyPortName(LPCSTR pszPortName, DWORD* pdwKind, DWORD* pdwSubtype);
// The port part: the name cut at its first ',' and without a trailing ':'.
// Returns FALSE when it does not fit cchPart (with the NUL).
BOOL GetPortPart(LPCSTR pszPortName, LPSTR pszPart, DWORD cchPart);
