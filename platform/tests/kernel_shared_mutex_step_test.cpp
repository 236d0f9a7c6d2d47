// A holder of a named mutex killed at each instruction of a take and a
// release in turn, single-stepped under ptrace: wherever it died, the next
// waiter gets the mutex, free or abandoned, and never waits on.
#include <gtest/gtest.h>

#if defined(__x86_64__)
#include <dlfcn.h>
#include <elf.h>
#include <errno.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#endif

#include "platform/windows.h"

namespace {

#if defined(__x86_64__)

const char kName[] = "VRDX_T_STEP_MUTEX";

// The traced child, with the test's handle of the named mutex: stops, runs
// a cycle so that the thread's one-time setup is done, stops again, takes the
// mutex twice and releases it twice, stops once more and exits 0 when every
// call did its part.
[[noreturn]] void RunCycleInChild(HANDLE m) {
  if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(3);
  ::raise(SIGSTOP);
  if (WaitForSingleObject(m, INFINITE) != WAIT_OBJECT_0 || !ReleaseMutex(m)) ::_exit(2);
  ::raise(SIGSTOP);
  const DWORD first = WaitForSingleObject(m, INFINITE);
  const DWORD again = WaitForSingleObject(m, INFINITE);
  const BOOL inner = ReleaseMutex(m);
  const BOOL outer = ReleaseMutex(m);
  ::raise(SIGSTOP);
  const bool ok = first == WAIT_OBJECT_0 && again == WAIT_OBJECT_0 && inner && outer && !ReleaseMutex(m);
  ::_exit(ok ? 0 : 1);
}

// Resumes the child up to its next SIGSTOP.
bool RunToOwnStop(pid_t pid, bool resume) {
  int status = 0;
  return (!resume || ::ptrace(PTRACE_CONT, pid, nullptr, nullptr) == 0) &&
         ::waitpid(pid, &status, 0) == pid && WIFSTOPPED(status) && WSTOPSIG(status) == SIGSTOP;
}

// A child stopped before it touched the mutex, or -1. It is forked while the
// one before dies, and brought to its cycle only once the test has checked
// the mutex after that death.
pid_t ForkChild(HANDLE m) {
  pid_t pid = ::fork();
  if (pid == 0) RunCycleInChild(m);
  if (pid < 0) return -1;
  if (!RunToOwnStop(pid, false)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
  }
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_EXITKILL));
  return pid;
}

