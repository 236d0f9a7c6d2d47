// Status writes into the port's shared block, each under its mutex.
#include "monitor/status_publish.h"

#include <cstring>

#include "monitor/language_monitor.h"
#include "monitor/shared_block.h"

// Lists are built for SHARED_CODE_SLOTS entries but copied by SHARED_LIST_ENTRIES, so the two must
// stay equal or full lists would lose their end.
static_assert(SHARED_CODE_SLOTS == SHARED_LIST_ENTRIES);

// All three words change under one lock, so a reader holding the same mutex never sees a mix of
// two states.
void PublishStatusWords(PortContext* pPort, DWORD dwMainCode, DWORD dwSubCode, DWORD dwOnline) {
  if (!LockSharedStatus(pPort)) return;
  SharedStatusBlock* b = pPort->pShared;
  b->dwMainCode = dwMainCode;
  b->dwSubCode = dwSubCode;
  b->dwOnline = dwOnline;
  UnlockSharedStatus(pPort);
}

void PublishCodeList(PortContext* pPort, const DWORD* pCodes, DWORD cCodes) {
  if (!LockSharedStatus(pPort)) return;
  SharedStatusBlock* b = pPort->pShared;
  const DWORD n = cCodes < SHARED_LIST_ENTRIES ? cCodes : SHARED_LIST_ENTRIES;
  // Clearing the whole array first removes the tail of a longer earlier list.
  std::memset(b->adwCodes, 0, sizeof b->adwCodes);
  if (n) std::memcpy(b->adwCodes, pCodes, n * sizeof(DWORD));
  b->dwCodeCount = n;
  UnlockSharedStatus(pPort);
}

void PublishDeviceId(PortContext* pPort, const BYTE* pId, DWORD cbId) {
  if (!LockSharedStatus(pPort)) return;
  SharedStatusBlock* b = pPort->pShared;
  // An ID longer than the field is cut to the field's size.
  const DWORD n = cbId < sizeof b->szDeviceId ? cbId : DWORD(sizeof b->szDeviceId);
  std::memset(b->szDeviceId, 0, sizeof b->szDeviceId);
  std::memcpy(b->szDeviceId, pId, n);
  UnlockSharedStatus(pPort);
}
