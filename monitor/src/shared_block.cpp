// The port's shared status block: names, creation and reuse, the mutex
// wait with its pending job-state words, and the document-start steps.
//
// Lock order: csMonitor -> the port's csPortIo -> the port's mutex. The
// mutex is held only for the reads or writes of one step.
#include "monitor/shared_block.h"

#include <atomic>
#include <cstring>

#include "monitor/language_monitor.h"
#include "monitor/os_version.h"
#include "monitor/port_names.h"
#include "shared_block_internal.h"

namespace {

// Gives each port a named mutex and a named shared-memory block, and moves job, document and
// status words between the port and the block. The mutex is opened before the block and closed
// after it, since mapping and unmapping wait on it when it exists. Steps that touch the block go
// through LockSharedStatus, which first writes any job-state words an earlier time-out left in
// dwSharedPending. A port without block or mutex is allowed: the steps then do nothing or report
// failure.
constexpr char kBlockBase[] = "DUMARO_MON_SHEARD_INF_";
constexpr char kGlobalPrefix[] = "Global\\";
constexpr char kMutexBase[] = "QXLMDUMAROMUTEX_";

// prefix + port part, the part shortened so the name and its NUL fit.
BOOL JoinName(LPCSTR pszPrefix, LPCSTR pszPortName, LPSTR pszName, DWORD cbName) {
  CHAR szPart[LM_NAME_CHARS];
  if (!pszPortName || !pszName || !GetPortPart(pszPortName, szPart, sizeof szPart)) return FALSE;
  const size_t cchPrefix = std::strlen(pszPrefix);
  // The prefix is never cut; a buffer that cannot hold it and the NUL is a failure.
  if (cchPrefix + 1 > cbName) return FALSE;
  size_t cchPart = std::strlen(szPart);
  // With the 16-character mutex prefix, an 8-character part and a 20-byte buffer, 16 + 8 + 1 is
  // too long, so the part is cut to 20 - 16 - 1 = 3 characters.
  if (cchPrefix + cchPart + 1 > cbName) cchPart = cbName - cchPrefix - 1;
  std::memcpy(pszName, pszPrefix, cchPrefix);
  std::memcpy(pszName + cchPrefix, szPart, cchPart);
  pszName[cchPrefix + cchPart] = 0;
  return TRUE;
}

BOOL WaitMutex(HANDLE hMutex) {
  const DWORD dw = WaitForSingleObject(hMutex, SHARED_MUTEX_WAIT_MS);
  // An abandoned mutex is owned by this thread just like a signalled one. Counting it as a failure
  // would leave it held with nobody to release it.
  return dw == WAIT_OBJECT_0 || dw == WAIT_ABANDONED;
}

// Changes bit 0 alone and atomically, so the other bits survive and the write stays whole even
// where the mutex was not obtained.
void SetBit0(DWORD* pWord, BOOL bSet) {
  std::atomic_ref<DWORD> word(*pWord);
  if (bSet)
    word.fetch_or(1u);
  else
    word.fetch_and(~1u);
}

// Writes the job-state words a time-out left behind; the mutex is held.
void FlushPending(PortContext* pPort) {
  // Reading and clearing in one step keeps a word that another thread leaves at the same moment:
  // it is either taken now or stays for the next lock.
  const DWORD pending = pPort->dwSharedPending.exchange(0);
  if (pending & SHARED_PENDING_PORT_OPEN)
    SetBit0(&pPort->pShared->dwPortOpen, (pending & SHARED_PENDING_PORT_OPEN_VALUE) != 0);
  if (pending & SHARED_PENDING_JOB_ACTIVE)
    SetBit0(&pPort->pShared->dwJobActive, (pending & SHARED_PENDING_JOB_ACTIVE_VALUE) != 0);
}

// Remembers a job-state word for the next lock, replacing an older value.
void LeavePending(PortContext* pPort, DWORD dwWhich, DWORD dwValueBit, BOOL bValue) {
  DWORD old = pPort->dwSharedPending.load();
  DWORD next;
  do {
    // The value bit is cleared before the new value goes in. After TRUE and then FALSE, the
    // which-bit is set and the value bit clear, so the next lock writes 0. A failed exchange
    // reloads old, and the sum is done again.
    next = (old & ~dwValueBit) | dwWhich | (bValue ? dwValueBit : 0);
  } while (!pPort->dwSharedPending.compare_exchange_weak(old, next));
}

void SetJobStateWord(PortContext* pPort, DWORD SharedStatusBlock::*pField, DWORD dwWhich, DWORD dwValueBit,
                     BOOL bValue) {
  if (!pPort->pShared || !pPort->hSharedMutex) return;
  if (!LockSharedStatus(pPort)) {
    LeavePending(pPort, dwWhich, dwValueBit, bValue);
    return;
  }
  // The lock has already written any older pending value, so that value cannot land on top of this
  // one later.
  SetBit0(&(pPort->pShared->*pField), bValue);
  UnlockSharedStatus(pPort);
}

HANDLE CreateMutexWithAccessList(LPCSTR pszName, BOOL* pbExisted) {
  // The system and administrators get full access; interactive users get just the rights to wait
  // on the mutex and release it.
  PSECURITY_DESCRIPTOR pSd = BuildSharedObjectSecurity(MUTEX_ALL_ACCESS, SYNCHRONIZE | MUTEX_MODIFY_STATE);
  if (!pSd) return nullptr;
  SECURITY_ATTRIBUTES sa = {sizeof sa, pSd, FALSE};
  // Creating a name that exists also succeeds, so the last error is the only sign of reuse and has
  // to be read before another call changes it.
  HANDLE h = CreateMutexA(&sa, FALSE, pszName);
  *pbExisted = h && GetLastError() == ERROR_ALREADY_EXISTS;
  LocalFree(pSd);
  return h;
}

// Reuse only what the monitor itself (system or administrator) made.
HANDLE RefuseForeign(HANDLE h, BOOL bExisted) {
  if (h && bExisted && !IsOwnedBySystemOrAdmins(h)) {
    CloseHandle(h);
    // Set after CloseHandle so that the refusal is the error the caller finds.
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return h;
}

// Can be called again without harm, because the cleared structure holds no descriptor to free.
void FreeBlockSecurity(PortContext* pPort) {
  if (pPort->saShared.lpSecurityDescriptor) LocalFree(pPort->saShared.lpSecurityDescriptor);
  std::memset(&pPort->saShared, 0, sizeof pPort->saShared);
}

// Words not set here, such as dwPortOpen and dwMonitorBusy, begin at zero because Windows hands
// out new pagefile-backed memory zero-filled.
void InitialiseNewBlock(SharedStatusBlock* pBlock) {
  pBlock->dwBlockSize = SHARED_BLOCK_SIZE;
  pBlock->dwJobActive = 0;
  pBlock->dwMainCode = 0;
  pBlock->dwSubCode = 0;
  pBlock->dwOnline = 0;
  std::memset(pBlock->adwCodes, 0, sizeof pBlock->adwCodes);
  pBlock->dwCodeCount = 0;
  pBlock->szDeviceId[0] = 0;
  pBlock->szDocument[0] = 0;
  pBlock->szWarningMode[0] = 0;
  pBlock->dwJobData = 0;
}

// Maps the block; a new block is initialised, an existing one checked.
BOOL MapAndCheckBlock(PortContext* pPort, BOOL bNew) {
  auto* pBlock = static_cast<SharedStatusBlock*>(
      MapViewOfFile(pPort->hSharedMapping, FILE_MAP_WRITE, 0, 0, SHARED_BLOCK_SIZE));
  if (!pBlock) return FALSE;
  // A time-out here does not cost the port its block: the writes below are
  // the block's own first words or one word of an existing block.
  const BOOL bLocked = pPort->hSharedMutex && WaitMutex(pPort->hSharedMutex);
  BOOL ok = TRUE;
  if (bNew)
    InitialiseNewBlock(pBlock);
  else if (pBlock->dwBlockSize == SHARED_BLOCK_SIZE)
    pBlock->dwJobData = 0;
  else
    ok = FALSE;
  if (bLocked) ReleaseMutex(pPort->hSharedMutex);
  // A block of another recorded size does not have this layout, so it is unmapped and refused
  // instead of being rewritten.
  if (!ok) {
    UnmapViewOfFile(pBlock);
    SetLastError(ERROR_INVALID_BLOCK_LENGTH);
    return FALSE;
  }
  pPort->pShared = pBlock;
  return TRUE;
}

}  // namespace

BOOL BuildSharedBlockName(const OSVERSIONINFOA* pVersion, LPCSTR pszPortName, LPSTR pszName, DWORD cbName) {
  // Each sizeof counts its own NUL, so the array holds both strings joined, 7 + 22 characters and
  // a NUL, with one byte to spare.
  CHAR szPrefix[sizeof kGlobalPrefix + sizeof kBlockBase];
  szPrefix[0] = 0;
  // The prefix puts the block in the system-wide namespace, where processes of other sessions find
  // the same object by name.
  if (IsNt51OrLater(pVersion)) std::strcpy(szPrefix, kGlobalPrefix);
  std::strcat(szPrefix, kBlockBase);
  return JoinName(szPrefix, pszPortName, pszName, cbName);
}

BOOL BuildSharedMutexName(LPCSTR pszPortName, LPSTR pszName, DWORD cbName) {
  return JoinName(kMutexBase, pszPortName, pszName, cbName);
}

HANDLE OpenSharedStatusMutex(PortContext* pPort) {
  CHAR szName[SHARED_MUTEX_NAME_BYTES];
  if (!BuildSharedMutexName(pPort->pszPortName, szName, sizeof szName)) return nullptr;
  BOOL bExisted = FALSE;
  HANDLE h = CreateMutexWithAccessList(szName, &bExisted);
  if (!h) {
    h = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, szName);
    bExisted = TRUE;
  }
  if (!h) {
    h = CreateMutexA(nullptr, FALSE, szName);
    bExisted = h && GetLastError() == ERROR_ALREADY_EXISTS;
  }
  return RefuseForeign(h, bExisted);
}

