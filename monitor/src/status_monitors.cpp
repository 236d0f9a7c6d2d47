// The status monitors started for a port, one per console session, and
// the first write's check that one runs in the current console session.
#include <cstring>

#include "monitor/job_path.h"
#include "monitor/language_monitor.h"
#include "monitor/launcher.h"
#include "monitor/os_version.h"
#include "monitor/shared_block.h"

namespace {

typedef DWORD(WINAPI* PFN_ConsoleSession)(void);

// A zero timeout makes this a check without waiting. A wait that fails is not WAIT_OBJECT_0, so
// the process then counts as still running.
BOOL HasEnded(HANDLE hProcess) {
  return WaitForSingleObject(hProcess, 0) == WAIT_OBJECT_0;
}

// FALSE can also mean that the shared block could not be locked, so a caller that waits on this
// needs its own time limit.
BOOL WarningModeWritten(PortContext* pPort) {
  if (!LockSharedStatus(pPort)) return FALSE;
  const BOOL b = pPort->pShared->szWarningMode[0] != 0;
  UnlockSharedStatus(pPort);
  return b;
}

BOOL IsStatusPort(const PortContext* pPort) {
  const DWORD k = pPort->dwPortKind;
  return k == LM_PORT_LPT || k == LM_PORT_USB || k == LM_PORT_NETWORK;
}

}  // namespace

DWORD ConsoleSessionId(void) {
  // The function is looked up at run time, so a system without it gets session 0 instead of a load
  // failure.
  HMODULE h = GetModuleHandleA("Kernel32.dll");
  if (!h) h = LoadLibraryA("Kernel32.dll");
  auto pfn =
      h ? reinterpret_cast<PFN_ConsoleSession>(GetProcAddress(h, "WTSGetActiveConsoleSessionId")) : nullptr;
  return pfn ? pfn() : 0;
}

// pp points at the link that leads to the current node, so the head and later nodes are unlinked
// in the same way. A node without a process handle is dropped like an ended one.
void PruneEndedStatusMonitors(PortContext* pPort) {
  StatusMonitorNode** pp = &pPort->pStatusMonitors;
  while (*pp) {
    StatusMonitorNode* p = *pp;
    if (p->hProcess && !HasEnded(p->hProcess)) {
      pp = &p->pNext;
      continue;
    }
    *pp = p->pNext;
    if (p->hProcess) CloseHandle(p->hProcess);
    LocalFree(p);
  }
}

StatusMonitorNode* FindStatusMonitor(PortContext* pPort, DWORD dwSessionId) {
  for (StatusMonitorNode* p = pPort->pStatusMonitors; p; p = p->pNext)
    if (p->dwSessionId == dwSessionId) return p;
  return nullptr;
}

// On success the list owns hProcess; on FALSE it stays with the caller, who must close it. LPTR
// zeroes the node, so its pNext already ends the list.
BOOL AppendStatusMonitor(PortContext* pPort, DWORD dwSessionId, HANDLE hProcess) {
  auto* pNode = static_cast<StatusMonitorNode*>(LocalAlloc(LPTR, sizeof(StatusMonitorNode)));
  if (!pNode) return FALSE;
  pNode->dwSessionId = dwSessionId;
  pNode->hProcess = hProcess;
  StatusMonitorNode** pp = &pPort->pStatusMonitors;
  while (*pp) pp = &(*pp)->pNext;
  *pp = pNode;
  return TRUE;
}

// Closing the handles does not end the processes. piStatusMonitor may hold one of these handles,
// so it is cleared too and must not be closed separately.
void CloseStartedStatusMonitors(PortContext* pPort) {
  while (StatusMonitorNode* p = pPort->pStatusMonitors) {
    pPort->pStatusMonitors = p->pNext;
    if (p->hProcess) CloseHandle(p->hProcess);
    LocalFree(p);
  }
  pPort->piStatusMonitor = PROCESS_INFORMATION{};
}

void EnsureStatusMonitor(PortContext* pPort) {
  CRITICAL_SECTION* pcs = &pPort->pMonitor->csMonitor;
  EnterCriticalSection(pcs);
  pPort->piStatusMonitor = PROCESS_INFORMATION{};
  if (!pPort->pszStatusMonitorSupportCode || !IsStatusPort(pPort)) {
    LeaveCriticalSection(pcs);
    return;
  }
  PruneEndedStatusMonitors(pPort);
  const DWORD dwSession = ConsoleSessionId();
  // A live monitor in this session is reused. Its handle is only lent to piStatusMonitor, and the
  // node keeps it.
  if (StatusMonitorNode* pNode = FindStatusMonitor(pPort, dwSession)) {
    pPort->piStatusMonitor.hProcess = pNode->hProcess;
    LeaveCriticalSection(pcs);
    return;
  }
  // The lock is dropped before the launch and the wait, so other users of csMonitor are not held
  // up meanwhile.
  LeaveCriticalSection(pcs);

  if (!RequestStatusMonitorLaunch(pPort)) return;
  if (IsNt6OrLater(&pPort->osVersion) && pPort->pShared) {
    // The wait ends when a warning mode appears in the shared block or the time limit passes.
    // Unsigned subtraction keeps the elapsed time right when the tick count wraps to 0.
    const DWORD dwStart = GetTickCount();
    while (!WarningModeWritten(pPort) && GetTickCount() - dwStart < LM_STATUS_MONITOR_READY_WAIT_MS) Sleep(1);
  }
  // piStatusMonitor was cleared at the start, so a handle found here is not left over from an
  // earlier call.
  EnterCriticalSection(pcs);
  // The list owns the process handle; piStatusMonitor refers to it.
  if (pPort->piStatusMonitor.hProcess &&
      !AppendStatusMonitor(pPort, dwSession, pPort->piStatusMonitor.hProcess)) {
    CloseHandle(pPort->piStatusMonitor.hProcess);
    pPort->piStatusMonitor = PROCESS_INFORMATION{};
  }
  LeaveCriticalSection(pcs);
}

void SetSharedJobData(PortContext* pPort, DWORD dwValue) {
  if (!LockSharedStatus(pPort)) return;
  pPort->pShared->dwJobData = dwValue;
  UnlockSharedStatus(pPort);
}
