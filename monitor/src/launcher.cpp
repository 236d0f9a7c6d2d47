// The launcher thread: starts the status-monitor program as the user
// logged on at the console, on request of a first write.
#include "monitor/launcher.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "monitor/language_monitor.h"
#include "monitor/monitor_settings.h"
#include "monitor/os_version.h"

namespace {

typedef DWORD(WINAPI* PFN_ConsoleSession)(void);
typedef BOOL(WINAPI* PFN_QueryUserToken)(ULONG, PHANDLE);

// szPath and szFolder share this size, so the copy in FolderOf fits.
constexpr DWORD kPathChars = LM_NAME_CHARS;

FARPROC BindSystemEntry(LPCSTR pszModule, LPCSTR pszEntry) {
  HMODULE h = GetModuleHandleA(pszModule);
  if (!h) h = LoadLibraryA(pszModule);
  return h ? GetProcAddress(h, pszEntry) : nullptr;
}

// The working folder: the path up to its last backslash.
void FolderOf(LPCSTR pszPath, LPSTR pszFolder) {
  // C:\Tools\mon.exe gives C:\Tools. Without a backslash the folder is empty and the launch passes
  // null, which means the caller's current directory.
  std::strcpy(pszFolder, pszPath);
  LPSTR pSlash = std::strrchr(pszFolder, '\\');
  if (pSlash)
    *pSlash = 0;
  else
    pszFolder[0] = 0;
}

// The console user's token made primary; NULL when there is none.
HANDLE ConsoleUserToken() {
  auto pfnSession =
      reinterpret_cast<PFN_ConsoleSession>(BindSystemEntry("Kernel32.dll", "WTSGetActiveConsoleSessionId"));
  auto pfnToken = reinterpret_cast<PFN_QueryUserToken>(BindSystemEntry("wtsapi32.dll", "WTSQueryUserToken"));
  const DWORD dwSession = pfnSession ? pfnSession() : 0;
  HANDLE hUser = nullptr, hPrimary = nullptr;
  if (!pfnToken || !pfnToken(dwSession, &hUser)) return nullptr;
  // CreateProcessAsUserA takes a primary token, so the copy is made as one. The caller owns it and
  // closes it; hUser is closed here whether or not the copy succeeds.
  if (!DuplicateTokenEx(hUser, TOKEN_READ | TOKEN_IMPERSONATE | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY,
                        nullptr, SecurityImpersonation, TokenPrimary, &hPrimary))
    hPrimary = nullptr;
  RevertToSelf();
  CloseHandle(hUser);
  return hPrimary;
}

BOOL StartAsConsoleUser(PortContext* pPort, LPCSTR pszPath, LPSTR pszCommand, LPCSTR pszFolder) {
  HANDLE hToken = ConsoleUserToken();
  if (!hToken) return FALSE;
  CHAR szDesktop[] = STATUS_MONITOR_DESKTOP;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.lpDesktop = szDesktop;
  si.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION pi = {};
  const BOOL ok =
      CreateProcessAsUserA(hToken, pszPath, pszCommand, nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                           pszFolder[0] ? pszFolder : nullptr, &si, &pi);
  CloseHandle(hToken);
  if (ok) pPort->piStatusMonitor = pi;
  return ok;
}

BOOL StartDirectly(PortContext* pPort, LPCSTR pszPath, LPSTR pszCommand, LPCSTR pszFolder) {
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(pszPath, pszCommand, nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                      pszFolder[0] ? pszFolder : nullptr, &si, &pi))
    return FALSE;
  pPort->piStatusMonitor = pi;
  return TRUE;
}

// One request: the program started, the result noted, its thread handle
// closed.
void ServeLaunchRequest(PortContext* pPort) {
  // Cleared first, so a start that fails reads as 0 to the requester.
  pPort->bLaunchResult = 0;
  if (!StartStatusMonitorProcess(pPort)) return;
  const BOOL bNt51 = IsNt51OrLater(&pPort->osVersion);
  // From NT 5.1 on a started process is enough. Before that it must also become idle for input
  // within the wait; a time-out leaves the result 0 although the process was started.
  if (bNt51 || WaitForInputIdle(pPort->piStatusMonitor.hProcess, LAUNCHER_IDLE_WAIT_MS) == 0)
    pPort->bLaunchResult = 1;
  if (pPort->piStatusMonitor.hThread) CloseHandle(pPort->piStatusMonitor.hThread);
  pPort->piStatusMonitor.hThread = nullptr;
}

}  // namespace

BOOL ReadStatusMonitorPath(PortContext* pPort, LPSTR pszPath, DWORD cchPath) {
  pszPath[0] = 0;
  if (!pPort->pszStatusMonitorKey || !pPort->pszPrinterCode) return FALSE;
  DWORD dwType = 0, cb = 0;
  QueryMonitorRegValue(pPort->pMonitor, HKEY_LOCAL_MACHINE, pPort->pszStatusMonitorKey, pPort->pszPrinterCode,
                       &dwType, nullptr, &cb);
  if (cb == 0 || cb > 64 * 1024) return FALSE;
  // One element more than the size needs: 20 bytes give 11, so there is room for a NUL, which
  // registry strings may lack.
  std::vector<WCHAR> wide(cb / sizeof(WCHAR) + 1, 0);
  if (!QueryMonitorRegValue(pPort->pMonitor, HKEY_LOCAL_MACHINE, pPort->pszStatusMonitorKey,
                            pPort->pszPrinterCode, &dwType, reinterpret_cast<BYTE*>(wide.data()), &cb))
    return FALSE;
  // For 20 bytes the NUL goes to index 10. If the value grew between the two calls, the index is
  // held at the last element.
  wide[cb / sizeof(WCHAR) < wide.size() ? cb / sizeof(WCHAR) : wide.size() - 1] = 0;
  if (WideCharToMultiByte(CP_OEMCP, 0, wide.data(), -1, pszPath, int(cchPath), nullptr, nullptr) <= 0) {
    pszPath[0] = 0;
    return FALSE;
  }
  return pszPath[0] != 0;
}

