// The status-monitor program in a process of its own finds the port's
// block and mutex by their names, and what it writes is what the monitor
// reads; a status monitor that dies holding the mutex does not block it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "monitor/shared_block.h"
#include "monitor_test_support.h"

namespace {

using montest::BlockReader;
using montest::MonitorTest;

class StatusMonitorBlockTest : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::create_directories(root_.Host(u"C:\\Status"));
    std::filesystem::copy_file(STATUSMON_PROGRAM, root_.Host(u"C:\\Status\\statusmon.exe"));
  }
  // Runs the program with a script to its end; its exit code.
  DWORD Run(const std::string& script) {
    std::ofstream(root_.Host(u"C:\\Status\\statusmon.txt")) << script;
    char line[] = " EXEC2LM Kalto-C Color 1";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA("C:\\Status\\statusmon.exe", line, nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                        nullptr, "C:\\Status", &si, &pi))
      return DWORD(-1);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = DWORD(-1);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return code;
  }
};

TEST_F(StatusMonitorBlockTest, WhatTheStatusMonitorWritesTheMonitorReads) {
  PortContext* port = Open(u"USB001");
  ASSERT_NE(port, nullptr);
  ASSERT_NE(port->pShared, nullptr);
  port->dwMainCode = 10001;
  EXPECT_EQ(Run("mode PerDoc\nkeep 1\nready\n"), 0u);
  const BYTE* block = reinterpret_cast<const BYTE*>(port->pShared);
  EXPECT_STREQ(reinterpret_cast<const char*>(block + montest::kOffWarningMode), "PerDoc");
  EXPECT_EQ(montest::Word(block, 3504), 1u);
  // The kept status is the block's: main code 0 there.
  ResetSharedDocument(port, "Doc");
  EXPECT_EQ(port->dwMainCode, 0u);
  EXPECT_TRUE(ClosePort(port));
}

TEST_F(StatusMonitorBlockTest, AMutexLeftByADeadStatusMonitorIsTaken) {
  PortContext* port = Open(u"USB001");
  ASSERT_NE(port, nullptr);
  BlockReader block("Global\\DUMARO_MON_SHEARD_INF_USB001");
  ASSERT_TRUE(block.ok());
  EXPECT_EQ(block[montest::kOffPortOpen], 1u);
  EXPECT_EQ(Run("hold\ndie\n"), 9u);
  SetSharedJobActive(port, TRUE);
  EXPECT_EQ(block[montest::kOffJobActive], 1u);
  EXPECT_EQ(port->dwSharedPending.load(), 0u);
  EXPECT_TRUE(ClosePort(port));
  EXPECT_EQ(block[montest::kOffPortOpen], 0u);
}

TEST_F(StatusMonitorBlockTest, WithoutTheMonitorsBlockTheStatusMonitorFindsNothing) {
  EXPECT_EQ(Run("ready\n"), 3u);
}

}  // namespace
