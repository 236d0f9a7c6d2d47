// The remote-session calls of "WTSAPI32.DLL", bound by name, with the
// records they hand out.
#pragma once

#include "platform/windows.h"

#ifndef IDTIMEOUT
#define IDTIMEOUT 32000
#endif

struct WtsSessionInfo {  // WTS_SESSION_INFOW
  DWORD SessionId;
  LPWSTR pWinStationName;
  INT State;
};

constexpr INT kWtsUserName = 5;  // WTS_INFO_CLASS WTSUserName

using PfnWtsFreeMemory = void(WINAPI*)(PVOID);
using PfnWtsEnumerateSessions = BOOL(WINAPI*)(HANDLE, DWORD, DWORD, WtsSessionInfo**, DWORD*);
using PfnWtsQuerySessionInformation = BOOL(WINAPI*)(HANDLE, DWORD, INT, LPWSTR*, DWORD*);
using PfnWtsSendMessage = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, DWORD, LPWSTR, DWORD, DWORD, DWORD, DWORD*,
                                        BOOL);
