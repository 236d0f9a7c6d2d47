// The status-monitor stand-in as the language monitor's launcher starts it:
// it finds the port's shared block and mutex by the printer's name and
// follows its script; a script it cannot read is refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/process.h"
#include "platform/windows.h"
#include "platform_testing/driver_fixture.h"
#include "status_script.h"

namespace fs = std::filesystem;

namespace {

// The comment and the blank line give no steps, which leaves five, with "answer" at index 2. The
// "\r" after PerDoc must not end up in the text.
TEST(StatusScriptTest, StepsAndTheirMistakes) {
  std::vector<statusmon::Step> steps;
  size_t bad = 0;
  ASSERT_TRUE(statusmon::ParseScript("# warning program\nmode PerDoc\r\nbusy 1\n\nanswer 2 500\nhold\ndie\n",
                                     &steps, &bad));
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps[0].text, "PerDoc");
  EXPECT_EQ(steps[2].verb, "answer");
  EXPECT_EQ(steps[2].a, 2u);
  EXPECT_EQ(steps[2].b, 500u);
  // Each script fails on the line given beside it. "ThisIsFarTooLong" has 16 characters, the
  // shortest length that is refused.
  struct {
    const char* script;
    size_t line;
  } wrong[] = {{"busy\n", 1},   {"mode\n", 1},     {"ready\nbusy x\n", 2},
               {"jump 3\n", 1}, {"hold now\n", 1}, {"mode ThisIsFarTooLong\n", 1}};
  for (const auto& w : wrong) {
    SCOPED_TRACE(w.script);
    EXPECT_FALSE(statusmon::ParseScript(w.script, &steps, &bad));
    EXPECT_EQ(bad, w.line);
  }
}

// A printer on "USB001" and the port's block and mutex as the language
// monitor makes them.
class StatusMonitorTest : public plat_testing::DriverTest {
 protected:
  // Builds a throwaway source folder whose files contain just their own names. src_ is mutable
  // because this const override fills it in for TearDown to remove.
  plat_testing::DriverInstallOptions InstallOptions() const override {
    char pattern[] = "/tmp/vrdx-smon-src-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    src_ = made ? made : "";
    fs::create_directories(src_ + "/bin");
    fs::create_directories(src_ + "/testdata/models");
    for (const char* f : {"bin/VRDX_UI.DLL", "bin/VRDX_UM.DLL", "testdata/VRDX.DAT"})
      std::ofstream(src_ + "/" + f) << f;
    plat_testing::DriverInstallOptions o;
    o.binDir = src_ + "/bin";
    o.testdataDir = src_ + "/testdata";
    return o;
  }
  void SetUp() override {
    DriverTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the setup would carry on here.
    if (HasFatalFailure()) return;
    fs::create_directories(root_.Host(u"C:\\Status"));
    fs::copy_file(STATUSMON_PROGRAM, root_.Host(u"C:\\Status\\statusmon.exe"));
    mutex_ = CreateMutexA(nullptr, FALSE, "QXLMDUMAROMUTEX_USB001");
    mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4596,
                                  "Global\\DUMARO_MON_SHEARD_INF_USB001");
    ASSERT_NE(mutex_, nullptr);
    ASSERT_NE(mapping_, nullptr);
    block_ = static_cast<BYTE*>(MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, 4596));
    ASSERT_NE(block_, nullptr);
    // The program refuses a block whose first DWORD is not 4596.
    Put(0, 4596);
  }
  // Every handle is tested first, since a failed SetUp or a test that closed its own may leave
  // some of them null.
  void TearDown() override {
    if (block_) UnmapViewOfFile(block_);
    if (mapping_) CloseHandle(mapping_);
    if (mutex_) CloseHandle(mutex_);
    if (!src_.empty()) fs::remove_all(src_);
  }

  // Takes the mutex as the program does, so it waits while a running script holds it.
  DWORD Get(size_t offset) {
    WaitForSingleObject(mutex_, INFINITE);
    DWORD v;
    std::memcpy(&v, block_ + offset, 4);
    ReleaseMutex(mutex_);
    return v;
  }
  void Put(size_t offset, DWORD v) {
    WaitForSingleObject(mutex_, INFINITE);
    std::memcpy(block_ + offset, &v, 4);
    ReleaseMutex(mutex_);
  }

  // Starts the program with a script, as the launcher starts it.
  PROCESS_INFORMATION Start(const std::string& script) {
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the program starts.
    std::ofstream(root_.Host(u"C:\\Status\\statusmon.txt")) << script;
    // A writable array, because CreateProcessA takes a non-const command line.
    char line[] = " EXEC2LM Kalto-C Color 1";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    EXPECT_TRUE(CreateProcessA("C:\\Status\\statusmon.exe", line, nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                               nullptr, "C:\\Status", &si, &pi));
    return pi;
  }
  DWORD Finish(PROCESS_INFORMATION pi) {
    // The limit makes a stuck program fail the test instead of hanging it.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    return code;
  }

  mutable std::string src_;
  HANDLE mutex_ = nullptr, mapping_ = nullptr;
  BYTE* block_ = nullptr;
};

