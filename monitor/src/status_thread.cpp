// The status polling thread: PJL replies on LPT and USB ports, SNMP on
// network ports, published to the queue and the shared block after every
// poll.
#include "monitor/status_thread.h"

#include "monitor/dcs_inquiry.h"
#include "monitor/device_id.h"
#include "monitor/language_monitor.h"
#include "monitor/pjl_port_read.h"
#include "monitor/pjl_reply.h"
#include "monitor/pjl_status.h"
#include "monitor/port_controls.h"
#include "monitor/queue_status.h"
#include "monitor/snmp_status.h"
#include "monitor/status_publish.h"
#include "monitor/status_tables.h"

namespace {

constexpr DWORD kStartStepMs = 100;

BOOL IsNetwork(const PortContext* pPort) {
  return pPort->dwPortKind == LM_PORT_NETWORK;
}

// The language bits are written under csMonitor by the capability query, so they are read under it
// as well.
BOOL SpeaksPjl(PortContext* pPort) {
  EnterCriticalSection(&pPort->pMonitor->csMonitor);
  const BOOL b = (pPort->dwLanguages & LANG_PJL) ? TRUE : FALSE;
  LeaveCriticalSection(&pPort->pMonitor->csMonitor);
  return b;
}

// Both queries have the same meaning for the callers: TRUE lets the port be polled for status.
BOOL QueryCapability(PortContext* pPort) {
  return IsNetwork(pPort) ? QuerySnmpCapabilities(pPort) : QueryLocalDeviceIdFresh(pPort);
}

// A local reply: read under the port's I/O lock, passed through the
// sensor-density parser on a USB port of a model that asks, applied after.
DWORD ReadLocalStatus(PortContext* pPort, StatusView* pView) {
  PjlReply* pReply = static_cast<PjlReply*>(HeapAlloc(GetProcessHeap(), 0, sizeof(PjlReply)));
  if (!pReply) return ERROR_NOT_ENOUGH_MEMORY;
  pReply->cRecords = 0;
  EnterCriticalSection(&pPort->csPortIo);
  DWORD cbRead = 0;
  const DWORD dwError = ReadPortReply(pPort, pPort->abReadBuffer, LM_READ_BUFFER_SIZE, &cbRead);
  // Bytes that did arrive are parsed even when the read also returned an error; the error still
  // goes back to the caller.
  if (cbRead) {
    if (pPort->dwPortKind == LM_PORT_USB && pPort->dwAdjustDCS != 0)
      ParseDcsInquiryReply(pPort, pPort->abReadBuffer, cbRead, nullptr, 0, nullptr);
    ParsePjlStatusReply(pPort->abReadBuffer, cbRead, pReply, nullptr, nullptr);
  }
  LeaveCriticalSection(&pPort->csPortIo);
  DWORD dwMain = 0, dwSub = 0;
  // When no records apply, the view keeps the main and sub codes it had, which
  // PollPrinterStatusOnce has set beforehand. The answer tick moves only when the records apply.
  if (ApplyPjlStatusRecords(pPort, pReply, &pView->dwOnline, &dwMain, &dwSub)) {
    pView->dwMainCode = dwMain;
    pView->dwSubCode = dwSub;
    pView->dwLastAnswerTick = GetTickCount();
  }
  HeapFree(GetProcessHeap(), 0, pReply);
  return dwError;
}

// View and shared block are set together, so readers of the block see the silence in the same
// poll.
void SetNoAnswer(PortContext* pPort, StatusView* pView) {
  pView->dwMainCode = STATUS_CODE_NO_ANSWER;
  pView->dwSubCode = 0;
  pView->dwOnline = 0;
  PublishStatusWords(pPort, STATUS_CODE_NO_ANSWER, 0, 0);
}

void TakeCurrentCodes(PortContext* pPort, StatusView* pView) {
  EnterCriticalSection(&pPort->pMonitor->csMonitor);
  pView->dwMainCode = pPort->dwMainCode;
  pView->dwSubCode = pPort->dwSubCode;
  LeaveCriticalSection(&pPort->pMonitor->csMonitor);
}

// Retries while the printer gives no answer; a capability query that
// fails then takes the port's status capability away.
void RetryWhileSilent(PortContext* pPort, StatusView* pView) {
  // STATUS_REQ_FIRST brings control in here even when the last poll was not silent.
  while ((pView->dwRequest & STATUS_REQ_FIRST) || pView->dwMainCode == STATUS_CODE_NO_ANSWER) {
    const DWORD dwStart = GetTickCount();
    // Each pass polls again until an answer comes or the limit is reached; the clock restarts for
    // each outer pass.
    while (pView->dwMainCode == STATUS_CODE_NO_ANSWER && GetTickCount() - dwStart < STATUS_RETRY_LIMIT_MS) {
      Sleep(STATUS_RETRY_STEP_MS);
      PollPrinterStatusOnce(pPort, pView);
    }
    if (pView->dwRequest & STATUS_REQ_FIRST) {
      pView->dwRequest &= ~STATUS_REQ_FIRST;
      // A first request still open at this point is turned into "no answer", so the break below is
      // not taken and the capability query always follows.
      pView->dwMainCode = STATUS_CODE_NO_ANSWER;
      pView->dwOnline = 0;
      PublishStatusWords(pPort, STATUS_CODE_NO_ANSWER, pView->dwSubCode, 0);
    }
    if (pView->dwMainCode != STATUS_CODE_NO_ANSWER) break;
    if (!QueryCapability(pPort)) {
      PortClearFlags(pPort, LMF_STATUS_CAPABLE);
      break;
    }
    // The marker tells PollPrinterStatus to take the port's current codes in place of the silence.
    pView->dwMainCode = STATUS_NONE_MARKER;
  }
}

// One due round: the poll, the capability gained, the publication.
void PollRound(PortContext* pPort, StatusView* pView) {
  // Sampled before the poll, so that the test after it can tell a capability gained in this very
  // round from one that was there before.
  const BOOL bCapable = PortHasFlags(pPort, LMF_STATUS_CAPABLE);
  pView->dwRequest |= bCapable ? STATUS_REQ_CAPABLE : (STATUS_REQ_CAPABLE | STATUS_REQ_FIRST);
  PollPrinterStatus(pPort, pView);
  // A printer that has just become capable but has no status yet is shown as ready, instead of
  // leaving the "no status yet" code in the block.
  if (!bCapable && PortHasFlags(pPort, LMF_STATUS_CAPABLE) &&
      pView->dwMainCode == STATUS_CODE_NO_STATUS_YET) {
    pView->dwRequest &= ~STATUS_REQ_FIRST;
    pView->dwMainCode = STATUS_CODE_READY;
    pView->dwSubCode = 0;
    PublishStatusWords(pPort, STATUS_CODE_READY, 0, 1);
  }
  PublishQueueStatus(pPort, pView->dwMainCode, pView->dwSubCode, pView->dwOnline, &pView->dwInError);
  const DWORD now = GetTickCount();
  pView->dwLastPollTick = now;
  // A silent printer keeps its last status; the answer tick is only renewed.
  if (now - pView->dwLastAnswerTick > STATUS_SILENCE_LIMIT_MS) pView->dwLastAnswerTick = now;
  // Cleared only after the publication, so WaitForStatusAfterWriteFailure goes on with the status
  // of this round.
  PortClearFlags(pPort, LMF_STATUS_WANTED);
}

void IdleUntilData(PortContext* pPort, StatusView* pView, DWORD dwInterval) {
  // Set before the wait so that a writer knows the thread needs waking. The event is auto-reset
  // and stays signalled until a wait takes it, so a signal that comes just before the wait is not
  // lost.
  PortSetFlags(pPort, LMF_STATUS_WAITING);
  WaitForSingleObject(pPort->hStatusWake, INFINITE);
  PortClearFlags(pPort, LMF_STATUS_WAITING);
  // Dates the last poll back so that the next one is due at once. At tick 20000 with interval 5000
  // this gives 14999, and 20000 - 14999 = 5001 is greater than 5000.
  pView->dwLastPollTick = GetTickCount() - dwInterval - 1;
  pView->dwRequest = 0;
  pView->dwInError = 0;
}

}  // namespace

