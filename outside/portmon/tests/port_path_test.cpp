// The spooler's port path: a page printed by the page player goes through
// a language monitor and the port monitor stand-in to the simulated
// printer byte for byte; channel documents reach the port at once at
// level 2; printer data is asked of the port first; the monitors' threads
// see the spooler's HKCU, the port threads the job user's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "jobreader/job_reader.h"
#include "page_player/page_player.h"
#include "platform/internal/clock.h"
#include "platform/internal/host.h"
#include "platform/internal/loader_hooks.h"
#include "platform/internal/spooler_jobs.h"
#include "platform/windows.h"
#include "platform_testing/driver_fixture.h"
#include "portmon/portmon.h"
#include "print_setup/print_setup.h"
#include "simprinter/sim_printer.h"

extern "C" {
// Must match the declaration inside TESTLMON.DLL field for field: the module fills arrays of this
// type that the test allocates, and nothing but the equal layout ties the two together.
typedef struct _TESTLM_CALL {
  char szCall[24];
  DWORD dwLevel, dwJobId, dwMode, dwDocJobId, cbData, dwJobStatus;
} TESTLM_CALL;
typedef DWORD(WINAPI* PFN_TestLmCalls)(TESTLM_CALL* calls, DWORD cMax);
typedef const CRITICAL_SECTION*(WINAPI* PFN_TestLmLock)(void);
}

