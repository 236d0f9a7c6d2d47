// A futex word with its owner beside it, so that the lock reads the same in
// processes of either bitness (a pthread mutex does not) and a dead owner
// is found by asking whether its thread still exists.
#include "shared_lock.h"

#include <errno.h>
#include <linux/futex.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "platform/sync.h"

namespace plat {

namespace {

// A waiter looks at the owner again this often: a dead one never wakes it.
constexpr long long kOwnerCheckNs = 20'000'000;

uint64_t Self() {
  return uint64_t(uint32_t(::getpid())) << 32 | uint32_t(::syscall(SYS_gettid));
}

bool ThreadGone(uint64_t owner) {
  pid_t pid = pid_t(owner >> 32), tid = pid_t(owner & 0xFFFFFFFFu);
  return ::syscall(SYS_tgkill, pid, tid, 0) != 0 && errno == ESRCH;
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

DWORD Own(SharedLock* lock, uint64_t self, DWORD result) {
  std::atomic_ref<uint64_t>(lock->owner).store(self);
  lock->recursion = 1;
  return result;
}

}  // namespace

DWORD TakeSharedLock(SharedLock* lock, long long waitNs) {
  std::atomic_ref<uint32_t> word(lock->word);
  std::atomic_ref<uint64_t> owner(lock->owner);
  const uint64_t self = Self();
  if (word.load() != 0 && owner.load() == self) {
    ++lock->recursion;
    return WAIT_OBJECT_0;
  }
  uint32_t expected = 0;
  if (word.compare_exchange_strong(expected, 1)) return Own(lock, self, WAIT_OBJECT_0);
  const long long deadline = waitNs == kWaitForever ? -1 : NowNs() + waitNs;
  for (;;) {
    uint64_t held = owner.load();
    if (held != 0 && ThreadGone(held) && owner.compare_exchange_strong(held, self)) {
      lock->recursion = 1;
      return WAIT_ABANDONED;
    }
    if (word.exchange(2) == 0) return Own(lock, self, WAIT_OBJECT_0);
    long long slice = kOwnerCheckNs;
    if (deadline >= 0) {
      long long left = deadline - NowNs();
      if (left <= 0) return WAIT_TIMEOUT;
      if (left < slice) slice = left;
    }
    FutexWait(&lock->word, 2, slice);
  }
}

bool ReleaseSharedLock(SharedLock* lock) {
  std::atomic_ref<uint32_t> word(lock->word);
  std::atomic_ref<uint64_t> owner(lock->owner);
  if (word.load() == 0 || owner.load() != Self()) return false;
  if (--lock->recursion > 0) return true;
  owner.store(0);
  if (word.exchange(0) == 2) FutexWake(&lock->word);
  return true;
}

}  // namespace plat
