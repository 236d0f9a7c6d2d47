// A machine with the loader and the network option library stand-in
// installed in the driver folder and one printer on USB001; the printer's
// port, attributes and data, the registry answers of the roads and the
// network option library's script are set per test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netopt/netopt.h"
#include "platform/internal/clock.h"
#include "platform/internal/kernel_hooks.h"
#include "platform/windows.h"
#include "platform_testing/driver_fixture.h"
#include "sensorload/sensorload.h"

namespace loader_test {

constexpr char kPrinter[] = "Kalto-C Color 1";
constexpr char kDensities[] =
    "0.12,0.35,0.61,0.88,1.10,1.32,1.45,0.11,0.33,0.60,0.86,1.08,1.30,1.43,"
    "0.10,0.31,0.58,0.84,1.05,1.27,1.40,0.14,0.40,0.70,1.01,1.25,1.48,1.60,"
    "1200,1200,1200,1200";
constexpr char kStored[] =
    "0.20,0.40,0.60,0.80,1.00,1.20,1.40,0.20,0.40,0.60,0.80,1.00,1.20,1.40,"
    "0.20,0.40,0.60,0.80,1.00,1.20,1.40,0.20,0.40,0.60,0.80,1.00,1.20,1.40,"
    "900,900,900,900";

template <typename F>
F Bind(HMODULE m, const char* name) {
  return reinterpret_cast<F>(GetProcAddress(m, name));
}

class LoaderTest : public plat_testing::DriverTest {
 protected:
  plat_testing::DriverInstallOptions InstallOptions() const override;
  void SetUp() override;
  void TearDown() override;

  // Loads the loader (after the system version is set) and calls it.
  int Inquire(DWORD jobId = 0, const char* printer = kPrinter);
  std::string Text() const { return text_; }

  // ---- the printer ----
  HANDLE Open();
  void SetPort(const std::u16string& port);
  void SetShareName(const std::u16string& share);
  void SetBidi(bool on);
  void SetData(const char* name, DWORD type, const std::string& bytes);
  // The value and its type; false when it is not there.
  bool GetData(const char* name, std::string* bytes, DWORD* type = nullptr);
  void StoreLast(const std::string& text) { SetData("LastDCSData", REG_BINARY, text); }
  // Marks a job as printing in the spooler's job store (another process
  // would be sending it).
  void MarkPrinting(DWORD jobId);
  DWORD StartOtherJob(HANDLE printer);

  // ---- the machine ----
  void SetOsMajor(DWORD major, DWORD platformId = 2);
  void MakeClusterNode();
  // The language monitor's answer as it stores it: under
  // HKEY_USERS\.DEFAULT from 6 on, HKLM before.
  void WriteMonitorAnswer(const std::string& port, const std::string& text, DWORD date, bool vista = true);

  // ---- the network option library ----
  HMODULE NetOption();
  std::vector<NETOPT_CALL> NetOptCalls();

  HMODULE loader_ = nullptr;
  HMODULE netopt_ = nullptr;
  char text_[DCS_TEXT_BYTES] = {};
};

}  // namespace loader_test
