// The machine clock: scaled and jumped, seen alike by ticks, waits, sleeps
// and the local time.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/internal/clock.h"
#include "platform/internal/kernel_hooks.h"
#include "platform/windows.h"

namespace {

// The clock is shared by the whole process, so the scale goes back to 1 after each test. Jumps are
// not taken back here, which is why the tests compare differences and not absolute times.
class KernelClockTest : public ::testing::Test {
 protected:
  void TearDown() override { plat::SetClockScale(1); }
};

// Measures on the host's steady clock, which neither the scale nor a jump affects.
double RealSecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(KernelClockTest, LongWaitAtAHighScaleTakesAFractionOfASecond) {
  // At this scale 120000 ms of machine time pass in about 0.12 s of real time. The 60000 ticks of
  // slack allowed below are therefore just 60 ms of real delay.
  plat::SetClockScale(1000);
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  auto start = std::chrono::steady_clock::now();
  DWORD before = GetTickCount();
  EXPECT_EQ(WaitForSingleObject(e, 120000), DWORD(WAIT_TIMEOUT));
  DWORD waited = GetTickCount() - before;
  EXPECT_GE(waited, 120000u) << "ticks agree with the wait";
  EXPECT_LT(waited, 180000u);
  EXPECT_LT(RealSecondsSince(start), 60.0) << "the wait ran on the scaled clock";
  before = GetTickCount();
  Sleep(90000);
  EXPECT_GE(GetTickCount() - before, 90000u);
  CloseHandle(e);
}

TEST_F(KernelClockTest, JumpEndsSleepsAndWaitsThatFallDue) {
  // Static because a lambda that captures cannot be passed as a thread routine. It is read after
  // the wait has seen the thread end.
  static DWORD slept;
  HANDLE t = CreateThread(
      nullptr, 16384,
      [](LPVOID) -> DWORD {
        DWORD before = GetTickCount();
        Sleep(91000);
        slept = GetTickCount() - before;
        return 0;
      },
      nullptr, 0, nullptr);
  EXPECT_EQ(WaitForSingleObject(t, 10), DWORD(WAIT_TIMEOUT)) << "still sleeping";
  // The thread may not have reached its Sleep yet on a loaded machine:
  // jump again until it wakes, each jump a whole sleep's length.
  DWORD woke = WAIT_TIMEOUT;
  // A jump made before the thread starts its Sleep does not shorten that Sleep, so one jump may
  // not be enough. The 600 rounds of 100 ms bound the retries.
  for (int i = 0; i < 600 && woke == WAIT_TIMEOUT; ++i) {
    plat::AdvanceClock(91000);
    woke = WaitForSingleObject(t, 100);
  }
  EXPECT_EQ(woke, DWORD(WAIT_OBJECT_0));
  EXPECT_GE(slept, 91000u);
  CloseHandle(t);
}

TEST_F(KernelClockTest, TickCountWrapsAfterFortyNineDays) {
  plat::SystemConfig c = plat::GetSystemConfig();
  DWORD now = GetTickCount();
  // Puts the tick count near 4294965295. The 5000 ms jump then carries it past 2^32 to about 2999.
  c.tickOffset += 0xFFFFFFFFu - now - 2000;  // two seconds before the wrap
  plat::ScopedSystemConfig scoped(c);
  DWORD before = GetTickCount();
  EXPECT_GT(before, 0xFFFFF000u);
  plat::AdvanceClock(5000);
  DWORD after = GetTickCount();
  EXPECT_LT(after, 10000u) << "wrapped";
  EXPECT_GE(DWORD(after - before), 5000u) << "unsigned difference still counts the time";
}

TEST_F(KernelClockTest, LocalTimeMovesWithTheClock) {
  SYSTEMTIME a, b;
  GetLocalTime(&a);
  plat::AdvanceClock(3600000.0 * 24);
  GetLocalTime(&b);
  FILETIME fa, fb;
  SystemTimeToFileTime(&a, &fa);
  SystemTimeToFileTime(&b, &fb);
  // FILETIME counts units of 100 ns, so 24 hours are 864000000000 units; the upper bound allows
  // another 60 seconds.
  ULONGLONG ua = (ULONGLONG(fa.dwHighDateTime) << 32) | fa.dwLowDateTime;
  ULONGLONG ub = (ULONGLONG(fb.dwHighDateTime) << 32) | fb.dwLowDateTime;
  EXPECT_GE(ub - ua, 864000000000ull) << "a day later";
  EXPECT_LT(ub - ua, 864000000000ull + 600000000ull);
}

}  // namespace
