// Test faults of thread and event creation: a countdown per kind, shared by
// every thread, that fails one chosen call.
#include <atomic>

#include "kernel_internal.h"
#include "platform/internal/kernel_hooks.h"

namespace plat {

namespace {

std::atomic<int> g_threadCountdown{0};
std::atomic<int> g_eventCountdown{0};

// True for the call the countdown reaches; the countdown then stops.
bool Take(std::atomic<int>& countdown) {
  int n = countdown.load();
  while (n > 0)
    if (countdown.compare_exchange_weak(n, n - 1)) return n == 1;
  return false;
}

}  // namespace

bool TakeThreadCreationFault() {
  return Take(g_threadCountdown);
}

bool TakeEventCreationFault() {
  return Take(g_eventCountdown);
}

void FailNthThreadCreation(int n) {
  g_threadCountdown = n > 0 ? n : 0;
}

void FailNthEventCreation(int n) {
  g_eventCountdown = n > 0 ? n : 0;
}

void ResetCreationFaults() {
  g_threadCountdown = 0;
  g_eventCountdown = 0;
}

}  // namespace plat
