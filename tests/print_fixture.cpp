#include "print_fixture.h"

#include <filesystem>
#include <fstream>

#include "driverdata/host.h"
#include "driverdata/model_cache.h"
#include "page_player/page_player.h"
#include "platform/internal/host.h"
#include "platform/internal/spooler_jobs.h"
#include "platform/windows.h"

namespace e2e {

namespace {

}  // namespace

void PrintTest::SetUp() {
  DriverTest::SetUp();
  if (HasFatalFailure()) return;
  // The printer interface writes the model caches when a printer is set
  // up; the renderer only reads them.
  ui_ = LoadLibraryW((installed_.driverFolder + u"\\VRDX_UI.DLL").c_str());
  ASSERT_NE(ui_, nullptr);
  InitializeCriticalSection(&lock_);
  DriverDataHost host{};
  host.variant = DriverVariantInterface;
  host.hModule = ui_;
  host.lock = &lock_;
  SetDriverDataHost(&host);
  ASSERT_TRUE(LoadDriverData(u"Kalto-C Color 1", nullptr, TRUE) || FindModelRecord(u"Kalto-C Color 1") != nullptr);
  std::string root;
  ASSERT_TRUE(plat::MapPath(u"C:\\pages", root));
  std::filesystem::create_directories(root);
  dir_ = root;
}

void PrintTest::TearDown() {
  if (ui_) {
    FreeModelRecordTable();
    SetDriverDataHost(nullptr);
    DeleteCriticalSection(&lock_);
    FreeLibrary(ui_);
  }
  DriverTest::TearDown();
}

DriverDevmode PrintTest::BandingDevmode() {
  DriverDevmode dm{};
  const ModelCapabilityRecord* cap = GetModelCapabilities(u"Kalto-C Color 1");
  EXPECT_NE(cap, nullptr);
  if (cap) EXPECT_TRUE(BuildDefaultDevmode(&dm, cap, kPrinterName, u"Kalto-C Color 1"));
  dm.wColorFlags |= COLORFLAG_MULTI_COLOR_ROP;
  return dm;
}

std::string PrintTest::WritePage(const std::string& name, const std::string& json) {
  std::string path = dir_ + "/" + name;
  std::ofstream(path) << json;
  return path;
}

void PrintTest::SetPrinterDword(const std::u16string& value, DWORD data) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
  std::u16string name = kPrinterName;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, &d));
  EXPECT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(value.c_str()), REG_DWORD, reinterpret_cast<LPBYTE>(&data),
                            sizeof data),
            DWORD(ERROR_SUCCESS));
  ClosePrinter(h);
}

std::vector<uint8_t> PrintTest::Print(const std::vector<std::string>& pages, const DriverDevmode& dm) {
  std::string error;
  EXPECT_TRUE(page_player::PrintPages(kPrinterName, pages, u"e2e", &error, &dm.dm)) << error;
  HANDLE h = nullptr;
  std::u16string name = kPrinterName;
  EXPECT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  WCHAR path[MAX_PATH] = {};
  DWORD job = 0;
  for (DWORD id = nextJob_; id < nextJob_ + 16 && job == 0; ++id)
    if (PlatSpoolerGetJobSpoolFile(h, id, path, MAX_PATH) != 0) job = id;
  ClosePrinter(h);
  EXPECT_NE(job, 0u) << "no spooled job";
  if (job == 0) return {};
  nextJob_ = job + 1;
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
