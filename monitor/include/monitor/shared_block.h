// The port's shared status block and the named mutex guarding it, read and
// written by the status-monitor program at these fixed offsets.
#pragma once

#include <cstddef>

#include "platform/windows.h"

struct PortContext;

#define SHARED_BLOCK_SIZE 4596u
#define SHARED_BLOCK_NAME_BYTES 128u
#define SHARED_MUTEX_NAME_BYTES 260u
#define SHARED_MUTEX_WAIT_MS 5000u
#define SHARED_BUSY_STEP_MS 100u
#define SHARED_BUSY_LIMIT_MS 120000u
#define SHARED_LIST_ENTRIES 255u

typedef struct SharedStatusBlock {
  DWORD dwBlockSize;
  CHAR szWarningMode[16];
  DWORD dwPortOpen;
  DWORD dwJobActive;
  DWORD dwKeepLastStatus;
  BYTE abReserved1[128];
  DWORD dwMonitorBusy;
  DWORD dwMainCode;
  DWORD dwSubCode;
  DWORD dwOnline;
  DWORD adwCodes[SHARED_LIST_ENTRIES];
  DWORD dwCodeCount;
  BYTE abReserved2[1024];
  CHAR szDocument[256];
  CHAR szDeviceId[1024];
  DWORD dwWarningProgramReady;
  BYTE abReserved3[24];
  DWORD dwDocWord1;
  BYTE abReserved4[12];
  DWORD dwDocWord2;
  DWORD dwDocWord3;
  DWORD dwWarningRequest;
  DWORD dwWarningShown;
  DWORD dwWarningAnswer;
  DWORD adwLifeWarnings[SHARED_LIST_ENTRIES];
  DWORD dwLifeWarningCount;
  DWORD dwJobData;
} SharedStatusBlock;
static_assert(sizeof(SharedStatusBlock) == SHARED_BLOCK_SIZE);
static_assert(
    offsetof(SharedStatusBlock, szWarningMode) == 4 && offsetof(SharedStatusBlock, dwPortOpen) == 20 &&
    offsetof(SharedStatusBlock, dwJobActive) == 24 && offsetof(SharedStatusBlock, dwKeepLastStatus) == 28 &&
    offsetof(SharedStatusBlock, dwMonitorBusy) == 160 && offsetof(SharedStatusBlock, dwMainCode) == 164 &&
    offsetof(SharedStatusBlock, dwOnline) == 172 && offsetof(SharedStatusBlock, adwCodes) == 176 &&
    offsetof(SharedStatusBlock, dwCodeCount) == 1196 && offsetof(SharedStatusBlock, szDocument) == 2224 &&
    offsetof(SharedStatusBlock, szDeviceId) == 2480 &&
    offsetof(SharedStatusBlock, dwWarningProgramReady) == 3504 &&
    offsetof(SharedStatusBlock, dwDocWord1) == 3532 && offsetof(SharedStatusBlock, dwDocWord2) == 3548 &&
    offsetof(SharedStatusBlock, dwDocWord3) == 3552 &&
    offsetof(SharedStatusBlock, dwWarningRequest) == 3556 &&
    offsetof(SharedStatusBlock, dwWarningShown) == 3560 &&
    offsetof(SharedStatusBlock, dwWarningAnswer) == 3564 &&
    offsetof(SharedStatusBlock, adwLifeWarnings) == 3568 &&
    offsetof(SharedStatusBlock, dwLifeWarningCount) == 4588 &&
    offsetof(SharedStatusBlock, dwJobData) == 4592);

// Words a lock time-out left unwritten (PortContext::dwSharedPending): the
// job-state words are written at the next successful lock, never dropped.
#define SHARED_PENDING_PORT_OPEN 0x1u
#define SHARED_PENDING_JOB_ACTIVE 0x2u
#define SHARED_PENDING_PORT_OPEN_VALUE 0x100u
#define SHARED_PENDING_JOB_ACTIVE_VALUE 0x200u

// Names of a port's block and mutex ("Global\" on the block from NT 5.1 on,
// never on the mutex); the port part is shortened to fit. FALSE when the
// port name is missing or the buffer too small for the prefix.
BOOL BuildSharedBlockName(const OSVERSIONINFOA* pVersion, LPCSTR pszPortName, LPSTR pszName, DWORD cbName);
BOOL BuildSharedMutexName(LPCSTR pszPortName, LPSTR pszName, DWORD cbName);

// The mutex: made with its access list, else the existing one opened, else
// made with default security. One made by an ordinary user is refused
// (NULL, ERROR_ACCESS_DENIED).
HANDLE OpenSharedStatusMutex(PortContext* pPort);
void CloseSharedStatusMutex(PortContext* pPort);
// The block, under the mutex: a new one is initialised, an existing one of
// the monitor's own (system or administrator owner) with the right size
// word is reused; FALSE with ERROR_INVALID_BLOCK_LENGTH for a wrong size,
// ERROR_ACCESS_DENIED for a block an ordinary user made.
BOOL OpenSharedStatusBlock(PortContext* pPort);
void CloseSharedStatusBlock(PortContext* pPort);

// Waits at most SHARED_MUTEX_WAIT_MS for the mutex (an abandoned one counts
// as owned) and writes the job-state words a time-out left pending. FALSE
// without block, mutex or on a time-out.
BOOL LockSharedStatus(PortContext* pPort);
void UnlockSharedStatus(PortContext* pPort);

// Bit 0 of dwPortOpen / dwJobActive; a time-out leaves the word pending.
void SetSharedPortOpen(PortContext* pPort, BOOL bOpen);
void SetSharedJobActive(PortContext* pPort, BOOL bActive);
// At ClosePort: port-open and job-active bits 0, the warning request and
// shown words 0.
void ClearSharedAtClose(PortContext* pPort);

// Start of a document: the document name and the status the new document
// starts from; then the busy wait (TRUE when the status monitor stayed busy,
// the job-active bit cleared again); after the port monitor's start the
// three document words.
void ResetSharedDocument(PortContext* pPort, LPCSTR pszDocument);
BOOL WaitWhileStatusMonitorBusy(PortContext* pPort);
void ClearSharedDocWords(PortContext* pPort);

// The code list: main code; sub code and 0 when there is one, else 0; the
// further codes; two 0 entries. Returns the entries written (0: no room).
DWORD FormatSharedCodeList(DWORD dwMainCode, DWORD dwSubCode, const DWORD* pExtra, DWORD cExtra, DWORD* pList,
                           DWORD cList);