BOOL StartStatusMonitorProcess(PortContext* pPort) {
  CHAR szPath[kPathChars], szFolder[kPathChars];
  if (!ReadStatusMonitorPath(pPort, szPath, kPathChars) || !pPort->pszPrinterName) return FALSE;
  FolderOf(szPath, szFolder);
  std::vector<CHAR> command(std::strlen(pPort->pszPrinterName) + sizeof STATUS_MONITOR_COMMAND);
  std::snprintf(command.data(), command.size(), STATUS_MONITOR_COMMAND, pPort->pszPrinterName);
  SetErrorMode(SEM_FAILCRITICALERRORS);
  if (IsNt51OrLater(&pPort->osVersion)) return StartAsConsoleUser(pPort, szPath, command.data(), szFolder);
  return StartDirectly(pPort, szPath, command.data(), szFolder);
}

DWORD WINAPI LauncherThreadProc(LPVOID pParam) {
  auto* pPort = static_cast<PortContext*>(pParam);
  CRITICAL_SECTION* pcs = &pPort->pMonitor->csMonitor;
  PortSetFlags(pPort, LMF_LAUNCHER_ALIVE);
  while (PortHasFlags(pPort, LMF_LAUNCHER_RUN)) {
    PortSetFlags(pPort, LMF_LAUNCHER_WAITING);
    WaitForSingleObject(pPort->hLauncherEvent, INFINITE);
    PortClearFlags(pPort, LMF_LAUNCHER_WAITING);
    // StopLauncherThread also sets the event; such a wake carries no request and goes back to the
    // loop's test.
    if (!PortHasFlags(pPort, LMF_LAUNCH_REQUESTED)) continue;
    EnterCriticalSection(pcs);
    if (pPort->pShared) ServeLaunchRequest(pPort);
    LeaveCriticalSection(pcs);
    // Cleared last, after the result is written: RequestStatusMonitorLaunch takes it as the sign
    // that bLaunchResult is ready.
    PortClearFlags(pPort, LMF_LAUNCH_REQUESTED);
  }
  // The thread's last use of pPort, since StopLauncherThread goes on as soon as the flag falls.
  PortClearFlags(pPort, LMF_LAUNCHER_ALIVE);
  return 0;
}

BOOL StartLauncherThread(PortContext* pPort) {
  // PortSetFlags hands back the former flags, so a second caller finds the bit set and starts no
  // second thread.
  if (PortSetFlags(pPort, LMF_LAUNCHER_RUN) & LMF_LAUNCHER_RUN) return TRUE;
  if (!pPort->hLauncherEvent) pPort->hLauncherEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE hThread = pPort->hLauncherEvent
                       ? CreateThread(nullptr, LAUNCHER_STACK_BYTES, LauncherThreadProc, pPort, 0, nullptr)
                       : nullptr;
  if (!hThread) {
    // The port prints without a status monitor.
    PortClearFlags(pPort, LMF_LAUNCHER_RUN);
    return FALSE;
  }
  // Waits below for the thread to report itself alive, or a request made right after would be
  // turned away.
  pPort->hLauncherThread = hThread;
  while (!PortHasFlags(pPort, LMF_LAUNCHER_ALIVE)) Sleep(LAUNCHER_STEP_MS);
  return TRUE;
}

// Must be called without csMonitor: the thread takes that lock to serve a request, and this
// function could then wait for it for ever.
void StopLauncherThread(PortContext* pPort) {
  if (PortHasFlags(pPort, LMF_LAUNCHER_ALIVE)) {
    // Down before the event is set; otherwise the woken thread could see it still up and wait
    // again.
    PortClearFlags(pPort, LMF_LAUNCHER_RUN);
    if (pPort->hLauncherEvent) SetEvent(pPort->hLauncherEvent);
    while (PortHasFlags(pPort, LMF_LAUNCHER_ALIVE)) Sleep(LAUNCHER_STEP_MS);
  }
  PortClearFlags(pPort, LMF_LAUNCHER_RUN);
  if (pPort->hLauncherThread) CloseHandle(pPort->hLauncherThread);
  pPort->hLauncherThread = nullptr;
}

// Blocks until the launcher has dealt with the request, so csMonitor must not be held here either.
// Returns 0 if no launcher runs or the launch failed.
DWORD RequestStatusMonitorLaunch(PortContext* pPort) {
  if (!PortHasFlags(pPort, LMF_LAUNCHER_ALIVE)) return 0;
  // Set before the event, or the thread could wake, find no request and wait again.
  PortSetFlags(pPort, LMF_LAUNCH_REQUESTED);
  SetEvent(pPort->hLauncherEvent);
  while (PortHasFlags(pPort, LMF_LAUNCH_REQUESTED)) {
    // A launcher that ends without serving the request would otherwise leave this loop running for
    // ever.
    if (!PortHasFlags(pPort, LMF_LAUNCHER_ALIVE)) {
      PortClearFlags(pPort, LMF_LAUNCH_REQUESTED);
      return 0;
    }
    Sleep(1);
  }
  EnterCriticalSection(&pPort->pMonitor->csMonitor);
  const DWORD dwResult = pPort->bLaunchResult;
  LeaveCriticalSection(&pPort->pMonitor->csMonitor);
  return dwResult;
}
