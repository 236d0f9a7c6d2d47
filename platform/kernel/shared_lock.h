// The lock of a named mutex: a process-shared recursive lock of one layout
// in 32-bit and 64-bit processes, given up when its owner's thread is gone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

namespace plat {

// The owner is known from the lock word alone, which one compare-and-swap
// sets, so an owner that dies at any point of a take or a release leaves
// either a free lock or one that names it.
struct SharedLock {
  uint32_t word;       // the owner's thread id | kLockWaiters, 0 when free (the futex)
  uint32_t recursion;  // takes by the owner
  uint64_t stamp;      // the owner's thread id << 32 | its start time, 0 while free
};
static_assert(sizeof(SharedLock) == 16 && offsetof(SharedLock, recursion) == 4 &&
              offsetof(SharedLock, stamp) == 8);

inline constexpr uint32_t kLockWaiters = 0x80000000u;
inline constexpr uint32_t kLockOwnerMask = 0x3FFFFFFFu;

// WAIT_OBJECT_0, WAIT_ABANDONED (the owner's thread is gone; the caller owns
// it now) or WAIT_TIMEOUT. waitNs 0 only tries; kWaitForever has no limit.
inline constexpr long long kWaitForever = -1;
DWORD TakeSharedLock(SharedLock* lock, long long waitNs);
// false when the calling thread does not own the lock.
bool ReleaseSharedLock(SharedLock* lock);

}  // namespace plat
