// A port opened by the monitor over the port monitor stand-in, with the
// simulated printer behind it and a capability file for the installed
// driver: documents are started, written and ended through the monitor's
// own entry points.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "monitor_test_support.h"
#include "platform/internal/clock.h"
#include "platform/internal/host.h"
#include "portmon/portmon.h"
#include "simprinter/sim_printer.h"

namespace montest {

class JobPathTest : public MonitorTest {
 protected:
  static constexpr const char* kPjlDeviceId = "MFG:Acme;CMD:PJL,KALTOC;MDL:Color 1;";

  void SetUp() override {
    MonitorTest::SetUp();
    if (HasFatalFailure()) return;
    std::string system32;
    ASSERT_TRUE(plat::MapPath(u"C:\\Windows\\System32", system32));
    std::filesystem::create_directories(system32);
    std::filesystem::copy_file(std::filesystem::path(plat_testing::BuiltBinDir()) / "SIMPMON.DLL",
                               std::filesystem::path(system32) / "SIMPMON.DLL",
                               std::filesystem::copy_options::overwrite_existing);
    pm_ = LoadLibraryW(u"SIMPMON.DLL");
    ASSERT_NE(pm_, nullptr);
    Bind<PFN_PortMonReset>("PortMonReset")();
    MONITORINIT mi{};
    mi.cbSize = sizeof mi;
    LPMONITOR2 sim = Bind<PFN_InitializePrintMonitor2>("InitializePrintMonitor2")(&mi, &simMonitor_);
    ASSERT_NE(sim, nullptr);
    lower_ = *sim;
    PlatSpoolerClearCallLogs();
    plat::SetClockScale(20);
    Capability("StatusRequest=1\r\nAdjustDCS=1\r\nUSBBufferClear=1\r\n");
  }
  void TearDown() override {
    if (port_) {
      if (PortHasFlags(port_, LMF_DOC_STARTED)) EndDocPort(port_);
      ClosePort(port_);
    }
    plat::SetClockScale(1);
    if (pm_) {
      Bind<PFN_PortMonReset>("PortMonReset")();
      FreeLibrary(pm_);
    }
    MonitorTest::TearDown();
  }
  template <typename F>
  F Bind(const char* name) {
    return reinterpret_cast<F>(GetProcAddress(pm_, name));
  }
  // The model section the installed driver's capability file names.
  void Capability(const std::string& lines) {
    std::ofstream(root_.Host(installed_.driverFolder) + "/zbjob.cap")
        << "[Capability]\r\nKalto-C Color=KC\r\n\r\n[KC]\r\n"
        << lines;
  }
  // The printer behind a port (made before the port opens, so the device
  // ID is there for the first capability query) and the port opened.
  void OpenOver(const char16_t* name, const char* deviceId = kPjlDeviceId) {
    portName_ = name;
    printer_ = Bind<PFN_PortMonPrinter>("PortMonPrinter")(portName_.c_str());
    ASSERT_NE(printer_, nullptr);
    printer_->SetDeviceId(deviceId);
    std::u16string printer = kPrinterName;
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPortEx(monitor_, simMonitor_, portName_.data(), printer.data(), &h, &lower_))
        << GetLastError();
    port_ = static_cast<PortContext*>(h);
  }
  BOOL StartDoc(DWORD jobId = 7) {
    std::u16string printer = kPrinterName, doc = u"Job path", type = u"RAW";
    DOC_INFO_1W info{doc.data(), nullptr, type.data()};
    return StartDocPort(port_, printer.data(), jobId, 1, reinterpret_cast<LPBYTE>(&info));
  }
  BOOL StartChannelDoc() {
    std::u16string printer = kPrinterName, doc = u"DCSAdjust";
    DOC_INFO_2W info{doc.data(), nullptr, nullptr, DI_CHANNEL, 0};
    return StartDocPort(port_, printer.data(), 0, 2, reinterpret_cast<LPBYTE>(&info));
  }
  BOOL Write(const std::string& bytes, DWORD* written = nullptr) {
    DWORD n = 0;
    std::string copy = bytes;
    const BOOL ok = WritePort(port_, reinterpret_cast<LPBYTE>(copy.data()), DWORD(copy.size()), &n);
    if (written) *written = n;
    return ok;
  }
  // Writes as the spooler does: again until every byte is taken or a
  // write fails.
  BOOL WriteAll(const std::string& bytes) {
    size_t done = 0;
    for (int rounds = 0; done < bytes.size() && rounds < 1000; ++rounds) {
      DWORD n = 0;
      if (!Write(bytes.substr(done), &n)) return FALSE;
      done += n;
    }
    return done == bytes.size();
  }
  std::vector<BYTE> PortBytes() {
    auto bytes = Bind<PFN_PortMonBytes>("PortMonBytes");
    std::vector<BYTE> out(bytes(portName_.c_str(), nullptr, 0));
    bytes(portName_.c_str(), out.data(), DWORD(out.size()));
    return out;
  }
  std::vector<PORTMON_CALL> Calls() {
    auto calls = Bind<PFN_PortMonCalls>("PortMonCalls");
    std::vector<PORTMON_CALL> out(calls(nullptr, 0));
    calls(out.data(), DWORD(out.size()));
    return out;
  }
  DWORD BlockWord(size_t offset) { return Word(reinterpret_cast<const BYTE*>(port_->pShared), offset); }
  // Waits (real time) until the condition holds; false after limitMs.
  static bool Eventually(const std::function<bool()>& f, int limitMs = 20000) {
    for (int i = 0; i < limitMs / 10; ++i) {
      if (f()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return f();
  }

  HMODULE pm_ = nullptr;
  HANDLE simMonitor_ = nullptr;
  std::u16string portName_;
  PortContext* port_ = nullptr;
  simprinter::Printer* printer_ = nullptr;
};

}  // namespace montest
