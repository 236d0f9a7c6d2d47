// The main job through the language monitor: a page printed by the page
// player goes from the spooler through PGMON075 and the port monitor
// stand-in to the simulated printer, which receives exactly the bytes the
// driver wrote; the monitor publishes the printer's status meanwhile.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driverdata/devmode.h"
#include "jobreader/job_reader.h"
#include "monitor_test_support.h"
#include "page_player/page_player.h"
#include "platform/internal/host.h"
#include "platform/windows.h"
#include "platform_testing/driver_fixture.h"
#include "portmon/portmon.h"
#include "print_setup/print_setup.h"
#include "simprinter/sim_printer.h"

namespace {

namespace fs = std::filesystem;

// Sends one page through the whole printing chain and compares what the simulated printer received
// with the spool file the driver wrote. The fixture first prepares the capability file, then
// installs both monitors, adds the port and gets hold of the printer object behind it, and last
// hosts the driver's data. Teardown goes the other way, since the monitors must be shut down while
// the port monitor's DLL is still loaded. The test also checks that the status dialogue ran beside
// the job without leaving a trace in its bytes.
constexpr LPCWSTR kModel = u"Kalto-C Color 1";
constexpr LPCWSTR kPortMonitor = u"Sim Port";
constexpr LPCWSTR kLanguageMonitor = u"Kalto-C Language Monitor";

void InstallMonitor(LPCWSTR name, const char* dll) {
  std::string error;
  ASSERT_TRUE(print_setup::InstallMonitor(name, plat_testing::BuiltBinDir(), dll, &error)) << error;
}

class MainJobTest : public plat_testing::DriverTest {
 protected:
  // Ties the language monitor to the driver, so that the printer's jobs pass through it on their
  // way to the port.
  plat_testing::DriverInstallOptions InstallOptions() const override {
    plat_testing::DriverInstallOptions o;
    o.driverName = kModel;
    o.monitorName = kLanguageMonitor;
    return o;
  }
  void SetUp() override {
    DriverTest::SetUp();
    if (HasFatalFailure()) return;
    // Comes before the monitors and the port exist, so the setting is in the file before a port
    // can be opened.
    AskForStatus();
    InstallMonitor(kPortMonitor, "SIMPMON.DLL");
    InstallMonitor(kLanguageMonitor, "PGMON075.DLL");
    // The port names its monitor, which therefore has to be installed already.
    ASSERT_TRUE(PlatSpoolerAddPort(kPortName, kPortMonitor));
    pm_ = LoadLibraryW(u"SIMPMON.DLL");
    ASSERT_NE(pm_, nullptr);
    // The DLL's export gives the test the printer object of this port, through which it sets the
    // device ID and later reads documents and commands.
    printer_ = reinterpret_cast<PFN_PortMonPrinter>(GetProcAddress(pm_, "PortMonPrinter"))(kPortName);
    ASSERT_NE(printer_, nullptr);
    printer_->SetDeviceId("MFG:Acme;CMD:PJL,KALTOC;MDL:Color 1;");
    // The spool file has to outlast the printing, because the test compares the received bytes
    // with it.
    KeepPrintedJobs();
    ui_ = LoadLibraryW((installed_.driverFolder + u"\\VRDX_UI.DLL").c_str());
    ASSERT_NE(ui_, nullptr);
    InitializeCriticalSection(&lock_);
    print_setup::HostDriverData(ui_, &lock_);
    ASSERT_TRUE(print_setup::LoadModel(kModel, TRUE));
    ASSERT_TRUE(plat::MapPath(u"C:\\pages", pages_));
    fs::create_directories(pages_);
  }
  void TearDown() override {
    // ui_ guards the critical section too: SetUp initialises the section right after the DLL has
    // loaded, and returns before that if it hasn't.
    if (ui_) {
      print_setup::UnhostDriverData();
      DeleteCriticalSection(&lock_);
      FreeLibrary(ui_);
    }
    // Has to precede the reset and FreeLibrary below: the spooler's monitors may still call into
    // the port monitor while they shut down.
    PlatSpoolerShutdownMonitors();
    if (pm_) {
      reinterpret_cast<PFN_PortMonReset>(GetProcAddress(pm_, "PortMonReset"))();
      FreeLibrary(pm_);
    }
    DriverTest::TearDown();
  }
  // The model asks for status: added to the installed capability file.
  void AskForStatus() {
    const std::string path = root_.Host(installed_.driverFolder) + "/zbtest.cap";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string cap = text.str();
    const size_t at = cap.find("[KC1]");
    ASSERT_NE(at, std::string::npos);
    // Inserts behind the line end of the section's heading, so "[KC1]" is followed directly by
    // "StatusRequest=1" and the key belongs to that section.
    cap.insert(cap.find('\n', at) + 1, "StatusRequest=1\r\n");
    // Binary mode keeps the \r\n line ends as they are. The temporary stream closes at the end of
    // the statement, which puts the text on disk.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << cap;
  }
  void KeepPrintedJobs() { ASSERT_TRUE(print_setup::KeepPrintedJobs(kPrinterName)); }