namespace {

namespace fs = std::filesystem;

constexpr LPCWSTR kModel = u"Kalto-C Color 1";
constexpr LPCWSTR kPortMonitor = u"Sim Port";
constexpr LPCWSTR kLanguageMonitor = u"Test Language Monitor";

template <typename F>
F Bind(HMODULE m, const char* name) {
  return reinterpret_cast<F>(GetProcAddress(m, name));
}

// Monitors are registered by bare file name, so their modules have to be in System32 first.
void InstallMonitorFile(const fs::path& from) {
  std::string system32;
  ASSERT_TRUE(plat::MapPath(u"C:\\Windows\\System32", system32));
  fs::create_directories(system32);
  fs::copy_file(from, fs::path(system32) / from.filename(), fs::copy_options::overwrite_existing);
}

void AddMonitor(LPCWSTR name, LPCWSTR dll) {
  // Writable copies, because the structure takes non-const strings; they have to live until
  // AddMonitorW returns.
  std::u16string n = name, d = dll;
  MONITOR_INFO_2W info{n.data(), nullptr, d.data()};
  ASSERT_TRUE(AddMonitorW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
}

// Sets up a printer whose jobs pass through the language monitor to the simulated port. Tests
// drive the spooler's public functions and then compare what each layer recorded: the language
// monitor's notes, the port's bytes and calls, and the printer's documents and commands.
class PortPathTest : public plat_testing::DriverTest {
 protected:
  plat_testing::DriverInstallOptions InstallOptions() const override {
    plat_testing::DriverInstallOptions o;
    o.driverName = kModel;
    o.monitorName = withLanguageMonitor_ ? kLanguageMonitor : u"";
    return o;
  }

  void SetUp() override {
    DriverTest::SetUp();
    // A failed ASSERT in the base leaves only the base function, so it has to be checked here
    // before building on a half-made setup.
    if (HasFatalFailure()) return;
    InstallMonitorFile(fs::path(plat_testing::BuiltBinDir()) / "SIMPMON.DLL");
    InstallMonitorFile(fs::path(PORTMON_TEST_MODULE_DIR) / "TESTLMON.DLL");
    AddMonitor(kPortMonitor, u"SIMPMON.DLL");
    AddMonitor(kLanguageMonitor, u"TESTLMON.DLL");
    // The port names its monitor, so it can only be added once that monitor is registered.
    ASSERT_TRUE(PlatSpoolerAddPort(kPortName, kPortMonitor));
    // A second load of a module in the same process gives the same instance, so these exports look
    // at the ports that the spooler is using.
    pm_ = LoadLibraryW(u"SIMPMON.DLL");
    ASSERT_NE(pm_, nullptr);
    printer_ = Bind<PFN_PortMonPrinter>(pm_, "PortMonPrinter")(kPortName);
    // Forgets what the setup itself caused, so that tests can expect exact counts in the spooler's
    // logs.
    PlatSpoolerClearCallLogs();
  }

  void TearDown() override {
    // The monitors are shut down while both modules are still held. Freeing first could unload
    // code that the spooler has yet to call.
    PlatSpoolerShutdownMonitors();
    if (lm_) FreeLibrary(lm_);
    if (pm_) {
      Bind<PFN_PortMonReset>(pm_, "PortMonReset")();
      FreeLibrary(pm_);
    }
    DriverTest::TearDown();
  }

  HANDLE Open(DWORD access = PRINTER_ALL_ACCESS) {
    HANDLE h = nullptr;
    std::u16string name = kPrinterName;
    PRINTER_DEFAULTSW d{nullptr, nullptr, access};
    EXPECT_TRUE(OpenPrinterW(name.data(), &h, &d));
    return h;
  }

  // The language monitor is loaded by the spooler with the first job.
  std::vector<TESTLM_CALL> LanguageMonitorCalls() {
    // Loaded on first use and kept, so TearDown has one reference to free. Loading it in SetUp
    // would spoil the test that expects this module never to be loaded.
    if (!lm_) lm_ = LoadLibraryW(u"TESTLMON.DLL");
    auto calls = Bind<PFN_TestLmCalls>(lm_, "TestLmCalls");
    // The first call asks for the count and the second fills the array, so no job may be running
    // between the two.
    std::vector<TESTLM_CALL> out(calls(nullptr, 0));
    calls(out.data(), DWORD(out.size()));
    return out;
  }

  std::vector<TESTLM_CALL> CallsNamed(const char* name) {
    std::vector<TESTLM_CALL> out;
    for (const TESTLM_CALL& c : LanguageMonitorCalls())
      if (std::string(c.szCall) == name) out.push_back(c);
    return out;
  }

  std::vector<BYTE> PortBytes() {
    auto bytes = Bind<PFN_PortMonBytes>(pm_, "PortMonBytes");
    std::vector<BYTE> out(bytes(kPortName, nullptr, 0));
    bytes(kPortName, out.data(), DWORD(out.size()));
    return out;
  }

  std::vector<DWORD> PortWriteSizes() {
    auto sizes = Bind<PFN_PortMonWriteSizes>(pm_, "PortMonWriteSizes");
    std::vector<DWORD> out(sizes(kPortName, nullptr, 0));
    sizes(kPortName, out.data(), DWORD(out.size()));
    return out;
  }

  std::vector<PORTMON_CALL> PortCalls() {
    auto calls = Bind<PFN_PortMonCalls>(pm_, "PortMonCalls");
    std::vector<PORTMON_CALL> out(calls(nullptr, 0));
    calls(out.data(), DWORD(out.size()));
    return out;
  }

  // Looks under HKEY_USERS by hive name, so the answer doesn't depend on the identity of the
  // test's own thread. A missing key gives 0 as well, which is why the values written for these
  // checks are not 0.
  DWORD HkcuValue(const std::u16string& hive, const char16_t* sub) {
    std::u16string path = hive + u"\\Software\\TestLm\\" + sub;
    HKEY key;
    DWORD value = 0, size = 4;
    if (RegOpenKeyExW(HKEY_USERS, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    RegQueryValueExW(key, u"Value", nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    return value;
  }

  bool withLanguageMonitor_ = true;
  HMODULE pm_ = nullptr;
  HMODULE lm_ = nullptr;
  simprinter::Printer* printer_ = nullptr;
};

TEST_F(PortPathTest, PrintedPageReachesThePrinterByteForByteInTheWritesItWasSpooledIn) {
  // Printed jobs stay, so the spooled bytes can be compared.
  HANDLE h = Open();
  {
    BYTE buffer[4096];
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterW(h, 2, buffer, sizeof buffer, &needed));
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer);
    // Changed in place and handed back in the same buffer, because the structure's string pointers
    // point into it.
    info->Attributes |= PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS;
    ASSERT_TRUE(SetPrinterW(h, 2, buffer, 0));
  }
  HMODULE ui = LoadLibraryW((installed_.driverFolder + u"\\VRDX_UI.DLL").c_str());
  ASSERT_NE(ui, nullptr);
  CRITICAL_SECTION lock;
  InitializeCriticalSection(&lock);
  // The lock and the module stay in use until UnhostDriverData, so both are released only after
  // it.
  print_setup::HostDriverData(ui, &lock);
  ASSERT_TRUE(print_setup::LoadModel(kModel, TRUE));
  DriverDevmode dm{};
  ASSERT_TRUE(print_setup::BandingDevmode(kModel, kPrinterName, &dm));
  std::string pages;
  ASSERT_TRUE(plat::MapPath(u"C:\\pages", pages));
  fs::create_directories(pages);
  std::string page = pages + "/page.json";
  std::ofstream(page) << R"({"page": {"width_pt": 595, "height_pt": 842}, "ops": [
      {"op": "fill_rect", "x": 72, "y": 600, "w": 200, "h": 100, "rgb": [0.9, 0.1, 0.1]},
      {"op": "text", "x": 72, "y": 500, "size": 24, "font": "DejaVu Sans", "text": "Port path", "rgb": [0, 0, 0]}]})";
  std::string error;
  // Prints through the spooler with the driver's own settings; the job that this leaves behind is
  // the reference for everything below.
  ASSERT_TRUE(page_player::PrintPages(kPrinterName, {page}, u"port path", &error, &dm.dm)) << error;
  print_setup::UnhostDriverData();
  DeleteCriticalSection(&lock);
  FreeLibrary(ui);

