/*
 * Checks the printer side of the spooler: installed driver files, driver and printer structures,
 * status commands, typed printer data, access rights and enumeration. The tests work on a printer
 * that the base fixture installs from small text files written by InstallOptions, and several
 * depend on what that installation leaves, such as the port and the module values. Open gives a
 * handle with chosen rights, which the test must close itself. Fetch runs the size protocol and
 * returns the buffer, which must outlive pointers read from it. Changes belong to the printer and
 * not to the handle, so later handles see them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/internal/loader_hooks.h"
#include "platform/windows.h"
#include "platform_testing/driver_fixture.h"

namespace fs = std::filesystem;

namespace {

// Ends with a separator, so a file name can be appended directly.
constexpr const char16_t* kFolder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

std::vector<BYTE> Bytes(const void* p, size_t n) {
  const BYTE* b = static_cast<const BYTE*>(p);
  return std::vector<BYTE>(b, b + n);
}

// Installs from a small set of stand-in files so the expected lists are
// fixed whatever has been built.
class SpoolerTest : public plat_testing::DriverTest {
 protected:
  // The process id keeps test processes that run at the same time apart. TearDown builds the same
  // path again instead of storing it, so the two expressions have to change together.
  plat_testing::DriverInstallOptions InstallOptions() const override {
    std::string src = fs::temp_directory_path().string() + "/vrdx-spooler-src-" + std::to_string(::getpid());
    fs::create_directories(src + "/bin");
    fs::create_directories(src + "/testdata/models");
    // VRDX.INI is a settings file and README.md no driver file: neither is installed.
    for (const char* f :
         {"bin/VRDX_UI.DLL", "bin/VRDX_UM.DLL", "bin/VRDXCMSC.DLL", "testdata/VRDX.DAT", "testdata/VRDX.INI",
          "testdata/README.md", "testdata/models/ZBKC01.cap", "testdata/models/KC01.ini"})
      std::ofstream(src + "/" + f) << f;
    plat_testing::DriverInstallOptions o;
    o.binDir = src + "/bin";
    o.testdataDir = src + "/testdata";
    return o;
  }
  void TearDown() override {
    fs::remove_all(fs::temp_directory_path().string() + "/vrdx-spooler-src-" + std::to_string(::getpid()));
  }

  // Unlike in a fixture that tracks its handles, nothing is recorded here. A refused open is a
  // nonfatal failure and returns null.
  HANDLE Open(DWORD access = PRINTER_ALL_ACCESS) {
    std::u16string name = kPrinterName;
    PRINTER_DEFAULTSW d{nullptr, nullptr, access};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.data(), &h, &d));
    return h;
  }

  // Fills a structure through the two-call protocol, checking it.
  std::vector<BYTE> Fetch(const std::function<BOOL(LPBYTE, DWORD, LPDWORD)>& call) {
    // Tries no buffer, one byte too few and the exact size. The call must have something to
    // return, because needed - 1 would wrap at 0.
    DWORD needed = 0;
    SetLastError(0);
    EXPECT_FALSE(call(nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buf(needed);
    DWORD again = 0;
    // Cleared again, or the error left by the first call would satisfy the check after the short
    // one.
    SetLastError(0);
    EXPECT_FALSE(call(buf.data(), needed - 1, &again));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(again, needed);
    EXPECT_TRUE(call(buf.data(), needed, &again));
    return buf;
  }

  // Whether every string of a structure lies inside its buffer.
  static bool Inside(const std::vector<BYTE>& buf, const void* p) {
    return p == nullptr || (p >= buf.data() && p < buf.data() + buf.size());
  }
};

TEST_F(SpoolerTest, InstallPutsTheFilesIntoTheDriverFolder) {
  for (const char* f : {"VRDX_UI.DLL", "VRDX_UM.DLL", "VRDXCMSC.DLL", "VRDX.DAT", "ZBKC01.cap", "KC01.ini"})
    EXPECT_TRUE(
        fs::is_regular_file(root_.Host(std::u16string(kFolder) + std::u16string(f, f + std::strlen(f)))))
        << f;
  // The list comes back sorted by name, whatever the order of creation. The driver, configuration
  // and data files have fields of their own and are left out.
  EXPECT_EQ(installed_.dependentFiles,
            (std::vector<std::u16string>{u"KC01.ini", u"VRDXCMSC.DLL", u"ZBKC01.cap"}));
}

TEST_F(SpoolerTest, DriverInfoLevel3GivesFullPathsAndDependentFiles) {
  HANDLE h = Open(PRINTER_ACCESS_USE);
  std::vector<BYTE> buf =
      Fetch([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterDriverW(h, nullptr, 3, b, cb, need); });
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buf.data());
  const std::u16string folder = kFolder;
  EXPECT_EQ(info->cVersion, 3u);
  EXPECT_EQ(std::u16string(info->pName), u"Kalto-C Color");
  EXPECT_EQ(std::u16string(info->pEnvironment), u"Windows x64");
  EXPECT_EQ(std::u16string(info->pDriverPath), folder + u"VRDX_UM.DLL");
  EXPECT_EQ(std::u16string(info->pDataFile), folder + u"VRDX.DAT");
  EXPECT_EQ(std::u16string(info->pConfigFile), folder + u"VRDX_UI.DLL");
  EXPECT_EQ(info->pHelpFile, nullptr);
  EXPECT_EQ(info->pMonitorName, nullptr);
  EXPECT_EQ(std::u16string(info->pDefaultDataType), u"RAW");
  std::vector<std::u16string> deps;
  // The names follow one another, each with its own NUL, and an empty string ends the list. A step
  // is therefore the length plus 1: 8 characters of a name would mean 9 to the next.
  for (const WCHAR* d = info->pDependentFiles; *d; d += std::u16string(d).size() + 1) deps.emplace_back(d);
  EXPECT_EQ(deps, (std::vector<std::u16string>{folder + u"KC01.ini", folder + u"VRDXCMSC.DLL",
                                               folder + u"ZBKC01.cap"}));
  for (const void* p :
       {static_cast<const void*>(info->pName), static_cast<const void*>(info->pDriverPath),
        static_cast<const void*>(info->pDependentFiles), static_cast<const void*>(info->pDefaultDataType)})
    EXPECT_TRUE(Inside(buf, p));

  std::vector<BYTE> two =
      Fetch([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterDriverW(h, nullptr, 2, b, cb, need); });
  EXPECT_EQ(std::u16string(reinterpret_cast<const DRIVER_INFO_2W*>(two.data())->pDataFile),
            folder + u"VRDX.DAT");
  // Level 2 stops before the dependent files and the default datatype, so it needs less room.
  EXPECT_LT(two.size(), buf.size());
  SetLastError(0);
  DWORD need = 0;
  // The driver is installed for x64 only. The buffer passed below is large enough for level 3, so
  // the failure must come from the environment.
  std::u16string env = u"Windows NT x86";
  EXPECT_FALSE(GetPrinterDriverW(h, env.data(), 3, buf.data(), DWORD(buf.size()), &need));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_UNKNOWN_PRINTER_DRIVER));
  EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 4, buf.data(), DWORD(buf.size()), &need));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));
  ClosePrinter(h);
}

TEST_F(SpoolerTest, DriverDirectoryIsTheX64Folder) {
  std::vector<BYTE> buf = Fetch([&](LPBYTE b, DWORD cb, LPDWORD need) {
    return GetPrinterDriverDirectoryW(nullptr, nullptr, 1, b, cb, need);
  });
  // The size is in bytes and includes the NUL: 37 characters and the end make 38, or 76 bytes.
  EXPECT_EQ(buf.size(), sizeof(u"C:\\Windows\\System32\\spool\\drivers\\x64"));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buf.data())),
            u"C:\\Windows\\System32\\spool\\drivers\\x64");
}

TEST_F(SpoolerTest, PrinterInfoAndItsDevmode) {
  HANDLE h = Open();
  std::vector<BYTE> buf =
      Fetch([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterW(h, 2, b, cb, need); });
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
  EXPECT_EQ(info->pServerName, nullptr);
  EXPECT_EQ(std::u16string(info->pPrinterName), u"Kalto-C Color 1");
  EXPECT_EQ(std::u16string(info->pPortName), u"USB001");
  EXPECT_EQ(std::u16string(info->pDriverName), u"Kalto-C Color");
  EXPECT_EQ(std::u16string(info->pPrintProcessor), u"winprint");
  EXPECT_EQ(std::u16string(info->pDatatype), u"RAW");
  EXPECT_EQ(info->pDevMode, nullptr);
  EXPECT_TRUE(info->Attributes & PRINTER_ATTRIBUTE_LOCAL);

  // A DEVMODE with private bytes, stored through SetPrinter.
  std::vector<BYTE> dm(220 + 16);
  // Varied filler gives the fields that aren't set below a value too, so a field lost or moved on
  // the way through the spooler shows in the byte comparison.
  for (size_t i = 0; i < dm.size(); ++i) dm[i] = BYTE(i * 7);
  auto* pdm = reinterpret_cast<DEVMODEW*>(dm.data());
  std::memset(pdm->dmDeviceName, 0, sizeof pdm->dmDeviceName);
  // 15 characters are 30 bytes; the NUL comes from the memset before. The form name works the same
  // way with 4 bytes.
  std::memcpy(pdm->dmDeviceName, u"Kalto-C Color 1", 30);
  std::memset(pdm->dmFormName, 0, sizeof pdm->dmFormName);
  std::memcpy(pdm->dmFormName, u"A4", 4);
  pdm->dmSize = 220;
  pdm->dmDriverExtra = 16;
  pdm->dmFields = 0x12345678;
  pdm->dmCollate = 1;
  pdm->dmICMIntent = 3;
  // The structure just fetched is handed back with only these two fields changed, so the other
  // settings keep their values. The DEVMODE lies outside buf, so the spooler has to follow the
  // pointer.
  info->pDevMode = pdm;
  info->Attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
  ASSERT_TRUE(SetPrinterW(h, 2, buf.data(), 0));

  std::vector<BYTE> after =
      Fetch([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterW(h, 2, b, cb, need); });
  auto* info2 = reinterpret_cast<PRINTER_INFO_2W*>(after.data());
  ASSERT_NE(info2->pDevMode, nullptr);
  EXPECT_TRUE(Inside(after, info2->pDevMode));
  // The DEVMODE is placed among strings of odd lengths, so its offset has to be rounded up to 8.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(info2->pDevMode) % 8, 0u);
  EXPECT_EQ(Bytes(info2->pDevMode, dm.size()), dm);
  EXPECT_TRUE(info2->Attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI);

  // The ANSI form: names shrink, the rest keeps its order (DEVMODEA is 156
  // bytes), the private part follows.
  std::vector<BYTE> narrow =
      Fetch([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterA(h, 2, b, cb, need); });
  auto* infoA = reinterpret_cast<PRINTER_INFO_2A*>(narrow.data());
  EXPECT_STREQ(infoA->pPrinterName, "Kalto-C Color 1");
  EXPECT_STREQ(infoA->pPortName, "USB001");
  ASSERT_NE(infoA->pDevMode, nullptr);
  const DEVMODEA* dmA = reinterpret_cast<const DEVMODEA*>(infoA->pDevMode);
  EXPECT_STREQ(reinterpret_cast<const char*>(dmA->dmDeviceName), "Kalto-C Color 1");
  EXPECT_STREQ(reinterpret_cast<const char*>(dmA->dmFormName), "A4");
  // Each of the two names loses 32 of its 64 bytes, so 220 - 64 gives 156. Fields behind the names
  // move forward but keep their values, which the collate and intent checks cover.
  EXPECT_EQ(dmA->dmSize, 156);
  EXPECT_EQ(dmA->dmDriverExtra, 16);
  EXPECT_EQ(dmA->dmFields, 0x12345678u);
  EXPECT_EQ(dmA->dmCollate, 1);
  EXPECT_EQ(dmA->dmICMIntent, 3u);
  // The private part is copied as it is: it starts at 220 in the wide form and at 156 in the
  // narrow one.
  EXPECT_EQ(Bytes(reinterpret_cast<const BYTE*>(dmA) + 156, 16), Bytes(dm.data() + 220, 16));

  std::vector<BYTE> one =
      Fetch([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterW(h, 1, b, cb, need); });
  EXPECT_EQ(std::u16string(reinterpret_cast<PRINTER_INFO_1W*>(one.data())->pDescription),
            u"Kalto-C Color 1,Kalto-C Color,");
  ClosePrinter(h);

  // Changing the printer needs administer access.
  HANDLE user = Open(PRINTER_ACCESS_USE);
  SetLastError(0);
  // The structure comes straight from GetPrinterW and is valid, so only the missing right can
  // cause the refusal.
  EXPECT_FALSE(SetPrinterW(user, 2, after.data(), 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  ClosePrinter(user);
}

TEST_F(SpoolerTest, ControlCommandsSetTheStatusWord) {
  HANDLE h = Open();
  // Fetches the structure anew on each use, so a check sees the stored status and not an older
  // copy.
  auto status = [&] {
    std::vector<BYTE> buf =
        Fetch([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterW(h, 2, b, cb, need); });
    return reinterpret_cast<PRINTER_INFO_2W*>(buf.data())->Status;
  };
  DWORD offline = PRINTER_STATUS_OFFLINE | PRINTER_STATUS_PAPER_OUT;
  // For this command the pointer leads to a single status DWORD, not to a printer structure, and
  // the value replaces the whole status.
  ASSERT_TRUE(SetPrinterA(h, 0, reinterpret_cast<LPBYTE>(&offline), PRINTER_CONTROL_SET_STATUS));
  EXPECT_EQ(status(), offline);
  ASSERT_TRUE(SetPrinterW(h, 0, nullptr, PRINTER_CONTROL_PAUSE));
  // Pausing adds its bit to the status already there, and resuming takes away only that bit, so
  // offline and paper out survive both.
  EXPECT_EQ(status(), offline | PRINTER_STATUS_PAUSED);
  ASSERT_TRUE(SetPrinterW(h, 0, nullptr, PRINTER_CONTROL_RESUME));
  EXPECT_EQ(status(), offline);
  SetLastError(0);
  EXPECT_FALSE(SetPrinterW(h, 0, nullptr, 99));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_COMMAND));
  ClosePrinter(h);
}

TEST_F(SpoolerTest, PrinterDataKeepsTypesAndSizes) {
  const std::u16string module = u"ZBKCSQMU.DLL";
  const DWORD division = 4;
  const BYTE blob[] = {9, 8, 7};
  // Holds two strings, an inner NUL and the double NUL at the end: with the literal's own
  // terminator 6 characters, or 12 bytes.
  const char16_t multi[] = u"a\0bc\0";
  struct Case {
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> data;
  };
  const Case cases[] = {
      {u"CompressModule3", REG_SZ, Bytes(module.c_str(), (module.size() + 1) * 2)},
      {u"Division", REG_DWORD, Bytes(&division, 4)},
      {u"Blob", REG_BINARY, Bytes(blob, 3)},
      {u"List", REG_MULTI_SZ, Bytes(multi, sizeof multi)},
      {u"Empty", REG_BINARY, {}},
  };
  HANDLE h = Open();
  for (const Case& c : cases) {
    std::u16string name = c.name;
    std::vector<BYTE> data = c.data;
    ASSERT_EQ(SetPrinterDataW(h, name.data(), c.type, data.data(), DWORD(data.size())), DWORD(ERROR_SUCCESS));
  }
  // Reading goes through a new handle with fewer rights. The values must therefore be stored with
  // the printer, and reading them must not need the administer right.
  ClosePrinter(h);
  h = Open(PRINTER_ACCESS_USE);
  for (const Case& c : cases) {
    std::u16string name = c.name;
    DWORD type = 0, needed = 12345;
    DWORD r = GetPrinterDataW(h, name.data(), &type, nullptr, 0, &needed);
    // These functions return their error code instead of setting the last error, and a short
    // buffer is ERROR_MORE_DATA here. An empty value fits even in no buffer, so it succeeds.
    EXPECT_EQ(r, c.data.empty() ? DWORD(ERROR_SUCCESS) : DWORD(ERROR_MORE_DATA))
        << plat_testing::Narrow(name);
    EXPECT_EQ(needed, c.data.size());
    // Four bytes more than needed show that the size reported is that of the value and not of the
    // buffer.
    std::vector<BYTE> data(needed + 4, 0xEE);
    // An empty value has no buffer one byte too short; needed - 1 would wrap.
    if (needed) {
      EXPECT_EQ(GetPrinterDataW(h, name.data(), &type, data.data(), needed - 1, &needed),
                DWORD(ERROR_MORE_DATA));
      EXPECT_EQ(needed, c.data.size());
    }
    EXPECT_EQ(GetPrinterDataW(h, name.data(), &type, data.data(), DWORD(data.size()), &needed),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(type, c.type);
    data.resize(needed);
    EXPECT_EQ(data, c.data);
  }
  std::u16string absent = u"Banding";
  DWORD needed = 0;
  EXPECT_EQ(GetPrinterDataW(h, absent.data(), nullptr, nullptr, 0, &needed), DWORD(ERROR_FILE_NOT_FOUND));
  char text[32];
  std::string narrowName = "CompressModule3";
  DWORD type = 0;
  ASSERT_EQ(GetPrinterDataA(h, narrowName.data(), &type, reinterpret_cast<BYTE*>(text), sizeof text, &needed),
            DWORD(ERROR_SUCCESS));
  // The narrow read counts 12 characters and a NUL, half of the 26 bytes stored in wide form.
  EXPECT_EQ(needed, 13u);
  EXPECT_STREQ(text, "ZBKCSQMU.DLL");
  ClosePrinter(h);
}

TEST_F(SpoolerTest, PrinterDataExKeys) {
  HANDLE h = Open();
  DWORD v = 3;
  std::u16string name = u"Speed";
  // This key is the one the plain calls use, so GetPrinterDataW finds the value below without
  // naming a key. Values under another key stay hidden from it.
  EXPECT_EQ(SetPrinterDataExW(h, u"PrinterDriverData", u"Speed", REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
            0u);
  EXPECT_EQ(SetPrinterDataExW(h, u"DsDriver\\Sub", u"Other", REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), 0u);
  DWORD got = 0, needed = 0, type = 0;
  EXPECT_EQ(GetPrinterDataW(h, name.data(), &type, reinterpret_cast<BYTE*>(&got), 4, &needed), 0u);
  EXPECT_EQ(got, 3u);
  std::u16string other = u"Other";
  EXPECT_EQ(GetPrinterDataW(h, other.data(), &type, reinterpret_cast<BYTE*>(&got), 4, &needed),
            DWORD(ERROR_FILE_NOT_FOUND));
  // Key and value names were stored with capitals and are found without regard to case.
  EXPECT_EQ(
      GetPrinterDataExW(h, u"dsdriver\\sub", u"other", &type, reinterpret_cast<BYTE*>(&got), 4, &needed), 0u);
  EXPECT_EQ(GetPrinterDataExW(h, nullptr, u"Other", &type, reinterpret_cast<BYTE*>(&got), 4, &needed),
            DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(DeletePrinterDataW(h, name.data()), 0u);
  EXPECT_EQ(GetPrinterDataW(h, name.data(), &type, reinterpret_cast<BYTE*>(&got), 4, &needed),
            DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(DeletePrinterDataW(h, name.data()), DWORD(ERROR_FILE_NOT_FOUND));
  ClosePrinter(h);
}

TEST_F(SpoolerTest, EnumPrinterDataReportsSizesThenValuesInOrder) {
  HANDLE h = Open();
  DWORD v = 1;
  std::u16string longName = u"ColorModule3", shortName = u"Ab";
  const char16_t text[] = u"ZBCCM072.BIN";
  // The installation already set this value. Writing it again replaces the data but keeps its
  // place, which is why it comes first in the list below.
  SetPrinterDataW(h, longName.data(), REG_SZ, reinterpret_cast<BYTE*>(const_cast<char16_t*>(text)),
                  sizeof text);
  SetPrinterDataW(h, shortName.data(), REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
  DWORD cbName = 0, cbData = 0;
  // Without buffers the call succeeds and gives the largest name size and the largest data size,
  // both in bytes. They may belong to different values.
  ASSERT_EQ(EnumPrinterDataW(h, 0, nullptr, 0, &cbName, nullptr, nullptr, 0, &cbData), 0u);
  // The installed printer already holds the three module names.
  EXPECT_EQ(cbName, 32u);  // "CompressModule3" and its NUL
  // The longest data is a string of 12 characters with its NUL, such as ZBCCM072.BIN.
  EXPECT_EQ(cbData, 26u);
  std::vector<std::u16string> names;
  for (DWORD i = 0;; ++i) {
    WCHAR name[32];
    BYTE data[32];
    DWORD nameBytes = 0, dataBytes = 0, type = 0;
    // Passes exactly the two maxima found above, although the arrays are larger, to prove that
    // they are enough for each value.
    DWORD r = EnumPrinterDataW(h, i, name, cbName, &nameBytes, &type, data, cbData, &dataBytes);
    if (r == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(r, 0u);
    names.emplace_back(name);
    EXPECT_EQ(nameBytes, (names.back().size() + 1) * 2);
  }
  // Values come in the order they were first stored, not by name, so Ab stands last.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"ColorModule3", u"SuperColor3", u"CompressModule3", u"Ab"}));
  WCHAR name[4];
  BYTE data[32];
  DWORD nameBytes = 0, dataBytes = 0;
  EXPECT_EQ(EnumPrinterDataW(h, 0, name, sizeof name, &nameBytes, nullptr, data, sizeof data, &dataBytes),
            DWORD(ERROR_MORE_DATA));
  // The full size is reported though the buffer takes only 8 bytes: ColorModule3 and its NUL are
  // 13 characters, or 26 bytes.
  EXPECT_EQ(nameBytes, 26u);
  ClosePrinter(h);
}

TEST_F(SpoolerTest, AccessAndHandleChecks) {
  HANDLE user = Open(PRINTER_ACCESS_USE);
  std::u16string name = u"LastDCSData";
  BYTE b = 1;
  EXPECT_EQ(SetPrinterDataW(user, name.data(), REG_BINARY, &b, 1), DWORD(ERROR_ACCESS_DENIED));
  ClosePrinter(user);
  SetLastError(0);
  // The value of a closed handle must be refused by later calls, and a second close is an error
  // and no silent success.
  EXPECT_FALSE(ClosePrinter(user));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  DWORD needed;
  EXPECT_FALSE(GetPrinterW(user, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetPrinterDataW(nullptr, name.data(), nullptr, nullptr, 0, &needed), DWORD(ERROR_INVALID_HANDLE));

  std::u16string unknown = u"No Such Printer";
  HANDLE h = nullptr;
  EXPECT_FALSE(OpenPrinterW(unknown.data(), &h, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));

  // Printer names compare without case.
  std::u16string lower = u"kalto-c color 1";
  ASSERT_TRUE(OpenPrinterW(lower.data(), &h, nullptr));
  ClosePrinter(h);

  // Takes the administer right away from callers for this printer. PRINTER_ALL_ACCESS includes
  // that right, so the open itself is refused, not some later call, while asking for use alone
  // still works.
  PlatSpoolerDenyAccess(kPrinterName, PRINTER_ACCESS_ADMINISTER);
  std::u16string printer = kPrinterName;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  EXPECT_FALSE(OpenPrinterW(printer.data(), &h, &all));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  ASSERT_TRUE(OpenPrinterW(printer.data(), &h, &use));
  ClosePrinter(h);
}

TEST_F(SpoolerTest, InjectedFailuresHitTheNamedValueOrCall) {
  HANDLE h = Open();
  DWORD v = 1;
  std::u16string failing = u"ColorModule3", other = u"SuperColor3";
  // The hook matches the name without case and hits both writing and reading of this value. Other
  // values on the same handle go on working.
  PlatSpoolerFailValue(u"colormodule3", ERROR_GEN_FAILURE);
  EXPECT_EQ(SetPrinterDataW(h, failing.data(), REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
            DWORD(ERROR_GEN_FAILURE));
  EXPECT_EQ(SetPrinterDataW(h, other.data(), REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), 0u);
  DWORD needed;
  EXPECT_EQ(GetPrinterDataW(h, failing.data(), nullptr, nullptr, 0, &needed), DWORD(ERROR_GEN_FAILURE));

  PlatSpoolerFailCall("GetPrinterDriverW", ERROR_NOT_ENOUGH_MEMORY);
  SetLastError(0);
  EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
  // An error of 0 lifts the fault, after which the same call fails only for its missing buffer.
  PlatSpoolerFailCall("GetPrinterDriverW", 0);
  EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  ClosePrinter(h);
}

TEST_F(SpoolerTest, EnumPrintersListsLocalPrinters) {
  std::string error;
  ASSERT_TRUE(plat_testing::AddPrinter(u"Kalto-C Color 2", u"Kalto-C Color", u"LPT1:", &error)) << error;
  // A printer name can be used once, and the driver has to be installed. The count of 2 below
  // shows that neither refused call left a printer behind.
  EXPECT_FALSE(plat_testing::AddPrinter(u"Kalto-C Color 2", u"Kalto-C Color", u"LPT1:", &error));
  EXPECT_FALSE(plat_testing::AddPrinter(u"Other", u"No Such Driver", u"LPT1:", &error));
  DWORD needed = 0, count = 0;
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count));
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buf.data(), needed, &needed, &count));
  ASSERT_EQ(count, 2u);
  auto* list = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
  EXPECT_EQ(std::u16string(list[0].pPrinterName), u"Kalto-C Color 1");
  EXPECT_EQ(std::u16string(list[1].pPrinterName), u"Kalto-C Color 2");
  EXPECT_EQ(std::u16string(list[1].pPortName), u"LPT1:");
}

}  // namespace
