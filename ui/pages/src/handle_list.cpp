/*
 * Keeps a doubly linked list of global memory blocks whose links sit at the start of each block,
 * with a header that holds both ends, the count and the element size. Walks use a stack of cursors
 * in the header, so one walk can run inside another. A walk starts with a push, each step locks
 * the next block and unlocks the one before, and the step that finds no further block removes the
 * cursor itself. A caller that stops early has to pop the cursor.
 */
#include "ui_pages/handle_list.h"

namespace {

// Links are read and written under a short lock of their block.
bool ReadLinks(HGLOBAL element, HandleListLinks* out) {
  auto* p = static_cast<HandleListLinks*>(GlobalLock(element));
  if (!p) return false;
  *out = *p;
  GlobalUnlock(element);
  return true;
}

bool SetNext(HGLOBAL element, HGLOBAL next) {
  auto* p = static_cast<HandleListLinks*>(GlobalLock(element));
  if (!p) return false;
  p->next = next;
  GlobalUnlock(element);
  return true;
}

bool SetPrev(HGLOBAL element, HGLOBAL prev) {
  auto* p = static_cast<HandleListLinks*>(GlobalLock(element));
  if (!p) return false;
  p->prev = prev;
  GlobalUnlock(element);
  return true;
}

// Sets the element's own links before the neighbour and the header are changed. In an empty list
// the element becomes first and last.
void LinkAtEnd(HandleList* list, HGLOBAL element) {
  SetNext(element, nullptr);
  SetPrev(element, list->last);
  if (list->last)
    SetNext(list->last, element);
  else
    list->first = element;
  list->last = element;
}

void LinkInFront(HandleList* list, HGLOBAL element) {
  SetPrev(element, nullptr);
  SetNext(element, list->first);
  if (list->first)
    SetPrev(list->first, element);
  else
    list->last = element;
  list->first = element;
}

// Joins the two neighbours, or moves the list's ends when there is none on a side. The element
// keeps its old links, so the caller must relink or free it at once.
void Unlink(HandleList* list, HGLOBAL element) {
  HandleListLinks links{};
  ReadLinks(element, &links);
  if (links.prev)
    SetNext(links.prev, links.next);
  else
    list->first = links.next;
  if (links.next)
    SetPrev(links.next, links.prev);
  else
    list->last = links.prev;
}

// Compares handles from the front, so a foreign handle is turned away without being locked. The
// cost grows with the length of the list.
bool IsMember(const HandleList* list, HGLOBAL element) {
  HGLOBAL h = list->first;
  while (h) {
    if (h == element) return true;
    HandleListLinks links{};
    if (!ReadLinks(h, &links)) return false;
    h = links.next;
  }
  return false;
}

}  // namespace

// Resets the header without freeing blocks or cursors, so a filled list has to be cleared first.
HandleList* InitHandleList(HandleList* list, UINT elementSize) {
  if (!list) return nullptr;
  *list = HandleList{};
  list->elementSize = elementSize;
  return list;
}

HGLOBAL AddHandleListElement(HandleList* list) {
  if (!list) return nullptr;
  // elementSize has to cover at least the links, which LinkAtEnd writes right away. The rest of
  // the block starts as zeros.
  HGLOBAL element = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, list->elementSize);
  if (!element) return nullptr;
  ++list->count;
  LinkAtEnd(list, element);
  return element;
}

// Frees the block, so a walk standing on it must be closed first: its next step would read the
// link from freed memory.
BOOL DeleteHandleListElement(HandleList* list, HGLOBAL element) {
  if (!list || !element || !IsMember(list, element)) return FALSE;
  Unlink(list, element);
  --list->count;
  GlobalFree(element);
  return TRUE;
}

BOOL MoveHandleListElementToFront(HandleList* list, HGLOBAL element) {
  if (!list || !element || !IsMember(list, element)) return FALSE;
  Unlink(list, element);
  LinkInFront(list, element);
  return TRUE;
}

BOOL ClearHandleList(HandleList* list) {
  if (!list) return FALSE;
  // Read every link before freeing anything: a block that cannot be locked
  // stops the clear with the list untouched, so the header never names
  // freed blocks.
  for (HGLOBAL h = list->first; h;) {
    HandleListLinks links{};
    if (!ReadLinks(h, &links)) return FALSE;
    h = links.next;
  }
  HGLOBAL h = list->first;
  while (h) {
    HandleListLinks links{};
    // The link is copied out before the block that holds it is freed.
    ReadLinks(h, &links);
    GlobalFree(h);
    h = links.next;
  }
  // Empties the header but keeps the element size, so the list can be filled again.
  InitHandleList(list, list->elementSize);
  return TRUE;
}

BOOL PushHandleListCursor(HandleList* list) {
  if (!list) return FALSE;
  auto* frame =
      static_cast<HandleListCursor*>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(HandleListCursor)));
  if (!frame) return FALSE;
  frame->below = list->cursorTop;
  list->cursorTop = frame;
  return TRUE;
}

void* NextHandleListElement(HandleList* list) {
  if (!list || !list->cursorTop) return nullptr;
  HandleListCursor* cur = list->cursorTop;
  HGLOBAL next;
  // A cursor without a current element has not started yet and takes the first block.
  if (!cur->currentElement) {
    next = list->first;
  } else {
    // The link is read while the current block is still locked, and the block is released
    // afterwards.
    next = static_cast<HandleListLinks*>(cur->currentPtr)->next;
    GlobalUnlock(cur->currentElement);
    cur->currentElement = nullptr;
    cur->currentPtr = nullptr;
  }
  void* p = next ? GlobalLock(next) : nullptr;
  // The end of the list and a block that cannot be locked both close the walk here, so the caller
  // must not pop after a null.
  if (!p) {
    PopHandleListCursor(list);
    return nullptr;
  }
  cur->currentElement = next;
  cur->currentPtr = p;
  return p;
}

// Ends the innermost walk, releases the block it stands on and makes the walk below it current
// again.
BOOL PopHandleListCursor(HandleList* list) {
  if (!list || !list->cursorTop) return FALSE;
  HandleListCursor* cur = list->cursorTop;
  if (cur->currentElement) GlobalUnlock(cur->currentElement);
  list->cursorTop = cur->below;
  LocalFree(cur);
  return TRUE;
}
