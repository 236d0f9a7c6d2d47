// A named mutex between this 32-bit process and 64-bit processes: a holder
// of either bitness that dies, whether or not it has been reaped and
// wherever in a take or a release it died, leaves the mutex to the other.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "mutex_spinner.h"
#include "peer_process.h"
#include "platform/internal/shared_objects.h"
#include "platform/windows.h"

namespace {

// The 64-bit peer serving a named mutex (see the peer's "mutex" command).
class MutexPeer : public crossbit::PeerProcess {
 public:
  explicit MutexPeer(const char* name) : PeerProcess({"mutex", name}) {}
  // Sends a line and gives the answer; empty when none comes within 20 s.
  std::string Ask(const std::string& line) { return Send(line) ? ReadLine(20000) : ""; }
};

std::string Result(DWORD r) {
  return std::to_string(r);
}

int Rounds() {
  const char* env = std::getenv("VRDX_MUTEX_KILL_ROUNDS");
  int n = env ? std::atoi(env) : 0;
  return n > 0 ? n : 60;
}

class CrossBitMutexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SharedRunId();  // the peer and forked children share the run
    mutex_ = CreateMutexA(nullptr, FALSE, kName);
    ASSERT_NE(mutex_, nullptr);
  }
  void TearDown() override { CloseHandle(mutex_); }

  // A 32-bit child that takes and releases the mutex until it is killed.
  pid_t ForkSpinner() { return crossbit::ForkMutexSpinner(mutex_); }

  static constexpr const char* kName = "Global\\VRDX_T_CROSSBIT_MUTEX";
  HANDLE mutex_ = nullptr;
};

TEST_F(CrossBitMutexTest, DeadUnreapedHolderOfEitherBitnessAbandonsTheMutex) {
  // A 64-bit holder dies; this process waits while it is still a zombie.
  {
    MutexPeer holder(kName);
    ASSERT_TRUE(holder.started());
    ASSERT_EQ(holder.Ask("hold"), Result(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(mutex_, 0), DWORD(WAIT_TIMEOUT));
    holder.Kill();
    EXPECT_EQ(WaitForSingleObject(mutex_, 5000), DWORD(WAIT_ABANDONED)) << "a 64-bit holder";
    EXPECT_TRUE(ReleaseMutex(mutex_));
  }
  // A 32-bit holder dies; the 64-bit peer waits while it is a zombie.
  MutexPeer waiter(kName);
  ASSERT_TRUE(waiter.started());
  pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    WaitForSingleObject(mutex_, INFINITE);
    ::pause();
    ::_exit(0);
  }
  while (WaitForSingleObject(mutex_, 0) == WAIT_OBJECT_0) {
    ReleaseMutex(mutex_);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(holder, SIGKILL);
  EXPECT_EQ(waiter.Ask("wait"), Result(WAIT_ABANDONED)) << "a 32-bit holder";
  ::waitpid(holder, nullptr, 0);
}

// Each round kills a spinning child at a random moment; the waiter of the
// other bitness must then get the mutex, reaped child or zombie.
TEST_F(CrossBitMutexTest, HolderKilledAtARandomMomentNeverLeavesTheMutexStuck) {
  MutexPeer peer(kName);
  ASSERT_TRUE(peer.started());
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayUs(0, 2000);
  const int rounds = Rounds();
  int abandoned[2] = {0, 0}, free[2] = {0, 0}, done[2] = {0, 0};
  for (int spinner64 = 0; spinner64 < 2; ++spinner64) {
    for (int round = 0; round < rounds; ++round) {
      const bool reapFirst = round % 2 == 0;
      pid_t pid = spinner64 ? pid_t(std::atol(peer.Ask("fork").c_str())) : ForkSpinner();
      ASSERT_GT(pid, 0) << "round " << round;
      std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
      ::kill(pid, SIGKILL);
      auto reap = [&] {
        if (spinner64)
          ASSERT_EQ(peer.Ask("reap " + std::to_string(pid)), "reaped");
        else
          ::waitpid(pid, nullptr, 0);
      };
      if (reapFirst) reap();
      DWORD r;
      if (spinner64) {
        r = WaitForSingleObject(mutex_, 2000);
        if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) EXPECT_TRUE(ReleaseMutex(mutex_));
      } else {
        const std::string answer = peer.Ask("wait");
        r = answer.empty() ? WAIT_FAILED : DWORD(std::atol(answer.c_str()));
      }
      if (!reapFirst) reap();
      ++done[spinner64];
      if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) {
        ADD_FAILURE() << (spinner64 ? "64-bit" : "32-bit") << " holder, round " << round << ", "
                      << (reapFirst ? "reaped" : "a zombie") << ": the waiter got " << r << " (seed " << seed
                      << ")";
        break;
      }
      (r == WAIT_ABANDONED ? abandoned : free)[spinner64] += 1;
    }
  }
  for (int b = 0; b < 2; ++b)
    std::printf("%s holder killed: %d rounds, %d abandoned, %d free\n", b ? "64-bit" : "32-bit", done[b],
                abandoned[b], free[b]);
}

}  // namespace
