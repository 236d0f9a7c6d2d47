// A machine with the driver and a printer installed, the model caches
// written as the printer interface writes them, and a way to print page
// descriptions on it and read the job back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driverdata/devmode.h"
#include "jobreader/job_reader.h"
#include "platform_testing/driver_fixture.h"

namespace e2e {

class PrintTest : public plat_testing::DriverTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  static constexpr LPCWSTR kModel = u"Kalto-C Color 1";
  // The driver is named after the model, as its setup information installs it.
  plat_testing::DriverInstallOptions InstallOptions() const override {
    plat_testing::DriverInstallOptions o;
    o.driverName = kModel;
    return o;
  }

  // Writes a page description (and the images it names) into the test's
  // folder; returns its path.
  std::string WritePage(const std::string& name, const std::string& json);
  // The model's default DEVMODE, in the banding mode.
  DriverDevmode BandingDevmode();
  // Prints the pages as one document; the job's bytes, or empty on failure
  // (with a test failure).
  std::vector<uint8_t> Print(const std::vector<std::string>& pages, const DriverDevmode& dm);
  std::vector<uint8_t> Print(const std::vector<std::string>& pages) { return Print(pages, BandingDevmode()); }
  // Reads and decodes a job.
  jobreader::Job Read(const std::vector<uint8_t>& bytes);
  // Sets printer data values of the printer (DWORD).
  void SetPrinterDword(const std::u16string& value, DWORD data);

  std::string dir_;
  HMODULE ui_ = nullptr;
  CRITICAL_SECTION lock_;
  DWORD nextJob_ = 1;
};

}  // namespace e2e
