// The lock of a named mutex: a process-shared recursive lock of one layout
// in 32-bit and 64-bit processes, given up when its owner's thread is gone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

namespace plat {

struct SharedLock {
  uint32_t word;       // 0 free, 1 held, 2 held with waiters (the futex)
  uint32_t recursion;  // takes by the owner
  uint64_t owner;      // process id << 32 | thread id, 0 while none is known
};
static_assert(sizeof(SharedLock) == 16 && offsetof(SharedLock, recursion) == 4 &&
              offsetof(SharedLock, owner) == 8);

// WAIT_OBJECT_0, WAIT_ABANDONED (the owner's thread is gone; the caller owns
// it now) or WAIT_TIMEOUT. waitNs 0 only tries; kWaitForever has no limit.
inline constexpr long long kWaitForever = -1;
DWORD TakeSharedLock(SharedLock* lock, long long waitNs);
// false when the calling thread does not own the lock.
bool ReleaseSharedLock(SharedLock* lock);

}  // namespace plat
