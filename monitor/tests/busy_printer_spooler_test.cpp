// Jobs printed through the spooler, the language monitor and the port
// monitor stand-in while the port misbehaves: short, zero and failed
// writes, a printer that stops reading, delayed, cut and garbage replies,
// an unplugged printer and two ports at once. Every job's bytes arrive once
// and in order, or the job fails visibly. How long a busy printer is waited
// for is the monitor's busy time-out, not the spooler's.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "monitor_test_support.h"
#include "platform/internal/clock.h"
#include "platform/internal/host.h"
#include "portmon/portmon.h"
#include "print_setup/monitor_install.h"
#include "simprinter/sim_printer.h"

#ifndef MONITOR_DLL
#define MONITOR_DLL "PGMON075.DLL"
#endif

namespace {

constexpr LPCWSTR kPortMonitor = u"Sim Port";
constexpr LPCWSTR kLanguageMonitor = u"Kalto-C Language Monitor";

struct WriteStep {
  DWORD kind, bytes;
};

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
  // A second printer of the driver on its own port.
  simprinter::Printer* AddPrinterOn(const std::u16string& name, LPCWSTR port) {
    EXPECT_TRUE(PlatSpoolerAddPort(port, kPortMonitor));
    HANDLE h = nullptr;
    std::u16string first = kPrinterName;
    EXPECT_TRUE(OpenPrinterW(first.data(), &h, nullptr));
    DWORD needed = 0;
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    EXPECT_TRUE(GetPrinterW(h, 2, buf.data(), needed, &needed));
    ClosePrinter(h);
    PRINTER_INFO_2W info = *reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    std::u16string printerName = name, portName = port;
    info.pPrinterName = printerName.data();
    info.pPortName = portName.data();
    info.pShareName = nullptr;
    HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    EXPECT_NE(added, nullptr);
    if (added) ClosePrinter(added);
    simprinter::Printer* printer = Bind<PFN_PortMonPrinter>("PortMonPrinter")(port);
    printer->SetDeviceId("MFG:Acme;CMD:PJL,KALTOC;MDL:Color 1;");
    return printer;
  }
  // Spools the job in pieces and ends it; the spooler sends it to the port
  // at the end. Returns the job's id.
  DWORD Print(const std::vector<std::string>& pieces, const std::u16string& printerName = kPrinterName) {
    HANDLE h = nullptr;
    std::u16string printer = printerName, doc = u"Busy printer", type = u"RAW";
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
  // Pieces of a job of n * 2000 bytes, each piece its own letter.
  static std::vector<std::string> JobPieces(char first, int n) {
    const std::string head = "\x1B%-12345X@PJL ENTER LANGUAGE=KALTOC\r\n";
    std::vector<std::string> pieces = {head + std::string(2000 - head.size(), first)};
    for (int i = 1; i < n; ++i) pieces.push_back(std::string(2000, char(first + i)));
    return pieces;
  }
  static std::string Joined(const std::vector<std::string>& pieces) {
    std::string job;
    for (const std::string& p : pieces) job += p;
    return job;
  }
  static std::string Text(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }
  // The document the printer kept for the job, without the empty reset
  // pairs of a job-start request that asks nothing; "" when the job's data
  // never reached it.
  std::string Received(size_t documentsBefore) {
    const auto documents = printer_->Documents();
    EXPECT_LE(documents.size(), documentsBefore + 1);
    if (documents.size() <= documentsBefore) return "";
    std::string text = Text(documents.back());
    const std::string uel = "\x1B%-12345X";
    while (text.compare(0, 2 * uel.size(), uel + uel) == 0) text.erase(0, uel.size());
    return text;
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
  DWORD bytesBefore_ = 0;  // bytes the port had taken before the current job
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
  const std::vector<std::string> pieces = JobPieces('A', 5);
  const std::string job = Joined(pieces);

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
    const std::string received = Received(documentsBefore);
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

TEST_F(BusyPrinterTest, JobBytesArriveOnceAndInOrderOrTheJobFails) {
  struct Case {
    const char* name;
    std::vector<WriteStep> script;  // the port's first writes of the job
    bool messyReplies;              // delayed, cut into 7 bytes, garbage, no form feed
    bool unplug;                    // the printer goes away after its first bytes
  };
  const Case cases[] = {
      {"short writes", {{PORTMON_WRITE_PART, 3}, {PORTMON_WRITE_PART, 700}, {PORTMON_WRITE_PART, 1}}, false, false},
      {"zero writes", {{PORTMON_WRITE_NOTHING, 0}, {PORTMON_WRITE_NOTHING, 0}, {PORTMON_WRITE_NOTHING, 0}}, false,
       false},
      {"failed writes", {{PORTMON_WRITE_ALL, 0}, {PORTMON_WRITE_FAIL, 0}, {PORTMON_WRITE_FAIL, 0}}, false, false},
      {"delayed, cut and garbage replies", {}, true, false},
      {"unplugged in the middle", {}, false, true},
  };
  Capability(true);
  const std::vector<std::string> pieces = JobPieces('a', 5);
  const std::string job = Joined(pieces);
  auto script = Bind<PFN_PortMonScriptWrite>("PortMonScriptWrite");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    printer_->SetState(simprinter::State::Ready);
    for (const WriteStep& step : c.script) script(kPortName, step.kind, step.bytes, ERROR_TIMEOUT);
    printer_->SetReplyDelay(c.messyReplies ? 2000 : 0);
    printer_->SetReplyChunk(c.messyReplies ? 7 : 0);
    printer_->SetFormFeed(!c.messyReplies);
    if (c.messyReplies) printer_->QueueGarbage("\x01\x02noise@PJL\r\n");
    std::thread unplugger;
    if (c.unplug) {
      // The printer stops reading after its first bytes and is unplugged
      // while the job waits.
      Bind<PFN_PortMonStallWrites>("PortMonStallWrites")(kPortName, PORTMON_WRITE_NOTHING, 1, 5000, 0);
      unplugger = std::thread([this] {
        while (Bind<PFN_PortMonBytes>("PortMonBytes")(kPortName, nullptr, 0) == bytesBefore_)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        printer_->SetState(simprinter::State::Unplugged);
      });
    }
    const size_t documentsBefore = printer_->Documents().size();
    const DWORD id = Print(pieces);
    if (unplugger.joinable()) unplugger.join();
    bytesBefore_ = Bind<PFN_PortMonBytes>("PortMonBytes")(kPortName, nullptr, 0);
    const std::string received = Received(documentsBefore);
    if (!c.unplug) {
      EXPECT_EQ(received, job);
      EXPECT_EQ(JobStatus(id), 0u);
    } else {
      EXPECT_LT(received.size(), job.size());
      EXPECT_EQ(received, job.substr(0, received.size()));
      EXPECT_TRUE(JobStatus(id) & JOB_STATUS_ERROR);
    }
  }
  printer_->SetState(simprinter::State::Ready);
}

TEST_F(BusyPrinterTest, TwoPortsPrintAtOnce) {
  Capability(true);
  simprinter::Printer* second = AddPrinterOn(u"Kalto-C Color 2", u"USB002");
  const std::vector<std::string> a = JobPieces('A', 8), b = JobPieces('a', 8);
  // Both printers take their jobs slowly, so the two sends overlap.
  auto script = Bind<PFN_PortMonScriptWrite>("PortMonScriptWrite");
  for (int i = 0; i < 20; ++i) {
    script(kPortName, PORTMON_WRITE_PART, 500, 0);
    script(u"USB002", PORTMON_WRITE_PART, 500, 0);
  }
  std::thread other([&] { Print(b, u"Kalto-C Color 2"); });
  Print(a);
  other.join();
  ASSERT_FALSE(printer_->Documents().empty());
  ASSERT_FALSE(second->Documents().empty());
  EXPECT_EQ(Text(printer_->Documents().back()), Joined(a));
  EXPECT_EQ(Text(second->Documents().back()), Joined(b));
}

// A job deleted while the printer will not read ends its send at once,
// however long the printer would stay busy.
TEST_F(BusyPrinterTest, JobDeletedWhileThePrinterIsBusyEndsItsSend) {
  Capability(true);
  const std::vector<std::string> pieces = JobPieces('k', 5);
  const std::string job = Joined(pieces);
  const DWORD before = Bind<PFN_PortMonBytes>("PortMonBytes")(kPortName, nullptr, 0);
  Bind<PFN_PortMonStallWrites>("PortMonStallWrites")(kPortName, PORTMON_WRITE_NOTHING, 1, 3600000, 0);
  std::thread deleter([&] {
    while (Bind<PFN_PortMonBytes>("PortMonBytes")(kPortName, nullptr, 0) == before)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    HANDLE h = nullptr;
    std::u16string printer = kPrinterName;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(printer.data(), &h, &all));
    JOB_INFO_1W jobs[8];
    DWORD needed = 0, returned = 0;
    ASSERT_TRUE(EnumJobsW(h, 0, 8, 1, reinterpret_cast<LPBYTE>(jobs), sizeof jobs, &needed, &returned));
    ASSERT_EQ(returned, 1u);
    EXPECT_TRUE(SetJobW(h, jobs[0].JobId, 0, nullptr, JOB_CONTROL_DELETE));
    ClosePrinter(h);
  });
  const size_t documentsBefore = printer_->Documents().size();
  const DWORD start = GetTickCount();
  const DWORD id = Print(pieces);
  const DWORD elapsed = GetTickCount() - start;
  deleter.join();
  Bind<PFN_PortMonStallWrites>("PortMonStallWrites")(kPortName, PORTMON_WRITE_ALL, 0, 0, 0);
  EXPECT_LT(elapsed, 600000u);
  const std::string received = Received(documentsBefore);
  EXPECT_LT(received.size(), job.size());
  EXPECT_EQ(received, job.substr(0, received.size()));
  EXPECT_EQ(JobStatus(id), 0u);  // gone
}

}  // namespace
