// The machine's clock: real time times a scale plus an offset tests can
// jump. GetTickCount, Sleep, every timed wait and the system time run on it,
// so rules counted in minutes are tested in milliseconds.
#pragma once

#include <chrono>

#include "platform/types.h"

namespace plat {

// Milliseconds of machine time since the clock started (fractional).
PLATAPI_CPP double ClockNowMs();
// Real time to wait for a stretch of machine time at the current scale.
PLATAPI_CPP std::chrono::nanoseconds ClockRealFor(double machineMs);

// Machine milliseconds per real millisecond (1 by default; the environment
// variable PLATFORM_CLOCK_SCALE sets it for a whole process and its children).
PLATAPI_CPP void SetClockScale(double scale);
PLATAPI_CPP double ClockScale();
// Moves the clock forward by ms at once; waiting and sleeping threads see it.
PLATAPI_CPP void AdvanceClock(double ms);

}  // namespace plat
