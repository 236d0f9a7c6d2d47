// The spooler calls a language monitor and a loader make in the process
// code page: printer level 5, the driver at level 2, documents at levels 1
// to 3, a deleting job, the printer status and job controls they record,
// and monitor installation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/internal/loader_hooks.h"
#include "platform/windows.h"
#include "platform_testing/driver_fixture.h"

namespace fs = std::filesystem;

namespace {

// Exercises the ANSI spooler calls on one installed printer and checks them against the wide
// calls, the job data and the spooler's logs. InstallOptions builds a temporary source folder that
// the base fixture installs the driver from, so it has to work before SetUp opens the printer. The
// tests share the open handle h_, and TearDown closes it and removes the folder.
class SpoolerAnsiTest : public plat_testing::DriverTest {
 protected:
  plat_testing::DriverInstallOptions InstallOptions() const override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/vrdx-ansi-src-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    src_ = made ? made : "";
    fs::create_directories(src_ + "/bin");
    fs::create_directories(src_ + "/testdata/models");
    // Placeholders whose content is just their own relative path. The tests here check names and
    // paths, not driver code.
    for (const char* f : {"bin/VRDX_UI.DLL", "bin/VRDX_UM.DLL", "testdata/VRDX.DAT"})
      std::ofstream(src_ + "/" + f) << f;
    plat_testing::DriverInstallOptions o;
    o.binDir = src_ + "/bin";
    o.testdataDir = src_ + "/testdata";
    return o;
  }
  void SetUp() override {
    DriverTest::SetUp();
    // Cleared after the base set-up, so the log counts in the tests cover just their own calls.
    PlatSpoolerClearCallLogs();
    std::string name = "Kalto-C Color 1";
    // Full access, since the tests change printer settings and control jobs through this handle.
    PRINTER_DEFAULTSA d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterA(name.data(), &h_, &d));
  }
  void TearDown() override {
    // The handle is still null when SetUp stopped before or at OpenPrinterA.
    if (h_) ClosePrinter(h_);
    if (!src_.empty()) fs::remove_all(src_);
  }

  // Mutable because InstallOptions is const but has to remember the folder for TearDown.
  mutable std::string src_;
  HANDLE h_ = nullptr;
};