void CloseSharedStatusMutex(PortContext* pPort) {
  if (pPort->hSharedMutex) CloseHandle(pPort->hSharedMutex);
  pPort->hSharedMutex = nullptr;
}

BOOL OpenSharedStatusBlock(PortContext* pPort) {
  CHAR szName[SHARED_BLOCK_NAME_BYTES];
  if (!BuildSharedBlockName(&pPort->osVersion, pPort->pszPortName, szName, sizeof szName)) return FALSE;
  PSECURITY_DESCRIPTOR pSd = BuildSharedObjectSecurity(FILE_MAP_ALL_ACCESS, FILE_MAP_READ | FILE_MAP_WRITE);
  if (!pSd) return FALSE;
  // The descriptor stays with the port as long as the block is open and is freed when the block is
  // closed or its opening fails.
  pPort->saShared = {sizeof(SECURITY_ATTRIBUTES), pSd, FALSE};
  HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, &pPort->saShared, PAGE_READWRITE, 0, SHARED_BLOCK_SIZE,
                                szName);
  BOOL bNew = h && GetLastError() != ERROR_ALREADY_EXISTS;
  if (!h) {
    FreeBlockSecurity(pPort);
    h = OpenFileMappingA(FILE_MAP_WRITE, FALSE, szName);
    bNew = FALSE;
  }
  h = RefuseForeign(h, !bNew);
  if (!h) {
    FreeBlockSecurity(pPort);
    return FALSE;
  }
  pPort->hSharedMapping = h;
  if (!MapAndCheckBlock(pPort, bNew)) {
    // The cleanup calls may change the last error, so the reason for the refusal is saved first
    // and restored at the end.
    const DWORD dwError = GetLastError();
    CloseHandle(h);
    pPort->hSharedMapping = nullptr;
    FreeBlockSecurity(pPort);
    SetLastError(dwError);
    return FALSE;
  }
  return TRUE;
}

