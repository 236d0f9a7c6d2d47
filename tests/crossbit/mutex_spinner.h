// A child of either bitness that takes and releases a mutex (twice, as a
// recursive owner) without pause until it is killed.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include "platform/windows.h"

namespace crossbit {

// The child's pid once it has run a round; -1 when it could not start.
inline pid_t ForkMutexSpinner(HANDLE mutex) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    for (bool first = true;; first = false) {
      WaitForSingleObject(mutex, INFINITE);
      WaitForSingleObject(mutex, INFINITE);
      ReleaseMutex(mutex);
      ReleaseMutex(mutex);
      if (first) (void)!::write(ready[1], "r", 1);  // warm: it has run a round
    }
  }
  ::close(ready[1]);
  char byte;
  if (pid > 0 && ::read(ready[0], &byte, 1) != 1) pid = -1;
  ::close(ready[0]);
  return pid;
}

}  // namespace crossbit