  DWORD next = 1, job = 0;
  std::u16string spool;
  ASSERT_TRUE(print_setup::NewestJob(kPrinterName, &next, &job, &spool));
  std::string host;
  ASSERT_TRUE(plat::MapPath(spool, host));
  std::ifstream in(host, std::ios::binary);
  std::vector<BYTE> spooled((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Two empty buffers would compare equal, so the comparison below means something only for a
  // spool file of real size.
  ASSERT_GT(spooled.size(), 1000u);
  DWORD count = 0;
  // Null and 0 ask for the number of writes; the second call fetches their sizes.
  ASSERT_TRUE(PlatSpoolerGetJobWrites(h, job, nullptr, 0, &count));
  std::vector<DWORD> writes(count);
  ASSERT_TRUE(PlatSpoolerGetJobWrites(h, job, writes.data(), count, &count));

  // Through both monitors unchanged, one WritePort per WritePrinter.
  EXPECT_EQ(PortBytes(), spooled);
  // Compares the sizes in order, so writes that were merged or split on the way fail here even
  // when the bytes are right.
  EXPECT_EQ(PortWriteSizes(), writes);
  std::vector<TESTLM_CALL> starts = CallsNamed("StartDocPort");
  ASSERT_EQ(starts.size(), 1u);
  // An ordinary spooled job starts its port document at level 1; the channel document in a later
  // test comes at level 2.
  EXPECT_EQ(starts[0].dwLevel, 1u);
  EXPECT_EQ(starts[0].dwJobId, job);
  EXPECT_EQ(CallsNamed("WritePort").size(), writes.size());
  // The language monitor's EndDocPort saw the job printing, and its
  // SetJob and SetPrinter reached the spooler.
  std::vector<TESTLM_CALL> ends = CallsNamed("EndDocPort");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_TRUE(ends[0].dwJobStatus & JOB_STATUS_PRINTING);
  DWORD jobIds[4], commands[4];
  // The array has room for four, but just one entry is expected, from the SetJobA in the language
  // monitor's EndDocPort.
  ASSERT_EQ(PlatSpoolerJobControlLog(kPrinterName, jobIds, commands, 4), 1u);
  EXPECT_EQ(jobIds[0], job);
  EXPECT_EQ(commands[0], DWORD(JOB_CONTROL_LAST_PAGE_EJECTED));
  DWORD status[4];
  EXPECT_EQ(PlatSpoolerStatusLog(kPrinterName, status, 4), 1u);

  // The printer kept the whole document; the job reader opens it.
  std::vector<std::vector<uint8_t>> documents = printer_->Documents();
  ASSERT_EQ(documents.size(), 1u);
  // Given both ends of both ranges, std::equal also fails on different lengths, so a cut-off
  // document can't pass.
  EXPECT_TRUE(std::equal(documents[0].begin(), documents[0].end(), spooled.begin(), spooled.end()));
  jobreader::Job read;
  ASSERT_TRUE(jobreader::ReadJob(documents[0].data(), documents[0].size(), read, error)) << error;
  EXPECT_EQ(read.pages.size(), 1u);

  // Kept as printed, no longer printing.
  BYTE info[1024];
  DWORD needed = 0;
  ASSERT_TRUE(GetJobA(h, job, 1, info, sizeof info, &needed));
  // Masks two bits and expects one: the job must be marked printed and must no longer be marked
  // printing.
  EXPECT_EQ(reinterpret_cast<JOB_INFO_1A*>(info)->Status & (JOB_STATUS_PRINTING | JOB_STATUS_PRINTED),
            DWORD(JOB_STATUS_PRINTED));
  ClosePrinter(h);
}

TEST_F(PortPathTest, MonitorThreadsWriteTheSpoolerHiveAndPortThreadsTheJobUsers) {
  HANDLE h = Open();
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"identity"), nullptr, nullptr};
  DWORD job = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(job, 0u);
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(h, const_cast<char*>("x"), 1, &written));
  // The checks follow directly, so they rely on the job having gone through the monitors by the
  // time this returns.
  ASSERT_TRUE(EndDocPrinter(h));
  ClosePrinter(h);
  // The monitor's own thread: HKEY_USERS\.DEFAULT; StartDocPort: the user's,
  // in a volatile key.
  EXPECT_EQ(HkcuValue(u".DEFAULT", u"Writer"), 1u);
  // Each value is looked for in both hives: found in the expected one and absent from the other,
  // so a write that landed in both would fail too.
  EXPECT_EQ(HkcuValue(u"User", u"Writer"), 0u);
  // HKEY_LOCAL_MACHINE passed as a key reaches the machine's hive.
  HKEY machine;
  DWORD value = 0, size = 4;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\TestLm\\Writer", 0, KEY_READ, &machine),
            ERROR_SUCCESS);
  RegQueryValueExW(machine, u"Value", nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size);
  RegCloseKey(machine);
  EXPECT_EQ(value, 2u);
  EXPECT_EQ(HkcuValue(u"User", u"Document"), job);
  EXPECT_EQ(HkcuValue(u".DEFAULT", u"Document"), 0u);
  // A thread started from the impersonating one runs as the spooler again.
  EXPECT_EQ(HkcuValue(u".DEFAULT", u"DocumentThread"), job);
  EXPECT_EQ(HkcuValue(u"User", u"DocumentThread"), 0u);
  // The Document key was created with REG_OPTION_VOLATILE, the Writer key with no options; the
  // pair shows that the option reaches the registry.
  EXPECT_TRUE(PlatRegistryIsKeyVolatile(HKEY_USERS, u"User\\Software\\TestLm\\Document"));
  EXPECT_FALSE(PlatRegistryIsKeyVolatile(HKEY_USERS, u".DEFAULT\\Software\\TestLm\\Writer"));
  // The printed job is gone.
  EXPECT_FALSE(GetJobA(Open(), job, 1, nullptr, 0, &written));
}