void KillAndReap(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

uint64_t InstructionAt(pid_t pid) {
  struct user_regs_struct regs {};
  return ::ptrace(PTRACE_GETREGS, pid, nullptr, &regs) == 0 ? regs.rip : 0;
}

// Resumes the child by one instruction (step) or up to its next trap; false
// once it stopped otherwise (its cycle is over) or cannot go on.
bool Resume(pid_t pid, bool step) {
  if (::ptrace(step ? PTRACE_SINGLESTEP : PTRACE_CONT, pid, nullptr, nullptr) != 0) return false;
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFSTOPPED(status) && WSTOPSIG(status) == SIGTRAP;
}

// Runs the child on to its hits-th arrival at address, by a breakpoint
// written into its copy of the code and taken out again at each hit.
bool RunToArrival(pid_t pid, uint64_t address, int hits) {
  void* at = reinterpret_cast<void*>(address);
  errno = 0;
  const long code = ::ptrace(PTRACE_PEEKTEXT, pid, at, nullptr);
  if (errno) return false;
  const long trap = (code & ~0xFFl) | 0xCC;
  for (int hit = 0; hit < hits; ++hit) {
    // Off the address first (a repeated string instruction stays on it).
    while (hit > 0 && InstructionAt(pid) == address)
      if (!Resume(pid, true)) return false;
    if (::ptrace(PTRACE_POKETEXT, pid, at, reinterpret_cast<void*>(trap)) != 0) return false;
    const bool stopped = Resume(pid, false);
    struct user_regs_struct regs {};
    const bool hitHere =
        stopped && ::ptrace(PTRACE_GETREGS, pid, nullptr, &regs) == 0 && regs.rip == address + 1;
    if (::ptrace(PTRACE_POKETEXT, pid, at, reinterpret_cast<void*>(code)) != 0 || !hitHere) return false;
    regs.rip = address;
    if (::ptrace(PTRACE_SETREGS, pid, nullptr, &regs) != 0) return false;
  }
  return true;
}

// How many times the trace arrives at pc[n] up to step n.
int Arrivals(const std::vector<uint64_t>& pc, size_t n) {
  int hits = 0;
  for (size_t i = 1; i <= n; ++i) hits += pc[i] == pc[n] && pc[i - 1] != pc[n];
  return hits;
}

// The code of the shared lock's take and release, found in the symbol table
// of the file that holds the platform.
struct CodeRange {
  uint64_t begin = 0, end = 0;
  bool Holds(uint64_t pc) const { return pc >= begin && pc < end; }
};

std::vector<CodeRange> LockCode() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&WaitForSingleObject), &info) || !info.dli_fname) return {};
  std::ifstream in(info.dli_fname, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.size() < sizeof(Elf64_Ehdr)) return {};
  const auto* elf = reinterpret_cast<const Elf64_Ehdr*>(file.data());
  if (elf->e_shoff + uint64_t(elf->e_shnum) * sizeof(Elf64_Shdr) > file.size()) return {};
  const auto* sections = reinterpret_cast<const Elf64_Shdr*>(file.data() + elf->e_shoff);
  std::vector<CodeRange> ranges;
  for (int s = 0; s < elf->e_shnum; ++s) {
    if (sections[s].sh_type != SHT_SYMTAB || sections[s].sh_link >= elf->e_shnum) continue;
    const Elf64_Shdr& names = sections[sections[s].sh_link];
    if (sections[s].sh_offset + sections[s].sh_size > file.size() ||
        names.sh_offset + names.sh_size > file.size())
      return {};
    const auto* symbols = reinterpret_cast<const Elf64_Sym*>(file.data() + sections[s].sh_offset);
    for (size_t i = 0; i < sections[s].sh_size / sizeof(Elf64_Sym); ++i) {
      const Elf64_Sym& sym = symbols[i];
      if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || !sym.st_value || sym.st_name >= names.sh_size) continue;
      const std::string name(file.data() + names.sh_offset + sym.st_name);
      if (name.rfind("_ZN4plat", 0) != 0 || (name.find("TakeSharedLock") == std::string::npos &&
                                             name.find("ReleaseSharedLock") == std::string::npos))
        continue;
      const uint64_t base = elf->e_type == ET_DYN ? reinterpret_cast<uint64_t>(info.dli_fbase) : 0;
      ranges.push_back({base + sym.st_value, base + sym.st_value + sym.st_size});
    }
  }
  return ranges;
}

// Where an uninterrupted cycle goes: pc[n] is the next instruction after n
// steps.
std::vector<uint64_t> TraceCycle(HANDLE m) {
  std::vector<uint64_t> pc;
  pid_t pid = ForkChild(m);
  if (pid < 0) return pc;
  if (!RunToOwnStop(pid, true)) {
    KillAndReap(pid);
    return pc;
  }
  pc.push_back(InstructionAt(pid));
  while (Resume(pid, true)) pc.push_back(InstructionAt(pid));
  ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) pc.clear();
  return pc;
}

// Brings a forked child to the point after n steps of its cycle, by a
// breakpoint at pc[n] hit as often as the trace arrives there. The lock code
// runs the same way in every child, so a point in it must be reached
// exactly; code outside it (the handle lookup, the clock) need not, and any
// point there will do. False when the child went elsewhere.
bool BringTo(pid_t pid, const std::vector<uint64_t>& pc, size_t n, bool exact) {
  if (!RunToOwnStop(pid, true)) return false;
  const bool reached = n == 0 || RunToArrival(pid, pc[n], Arrivals(pc, n));
  return !exact || (reached && InstructionAt(pid) == pc[n]);
}