// Leaves the main code as a status, as STATUS_CODE_NO_ANSWER, or as STATUS_NONE_MARKER when the
// printer was reached but gave nothing new. The callers choose their next step by these three
// results.
void PollPrinterStatusOnce(PortContext* pPort, StatusView* pView) {
  pView->dwMainCode = STATUS_NONE_MARKER;
  pView->dwSubCode = 0;
  // This start value stands if the port does not speak PJL, so such a port ends in SetNoAnswer.
  DWORD dwError = ERROR_DEVICE_NOT_CONNECTED;
  if (!PortHasFlags(pPort, LMF_STATUS_CAPABLE) && QueryCapability(pPort)) {
    PortSetFlags(pPort, LMF_STATUS_CAPABLE);
    pView->dwMainCode = STATUS_CODE_READY;
    pView->dwSubCode = 0;
    pView->dwOnline = 1;
    // The block shows the printer answering again, not its last silence.
    PublishStatusWords(pPort, STATUS_CODE_READY, 0, 1);
  }
  if (SpeaksPjl(pPort)) {
    if (!IsNetwork(pPort)) {
      dwError = ReadLocalStatus(pPort, pView);
    } else {
      DWORD dwMain = 0, dwSub = 0, dwOnline = 0;
      if (ReadSnmpPrinterStatus(pPort, &dwMain, &dwSub, &dwOnline)) {
        pView->dwMainCode = dwMain;
        pView->dwSubCode = dwSub;
        pView->dwOnline = dwOnline;
        pView->dwLastAnswerTick = GetTickCount();
      }
      // A failed SNMP read is not reported as silence: the view keeps the code set above and the
      // function returns below.
      dwError = 0;
    }
    // Only "not connected" counts as silence. Another error, such as a lack of memory, leaves the
    // view without a new status.
    if (dwError != ERROR_DEVICE_NOT_CONNECTED) return;
  }
  SetNoAnswer(pPort, pView);
}

