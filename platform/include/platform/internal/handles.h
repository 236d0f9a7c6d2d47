// Kernel handles of the platform: one table for every kind of object that
// CloseHandle closes and WaitFor*Object waits on. Areas of the platform
// (inside libplatform) make their own kinds by deriving from KernelObject,
// or WaitableObject for objects one can wait on, and registering them here.
#pragma once

#include <memory>
#include <mutex>

#include "platform/types.h"

namespace plat {

// Kind tags; areas outside the kernel take values from KindFirstFree on.
enum HandleKind : uint32_t {
  KindFile = 1,
  KindFind = 2,
  KindEvent = 3,
  KindMutex = 4,
  KindSemaphore = 5,
  KindThread = 6,
  KindFileMapping = 7,
  KindSharedMutex = 8,
  KindProcess = 9,
  KindFirstFree = 64,
};

// Where an OVERLAPPED asks a transfer to happen.
struct TransferPosition {
  ULONGLONG offset;
};

class KernelObject {
 public:
  explicit KernelObject(uint32_t kind) : kind_(kind) {}
  virtual ~KernelObject() = default;
  uint32_t Kind() const { return kind_; }
  // Called by CloseHandle for each handle; the object itself lives on while
  // other handles or users hold it. The result is CloseHandle's (set the
  // last error when returning false); the handle is gone either way.
  virtual bool OnClose() { return true; }
  // ReadFile / WriteFile on the handle (files here; pipes or ports
  // elsewhere). The default refuses with ERROR_INVALID_HANDLE.
  virtual BOOL Read(void* buffer, DWORD count, DWORD* done, const TransferPosition* at);
  virtual BOOL Write(const void* buffer, DWORD count, DWORD* done, const TransferPosition* at);

 private:
  uint32_t kind_;
};

// Waitable objects. IsSignaled and Acquire are called with WaitMutex() held;
// code that changes what IsSignaled answers must hold it too and call
// NotifyWaiters() afterwards (ChangeWaitState does both).
class WaitableObject : public KernelObject {
 public:
  using KernelObject::KernelObject;
  virtual bool IsSignaled(DWORD threadId) const = 0;
  // Takes the signal for threadId (auto-reset events reset, mutexes get
  // owned, semaphores count down); nothing for manual-reset objects.
  virtual void Acquire(DWORD threadId) = 0;
};

PLATAPI_CPP std::mutex& WaitMutex();
PLATAPI_CPP void NotifyWaiters();
template <class F>
void ChangeWaitState(F&& change) {
  std::lock_guard<std::mutex> guard(WaitMutex());
  change();
  NotifyWaiters();
}

// A fresh handle value (a multiple of 4, never reused) for the object.
PLATAPI_CPP HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);
// The object behind a handle, or null for an unknown / closed handle.
PLATAPI_CPP std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
// The object when it is of the given kind, else null.
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle, uint32_t kind) {
  std::shared_ptr<KernelObject> object = LookupHandle(handle);
  if (!object || object->Kind() != kind) return nullptr;
  return std::static_pointer_cast<T>(object);
}
// Removes the handle from the table (CloseHandle does this and calls OnClose).
PLATAPI_CPP std::shared_ptr<KernelObject> UnregisterHandle(HANDLE handle);
// How many handles are open (all kinds, or one kind); for tests.
PLATAPI_CPP size_t OpenHandleCount(uint32_t kind = 0);

}  // namespace plat