TEST_F(PortPathTest, ChannelDocumentGoesToThePortAtOnceAtLevelTwoWhileAnotherJobSpools) {
  HANDLE spooling = Open();
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"long job"), nullptr, nullptr};
  DWORD first = StartDocPrinterW(spooling, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(first, 0u);
  DWORD written = 0;
  // Stays in the spool: the single StartDocPort found below belongs to the channel document, not
  // to this job.
  ASSERT_TRUE(WritePrinter(spooling, const_cast<char*>("FIRST"), 5, &written));

  HANDLE channel = Open();
  DOC_INFO_3A request{const_cast<LPSTR>("DCSAdjust"), nullptr, nullptr, DI_CHANNEL};
  DWORD second = StartDocPrinterA(channel, 3, reinterpret_cast<LPBYTE>(&request));
  ASSERT_NE(second, 0u);
  std::vector<TESTLM_CALL> starts = CallsNamed("StartDocPort");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].dwLevel, 2u);
  EXPECT_EQ(starts[0].dwMode, DWORD(DI_CHANNEL));
  // The job id inside the document structure is 0; the real one arrives as the separate JobId
  // argument, checked next.
  EXPECT_EQ(starts[0].dwDocJobId, 0u);
  EXPECT_EQ(starts[0].dwJobId, second);
  // Printing while it is open; the other job still spools.
  BYTE jobs[4096];
  DWORD needed = 0, returned = 0;
  ASSERT_TRUE(EnumJobsA(channel, 0, 32, 1, jobs, sizeof jobs, &needed, &returned));
  ASSERT_EQ(returned, 2u);
  for (DWORD i = 0; i < returned; ++i) {
    const auto& j = reinterpret_cast<JOB_INFO_1A*>(jobs)[i];
    // Holds for either order of the list: the printing bit must be set for the channel's job and
    // clear for the other.
    EXPECT_EQ((j.Status & JOB_STATUS_PRINTING) != 0, j.JobId == second) << j.JobId;
  }
  // Each WritePrinter is one WritePort, at once.
  ASSERT_TRUE(WritePrinter(channel, const_cast<char*>("ZebXferAdjustDCS"), 16, &written));
  EXPECT_EQ(written, 16u);
  // The literal's array ends in a terminator, which the minus 1 leaves out, giving the 16 bytes
  // written.
  EXPECT_EQ(PortBytes(), std::vector<BYTE>(std::begin("ZebXferAdjustDCS"), std::end("ZebXferAdjustDCS") - 1));
  ASSERT_TRUE(EndDocPrinter(channel));
  EXPECT_EQ(CallsNamed("EndDocPort").size(), 1u);

  // The first job follows after its own end.
  ASSERT_TRUE(EndDocPrinter(spooling));
  std::vector<BYTE> all = PortBytes();
  // FIRST was written before the channel document but comes after it, because a spooled job waits
  // for its own EndDocPrinter.
  EXPECT_EQ(std::string(all.begin(), all.end()), "ZebXferAdjustDCSFIRST");
  starts = CallsNamed("StartDocPort");
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[1].dwLevel, 1u);
  EXPECT_EQ(starts[1].dwJobId, first);
  ClosePrinter(channel);
  ClosePrinter(spooling);
}

