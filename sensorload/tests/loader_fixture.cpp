// The loader tests' machine.
#include "loader_fixture.h"

#include <cstdio>
#include <cstring>

#include "platform/rpc.h"

namespace loader_test {

namespace {

// Brings the simulated machine into the state a test asks for, then calls the loader by ordinal
// and leaves its answer in text_. The printer setters each open the printer through Open, change
// one thing and close it again, while the other helpers write registry keys or the system
// configuration directly. The loader is loaded at the first Inquire and then kept, so the system
// version has to be set before that call. TearDown undoes the clock, the hooks and the libraries
// before the base fixture goes down.
const std::u16string kDriverFolder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

// Turns each byte into one UTF-16 unit, so the text has to be ASCII, as kPrinter is.
std::u16string Wide(const char* s) {
  return std::u16string(s, s + std::strlen(s));
}

}  // namespace

plat_testing::DriverInstallOptions LoaderTest::InstallOptions() const {
  plat_testing::DriverInstallOptions o;
  o.driverName = Wide(kPrinter);
  o.binFiles = {"VRDXLDCS.DLL", "VRDCWNXT.DLL"};
  return o;
}

void LoaderTest::SetUp() {
  DriverTest::SetUp();
  // A failed ASSERT leaves only the base's SetUp, so without this check the set-up would go on
  // with a half-built machine.
  if (HasFatalFailure()) return;
  // The request job polls 2000 times 10 ms: a fast machine clock.
  plat::SetClockScale(50);
}

void LoaderTest::TearDown() {
  if (loader_) FreeLibrary(loader_);
  if (netopt_) {
    // Reset comes before the free, because the function lives in the library that is about to be
    // unloaded.
    Bind<PFN_NetOptReset>(netopt_, "NetOptReset")();
    FreeLibrary(netopt_);
  }
  plat::SetClockScale(1);
  PlatLoaderResetHooks();
  PlatRegistryResetHooks();
  PlatRpcResetHosts();
  DriverTest::TearDown();
}

int LoaderTest::Inquire(DWORD jobId, const char* printer) {
  // A test that changes the system version after this has to free loader_ and null it, or the old
  // load stays in use.
  if (!loader_) loader_ = LoadLibraryW((kDriverFolder + u"VRDXLDCS.DLL").c_str());
  EXPECT_NE(loader_, nullptr);
  if (!loader_) return -1;
  auto get = Bind<PFN_DCS_GetSensorDensityA>(loader_, MAKEINTRESOURCEA(1));
  EXPECT_NE(get, nullptr);
  // The filling keeps a buffer the loader never wrote from passing for an empty text or for the
  // previous answer.
  std::memset(text_, 'x', sizeof text_);
  return get ? get(printer, text_, jobId) : -1;
}

HANDLE LoaderTest::Open() {
  HANDLE h = nullptr;
  std::u16string name = Wide(kPrinter);
  PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
  EXPECT_TRUE(OpenPrinterW(name.data(), &h, &d));
  return h;
}

namespace {

// Reads the whole level 2 record, lets change edit it and writes it back, so the other settings
// keep their values. Strings the edit points to lie outside the buffer and must live until
// SetPrinterW returns. A failed ASSERT leaves only this helper, so the caller still closes its
// handle.
template <typename Change>
void ChangeInfo2(HANDLE h, Change change) {
  DWORD needed = 0;
  // Without a buffer this call only reports the size needed.
  GetPrinterW(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterW(h, 2, buffer.data(), needed, &needed));
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
  change(info);
  ASSERT_TRUE(SetPrinterW(h, 2, buffer.data(), 0));
}

}  // namespace

void LoaderTest::SetPort(const std::u16string& port) {
  HANDLE h = Open();
  // The record takes a pointer to writable text, hence the local copy, which outlives the write.
  std::u16string p = port;
  ChangeInfo2(h, [&](PRINTER_INFO_2W* i) { i->pPortName = p.data(); });
  ClosePrinter(h);
}

void LoaderTest::SetShareName(const std::u16string& share) {
  HANDLE h = Open();
  std::u16string s = share;
  ChangeInfo2(h, [&](PRINTER_INFO_2W* i) { i->pShareName = s.data(); });
  ClosePrinter(h);
}

void LoaderTest::SetBidi(bool on) {
  HANDLE h = Open();
  ChangeInfo2(h, [&](PRINTER_INFO_2W* i) {
    i->Attributes = on ? (i->Attributes | PRINTER_ATTRIBUTE_ENABLE_BIDI)
                       : (i->Attributes & ~DWORD(PRINTER_ATTRIBUTE_ENABLE_BIDI));
  });
  ClosePrinter(h);
}

void LoaderTest::SetData(const char* name, DWORD type, const std::string& bytes) {
  HANDLE h = Open();
  EXPECT_EQ(SetPrinterDataA(h, const_cast<LPSTR>(name), type,
                            reinterpret_cast<LPBYTE>(const_cast<char*>(bytes.data())), DWORD(bytes.size())),
            DWORD(ERROR_SUCCESS));
  ClosePrinter(h);
}

// Asks for the size first, then reads. On failure neither *bytes nor *type is touched.
bool LoaderTest::GetData(const char* name, std::string* bytes, DWORD* type) {
  HANDLE h = Open();
  DWORD t = 0, needed = 0;
  GetPrinterDataA(h, const_cast<LPSTR>(name), &t, nullptr, 0, &needed);
  std::string out(needed, '\0');
  DWORD r =
      GetPrinterDataA(h, const_cast<LPSTR>(name), &t, reinterpret_cast<LPBYTE>(out.data()), needed, &needed);
  ClosePrinter(h);
  if (r != ERROR_SUCCESS) return false;
  out.resize(needed);
  *bytes = out;
  if (type) *type = t;
  return true;
}

// The job number is padded to five digits, so job 7 is looked up under Jobs\00007. The key is
// opened, not created: the job must already have been started.
void LoaderTest::MarkPrinting(DWORD jobId) {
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

DWORD LoaderTest::StartOtherJob(HANDLE printer) {
  DOC_INFO_1A doc{const_cast<LPSTR>("another job"), nullptr, nullptr};
  return StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&doc));
}

