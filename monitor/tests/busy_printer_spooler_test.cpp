// A printer that stops reading in the middle of a job, printed through the
// spooler, the language monitor and the port monitor stand-in: the
// monitor's busy time-out, not the spooler, decides how long the job waits;
// within it the whole job arrives once and in order, beyond it the job
// fails visibly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "monitor_test_support.h"
#include "platform/internal/clock.h"
#include "platform/internal/host.h"
#include "portmon/portmon.h"
#include "print_setup/print_setup.h"
#include "simprinter/sim_printer.h"

#ifndef MONITOR_DLL
#define MONITOR_DLL "PGMON075.DLL"
#endif

namespace {

constexpr LPCWSTR kPortMonitor = u"Sim Port";
constexpr LPCWSTR kLanguageMonitor = u"Kalto-C Language Monitor";

void InstallMonitor(LPCWSTR name, const char* dll) {
  std::string error;
  ASSERT_TRUE(print_setup::InstallMonitor(name, plat_testing::BuiltBinDir(), dll, &error)) << error;
}

class BusyPrinterTest : public plat_testing::DriverTest {
 protected:
  plat_testing::DriverInstallOptions InstallOptions() const override {
    plat_testing::DriverInstallOptions o = stand_.InstallOptionsFor();
    o.monitorName = kLanguageMonitor;
    return o;
  }
  void SetUp() override {
    DriverTest::SetUp();
    if (HasFatalFailure()) return;
    InstallMonitor(kPortMonitor, "SIMPMON.DLL");
    InstallMonitor(kLanguageMonitor, MONITOR_DLL);
    ASSERT_TRUE(PlatSpoolerAddPort(kPortName, kPortMonitor));
    pm_ = LoadLibraryW(u"SIMPMON.DLL");
    ASSERT_NE(pm_, nullptr);
    printer_ = Bind<PFN_PortMonPrinter>("PortMonPrinter")(kPortName);
    printer_->SetDeviceId("MFG:Acme;CMD:PJL,KALTOC;MDL:Color 1;");
    // A minute of machine time passes in six seconds.
    plat::SetClockScale(10);
  }
  void TearDown() override {
    plat::SetClockScale(1);
    PlatSpoolerShutdownMonitors();
    if (pm_) {
      Bind<PFN_PortMonReset>("PortMonReset")();
      FreeLibrary(pm_);
    }
    stand_.Remove();
    DriverTest::TearDown();
  }
  template <typename F>
  F Bind(const char* name) {
    return reinterpret_cast<F>(GetProcAddress(pm_, name));
  }
  // The model's section of the capability file: with status work or none.
  void Capability(bool status) {
    std::ofstream(root_.Host(installed_.driverFolder) + "/zbjob.cap")
        << "[Capability]\r\nKalto-C Color=KC\r\n\r\n[KC]\r\n"
        << (status ? "StatusRequest=1\r\n" : "StatusRequest=0\r\n");
  }
  void SetBusyTimeOut(DWORD ms) {
    HANDLE h = nullptr;
    std::u16string printer = kPrinterName, name = u"BusyTimeOut";
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(printer.data(), &h, &all));
    if (ms)
      EXPECT_EQ(SetPrinterDataW(h, name.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&ms), 4), DWORD(ERROR_SUCCESS));
    else
      DeletePrinterDataW(h, name.data());
    ClosePrinter(h);
  }
  // Spools the job in pieces and ends it; the spooler sends it to the port
  // at the end. Returns the job's id.
  DWORD Print(const std::vector<std::string>& pieces) {
    HANDLE h = nullptr;
    std::u16string printer = kPrinterName, doc = u"Busy printer", type = u"RAW";
    PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
    EXPECT_TRUE(OpenPrinterW(printer.data(), &h, &use));
    DOC_INFO_1W info{doc.data(), nullptr, type.data()};
    const DWORD job = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&info));
    EXPECT_NE(job, 0u);
    for (const std::string& piece : pieces) {
      DWORD written = 0;
      EXPECT_TRUE(WritePrinter(h, const_cast<char*>(piece.data()), DWORD(piece.size()), &written));
    }
    EXPECT_TRUE(EndDocPrinter(h));
    ClosePrinter(h);
    return job;
  }
  // The job's status bits, or 0 when the spooler has removed it.
  DWORD JobStatus(DWORD job) {
    HANDLE h = nullptr;
    std::u16string printer = kPrinterName;
    EXPECT_TRUE(OpenPrinterW(printer.data(), &h, nullptr));
    BYTE info[1024];
    DWORD needed = 0, status = 0;
    if (GetJobW(h, job, 1, info, sizeof info, &needed)) status = reinterpret_cast<JOB_INFO_1W*>(info)->Status;
    ClosePrinter(h);
    return status;
  }

  mutable montest::StandInDriverFiles stand_;
  HMODULE pm_ = nullptr;
  simprinter::Printer* printer_ = nullptr;
};

TEST_F(BusyPrinterTest, MonitorsBusyTimeOutDecidesHowLongAJobWaits) {
  struct Case {
    const char* name;
    bool status;      // the model asks for status: a status thread runs
    DWORD busyLimit;  // the printer's "BusyTimeOut" (0: the 90 s default)
    DWORD stallMs;    // how long the printer stops reading
    bool printed;
  } cases[] = {
      {"a minute, no status thread", false, 0, 60000, true},
      {"a minute, with the status thread", true, 0, 60000, true},
      {"longer than the busy time-out", true, 20000, 3600000, false},
  };
  const std::string head = "\x1B%-12345X@PJL ENTER LANGUAGE=KALTOC\r\n";
  std::vector<std::string> pieces = {head + std::string(2000 - head.size(), 'A')};
  for (char c : std::string("BCDE")) pieces.push_back(std::string(2000, c));
  std::string job;
  for (const std::string& p : pieces) job += p;

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Capability(c.status);
    SetBusyTimeOut(c.busyLimit);
    const size_t documentsBefore = printer_->Documents().size();
    // The printer takes what comes first, then stops reading.
    Bind<PFN_PortMonStallWrites>("PortMonStallWrites")(kPortName, PORTMON_WRITE_FAIL, 1, c.stallMs,
                                                       ERROR_TIMEOUT);
    const DWORD start = GetTickCount();
    const DWORD id = Print(pieces);
    const DWORD elapsed = GetTickCount() - start;
    Bind<PFN_PortMonStallWrites>("PortMonStallWrites")(kPortName, PORTMON_WRITE_ALL, 0, 0, 0);
    const auto documents = printer_->Documents();
    ASSERT_EQ(documents.size(), documentsBefore + 1);
    const std::string received(documents.back().begin(), documents.back().end());
    if (c.printed) {
      EXPECT_GE(elapsed, c.stallMs);
      EXPECT_EQ(received, job);
      EXPECT_EQ(JobStatus(id), 0u);  // printed and removed
    } else {
      EXPECT_GE(elapsed, c.busyLimit);
      EXPECT_LT(elapsed, c.stallMs);
      // What the printer took before it stopped, once and in order.
      EXPECT_LT(received.size(), job.size());
      EXPECT_EQ(received, job.substr(0, received.size()));
      EXPECT_TRUE(JobStatus(id) & JOB_STATUS_ERROR);
    }
  }
}

}  // namespace