TEST_F(PortPathTest, PrinterDataAsksThePortFirstThenTheStoredValues) {
  HANDLE h = Open();
  DWORD stored = 7;
  ASSERT_EQ(
      SetPrinterDataA(h, const_cast<LPSTR>("BusyTimeOut"), REG_DWORD, reinterpret_cast<LPBYTE>(&stored), 4),
      DWORD(ERROR_SUCCESS));
  // Halves one strength away from full, so that the answer can be told from a report with four
  // equal strengths. The expected text below uses 1, 0.5, 1, 1.
  printer_->SetTonerStrength(1, 0.5);
  char text[512] = {};
  DWORD type = 0, needed = 0;
  ASSERT_EQ(GetPrinterDataA(h, const_cast<LPSTR>("ZebXferAdjustDCS"), &type, reinterpret_cast<LPBYTE>(text),
                            sizeof text, &needed),
            DWORD(ERROR_SUCCESS));
  uint32_t counters[4] = {1200, 1200, 1200, 1200};
  double strength[4] = {1, 0.5, 1, 1};
  // The text is taken by its returned length, since the language monitor adds no terminator.
  EXPECT_EQ(std::string(text, needed), simprinter::DensityReport(strength, counters));
  // The language monitor refuses other names: the stored value answers.
  DWORD value = 0;
  // The type and the value 7 come from SetPrinterDataA above. A refusal by the port must lead to
  // the stored value and not to an error.
  ASSERT_EQ(GetPrinterDataA(h, const_cast<LPSTR>("BusyTimeOut"), &type, reinterpret_cast<LPBYTE>(&value), 4,
                            &needed),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(value, 7u);
  // Only the DINQUIRE query went to the printer; no document was made.
  std::vector<std::string> commands = printer_->Commands();
  // Two values were asked for but only one command arrived, so the refused name never reached the
  // printer.
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], "@PJL DINQUIRE ZEBXFERADJUSTDCS");
  EXPECT_TRUE(printer_->Documents().empty());
  ClosePrinter(h);
}

