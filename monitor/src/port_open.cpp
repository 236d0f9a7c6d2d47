// OpenPortEx and ClosePort: the port's context, its place in the monitor's
// list, its shared block and its threads.
//
// Lock order: csMonitor -> the port's csPortIo -> the port's shared-block
// mutex. csMonitor is never held while waiting for another thread, except
// for the registry writer, which never takes it.
#include <cstring>
#include <new>
#include <vector>

#include "monitor/capability_file.h"
#include "monitor/language_monitor.h"
#include "monitor/launcher.h"
#include "monitor/monitor_entry.h"
#include "monitor/monitor_settings.h"
#include "monitor/os_version.h"
#include "monitor/port_controls.h"
#include "monitor/port_names.h"
#include "monitor/port_seams.h"
#include "monitor/registry_writer.h"
#include "monitor/shared_block.h"
#include "monitor/spooler_queries.h"
#include "monitor/status_thread.h"

namespace {

constexpr DWORD kStatusStopStepMs = 500;
constexpr DWORD kReadChunkNt51 = 65536;
constexpr DWORD kReadChunkOlder = 4096;

// UTF-16 to the OEM code page, LM_NAME_CHARS bytes at most; an empty text
// for a NULL name.
BOOL ToOem(LPCWSTR pwsz, LPSTR psz) {
  psz[0] = 0;
  if (!pwsz) return TRUE;
  // The length of -1 makes the terminator part of the conversion. A name that does not fit with it
  // gives 0 and so FALSE, never a shortened name.
  return WideCharToMultiByte(CP_OEMCP, 0, pwsz, -1, psz, LM_NAME_CHARS, nullptr, nullptr) > 0;
}

// NULL comes back both for a NULL name and for lack of memory. The copy is from GlobalAlloc and
// must go to GlobalFree, as ReleasePortResources does.
LPWSTR CopyWide(LPCWSTR pwsz) {
  if (!pwsz) return nullptr;
  const size_t cch = size_t(lstrlenW(pwsz)) + 1;
  auto* p = static_cast<LPWSTR>(GlobalAlloc(GPTR, cch * sizeof(WCHAR)));
  if (p) std::memcpy(p, pwsz, cch * sizeof(WCHAR));
  return p;
}

// Freed with LocalFree in FreePortContext, unlike the wide copies.
LPSTR CopyLocal(LPCSTR psz) {
  const size_t cb = std::strlen(psz) + 1;
  auto* p = static_cast<LPSTR>(LocalAlloc(LPTR, cb));
  if (p) std::memcpy(p, psz, cb);
  return p;
}

// The port of the printer's PRINTER_INFO_2, when the spooler named none.
BOOL PortNameOfPrinter(LPSTR pszPrinter, LPSTR pszPort) {
  HANDLE hPrinter = nullptr;
  if (!*pszPrinter || !OpenPrinterA(pszPrinter, &hPrinter, nullptr)) return FALSE;
  BOOL ok = FALSE;
  const std::vector<BYTE> info = QueryPrinterInfo(hPrinter, 2);
  if (!info.empty()) {
    LPCSTR pszPortName = reinterpret_cast<const PRINTER_INFO_2A*>(info.data())->pPortName;
    // Strictly less, so the terminator fits in the caller's LM_NAME_CHARS buffer. The name lies
    // inside info and must be copied before that vector goes.
    if (pszPortName && std::strlen(pszPortName) < LM_NAME_CHARS) {
      std::strcpy(pszPort, pszPortName);
      ok = TRUE;
    }
  }
  ClosePrinter(hPrinter);
  return ok;
}

// These five entries are required at open. Optional ones, such as the port control and the
// timeouts, are tested where they are used.
BOOL IsLowerTableComplete(const MONITOR2* pLower) {
  return pLower && pLower->pfnOpenPort && pLower->pfnStartDocPort && pLower->pfnWritePort &&
         pLower->pfnReadPort && pLower->pfnClosePort;
}

// Names are compared without regard to case, so "lpt1:" finds "LPT1:". The list must be held still
// by csMonitor.
PortContext* FindPort(LanguageMonitor* pMonitor, LPCSTR pszPortName) {
  for (PortContext* p = pMonitor->pPortList; p; p = p->pNext)
    if (lstrcmpiA(p->pszPortName, pszPortName) == 0) return p;
  return nullptr;
}

// Walks the links rather than the contexts, so an empty list needs no case of its own: the first
// link is then pPortList itself.
void AppendPort(LanguageMonitor* pMonitor, PortContext* pPort) {
  PortContext** pp = &pMonitor->pPortList;
  while (*pp) pp = &(*pp)->pNext;
  *pp = pPort;
}

void UnlinkPort(LanguageMonitor* pMonitor, PortContext* pPort) {
  for (PortContext** pp = &pMonitor->pPortList; *pp; pp = &(*pp)->pNext) {
    if (*pp == pPort) {
      *pp = pPort->pNext;
      return;
    }
  }
}

// Also takes a context that CreatePortContext left half built. The destructor is called by hand
// because the object was placed in LocalAlloc memory. A context on the monitor's list must be
// unlinked first.
void FreePortContext(PortContext* pPort) {
  if (pPort->abReadBuffer) LocalFree(pPort->abReadBuffer);
  if (pPort->pszPrinterName) LocalFree(pPort->pszPrinterName);
  DeleteCriticalSection(&pPort->csPortIo);
  pPort->~PortContext();
  LocalFree(pPort);
}

// A zeroed context with the defaults of a new port; the name behind it.
PortContext* CreatePortContext(LanguageMonitor* pMonitor, LPCSTR pszPortName, LPCSTR pszPrinterName) {
  const size_t cchName = std::strlen(pszPortName);
  // The name starts inside the structure, so cchName more bytes are enough for the text and its
  // terminator: "LPT1:" adds 5 bytes for a copy of 6.
  const DWORD cb = DWORD(sizeof(PortContext) + cchName);
  void* pMemory = LocalAlloc(LPTR, cb);
  if (!pMemory) return nullptr;
  auto* pPort = new (pMemory) PortContext();
  pPort->cbContext = cb;
  std::memcpy(pPort->szPortNameText, pszPortName, cchName + 1);
  pPort->pszPortName = pPort->szPortNameText;
  pPort->pMonitor = pMonitor;
  // Must come before the first failure path, because FreePortContext deletes this critical section
  // unconditionally.
  InitializeCriticalSection(&pPort->csPortIo);
  pPort->abReadBuffer = static_cast<BYTE*>(LocalAlloc(LPTR, LM_READ_BUFFER_SIZE));
  pPort->pszPrinterName = CopyLocal(pszPrinterName);
  if (!pPort->abReadBuffer || !pPort->pszPrinterName) {
    FreePortContext(pPort);
    return nullptr;
  }
  // The defaults go in before ReadPrinterTimeSettings; set after it, they would overwrite whatever
  // it stores in these fields.
  pPort->dwLocalInterval = LM_DEFAULT_LOCAL_INTERVAL;
  pPort->dwNetworkInterval = LM_DEFAULT_NETWORK_INTERVAL;
  ReadPrinterTimeSettings(pPort);
  ReadOsVersion(&pPort->osVersion);
  // Depends on the version read just above.
  pPort->cbReadChunk = IsNt51OrLater(&pPort->osVersion) ? kReadChunkNt51 : kReadChunkOlder;
  return pPort;
}

// A table smaller than this MONITOR2 is copied only as far as its cbSize reaches. The rest stays
// zero, so an entry it lacks tests as null before use. A size of 0 or one beyond the structure is
// taken as the full size.
void KeepLowerTable(PortContext* pPort, const MONITOR2* pLower) {
  DWORD cb = pLower->cbSize;
  if (cb == 0 || cb > sizeof(MONITOR2)) cb = sizeof(MONITOR2);
  std::memset(&pPort->LowerMonitor, 0, sizeof pPort->LowerMonitor);
  std::memcpy(&pPort->LowerMonitor, pLower, cb);
}

void ClassifyPort(PortContext* pPort) {
  // Detection comes before the name is looked at, so a network printer is classified as such
  // whatever its port is called.
  if (DetectNetworkPrinter(pPort)) {
    pPort->bNetwork = 1;
    pPort->dwPortKind = LM_PORT_NETWORK;
    pPort->dwPortSubtype = LM_SUBTYPE_NETWORK;
    LoadWinsock(pPort);
    return;
  }
  pPort->bNetwork = 0;
  ClassifyPortName(pPort->pszPortName, &pPort->dwPortKind, &pPort->dwPortSubtype);
  // The name looks like an address but no network printer was detected. bNoStatus then keeps
  // UpdateStatusCapability from querying the port.
  if (pPort->dwPortKind == LM_PORT_NETWORK && pPort->dwPortSubtype == LM_SUBTYPE_IPV4) pPort->bNoStatus = 1;
}

// Mutex first, then the block under it; either may be missing.
void OpenSharedStatus(PortContext* pPort) {
  pPort->hSharedMutex = OpenSharedStatusMutex(pPort);
  if (pPort->hSharedMutex) OpenSharedStatusBlock(pPort);
}

// Runs under csMonitor, after the status and launcher threads have been stopped, since their
// events are closed here. The shared block is cleared while it and its mutex are still open, then
// the block is closed before the mutex.
void ReleasePortResources(PortContext* pPort) {
  CloseStartedStatusMonitors(pPort);
  PortClearFlags(pPort, LMF_PORT_OPEN);
  ClearSharedAtClose(pPort);
  CloseSharedStatusBlock(pPort);
  CloseSharedStatusMutex(pPort);
  if (pPort->pwszPrinterName) GlobalFree(pPort->pwszPrinterName);
  if (pPort->pwszPortName) GlobalFree(pPort->pwszPortName);
  pPort->pwszPrinterName = pPort->pwszPortName = nullptr;
  FreeNetworkPrinterState(pPort);
  UnloadWinsock(pPort);
  StopRegistryWriter(pPort);
  FreeCapabilityValues(pPort);
  if (pPort->hPrinter) ClosePrinter(pPort->hPrinter);
  pPort->hPrinter = nullptr;
  if (pPort->hStatusWake) CloseHandle(pPort->hStatusWake);
  if (pPort->hLauncherEvent) CloseHandle(pPort->hLauncherEvent);
  pPort->hStatusWake = pPort->hLauncherEvent = nullptr;
}

// csMonitor must be held on entry and is released here. The error is set last, so leaving the lock
// cannot disturb it.
BOOL FailOpen(LanguageMonitor* pMonitor, DWORD dwError) {
  LeaveCriticalSection(&pMonitor->csMonitor);
  SetLastError(dwError);
  return FALSE;
}

}  // namespace

