// The calibration loop end to end: at job start the printer interface asks
// the loader for the printer's sensor densities, the loader's request job
// goes through the spooler and the language monitor to the simulated
// printer, the colour module turns the answer into tone curves, and the
// page prints with them. A printer whose toner is weaker or stronger than
// nominal then prints densities nearer to what the nominal printer prints
// than the same job printed without the answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "driverdata/devmode.h"
#include "jobreader/job_reader.h"
#include "page_player/page_player.h"
#include "platform/internal/clock.h"
#include "platform/internal/host.h"
#include "platform/windows.h"
#include "platform_testing/driver_fixture.h"
#include "portmon/portmon.h"
#include "print_setup/print_setup.h"
#include "printer_model/printer_model.h"
#include "simprinter/sim_printer.h"

namespace {

namespace fs = std::filesystem;

constexpr LPCWSTR kModel = u"Kalto-C Color 1";
constexpr LPCWSTR kPortMonitor = u"Sim Port";
constexpr LPCWSTR kLanguageMonitor = u"Kalto-C Language Monitor";
// Cyan tints printed, one page each.
constexpr double kTints[] = {0.25, 0.5, 0.75};

void InstallMonitor(LPCWSTR name, const char* dll) {
  std::string error;
  ASSERT_TRUE(print_setup::InstallMonitor(name, plat_testing::BuiltBinDir(), dll, &error)) << error;
}

unsigned Level(const jobreader::Plane& p, uint32_t x, uint32_t y) {
  if (!p.present || p.blank || y >= p.lines || x >= p.width) return 0;
  const uint8_t* row = p.bits.data() + size_t(y) * p.stride;
  if (p.bitsPerPixel == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1u;
  return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3u;
}

// Mean coverage (0..1) of the plane inside the middle half of its inked
// box: the patch without its edges.
double PatchCoverage(const jobreader::Plane& p) {
  uint32_t x0 = p.width, x1 = 0, y0 = p.lines, y1 = 0;
  for (uint32_t y = 0; y < p.lines; ++y)
    for (uint32_t x = 0; x < p.width; ++x)
      if (Level(p, x, y)) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  if (x1 <= x0 || y1 <= y0) return 0;
  const uint32_t qx = (x1 - x0) / 4, qy = (y1 - y0) / 4;
  const double top = p.bitsPerPixel == 1 ? 1 : 3;
  double sum = 0, n = 0;
  for (uint32_t y = y0 + qy; y < y1 - qy; ++y)
    for (uint32_t x = x0 + qx; x < x1 - qx; ++x, ++n) sum += Level(p, x, y);
  return n ? sum / (n * top) : 0;
}

class CalibrationLoopTest : public plat_testing::DriverTest {
 protected:
  plat_testing::DriverInstallOptions InstallOptions() const override {
    plat_testing::DriverInstallOptions o;
    o.driverName = kModel;
    o.monitorName = kLanguageMonitor;
    return o;
  }
  void SetUp() override {
    DriverTest::SetUp();
    if (HasFatalFailure()) return;
    // The loader polls for the answer in steps of 10 ms of machine time.
    plat::SetClockScale(20);
    AskForDensities();
    InstallMonitor(kPortMonitor, "SIMPMON.DLL");
    InstallMonitor(kLanguageMonitor, "PGMON075.DLL");
    ASSERT_TRUE(PlatSpoolerAddPort(kPortName, kPortMonitor));
    pm_ = LoadLibraryW(u"SIMPMON.DLL");
    ASSERT_NE(pm_, nullptr);
    printer_ = reinterpret_cast<PFN_PortMonPrinter>(GetProcAddress(pm_, "PortMonPrinter"))(kPortName);
    ASSERT_NE(printer_, nullptr);
    printer_->SetDeviceId("MFG:Acme;CMD:PJL,KALTOC;MDL:Color 1;");
    EnableBidi();

    ui_ = LoadLibraryW((installed_.driverFolder + u"\\VRDX_UI.DLL").c_str());
    ASSERT_NE(ui_, nullptr);
    InitializeCriticalSection(&lock_);
    print_setup::HostDriverData(ui_, &lock_);
    ASSERT_TRUE(print_setup::LoadModel(kModel, TRUE));
    ASSERT_TRUE(plat::MapPath(u"C:\\pages", pages_));
    fs::create_directories(pages_);
  }
  void TearDown() override {
    if (ui_) {
      print_setup::UnhostDriverData();
      DeleteCriticalSection(&lock_);
      FreeLibrary(ui_);
    }
    PlatSpoolerShutdownMonitors();
    if (pm_) {
      reinterpret_cast<PFN_PortMonReset>(GetProcAddress(pm_, "PortMonReset"))();
      FreeLibrary(pm_);
    }
    plat::SetClockScale(1);
    DriverTest::TearDown();
  }
  // The model's capability section asks for the sensor densities and for
  // status: added to the installed copy of the capability file.
  void AskForDensities() {
    const std::string path = root_.Host(installed_.driverFolder) + "/zbtest.cap";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string cap = text.str();
    const size_t at = cap.find("[KC1]");
    ASSERT_NE(at, std::string::npos);
    cap.insert(cap.find('\n', at) + 1, "AdjustDCS=1\r\nStatusRequest=1\r\n");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << cap;
  }
  void EnableBidi() {
    HANDLE h = nullptr;
    std::u16string name = kPrinterName;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &h, &all));
    DWORD needed = 0;
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetPrinterW(h, 2, buf.data(), needed, &needed));
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    info->Attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI | PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS;
    ASSERT_TRUE(SetPrinterW(h, 2, buf.data(), 0));
    ClosePrinter(h);
  }
  // Prints one page per tint; the cyan coverage the printer received.
  std::vector<double> PrintTints(bool askLoader) {
    std::vector<std::string> paths;
    for (size_t i = 0; i < std::size(kTints); ++i) {
      char json[256];
      std::snprintf(
          json, sizeof json,
          "{\"page\": {\"width_pt\": 595.276, \"height_pt\": 841.89}, \"ops\": [{\"op\": \"fill_rect\", "
          "\"x\": 150, \"y\": 300, \"w\": 200, \"h\": 200, \"rgb\": [%.3f, 1, 1]}]}",
          1.0 - kTints[i]);
      const std::string path = pages_ + "/tint" + std::to_string(i) + ".json";
      std::ofstream(path) << json;
      paths.push_back(path);
    }
    DriverDevmode dm{};
    EXPECT_TRUE(print_setup::BandingDevmode(kModel, kPrinterName, &dm));
    dm.UDIgnoreDCS = askLoader ? 0 : 1;
    const size_t before = printer_->Documents().size();
    std::string error;
    EXPECT_TRUE(page_player::PrintPages(kPrinterName, paths, u"tints", &error, &dm.dm)) << error;
    const auto documents = printer_->Documents();
    EXPECT_GT(documents.size(), before);
    if (documents.size() <= before) return {};
    const std::vector<uint8_t>& bytes = documents.back();
    jobreader::Job job;
    EXPECT_TRUE(jobreader::ReadJob(bytes.data(), bytes.size(), job, error)) << error;
    EXPECT_TRUE(jobreader::DecodePlanes(job, error)) << error;
    std::vector<double> coverage;
    for (const jobreader::Page& page : job.pages) coverage.push_back(PatchCoverage(page.planes[0]));
    EXPECT_EQ(coverage.size(), std::size(kTints));
    return coverage;
  }

  // Channel documents (the loader's request jobs) the port has started.
  size_t ChannelDocuments() {
    auto calls = reinterpret_cast<PFN_PortMonCalls>(GetProcAddress(pm_, "PortMonCalls"));
    std::vector<PORTMON_CALL> log(calls(nullptr, 0));
    calls(log.data(), DWORD(log.size()));
    return size_t(std::count_if(log.begin(), log.end(), [](const PORTMON_CALL& call) {
      return std::string(call.szCall) == "StartDocPort" && call.dwLevel == 2;
    }));
  }
  // The time stamp of the monitor's stored answer, as the loader reads it.
  DWORD AnswerDate() {
    HKEY key;
    DWORD date = 0, size = sizeof date;
    if (RegOpenKeyExA(HKEY_USERS, ".DEFAULT\\Software\\Corvane\\USB001", 0, KEY_READ, &key) != ERROR_SUCCESS)
      return 0;
    RegQueryValueExA(key, "Date", nullptr, nullptr, reinterpret_cast<LPBYTE>(&date), &size);
    RegCloseKey(key);
    return date;
  }

  HMODULE pm_ = nullptr, ui_ = nullptr;
  simprinter::Printer* printer_ = nullptr;
  CRITICAL_SECTION lock_;
  std::string pages_;
};

