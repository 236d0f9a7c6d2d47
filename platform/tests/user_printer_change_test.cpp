// Printer change notifications: signalled by the printer's settings and data
// changes, with the filter's changes gathered until read; other printers'
// changes and closed notifications stay quiet.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/internal/printer_change.h"
#include "platform/internal/user_host.h"
#include "platform/windows.h"
#include "platform_testing/driver_fixture.h"

namespace fs = std::filesystem;

namespace {

// Drives printer change handles through the public print calls. A test opens the printer, asks for
// a handle with a filter, alters the printer's data or settings or posts a change by name, and
// then polls the handle. Polling leaves a signal standing, while FindNextPrinterChangeNotification
// hands out the gathered bits and quiets it. The fixture writes small driver files under one
// directory before the install, and its teardown expects each change handle to have been closed.
class PrinterChangeTest : public plat_testing::DriverTest {
 protected:
  // The process ID keeps test processes running side by side apart, and the path is the same on
  // each call, so install and teardown agree on it.
  static std::string Src() {
    return fs::temp_directory_path().string() + "/vrdx-change-src-" + std::to_string(::getpid());
  }
  plat_testing::DriverInstallOptions InstallOptions() const override {
    fs::create_directories(Src() + "/bin");
    fs::create_directories(Src() + "/testdata/models");
    // The directories must exist first, because ofstream creates none and would fail silently.
    // Each file holds its own relative path, so no two have equal contents.
    for (const char* f : {"bin/VRDX_UI.DLL", "bin/VRDX_UM.DLL", "bin/VRDXCMSC.DLL", "testdata/VRDX.DAT",
                          "testdata/models/ZBKC01.cap", "testdata/models/KC01.ini"})
      std::ofstream(Src() + "/" + f) << f;
    plat_testing::DriverInstallOptions o;
    o.binDir = Src() + "/bin";
    o.testdataDir = Src() + "/testdata";
    return o;
  }
  void TearDown() override {
    EXPECT_EQ(plat::user::LiveUserObjects().changeWatches, 0u);
    fs::remove_all(Src());
  }
  HANDLE Open() {
    // OpenPrinterW takes a non-const name, hence the writable copy.
    std::u16string name = kPrinterName;
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.data(), &h, &d));
    return h;
  }
  // A zero timeout returns at once, so a quiet handle gives false instead of hanging the test.
  static bool Signalled(HANDLE h) { return WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }
};

TEST_F(PrinterChangeTest, DataAndSettingsChangesSignalUntilRead) {
  HANDLE printer = Open();
  HANDLE change = FindFirstPrinterChangeNotification(printer, PRINTER_CHANGE_PRINTER, 0, nullptr);
  ASSERT_NE(change, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(Signalled(change));

  DWORD v = 7;
  ASSERT_EQ(
      SetPrinterDataExW(printer, u"PrinterDriverData", u"Tray", REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
      DWORD(ERROR_SUCCESS));
  EXPECT_TRUE(Signalled(change));
  DWORD what = 0;
  ASSERT_TRUE(FindNextPrinterChangeNotification(change, &what, nullptr, nullptr));
  // A data write is reported under the same bit as a settings change, though SetPrinterW was not
  // called.
  EXPECT_EQ(what, DWORD(PRINTER_CHANGE_SET_PRINTER));
  EXPECT_FALSE(Signalled(change));  // read: quiet again

  // A failed write changes nothing and signals nothing.
  EXPECT_NE(DeletePrinterDataExW(printer, u"PrinterDriverData", u"NoSuchValue"), DWORD(ERROR_SUCCESS));
  EXPECT_FALSE(Signalled(change));
  EXPECT_EQ(DeletePrinterDataExW(printer, u"PrinterDriverData", u"Tray"), DWORD(ERROR_SUCCESS));
  EXPECT_TRUE(Signalled(change));

  // The printer's settings (level 2) count too.
  FindNextPrinterChangeNotification(change, &what, nullptr, nullptr);
  DWORD needed = 0;
  // The first call passes no buffer and only learns the size. The strings lie behind the structure
  // in the same buffer, so sizeof(PRINTER_INFO_2W) would be too small.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterW(printer, 2, buf.data(), needed, &needed));
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
  // The other fields go back as they were read, so the comment is the one setting that differs.
  info->pComment = const_cast<LPWSTR>(u"Second floor");
  ASSERT_TRUE(SetPrinterW(printer, 2, buf.data(), 0));
  EXPECT_TRUE(Signalled(change));

  EXPECT_TRUE(FindClosePrinterChangeNotification(change));
  EXPECT_FALSE(FindClosePrinterChangeNotification(change));
  EXPECT_FALSE(FindNextPrinterChangeNotification(change, &what, nullptr, nullptr));
  ClosePrinter(printer);
}

TEST_F(PrinterChangeTest, FiltersAndOtherPrintersStayQuiet) {
  HANDLE printer = Open();
  HANDLE jobsOnly = FindFirstPrinterChangeNotification(printer, PRINTER_CHANGE_JOB, 0, nullptr);
  HANDLE all = FindFirstPrinterChangeNotification(printer, PRINTER_CHANGE_ALL, 0, nullptr);
  ASSERT_NE(jobsOnly, INVALID_HANDLE_VALUE);
  ASSERT_NE(all, INVALID_HANDLE_VALUE);
  // Both filters would accept one of these bits, so only the printer's name can keep the handles
  // quiet.
  PlatNotifyPrinterChange(u"Another printer", PRINTER_CHANGE_SET_PRINTER | PRINTER_CHANGE_ADD_JOB);
  EXPECT_FALSE(Signalled(all));
  std::u16string lower = kPrinterName;
  // Adding 32 lowers an ASCII capital: 'A' is 65 and becomes 97.
  for (auto& c : lower) c = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;  // names compare without case
  PlatNotifyPrinterChange(lower.c_str(), PRINTER_CHANGE_SET_PRINTER);
  EXPECT_FALSE(Signalled(jobsOnly));
  EXPECT_TRUE(Signalled(all));
  PlatNotifyPrinterChange(kPrinterName, PRINTER_CHANGE_ADD_JOB);
  DWORD what = 0;
  FindNextPrinterChangeNotification(jobsOnly, &what, nullptr, nullptr);
  EXPECT_EQ(what, DWORD(PRINTER_CHANGE_ADD_JOB));
  FindNextPrinterChangeNotification(all, &what, nullptr, nullptr);
  EXPECT_EQ(what, DWORD(PRINTER_CHANGE_SET_PRINTER | PRINTER_CHANGE_ADD_JOB));  // gathered
  FindClosePrinterChangeNotification(jobsOnly);
  FindClosePrinterChangeNotification(all);
  // Bad arguments.
  EXPECT_EQ(FindFirstPrinterChangeNotification(printer, 0, 0, nullptr), INVALID_HANDLE_VALUE);
  // Failure is INVALID_HANDLE_VALUE, not null, so a null check would miss it.
  EXPECT_EQ(FindFirstPrinterChangeNotification(nullptr, PRINTER_CHANGE_ALL, 0, nullptr),
            INVALID_HANDLE_VALUE);
  ClosePrinter(printer);
}

}  // namespace