void LoaderTest::SetOsMajor(DWORD major, DWORD platformId) {
  plat::SystemConfig c = plat::GetSystemConfig();
  c.osMajor = major;
  c.osMinor = major >= 6 ? 1 : 1;
  c.osPlatformId = platformId;
  plat::SetSystemConfig(c);
}

void LoaderTest::MakeClusterNode() {
  HKEY key;
  ASSERT_EQ(
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Cluster", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  RegCloseKey(key);
}

// With vista set, port USB001 gives .DEFAULT\Software\Corvane\USB001 under HKEY_USERS. Otherwise
// the prefix falls away, the root is HKEY_LOCAL_MACHINE and date is not used.
void LoaderTest::WriteMonitorAnswer(const std::string& port, const std::string& text, DWORD date,
                                    bool vista) {
  std::string path = std::string(vista ? ".DEFAULT\\" : "") + "Software\\Corvane\\" + port;
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(vista ? HKEY_USERS : HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The text first, its time stamp after it.
  RegSetValueExA(key, "ZebXferAdjustDCS", 0, REG_BINARY, reinterpret_cast<const BYTE*>(text.data()),
                 DWORD(text.size()));
  // A test may call this from a second thread while Inquire is polling, so whoever sees the stamp
  // finds the text already in place.
  if (vista) RegSetValueExA(key, "Date", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&date), 4);
  RegCloseKey(key);
}

HMODULE LoaderTest::NetOption() {
  if (!netopt_) netopt_ = LoadLibraryW((kDriverFolder + u"VRDCWNXT.DLL").c_str());
  EXPECT_NE(netopt_, nullptr);
  return netopt_;
}

std::vector<NETOPT_CALL> LoaderTest::NetOptCalls() {
  auto calls = Bind<PFN_NetOptCalls>(NetOption(), "NetOptCalls");
  // The first call, without a buffer, gives the number of calls to make room for.
  std::vector<NETOPT_CALL> out(calls(nullptr, 0));
  calls(out.data(), DWORD(out.size()));
  return out;
}

}  // namespace loader_test
