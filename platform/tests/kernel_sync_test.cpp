// Critical sections, atomics, events, mutexes, semaphores, threads and waits.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/internal/handles.h"
#include "platform/windows.h"

namespace {

// Checks the synchronization calls inside one process, mostly by letting a second thread compete
// with the main one. A thread gets its data through its parameter or through statics, since a
// lambda without captures is what converts to a thread function. Its result often comes back as
// the exit code, which the main thread reads after waiting for the thread to end. Waits with a
// zero timeout probe an object's state, while the long limits turn a hang into a failure. This
// struct is what the hammering threads work on together, and it must outlive them.
struct Shared {
  CRITICAL_SECTION cs;
  // Changed by InterlockedIncrement alone, outside the critical section.
  LONG counter = 0;
  // An ordinary variable, so its count is right only if the critical section keeps the threads
  // apart.
  long plain = 0;
};

DWORD WINAPI Hammer(LPVOID p) {
  auto* s = static_cast<Shared*>(p);
  for (int i = 0; i < 2000; ++i) {
    InterlockedIncrement(&s->counter);
    EnterCriticalSection(&s->cs);
    EnterCriticalSection(&s->cs);  // recursive
    ++s->plain;
    // Each enter needs its own leave: after the first one the thread still owns the section, and
    // the others get in only after the second.
    LeaveCriticalSection(&s->cs);
    LeaveCriticalSection(&s->cs);
  }
  return 7;
}

TEST(KernelSyncTest, CriticalSectionAndInterlockedUnderThreads) {
  Shared s;
  InitializeCriticalSection(&s.cs);
  HANDLE threads[4];
  for (HANDLE& t : threads) {
    t = CreateThread(nullptr, 0, Hammer, &s, 0, nullptr);
    ASSERT_NE(t, nullptr);
  }
  // Waits for all four threads, after which the counters can be read without a lock: 4 threads
  // times 2000 rounds give 8000 in each.
  EXPECT_EQ(WaitForMultipleObjects(4, threads, TRUE, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(s.counter, 8000);
  EXPECT_EQ(s.plain, 8000);
  for (HANDLE t : threads) {
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(CloseHandle(t));
  }
  DeleteCriticalSection(&s.cs);
}

TEST(KernelSyncTest, TryEnterFailsWhileAnotherThreadOwns) {
  static CRITICAL_SECTION cs;
  InitializeCriticalSectionAndSpinCount(&cs, 4000);
  EnterCriticalSection(&cs);
  // Starts as TRUE, so that FALSE afterwards proves that the thread ran and was refused.
  static std::atomic<BOOL> got{TRUE};
  HANDLE t = CreateThread(
      nullptr, 0,
      [](LPVOID) -> DWORD {
        got = TryEnterCriticalSection(&cs);
        return 0;
      },
      nullptr, 0, nullptr);
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
  EXPECT_FALSE(got);
  // This second entry brings the owner's count to 2, hence two leaves before the section is
  // deleted.
  EXPECT_TRUE(TryEnterCriticalSection(&cs)) << "the owner may enter again";
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  DeleteCriticalSection(&cs);
}

TEST(KernelSyncTest, InterlockedReturnValues) {
  LONG v = 5;
  // Increment and decrement return the new value, while the exchanges below return the old one: v
  // goes 5, 6, 5, 9, 12, and the exchange-add returns 9.
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
  EXPECT_EQ(v, 12);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 99), 12) << "no swap when the comparand differs";
  EXPECT_EQ(v, 12);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
  EXPECT_EQ(v, 1);
}

TEST(KernelSyncTest, AutoAndManualResetEvents) {
  // The third argument is the initial state: the auto-reset event starts set, the manual-reset one
  // clear.
  HANDLE autoEvent = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(WaitForSingleObject(autoEvent, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForSingleObject(autoEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "auto-reset took the signal";
  EXPECT_EQ(WaitForSingleObject(manual, 10), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForSingleObject(manual, 0), static_cast<DWORD>(WAIT_OBJECT_0)) << "manual-reset stays set";
  ResetEvent(manual);
  HANDLE both[2] = {autoEvent, manual};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(manual);
  // The auto-reset event was used up above, so only index 1 can satisfy this wait, and a wait for
  // both still times out.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  CloseHandle(autoEvent);
  CloseHandle(manual);
}

TEST(KernelSyncTest, AnEventWakesAWaitingThread) {
  static HANDLE go, done;
  go = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE t = CreateThread(
      nullptr, 0,
      [](LPVOID) -> DWORD {
        // Exit code 1 would mean that the signal never came, as opposed to 0 for a completed
        // handover.
        if (WaitForSingleObject(go, 5000) != WAIT_OBJECT_0) return 1;
        SetEvent(done);
        return 0;
      },
      nullptr, 0, nullptr);
  // The thread must be held at its own wait, so nothing may arrive before go is set.
  EXPECT_EQ(WaitForSingleObject(done, 20), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(go);
  EXPECT_EQ(WaitForSingleObject(done, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForSingleObject(t, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
  DWORD code = 99;
  GetExitCodeThread(t, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(t);
  CloseHandle(go);
  CloseHandle(done);
}

TEST(KernelSyncTest, NamedMutexIsSharedAndOwnedByAThread) {
  // TRUE makes the creating thread the owner at once, with a count of 1.
  HANDLE m1 = CreateMutexW(nullptr, TRUE, u"Global\\VRDX_Status_USB001");
  ASSERT_NE(m1, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE m2 = CreateMutexW(nullptr, FALSE, u"Global\\VRDX_Status_USB001");
  ASSERT_NE(m2, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_NE(m1, m2);

  static HANDLE shared;
  shared = m2;
  // Hands the wait result back as the exit code, and releases what it took so that the mutex is
  // free again when the thread ends.
  auto tryTake = [](LPVOID) -> DWORD {
    DWORD r = WaitForSingleObject(shared, 0);
    if (r == WAIT_OBJECT_0) ReleaseMutex(shared);
    return r;
  };
  HANDLE t = CreateThread(nullptr, 0, tryTake, nullptr, 0, nullptr);
  WaitForSingleObject(t, INFINITE);
  DWORD code;
  GetExitCodeThread(t, &code);
  CloseHandle(t);
  EXPECT_EQ(code, static_cast<DWORD>(WAIT_TIMEOUT)) << "owned by the main thread";

  EXPECT_EQ(WaitForSingleObject(m2, 0), static_cast<DWORD>(WAIT_OBJECT_0)) << "the owner takes it again";
  // Taken through m2 but released through m1: ownership belongs to the mutex, not to a handle. The
  // count was 2, so the third release fails.
  EXPECT_TRUE(ReleaseMutex(m1));
  EXPECT_TRUE(ReleaseMutex(m1));
  EXPECT_FALSE(ReleaseMutex(m1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));

  t = CreateThread(nullptr, 0, tryTake, nullptr, 0, nullptr);
  WaitForSingleObject(t, INFINITE);
  GetExitCodeThread(t, &code);
  CloseHandle(t);
  EXPECT_EQ(code, static_cast<DWORD>(WAIT_OBJECT_0)) << "free once released";

  HANDLE opened = OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\VRDX_Status_USB001");
  EXPECT_NE(opened, nullptr);
  EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, u"Global\\VRDX_Status_USB001"), nullptr)
      << "a name of another kind";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // All three handles have to be closed before the name is gone.
  CloseHandle(opened);
  CloseHandle(m1);
  CloseHandle(m2);
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\VRDX_Status_USB001"), nullptr)
      << "the name dies with it";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(KernelSyncTest, SemaphoreCounts) {
  HANDLE s = CreateSemaphoreW(nullptr, 1, 2, nullptr);
  EXPECT_EQ(WaitForSingleObject(s, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForSingleObject(s, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  LONG previous = -1;
  // The count is 0 here, so adding 2 just reaches the maximum of 2. One more would make 3 and is
  // refused.
  EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr)) << "past the maximum";
  CloseHandle(s);
}

TEST(KernelSyncTest, SuspendedThreadStartsOnResume) {
  static std::atomic<int> ran{0};
  DWORD id = 0;
  HANDLE t = CreateThread(
      nullptr, 0,
      [](LPVOID) -> DWORD {
        ran = 1;
        return GetCurrentThreadId();
      },
      nullptr, CREATE_SUSPENDED, &id);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_EQ(GetThreadId(t), id);
  // A suspended thread has not ended, so the wait times out and its exit code reads STILL_ACTIVE.
  EXPECT_EQ(WaitForSingleObject(t, 20), static_cast<DWORD>(WAIT_TIMEOUT));
  DWORD code = 0;
  GetExitCodeThread(t, &code);
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_EQ(ran.load(), 0);
  // ResumeThread returns the suspend count from before the call; 1 means that this call lets the
  // thread run.
  EXPECT_EQ(ResumeThread(t), 1u);
  EXPECT_EQ(WaitForSingleObject(t, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
  GetExitCodeThread(t, &code);
  EXPECT_EQ(code, id) << "the thread sees the id CreateThread reported";
  CloseHandle(t);
}

TEST(KernelSyncTest, WaitingOnABadHandleFails) {
  EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x4443), 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // Created set, so a wait would succeed at once if the handle were still open; the failure can
  // only come from closing it.
  HANDLE e = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  CloseHandle(e);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED) << "a closed handle";
  EXPECT_FALSE(SetEvent(e));
}

}  // namespace