TEST_F(SpoolerAnsiTest, PrinterLevelFiveCarriesTheTimeoutsInSeconds) {
  BYTE buffer[256];
  DWORD needed = 0;
  // The usual size query: no buffer, so the call fails.
  EXPECT_FALSE(GetPrinterA(h_, 5, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_TRUE(GetPrinterA(h_, 5, buffer, sizeof buffer, &needed));
  auto* info = reinterpret_cast<PRINTER_INFO_5A*>(buffer);
  EXPECT_STREQ(info->pPrinterName, "Kalto-C Color 1");
  EXPECT_STREQ(info->pPortName, "USB001");
  EXPECT_EQ(info->DeviceNotSelectedTimeout, 15u);
  EXPECT_EQ(info->TransmissionRetryTimeout, 90u);
  // The structure is edited in place and handed back whole; its string pointers still refer to the
  // data GetPrinterA returned.
  info->TransmissionRetryTimeout = 45;
  ASSERT_TRUE(SetPrinterA(h_, 5, buffer, 0));
  BYTE wide[256];
  // Reading back through the wide call shows that both forms work on the same stored settings.
  ASSERT_TRUE(GetPrinterW(h_, 5, wide, sizeof wide, &needed));
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_5W*>(wide)->TransmissionRetryTimeout, 45u);
  EXPECT_EQ(std::u16string(reinterpret_cast<PRINTER_INFO_5W*>(wide)->pPortName), u"USB001");
}

TEST_F(SpoolerAnsiTest, DriverLevelTwoInTheProcessCodePage) {
  BYTE buffer[2048];
  DWORD needed = 0;
  ASSERT_TRUE(GetPrinterDriverA(h_, nullptr, 2, buffer, sizeof buffer, &needed));
  auto* info = reinterpret_cast<DRIVER_INFO_2A*>(buffer);
  EXPECT_EQ(info->cVersion, 3u);
  EXPECT_STREQ(info->pName, "Kalto-C Color");
  EXPECT_STREQ(info->pDriverPath, "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\VRDX_UM.DLL");
  EXPECT_STREQ(info->pConfigFile, "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\VRDX_UI.DLL");
  // Ten bytes cannot hold even the fixed part of the structure.
  EXPECT_FALSE(GetPrinterDriverA(h_, nullptr, 2, buffer, 10, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(SpoolerAnsiTest, DocumentsAtEachLevelKeepTheirNamesAndModes) {
  struct Case {
    DWORD level;
    DWORD mode;
  } cases[] = {{1, 0}, {2, 0}, {3, DI_CHANNEL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    char doc[] = "Report", type[] = "RAW";
    DOC_INFO_3A three{doc, nullptr, type, c.mode};
    DOC_INFO_2A two{doc, nullptr, type, c.mode, 0};
    // Level 1 consists of the first three members of level 3, so the same variable serves both.
    // Level 2 has its own layout.
    LPBYTE info = c.level == 2 ? reinterpret_cast<LPBYTE>(&two) : reinterpret_cast<LPBYTE>(&three);
    DWORD job = StartDocPrinterA(h_, c.level, info);
    ASSERT_NE(job, 0u);
    BYTE buffer[1024];
    DWORD needed = 0;
    ASSERT_TRUE(GetJobA(h_, job, 1, buffer, sizeof buffer, &needed));
    auto* j = reinterpret_cast<JOB_INFO_1A*>(buffer);
    EXPECT_STREQ(j->pDocument, "Report");
    EXPECT_STREQ(j->pDatatype, "RAW");
    // The document is still open here, which is why the job reads as spooling.
    EXPECT_TRUE(j->Status & JOB_STATUS_SPOOLING);
    // Ends the document so that the next round can start one on the same handle.
    ASSERT_TRUE(EndDocPrinter(h_));
  }
  EXPECT_EQ(StartDocPrinterA(h_, 4, nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));
}

TEST_F(SpoolerAnsiTest, CancelledJobStillSpoolingReadsAsDeletingAndControlsAreLogged) {
  char doc[] = "Cancelled";
  DOC_INFO_1A info{doc, nullptr, nullptr};
  DWORD job = StartDocPrinterA(h_, 1, reinterpret_cast<LPBYTE>(&info));
  ASSERT_NE(job, 0u);
  // Cancelled while its document is open, the job stays readable and is marked as deleting. Writes
  // fail from here on.
  ASSERT_TRUE(SetJobA(h_, job, 0, nullptr, JOB_CONTROL_CANCEL));
  BYTE buffer[1024];
  DWORD needed = 0;
  ASSERT_TRUE(GetJobA(h_, job, 1, buffer, sizeof buffer, &needed));
  EXPECT_TRUE(reinterpret_cast<JOB_INFO_1A*>(buffer)->Status & JOB_STATUS_DELETING);
  DWORD written = 0;
  EXPECT_FALSE(WritePrinter(h_, const_cast<char*>("x"), 1, &written));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINT_CANCELLED));
  EndDocPrinter(h_);
  // With the document ended, the cancelled job no longer accepts changes.
  EXPECT_FALSE(SetJobA(h_, job, 1, buffer, 0));
  DWORD status = PRINTER_STATUS_PAPER_OUT;
  ASSERT_TRUE(SetPrinterA(h_, 0, reinterpret_cast<LPBYTE>(&status), PRINTER_CONTROL_SET_STATUS));
  // Clearing the status is a call of its own and gets its own log entry, so the log below holds
  // two values in call order.
  status = 0;
  ASSERT_TRUE(SetPrinterA(h_, 0, reinterpret_cast<LPBYTE>(&status), PRINTER_CONTROL_SET_STATUS));
  DWORD log[4];
  ASSERT_EQ(PlatSpoolerStatusLog(u"Kalto-C Color 1", log, 4), 2u);
  EXPECT_EQ(log[0], DWORD(PRINTER_STATUS_PAPER_OUT));
  EXPECT_EQ(log[1], 0u);
  DWORD ids[4], commands[4];
  // One entry: the refused SetJobA above carried no control command and adds nothing.
  ASSERT_EQ(PlatSpoolerJobControlLog(u"Kalto-C Color 1", ids, commands, 4), 1u);
  EXPECT_EQ(ids[0], job);
  EXPECT_EQ(commands[0], DWORD(JOB_CONTROL_CANCEL));
}

TEST_F(SpoolerAnsiTest, MonitorsInstallOnceWithTheirDll) {
  std::u16string name = u"Some Monitor", dll = u"SOMEMON.DLL";
  MONITOR_INFO_2W info{name.data(), nullptr, dll.data()};
  ASSERT_TRUE(AddMonitorW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
  // The same name a second time is refused.
  EXPECT_FALSE(AddMonitorW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINT_MONITOR_ALREADY_INSTALLED));
  // The unsupported level is reported, although the name is also taken by now.
  EXPECT_FALSE(AddMonitorW(nullptr, 1, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));
  // A port of a monitor whose DLL is missing: the job waits with an error.
  ASSERT_TRUE(PlatSpoolerAddPort(u"USB001", u"Some Monitor"));
  // USB001 is the port this printer uses, so the job now goes to the new monitor. Starting and
  // ending the document both succeed; the missing DLL shows only in the job's status.
  char doc[] = "Nowhere";
  DOC_INFO_1A di{doc, nullptr, nullptr};
  DWORD job = StartDocPrinterA(h_, 1, reinterpret_cast<LPBYTE>(&di));
  ASSERT_NE(job, 0u);
  ASSERT_TRUE(EndDocPrinter(h_));
  BYTE buffer[1024];
  DWORD needed = 0;
  ASSERT_TRUE(GetJobA(h_, job, 1, buffer, sizeof buffer, &needed));
  EXPECT_TRUE(reinterpret_cast<JOB_INFO_1A*>(buffer)->Status & JOB_STATUS_ERROR);
  PlatSpoolerShutdownMonitors();
}

}  // namespace
