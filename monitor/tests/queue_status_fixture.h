// A scripted port whose printer exists on the spooler, so the queue status
// the monitor sets is recorded (PlatSpoolerStatusLog).
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform_testing/driver_fixture.h"
#include "port_controls_fixture.h"

namespace monb_test {

class PrinterBase : public plat_testing::DriverTest {
 protected:
  // Stand-in driver files: the queue needs a driver, not a working one.
  plat_testing::DriverInstallOptions InstallOptions() const override {
    char pattern[] = "/tmp/monb-queue-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    src_ = made ? made : "";
    std::filesystem::create_directories(src_ + "/bin");
    std::filesystem::create_directories(src_ + "/testdata/models");
    for (const char* f : {"bin/VRDX_UI.DLL", "bin/VRDX_UM.DLL", "testdata/VRDX.DAT"})
      std::ofstream(src_ + "/" + f) << f;
    plat_testing::DriverInstallOptions o;
    o.binDir = src_ + "/bin";
    o.testdataDir = src_ + "/testdata";
    return o;
  }
  void TearDown() override {
    if (!src_.empty()) std::filesystem::remove_all(src_);
  }
  mutable std::string src_;
};

class QueuePortTest : public PortTestOn<PrinterBase> {
 protected:
  void SetUp() override {
    PortTestOn<PrinterBase>::SetUp();
    if (this->HasFatalFailure()) return;
    port_->pszPrinterName = name_.data();
    PlatSpoolerClearCallLogs();
  }
  std::vector<DWORD> QueueLog() {
    DWORD log[64];
    DWORD n = PlatSpoolerStatusLog(kPrinterName, log, 64);
    return std::vector<DWORD>(log, log + std::min<DWORD>(n, 64));
  }
  std::string name_ = "Kalto-C Color 1";
};

}  // namespace monb_test
