// The life-warning decision of a first write and its dialogue with the
// status-monitor program through the shared block.
#include "monitor/life_warning.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "monitor/language_monitor.h"
#include "monitor/monitor_settings.h"
#include "monitor/os_version.h"
#include "monitor/queue_status.h"
#include "monitor/shared_block.h"
#include "monitor/snmp_client.h"
#include "monitor/spooler_queries.h"
#include "monitor/status_tables.h"
#include "monitor/status_thread.h"
#include "monitor/value_day.h"

namespace {

// Decides whether a job's first write may go on while the printer reports a life warning.
// DecideWarningAtWrite runs a loop of phases: DecideFromStatus classifies the status, lists the
// life codes, checks the display mode and posts a request, and the loop then polls the shared
// block until the warning is shown and answered. The request, shown and answer words carry that
// dialogue and are touched under the shared lock, while the port's status codes and printer handle
// are used under csMonitor. Neither lock is held across a Sleep.
constexpr DWORD kModeChars = 64;

enum class Phase { Decide, WaitShown, WaitAnswer };

BOOL IsLifeLevel(DWORD dwLevel) {
  return dwLevel == STATUS_LV_WARNING_LIFE || dwLevel == STATUS_LV_WARNING_NEARLIFE;
}

// A hit in the ranges settles the level, so the code table is asked just for codes outside them. A
// code found in neither is no life code.
BOOL IsLifeCode(DWORD dwCode) {
  StatusCodeEntry entry;
  return (LookupStatusTable(dwCode, kStatusWarningRanges, nullptr, &entry) ||
          LookupStatusTable(dwCode, nullptr, kStatusWarningCodes, &entry)) &&
         IsLifeLevel(entry.dwLevel);
}

// A failed lock reads as 0, the same as a cleared word.
DWORD ReadBlockWord(PortContext* pPort, DWORD SharedStatusBlock::*pField) {
  if (!LockSharedStatus(pPort)) return 0;
  const DWORD dw = pPort->pShared->*pField;
  UnlockSharedStatus(pPort);
  return dw;
}

void ClearDialogueWords(PortContext* pPort) {
  if (!LockSharedStatus(pPort)) return;
  pPort->pShared->dwWarningShown = 0;
  pPort->pShared->dwWarningRequest = 0;
  UnlockSharedStatus(pPort);
}

// The old answer and shown words are cleared under the same lock that raises the request, so the
// other side cannot see a new request beside an answer to an earlier one.
void PostWarningRequest(PortContext* pPort) {
  if (!LockSharedStatus(pPort)) return;
  pPort->pShared->dwWarningAnswer = 0;
  pPort->pShared->dwWarningShown = 0;
  pPort->pShared->dwWarningRequest = 1;
  UnlockSharedStatus(pPort);
}

// "Mode" under HKEY_LOCAL_MACHINE "Software\Corvane\<printer>".
DWORD ReadRegistryMode(PortContext* pPort) {
  if (!pPort->pszPrinterName) return WARNING_MODE_NODISPLAY;
  std::vector<CHAR> key(std::strlen(pPort->pszPrinterName) + sizeof LM_SETTINGS_KEY);
  std::snprintf(key.data(), key.size(), LM_SETTINGS_KEY, pPort->pszPrinterName);
  WCHAR wszMode[kModeChars + 1] = {};
  DWORD cb = kModeChars * sizeof(WCHAR), dwType = 0;
  if (!QueryMonitorRegValue(pPort->pMonitor, HKEY_LOCAL_MACHINE, key.data(), "Mode", &dwType,
                            reinterpret_cast<BYTE*>(wszMode), &cb))
    return WARNING_MODE_NODISPLAY;
  // cb comes back in bytes, and the stored text may lack a terminator. "PerDay" without one gives
  // 12 bytes, so index 6 becomes 0; a full 128 bytes uses the extra slot 64.
  wszMode[cb / sizeof(WCHAR) < kModeChars ? cb / sizeof(WCHAR) : kModeChars] = 0;
  CHAR szMode[kModeChars + 1];
  if (WideCharToMultiByte(CP_OEMCP, 0, wszMode, -1, szMode, sizeof szMode, nullptr, nullptr) <= 0)
    return WARNING_MODE_NODISPLAY;
  return ParseWarningMode(szMode);
}

DWORD ReadWarningMode(PortContext* pPort) {
  // From NT 6 on the mode text in the shared block comes first; an empty text or a failed lock
  // falls through to the registry.
  if (IsNt6OrLater(&pPort->osVersion) && LockSharedStatus(pPort)) {
    // One character more than the field, so that a field filled to its end still ends in 0.
    CHAR szMode[sizeof pPort->pShared->szWarningMode + 1] = {};
    std::memcpy(szMode, pPort->pShared->szWarningMode, sizeof pPort->pShared->szWarningMode);
    UnlockSharedStatus(pPort);
    if (szMode[0]) return ParseWarningMode(szMode);
  }
  return ReadRegistryMode(pPort);
}

// Asking can change state: the per-day case stores today's date, so once that write has succeeded
// a second call on the same day answers FALSE.
BOOL IsWarningDue(PortContext* pPort, DWORD dwMode) {
  switch (dwMode) {
    case WARNING_MODE_FIRSTDOC:
      // A tick of 0 makes the warning due at once. The unsigned difference stays right across the
      // wrap of GetTickCount: an end at 0xFFFFFF00 and a now of 0x100 give 512 ms.
      return pPort->dwLastJobEndTick == 0 ||
             GetTickCount() - pPort->dwLastJobEndTick > pPort->dwContinuousJobInterval;
    case WARNING_MODE_PERDOC:
      return TRUE;
    case WARNING_MODE_PERDAY:
      return IsPerDayWarningDue(pPort);
    default:
      return FALSE;
  }
}

BOOL IsJobDeleting(PortContext* pPort) {
  EnterCriticalSection(&pPort->pMonitor->csMonitor);
  OpenPortPrinter(pPort);
  const BOOL bDeleting = IsJobBeingDeleted(pPort->hPrinter, pPort->dwJobId);
  LeaveCriticalSection(&pPort->pMonitor->csMonitor);
  return bDeleting;
}

// The flag is set even when there is no printer handle, so the port records the cancel where
// SetJobA could not be called.
void CancelJob(PortContext* pPort) {
  EnterCriticalSection(&pPort->pMonitor->csMonitor);
  OpenPortPrinter(pPort);
  if (pPort->hPrinter) SetJobA(pPort->hPrinter, pPort->dwJobId, 0, nullptr, JOB_CONTROL_CANCEL);
  PortSetFlags(pPort, LMF_JOB_CANCELLED);
  LeaveCriticalSection(&pPort->pMonitor->csMonitor);
}

// The zero wait polls the process without blocking; a missing handle counts as ended.
BOOL StatusMonitorEnded(PortContext* pPort) {
  HANDLE h = pPort->piStatusMonitor.hProcess;
  return !h || WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
}

// Step 3: TRUE (go on) or FALSE (refuse) decided, or the dialogue begins.
enum class Decision { Print, Refuse, Ask };

Decision DecideFromStatus(PortContext* pPort) {
  // The three values are taken under one lock so that they belong to the same status.
  EnterCriticalSection(&pPort->pMonitor->csMonitor);
  const DWORD dwOnline = pPort->dwOnline;
  const DWORD dwCode = SelectEffectiveStatusCode(pPort->dwMainCode, pPort->dwSubCode, dwOnline);
  LeaveCriticalSection(&pPort->pMonitor->csMonitor);
  StatusCodeEntry entry;
  ClassifyStatusCode(dwCode, dwOnline, &entry);
  if (IsErrorLevel(entry.dwLevel)) return Decision::Refuse;
  if (!IsLifeLevel(entry.dwLevel) || !CollectLifeWarnings(pPort, dwCode)) return Decision::Print;
  pPort->dwWarningDisplay = WARNING_MODE_NODISPLAY;
  // An old request is withdrawn before the mode is known, so a job that needs no warning does not
  // leave one standing.
  if (LockSharedStatus(pPort)) {
    pPort->pShared->dwWarningRequest = 0;
    UnlockSharedStatus(pPort);
  }
  pPort->dwWarningDisplay = ReadWarningMode(pPort);
  if (!IsWarningDue(pPort, pPort->dwWarningDisplay)) return Decision::Print;
  PostWarningRequest(pPort);
  return Decision::Ask;
}

}  // namespace

