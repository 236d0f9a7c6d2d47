// Critical sections and the waitable objects: events, mutexes, semaphores
// and threads.
#include "platform/sync.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <thread>
#include <vector>

#include "kernel_internal.h"
#include "platform/internal/clock.h"
#include "platform/internal/handles.h"
#include "platform/internal/identity.h"
#include "platform/internal/shared_objects.h"
#include "platform/sysinfo.h"
#include "platform/text.h"

namespace plat {
// WaitForMultipleObjects sleeps on this condition through a unique_lock on plat::WaitMutex; the
// mutex is given up while asleep and held again when the wait returns.
PLATAPI_CPP std::condition_variable_any& WaitConditionForKernel();
}

namespace {

using plat::WaitableObject;

// ---- Critical sections ----------------------------------------------------------

struct SectionLock {
  // Recursive because a thread may enter a section it already holds; locking a plain std::mutex
  // twice from its owner is undefined.
  std::recursive_mutex mutex;
};

// Needs an initialized section: LockSemaphore carries the heap SectionLock made by
// InitializeCriticalSection and is null again after DeleteCriticalSection.
SectionLock* LockOf(LPCRITICAL_SECTION cs) {
  return static_cast<SectionLock*>(cs->LockSemaphore);
}

// ---- Waitable objects -----------------------------------------------------------

class EventObject : public WaitableObject {
 public:
  EventObject(bool manual, bool initial)
      : WaitableObject(plat::KindEvent), manual_(manual), signaled_(initial) {}
  bool IsSignaled(DWORD) const override { return signaled_; }
  // Runs right after IsSignaled said yes, under the same hold of the wait lock. An auto-reset
  // event clears itself here, so one Set lets one waiter through; a manual-reset event stays
  // signaled until ResetEvent.
  void Acquire(DWORD) override {
    if (!manual_) signaled_ = false;
  }
  void Set(bool on) { signaled_ = on; }

 private:
  bool manual_;
  bool signaled_;
};

// A recursive mutex kept as owner and count. Owner 0 goes with count 0. A thread that acquires
// twice brings count_ to 2 and must release twice before other threads see the mutex signaled.
class MutexObject : public WaitableObject {
 public:
  MutexObject() : WaitableObject(plat::KindMutex) {}
  // The owner finds its own mutex signaled, so waiting on it again succeeds instead of
  // deadlocking.
  bool IsSignaled(DWORD thread) const override { return count_ == 0 || owner_ == thread; }
  void Acquire(DWORD thread) override {
    owner_ = thread;
    ++count_;
  }
  // Refuses, without a change, when the mutex is free or the caller is not its owner. Going from 2
  // to 1 keeps the owner; going from 1 to 0 clears it.
  bool Release(DWORD thread) {
    if (count_ == 0 || owner_ != thread) return false;
    if (--count_ == 0) owner_ = 0;
    return true;
  }

 private:
  DWORD owner_ = 0;
  unsigned count_ = 0;
};

class SemaphoreObject : public WaitableObject {
 public:
  SemaphoreObject(LONG initial, LONG maximum)
      : WaitableObject(plat::KindSemaphore), count_(initial), max_(maximum) {}
  bool IsSignaled(DWORD) const override { return count_ > 0; }
  // Relies on IsSignaled having been true under the same lock; otherwise count_ would drop below
  // zero.
  void Acquire(DWORD) override { --count_; }
  // All or nothing. With count_ 3 and max_ 5, releasing 3 fails (6 > 5) and leaves count_ and
  // *previous alone; releasing 2 stores 3 in *previous and raises count_ to 5.
  bool Release(LONG n, LONG* previous) {
    if (n <= 0 || count_ + n > max_) return false;
    if (previous) *previous = count_;
    count_ += n;
    return true;
  }

