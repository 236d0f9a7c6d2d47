// Service control over the machine's service table (kept in memory for the
// process): what an installer creates, starts, reconfigures and deletes.
#pragma once

#include "platform/structs.h"
#include "platform/types.h"

typedef HANDLE SC_HANDLE;

#define SC_MANAGER_CONNECT 0x0001
#define SC_MANAGER_CREATE_SERVICE 0x0002
#define SC_MANAGER_ALL_ACCESS 0xF003F
#define SERVICE_QUERY_STATUS 0x0004
#define SERVICE_START 0x0010
#define SERVICE_ALL_ACCESS 0xF01FF

#define SERVICE_WIN32_OWN_PROCESS 0x00000010
#define SERVICE_BOOT_START 0x00000000
#define SERVICE_SYSTEM_START 0x00000001
#define SERVICE_AUTO_START 0x00000002
#define SERVICE_DEMAND_START 0x00000003
#define SERVICE_DISABLED 0x00000004
#define SERVICE_ERROR_IGNORE 0x00000000
#define SERVICE_ERROR_NORMAL 0x00000001
#define SERVICE_NO_CHANGE 0xFFFFFFFF

#define SERVICE_STOPPED 0x00000001
#define SERVICE_START_PENDING 0x00000002
#define SERVICE_RUNNING 0x00000004

#define ERROR_SERVICE_ALREADY_RUNNING 1056L
#define ERROR_SERVICE_DISABLED 1058L
#define ERROR_SERVICE_DOES_NOT_EXIST 1060L
#define ERROR_SERVICE_MARKED_FOR_DELETE 1072L
#define ERROR_SERVICE_EXISTS 1073L

typedef struct _SERVICE_STATUS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
} SERVICE_STATUS, *LPSERVICE_STATUS;
static_assert(sizeof(SERVICE_STATUS) == 28);

PLATAPI SC_HANDLE WINAPI OpenSCManagerW(LPCWSTR lpMachineName, LPCWSTR lpDatabaseName, DWORD dwDesiredAccess);
PLATAPI SC_HANDLE WINAPI OpenServiceW(SC_HANDLE hSCManager, LPCWSTR lpServiceName, DWORD dwDesiredAccess);
PLATAPI SC_HANDLE WINAPI CreateServiceW(SC_HANDLE hSCManager, LPCWSTR lpServiceName, LPCWSTR lpDisplayName,
                                        DWORD dwDesiredAccess, DWORD dwServiceType, DWORD dwStartType,
                                        DWORD dwErrorControl, LPCWSTR lpBinaryPathName,
                                        LPCWSTR lpLoadOrderGroup, LPDWORD lpdwTagId, LPCWSTR lpDependencies,
                                        LPCWSTR lpServiceStartName, LPCWSTR lpPassword);
PLATAPI BOOL WINAPI QueryServiceStatus(SC_HANDLE hService, LPSERVICE_STATUS lpServiceStatus);
PLATAPI BOOL WINAPI ChangeServiceConfigW(SC_HANDLE hService, DWORD dwServiceType, DWORD dwStartType,
                                         DWORD dwErrorControl, LPCWSTR lpBinaryPathName,
                                         LPCWSTR lpLoadOrderGroup, LPDWORD lpdwTagId, LPCWSTR lpDependencies,
                                         LPCWSTR lpServiceStartName, LPCWSTR lpPassword,
                                         LPCWSTR lpDisplayName);
PLATAPI BOOL WINAPI StartServiceW(SC_HANDLE hService, DWORD dwNumServiceArgs, LPCWSTR* lpServiceArgVectors);
// Marks the service for deletion; it goes once its last handle closes.
PLATAPI BOOL WINAPI DeleteService(SC_HANDLE hService);
PLATAPI BOOL WINAPI CloseServiceHandle(SC_HANDLE hSCObject);

// ---- test hooks ----
typedef struct _PLAT_SERVICE_INFO {
  WCHAR szDisplayName[256];
  WCHAR szBinaryPath[520];
  WCHAR szStartName[256];  // empty: the local system account
  DWORD dwServiceType;
  DWORD dwStartType;
  DWORD dwErrorControl;
  DWORD dwCurrentState;
  DWORD dwStartCount;   // StartServiceW calls that started it
  DWORD dwChangeCount;  // ChangeServiceConfigW calls
  BOOL bMarkedForDelete;
} PLAT_SERVICE_INFO;
// FALSE when the table has no such service; pInfo may be NULL.
PLATAPI BOOL PlatServiceQuery(LPCWSTR lpServiceName, PLAT_SERVICE_INFO* pInfo);
// Adds a service as an earlier installer left it, running or stopped.
PLATAPI void PlatServiceAdd(LPCWSTR lpServiceName, LPCWSTR lpBinaryPath, BOOL bRunning);
// The next call of that name ("OpenSCManagerW", "CreateServiceW", ...) fails
// with the error.
PLATAPI void PlatServiceFailNext(LPCSTR lpCall, DWORD dwError);
// Open handles of the table (managers and services).
PLATAPI DWORD PlatServiceOpenHandles(void);
// Empties the table.
PLATAPI void PlatServiceReset(void);