BOOL WINAPI OpenPortEx(HANDLE hMonitor, HANDLE hMonitorPort, LPWSTR pPortName, LPWSTR pPrinterName,
                       PHANDLE pHandle, MONITOR2* pMonitor2) {
  auto* pMonitor = static_cast<LanguageMonitor*>(hMonitor);
  if (!pMonitor || !pHandle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CHAR szPort[LM_NAME_CHARS], szPrinter[LM_NAME_CHARS];
  // A NULL name passes as an empty text; only a failed conversion ends the open here.
  if (!ToOem(pPortName, szPort) || !ToOem(pPrinterName, szPrinter)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!szPort[0] && !PortNameOfPrinter(szPrinter, szPort)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }

  EnterCriticalSection(&pMonitor->csMonitor);
  if (!IsLowerTableComplete(pMonitor2)) return FailOpen(pMonitor, ERROR_INVALID_PRINT_MONITOR);
  // The search and the append below share one hold of csMonitor, so two opens of the same name
  // cannot both succeed. The second gets ERROR_BUSY.
  if (FindPort(pMonitor, szPort)) return FailOpen(pMonitor, ERROR_BUSY);
  PortContext* pPort = CreatePortContext(pMonitor, szPort, szPrinter);
  if (!pPort) return FailOpen(pMonitor, ERROR_NOT_ENOUGH_MEMORY);
  AppendPort(pMonitor, pPort);

  if (!pMonitor2->pfnOpenPort(hMonitorPort, pPortName, &pPort->hPort)) {
    // Saved before the cleanup, whose own calls could change the last error.
    const DWORD dwError = GetLastError();
    UnlinkPort(pMonitor, pPort);
    FreePortContext(pPort);
    return FailOpen(pMonitor, dwError);
  }
  PortSetFlags(pPort, LMF_PORT_OPEN);
  *pHandle = pPort;
  // Must precede RecordIeee1284Mode and every other exchange, because they reach the port through
  // this copy and not through pMonitor2.
  KeepLowerTable(pPort, pMonitor2);
  pPort->pwszPrinterName = CopyWide(pPrinterName);
  pPort->pwszPortName = CopyWide(pPortName);

  ClassifyPort(pPort);
  OpenSharedStatus(pPort);
  // The warning program and the launcher thread need both the mutex and the block. Without them
  // the port still opens.
  const BOOL bShared = pPort->hSharedMutex && pPort->pShared;
  if (bShared) ReadWarningProgramName(pPort);
  LeaveCriticalSection(&pMonitor->csMonitor);

  // An exchange with the port: made without csMonitor.
  RecordIeee1284Mode(pPort);
  if (bShared) StartLauncherThread(pPort);
  // The writer does not depend on the block: the sensor-density answer is
  // stored through it either way.
  StartRegistryWriter(pPort);

  // The lock is taken again only for the open mark, which is set after the mode is recorded and
  // the threads have been started.
  EnterCriticalSection(&pMonitor->csMonitor);
  SetSharedPortOpen(pPort, TRUE);
  LeaveCriticalSection(&pMonitor->csMonitor);
  return TRUE;
}

BOOL WINAPI ClosePort(HANDLE hPort) {
  auto* pPort = static_cast<PortContext*>(hPort);
  if (!pPort) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Kept in a local because the context is freed before csMonitor is released.
  LanguageMonitor* pMonitor = pPort->pMonitor;
  // Both threads are stopped before the lower port is closed, so neither is left using its handle.
  // csMonitor is not held yet, since a thread that needs it could not finish while this one waits.
  StopStatusThread(pPort, kStatusStopStepMs);
  StopLauncherThread(pPort);
  if (pPort->LowerMonitor.pfnClosePort) pPort->LowerMonitor.pfnClosePort(pPort->hPort);

  EnterCriticalSection(&pMonitor->csMonitor);
  ReleasePortResources(pPort);
  // Unlinked before it is freed and under the same lock, so a search of the list never meets a
  // freed context. From here on the name can be opened again.
  UnlinkPort(pMonitor, pPort);
  FreePortContext(pPort);
  LeaveCriticalSection(&pMonitor->csMonitor);
  return TRUE;
}
