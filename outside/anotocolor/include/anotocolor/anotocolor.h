// Stand-in of the second colour management module, VRDHACSC.DLL: the three
// transform exports of the colour management module, built with its
// builder, and a side door for tests, bound by name from the loaded module.
#pragma once

#include "platform/windows.h"

#define ANOTOCOLOR_DLL u"VRDHACSC.DLL"

#ifdef __cplusplus
extern "C" {
#endif

// Make CreateColorTransformCCMCache answer NULL (TRUE) or build (FALSE).
typedef void(WINAPI* PFN_AnotoColorFailCreate)(BOOL fail);
// Calls of an export so far ("CreateColorTransformCCMCache", ...).
typedef DWORD(WINAPI* PFN_AnotoColorCalls)(LPCSTR exportName);
// Forgets the counts and the failure.
typedef void(WINAPI* PFN_AnotoColorReset)(void);

#ifdef __cplusplus
}
#endif
