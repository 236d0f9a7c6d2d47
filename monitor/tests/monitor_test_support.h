// Support of the monitor's tests: a port monitor below that notes its
// calls, the spooler's registry functions over the registry, a reader of
// the shared block written from its stored offsets, and a fixture with the
// driver and a printer on USB001 installed and the spooler's identity.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "monitor/language_monitor.h"
#include "monitor/monitor_entry.h"
#include "platform/internal/identity.h"
#include "platform/windows.h"
#include "platform_testing/driver_fixture.h"

namespace montest {

// Offsets of the shared block as the status-monitor program reads them.
constexpr size_t kOffBlockSize = 0, kOffWarningMode = 4, kOffPortOpen = 20, kOffJobActive = 24,
                 kOffKeepLastStatus = 28, kOffMonitorBusy = 160, kOffMainCode = 164, kOffSubCode = 168,
                 kOffOnline = 172, kOffCodes = 176, kOffCodeCount = 1196, kOffDocument = 2224,
                 kOffDeviceId = 2480, kOffDocWord1 = 3532, kOffDocWord2 = 3548, kOffDocWord3 = 3552,
                 kOffWarningRequest = 3556, kOffWarningShown = 3560, kOffWarningAnswer = 3564,
                 kOffJobData = 4592;
constexpr DWORD kBlockBytes = 4596;

// The port monitor below: every port opens unless failOpen names an error.
struct LowerPortMonitor {
  static inline std::atomic<DWORD> failOpen{0};
  static inline std::atomic<int> opens{0}, closes{0}, startDocs{0}, endDocs{0};
  static inline std::atomic<DWORD> bytesWritten{0};

  static void Reset() {
    failOpen = 0;
    opens = closes = startDocs = endDocs = 0;
    bytesWritten = 0;
  }
  static BOOL WINAPI OpenPort(HANDLE, LPWSTR, PHANDLE pHandle) {
    if (DWORD e = failOpen.load()) {
      SetLastError(e);
      return FALSE;
    }
    ++opens;
    *pHandle = reinterpret_cast<HANDLE>(0x5150);
    return TRUE;
  }
  static BOOL WINAPI StartDocPort(HANDLE, LPWSTR, DWORD, DWORD, LPBYTE) {
    ++startDocs;
    return TRUE;
  }
  static BOOL WINAPI WritePort(HANDLE, LPBYTE, DWORD cb, LPDWORD pcb) {
    bytesWritten += cb;
    *pcb = cb;
    return TRUE;
  }
  static BOOL WINAPI ReadPort(HANDLE, LPBYTE, DWORD, LPDWORD pcb) {
    *pcb = 0;
    return TRUE;
  }
  static BOOL WINAPI EndDocPort(HANDLE) {
    ++endDocs;
    return TRUE;
  }
  static BOOL WINAPI ClosePort(HANDLE) {
    ++closes;
    return TRUE;
  }
  static MONITOR2 Table() {
    MONITOR2 t{};
    t.cbSize = sizeof t;
    t.pfnOpenPort = OpenPort;
    t.pfnStartDocPort = StartDocPort;
    t.pfnWritePort = WritePort;
    t.pfnReadPort = ReadPort;
    t.pfnEndDocPort = EndDocPort;
    t.pfnClosePort = ClosePort;
    return t;
  }
};

// The spooler's registry functions over the platform registry; hSpooler
// must be the token handed in MONITORINIT.
struct SpoolerRegistry {
  static inline int token = 0;
  static bool Ours(HANDLE hSpooler) { return hSpooler == &token; }
  static LONG WINAPI CreateKey(HANDLE hcKey, LPCWSTR sub, DWORD options, REGSAM sam, PSECURITY_ATTRIBUTES,
                               PHANDLE phk, PDWORD disposition, HANDLE hSpooler) {
    if (!Ours(hSpooler)) return ERROR_INVALID_HANDLE;
    return RegCreateKeyExW(static_cast<HKEY>(hcKey), sub, 0, nullptr, options, sam, nullptr,
                           reinterpret_cast<PHKEY>(phk), disposition);
  }
  static LONG WINAPI OpenKey(HANDLE hcKey, LPCWSTR sub, REGSAM sam, PHANDLE phk, HANDLE hSpooler) {
    if (!Ours(hSpooler)) return ERROR_INVALID_HANDLE;
    return RegOpenKeyExW(static_cast<HKEY>(hcKey), sub, 0, sam, reinterpret_cast<PHKEY>(phk));
  }
  static LONG WINAPI CloseKey(HANDLE hcKey, HANDLE hSpooler) {
    return Ours(hSpooler) ? RegCloseKey(static_cast<HKEY>(hcKey)) : ERROR_INVALID_HANDLE;
  }
  static LONG WINAPI SetValue(HANDLE hcKey, LPCWSTR name, DWORD type, const BYTE* data, DWORD cb,
                              HANDLE hSpooler) {
    if (!Ours(hSpooler)) return ERROR_INVALID_HANDLE;
    return RegSetValueExW(static_cast<HKEY>(hcKey), name, 0, type, data, cb);
  }
  static LONG WINAPI DeleteValue(HANDLE hcKey, LPCWSTR name, HANDLE hSpooler) {
    return Ours(hSpooler) ? RegDeleteValueW(static_cast<HKEY>(hcKey), name) : ERROR_INVALID_HANDLE;
  }
  static LONG WINAPI QueryValue(HANDLE hcKey, LPCWSTR name, PDWORD type, PBYTE data, PDWORD cb,
                                HANDLE hSpooler) {
    if (!Ours(hSpooler)) return ERROR_INVALID_HANDLE;
    return RegQueryValueExW(static_cast<HKEY>(hcKey), name, nullptr, type, data, cb);
  }
  static MONITORREG Table() {
    MONITORREG r{};
    r.cbSize = sizeof r;
    r.fnCreateKey = CreateKey;
    r.fnOpenKey = OpenKey;
    r.fnCloseKey = CloseKey;
    r.fnSetValue = SetValue;
    r.fnDeleteValue = DeleteValue;
    r.fnQueryValue = QueryValue;
    return r;
  }
};

inline DWORD Word(const BYTE* block, size_t offset) {
  DWORD v;
  std::memcpy(&v, block + offset, 4);
  return v;
}
inline void PutWord(BYTE* block, size_t offset, DWORD v) {
  std::memcpy(block + offset, &v, 4);
}

// A view of a port's block opened by name, as the status monitor opens it.
class BlockReader {
 public:
  explicit BlockReader(const char* name) {
    mapping_ = OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name);
    if (mapping_) view_ = static_cast<BYTE*>(MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, kBlockBytes));
  }
  ~BlockReader() {
    if (view_) UnmapViewOfFile(view_);
    if (mapping_) CloseHandle(mapping_);
  }
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;
  bool ok() const { return view_ != nullptr; }
  DWORD operator[](size_t offset) const { return Word(view_, offset); }
  BYTE* bytes() const { return view_; }

 private:
  HANDLE mapping_ = nullptr;
  BYTE* view_ = nullptr;
};

