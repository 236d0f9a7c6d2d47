/*
 * Prepares an installed printer for end-to-end tests and turns page descriptions into decoded
 * jobs. SetUp hosts the printer interface and loads the model before a test asks for a DEVMODE or
 * prints. Print plays the pages, looks up the spooled job through nextJob_, which is kept across
 * prints, and returns its bytes for Read to parse and decode.
 */
#include "print_fixture.h"

#include <filesystem>
#include <fstream>

#include "page_player/page_player.h"
#include "platform/internal/host.h"
#include "platform/windows.h"
#include "print_setup/print_setup.h"

namespace e2e {

void PrintTest::SetUp() {
  DriverTest::SetUp();
  // A fatal failure in the base only returns from the base, so it has to be checked before
  // installed_ is used.
  if (HasFatalFailure()) return;
  // The printer interface writes the model caches when a printer is set
  // up; the renderer only reads them.
  ui_ = LoadLibraryW((installed_.driverFolder + u"\\VRDX_UI.DLL").c_str());
  ASSERT_NE(ui_, nullptr);
  InitializeCriticalSection(&lock_);
  print_setup::HostDriverData(ui_, &lock_);
  ASSERT_TRUE(print_setup::LoadModel(kModel, TRUE));
  std::string root;
  ASSERT_TRUE(plat::MapPath(u"C:\\pages", root));
  // WritePage opens its files here, and ofstream does not create folders.
  std::filesystem::create_directories(root);
  dir_ = root;
}

void PrintTest::TearDown() {
  // A null ui_ means SetUp stopped before initializing lock_, so neither may be released.
  if (ui_) {
    print_setup::UnhostDriverData();
    DeleteCriticalSection(&lock_);
    FreeLibrary(ui_);
  }
  DriverTest::TearDown();
}

DriverDevmode PrintTest::BandingDevmode() {
  DriverDevmode dm{};
  EXPECT_TRUE(print_setup::BandingDevmode(kModel, kPrinterName, &dm));
  return dm;
}

std::string PrintTest::WritePage(const std::string& name, const std::string& json) {
  std::string path = dir_ + "/" + name;
  // The temporary stream closes at the end of this statement, so the file is complete before its
  // path is returned.
  std::ofstream(path) << json;
  return path;
}

void PrintTest::SetPrinterDword(const std::u16string& value, DWORD data) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
  std::u16string name = kPrinterName;
  // A failed ASSERT leaves only this helper; the calling test carries on.
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, &d));
  EXPECT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(value.c_str()), REG_DWORD, reinterpret_cast<LPBYTE>(&data),
                            sizeof data),
            DWORD(ERROR_SUCCESS));
  ClosePrinter(h);
}

std::vector<uint8_t> PrintTest::Print(const std::vector<std::string>& pages, const DriverDevmode& dm) {
  std::string error;
  EXPECT_TRUE(page_player::PrintPages(kPrinterName, pages, u"e2e", &error, &dm.dm)) << error;
  DWORD job = 0;
  std::u16string path;
  EXPECT_TRUE(print_setup::NewestJob(kPrinterName, &nextJob_, &job, &path)) << "no spooled job";
  if (job == 0) return {};
  std::string host;
  EXPECT_TRUE(plat::MapPath(path, host));
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(jobreader::ReadFileBytes(host, bytes, error)) << error;
  return bytes;
}

jobreader::Job PrintTest::Read(const std::vector<uint8_t>& bytes) {
  jobreader::Job job;
  std::string error;
  EXPECT_TRUE(jobreader::ReadJob(bytes.data(), bytes.size(), job, error)) << error;
  EXPECT_TRUE(jobreader::DecodePlanes(job, error)) << error;
  return job;
}

}  // namespace e2e
