// Processes started through CreateProcess: real programs of the machine,
// waited on, ended and reaped.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/internal/process_hooks.h"
#include "platform/windows.h"
#include "platform_testing/install.h"
#include "platform_testing/root.h"

namespace {

// Starts a real child program through CreateProcessA and follows it by waiting, reading exit codes
// and terminating it; a separate test checks how a command line splits into arguments. Setup
// copies the child into C:\Tools under the test root and clears the launch record, so a test reads
// back only its own launches.
class KernelProcessTest : public plat_testing::PlatformTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_.Host(u"C:\\Tools"));
    std::filesystem::copy_file(std::string(PLAT_TEST_MODULE_DIR) + "/plat_shared_child",
                               root_.Host(u"C:\\Tools\\child.exe"));
    plat::ClearProcessLaunches();
  }
};

TEST(KernelCommandLineTest, SplitsByTheWindowsRules) {
  struct Case {
    const char16_t* line;
    std::vector<std::u16string> args;
  };
  // Backslashes escape only right before a quote: a pair there gives one backslash and the quote
  // still closes, a single one gives a literal quote. An empty quoted pair is an argument, while a
  // blank line has none.
  const Case cases[] = {
      {u"a b  c", {u"a", u"b", u"c"}},
      {u"\"C:\\Program Files\\x.exe\" -s", {u"C:\\Program Files\\x.exe", u"-s"}},
      {u"a\\\\b \"c d\"e", {u"a\\\\b", u"c de"}},
      {u"x \\\"q\\\" y", {u"x", u"\"q\"", u"y"}},
      {u"x \"a\\\\\" y", {u"x", u"a\\", u"y"}},
      {u"x \"\"", {u"x", u""}},
      {u"  ", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plat::SplitCommandLine(c.line), c.args) << plat_testing::Narrow(c.line);
}

TEST_F(KernelProcessTest, ExitCodeAndRecordedLaunch) {
  // A writable array, as CreateProcessA takes a non-const command line. With no application name
  // given, the program comes from the quoted first argument.
  char line[] = "\"C:\\Tools\\child.exe\" bogus \"two words\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  char desktop[] = "winsta0\\default";
  si.lpDesktop = desktop;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, "C:\\Tools",
                             &si, &pi));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30000), DWORD(WAIT_OBJECT_0));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 2u) << "the child's answer to an unknown command";
  auto launches = plat::ProcessLaunches();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].argv, (std::vector<std::string>{"C:\\Tools\\child.exe", "bogus", "two words"}));
  EXPECT_EQ(launches[0].workingDir, root_.Host(u"C:\\Tools"));
  EXPECT_EQ(launches[0].flags, DWORD(CREATE_NO_WINDOW));
  EXPECT_EQ(launches[0].desktop, u"winsta0\\default");
  CloseHandle(pi.hProcess);
}

TEST_F(KernelProcessTest, TerminatedHolderAbandonsItsMutex) {
  HANDLE m = CreateMutexA(nullptr, FALSE, "VRDX_T_PROC_MUTEX");
  char line[] = "C:\\Tools\\child.exe mutex VRDX_T_PROC_MUTEX forever";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  // The child takes the mutex and holds it.
  DWORD r = WAIT_OBJECT_0;
  // Getting the mutex means the child does not hold it yet, so it is released and tried again
  // after 5 ms. WAIT_TIMEOUT means another owner has it and ends the loop; 3000 rounds bound the
  // wait.
  for (int i = 0; i < 3000 && (r = WaitForSingleObject(m, 0)) == WAIT_OBJECT_0; ++i) {
    ReleaseMutex(m);
    Sleep(5);
  }
  ASSERT_EQ(r, DWORD(WAIT_TIMEOUT));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, DWORD(STILL_ACTIVE));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), DWORD(WAIT_TIMEOUT));
  EXPECT_TRUE(TerminateProcess(pi.hProcess, 9));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30000), DWORD(WAIT_OBJECT_0));
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 9u);
  // The child died as owner. An abandoned wait still grants ownership, so the release below is
  // needed.
  EXPECT_EQ(WaitForSingleObject(m, 5000), DWORD(WAIT_ABANDONED));
  ReleaseMutex(m);
  CloseHandle(pi.hProcess);
  CloseHandle(m);
}

TEST_F(KernelProcessTest, MissingProgramFails) {
  char line[] = "C:\\Tools\\none.exe";
  STARTUPINFOA si{};
  PROCESS_INFORMATION pi{};
  EXPECT_FALSE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

}  // namespace
