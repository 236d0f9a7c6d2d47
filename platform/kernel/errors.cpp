/*
 * Keeps a separate last-error code for each thread, starting at ERROR_SUCCESS.
 */
#include "platform/errors.h"

namespace {
thread_local DWORD g_lastError = ERROR_SUCCESS;
}

DWORD WINAPI GetLastError(void) { return g_lastError; }
void WINAPI SetLastError(DWORD dwErrCode) { g_lastError = dwErrCode; }
