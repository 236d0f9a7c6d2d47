// A futex word that holds its owner's thread id, so that the lock reads the
// same in processes of either bitness (a pthread mutex does not) and one
// atomic step both takes it and names the owner. A waiter declares the
// owner gone when its thread no longer runs: it has exited, or it is dead
// and waits to be reaped (a zombie), or its id now belongs to a thread that
// started later.
#include "shared_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sync.h"

namespace plat {

namespace {

// A waiter looks at the owner again this often: a dead one never wakes it.
constexpr long long kOwnerCheckNs = 20'000'000;

uint32_t SelfTid() {
  return uint32_t(::syscall(SYS_gettid)) & kLockOwnerMask;
}

// What /proc tells of a thread: whether it runs, and since when. A thread
// that cannot be looked at (no file left to open, say) counts as running,
// so that a live owner is never robbed.
struct ThreadState {
  bool known = false;
  bool running = true;
  uint32_t start = 0;  // clock ticks since boot, low 32 bits
};

ThreadState ReadThread(uint32_t tid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%u/task/%u/stat", tid, tid);
  ThreadState gone;
  gone.known = true;
  gone.running = false;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ESRCH ? gone : ThreadState{};
  char text[1024];
  ssize_t n = ::read(fd, text, sizeof text - 1);
  const int error = errno;
  ::close(fd);
  if (n < 0 && error == ESRCH) return gone;  // it went after the open
  if (n <= 0) return {};
  text[n] = 0;
  // "tid (name) S ppid ..."; the name may hold anything, so look after its
  // last ')'. The start time is the 22nd field.
  const char* p = std::strrchr(text, ')');
  if (!p || p[1] != ' ' || !p[2]) return {};
  ThreadState s;
  s.known = true;
  const char state = p[2];
  s.running = state != 'Z' && state != 'X' && state != 'x';
  p += 2;
  for (int field = 3; field < 22 && p; ++field) {
    p = std::strchr(p, ' ');
    if (p) ++p;
  }
  if (p) s.start = uint32_t(std::strtoull(p, nullptr, 10));
  return s;
}

// This thread's stamp, read once per thread (the id is checked, so that a
// forked child does not use its parent's).
uint64_t SelfStamp(uint32_t tid) {
  thread_local uint32_t cachedTid = 0;
  thread_local uint64_t cached = 0;
  if (cachedTid != tid) {
    cached = uint64_t(tid) << 32 | ReadThread(tid).start;
    cachedTid = tid;
  }
  return cached;
}

// The thread named by the lock word no longer owns it. The stamp is only
// trusted when it names the same thread id: an owner that died right after
// taking over from a dead one left that one's stamp.
bool OwnerGone(uint32_t tid, uint64_t stamp) {
  ThreadState s = ReadThread(tid);
  if (!s.known) return false;
  if (!s.running) return true;
  return uint32_t(stamp >> 32) == tid && uint32_t(stamp) != s.start;
}

long long NowNs() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1'000'000'000ll + ts.tv_nsec;
}

void FutexWait(uint32_t* word, uint32_t value, long long ns) {
  struct timespec ts;
  ts.tv_sec = time_t(ns / 1'000'000'000);
  ts.tv_nsec = long(ns % 1'000'000'000);
  ::syscall(SYS_futex, word, FUTEX_WAIT, value, &ts, nullptr, 0);
}

void FutexWake(uint32_t* word) {
  ::syscall(SYS_futex, word, FUTEX_WAKE, 1, nullptr, nullptr, 0);
}

// Called by the new owner once the word names it.
DWORD Own(SharedLock* lock, uint64_t stamp, DWORD result) {
  lock->recursion = 1;
  std::atomic_ref<uint64_t>(lock->stamp).store(stamp);
  return result;
}

}  // namespace

DWORD TakeSharedLock(SharedLock* lock, long long waitNs) {
  std::atomic_ref<uint32_t> word(lock->word);
  const uint32_t self = SelfTid();
  const uint64_t stamp = SelfStamp(self);
  uint32_t seen = word.load();
  if ((seen & kLockOwnerMask) == self) {
    // An earlier thread of the same id that died holding it is not this one.
    if (std::atomic_ref<uint64_t>(lock->stamp).load() != stamp) return Own(lock, stamp, WAIT_ABANDONED);
    ++lock->recursion;
    return WAIT_OBJECT_0;
  }
  const long long deadline = waitNs == kWaitForever ? -1 : NowNs() + waitNs;
  // Once this thread has slept, others may sleep too: whoever takes the lock
  // after that marks it, so that its release wakes the next.
  uint32_t mark = 0;
  for (;;) {
    seen = word.load();
    if (seen == 0) {
      if (word.compare_exchange_strong(seen, self | mark)) return Own(lock, stamp, WAIT_OBJECT_0);
      continue;
    }
    if (OwnerGone(seen & kLockOwnerMask, std::atomic_ref<uint64_t>(lock->stamp).load())) {
      if (word.compare_exchange_strong(seen, self | (seen & kLockWaiters) | mark))
        return Own(lock, stamp, WAIT_ABANDONED);
      continue;
    }
    long long slice = kOwnerCheckNs;
    if (deadline >= 0) {
      long long left = deadline - NowNs();
      if (left <= 0) return WAIT_TIMEOUT;
      if (left < slice) slice = left;
    }
    if (!(seen & kLockWaiters) && !word.compare_exchange_strong(seen, seen | kLockWaiters)) continue;
    mark = kLockWaiters;
    FutexWait(&lock->word, seen | kLockWaiters, slice);
  }
}

bool ReleaseSharedLock(SharedLock* lock) {
  std::atomic_ref<uint32_t> word(lock->word);
  const uint32_t self = SelfTid();
  if ((word.load() & kLockOwnerMask) != self ||
      std::atomic_ref<uint64_t>(lock->stamp).load() != SelfStamp(self))
    return false;
  if (--lock->recursion > 0) return true;
  // A stamp is never left to a later owner of the same thread id.
  std::atomic_ref<uint64_t>(lock->stamp).store(0);
  if (word.exchange(0) & kLockWaiters) FutexWake(&lock->word);
  return true;
}

}  // namespace plat