  HMODULE pm_ = nullptr, ui_ = nullptr;
  simprinter::Printer* printer_ = nullptr;
  CRITICAL_SECTION lock_;
  std::string pages_;
};

TEST_F(MainJobTest, PrinterReceivesExactlyTheDriversJob) {
  const std::string page = pages_ + "/page.json";
  std::ofstream(page) << "{\"page\": {\"width_pt\": 595.276, \"height_pt\": 841.89}, \"ops\": ["
                         "{\"op\": \"fill_rect\", \"x\": 72, \"y\": 600, \"w\": 200, \"h\": 100, "
                         "\"rgb\": [0.9, 0.2, 0.1]},"
                         "{\"op\": \"text\", \"x\": 72, \"y\": 500, \"size\": 24, \"font\": \"DejaVu Sans\", "
                         "\"text\": \"Through the monitor\", \"rgb\": [0, 0, 0]}]}";
  DriverDevmode dm{};
  ASSERT_TRUE(print_setup::BandingDevmode(kModel, kPrinterName, &dm));
  dm.UDIgnoreDCS = 1;
  std::string error;
  ASSERT_TRUE(page_player::PrintPages(kPrinterName, {page}, u"main job", &error, &dm.dm)) << error;

  // What the driver wrote: the kept job's spool file.
  DWORD next = 1, job = 0;
  std::u16string spool;
  ASSERT_TRUE(print_setup::NewestJob(kPrinterName, &next, &job, &spool));
  std::string host;
  ASSERT_TRUE(plat::MapPath(spool, host));
  std::vector<uint8_t> written;
  ASSERT_TRUE(jobreader::ReadFileBytes(host, written, error)) << error;
  ASSERT_FALSE(written.empty());

  const auto documents = printer_->Documents();
  ASSERT_EQ(documents.size(), 1u);
  // The sizes are compared apart, so a lost or added byte shows as two numbers; the next check
  // says merely whether the contents agree.
  EXPECT_EQ(documents[0].size(), written.size());
  EXPECT_TRUE(documents[0] == written);
  jobreader::Job read;
  EXPECT_TRUE(jobreader::ReadJob(documents[0].data(), documents[0].size(), read, error)) << error;
  EXPECT_EQ(read.pages.size(), 1u);

  // The monitor asked for status and published the printer's answer.
  const auto commands = printer_->Commands();
  // This command turns on the printer's unasked device status. It is looked for among the
  // commands, and since the document equals the spool file, it can't have slipped into the job.
  EXPECT_NE(std::find(commands.begin(), commands.end(), "@PJL USTATUS DEVICE=ON"), commands.end());
  montest::BlockReader block("Global\\DUMARO_MON_SHEARD_INF_USB001");
  // Must hold before the block is indexed, because operator[] reads through the view without a
  // check.
  ASSERT_TRUE(block.ok());
  // The ready code, published by the monitor while the job ran; the active word below must be back
  // at 0 once the document has ended.
  EXPECT_EQ(block[montest::kOffMainCode], 10001u);
  EXPECT_EQ(block[montest::kOffJobActive], 0u);
}

}  // namespace