TEST_F(PortPathTest, PartialAndFailedWritesAreWrittenAgainFromWhereThePortStopped) {
  auto script = Bind<PFN_PortMonScriptWrite>(pm_, "PortMonScriptWrite");
  // Consumed in order by the writes that follow. Of the ten digits, the first write takes 012, the
  // next two take nothing, the fourth takes 3456, and with the script used up the last takes 789.
  script(kPortName, PORTMON_WRITE_PART, 3, 0);
  script(kPortName, PORTMON_WRITE_NOTHING, 0, 0);
  script(kPortName, PORTMON_WRITE_FAIL, 0, ERROR_NOT_READY);
  script(kPortName, PORTMON_WRITE_PART, 4, 0);
  // Speeds the clock up so that this wait passes quickly; it is set back to 1 after the document
  // so that the scale doesn't carry on.
  plat::SetClockScale(1000);  // the spooler waits a second after a failed write
  HANDLE h = Open();
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"retries"), nullptr, nullptr};
  ASSERT_NE(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(h, const_cast<char*>("0123456789"), 10, &written));
  ASSERT_TRUE(WritePrinter(h, const_cast<char*>("ab"), 2, &written));
  ASSERT_TRUE(EndDocPrinter(h));
  plat::SetClockScale(1);
  std::vector<BYTE> bytes = PortBytes();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789ab");
  // 3, 0, (failed), 4, the remaining 3, then the second write.
  EXPECT_EQ(PortWriteSizes(), (std::vector<DWORD>{3, 0, 4, 3, 2}));
  ClosePrinter(h);
}

TEST_F(PortPathTest, PortThatWillNotOpenLeavesTheJobWithAnError) {
  Bind<PFN_PortMonFailOpen>(pm_, "PortMonFailOpen")(kPortName, ERROR_ACCESS_DENIED);
  HANDLE h = Open();
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"unopened"), nullptr, nullptr};
  // Starting, writing and ending all succeed because the job is only spooled at that stage; the
  // refused open shows in the job's status alone.
  DWORD job = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(job, 0u);
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(h, const_cast<char*>("x"), 1, &written));
  EXPECT_TRUE(EndDocPrinter(h));
  BYTE info[1024];
  DWORD needed = 0;
  ASSERT_TRUE(GetJobA(h, job, 1, info, sizeof info, &needed));
  // The job is still there to be asked, unlike a printed one, and nothing of it got to the port.
  EXPECT_TRUE(reinterpret_cast<JOB_INFO_1A*>(info)->Status & JOB_STATUS_ERROR);
  EXPECT_TRUE(PortBytes().empty());
  ClosePrinter(h);
}

