// A named mutex between this 32-bit process and 64-bit processes: a holder
// of either bitness that dies, whether or not it has been reaped and
// wherever in a take or a release it died, leaves the mutex to the other.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "platform/internal/shared_objects.h"
#include "platform/windows.h"

extern char** environ;

namespace {

// The 64-bit peer serving a named mutex (see the peer's "mutex" command).
class MutexPeer {
 public:
  explicit MutexPeer(const char* name) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>("crossbit_peer64"), const_cast<char*>("mutex"), const_cast<char*>(name),
                    nullptr};
    if (posix_spawn(&pid_, CROSSBIT_PEER, &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  ~MutexPeer() {
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
    Wait();
  }
  bool started() const { return pid_ > 0; }
  // Sends a line and gives the answer; empty when none comes within 20 s.
  std::string Ask(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(in_, text.data(), text.size()) != ssize_t(text.size())) return "";
    std::string answer;
    char c;
    for (;;) {
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, 20000) != 1 || ::read(out_, &c, 1) != 1 || c == '\n') return answer;
      answer += c;
    }
  }
  void Kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
  }
  int Wait() {
    int status = 0;
    pid_t pid = pid_;
    pid_ = -1;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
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
  pid_t ForkSpinner() {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(ready[0]);
      for (bool first = true;; first = false) {
        WaitForSingleObject(mutex_, INFINITE);
        WaitForSingleObject(mutex_, INFINITE);
        ReleaseMutex(mutex_);
        ReleaseMutex(mutex_);
        if (first) (void)!::write(ready[1], "r", 1);  // warm: it has run a round
      }
    }
    ::close(ready[1]);
    char byte;
    if (pid > 0 && ::read(ready[0], &byte, 1) != 1) pid = -1;
    ::close(ready[0]);
    return pid;
  }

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