void PollPrinterStatus(PortContext* pPort, StatusView* pView) {
  // Without the capability there is one attempt and no retry. If it gains the capability but no
  // code, the port's current codes are used; otherwise the view says that there is no status yet.
  if (!PortHasFlags(pPort, LMF_STATUS_CAPABLE)) {
    PollPrinterStatusOnce(pPort, pView);
    pView->dwRequest &= ~(STATUS_REQ_CAPABLE | STATUS_REQ_FIRST);
    if (pView->dwMainCode == STATUS_NONE_MARKER) {
      if (PortHasFlags(pPort, LMF_STATUS_CAPABLE))
        TakeCurrentCodes(pPort, pView);
      else
        pView->dwMainCode = STATUS_CODE_NO_STATUS_YET;
    }
    return;
  }
  PollPrinterStatusOnce(pPort, pView);
  pView->dwRequest &= ~STATUS_REQ_CAPABLE;
  // A poll that brought nothing keeps STATUS_REQ_FIRST set, which makes RetryWhileSilent check the
  // capability.
  if (pView->dwMainCode != STATUS_NONE_MARKER) pView->dwRequest &= ~STATUS_REQ_FIRST;
  RetryWhileSilent(pPort, pView);
  if (pView->dwMainCode == STATUS_NONE_MARKER) TakeCurrentCodes(pPort, pView);
}

DWORD WINAPI StatusThreadProc(LPVOID pParam) {
  auto* pPort = static_cast<PortContext*>(pParam);
  // StartStatusThread waits for this flag, so it must be set before any long work.
  PortSetFlags(pPort, LMF_STATUS_ALIVE);
  const DWORD dwInterval = pPort->bNetwork ? pPort->dwNetworkInterval : pPort->dwLocalInterval;
  StatusView view = {};
  view.dwLastPollTick = GetTickCount() - dwInterval - 1;
  view.dwLastAnswerTick = GetTickCount();
  while (PortHasFlags(pPort, LMF_STATUS_RUN)) {
    // Nothing is polled before the port is open and has been given data; the thread sleeps on the
    // event instead.
    if (!PortHasFlags(pPort, LMF_PORT_OPEN) || PortHasFlags(pPort, LMF_NO_DATA_YET)) {
      IdleUntilData(pPort, &view, dwInterval);
      continue;
    }
    // Elapsed ticks are compared, not absolute times, so the test holds when the tick count wraps.
    if (GetTickCount() - view.dwLastPollTick > dwInterval) PollRound(pPort, &view);
    Sleep((view.dwInError & STATUS_VIEW_IN_ERROR) ? STATUS_ROUND_IN_ERROR_MS : STATUS_ROUND_MS);
  }
  // StopStatusThread returns once this flag is clear and its caller may go on to change the port,
  // so pPort must not be used after this line.
  PortClearFlags(pPort, LMF_STATUS_ALIVE);
  return 0;
}

BOOL StartStatusThread(PortContext* pPort) {
  // Set before the thread exists; a thread that found the flag clear would leave its loop at once.
  PortSetFlags(pPort, LMF_STATUS_RUN);
  // The event is created once and kept for later starts of the thread on this port.
  if (!pPort->hStatusWake) pPort->hStatusWake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE hThread = pPort->hStatusWake
                       ? CreateThread(nullptr, STATUS_THREAD_STACK_BYTES, StatusThreadProc, pPort, 0, nullptr)
                       : nullptr;
  if (!hThread) {
    // The document goes on without status.
    PortClearFlags(pPort, LMF_STATUS_RUN);
    return FALSE;
  }
  // The thread runs on without the handle. Its start and end are followed through
  // LMF_STATUS_ALIVE, which the loop below waits for, so a stop right after this call finds the
  // thread alive.
  CloseHandle(hThread);
  while (!PortHasFlags(pPort, LMF_STATUS_ALIVE)) Sleep(kStartStepMs);
  return TRUE;
}

void StopStatusThread(PortContext* pPort, DWORD dwStepMs) {
  if (!PortHasFlags(pPort, LMF_STATUS_ALIVE)) return;
  // The run flag must fall before the event is set: a thread woken from its idle wait goes
  // straight back to testing it. In the other order it could go idle again and the wait below
  // would not end.
  PortClearFlags(pPort, LMF_STATUS_RUN);
  if (pPort->hStatusWake) SetEvent(pPort->hStatusWake);
  while (PortHasFlags(pPort, LMF_STATUS_ALIVE)) Sleep(dwStepMs);
}