// Case does not matter; null, empty or unknown text means no display.
DWORD ParseWarningMode(LPCSTR pszMode) {
  static const struct {
    const char* name;
    DWORD mode;
  } kModes[] = {{"NoDisplay", WARNING_MODE_NODISPLAY},
                {"FirstDoc", WARNING_MODE_FIRSTDOC},
                {"PerDoc", WARNING_MODE_PERDOC},
                {"PerDay", WARNING_MODE_PERDAY}};
  for (const auto& m : kModes)
    if (pszMode && lstrcmpiA(pszMode, m.name) == 0) return m.mode;
  return WARNING_MODE_NODISPLAY;
}

// 7 March 2024 gives 20240307.
DWORD PerDayNumber(const SYSTEMTIME* pDate) {
  return DWORD(pDate->wYear) * 10000 + DWORD(pDate->wMonth) * 100 + pDate->wDay;
}

// Month and day go in without a leading zero: 7 March 2024 gives 20243 and then 202437.
DWORD PerDayNumberOldForm(const SYSTEMTIME* pDate) {
  DWORD dwNumber = pDate->wYear;
  for (const DWORD dwPart : {DWORD(pDate->wMonth), DWORD(pDate->wDay)})
    dwNumber = dwNumber * (dwPart >= 10 ? 100 : 10) + dwPart;
  return dwNumber;
}

BOOL IsPerDayValueOf(DWORD dwStored, const SYSTEMTIME* pDate) {
  return dwStored == PerDayNumber(pDate) || dwStored == PerDayNumberOldForm(pDate);
}

