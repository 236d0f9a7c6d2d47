// A doubly linked list of equal-size global memory blocks with a stack of
// iteration cursors: the watermarks, font substitutions and overlay groups
// of a property sheet.
#pragma once

#include "platform/windows.h"

// Every element block starts with its links; the owner's record follows.
struct HandleListLinks {
  HGLOBAL next;
  HGLOBAL prev;
};

struct HandleListCursor {
  HandleListCursor* below;
  HGLOBAL currentElement;
  void* currentPtr;  // locked while the walk stands on it
};

struct HandleList {
  UINT elementSize;  // bytes per block, links included
  INT count;
  HGLOBAL first;
  HGLOBAL last;
  HandleListCursor* cursorTop;
};

// The payload of an element behind its links.
inline void* HandleListPayload(void* element) {
  return static_cast<BYTE*>(element) + sizeof(HandleListLinks);
}

HandleList* InitHandleList(HandleList* list, UINT elementSize);
HGLOBAL AddHandleListElement(HandleList* list);
BOOL DeleteHandleListElement(HandleList* list, HGLOBAL element);
BOOL MoveHandleListElementToFront(HandleList* list, HGLOBAL element);
BOOL ClearHandleList(HandleList* list);
BOOL PushHandleListCursor(HandleList* list);
// The next element of the newest walk (locked), or NULL when the walk
// ended (its frame is popped then) or none is open.
void* NextHandleListElement(HandleList* list);
BOOL PopHandleListCursor(HandleList* list);