// Every step that starts an instruction of the lock code, or the first one
// after it (in a callee or back in the caller), and every kStride-th step
// elsewhere.
constexpr size_t kStride = 1024;

struct KillPoint {
  size_t steps;
  bool inLock;
};

std::vector<KillPoint> KillPoints(const std::vector<uint64_t>& pc, const std::vector<CodeRange>& code,
                                  size_t* inCode) {
  auto inLock = [&](uint64_t p) {
    for (const CodeRange& r : code)
      if (r.Holds(p)) return true;
    return false;
  };
  std::vector<KillPoint> points;
  *inCode = 0;
  for (size_t i = 0; i < pc.size(); ++i) {
    const bool in = inLock(pc[i]);
    const bool justLeft = i > 0 && !in && inLock(pc[i - 1]);
    if (in || justLeft || i % kStride == 0 || i + 1 == pc.size()) points.push_back({i, in});
    *inCode += in;
  }
  return points;
}

#endif

TEST(KernelSharedMutexDeathTest, HolderKilledAtEveryInstructionOfTakeAndReleaseNeverLeavesItStuck) {
#if !defined(__x86_64__)
  GTEST_SKIP()
      << "single-stepping a child needs ptrace and x86-64 registers, which the 32-bit tree's emulator lacks";
#else
  HANDLE m = CreateMutexA(nullptr, FALSE, kName);
  ASSERT_NE(m, nullptr);
  const std::vector<CodeRange> code = LockCode();
  if (code.empty()) {
    CloseHandle(m);
    GTEST_SKIP() << "the platform's file has no symbols for the lock code";
  }
  const std::vector<uint64_t> pc = TraceCycle(m);
  if (pc.size() < 2) {
    CloseHandle(m);
    GTEST_SKIP() << "this system cannot single-step a child through its cycle";
  }
  size_t inCode = 0;
  const std::vector<KillPoint> points = KillPoints(pc, code, &inCode);

  const auto start = std::chrono::steady_clock::now();
  int abandoned = 0;
  pid_t next = ForkChild(m);
  for (const KillPoint& point : points) {
    const size_t n = point.steps;
    const pid_t pid = next;
    ASSERT_GT(pid, 0) << "no child for " << n << " instructions";
    const bool there = BringTo(pid, pc, n, point.inLock);
    const uint64_t killedAt = InstructionAt(pid);
    Dl_info where{};
    const bool known = ::dladdr(reinterpret_cast<void*>(killedAt), &where) && where.dli_fname;
    ::kill(pid, SIGKILL);
    next = ForkChild(m);
    ::waitpid(pid, nullptr, 0);
    if (!there) {
      if (next > 0) KillAndReap(next);
      FAIL() << "the child did not stop after " << n << " instructions where the trace had it";
    }
    const DWORD r = WaitForSingleObject(m, 2000);
    if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED && next > 0) KillAndReap(next);
    ASSERT_TRUE(r == WAIT_OBJECT_0 || r == WAIT_ABANDONED)
        << "killed after " << n << " of " << pc.size() - 1 << " instructions, before "
        << (known ? where.dli_fname : "?") << "+0x" << std::hex
        << killedAt - (known ? reinterpret_cast<uint64_t>(where.dli_fbase) : 0) << ", the next wait got "
        << std::dec << r;
    abandoned += r == WAIT_ABANDONED;
    EXPECT_TRUE(ReleaseMutex(m)) << n;
    EXPECT_FALSE(ReleaseMutex(m)) << n << ": taken once";
  }
  if (next > 0) KillAndReap(next);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "%zu kill points of %zu instructions (every one of the %zu in the lock code); %d abandoned; %.1f s\n",
      points.size(), pc.size(), inCode, abandoned, seconds);
  EXPECT_GT(abandoned, 0) << "no kill fell while the child held the mutex";
  EXPECT_TRUE(CloseHandle(m));
#endif
}

}  // namespace
