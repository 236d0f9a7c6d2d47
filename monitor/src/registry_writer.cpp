// The registry-writer thread of a port.
#include "monitor/registry_writer.h"

#include <new>
#include <vector>

#include "monitor/language_monitor.h"

namespace {

// What the thread needs besides its control record.
struct WriterStart {
  RegistryWriter* pWriter;
  PortContext* pPort;
};

BOOL ToWide(LPCSTR psz, std::vector<WCHAR>* pWide) {
  // The first call only measures; with length -1 the count includes the NUL, so even an empty
  // string gives 1 and a result of 0 means failure.
  const int cch = MultiByteToWideChar(CP_OEMCP, 0, psz, -1, nullptr, 0);
  if (cch <= 0) return FALSE;
  pWide->assign(size_t(cch), 0);
  return MultiByteToWideChar(CP_OEMCP, 0, psz, -1, pWide->data(), cch) > 0;
}

// Makes the write through the spooler's registry functions, which take hSpooler with each call.
// Returns 1 when the whole request succeeded and 0 otherwise.
DWORD PerformWrite(const LanguageMonitor* pMonitor, const RegistryWriteRequest* pRequest) {
  const MONITORREG* pReg = pMonitor->pMonitorInit->pMonitorReg;
  HANDLE hSpooler = pMonitor->pMonitorInit->hSpooler;
  std::vector<WCHAR> path, value;
  if (!pRequest->pszKeyPath || !ToWide(pRequest->pszKeyPath, &path)) return 0;
  if (pRequest->pszValueName && !ToWide(pRequest->pszValueName, &value)) return 0;
  HANDLE hKey = nullptr;
  DWORD dwDisposition = 0;
  if (pReg->fnCreateKey(pRequest->hRoot, path.data(), pRequest->dwOptions, pRequest->dwAccess, nullptr, &hKey,
                        &dwDisposition, hSpooler) != ERROR_SUCCESS)
    return 0;
  // A request without a value name asks only for the key, so once the key exists it has already
  // succeeded.
  DWORD dwResult = 1;
  if (pRequest->pszValueName)
    dwResult = pReg->fnSetValue(hKey, value.data(), pRequest->dwValueType, pRequest->pData, pRequest->cbData,
                                hSpooler) == ERROR_SUCCESS;
  pReg->fnCloseKey(hKey, hSpooler);
  return dwResult;
}

// Also takes a half-built writer: the record is allocated zero-filled, so a handle that was never
// made is null and is skipped.
void FreeWriter(RegistryWriter* pWriter) {
  if (pWriter->hThread) CloseHandle(pWriter->hThread);
  if (pWriter->hRequestEvent) CloseHandle(pWriter->hRequestEvent);
  if (pWriter->hStopEvent) CloseHandle(pWriter->hStopEvent);
  GlobalFree(pWriter);
}

}  // namespace

// Takes ownership of the start record and deletes it before the first wait. When both events are
// set, the wait reports the lower index, so a stop is seen before a request.
DWORD WINAPI RegistryWriterThreadProc(LPVOID pParam) {
  auto* pStart = static_cast<WriterStart*>(pParam);
  RegistryWriter* pWriter = pStart->pWriter;
  PortContext* pPort = pStart->pPort;
  delete pStart;
  const HANDLE events[2] = {pWriter->hStopEvent, pWriter->hRequestEvent};
  for (;;) {
    const DWORD dw = WaitForMultipleObjects(2, events, FALSE, INFINITE);
    if (dw == WAIT_OBJECT_0) {
      // The stop event counts only once the running flag is clear, which is why StopRegistryWriter
      // clears the flag before it signals.
      if (!(__atomic_load_n(&pPort->dwWriterFlags, __ATOMIC_ACQUIRE) & LMW_WRITER_RUNNING)) return 0;
      continue;
    }
    if (dw != WAIT_OBJECT_0 + 1) return 1;
    if (pWriter->dwKind == LM_WRITE_KIND_WRITE && pWriter->pRequest) {
      pWriter->dwResult = PerformWrite(pPort->pMonitor, pWriter->pRequest);
      pWriter->dwKind = 0;
    }
    // Lowering lBusy is the answer the poster polls for. It must come last, because the poster
    // then reads dwResult and frees the request.
    InterlockedExchange(&pWriter->lBusy, 0);
  }
}