// Stand-ins of the driver's files in a folder of their own, so an install
// copies three small files instead of every built DLL.
struct StandInDriverFiles {
  std::string src;
  plat_testing::DriverInstallOptions InstallOptionsFor() {
    char pattern[] = "/tmp/vrdx-mona-src-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    src = made ? made : "";
    std::filesystem::create_directories(src + "/bin");
    std::filesystem::create_directories(src + "/testdata/models");
    for (const char* f : {"bin/VRDX_UI.DLL", "bin/VRDX_UM.DLL", "testdata/VRDX.DAT"})
      std::ofstream(src + "/" + f) << f;
    plat_testing::DriverInstallOptions o;
    o.binDir = src + "/bin";
    o.testdataDir = src + "/testdata";
    return o;
  }
  void Remove() {
    if (!src.empty()) std::filesystem::remove_all(src);
    src.clear();
  }
};

// A root with the driver (stand-in files) and a printer on USB001; the test
// thread runs as the spooler's account, as the monitor does.
class MonitorTest : public plat_testing::DriverTest {
 protected:
  plat_testing::DriverInstallOptions InstallOptions() const override { return stand_.InstallOptionsFor(); }
  void SetUp() override {
    DriverTest::SetUp();
    if (HasFatalFailure()) return;
    savedIdentity_ = plat::ThreadBaseIdentity();
    plat::SetThreadBaseIdentity(plat::kSpoolerAccount);
    LowerPortMonitor::Reset();
    reg_ = SpoolerRegistry::Table();
    init_.cbSize = sizeof init_;
    init_.hSpooler = &SpoolerRegistry::token;
    init_.pMonitorReg = &reg_;
    init_.bLocal = TRUE;
    lower_ = LowerPortMonitor::Table();
    table_ = InitializePrintMonitor2(&init_, &monitor_);
    ASSERT_NE(table_, nullptr);
  }
  void TearDown() override {
    if (monitor_) Shutdown(monitor_);
    plat::SetThreadBaseIdentity(savedIdentity_);
    stand_.Remove();
  }

  PortContext* Open(const char16_t* port, DWORD* pError = nullptr) {
    std::u16string p = port, printer = kPrinterName;
    HANDLE h = nullptr;
    SetLastError(0);
    BOOL ok = OpenPortEx(monitor_, reinterpret_cast<HANDLE>(0x77), p.data(), printer.data(), &h, &lower_);
    if (pError) *pError = ok ? 0 : GetLastError();
    return ok ? static_cast<PortContext*>(h) : nullptr;
  }
  LanguageMonitor* Monitor() { return static_cast<LanguageMonitor*>(monitor_); }

  mutable StandInDriverFiles stand_;
  std::u16string savedIdentity_;
  MONITORREG reg_{};
  MONITORINIT init_{};
  MONITOR2 lower_{};
  LPMONITOR2 table_ = nullptr;
  HANDLE monitor_ = nullptr;
};

}  // namespace montest