// The 300 ms sleep keeps busy at 1 long enough for a poll every 5 ms to see it. The poll gives up
// after 10 seconds, and the check after it then fails.
TEST_F(StatusMonitorTest, WritesTheWarningModeAndHoldsBusyAsScripted) {
  PROCESS_INFORMATION pi = Start("mode PerDay\nready\nbusy 1\nsleep 300\nbusy 0\n");
  // Busy while it sleeps, then free.
  DWORD start = GetTickCount();
  while (Get(160) != 1 && GetTickCount() - start < 10000) Sleep(5);
  EXPECT_EQ(Get(160), 1u);
  EXPECT_EQ(Finish(pi), 0u);
  EXPECT_EQ(Get(160), 0u);
  // Read without the mutex, as the program has already ended.
  EXPECT_STREQ(reinterpret_cast<char*>(block_ + 4), "PerDay");
  EXPECT_EQ(Get(3504), 1u);
}

TEST_F(StatusMonitorTest, AnswersALifeWarning) {
  // A value the script does not use, so the 2 read at the end must have come from the program.
  Put(3564, 7);
  PROCESS_INFORMATION pi = Start("answer 2 10000\n");
  // Set after the start, but the order does not matter: the program polls for up to 10 seconds and
  // also accepts a request that is already there.
  Put(3556, 1);
  EXPECT_EQ(Finish(pi), 0u);
  EXPECT_EQ(Get(3556), 0u);  // request cleared
  EXPECT_EQ(Get(3560), 1u);  // shown
  EXPECT_EQ(Get(3564), 2u);  // cancel the job
}

TEST_F(StatusMonitorTest, NoRequestWithinItsWaitEndsWithFour) {
  // Nobody sets the request field, so the 100 ms run out.
  EXPECT_EQ(Finish(Start("answer 1 100\n")), 4u);
}

TEST_F(StatusMonitorTest, DyingWhileHoldingTheMutexAbandonsIt) {
  EXPECT_EQ(Finish(Start("hold\ndie\n")), 9u);
  // An abandoned wait still hands over ownership, hence the release that follows.
  EXPECT_EQ(WaitForSingleObject(mutex_, 5000), WAIT_ABANDONED);
  ReleaseMutex(mutex_);
}

TEST_F(StatusMonitorTest, RefusesABadScriptAndAMissingBlock) {
  // The block is still there, so 2 shows that the script is judged before the block is opened.
  EXPECT_EQ(Finish(Start("launch\n")), 2u);
  // Both the view and the handle have to go before the name disappears. Setting them to null keeps
  // TearDown from closing them again. The mutex stays, so the missing block alone leads to 3.
  UnmapViewOfFile(block_);
  block_ = nullptr;
  CloseHandle(mapping_);
  mapping_ = nullptr;
  EXPECT_EQ(Finish(Start("ready\n")), 3u);
}

}  // namespace
