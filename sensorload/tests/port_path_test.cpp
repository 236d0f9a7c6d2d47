// The USB road on the spooler's port path: the request job reaches the
// port of a simulated printer as a channel document, and a language
// monitor that asks the printer answers the printer-data question with the
// printer's own densities.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "loader_fixture.h"
#include "platform/internal/host.h"
#include "portmon/portmon.h"
#include "simprinter/sim_printer.h"

namespace loader_test {
namespace {

namespace fs = std::filesystem;

constexpr LPCWSTR kPortMonitor = u"Sim Port";
constexpr LPCWSTR kLanguageMonitor = u"Test Language Monitor";

void InstallMonitor(const fs::path& from, LPCWSTR name) {
  std::string system32;
  ASSERT_TRUE(plat::MapPath(u"C:\\Windows\\System32", system32));
  fs::create_directories(system32);
  fs::copy_file(from, fs::path(system32) / from.filename(), fs::copy_options::overwrite_existing);
  std::u16string n = name, d = plat::FromUtf8(from.filename().string());
  MONITOR_INFO_2W info{n.data(), nullptr, d.data()};
  ASSERT_TRUE(AddMonitorW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
}

class PortPathTest : public LoaderTest {
 protected:
  plat_testing::DriverInstallOptions InstallOptions() const override {
    plat_testing::DriverInstallOptions o = LoaderTest::InstallOptions();
    if (withLanguageMonitor_) o.monitorName = kLanguageMonitor;
    return o;
  }

  void SetUp() override {
    LoaderTest::SetUp();
    if (HasFatalFailure()) return;
    InstallMonitor(fs::path(plat_testing::BuiltBinDir()) / "SIMPMON.DLL", kPortMonitor);
    InstallMonitor(fs::path(SENSORLOAD_TEST_MODULE_DIR) / "TESTLMON.DLL", kLanguageMonitor);
    ASSERT_TRUE(PlatSpoolerAddPort(kPortName, kPortMonitor));
    pm_ = LoadLibraryW(u"SIMPMON.DLL");
    ASSERT_NE(pm_, nullptr);
    printer_ = Bind<PFN_PortMonPrinter>(pm_, "PortMonPrinter")(kPortName);
    SetBidi(true);
    NetOption();
  }

  void TearDown() override {
    stop_ = true;
    if (monitor_.joinable()) monitor_.join();
    PlatSpoolerShutdownMonitors();
    if (pm_) {
      Bind<PFN_PortMonReset>(pm_, "PortMonReset")();
      FreeLibrary(pm_);
    }
    LoaderTest::TearDown();
  }

  std::string PortBytes() {
    auto bytes = Bind<PFN_PortMonBytes>(pm_, "PortMonBytes");
    std::string out(bytes(kPortName, nullptr, 0), '\0');
    if (!out.empty()) bytes(kPortName, reinterpret_cast<BYTE*>(out.data()), DWORD(out.size()));
    return out;
  }

  std::vector<PORTMON_CALL> PortCalls(const char* name) {
    auto calls = Bind<PFN_PortMonCalls>(pm_, "PortMonCalls");
    std::vector<PORTMON_CALL> all(calls(nullptr, 0)), out;
    calls(all.data(), DWORD(all.size()));
    for (const PORTMON_CALL& c : all)
      if (std::string(c.szCall) == name) out.push_back(c);
    return out;
  }

  bool withLanguageMonitor_ = false;
  HMODULE pm_ = nullptr;
  simprinter::Printer* printer_ = nullptr;
  std::thread monitor_;
  std::atomic<bool> stop_{false};
};

TEST_F(PortPathTest, RequestJobReachesThePortAsOneChannelWriteOfSixteenBytes) {
  // Stands in for the language monitor: the request seen at the port, the
  // answer stored as the monitor stores it.
  monitor_ = std::thread([this] {
    while (!stop_) {
      if (PortBytes() == "ZebXferAdjustDCS") {
        WriteMonitorAnswer("USB001", kDensities, 42);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_EQ(Inquire(), 1);
  EXPECT_STREQ(text_, kDensities);
  std::vector<PORTMON_CALL> starts = PortCalls("StartDocPort");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].dwLevel, 2u);
  std::vector<PORTMON_CALL> writes = PortCalls("WritePort");
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].cbIn, 16u);
  EXPECT_EQ(PortCalls("EndDocPort").size(), 1u);
}

class MonitorAnswersTest : public PortPathTest {
 protected:
  MonitorAnswersTest() { withLanguageMonitor_ = true; }
};

TEST_F(MonitorAnswersTest, PrinterDataQuestionGivesThePrintersOwnDensities) {
  printer_->SetTonerStrength(0, 0.8);
  printer_->SetTonerStrength(3, 1.2);
  EXPECT_EQ(Inquire(), 1);
  const double strength[4] = {0.8, 1, 1, 1.2};
  const uint32_t counters[4] = {1200, 1200, 1200, 1200};
  EXPECT_EQ(std::string(text_), simprinter::DensityReport(strength, counters));
  // Asked on the status road: no document went to the printer.
  EXPECT_TRUE(PortCalls("StartDocPort").empty());
  EXPECT_TRUE(printer_->Documents().empty());
  // The answer is kept for the next time the printer cannot be asked.
  std::string stored;
  ASSERT_TRUE(GetData("LastDCSData", &stored));
  EXPECT_EQ(stored, std::string(text_));
}

}  // namespace
}  // namespace loader_test