BOOL StartRegistryWriter(PortContext* pPort) {
  auto* pWriter = static_cast<RegistryWriter*>(GlobalAlloc(GPTR, sizeof(RegistryWriter)));
  if (!pWriter) return FALSE;
  // Set before the thread exists and taken back if the thread cannot be created.
  __atomic_fetch_or(&pPort->dwWriterFlags, LMW_WRITER_RUNNING, __ATOMIC_ACQ_REL);
  pWriter->hRequestEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  pWriter->hStopEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  auto* pStart = pWriter->hRequestEvent && pWriter->hStopEvent ? new (std::nothrow)
                                                                     WriterStart{pWriter, pPort}
                                                               : nullptr;
  if (pStart)
    pWriter->hThread = CreateThread(nullptr, LM_WRITER_STACK_BYTES, RegistryWriterThreadProc, pStart, 0,
                                    &pWriter->dwThreadId);
  // Covers each failure above: without both events or the start record no thread is created and
  // hThread keeps its zero. As no thread ran, pStart still belongs to this function, and deleting
  // null does nothing.
  if (!pWriter->hThread) {
    delete pStart;
    __atomic_fetch_and(&pPort->dwWriterFlags, ~LMW_WRITER_RUNNING, __ATOMIC_ACQ_REL);
    FreeWriter(pWriter);
    return FALSE;
  }
  pPort->pWriter = pWriter;
  return TRUE;
}

void StopRegistryWriter(PortContext* pPort) {
  RegistryWriter* pWriter = pPort->pWriter;
  if (!pWriter) return;
  // The old flags tell whether the thread was still marked as running. It has to be waited for
  // before FreeWriter, since it uses the record and both events until it returns.
  if (__atomic_fetch_and(&pPort->dwWriterFlags, ~LMW_WRITER_RUNNING, __ATOMIC_ACQ_REL) & LMW_WRITER_RUNNING) {
    SetEvent(pWriter->hStopEvent);
    WaitForSingleObject(pWriter->hThread, INFINITE);
  }
  FreeWriter(pWriter);
  pPort->pWriter = nullptr;
}

// Blocks until the write is done, and returns TRUE only if it succeeded.
BOOL PostRegistryWrite(PortContext* pPort, const RegistryWriteRequest* pRequest) {
  RegistryWriter* pWriter = pPort->pWriter;
  if (!pWriter || !pRequest ||
      !(__atomic_load_n(&pPort->dwWriterFlags, __ATOMIC_ACQUIRE) & LMW_WRITER_RUNNING))
    return FALSE;
  // Only the record is copied; the strings and data it points to stay the caller's and must remain
  // valid until this call returns.
  auto* pCopy = static_cast<RegistryWriteRequest*>(GlobalAlloc(GPTR, sizeof(RegistryWriteRequest)));
  if (!pCopy) return FALSE;
  *pCopy = *pRequest;
  while (InterlockedCompareExchange(&pWriter->lPosting, 1, 0) != 0) Sleep(1);
  // lPosting lets one poster in at a time, because the writer has a single request slot and a
  // single result.
  pWriter->pRequest = pCopy;
  pWriter->dwResult = 0;
  pWriter->dwKind = LM_WRITE_KIND_WRITE;
  // lBusy is raised before the event is set. The other way round, the thread could finish and
  // lower it first, and the loop below would then wait for an answer already given.
  InterlockedExchange(&pWriter->lBusy, 1);
  SetEvent(pWriter->hRequestEvent);
  // 1 ms steps; a writer thread that has ended answers no more.
  BOOL bAnswered = TRUE;
  while (InterlockedCompareExchange(&pWriter->lBusy, 0, 0) != 0) {
    // Waiting on the thread handle serves both as the 1 ms pause and as the test for a thread that
    // has ended, which would otherwise leave lBusy at 1 for good.
    if (WaitForSingleObject(pWriter->hThread, 1) == WAIT_OBJECT_0) {
      bAnswered = FALSE;
      break;
    }
  }
  const DWORD dwResult = bAnswered ? pWriter->dwResult : 0;
  pWriter->pRequest = nullptr;
  InterlockedExchange(&pWriter->lPosting, 0);
  GlobalFree(pCopy);
  return dwResult != 0;
}
