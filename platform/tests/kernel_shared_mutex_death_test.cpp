// A named mutex whose holder dies: every waiter gets it, as WAIT_ABANDONED
// or after the one that did released it, whether or not the dead holder's
// parent has reaped it and wherever in a take or a release it died.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "kernel_child_process.h"
#include "platform/windows.h"

namespace {

using plat_kernel_test::ChildProcess;

// The state letter of a process in /proc ('?' when it is gone).
char ProcessState(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

TEST(KernelSharedMutexDeathTest, UnreapedDeadHolderReleasesTheWaiterAndItsSibling) {
  const char* name = "VRDX_T_ZOMBIE_MUTEX";
  HANDLE m = CreateMutexA(nullptr, FALSE, name);
  ASSERT_NE(m, nullptr);
  std::unique_ptr<ChildProcess> holder(new ChildProcess({"mutex", name, "forever"}, "plat_shared_child"));
  ASSERT_EQ(holder->ReadNumberWithin(20000), long(WAIT_OBJECT_0));
  std::unique_ptr<ChildProcess> sibling(new ChildProcess({"wait", name}, "plat_shared_child"));
  ASSERT_EQ(sibling->ReadNumberWithin(20000), long(WAIT_TIMEOUT)) << "the sibling waits without a limit";

  // The holder dies 300 ms into the wait; nobody reaps it meanwhile.
  std::thread killer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    holder->Kill();
  });
  const DWORD mine = WaitForSingleObject(m, 3000);
  killer.join();
  EXPECT_EQ(ProcessState(holder->pid()), 'Z') << "the holder is an unreaped zombie";
  if (mine == WAIT_OBJECT_0 || mine == WAIT_ABANDONED) EXPECT_TRUE(ReleaseMutex(m));
  // Bounded, so that a stuck sibling fails the test instead of hanging it.
  const long theirs = sibling->ReadNumberWithin(5000);

  // One of the two saw the holder die; the other got it after that one let go.
  long results[2] = {long(mine), theirs};
  std::sort(results, results + 2);
  EXPECT_EQ(results[0], long(WAIT_OBJECT_0)) << "this process " << mine << ", the sibling " << theirs;
  EXPECT_EQ(results[1], long(WAIT_ABANDONED)) << "this process " << mine << ", the sibling " << theirs;
  if (theirs < 0) sibling->Kill();
  EXPECT_EQ(sibling->Wait(), 0);
  holder->Wait();
  EXPECT_TRUE(CloseHandle(m));
}

// Kills, at a random moment, a forked child that takes and releases the
// mutex without pause; the parent must then get the mutex within a bound.
struct KillCase {
  const char* what;
  bool reapFirst;  // false: the parent waits while the child is a zombie
};

int Rounds() {
  const char* env = std::getenv("VRDX_MUTEX_KILL_ROUNDS");
  int n = env ? std::atoi(env) : 0;
  return n > 0 ? n : 150;
}

class KillAtRandomTest : public testing::TestWithParam<KillCase> {};

TEST_P(KillAtRandomTest, MutexIsNeverLeftStuck) {
  const KillCase& c = GetParam();
  HANDLE m = CreateMutexA(nullptr, FALSE, "VRDX_T_KILL_MUTEX");
  ASSERT_NE(m, nullptr);
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayUs(0, 2000);
  int abandoned = 0, free = 0, round = 0;
  const int rounds = Rounds();
  for (; round < rounds; ++round) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(ready[0]);
      for (bool first = true;; first = false) {
        WaitForSingleObject(m, INFINITE);
        WaitForSingleObject(m, INFINITE);
        ReleaseMutex(m);
        ReleaseMutex(m);
        if (first) (void)!::write(ready[1], "r", 1);  // warm: it has run a round
      }
    }
    ::close(ready[1]);
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    ::kill(pid, SIGKILL);
    if (c.reapFirst) ::waitpid(pid, nullptr, 0);
    const DWORD r = WaitForSingleObject(m, 2000);
    if (!c.reapFirst) ::waitpid(pid, nullptr, 0);
    if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) {
      ADD_FAILURE() << c.what << ": round " << round << " of " << rounds << " got " << r << " (seed " << seed
                    << ")";
      break;
    }
    (r == WAIT_ABANDONED ? abandoned : free) += 1;
    ASSERT_TRUE(ReleaseMutex(m)) << "round " << round;
    ASSERT_FALSE(ReleaseMutex(m)) << "round " << round << ": taken once";
  }
  std::printf("%s: %d rounds, %d abandoned, %d free\n", c.what, round, abandoned, free);
  EXPECT_TRUE(CloseHandle(m));
}

INSTANTIATE_TEST_SUITE_P(KernelSharedMutexDeathTest, KillAtRandomTest,
                         testing::Values(KillCase{"reaped before the wait", true},
                                         KillCase{"a zombie during the wait", false}),
                         [](const testing::TestParamInfo<KillCase>& info) {
                           return std::string(info.param.reapFirst ? "Reaped" : "Zombie");
                         });

}  // namespace