TEST_F(PortPathTest, LanguageMonitorWritesHoldItsLockAndStartDocDoesNot) {
  HANDLE h = Open();
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"locks"), nullptr, nullptr};
  ASSERT_NE(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(h, const_cast<char*>("x"), 1, &written));
  // The language monitor is loaded with the first job; watch its lock from
  // then on.
  if (!lm_) lm_ = LoadLibraryW(u"TESTLMON.DLL");
  ASSERT_TRUE(EndDocPrinter(h));
  // The lock can be had only after the first job: TestLmLock gives null until the spooler has
  // initialized the monitor. The second job is the one observed.
  Bind<PFN_PortMonWatchLock>(pm_, "PortMonWatchLock")(Bind<PFN_TestLmLock>(lm_, "TestLmLock")());
  ASSERT_NE(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  ASSERT_TRUE(WritePrinter(h, const_cast<char*>("y"), 1, &written));
  ASSERT_TRUE(EndDocPrinter(h));
  std::vector<PORTMON_CALL> calls = PortCalls();
  ASSERT_GE(calls.size(), 3u);
  // The log still holds the first job's calls, so the second job is read from the end: its start,
  // its one write and its end.
  const PORTMON_CALL* last[3] = {&calls[calls.size() - 3], &calls[calls.size() - 2],
                                 &calls[calls.size() - 1]};
  EXPECT_STREQ(last[0]->szCall, "StartDocPort");
  EXPECT_FALSE(last[0]->bLockHeld);
  EXPECT_STREQ(last[1]->szCall, "WritePort");
  // True only when the thread inside the port's WritePort is the one that owns the lock, so a lock
  // held by some other thread would not count.
  EXPECT_TRUE(last[1]->bLockHeld);
  EXPECT_STREQ(last[2]->szCall, "EndDocPort");
  EXPECT_FALSE(last[2]->bLockHeld);
  ClosePrinter(h);
}

class PortWithoutLanguageMonitorTest : public PortPathTest {
 protected:
  void SetUp() override {
    // InstallOptions reads this flag, so it is cleared before the base setup; cleared later, the
    // driver would already be tied to the language monitor.
    withLanguageMonitor_ = false;
    PortPathTest::SetUp();
  }
};

TEST_F(PortWithoutLanguageMonitorTest, JobGoesStraightToThePortMonitor) {
  HANDLE h = Open();
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"direct"), nullptr, nullptr};
  DWORD job = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(h, const_cast<char*>("direct"), 6, &written));
  ASSERT_TRUE(EndDocPrinter(h));
  std::vector<PORTMON_CALL> calls = PortCalls();
  std::vector<std::string> names;
  for (const PORTMON_CALL& c : calls) names.push_back(c.szCall);
  // The whole log in order, beginning with the monitor's initialization. It ends with EndDocPort:
  // no close is logged along with the end of the document.
  EXPECT_EQ(names, (std::vector<std::string>{"InitializePrintMonitor2", "OpenPort", "StartDocPort",
                                             "WritePort", "EndDocPort"}));
  // Index 2 is the StartDocPort entry of the list above.
  EXPECT_EQ(calls[2].dwLevel, 1u);
  EXPECT_EQ(calls[2].dwJobId, job);
  // Holds only while this test keeps away from the helpers that load the module themselves,
  // LanguageMonitorCalls and CallsNamed.
  EXPECT_EQ(PlatLoaderLoadCount(u"TESTLMON.DLL"), 0u);
  ClosePrinter(h);
}

}  // namespace