BOOL IsPerDayWarningDue(PortContext* pPort) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  const DWORD dwToday = PerDayNumber(&now);
  // A value an earlier version wrote today still counts as today.
  if (IsPerDayValueOf(ReadValueDay(pPort), &now)) return FALSE;
  // The flag notes that this job used up the day's warning, so DecideWarningAtWrite can take the
  // date back if the job is deleted. A failed write still lets the warning show.
  if (WriteValueDay(pPort, dwToday)) PortSetFlags(pPort, LMF_PERDAY_WRITTEN);
  return TRUE;
}

// Fills the block's life list from its code list and falls back on the effective code when that
// yields none. On FALSE there is nothing to show, and DecideFromStatus lets the job print.
BOOL CollectLifeWarnings(PortContext* pPort, DWORD dwEffectiveCode) {
  if (!LockSharedStatus(pPort)) return FALSE;
  SharedStatusBlock* b = pPort->pShared;
  b->dwLifeWarningCount = 0;
  const DWORD n = b->dwCodeCount;
  // The list must be empty or hold at least five entries; counts of 1 to 4, or up to the array
  // size and beyond, are refused before an entry is read.
  BOOL ok = n < SHARED_LIST_ENTRIES && !(n >= 1 && n <= 4);
  if (ok && n) {
    const DWORD first = b->adwCodes[1] == 0 ? 2 : 3;
    if (first == 3 && b->adwCodes[2] != 0) ok = FALSE;
    // The last two entries are left out. With n = 7 and entry 1 zero, indexes 2 to 4 are tested.
    for (DWORD i = first; ok && i + 2 < n; ++i)
      if (IsLifeCode(b->adwCodes[i])) b->adwLifeWarnings[b->dwLifeWarningCount++] = b->adwCodes[i];
  }
  if (ok && b->dwLifeWarningCount == 0) {
    if (IsLifeCode(dwEffectiveCode))
      b->adwLifeWarnings[b->dwLifeWarningCount++] = dwEffectiveCode;
    else
      ok = FALSE;
  }
  UnlockSharedStatus(pPort);
  return ok;
}

// TRUE lets the write go on and FALSE refuses it. Each early TRUE is a case where the dialogue
// cannot be held or there is no status to judge.
BOOL DecideWarningAtWrite(PortContext* pPort) {
  if (!pPort->pShared || !pPort->piStatusMonitor.hProcess) return TRUE;
  if (pPort->dwPortKind == LM_PORT_NETWORK && !IsSnmpClientPresent(pPort)) return TRUE;
  if (RequestFreshStatus(pPort)) return FALSE;
  EnterCriticalSection(&pPort->pMonitor->csMonitor);
  const DWORD dwMain = pPort->dwMainCode;
  LeaveCriticalSection(&pPort->pMonitor->csMonitor);
  if (dwMain == 0) return TRUE;

  Phase phase = Phase::Decide;
  DWORD dwRequestTick = 0, dwAnswerStart = 0;
  for (;;) {
    // Tested at the head of each round, so a job deleted in the spooler ends the wait in whichever
    // phase it stands.
    if (IsJobDeleting(pPort)) {
      // The day was spent on a job that will not print; removing it lets a later job today raise
      // the warning again.
      if (PortHasFlags(pPort, LMF_PERDAY_WRITTEN)) DeleteValueDay(pPort);
      ClearDialogueWords(pPort);
      return FALSE;
    }
    if (phase == Phase::Decide) {
      const Decision d = DecideFromStatus(pPort);
      if (d != Decision::Ask) return d == Decision::Print;
      phase = Phase::WaitShown;
      dwRequestTick = GetTickCount();
      continue;
    }
    if (phase == Phase::WaitShown) {
      if (ReadBlockWord(pPort, &SharedStatusBlock::dwWarningShown) == 1) {
        phase = Phase::WaitAnswer;
        // The answer limit runs from the moment the warning is seen as shown, so the time spent
        // waiting for the display does not count against it.
        dwAnswerStart = GetTickCount();
        continue;
      }
      if (GetTickCount() - dwRequestTick > pPort->dwWarningConfirmTime) {
        ClearDialogueWords(pPort);
        return TRUE;
      }
      Sleep(WARNING_ROUND_MS);
      continue;
    }
    // While the request word stays 1 the answer is still pending; the answer word is read after it
    // has changed.
    if (ReadBlockWord(pPort, &SharedStatusBlock::dwWarningRequest) == 1) {
      // No answer is not a cancel: a program gone or silent lets the job print.
      if (StatusMonitorEnded(pPort) || GetTickCount() - dwAnswerStart > WARNING_ANSWER_LIMIT_MS) {
        ClearDialogueWords(pPort);
        return TRUE;
      }
      Sleep(WARNING_ROUND_MS);
      continue;
    }
    if (ReadBlockWord(pPort, &SharedStatusBlock::dwWarningAnswer) == WARNING_ANSWER_CANCEL) {
      CancelJob(pPort);
      return FALSE;
    }
    return TRUE;
  }
}
