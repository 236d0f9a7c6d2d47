// Job record table and the per-device-context DEVMODE list.
#include <cstring>

#include "ui_core/document_events.h"
#include "ui_core/process_state.h"

// The table is allocated by the first GetJobRecord call, so a null records pointer means that no
// record exists yet.
JobRecordTableState JobRecordTable = {nullptr, 0, 0, 0, 0, 1};
DcDevmodeNode* DcDevmodeList = nullptr;

// The handle is kept beside the locked address in JobRecordTable.records because unlocking and
// resizing need the handle.
static HGLOBAL s_tableBlock = nullptr;

namespace {

// The block stays locked after this, which keeps record pointers handed to callers valid until
// GrowTable moves it.
bool CreateTable() {
  s_tableBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(JobRecord) * JOB_RECORD_GROWTH);
  if (!s_tableBlock) return false;
  JobRecordTable.records = static_cast<JobRecord*>(GlobalLock(s_tableBlock));
  if (!JobRecordTable.records) {
    GlobalFree(s_tableBlock);
    s_tableBlock = nullptr;
    return false;
  }
  JobRecordTable.tableCapacity = JOB_RECORD_GROWTH;
  return true;
}

// Only records of deleted device contexts are free for reuse; a record whose
// DC still exists is never taken from under it.
void ReclaimRecords() {
  // Below the threshold deleted records simply stay in place, which saves the scan on ordinary
  // calls.
  if (JobRecordTable.recordsInUse <= JOB_RECORD_RECLAIM_ABOVE) return;
  for (LONG i = 0; i < JobRecordTable.tableCapacity; ++i) {
    JobRecord* r = &JobRecordTable.records[i];
    if (r->id != 0 && r->useCount == 0 && r->deleted) {
      std::memset(r, 0, sizeof(*r));
      --JobRecordTable.recordsInUse;
    }
  }
}

// The block grows only when this is the sole call in progress and the high-water mark has reached
// half the capacity: with 20 slots, from 10 on. Resizing may move the block and break record
// pointers that other calls hold, so a full table with other calls active stays as it is and
// MakeRecord returns null.
void GrowTable() {
  bool full = JobRecordTable.recordsInUse >= JobRecordTable.tableCapacity;
  if (JobRecordTable.callsInProgress != 1 && !full) return;
  if (JobRecordTable.recordsHighWater < JobRecordTable.tableCapacity / 2) return;
  if (JobRecordTable.callsInProgress != 1) return;  // records are held: the block may not move
  SIZE_T oldBytes = sizeof(JobRecord) * JobRecordTable.tableCapacity;
  SIZE_T newBytes = oldBytes + sizeof(JobRecord) * JOB_RECORD_GROWTH;
  // The block must be unlocked to be movable. It is locked again even when the resize fails,
  // because the old block is then still valid and keeps its old capacity.
  GlobalUnlock(s_tableBlock);
  HGLOBAL grown = GlobalReAlloc(s_tableBlock, newBytes, GMEM_MOVEABLE | GMEM_ZEROINIT);
  if (grown) s_tableBlock = grown;
  JobRecordTable.records = static_cast<JobRecord*>(GlobalLock(s_tableBlock));
  if (!grown) return;
  // New slots must have id 0, since that is what marks them free.
  std::memset(reinterpret_cast<BYTE*>(JobRecordTable.records) + oldBytes, 0, newBytes - oldBytes);
  JobRecordTable.tableCapacity += JOB_RECORD_GROWTH;
  // The mark starts afresh and is raised again by the next new record.
  JobRecordTable.recordsHighWater = 0;
}

// Compares addresses, not contents: the caller must pass the pointer to the devmode inside the
// record itself.
JobRecord* FindByDevmode(const void* pdm) {
  for (LONG i = 0; i < JobRecordTable.tableCapacity; ++i)
    if (JobRecordTable.records[i].id != 0 && &JobRecordTable.records[i].devmode == pdm)
      return &JobRecordTable.records[i];
  return nullptr;
}

JobRecord* FindByDc(HDC hdc) {
  for (LONG i = 0; i < JobRecordTable.tableCapacity; ++i)
    if (JobRecordTable.records[i].id != 0 && JobRecordTable.records[i].hdc == hdc)
      return &JobRecordTable.records[i];
  return nullptr;
}

JobRecord* MakeRecord() {
  for (LONG i = 0; i < JobRecordTable.tableCapacity; ++i) {
    JobRecord* r = &JobRecordTable.records[i];
    if (r->id != 0) continue;
    ++JobRecordTable.recordsInUse;
    if (JobRecordTable.recordsInUse > JobRecordTable.recordsHighWater)
      JobRecordTable.recordsHighWater = JobRecordTable.recordsInUse;
    // An id of 0 would mark the slot as free, so the counter goes from -1 straight to 1.
    r->id = JobRecordTable.nextRecordId;
    JobRecordTable.nextRecordId = r->id == -1 ? 1 : r->id + 1;
    return r;
  }
  return nullptr;
}

