// The spooler loads the language monitor DLL above the port monitor stand-in: a job's
// bytes reach the simulated printer through it, the port's block is there
// while the port is open, and the spooler's shutdown closes the port.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "monitor_test_support.h"
#include "platform/internal/host.h"
#include "portmon/portmon.h"
#include "print_setup/monitor_install.h"

namespace {

// Sends a raw job through the spooler's own calls and reads back what arrived at the port under
// the language monitor. SetUp builds the stack from the bottom: the base fixture, both monitors,
// the port, then a handle to the port monitor DLL for fetching its recorded bytes. TearDown goes
// the other way, shutting the monitors down before that DLL is reset and released.
constexpr LPCWSTR kPortMonitor = u"Sim Port";
constexpr LPCWSTR kLanguageMonitor = u"Kalto-C Language Monitor";

void InstallMonitor(LPCWSTR name, const char* dll) {
  std::string error;
  ASSERT_TRUE(print_setup::InstallMonitor(name, plat_testing::BuiltBinDir(), dll, &error)) << error;
}

class SpoolerPathTest : public plat_testing::DriverTest {
 protected:
  plat_testing::DriverInstallOptions InstallOptions() const override {
    plat_testing::DriverInstallOptions o = stand_.InstallOptionsFor();
    o.monitorName = kLanguageMonitor;
    return o;
  }
  void SetUp() override {
    DriverTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function only, so this check is what
    // keeps the monitors from being installed on a broken setup.
    if (HasFatalFailure()) return;
    InstallMonitor(kPortMonitor, "SIMPMON.DLL");
    InstallMonitor(kLanguageMonitor, MONITOR_DLL);
    ASSERT_TRUE(PlatSpoolerAddPort(kPortName, kPortMonitor));
    pm_ = LoadLibraryW(u"SIMPMON.DLL");
    ASSERT_NE(pm_, nullptr);
  }
  void TearDown() override {
    PlatSpoolerShutdownMonitors();
    // pm_ is still null when SetUp stopped before loading the DLL. The reset runs before
    // FreeLibrary because its code lives in that module.
    if (pm_) {
      reinterpret_cast<PFN_PortMonReset>(GetProcAddress(pm_, "PortMonReset"))();
      FreeLibrary(pm_);
    }
    stand_.Remove();
    DriverTest::TearDown();
  }
  std::vector<BYTE> PortBytes() {
    auto bytes = reinterpret_cast<PFN_PortMonBytes>(GetProcAddress(pm_, "PortMonBytes"));
    // Called twice: with no buffer it returns the byte count that sizes the vector, then it fills
    // the vector.
    std::vector<BYTE> out(bytes(kPortName, nullptr, 0));
    bytes(kPortName, out.data(), DWORD(out.size()));
    return out;
  }

  // Mutable because InstallOptions is const yet calls into this object for its options.
  mutable montest::StandInDriverFiles stand_;
  HMODULE pm_ = nullptr;
};

TEST_F(SpoolerPathTest, AJobPassesThroughTheMonitorToThePrinter) {
  HANDLE h = nullptr;
  std::u16string printer = kPrinterName, doc = u"Raw bytes", type = u"RAW";
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  ASSERT_TRUE(OpenPrinterW(printer.data(), &h, &defaults));
  DOC_INFO_1W info{doc.data(), nullptr, type.data()};
  ASSERT_NE(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&info)), 0u);
  const std::string job = "\x1B%-12345X@PJL JOB NAME=\"raw\"\r\nKALTO-C DATA\x1B%-12345X";
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(h, const_cast<char*>(job.data()), DWORD(job.size()), &written));
  EXPECT_EQ(written, job.size());
  ASSERT_TRUE(EndDocPrinter(h));
  ClosePrinter(h);

  const std::vector<BYTE> bytes = PortBytes();
  ASSERT_GE(bytes.size(), job.size());
  // Only the tail is compared, so bytes that reached the port ahead of the job do not matter, but
  // nothing may follow it.
  EXPECT_TRUE(std::equal(job.begin(), job.end(), bytes.end() - job.size()));

  // The port stays open with its block until the spooler shuts down.
  {
    // The reader opens the block while the port is open and keeps its view through the shutdown
    // below. That is how the open mark can be seen going from 1 to 0.
    montest::BlockReader block("Global\\DUMARO_MON_SHEARD_INF_USB001");
    ASSERT_TRUE(block.ok());
    EXPECT_EQ(block[montest::kOffPortOpen], 1u);
    EXPECT_EQ(block[montest::kOffJobActive], 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(block.bytes() + montest::kOffDocument), "Raw bytes");
    PlatSpoolerShutdownMonitors();
    EXPECT_EQ(block[montest::kOffPortOpen], 0u);
  }
}

}  // namespace
