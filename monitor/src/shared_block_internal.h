// Helpers of the shared block's files.
#pragma once

#include "platform/windows.h"

// A descriptor (one LocalAlloc block, freed with LocalFree) granting the
// system and the administrators dwFullAccess and interactive users
// dwUserAccess; nothing to anyone else.
PSECURITY_DESCRIPTOR BuildSharedObjectSecurity(DWORD dwFullAccess, DWORD dwUserAccess);
// TRUE when the object's owner is the system or the administrators.
BOOL IsOwnedBySystemOrAdmins(HANDLE hObject);