// Between jobs the port holds no capability values, so the spooler's
// printer-data question finds no answer and the loader takes its request
// job's whole road: a channel document whose 16 bytes the monitor takes
// off the stream, the printer asked, the answer stored with a fresh time
// stamp and polled for.
TEST_F(CalibrationLoopTest, AnsweredDensitiesBringThePrintedDensitiesTowardTheNominalPrinter) {
  for (double strength : {0.8, 1.25}) {
    SCOPED_TRACE("cyan toner strength " + std::to_string(strength));
    printer_->SetTonerStrength(printer_model::kCyan, strength);
    printer_model::PrinterModel nominal = printer_model::NominalPrinter(), actual = nominal;
    actual.strength[printer_model::kCyan] = strength;

    const std::vector<double> plain = PrintTints(false);
    const auto before = printer_->Commands();
    const size_t inquiries =
        size_t(std::count(before.begin(), before.end(), std::string("@PJL DINQUIRE ZEBXFERADJUSTDCS")));
    const size_t channelsBefore = ChannelDocuments();
    const DWORD dateBefore = AnswerDate();
    const std::vector<double> tuned = PrintTints(true);
    ASSERT_EQ(plain.size(), std::size(kTints));
    ASSERT_EQ(tuned.size(), std::size(kTints));
    // The answer came from the printer through the monitor, for the one
    // request job, and was stored with a new time stamp.
    const auto commands = printer_->Commands();
    EXPECT_GT(
        size_t(std::count(commands.begin(), commands.end(), std::string("@PJL DINQUIRE ZEBXFERADJUSTDCS"))),
        inquiries);
    EXPECT_EQ(ChannelDocuments(), channelsBefore + 1);
    EXPECT_NE(AnswerDate(), dateBefore);

    double errPlain = 0, errTuned = 0;
    for (size_t i = 0; i < std::size(kTints); ++i) {
      const double target = printer_model::SensorDensity(nominal, printer_model::kCyan, plain[i]);
      const double dPlain = printer_model::SensorDensity(actual, printer_model::kCyan, plain[i]);
      const double dTuned = printer_model::SensorDensity(actual, printer_model::kCyan, tuned[i]);
      std::printf("strength %.2f tint %.2f: coverage %.3f -> %.3f, density %.3f -> %.3f, target %.3f\n",
                  strength, kTints[i], plain[i], tuned[i], dPlain, dTuned, target);
      errPlain += std::abs(dPlain - target);
      errTuned += std::abs(dTuned - target);
    }
    std::printf("strength %.2f: mean density error %.4f without the answer, %.4f with it\n", strength,
                errPlain / std::size(kTints), errTuned / std::size(kTints));
    EXPECT_LT(errTuned, errPlain);
  }
}

}  // namespace
