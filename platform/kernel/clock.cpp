// The controllable machine clock and Sleep.
#include "platform/internal/clock.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "platform/internal/handles.h"
#include "platform/sysinfo.h"

namespace plat {
PLATAPI_CPP std::condition_variable_any& WaitConditionForKernel();
}

namespace {

using RealClock = std::chrono::steady_clock;

// Machine time = baseMs + (real now - baseReal) * scale; a change of scale
// rebases so the clock never steps.
struct ClockState {
  std::mutex lock;
  RealClock::time_point baseReal = RealClock::now();
  double baseMs = 0;
  double scale = 1;
};

// An unset variable, unparsable text, zero and negative values all give normal speed.
double EnvironmentScale() {
  const char* text = std::getenv("PLATFORM_CLOCK_SCALE");
  if (!text) return 1;
  double s = std::strtod(text, nullptr);
  return s > 0 ? s : 1;
}

ClockState& State() {
  static ClockState* state = [] {
    auto* s = new ClockState;
    s->scale = EnvironmentScale();
    return s;
  }();
  return *state;
}

// The caller must hold s.lock, because the three base values are only consistent together.
double NowLocked(const ClockState& s) {
  std::chrono::duration<double, std::milli> real = RealClock::now() - s.baseReal;
  return s.baseMs + real.count() * s.scale;
}

}  // namespace

namespace plat {

double ClockNowMs() {
  ClockState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return NowLocked(s);
}

// Rounds up by one nanosecond so a positive wait never becomes zero: 100 ms at scale 2 gives
// 50000001 ns. The cap keeps the conversion to int64_t in range.
std::chrono::nanoseconds ClockRealFor(double machineMs) {
  if (machineMs <= 0) return std::chrono::nanoseconds(0);
  double ns = machineMs * 1e6 / ClockScale();
  if (ns > 1e17) ns = 1e17;
  return std::chrono::nanoseconds(int64_t(ns) + 1);
}

void SetClockScale(double scale) {
  if (!(scale > 0)) return;
  ClockState& s = State();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    // Must come first, while the old base and scale still apply. After 1000 ms at scale 1,
    // switching to 10 continues from 1000 instead of jumping to 10000.
    s.baseMs = NowLocked(s);
    s.baseReal = RealClock::now();
    s.scale = scale;
  }
  ChangeWaitState([] {});
}

double ClockScale() {
  ClockState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.scale;
}

void AdvanceClock(double ms) {
  // Written as a negation so that NaN is rejected along with zero and negative steps.
  if (!(ms > 0)) return;
  ClockState& s = State();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.baseMs += ms;
  }
  ChangeWaitState([] {});
}

}  // namespace plat

void WINAPI Sleep(DWORD dwMilliseconds) {
  if (dwMilliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  // Sleeps on the wait condition so a jump of the clock ends it early.
  double deadline = dwMilliseconds == 0xFFFFFFFF ? 1e300 : plat::ClockNowMs() + dwMilliseconds;
  std::unique_lock<std::mutex> lock(plat::WaitMutex());
  for (;;) {
    double left = deadline - plat::ClockNowMs();
    if (left <= 0) return;
    // Waits at most an hour of real time per round, then recomputes what is left, so early or
    // spurious wakeups do not shorten the sleep.
    plat::WaitConditionForKernel().wait_for(
        lock, std::min(plat::ClockRealFor(left), std::chrono::nanoseconds(std::chrono::hours(1))));
  }
}
