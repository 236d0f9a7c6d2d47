// The kernel handle table and CloseHandle.
#include "platform/internal/handles.h"

#include <condition_variable>
#include <unordered_map>

#include "platform/errors.h"
#include "platform/files.h"

namespace plat {

namespace {

// Kernel handles are multiples of 4 below 0x10000, on both bitnesses: no
// pointer lies there, and window and other user handles start above it.
constexpr uintptr_t kFirstHandle = 0x1004;
// Exclusive bound. The values run from 0x1004 to 0xFFFC in steps of 4, which makes (0x10000 -
// 0x1004) / 4 = 15359 handles open at once.
constexpr uintptr_t kHandleEnd = 0x10000;

// Each open handle owns one reference to its object; lock guards both the map and next.
struct HandleTable {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
  // The value handed out last. It starts one step low so that the first registration yields
  // 0x1004.
  uintptr_t next = kFirstHandle - 4;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // outlives static destructors
  return *table;
}

std::condition_variable_any& WaitCondition() {
  static auto* cv = new std::condition_variable_any;
  return *cv;
}

}  // namespace

// Fallback for kinds of object without a transfer of their own: reports zero bytes done as well as
// the error.
BOOL KernelObject::Read(void*, DWORD, DWORD* done, const TransferPosition*) {
  if (done) *done = 0;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

BOOL KernelObject::Write(const void*, DWORD, DWORD* done, const TransferPosition*) {
  if (done) *done = 0;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

std::mutex& WaitMutex() {
  static auto* m = new std::mutex;
  return *m;
}

// Waiters on different objects share one condition variable, so all must be woken; waking a single
// one could pick a thread waiting for something else.
void NotifyWaiters() {
  WaitCondition().notify_all();
}

// Used by the wait functions (sync.cpp).
PLATAPI_CPP std::condition_variable_any& WaitConditionForKernel() {
  return WaitCondition();
}

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object) {
  if (!object) return nullptr;
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  // After the last value, the values of closed handles come round again.
  for (uintptr_t tries = (kHandleEnd - kFirstHandle) / 4; tries > 0; --tries) {
    // Steps on, wrapping at the end: 0xFFFC + 4 is not below 0x10000, so 0x1004 follows. A value
    // still open makes emplace fail and the loop tries the next.
    t.next = t.next + 4 < kHandleEnd ? t.next + 4 : kFirstHandle;
    if (t.objects.emplace(t.next, object).second) return reinterpret_cast<HANDLE>(t.next);
  }
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

// Returns a reference of its own, so the object stays alive for the caller even if another thread
// closes the handle meanwhile.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == t.objects.end() ? nullptr : it->second;
}

std::shared_ptr<KernelObject> UnregisterHandle(HANDLE handle) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == t.objects.end()) return nullptr;
  // Moving the reference out lets the caller drop the object after the table lock is released, so
  // its destructor never runs under that lock.
  std::shared_ptr<KernelObject> object = std::move(it->second);
  t.objects.erase(it);
  return object;
}

size_t OpenHandleCount(uint32_t kind) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  // Kind 0 counts the handles of every kind.
  if (kind == 0) return t.objects.size();
  size_t n = 0;
  for (const auto& entry : t.objects)
    if (entry.second->Kind() == kind) ++n;
  return n;
}

}  // namespace plat

BOOL WINAPI CloseHandle(HANDLE hObject) {
  // The pseudo handles of the current process and thread close as no-ops.
  if (hObject == reinterpret_cast<HANDLE>(-1) || hObject == reinterpret_cast<HANDLE>(-2)) return TRUE;
  std::shared_ptr<plat::KernelObject> object = plat::UnregisterHandle(hObject);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The handle has left the table by now, so it stays closed even when OnClose reports failure.
  if (!object->OnClose()) return FALSE;
  return TRUE;
}

BOOL WINAPI DuplicateHandle(HANDLE, HANDLE hSourceHandle, HANDLE, LPHANDLE lpTargetHandle, DWORD, BOOL,
                            DWORD dwOptions) {
  if (!lpTargetHandle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The new handle refers to the same object, not a copy, so closing one of the two leaves the
  // object alive for the other.
  std::shared_ptr<plat::KernelObject> object = plat::LookupHandle(hSourceHandle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *lpTargetHandle = plat::RegisterHandle(object);
  if (dwOptions & DUPLICATE_CLOSE_SOURCE) plat::UnregisterHandle(hSourceHandle);
  return TRUE;
}
