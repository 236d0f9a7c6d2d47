// The user paper dialog's edit list: changed and new papers until the
// paper options dialog writes them to the settings file.
#include <cstring>

#include "ui_pages/user_paper_dialog.h"

namespace {

UserPaperRecord* Records(PaperEditListHeader* h) {
  return reinterpret_cast<UserPaperRecord*>(h + 1);
}
SIZE_T ListBytes(int capacity) {
  return sizeof(PaperEditListHeader) + SIZE_T(capacity) * sizeof(UserPaperRecord);
}

// The slot a new record takes: behind the last, a dropped one, or a new
// one after growing the block by 16 records; -1 when the block cannot
// grow.
int TakeSlot(HGLOBAL* phList, PaperEditListHeader** ph) {
  PaperEditListHeader* h = *ph;
  if (h->count < h->capacity) return h->count;
  if (h->used < h->capacity)
    for (int i = 0; i < h->count; ++i)
      if (Records(h)[i].id == 0) return i;
  int capacity = h->capacity + PAPER_EDIT_LIST_STEP;
  GlobalUnlock(*phList);
  HGLOBAL grown = GlobalReAlloc(*phList, ListBytes(capacity), GMEM_MOVEABLE | GMEM_ZEROINIT);
  if (grown) *phList = grown;
  h = static_cast<PaperEditListHeader*>(GlobalLock(*phList));
  *ph = h;
  if (!grown) return -1;
  // The new records start zeroed whatever the allocator did.
  std::memset(Records(h) + h->capacity, 0, PAPER_EDIT_LIST_STEP * sizeof(UserPaperRecord));
  h->capacity = capacity;
  return h->count;
}

}  // namespace

int UpdatePaperEditList(HGLOBAL* phList, int action, const UserPaperRecord* record) {
  if (!phList || !record || action < PEL_STORE || action > PEL_DROP) return 0;
  if (!*phList) {
    if (action == PEL_DROP) return 0;
    *phList = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, ListBytes(PAPER_EDIT_LIST_START));
    if (!*phList) return 0;
    auto* h = static_cast<PaperEditListHeader*>(GlobalLock(*phList));
    h->capacity = PAPER_EDIT_LIST_START;
    GlobalUnlock(*phList);
  }
  auto* h = static_cast<PaperEditListHeader*>(GlobalLock(*phList));
  if (!h) return 0;
  int result = 0;
  if (action != PEL_ADD && record->id != 0) {
    for (int i = 0; i < h->count; ++i) {
      UserPaperRecord& r = Records(h)[i];
      if (r.id != record->id) continue;
      if (action == PEL_STORE) {
        r = *record;
        result = record->id;
      } else {
        r.id = 0;
        h->used -= 1;
      }
      GlobalUnlock(*phList);
      return result;
    }
  }
  if (action == PEL_DROP) {
    GlobalUnlock(*phList);
    return 0;
  }
  int slot = TakeSlot(phList, &h);
  if (slot >= 0) {
    UserPaperRecord& r = Records(h)[slot];
    r = *record;
    if (action == PEL_ADD) r.id = SHORT(~slot);
    result = r.id;
    h->used += 1;
    if (h->count < h->capacity && slot == h->count) h->count += 1;
  }
  GlobalUnlock(*phList);
  return result;
}

int FindEditedPaper(HGLOBAL hList, UserPaperRecord* out, int id) {
  if (!hList || id == 0) return -1;
  auto* h = static_cast<PaperEditListHeader*>(GlobalLock(hList));
  if (!h) return -1;
  int found = -1;
  for (int i = 0; i < h->count; ++i)
    if (Records(h)[i].id == id) {
      if (out) *out = Records(h)[i];
      found = 0;
      break;
    }
  GlobalUnlock(hList);
  return found;
}