void CloseSharedStatusBlock(PortContext* pPort) {
  // Holding the mutex keeps the view from vanishing under another thread's locked step. After a
  // time-out the block is closed all the same.
  const BOOL bLocked = pPort->hSharedMutex && WaitMutex(pPort->hSharedMutex);
  if (pPort->pShared) UnmapViewOfFile(pPort->pShared);
  pPort->pShared = nullptr;
  if (pPort->hSharedMapping) CloseHandle(pPort->hSharedMapping);
  pPort->hSharedMapping = nullptr;
  FreeBlockSecurity(pPort);
  if (bLocked) ReleaseMutex(pPort->hSharedMutex);
}

// Only a TRUE result may be followed by UnlockSharedStatus; after FALSE the mutex is not held.
BOOL LockSharedStatus(PortContext* pPort) {
  if (!pPort->pShared || !pPort->hSharedMutex) return FALSE;
  if (!WaitMutex(pPort->hSharedMutex)) return FALSE;
  FlushPending(pPort);
  return TRUE;
}

void UnlockSharedStatus(PortContext* pPort) {
  if (pPort->hSharedMutex) ReleaseMutex(pPort->hSharedMutex);
}

void SetSharedPortOpen(PortContext* pPort, BOOL bOpen) {
  SetJobStateWord(pPort, &SharedStatusBlock::dwPortOpen, SHARED_PENDING_PORT_OPEN,
                  SHARED_PENDING_PORT_OPEN_VALUE, bOpen);
}

void SetSharedJobActive(PortContext* pPort, BOOL bActive) {
  SetJobStateWord(pPort, &SharedStatusBlock::dwJobActive, SHARED_PENDING_JOB_ACTIVE,
                  SHARED_PENDING_JOB_ACTIVE_VALUE, bActive);
}