 private:
  LONG count_;
  LONG max_;
};

// Record shared by a thread's handles and the running thread itself. Once finished is set it stays
// set, so waits on an ended thread succeed at once and Acquire has nothing to consume.
class ThreadObject : public WaitableObject {
 public:
  ThreadObject() : WaitableObject(plat::KindThread) {}
  bool IsSignaled(DWORD) const override { return finished; }
  void Acquire(DWORD) override {}
  bool finished = false;
  // False for a thread created suspended until ResumeThread claims the start.
  bool started = false;
  DWORD exitCode = STILL_ACTIVE;
  DWORD id = 0;
  LPTHREAD_START_ROUTINE routine = nullptr;
  LPVOID parameter = nullptr;
  std::u16string identity;  // the creator's base identity
};

// Named objects: one namespace per process. Entries hold weak references,
// so a name dies with its last handle.
std::map<std::u16string, std::weak_ptr<WaitableObject>>& Names() {
  // Allocated once and not destroyed, so detached threads still running during process exit can
  // use the map. CreateNamed and OpenNamed hold plat::WaitMutex around their access.
  static auto* names = new std::map<std::u16string, std::weak_ptr<WaitableObject>>;
  return *names;
}

// Finds or makes a named object under the wait lock. Sets the last error as
// the Create* functions do.
template <class T, class Make>
HANDLE CreateNamed(LPCWSTR name, uint32_t kind, Make make) {
  std::shared_ptr<WaitableObject> object;
  bool existed = false;
  {
    std::lock_guard<std::mutex> guard(plat::WaitMutex());
    if (name && *name) {
      auto it = Names().find(name);
      // lock() gives null when the object behind the entry is gone. The name then counts as free,
      // and the stale entry is overwritten below.
      if (it != Names().end()) object = it->second.lock();
      if (object) {
        // A live name belongs to one kind: asking for a semaphore under the name of an existing
        // event fails rather than returning an object of the wrong type.
        if (object->Kind() != kind) {
          SetLastError(ERROR_INVALID_HANDLE);
          return nullptr;
        }
        existed = true;
      } else {
        object = make();
        Names()[name] = object;
      }
    } else {
      object = make();
    }
  }
  // The local shared_ptr has kept a new object alive up to here; the map's weak reference alone
  // would let it die at once.
  HANDLE h = plat::RegisterHandle(object);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

// Looks a name up without creating it. An empty name ends as ERROR_FILE_NOT_FOUND, because
// CreateNamed does not store objects under empty names.
HANDLE OpenNamed(LPCWSTR name, uint32_t kind) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<WaitableObject> object;
  {
    std::lock_guard<std::mutex> guard(plat::WaitMutex());
    auto it = Names().find(name);
    if (it != Names().end()) object = it->second.lock();
  }
  if (!object) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  if (object->Kind() != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return plat::RegisterHandle(object);
}

std::shared_ptr<WaitableObject> Waitable(HANDLE h) {
  // Every kernel object is made inside this library, so its type
  // information is one and the same here.
  return std::dynamic_pointer_cast<WaitableObject>(plat::LookupHandle(h));
}

// Body of the new host thread. The shared_ptr passed by value keeps the record alive even if the
// creator closes its handle early. The id is adopted before the routine runs, so
// GetCurrentThreadId inside it matches the id CreateThread reported.
void ThreadMain(std::shared_ptr<ThreadObject> self) {
  plat::AdoptThreadId(self->id);
  plat::SetThreadBaseIdentity(self->identity);
  DWORD code = self->routine(self->parameter);
  // Code and flag change in one step, so a waiter released by finished can read the final exit
  // code.
  plat::ChangeWaitState([&] {
    self->exitCode = code;
    self->finished = true;
  });
}

// False when the host cannot start another thread.
bool StartThread(const std::shared_ptr<ThreadObject>& t) {
  try {
    // Detached because completion is reported through ThreadObject::finished, not through a join;
    // a std::thread destroyed while joinable would end the process.
    std::thread(ThreadMain, t).detach();
  } catch (...) {
    return false;
  }
  return true;
}

}  // namespace

// ---- Critical sections ----------------------------------------------------------

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return;
  cs->DebugInfo = nullptr;
  cs->LockCount = -1;
  cs->RecursionCount = 0;
  cs->OwningThread = nullptr;
  cs->LockSemaphore = new SectionLock;
  cs->SpinCount = 0;
}

BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spin) {
  if (!cs) return FALSE;
  InitializeCriticalSection(cs);
  // Must follow the call above, which resets SpinCount to 0.
  cs->SpinCount = spin;
  return TRUE;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) {
  LockOf(cs)->mutex.lock();
  // Owner and recursion count are written after the lock is taken, so the mutex itself protects
  // them.
  cs->OwningThread = reinterpret_cast<HANDLE>(uintptr_t(GetCurrentThreadId()));
  ++cs->RecursionCount;
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (!LockOf(cs)->mutex.try_lock()) return FALSE;
  cs->OwningThread = reinterpret_cast<HANDLE>(uintptr_t(GetCurrentThreadId()));
  ++cs->RecursionCount;
  return TRUE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  // Bookkeeping comes before unlock(): once the mutex is free another thread may enter and write
  // these same fields.
  if (--cs->RecursionCount == 0) cs->OwningThread = nullptr;
  LockOf(cs)->mutex.unlock();
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs || !cs->LockSemaphore) return;
  delete LockOf(cs);
  // Nulling the pointer makes a second delete of the same section return early.
  cs->LockSemaphore = nullptr;
  cs->RecursionCount = 0;
  cs->OwningThread = nullptr;
}

// ---- Events, mutexes, semaphores ----------------------------------------------------

HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manual, BOOL initial, LPCWSTR name) {
  // Names held by the shared objects are off limits for events, so this test comes before the
  // in-process table is consulted.
  if (name && *name && plat::SharedObjectKind(name) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (plat::TakeEventCreationFault()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return CreateNamed<EventObject>(name, plat::KindEvent,
                                  [&] { return std::make_shared<EventObject>(manual != 0, initial != 0); });
}

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES sa, BOOL manual, BOOL initial, LPCSTR name) {
  std::u16string wide = name ? plat::Decode8(CP_ACP, name) : std::u16string();
  // A null name is passed on as null rather than as a pointer to an empty string.
  return CreateEventW(sa, manual, initial, name ? wide.c_str() : nullptr);
}

HANDLE WINAPI OpenEventW(DWORD, BOOL, LPCWSTR name) {
  return OpenNamed(name, plat::KindEvent);
}

namespace {

// Common body of SetEvent and ResetEvent. The flag changes inside ChangeWaitState because waiters
// in WaitForMultipleObjects depend on it.
BOOL SetEventState(HANDLE h, bool on) {
  auto e = plat::LookupHandleAs<EventObject>(h, plat::KindEvent);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  plat::ChangeWaitState([&] { e->Set(on); });
  return TRUE;
}

}  // namespace

BOOL WINAPI SetEvent(HANDLE h) {
  return SetEventState(h, true);
}
BOOL WINAPI ResetEvent(HANDLE h) {
  return SetEventState(h, false);
}

// Named mutexes go to the shared implementation; unnamed ones become a MutexObject of this
// process. Initial ownership of the latter is taken after the handle exists, when no other thread
// knows that handle yet.
HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
  // Named mutexes are shared between the processes of the run.
  if (name && *name) {
    bool existed = false;
    HANDLE h = plat::CreateSharedMutex(name, initialOwner != 0, &existed);
    if (h) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
  }
  bool made = false;
  HANDLE h = CreateNamed<MutexObject>(name, plat::KindMutex, [&] {
    made = true;
    return std::make_shared<MutexObject>();
  });
  if (h && made && initialOwner) {
    // CreateNamed has already set the last error for the caller, so it is kept across the acquire
    // steps and put back.
    DWORD error = GetLastError();
    auto m = plat::LookupHandleAs<MutexObject>(h, plat::KindMutex);
    plat::ChangeWaitState([&] { m->Acquire(GetCurrentThreadId()); });
    SetLastError(error);
  }
  return h;
}

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES sa, BOOL initialOwner, LPCSTR name) {
  std::u16string wide = name ? plat::Decode8(CP_ACP, name) : std::u16string();
  return CreateMutexW(sa, initialOwner, name ? wide.c_str() : nullptr);
}

HANDLE WINAPI OpenMutexW(DWORD, BOOL, LPCWSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return plat::OpenSharedMutex(name);
}

HANDLE WINAPI OpenMutexA(DWORD access, BOOL inherit, LPCSTR name) {
  if (!name) return OpenMutexW(access, inherit, nullptr);
  // The decoded temporary lives until the end of this full expression, so the pointer stays valid
  // for the whole call.
  return OpenMutexW(access, inherit, plat::Decode8(CP_ACP, name).c_str());
}

BOOL WINAPI ReleaseMutex(HANDLE h) {
  // Shared mutexes are sorted out first, since they are not MutexObject instances and the lookup
  // below does not serve them.
  if (plat::IsSharedMutex(h)) return plat::ReleaseSharedMutex(h);
  auto m = plat::LookupHandleAs<MutexObject>(h, plat::KindMutex);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  bool ok = false;
  plat::ChangeWaitState([&] { ok = m->Release(GetCurrentThreadId()); });
  if (!ok) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}

