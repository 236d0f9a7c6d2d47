// A 32-bit process and a 64-bit process on one platform root: this 32-bit
// test process is the status-monitor reader and the application whose
// loader asks for densities; the 64-bit peer runs the spooler with the
// 64-bit language monitor. What they share (the status block and its mutex,
// the registry, printer data and job records) must read the same in both.
#include <gtest/gtest.h>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "peer_process.h"
#include "platform/internal/shared_objects.h"
#include "platform/windows.h"
#include "platform_testing/driver_fixture.h"
#include "simprinter/sim_printer.h"

namespace {

constexpr LPCWSTR kModel = u"Kalto-C Color 1";
constexpr const char* kPrinter = "Kalto-C Color 1";
constexpr LPCWSTR kLanguageMonitor = u"Kalto-C Language Monitor";
// What the peer's printer reports (see the peer).
constexpr double kStrength[4] = {1.1, 0.9, 1.0, 0.8};
constexpr uint32_t kCounters[4] = {1200, 1200, 1200, 1200};

// The 64-bit peer running one command (see the peer).
class Peer : public crossbit::PeerProcess {
 public:
  explicit Peer(const char* command) : PeerProcess({command}) {}
  // The next line of its output; empty after 60 s or at its end.
  std::string ReadLine() { return PeerProcess::ReadLine(60000); }
  void Continue() { (void)Send(""); }
};

DWORD Word(const BYTE* block, size_t offset) {
  DWORD v;
  std::memcpy(&v, block + offset, 4);
  return v;
}

class CrossBitTest : public plat_testing::DriverTest {
 protected:
  plat_testing::DriverInstallOptions InstallOptions() const override {
    plat_testing::DriverInstallOptions o;
    o.driverName = kModel;
    o.monitorName = kLanguageMonitor;
    o.binFiles = {"VRDXLDCS.DLL", "VRDCWNXT.DLL"};
    return o;
  }
  void SetUp() override {
    DriverTest::SetUp();
    if (HasFatalFailure()) return;
    // Named objects are scoped to the run; the peer inherits it.
    plat::SharedRunId();
    AskForDensitiesAndStatus();
    EnableBidi();
  }
  // The model's capability section asks for the sensor densities and status.
  void AskForDensitiesAndStatus() {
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
  HANDLE OpenAll() {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSA all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    EXPECT_TRUE(OpenPrinterA(const_cast<LPSTR>(kPrinter), &h, &all));
    return h;
  }
  void EnableBidi() {
    HANDLE h = OpenAll();
    ASSERT_NE(h, nullptr);
    DWORD needed = 0;
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetPrinterW(h, 2, buf.data(), needed, &needed));
    reinterpret_cast<PRINTER_INFO_2W*>(buf.data())->Attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
    ASSERT_TRUE(SetPrinterW(h, 2, buf.data(), 0));
    ClosePrinter(h);
  }
  void MarkPrinting(DWORD jobId) {
    char id[16];
    std::snprintf(id, sizeof id, "%05u", unsigned(jobId));
    std::string path =
        std::string("SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\") + kPrinter + "\\Jobs\\" + id;
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    DWORD one = 1;
    RegSetValueExA(key, "Printing", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4);
    RegCloseKey(key);
  }
};

TEST_F(CrossBitTest, ThisProcessReadsTheStatusBlockOfThePeersMonitorUnderItsMutex) {
  Peer peer("publish");
  ASSERT_TRUE(peer.started());
  ASSERT_EQ(peer.ReadLine(), "ready");

  HANDLE mutex = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, "QXLMDUMAROMUTEX_USB001");
  ASSERT_NE(mutex, nullptr);
  HANDLE mapping =
      OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, "Global\\DUMARO_MON_SHEARD_INF_USB001");
  ASSERT_NE(mapping, nullptr);
  const BYTE* block =
      static_cast<const BYTE*>(MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(block, nullptr);

  ASSERT_EQ(WaitForSingleObject(mutex, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(Word(block, 0), 4596u);
  EXPECT_EQ(Word(block, 20), 1u);  // the port is open
  EXPECT_EQ(Word(block, 24), 0u);  // no document runs
  EXPECT_STREQ(reinterpret_cast<const char*>(block + 2224), "Crossbit status");
  EXPECT_EQ(Word(block, 4592), 1u);  // the document wrote data

  // The peer's port closes under the same mutex: not while this process
  // holds it.
  peer.Continue();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(Word(block, 20), 1u);
  ASSERT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(peer.Wait(), 0);
  EXPECT_EQ(Word(block, 20), 0u);

  UnmapViewOfFile(block);
  CloseHandle(mapping);
  CloseHandle(mutex);
}

TEST_F(CrossBitTest, ThisProcessesLoaderTakesTheDensitiesThePeersMonitorStored) {
  Peer peer("densities");
  ASSERT_TRUE(peer.started());
  ASSERT_EQ(peer.Wait(), 0);
  const std::string expected = simprinter::DensityReport(kStrength, kCounters);

  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_USERS, ".DEFAULT\\Software\\Corvane\\USB001", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  char stored[512] = {};
  DWORD type = 0, size = sizeof stored;
  EXPECT_EQ(RegQueryValueExA(key, "ZebXferAdjustDCS", nullptr, &type, reinterpret_cast<BYTE*>(stored), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_BINARY));
  EXPECT_EQ(std::string(stored, size), expected);
  DWORD date = 0;
  size = 4;
  EXPECT_EQ(RegQueryValueExA(key, "Date", nullptr, &type, reinterpret_cast<BYTE*>(&date), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_NE(date, 0u);
  RegCloseKey(key);

  // While another job prints, the loader only looks for the stored answer.
  HANDLE other = OpenAll();
  DOC_INFO_1A doc{const_cast<LPSTR>("another job"), nullptr, nullptr};
  const DWORD otherId = StartDocPrinterA(other, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(otherId, 0u);
  MarkPrinting(otherId);
  HMODULE loader = LoadLibraryW((installed_.driverFolder + u"\\VRDXLDCS.DLL").c_str());
  ASSERT_NE(loader, nullptr);
  auto get =
      reinterpret_cast<int(WINAPI*)(LPCSTR, LPSTR, DWORD)>(GetProcAddress(loader, MAKEINTRESOURCEA(1)));
  ASSERT_NE(get, nullptr);
  char text[512];
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(get(kPrinter, text, otherId + 100), 1);
  EXPECT_EQ(std::string(text), expected);
  FreeLibrary(loader);
  AbortPrinter(other);
  ClosePrinter(other);
}

}  // namespace
