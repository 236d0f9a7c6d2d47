// VRDXUIFW.DLL: the printer interface DLL as GDI sees it, whose document
// events go to the entry point a test names (its own copy of the printer
// interface core), each recorded with the DEVMODE pointers handed across.
#include <mutex>
#include <vector>

#include "platform/windows.h"

namespace {

struct EventCall {
  int event;
  HDC hdc;
  const void* handedIn;   // *pvIn of the POST events
  const void* handedOut;  // *pvOut of the PRE events
  int result;
};

std::mutex g_lock;
std::vector<EventCall> g_calls;
PFN_DrvDocumentEvent g_target = nullptr;

const void* PointerIn(int event, PVOID pvIn) {
  if (!pvIn) return nullptr;
  if (event == DOCUMENTEVENT_CREATEDCPOST || event == DOCUMENTEVENT_RESETDCPOST ||
      event == DOCUMENTEVENT_RESETDCPRE)
    return *static_cast<void**>(pvIn);
  return nullptr;
}

}  // namespace

extern "C" {

DLLEXPORT int WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                                      PVOID pvOut) {
  EventCall call{iEsc, hdc, PointerIn(iEsc, pvIn), nullptr, DOCUMENTEVENT_UNSUPPORTED};
  size_t index;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    index = g_calls.size();
    g_calls.push_back(call);
  }
  // Events nest (a reset from inside STARTDOCPOST): the entry is kept in
  // call order and finished when the call returns.
  int result = g_target ? g_target(hPrinter, hdc, iEsc, cjIn, pvIn, cjOut, pvOut) : DOCUMENTEVENT_SUCCESS;
  std::lock_guard<std::mutex> guard(g_lock);
  g_calls[index].result = result;
  if (pvOut && (iEsc == DOCUMENTEVENT_CREATEDCPRE || iEsc == DOCUMENTEVENT_RESETDCPRE))
    g_calls[index].handedOut = *static_cast<void**>(pvOut);
  return result;
}

DLLEXPORT void WINAPI ForwardDocumentEvents(PFN_DrvDocumentEvent target) {
  g_target = target;
}

DLLEXPORT DWORD WINAPI RecordedEventCount(void) {
  std::lock_guard<std::mutex> guard(g_lock);
  return DWORD(g_calls.size());
}

// One call: event, hdc, the DEVMODE pointer handed in and out, result.
DLLEXPORT BOOL WINAPI RecordedEvent(DWORD index, int* event, HDC* hdc, const void** handedIn,
                                    const void** handedOut, int* result) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (index >= g_calls.size()) return FALSE;
  const EventCall& c = g_calls[index];
  *event = c.event;
  *hdc = c.hdc;
  *handedIn = c.handedIn;
  *handedOut = c.handedOut;
  *result = c.result;
  return TRUE;
}

DLLEXPORT void WINAPI ClearRecordedEvents(void) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_calls.clear();
}

}  // extern "C"
