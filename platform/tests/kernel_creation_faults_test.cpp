// The test faults of thread and event creation: the chosen call fails as
// Windows reports a lack of resources, the calls around it do not.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/internal/kernel_hooks.h"
#include "platform/windows.h"
#include "platform_testing/root.h"

namespace {

// Atomic because the created threads increment it while the test thread reads it.
std::atomic<int> g_runs{0};

// The exit code 7 differs from the 0 that RunThread starts with, so the check there proves that
// the code came from this routine.
DWORD WINAPI CountRun(LPVOID) {
  ++g_runs;
  return 7;
}

// Faults are armed for the whole process, so TearDown clears them; one left armed would hit a
// creation in a later test.
class CreationFaultsTest : public plat_testing::PlatformTest {
 protected:
  void SetUp() override { g_runs = 0; }
  void TearDown() override { plat::ResetCreationFaults(); }
  // Creates a thread, waits for it and closes it; whether it was made.
  bool RunThread() {
    HANDLE t = CreateThread(nullptr, 0, CountRun, nullptr, 0, nullptr);
    if (!t) return false;
    EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(t);
    return true;
  }
  bool MakeEvent(bool ansi = false) {
    HANDLE e =
        ansi ? CreateEventA(nullptr, TRUE, FALSE, nullptr) : CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (e) CloseHandle(e);
    return e != nullptr;
  }
};

TEST_F(CreationFaultsTest, TheNthThreadFailsAndItsRoutineNeverRuns) {
  // The count starts at this call: the first creation works, the second fails and the third works
  // again. That leaves two runs in g_runs.
  plat::FailNthThreadCreation(2);
  EXPECT_TRUE(RunThread());
  SetLastError(0);
  // A value that the failing call must leave untouched.
  DWORD id = 1234;
  EXPECT_EQ(CreateThread(nullptr, 0, CountRun, nullptr, 0, &id), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(id, 1234u) << "no id for a thread not made";
  EXPECT_TRUE(RunThread()) << "one failure only";
  EXPECT_EQ(g_runs.load(), 2);
  EXPECT_TRUE(MakeEvent()) << "events are not counted with threads";
}

TEST_F(CreationFaultsTest, TheNthEventFailsWhetherNamedInWideOrAnsi) {
  struct Case {
    const char* name;
    int n;
    bool ansi;
  } cases[] = {{"next, wide", 1, false}, {"third, wide", 3, false}, {"next, ANSI", 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With n = 3 the loop makes two events that succeed and the next one fails; with n = 1 the
    // loop does not run and the very next creation fails.
    plat::FailNthEventCreation(c.n);
    for (int i = 1; i < c.n; ++i) EXPECT_TRUE(MakeEvent(c.ansi));
    // Cleared so that the error checked below can only come from the failing creation.
    SetLastError(0);
    EXPECT_FALSE(MakeEvent(c.ansi));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_TRUE(MakeEvent(c.ansi));
  }
  EXPECT_TRUE(RunThread()) << "threads are not counted with events";
}

TEST_F(CreationFaultsTest, ZeroAndResetTurnTheFaultsOff) {
  plat::FailNthThreadCreation(1);
  plat::FailNthEventCreation(1);
  plat::ResetCreationFaults();
  EXPECT_TRUE(RunThread());
  EXPECT_TRUE(MakeEvent());
  plat::FailNthThreadCreation(1);
  // Zero disarms the fault set on the line before, without touching the event counter.
  plat::FailNthThreadCreation(0);
  EXPECT_TRUE(RunThread());
}

TEST_F(CreationFaultsTest, AFreshPlatformRootStartsWithoutFaults) {
  plat::FailNthEventCreation(1);
  // Must be constructed after the fault is armed, since it is the setting up of a new root that
  // clears it.
  plat_testing::ScopedPlatformRoot another;
  EXPECT_TRUE(MakeEvent());
}

}  // namespace
