/*
 * Builds the simulated machine that the driver data tests run on and takes it down again. SetUp
 * copies data files and modules into the driver folder; RegisterHost then loads one of them and
 * fills a host record with fake services. Those services are plain functions without a context
 * argument, so the string module and user paper list they hand out live in two globals that the
 * fixture sets and clears. Modules and printer handles are collected in vectors as they are
 * opened, and TearDown releases them after the host has been unregistered.
 */
#include "fixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace ddtest {

// Borrowed: the module belongs to loaded_, which frees it. The paper block below is owned and
// freed by the fixture.
HMODULE g_testStringModule;
HGLOBAL g_testUserPapers;

namespace {

int PlainLoadString(HMODULE hModule, UINT id, LPWSTR buffer, int cch) { return LoadStringW(hModule, id, buffer, cch); }
HMODULE TestStringModule() { return g_testStringModule; }

// Returns null when a test has set no user papers. The size reported is that of the memory block,
// which may be larger than what was asked for; the count in the list header is exact.
const BYTE* LockPapers(DWORD* cb) {
  if (!g_testUserPapers) return nullptr;
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(g_testUserPapers));
  if (p && cb) *cb = DWORD(GlobalSize(g_testUserPapers));
  return p;
}
// Pairs with a LockPapers call that returned a pointer.
void UnlockPapers() { GlobalUnlock(g_testUserPapers); }

// Overwrites an existing target, because tests may install a module again under a name already in
// use; without the option copy_file reports an error.
void Copy(const std::string& from, const std::string& to) {
  std::filesystem::create_directories(std::filesystem::path(to).parent_path());
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace

std::u16string Str(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(); }

void WriteFile(const plat_testing::ScopedPlatformRoot& root, const std::u16string& winPath, const std::string& text) {
  std::string host = root.Host(winPath);
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  // Binary mode keeps the \r\n of the text as written. The temporary stream is closed at the end
  // of the statement, so the file is complete on return.
  std::ofstream(host, std::ios::binary) << text;
}

void InstallTestData(const plat_testing::ScopedPlatformRoot& root, const std::string& name, const std::string& as) {
  std::u16string target = std::u16string(kDriverFolder) + u"\\";
  // An empty second name keeps the source's own. The widening below works for ASCII names.
  std::string n = as.empty() ? name : as;
  target.append(n.begin(), n.end());
  Copy(plat_testing::SourceDir() + "/testdata/" + name, root.Host(target));
}

void InstallModule(const plat_testing::ScopedPlatformRoot& root, const std::string& name, const std::string& as) {
  std::u16string target = std::u16string(kDriverFolder) + u"\\";
  std::string n = as.empty() ? name : as;
  target.append(n.begin(), n.end());
  Copy(plat_testing::BinaryDir() + "/bin/" + name, root.Host(target));
}

UserPaperRecord UserPaper(SHORT id, const char16_t* name, SHORT width, SHORT length, SHORT envelope, SHORT inch) {
  // Zeroing the record first also terminates the name, since the loop copies at most
  // USER_PAPER_NAME_CCH - 1 characters.
  UserPaperRecord r{};
  r.id = id;
  for (int i = 0; name[i] && i < USER_PAPER_NAME_CCH - 1; ++i) r.name[i] = name[i];
  r.width = width;
  r.length = length;
  r.optionFlag = envelope;
  r.inchUnit = inch;
  return r;
}

void DriverDataTest::SetUp() {
  plat::ResetSystemConfig();
  for (const char* f : {"VRDX.DAT", "VRDXPAPR.INI", "VRDXUSER.INI", "KC1DEF.INI", "KC1CUS.INI"})
    InstallTestData(root_, f);
  for (const char* m : {"VRDXGRAY.DLL", "VRDXSENU.DLL", "VRDXSDEU.DLL", "VRDXFCNT.DLL", "VRDXFNAM.DLL"})
    InstallModule(root_, m);
  // Any module will do as the host DLL; only its name and folder count.
  InstallModule(root_, "VRDXSENU.DLL", "VRDX_UI.DLL");
  std::filesystem::create_directories(root_.Host(kSettingsFolder));
  // Has to be ready before RegisterHost puts its address into the host record.
  InitializeCriticalSection(&lock_);
}

void DriverDataTest::TearDown() {
  // Comes first, because the registered host points at host_, at lock_ and at modules that are
  // released below.
  SetDriverDataHost(nullptr);
  if (g_testUserPapers) GlobalFree(g_testUserPapers);
  g_testUserPapers = nullptr;
  g_testStringModule = nullptr;
  for (HMODULE h : loaded_) FreeLibrary(h);
  for (HANDLE h : printers_) ClosePrinter(h);
  DeleteCriticalSection(&lock_);
  plat::ResetSystemConfig();
}

std::u16string DriverDataTest::DriverPath(const std::u16string& name) const {
  return std::u16string(kDriverFolder) + u"\\" + name;
}

HANDLE DriverDataTest::AddPrinter(const std::u16string& printerName, const std::u16string& dataFile,
                                  const std::u16string& driverName) {
  // Copied into local strings because the structures take writable pointers; they must live until
  // both calls have returned.
  std::u16string name = driverName, env = PLAT_PRINT_ENVIRONMENT, driver = u"VRDX_UM.DLL", config = u"VRDX_UI.DLL";
  // The length 14 takes in the 12-character name, the written null and the literal's own
  // terminator. The list needs a double null at its end.
  std::u16string data = dataFile, help = u"VRDX.HLP", deps(u"VRDXGRAY.DLL\0", 14), monitor, type = u"RAW";
  deps.push_back(0);
  DRIVER_INFO_3W di{};
  di.cVersion = 3;
  di.pName = name.data();
  di.pEnvironment = env.data();
  di.pDriverPath = driver.data();
  di.pDataFile = data.data();
  di.pConfigFile = config.data();
  di.pHelpFile = help.data();
  di.pDependentFiles = deps.data();
  di.pDefaultDataType = type.data();
  AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di));
  std::u16string printer = printerName, port = u"USB001", processor = u"winprint";
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = printer.data();
  pi.pPortName = port.data();
  pi.pDriverName = name.data();
  pi.pPrintProcessor = processor.data();
  pi.pDatatype = type.data();
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  // A function that returns a value cannot use ASSERT_NE, so callers check the handle themselves
  // before going on.
  EXPECT_NE(h, nullptr);
  if (h) printers_.push_back(h);
  return h;
}

