// The status-monitor launcher: one thread per port starts the status
// monitor program in the console user's session when a first write asks.
#pragma once

#include "platform/windows.h"

struct PortContext;

#define LAUNCHER_STACK_BYTES 16384u
#define LAUNCHER_STEP_MS 100u
#define LAUNCHER_IDLE_WAIT_MS 10000u
#define STATUS_MONITOR_COMMAND " EXEC2LM %s"
#define STATUS_MONITOR_DESKTOP "WinSta0\\Default"

typedef struct StatusMonitorNode {
  struct StatusMonitorNode* pNext;
  DWORD dwSessionId;
  HANDLE hProcess;
} StatusMonitorNode;

// Declared in port_seams.h too (the port's open and close use them).
BOOL StartLauncherThread(PortContext* pPort);
void StopLauncherThread(PortContext* pPort);
DWORD WINAPI LauncherThreadProc(LPVOID pParam);
// 1 when a status monitor was started; 0 when the launcher is not alive or
// the start failed. Call without csMonitor held.
DWORD RequestStatusMonitorLaunch(PortContext* pPort);
// The program path: the capability's key under HKEY_LOCAL_MACHINE and its
// PrinterCode value, read through the spooler's registry functions.
BOOL ReadStatusMonitorPath(PortContext* pPort, LPSTR pszPath, DWORD cchPath);
// Starts the program: as the console user from NT 5.1 on, else directly.
BOOL StartStatusMonitorProcess(PortContext* pPort);

// The list of started status monitors, one per console session.
void PruneEndedStatusMonitors(PortContext* pPort);
StatusMonitorNode* FindStatusMonitor(PortContext* pPort, DWORD dwSessionId);
BOOL AppendStatusMonitor(PortContext* pPort, DWORD dwSessionId, HANDLE hProcess);
void CloseStartedStatusMonitors(PortContext* pPort);