void ClearSharedAtClose(PortContext* pPort) {
  if (!pPort->pShared || !pPort->hSharedMutex) return;
  const BOOL bLocked = LockSharedStatus(pPort);
  // The block goes away with this call: words left pending would never be
  // written, so a time-out still writes them (one atomic word each).
  if (!bLocked) FlushPending(pPort);
  SetBit0(&pPort->pShared->dwPortOpen, FALSE);
  // A port closed in the middle of a document leaves no job behind it.
  SetBit0(&pPort->pShared->dwJobActive, FALSE);
  std::atomic_ref<DWORD>(pPort->pShared->dwWarningRequest).store(0);
  std::atomic_ref<DWORD>(pPort->pShared->dwWarningShown).store(0);
  // Forgets words left pending meanwhile, so that the old job state is not written into a block
  // opened later.
  pPort->dwSharedPending.store(0);
  if (bLocked) UnlockSharedStatus(pPort);
}

void ResetSharedDocument(PortContext* pPort, LPCSTR pszDocument) {
  if (!LockSharedStatus(pPort)) return;
  SharedStatusBlock* pBlock = pPort->pShared;
  // Clearing the whole field removes the tail of a longer earlier name and supplies the NUL after
  // the copy.
  std::memset(pBlock->szDocument, 0, sizeof pBlock->szDocument);
  if (pszDocument) {
    size_t cch = std::strlen(pszDocument);
    if (cch >= sizeof pBlock->szDocument) cch = sizeof pBlock->szDocument - 1;
    std::memcpy(pBlock->szDocument, pszDocument, cch);
  }
  // The port starts the document either from the block's last status or from zero.
  // PublishQueueStatus compares against these codes, so they decide whether the next status counts
  // as a change.
  if (pBlock->dwKeepLastStatus) {
    pPort->dwMainCode = pBlock->dwMainCode;
    pPort->dwSubCode = pBlock->dwSubCode;
    pPort->dwOnline = pBlock->dwOnline;
  } else {
    pPort->dwMainCode = 0;
    pPort->dwSubCode = 0;
    pPort->dwOnline = 0;
  }
  UnlockSharedStatus(pPort);
}

// TRUE means the monitor was still busy at the limit, and the job mark has been withdrawn. FALSE
// means the way is free with the mark left set, or that there is no block to ask.
BOOL WaitWhileStatusMonitorBusy(PortContext* pPort) {
  if (!pPort->pShared || !pPort->hSharedMutex) return FALSE;
  SetSharedJobActive(pPort, TRUE);
  const DWORD dwStart = GetTickCount();
  for (;;) {
    // Starts as busy, so a failed lock counts as one more busy round and not as permission to go
    // on.
    DWORD dwBusy = 1;
    if (LockSharedStatus(pPort)) {
      dwBusy = pPort->pShared->dwMonitorBusy;
      UnlockSharedStatus(pPort);
    }
    if (!dwBusy) return FALSE;
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 it gives 32
    // ms.
    if (GetTickCount() - dwStart >= SHARED_BUSY_LIMIT_MS) break;
    Sleep(SHARED_BUSY_STEP_MS);
  }
  SetSharedJobActive(pPort, FALSE);
  return TRUE;
}

void ClearSharedDocWords(PortContext* pPort) {
  if (!LockSharedStatus(pPort)) return;
  pPort->pShared->dwDocWord1 = 0;
  pPort->pShared->dwDocWord2 = 0;
  pPort->pShared->dwDocWord3 = 0;
  UnlockSharedStatus(pPort);
}

DWORD FormatSharedCodeList(DWORD dwMainCode, DWORD dwSubCode, const DWORD* pExtra, DWORD cExtra, DWORD* pList,
                           DWORD cList) {
  // The list is the main code, the sub code if nonzero, a 0, the extra codes and two closing
  // zeros. Main 5, sub 7 and one extra 9 need 3 + 1 + 2 = 6 words: 5, 7, 0, 9, 0, 0. A list that
  // does not fit returns 0 and writes nothing.
  const DWORD cNeeded = (dwSubCode ? 3 : 2) + cExtra + 2;
  if (!pList || cNeeded > cList || (cExtra && !pExtra)) return 0;
  DWORD n = 0;
  pList[n++] = dwMainCode;
  if (dwSubCode) pList[n++] = dwSubCode;
  pList[n++] = 0;
  for (DWORD i = 0; i < cExtra; ++i) pList[n++] = pExtra[i];
  pList[n++] = 0;
  pList[n++] = 0;
  return n;
}