HANDLE WINAPI CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initial, LONG maximum, LPCWSTR name) {
  // Guarantees 0 <= initial <= maximum with maximum at least 1, the range SemaphoreObject starts
  // from.
  if (maximum <= 0 || initial < 0 || initial > maximum) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateNamed<SemaphoreObject>(name, plat::KindSemaphore,
                                      [&] { return std::make_shared<SemaphoreObject>(initial, maximum); });
}

BOOL WINAPI ReleaseSemaphore(HANDLE h, LONG count, LPLONG previous) {
  auto s = plat::LookupHandleAs<SemaphoreObject>(h, plat::KindSemaphore);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  bool ok = false;
  plat::ChangeWaitState([&] { ok = s->Release(count, previous); });
  if (!ok) {
    SetLastError(298);  // ERROR_TOO_MANY_POSTS
    return FALSE;
  }
  return TRUE;
}

// ---- Waiting ----------------------------------------------------------------------

namespace {

// One object of a wait: a waitable of this process or a shared mutex.
struct WaitEntry {
  // Exactly one of the two fields is set for an entry built by WaitForMultipleObjects; a non-null
  // shared marks the shared case.
  std::shared_ptr<WaitableObject> local;
  HANDLE shared = nullptr;
};

// Longest real slice between looks at shared mutexes, which cannot wake the
// waiters of this process.
constexpr std::chrono::nanoseconds kSharedPoll = std::chrono::milliseconds(2);

// A single shared mutex: blocks on the lock itself, in slices so a jump of
// the clock is seen.
DWORD WaitSharedMutex(HANDLE h, DWORD ms) {
  // INFINITE becomes a deadline so far off that the same comparison serves both cases.
  double deadline = ms == INFINITE ? 1e300 : plat::ClockNowMs() + ms;
  for (;;) {
    double left = deadline - plat::ClockNowMs();
    long long slice = 0;
    // When no time is left the slice stays 0, which still gives one non-blocking try. A zero
    // timeout is therefore a plain poll.
    if (left > 0) slice = std::min(plat::ClockRealFor(left), std::chrono::nanoseconds(std::chrono::milliseconds(50))).count();
    DWORD r = plat::TryTakeSharedMutex(h, slice);
    if (r != WAIT_TIMEOUT || left <= 0) return r;
  }
}

// Looks once at every object with the wait lock held; takes what the wait
// is satisfied with. WAIT_TIMEOUT when it is not satisfied yet.
DWORD TrySatisfy(const std::vector<WaitEntry>& objects, bool waitAll, DWORD thread) {
  if (!waitAll) {
    for (DWORD i = 0; i < objects.size(); ++i) {
      const WaitEntry& e = objects[i];
      if (e.shared) {
        DWORD r = plat::TryTakeSharedMutex(e.shared, 0);
        // The lowest index wins. With a mutex held elsewhere at 0 and a set event at 1, the result
        // is WAIT_OBJECT_0 + 1; an abandoned shared mutex at 2 gives WAIT_ABANDONED + 2.
        if (r != WAIT_TIMEOUT) return r + i;
      } else if (e.local->IsSignaled(thread)) {
        e.local->Acquire(thread);
        return WAIT_OBJECT_0 + i;
      }
    }
    return WAIT_TIMEOUT;
  }
  // Local objects are checked before anything is taken, so a failed wait-all leaves them
  // untouched. The wait lock is held until the Acquire loop below, which keeps this check valid.
  for (const WaitEntry& e : objects)
    if (e.local && !e.local->IsSignaled(thread)) return WAIT_TIMEOUT;
  // Shared mutexes are taken first and given back when one is not free.
  DWORD result = WAIT_OBJECT_0;
  std::vector<HANDLE> taken;
  for (DWORD i = 0; i < objects.size(); ++i) {
    if (!objects[i].shared) continue;
    DWORD r = plat::TryTakeSharedMutex(objects[i].shared, 0);
    if (r == WAIT_TIMEOUT) {
      for (HANDLE h : taken) plat::ReleaseSharedMutex(h);
      return WAIT_TIMEOUT;
    }
    // The first abandoned mutex decides the result; later ones are taken without changing it.
    if (r == WAIT_ABANDONED && result == WAIT_OBJECT_0) result = WAIT_ABANDONED_0 + i;
    taken.push_back(objects[i].shared);
  }
  for (const WaitEntry& e : objects)
    if (e.local) e.local->Acquire(thread);
  return result;
}

}  // namespace

DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<WaitEntry> objects;
  bool anyShared = false;
  for (DWORD i = 0; i < count; ++i) {
    WaitEntry e;
    // Handles are resolved once, up front. The shared_ptr in each local entry keeps its object
    // alive for the whole wait, even if the handle is closed meanwhile.
    if (plat::IsSharedMutex(handles[i])) {
      e.shared = handles[i];
      anyShared = true;
    } else if (!(e.local = Waitable(handles[i]))) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(e));
  }
  // A lone shared mutex can block on its own lock, which avoids the polling loop below.
  if (count == 1 && anyShared) return WaitSharedMutex(handles[0], ms);
  DWORD thread = GetCurrentThreadId();
  double deadline = ms == INFINITE ? 1e300 : plat::ClockNowMs() + ms;
  std::unique_lock<std::mutex> lock(plat::WaitMutex());
  for (;;) {
    // Tested again after every wakeup, so spurious wakeups and expired slices do no harm. Test and
    // sleep share one lock, and the test precedes the deadline check, so a zero timeout still gets
    // one look.
    DWORD r = TrySatisfy(objects, waitAll != 0, thread);
    if (r != WAIT_TIMEOUT) return r;
    double left = deadline - plat::ClockNowMs();
    if (left <= 0) return WAIT_TIMEOUT;
    std::chrono::nanoseconds slice = std::min(plat::ClockRealFor(left), std::chrono::nanoseconds(std::chrono::hours(1)));
    // A release in another process does not signal the condition, so the sleep is cut to
    // kSharedPoll.
    if (anyShared) slice = std::min(slice, kSharedPoll);
    plat::WaitConditionForKernel().wait_for(lock, slice);
  }
}

DWORD WINAPI WaitForSingleObject(HANDLE h, DWORD ms) {
  return WaitForMultipleObjects(1, &h, FALSE, ms);
}

// ---- Threads -----------------------------------------------------------------------

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                           DWORD flags, LPDWORD threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (plat::TakeThreadCreationFault()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto t = std::make_shared<ThreadObject>();
  t->id = plat::NewThreadId();
  t->routine = start;
  t->parameter = parameter;
  // Read here, on the creating thread, because ThreadMain runs on the new one and could not find
  // its creator's identity there.
  t->identity = plat::ThreadBaseIdentity();
  if (!(flags & CREATE_SUSPENDED)) {
    t->started = true;
    if (!StartThread(t)) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  HANDLE h = plat::RegisterHandle(t);
  if (threadId) *threadId = t->id;
  return h;
}

// Returns the earlier suspend count: 1 when this call starts the thread, 0 when it had already
// been started.
DWORD WINAPI ResumeThread(HANDLE h) {
  auto t = plat::LookupHandleAs<ThreadObject>(h, plat::KindThread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return DWORD(-1);
  }
  std::unique_lock<std::mutex> lock(plat::WaitMutex());
  if (t->started) return 0;
  // Claimed under the lock, so of two simultaneous callers one starts the thread and the other
  // gets 0. The lock is released before the host thread is launched.
  t->started = true;
  lock.unlock();
  if (!StartThread(t)) {
    // Undoes the claim, so a later ResumeThread can try again.
    plat::ChangeWaitState([&] { t->started = false; });
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return DWORD(-1);
  }
  return 1;
}

// Yields STILL_ACTIVE until ThreadMain has stored the routine's result; the lock pairs this read
// with that write.
BOOL WINAPI GetExitCodeThread(HANDLE h, LPDWORD code) {
  auto t = plat::LookupHandleAs<ThreadObject>(h, plat::KindThread);
  if (!t || !code) {
    SetLastError(t ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(plat::WaitMutex());
  *code = t->exitCode;
  return TRUE;
}

DWORD WINAPI GetThreadId(HANDLE h) {
  // The pseudo handle stands for the calling thread and is answered before the handle lookup.
  if (h == GetCurrentThread()) return GetCurrentThreadId();
  auto t = plat::LookupHandleAs<ThreadObject>(h, plat::KindThread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return t->id;
}