// A record is found in stages. CREATEDCPRE has no device context yet and makes the record;
// CREATEDCPOST finds it by its devmode address and stores the new hdc; later events find it by
// that hdc. Without an hdc, other events get null.
JobRecord* LookUp(HDC hdc, int event, PVOID pvIn) {
  if (hdc && event == DOCUMENTEVENT_CREATEDCPOST && pvIn) {
    JobRecord* r = FindByDevmode(*static_cast<void**>(pvIn));
    if (r) r->hdc = hdc;
    return r;
  }
  if (hdc) return FindByDc(hdc);
  return event == DOCUMENTEVENT_CREATEDCPRE ? MakeRecord() : nullptr;
}

// The last increment stands for the call itself, and the switch adds or removes a use that
// outlasts it. CREATEDCPRE takes a fresh record from 0 to 2, CREATEDCPOST leaves the count as it
// was, and ENDDOC ends at 1 whatever came before.
void CountUse(JobRecord* r, int event) {
  switch (event) {
    case DOCUMENTEVENT_CREATEDCPRE:
    case DOCUMENTEVENT_RESETDCPRE:
    case DOCUMENTEVENT_STARTDOC:
    case DOCUMENTEVENT_STARTPAGE:
      InterlockedIncrement(&r->useCount);
      break;
    case DOCUMENTEVENT_CREATEDCPOST:
    case DOCUMENTEVENT_RESETDCPOST:
      InterlockedDecrement(&r->useCount);
      break;
    case DOCUMENTEVENT_ENDDOC:
      InterlockedExchange(&r->useCount, 0);
      break;
  }
  InterlockedIncrement(&r->useCount);
}

}  // namespace

// callsInProgress is raised before GrowTable, which therefore sees 1 when no other call is active.
// It is still raised on return, even when the result is null. Reclaiming and growing come before
// the lookup, so the pointer found is not moved by this call.
JobRecord* GetJobRecord(HDC hdc, int event, PVOID pvIn) {
  EnterCriticalSection(&DriverLock);
  InterlockedIncrement(&JobRecordTable.callsInProgress);
  JobRecord* r = nullptr;
  if (JobRecordTable.records || CreateTable()) {
    ReclaimRecords();
    GrowTable();
    r = LookUp(hdc, event, pvIn);
    if (r) CountUse(r, event);
  }
  LeaveCriticalSection(&DriverLock);
  return r;
}

// A count above 1 means a use besides the caller's own.
void FreeJobRecordOf(HDC hdc) {
  EnterCriticalSection(&DriverLock);
  JobRecord* r = JobRecordTable.records ? FindByDc(hdc) : nullptr;
  if (r && r->useCount > 1) {
    // Another call still holds it: the reclaim frees it later.
    r->deleted = 1;
    // The system may give the same handle value to a new device context; clearing it keeps
    // FindByDc from matching this old record.
    r->hdc = nullptr;
  } else if (r) {
    std::memset(r, 0, sizeof(*r));
    --JobRecordTable.recordsInUse;
  }
  LeaveCriticalSection(&DriverLock);
}

// The lock covers only the search. The returned node stays valid until RemoveDcDevmode frees it.
DcDevmodeNode* FindDcDevmode(HDC hdc) {
  EnterCriticalSection(&DriverLock);
  DcDevmodeNode* n = DcDevmodeList;
  while (n && n->hdc != hdc) n = n->next;
  LeaveCriticalSection(&DriverLock);
  return n;
}

// A device context already in the list keeps its first DEVMODE. The new node is filled before it
// is linked at the tail, and a failed allocation leaves the list unchanged.
void AddDcDevmode(HDC hdc, const DriverDevmode* pdm) {
  EnterCriticalSection(&DriverLock);
  DcDevmodeNode** tail = &DcDevmodeList;
  while (*tail && (*tail)->hdc != hdc) tail = &(*tail)->next;
  if (!*tail) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DcDevmodeNode));
    auto* node = block ? static_cast<DcDevmodeNode*>(GlobalLock(block)) : nullptr;
    if (node) {
      node->hdc = hdc;
      node->devmode = *pdm;
      *tail = node;
    } else if (block) {
      GlobalFree(block);
    }
  }
  LeaveCriticalSection(&DriverLock);
}

void RemoveDcDevmode(HDC hdc) {
  EnterCriticalSection(&DriverLock);
  // Walking by the address of each link lets the first node be unlinked in the same way as a later
  // one.
  for (DcDevmodeNode** link = &DcDevmodeList; *link; link = &(*link)->next) {
    if ((*link)->hdc != hdc) continue;
    DcDevmodeNode* node = *link;
    *link = node->next;
    // The node does not store its handle, so it is recovered from the address; the lock taken in
    // AddDcDevmode is released before the free.
    HGLOBAL block = GlobalHandle(node);
    GlobalUnlock(block);
    GlobalFree(block);
    break;
  }
  LeaveCriticalSection(&DriverLock);
}
