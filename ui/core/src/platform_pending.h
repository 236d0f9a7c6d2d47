// Platform calls the printing process uses that the platform may not offer
// yet: bound weakly, so their absence reads as a failed call.
#pragma once

#include "platform/windows.h"

#ifndef SPI_GETICONTITLELOGFONT
#define SPI_GETICONTITLELOGFONT 0x001F
#endif

extern "C" {
BOOL WINAPI SystemParametersInfoW(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni)
    __attribute__((weak));
HWND WINAPI GetActiveWindow(void) __attribute__((weak));
BOOL WINAPI EnumPortsW(LPWSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded,
                       LPDWORD pcReturned) __attribute__((weak));
}

inline BOOL PendingSystemParametersInfo(UINT action, UINT param, PVOID out, UINT flags) {
  return SystemParametersInfoW ? SystemParametersInfoW(action, param, out, flags) : FALSE;
}
inline HWND PendingActiveWindow() {
  return GetActiveWindow ? GetActiveWindow() : nullptr;
}
