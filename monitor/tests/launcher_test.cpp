// The status-monitor program started by the first write of a document, in
// a process of its own, as the user logged on at the console; and the
// life warning answered by that program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "job_path_fixture.h"
#include "monitor/shared_block.h"
#include "platform/internal/process_hooks.h"
#include "platform/internal/spooler_jobs.h"
#include "platform/security.h"

namespace {

// Checks what happens around a document's first write, when the monitor starts a separate status
// program for the user at the console. The setup installs that program, points the capability file
// and the registry at it and names a console user; each test then writes a script for it before
// the first write. The tests compare the recorded launches, the shared block the program writes
// its mode and answer into, and whether the write goes through. Tests whose script sleeps for a
// long time end the program themselves.
class LauncherTest : public montest::JobPathTest {
 protected:
  void SetUp() override {
    JobPathTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so it has to be asked
    // about here.
    if (HasFatalFailure()) return;
    // Replaces the base fixture's file. StatusMonitorPath names the registry key and PrinterCode
    // the value under it, so "KC1" leads to the program's path stored below.
    Capability(
        "StatusRequest=1\r\nStatusMonitorSupportCode=KC\r\nStatusMonitorPath="
        "SOFTWARE\\Corvane\\StatusMonitor\r\n"
        "PrinterCode=KC1\r\n");
    std::filesystem::create_directories(root_.Host(u"C:\\Status"));
    std::filesystem::copy_file(STATUSMON_PROGRAM, root_.Host(u"C:\\Status\\statusmon.exe"));
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Corvane\\StatusMonitor", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    const char16_t path[] = u"C:\\Status\\statusmon.exe";
    // The size covers the terminating NUL, which a REG_SZ value is expected to include.
    RegSetValueExW(k, u"KC1", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof path);
    RegCloseKey(k);
    PlatSecurityDeclareModules();
    PlatSecuritySetConsoleSession(1, u"alice");
    // The launch list outlives a single test, and the tests count its entries.
    plat::ClearProcessLaunches();
    // The program's start is waited for in machine time: real time here.
    plat::SetClockScale(1);
  }
  void TearDown() override {
    // The port closes first, while the console session set up above is still in place.
    JobPathTest::TearDown();
    PlatSecurityResetHooks();
  }
  void Script(const std::string& text) { std::ofstream(root_.Host(u"C:\\Status\\statusmon.txt")) << text; }
};

TEST_F(LauncherTest, FirstWriteStartsOneStatusMonitorAsTheConsoleUser) {
  Script("mode PerDoc\nsleep 600000\n");
  OpenOver(u"USB001");
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(WriteAll("DATA"));
  const auto launches = plat::ProcessLaunches();
  ASSERT_EQ(launches.size(), 1u);
  const plat::ProcessLaunch& l = launches[0];
  EXPECT_EQ(l.program, root_.Host(u"C:\\Status\\statusmon.exe"));
  std::string args;
  // Joined with spaces, so the check holds however the printer's name is divided into arguments.
  for (const std::string& a : l.argv) args += " " + a;
  EXPECT_EQ(args, " EXEC2LM Kalto-C Color 1");
  EXPECT_EQ(l.flags & CREATE_NEW_CONSOLE, DWORD(CREATE_NEW_CONSOLE));
  EXPECT_EQ(l.desktop, u"WinSta0\\Default");
  EXPECT_EQ(l.tokenUser, u"alice");
  EXPECT_EQ(l.tokenSession, 1u);
  EXPECT_EQ(std::filesystem::path(l.workingDir), std::filesystem::path(root_.Host(u"C:\\Status")));
  // The program put its mode into the block before the write went on.
  EXPECT_STREQ(port_->pShared->szWarningMode, "PerDoc");
  ASSERT_TRUE(EndDocPort(port_));

  // It still runs in the session: the next document starts none.
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(WriteAll("DATA"));
  EXPECT_EQ(plat::ProcessLaunches().size(), 1u);
  ASSERT_TRUE(EndDocPort(port_));
  // The script sleeps for ten minutes, so the program would outlive the test.
  TerminateProcess(port_->piStatusMonitor.hProcess, 0);
}

TEST_F(LauncherTest, NoConsoleUserNoStatusMonitorAndTheJobPrints) {
  // 0xFFFFFFFF is the Windows value for no session at the console, so there is nobody to run the
  // program as. The write must go on all the same.
  PlatSecuritySetConsoleSession(0xFFFFFFFF, nullptr);
  Script("mode PerDoc\n");
  OpenOver(u"USB001");
  ASSERT_TRUE(StartDoc());
  const std::string job = "\x1B%-12345X@PJL JOB\r\nDATA\x1B%-12345X";
  ASSERT_TRUE(WriteAll(job));
  EXPECT_TRUE(plat::ProcessLaunches().empty());
  ASSERT_TRUE(EndDocPort(port_));
  const auto documents = printer_->Documents();
  ASSERT_FALSE(documents.empty());
  EXPECT_EQ(std::string(documents.back().begin(), documents.back().end()), job);
}

TEST_F(LauncherTest, StatusMonitorAnsweringTwoCancelsTheJob) {
  Script("mode PerDoc\nanswer 2 60000\nsleep 600000\n");
  HANDLE h = nullptr;
  std::u16string printer = kPrinterName, doc = u"Life";
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  ASSERT_TRUE(OpenPrinterW(printer.data(), &h, &use));
  DOC_INFO_1W info{doc.data(), nullptr, nullptr};
  // A real spooler job is needed here: its ID goes to StartDoc, and the cancel request is later
  // looked up under it.
  const DWORD job = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&info));
  ASSERT_NE(job, 0u);

  OpenOver(u"USB001");
  simprinter::Status life;
  life.main = 10071;
  life.display = "Replace Drum";
  // Set after OpenOver, which provides printer_, and before the document starts, so the first
  // write already finds the life warning.
  printer_->SetStatus(life);
  ASSERT_TRUE(StartDoc(job));
  SetLastError(0);
  // The write asks the program and gets answer 2. It fails, the job is cancelled, and "DATA" never
  // reaches the port.
  EXPECT_FALSE(Write("DATA"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_IO_DEVICE));
  DWORD controls[8], n = 0;
  ASSERT_TRUE(PlatSpoolerGetJobControls(h, job, controls, 8, &n));
  ASSERT_GE(n, 1u);
  EXPECT_EQ(controls[0], DWORD(JOB_CONTROL_CANCEL));
  EXPECT_EQ(port_->pShared->dwWarningAnswer, 2u);
  ASSERT_TRUE(EndDocPort(port_));
  const auto bytes = PortBytes();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("DATA"), std::string::npos);
  TerminateProcess(port_->piStatusMonitor.hProcess, 0);
  AbortPrinter(h);
  ClosePrinter(h);
}

TEST_F(LauncherTest, AlarmRefusesTheFirstWriteWithoutAsking) {
  Script("mode PerDoc\nsleep 600000\n");
  OpenOver(u"USB001");
  printer_->SetState(simprinter::State::Jam);
  ASSERT_TRUE(StartDoc());
  SetLastError(0);
  EXPECT_FALSE(Write("DATA"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_IO_DEVICE));
  // Both words staying 0 shows that a jam is refused outright, without the question a life warning
  // leads to; the script holds no answer for one.
  EXPECT_EQ(port_->pShared->dwWarningRequest, 0u);
  EXPECT_EQ(port_->pShared->dwWarningShown, 0u);
  ASSERT_TRUE(EndDocPort(port_));
  TerminateProcess(port_->piStatusMonitor.hProcess, 0);
}

}  // namespace