void DriverDataTest::RegisterHost(const std::u16string& dllName) {
  hostModule_ = LoadLibraryW(DriverPath(dllName).c_str());
  // Ends this function only; the calling test goes on unless it checks for the failure.
  ASSERT_NE(hostModule_, nullptr);
  loaded_.push_back(hostModule_);
  // Starts from an empty record, so a second call in one test keeps nothing from the first.
  host_ = DriverDataHost{};
  host_.variant = DriverVariantInterface;
  host_.hModule = hostModule_;
  host_.lock = &lock_;
  InterfaceServices& s = host_.services;
  s.LoadLocalizedString = PlainLoadString;
  s.StringResourceModule = TestStringModule;
  s.SettingsFilePath = kSettingsFile;
  s.UserDefPaperSection = u"UserDefPaper";
  s.KeyNumDefine = u"numDefine";
  s.KeyPaperEntry = u"PaperEntry";
  s.KeyPaperFormat = u"Paper%d";
  s.KeyUpdateNo = u"UpdateNo";
  s.WatermarkSection = u"Watermark";
  s.LockUserPaperList = LockPapers;
  s.UnlockUserPaperList = UnlockPapers;
  // Registered last, when the services are filled in. The address of a member is handed over, so
  // it must be withdrawn before the fixture goes away.
  SetDriverDataHost(&host_);
}

void DriverDataTest::UseStringModule(const std::u16string& fileName) {
  HMODULE h = LoadLibraryW(DriverPath(fileName).c_str());
  ASSERT_NE(h, nullptr);
  loaded_.push_back(h);
  g_testStringModule = h;
}

void DriverDataTest::SetUserPapers(const std::vector<UserPaperRecord>& papers, SHORT maxId) {
  // A second call in a test replaces the list, so the earlier block is freed here.
  if (g_testUserPapers) GlobalFree(g_testUserPapers);
  // One header followed directly by the records: two papers need the header plus twice the record
  // size.
  size_t size = sizeof(UserPaperListHeader) + papers.size() * sizeof(UserPaperRecord);
  g_testUserPapers = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  BYTE* p = static_cast<BYTE*>(GlobalLock(g_testUserPapers));
  UserPaperListHeader h{maxId, SHORT(papers.size()), 0};
  std::memcpy(p, &h, sizeof(h));
  for (size_t i = 0; i < papers.size(); ++i)
    std::memcpy(p + sizeof(h) + i * sizeof(UserPaperRecord), &papers[i], sizeof(UserPaperRecord));
  GlobalUnlock(g_testUserPapers);
}

}  // namespace ddtest
