// Printer and driver events: initialisation and its printer data values,
// the installer's option file, the substitution font, the loader service,
// the old systems' cache refresh and print processor, and the upgrade.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driverdata/spooler_info.h"
#include "platform/internal/kernel_hooks.h"
#include "platform/internal/loader_hooks.h"
#include "platform_testing/driver_fixture.h"
#include "printer_event_fixture.h"
#include "ui_core/printer_events.h"
#include "ui_core/process_state.h"

namespace {

using eventtest::kSettingsFile;

constexpr char16_t kServiceName[] = u"Zeb VRDX DCS Loader";
// This key holds one DWORD per driver that needs the service, named after the driver and not the
// printer: "Kalto-C Raster", not "Raster Printer".
constexpr char16_t kServiceKey[] = u"Software\\Corvane\\Zeb VRDX DCS Loader";

// A model that prints rasters directly, has its own memory figure, a
// substitution font, and (through the capability file) super colour and a
// .ccm colour file.
constexpr char kRasterModel[] =
    "[VERSION]\nVer=1\n\n[PRINTERINFO]\nJapan=Yes\nResidentFont=No\nDirectRaster=Yes\nDuplex=Yes\n"
    "dwDefAvlMemory=8000\nAnotoFontName=\"Kalto Anoto\"\n";

class PrinterEventTest : public eventtest::AttachedDriverTest {
 protected:
  // These tables belong to the process and keep what an earlier test left, so they are emptied
  // before the base installs the driver and the counts below start from zero.
  void SetUp() override {
    PlatServiceReset();
    PlatFileSecurityReset();
    PlatFontResourcesReset();
    PlatPrintProcessorsReset();
    AttachedDriverTest::SetUp();
  }

  void TearDown() override {
    // Checked after each test, this also covers the failure paths, where a service manager handle
    // could be left open when a later call fails.
    EXPECT_EQ(PlatServiceOpenHandles(), 0u) << "service handles left open";
    AttachedDriverTest::TearDown();
    PlatServiceReset();
  }

  // The raster model as a second driver with a printer.
  void AddRasterPrinter(const std::u16string& printer, DWORD attributes = 0) {
    // The order matters: the model's data file, its capability entry and its colour file are all
    // in place before the printer is added.
    AddModel(u"Kalto-C Raster", u"RASTDEF.INI", kRasterModel);
    std::ifstream in(root_.Host(DriverFile(u"zbtest.cap")), std::ios::binary);
    std::string cap((std::istreambuf_iterator<char>(in)), {});
    // "[Capability]" and its newline are 13 characters, so the header is replaced by itself plus
    // one line that maps the model to the RASTER section appended below. The header must be
    // present with a bare newline, or replace throws.
    cap.replace(cap.find("[Capability]\n"), 13, "[Capability]\nKalto-C Raster=RASTER\n");
    cap += "\n[RASTER]\nSuperColor=1\nCCMInfoFile=RASTER.CCM\n";
    WriteRootFile(DriverFile(u"zbtest.cap"), cap);
    WriteRootFile(DriverFile(u"RASTER.CCM"), "[Color]\n");
    ASSERT_NO_FATAL_FAILURE(AddModelPrinter(u"Kalto-C Raster", printer, u"USB003"));
    if (attributes) SetAttributes(printer, attributes);
  }

  void SetAttributes(const std::u16string& printer, DWORD attributes) {
    HANDLE h = Open(printer);
    ASSERT_NE(h, nullptr);
    DWORD need = 0;
    // This first call is expected to fail; it only reports the size needed.
    GetPrinterW(h, 2, nullptr, 0, &need);
    std::vector<BYTE> buffer(need);
    ASSERT_TRUE(GetPrinterW(h, 2, buffer.data(), need, &need));
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    info->Attributes = attributes;
    // The whole level 2 record is written back with one field changed. Its strings lie in the same
    // buffer, which therefore has to live until this call returns.
    ASSERT_TRUE(SetPrinterW(h, 2, buffer.data(), 0));
    ClosePrinter(h);
  }

  BOOL Event(const std::u16string& printer, int event) {
    // The event entry point takes a writable string, so it gets a local copy.
    std::u16string name = printer;
    return DrvPrinterEvent(name.data(), event, 0, 0);
  }

  // A REG_SZ of printer data with its byte count; "<absent>" when missing.
  std::u16string PrinterText(HANDLE h, const char16_t* name) {
    DWORD type = 0, needed = 0;
    WCHAR text[128] = {};
    if (GetPrinterDataW(h, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(text), sizeof text,
                        &needed) != ERROR_SUCCESS)
      return u"<absent>";
    EXPECT_EQ(type, DWORD(REG_SZ)) << plat_testing::Narrow(name);
    // The stored size has to include the terminator: "Kalto Sans" has 10 characters and needs 22
    // bytes.
    EXPECT_EQ(needed, (std::char_traits<char16_t>::length(text) + 1) * 2) << plat_testing::Narrow(name);
    return text;
  }

  DWORD RegistryDword(const char16_t* key, const char16_t* value) {
    HKEY k = nullptr;
    // The two odd results keep the cases apart: 0xDEAD means the key cannot be opened, 0xBAD means
    // the key is there but the value is missing or not a DWORD. The deletion tests depend on the
    // difference.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return 0xDEAD;
    DWORD v = 0, cb = 4, type = 0;
    LSTATUS r = RegQueryValueExW(k, value, nullptr, &type, reinterpret_cast<LPBYTE>(&v), &cb);
    RegCloseKey(k);
    return r == ERROR_SUCCESS && type == REG_DWORD ? v : 0xBAD;
  }

  bool KeyExists(const char16_t* key) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
  }

  // Entries of the file's DACL as "sid=mask".
  std::vector<std::string> Grants(const std::u16string& path) {
    std::vector<std::string> out;
    // Called without buffers, the function gives the number of entries, which bounds the loop.
    int n = PlatFileSecurityEntry(path.c_str(), 0, nullptr, 0, nullptr);
    for (int i = 0; i < n; ++i) {
      char sid[64];
      DWORD mask = 0;
      PlatFileSecurityEntry(path.c_str(), DWORD(i), sid, 64, &mask);
      char text[96];
      std::snprintf(text, sizeof text, "%s=%08X", sid, unsigned(mask));
      // Entries stay in DACL order, so comparing whole vectors also checks their order and reveals
      // an extra entry.
      out.push_back(text);
    }
    return out;
  }
};

// ---- initialisation and its printer data values ----

TEST_F(PrinterEventTest, InitializeWritesTheValuesTheRendererReads) {
  ASSERT_NO_FATAL_FAILURE(AddRasterPrinter(u"Raster Printer"));
  HANDLE raster = Open(u"Raster Printer");
  // The raster model's section names no module files, so it is expected to get the general ones
  // such as VRDXCMSU.DLL. Its FreeMem of 8000 is its dwDefAvlMemory, and its SuperColor values
  // follow from SuperColor=1 in the capability file, which the first model lacks.
  struct Case {
    const char* name;
    HANDLE h;
    std::u16string printer;
    DWORD freeMem, directRaster;
    std::vector<std::pair<const char16_t*, std::u16string>> texts;
  } cases[] = {
      // The model's own module files where its section names them.
      {"Color1",
       printer_,
       kPrinterName,
       3696,
       0,
       {{u"DefaultFont", u"Kalto Sans"},
        {u"ColorModule2", u"VRDXCMSK.DLL"},
        {u"ColorModule3", u"VRDXCM1U.DLL"},
        {u"SuperColor2", u"<absent>"},
        {u"SuperColor3", u"<absent>"},
        {u"CompressModule2", u"ZBKCSQMK.DLL"},
        {u"CompressModule3", u"ZBKCSQM1.DLL"}}},
      {"RasterWithSuperColor",
       raster,
       u"Raster Printer",
       8000,
       2,
       {{u"DefaultFont", u"Kalto Sans"},
        {u"ColorModule2", u"VRDXCMSK.DLL"},
        {u"ColorModule3", u"VRDXCMSU.DLL"},
        {u"SuperColor2", u"VRDXCSCK.DLL"},
        {u"SuperColor3", u"VRDXCSCU.DLL"},
        {u"CompressModule2", u"ZBKCSQMK.DLL"},
        {u"CompressModule3", u"ZBKCSQMU.DLL"}}},
  };
  // The installation may have written module values already.
  for (HANDLE h : {printer_, raster})
    for (const char16_t* name : {u"SuperColor2", u"SuperColor3"})
      DeletePrinterDataW(h, const_cast<LPWSTR>(name));
  // The string module of the user's language, as the installer redirects it.
  std::u16string pattern = DriverFile(u"VRDXS%s.DLL"), english = DriverFile(u"VRDXSENU.DLL");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Corvane\\QXMLLG\\0.0", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The value's name is the full path pattern with "%s" still in it, and its data is the English
  // module's path. The byte count includes the terminator.
  RegSetValueExW(key, pattern.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(english.c_str()),
                 DWORD((english.size() + 1) * 2));
  RegCloseKey(key);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(Event(c.printer, PRINTER_EVENT_INITIALIZE));
    EXPECT_EQ(PrinterDword(c.h, u"PrinterData"), 1);
    EXPECT_EQ(PrinterDword(c.h, u"FreeMem"), LONG(c.freeMem));
    // A model with DirectRaster=Yes gets 2 here, not 1.
    EXPECT_EQ(PrinterDword(c.h, u"DirectRaster"), LONG(c.directRaster));
    for (const auto& [name, value] : c.texts)
      EXPECT_EQ(PrinterText(c.h, name), value) << plat_testing::Narrow(name);
  }
  ClosePrinter(raster);
}

TEST_F(PrinterEventTest, WithoutALanguageRedirectTheDefaultFontComesFromTheNeutralModule) {
  // No installer redirect: "VRDXS%s.DLL" loads the language-neutral module,
  // which carries the device font name too.
  DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"DefaultFont"));
  // DefaultFont was deleted just before, so the text read next must have been written by this
  // event.
  EXPECT_TRUE(Event(kPrinterName, PRINTER_EVENT_INITIALIZE));
  EXPECT_EQ(PrinterText(printer_, u"DefaultFont"), u"Kalto Sans");
}

TEST_F(PrinterEventTest, InitializeOpensTheSharedFilesToAuthenticatedUsers) {
  ASSERT_NO_FATAL_FAILURE(AddRasterPrinter(u"Raster Printer"));
  EXPECT_TRUE(Event(u"Raster Printer", PRINTER_EVENT_INITIALIZE));
  // S-1-5-11 is Authenticated Users, and C0000000 is generic read (80000000) plus generic write
  // (40000000). The local system account and the administrators hold 001F01FF, full file access.
  const std::vector<std::string> granted = {"S-1-5-11=C0000000", "S-1-5-18=001F01FF",
                                            "S-1-5-32-544=001F01FF"};
  EXPECT_TRUE(RootFileExists(kSettingsFile));
  EXPECT_EQ(Grants(kSettingsFile), granted);
  EXPECT_EQ(Grants(DriverFile(u"RASTER.CCM")), granted);
  // A second initialisation sets the same entry again rather than adding one.
  EXPECT_TRUE(Event(u"Raster Printer", PRINTER_EVENT_INITIALIZE));
  EXPECT_EQ(Grants(kSettingsFile), granted);
  // Colour files of other kinds keep their rights.
  EXPECT_EQ(Grants(DriverFile(u"CCMGOLD.INI")).size(), 2u);
}

TEST_F(PrinterEventTest, UnknownPrinterIsNotAnError) {
  EXPECT_TRUE(Event(u"No Such Printer", PRINTER_EVENT_INITIALIZE));
  EXPECT_TRUE(Event(u"No Such Printer", PRINTER_EVENT_ATTRIBUTES_CHANGED));
  EXPECT_TRUE(Event(kPrinterName, PRINTER_EVENT_DELETE));
  // The one event sent for the real printer was a deletion, so no initialisation has written
  // PrinterData.
  EXPECT_EQ(PrinterDword(printer_, u"PrinterData"), -1);
  PDEVQUERYPRINT_INFO none = nullptr;
  EXPECT_TRUE(DevQueryPrintEx(none));
}

// ---- the installer's option file ----

TEST_F(PrinterEventTest, OptionFileSetsTheInstalledOptions) {
  ASSERT_NO_FATAL_FAILURE(AddRasterPrinter(u"Raster Printer"));
  HANDLE raster = Open(u"Raster Printer");
  // Sections are matched by printer name: "Quiet Printer" uses the first model's driver but has
  // its own entry. 115 is 64+32+16+2+1 and 47 is 32+8+4+2+1; the low four bits are trays and 32 is
  // the duplex unit. The tray count shows in SourceOption, as the 2 of 0x102 and as 4.
  WriteRootFile(
      u"C:\\Windows\\ZEBOPT.DAT",
      "[Kalto-C Color 1]\nInstalled=115\n[Raster Printer]\nInstalled=47\n[Quiet Printer]\nInstalled=0\n");
  ASSERT_NO_FATAL_FAILURE(AddModelPrinter(u"Kalto-C Color 1", u"Quiet Printer", u"USB004"));
  HANDLE quiet = Open(u"Quiet Printer");
  // The marker values 66 and 77 tell "left alone" from "written as zero", which the printer with
  // nothing installed needs.
  for (HANDLE h : {printer_, raster, quiet}) {
    SetPrinterDword(h, u"DeviceOption", 66);
    SetPrinterDword(h, u"SourceOption", 77);
  }
  struct Case {
    const char* name;
    HANDLE h;
    std::u16string printer;
    LONG device, source;
    int settingsDevice, settingsSource;
  } cases[] = {
      // Trays 1 and 2, the feeder and the finisher; the duplex bit on a
      // model without duplex counts nothing.
      {"Color1", printer_, kPrinterName, 1, 0x102, 1, 0x102},
      // Four trays and the duplex unit of a duplex model.
      {"DuplexModel", raster, u"Raster Printer", 8, 4, 8, 4},
      // "Installed" 0 writes nothing.
      {"NothingInstalled", quiet, u"Quiet Printer", 66, 77, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(Event(c.printer, PRINTER_EVENT_INITIALIZE));
    EXPECT_EQ(PrinterDword(c.h, u"DeviceOption"), c.device);
    EXPECT_EQ(PrinterDword(c.h, u"SourceOption"), c.source);
    // The options go to two places, printer data and the settings file, and both have to agree.
    // For the quiet printer the settings file has no entry, which reads as -1.
    EXPECT_EQ(SettingsOption(c.printer, u"DeviceOption"), c.settingsDevice);
    EXPECT_EQ(SettingsOption(c.printer, u"SourceOption"), c.settingsSource);
  }
  ClosePrinter(raster);
  ClosePrinter(quiet);
}

// ---- the substitution font ----

TEST_F(PrinterEventTest, SubstitutionFontIsAddedAndRegistered) {
  ASSERT_NO_FATAL_FAILURE(AddRasterPrinter(u"Raster Printer"));
  HKEY fonts = nullptr;
  // Creates the fonts key, which the simulated registry does not have by default; the next test
  // relies on its absence.
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, FONTS_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &fonts, nullptr),
      ERROR_SUCCESS);
  RegCloseKey(fonts);
  EXPECT_TRUE(Event(kPrinterName, PRINTER_EVENT_INITIALIZE));
  EXPECT_EQ(PlatFontResourceAdded(0, nullptr, 0), 0u) << "a model without a font name adds none";

  EXPECT_TRUE(Event(u"Raster Printer", PRINTER_EVENT_INITIALIZE));
  WCHAR added[64] = {};
  ASSERT_EQ(PlatFontResourceAdded(0, added, 64), 1u);
  EXPECT_EQ(std::u16string(added), u"ZBSUBSAN.TTF");
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, FONTS_KEY, 0, KEY_READ, &fonts), ERROR_SUCCESS);
  WCHAR file[32] = {};
  DWORD cb = sizeof file, type = 0;
  // The value is named after the font, taken from the model's AnotoFontName, and its data is the
  // font file.
  EXPECT_EQ(RegQueryValueExW(fonts, u"Kalto Anoto", nullptr, &type, reinterpret_cast<LPBYTE>(file), &cb),
            ERROR_SUCCESS);
  RegCloseKey(fonts);
  EXPECT_EQ(type, DWORD(REG_SZ));
  // "ZBSUBSAN.TTF" is 12 characters, 13 with the terminator, so 26 bytes.
  EXPECT_EQ(cb, 26u);
  EXPECT_EQ(std::u16string(file), u"ZBSUBSAN.TTF");
}

TEST_F(PrinterEventTest, SubstitutionFontWithoutTheFontsKeyIsOnlyAdded) {
  ASSERT_NO_FATAL_FAILURE(AddRasterPrinter(u"Raster Printer"));
  EXPECT_TRUE(Event(u"Raster Printer", PRINTER_EVENT_INITIALIZE));
  EXPECT_EQ(PlatFontResourceAdded(0, nullptr, 0), 1u);
  // The event adds the font for the running system but does not create a missing fonts key to
  // register it.
  EXPECT_FALSE(KeyExists(FONTS_KEY));
}

// ---- the loader service ----

TEST_F(PrinterEventTest, SharedPrinterInstallsAndStartsTheLoaderService) {
  EXPECT_TRUE(Event(kPrinterName, PRINTER_EVENT_INITIALIZE));
  EXPECT_FALSE(PlatServiceQuery(kServiceName, nullptr)) << "a printer that is not shared needs no service";

  SetAttributes(kPrinterName, PRINTER_ATTRIBUTE_SHARED);
  // Sharing the printer does nothing to the service by itself; the service is installed when this
  // event is handled.
  EXPECT_TRUE(Event(kPrinterName, PRINTER_EVENT_ATTRIBUTES_CHANGED));
  PLAT_SERVICE_INFO s;
  ASSERT_TRUE(PlatServiceQuery(kServiceName, &s));
  // The path is quoted: the driver folder may hold blanks.
  EXPECT_EQ(std::u16string(s.szBinaryPath), u"\"" + DriverFile(u"VRDXLDCS.EXE") + u"\"");
  EXPECT_EQ(std::u16string(s.szDisplayName), kServiceName);
  EXPECT_EQ(std::u16string(s.szStartName), u"");
  EXPECT_EQ(s.dwServiceType, DWORD(SERVICE_WIN32_OWN_PROCESS));
  EXPECT_EQ(s.dwStartType, DWORD(SERVICE_AUTO_START));
  EXPECT_EQ(s.dwErrorControl, DWORD(SERVICE_ERROR_NORMAL));
  EXPECT_EQ(s.dwCurrentState, DWORD(SERVICE_RUNNING));
  EXPECT_EQ(s.dwStartCount, 1u);
  // The value is named after the driver, which for this printer has the same name.
  EXPECT_EQ(RegistryDword(kServiceKey, kPrinterName), 1u);

  // A running service is left alone on the next initialisation.
  EXPECT_TRUE(Event(kPrinterName, PRINTER_EVENT_INITIALIZE));
  ASSERT_TRUE(PlatServiceQuery(kServiceName, &s));
  EXPECT_EQ(s.dwStartCount, 1u);
  // One change in total across both events, so the second initialisation neither reconfigured nor
  // restarted the service.
  EXPECT_EQ(s.dwChangeCount, 1u);
}

TEST_F(PrinterEventTest, StoppedServiceIsReconfiguredAndStarted) {
  // Puts a service of the same name in place beforehand, with another program path and not
  // running.
  PlatServiceAdd(kServiceName, u"C:\\old\\loader.exe", FALSE);
  SetAttributes(kPrinterName, PRINTER_ATTRIBUTE_SHARED);
  EXPECT_TRUE(Event(kPrinterName, PRINTER_EVENT_INITIALIZE));
  PLAT_SERVICE_INFO s;
  ASSERT_TRUE(PlatServiceQuery(kServiceName, &s));
  EXPECT_EQ(s.dwChangeCount, 1u);
  EXPECT_EQ(s.dwStartCount, 1u);
  EXPECT_EQ(s.dwCurrentState, DWORD(SERVICE_RUNNING));
  EXPECT_EQ(s.dwStartType, DWORD(SERVICE_AUTO_START));
  // Reconfiguring sets the start type but keeps the existing program path.
  EXPECT_EQ(std::u16string(s.szBinaryPath), u"C:\\old\\loader.exe");
  EXPECT_EQ(RegistryDword(kServiceKey, kPrinterName), 1u);
}

TEST_F(PrinterEventTest, ServiceControlFailuresEndQuietly) {
  SetAttributes(kPrinterName, PRINTER_ATTRIBUTE_SHARED);
  // The installer is called directly here because the event hides its result: it returns 0 on
  // failure, while the event further down still reports success.
  auto* info = static_cast<PRINTER_INFO_2W*>(AllocPrinterInfo2(printer_));
  ASSERT_NE(info, nullptr);
  for (const char* call : {"OpenSCManagerW", "CreateServiceW"}) {
    SCOPED_TRACE(call);
    // The failure applies to the next call of that name only, so each round tests one step.
    // Neither round may leave a service or a registry record behind.
    PlatServiceFailNext(call, ERROR_ACCESS_DENIED);
    EXPECT_EQ(InstallDcsLoaderService(info), 0);
    EXPECT_FALSE(PlatServiceQuery(kServiceName, nullptr));
    EXPECT_FALSE(KeyExists(kServiceKey));
  }
  GlobalFree(info);
  PlatServiceFailNext("OpenSCManagerW", ERROR_ACCESS_DENIED);
  EXPECT_TRUE(Event(kPrinterName, PRINTER_EVENT_ATTRIBUTES_CHANGED));
}

TEST_F(PrinterEventTest, DeletingDriversRemovesTheServiceWithTheLastOne) {
  ASSERT_NO_FATAL_FAILURE(AddRasterPrinter(u"Raster Printer", PRINTER_ATTRIBUTE_SHARED));
  SetAttributes(kPrinterName, PRINTER_ATTRIBUTE_SHARED);
  EXPECT_TRUE(Event(kPrinterName, PRINTER_EVENT_INITIALIZE));
  EXPECT_TRUE(Event(u"Raster Printer", PRINTER_EVENT_INITIALIZE));
  EXPECT_EQ(RegistryDword(kServiceKey, u"Kalto-C Raster"), 1u);

  // Builds a driver record with just the version and name, the fields this deletion event is
  // tested with. The copied name has to outlive the call, as the record points to it.
  auto deleteDriver = [](const char16_t* driver) {
    std::u16string name = driver;
    DRIVER_INFO_3W info{};
    info.cVersion = 3;
    info.pName = name.data();
    return DrvDriverEvent(DRIVER_EVENT_DELETE, 3, reinterpret_cast<LPBYTE>(&info), 0);
  };
  EXPECT_TRUE(deleteDriver(kPrinterName));
  // 0xBAD and not 0xDEAD: this driver's value is gone, but the key stays because the raster
  // driver's record is still in it.
  EXPECT_EQ(RegistryDword(kServiceKey, kPrinterName), 0xBADu);
  EXPECT_EQ(RegistryDword(kServiceKey, u"Kalto-C Raster"), 1u);
  EXPECT_TRUE(PlatServiceQuery(kServiceName, nullptr)) << "the raster printer still needs it";

  EXPECT_TRUE(deleteDriver(u"Kalto-C Raster"));
  // With the last record removed, both the key and the service go.
  EXPECT_FALSE(KeyExists(kServiceKey));
  EXPECT_FALSE(PlatServiceQuery(kServiceName, nullptr));
  // Nothing left to remove: the service cannot be opened.
  EXPECT_FALSE(RemoveDcsLoaderService(kPrinterName));
}

TEST_F(PrinterEventTest, RemovalKeepsTheServiceWhileASharedPrinterUsesARecordedDriver) {
  SetAttributes(kPrinterName, PRINTER_ATTRIBUTE_SHARED);
  EXPECT_TRUE(Event(kPrinterName, PRINTER_EVENT_INITIALIZE));
  // Another driver's record; its removal leaves Kalto-C Color 1's, whose
  // printer is shared.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kServiceKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  DWORD one = 1;
  // A record for a driver that is not installed, so removing it cannot by itself take away the
  // need for the service.
  RegSetValueExW(key, u"Old Driver", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
  RegCloseKey(key);
  EXPECT_TRUE(RemoveDcsLoaderService(u"Old Driver"));
  EXPECT_TRUE(KeyExists(kServiceKey));
  EXPECT_TRUE(PlatServiceQuery(kServiceName, nullptr));
  // Without the key there is nothing to do.
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kServiceKey);
  // A missing key counts as success and leaves the service installed, whereas the previous test
  // gets FALSE when the service itself cannot be opened.
  EXPECT_TRUE(RemoveDcsLoaderService(kPrinterName));
  EXPECT_TRUE(PlatServiceQuery(kServiceName, nullptr));
}

// ---- upgrade ----

TEST_F(PrinterEventTest, UpgradeReadsTheDataFilesAfreshAndInitializesAgain) {
  ASSERT_NO_FATAL_FAILURE(AddRasterPrinter(u"Raster Printer"));
  HANDLE raster = Open(u"Raster Printer");
  // This first initialisation reads the data file with 8000, so the later 9000 can only come from
  // reading the changed file.
  EXPECT_TRUE(Event(u"Raster Printer", PRINTER_EVENT_INITIALIZE));
  EXPECT_EQ(PrinterDword(raster, u"FreeMem"), 8000);
  std::string data = kRasterModel;
  data.replace(data.find("8000"), 4, "9000");
  data.replace(data.find("Ver=1"), 5, "Ver=2");
  WriteRootFile(DriverFile(u"RASTDEF.INI"), data);
  // Set to 0 so that a 1 afterwards proves the upgrade ran the initialisation again.
  SetPrinterDword(raster, u"PrinterData", 0);
  DRIVER_UPGRADE_INFO_1 upgrade{const_cast<LPWSTR>(u"Raster Printer"), nullptr};
  EXPECT_TRUE(DrvUpgradePrinter(1, reinterpret_cast<LPBYTE>(&upgrade)));
  EXPECT_EQ(PrinterDword(raster, u"FreeMem"), 9000);
  EXPECT_EQ(PrinterDword(raster, u"PrinterData"), 1);
  ClosePrinter(raster);
}

TEST_F(PrinterEventTest, UpgradeRefusesOtherLevelsAndUnknownPrinters) {
  DRIVER_UPGRADE_INFO_1 unknown{const_cast<LPWSTR>(u"No Such Printer"), nullptr};
  DRIVER_UPGRADE_INFO_1 known{const_cast<LPWSTR>(kPrinterName), nullptr};
  // Each case breaks one condition. Level 2 comes with a valid printer, so the level alone is the
  // reason for the refusal.
  const struct {
    const char* name;
    DWORD level;
    DRIVER_UPGRADE_INFO_1* info;
  } cases[] = {{"Level2", 2, &known}, {"NoInfo", 1, nullptr}, {"UnknownPrinter", 1, &unknown}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared before each call, so an error code left by an earlier call cannot satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(DrvUpgradePrinter(c.level, reinterpret_cast<LPBYTE>(c.info)));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
  // The refused level 2 call named the real printer, and this shows it was not initialised.
  EXPECT_EQ(PrinterDword(printer_, u"PrinterData"), -1);
}

// ---- old systems ----

int g_reverts = 0, g_impersonations = 0;
// Returns a made-up token that CountingImpersonate recognises, which ties the two calls together.
HANDLE WINAPI CountingRevert() {
  ++g_reverts;
  return HANDLE(0x1234);
}
BOOL WINAPI CountingImpersonate(HANDLE token) {
  // A wrong token adds 100 rather than 1, so the expected total of 1 proves both a single call and
  // the right token.
  g_impersonations += token == HANDLE(0x1234) ? 1 : 100;
  return TRUE;
}

class OldSystemEventTest : public PrinterEventTest {
 protected:
  // Runs after the system settings were reset and before the core attaches. It edits a copy of the
  // current settings, so those other than the major version keep their values.
  void BeforeAttach() override {
    plat::SystemConfig config = plat::GetSystemConfig();
    config.osMajor = major_;
    plat::SetSystemConfig(config);
    g_reverts = g_impersonations = 0;
  }
  DWORD major_ = 5;
};

TEST_F(OldSystemEventTest, CacheRefreshRunsInTheSpoolersOwnContext) {
  const struct {
    const char* name;
    std::vector<PLAT_EXPORT> exports;
    bool declared;
    BOOL result;
    LONG printerData;
  } cases[] = {
      {"BothEntryPoints",
       {{"RevertToPrinterSelf", reinterpret_cast<FARPROC>(&CountingRevert)},
        {"ImpersonatePrinterClient", reinterpret_cast<FARPROC>(&CountingImpersonate)}},
       true,
       TRUE,
       1},
      {"NoImpersonation",
       {{"RevertToPrinterSelf", reinterpret_cast<FARPROC>(&CountingRevert)}},
       true,
       FALSE,
       0},
      {"NoSpooler", {}, false, FALSE, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_reverts = g_impersonations = 0;
    // Starting each case from 0 makes the expected 1 or 0 show whether that case initialised the
    // printer.
    SetPrinterDword(printer_, u"PrinterData", 0);
    // Stands in for the spooler's module with just the entry points the case lists. It is removed
    // after the event so that the next case does not find it.
    if (c.declared) PlatLoaderDeclareSystemModule(u"spoolss.dll", c.exports.data(), DWORD(c.exports.size()));
    EXPECT_EQ(Event(kPrinterName, PRINTER_EVENT_CACHE_REFRESH), c.result);
    PlatLoaderRemoveSystemModule(u"spoolss.dll");
    EXPECT_EQ(PrinterDword(printer_, u"PrinterData"), c.printerData);
    // Successful cases must restore the client's identity exactly once; the failing ones must not
    // impersonate at all.
    EXPECT_EQ(g_impersonations, c.result ? 1 : 0);
  }
}

TEST_F(PrinterEventTest, CacheRefreshDoesNothingFromWindows6On) {
  // On the default system the event succeeds without writing PrinterData, unlike the version 5
  // cases above.
  EXPECT_TRUE(Event(kPrinterName, PRINTER_EVENT_CACHE_REFRESH));
  EXPECT_EQ(PrinterDword(printer_, u"PrinterData"), -1);
}

class Nt4EventTest : public OldSystemEventTest {
 protected:
  // The version is set before the base method runs, because that is where it is copied into the
  // system settings.
  void BeforeAttach() override {
    major_ = 4;
    OldSystemEventTest::BeforeAttach();
  }
  std::u16string PrinterProcessor() {
    DWORD need = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &need);
    std::vector<BYTE> buffer(need);
    if (!GetPrinterW(printer_, 2, buffer.data(), need, &need)) return u"<none>";
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    return info->pPrintProcessor ? info->pPrintProcessor : u"";
  }
};

TEST_F(Nt4EventTest, PrintProcessorIsInstalledThenReplacedAtReboot) {
  const std::u16string target = u"C:\\Windows\\System32\\spool\\prtprocs\\x64\\VRDXPP2.dll";
  WriteRootFile(DriverFile(u"VRDXPP2.dll"), "first");
  EXPECT_TRUE(Event(kPrinterName, PRINTER_EVENT_INITIALIZE));
  WCHAR file[64] = {};
  ASSERT_TRUE(PlatPrintProcessorFile(u"VRDXPP2", file, 64));
  EXPECT_EQ(std::u16string(file), u"VRDXPP2.dll");
  EXPECT_TRUE(RootFileExists(target));
  EXPECT_EQ(PrinterProcessor(), u"VRDXPP2");
  // The first installation copies the file straight into place, so nothing waits for a restart
  // yet.
  EXPECT_TRUE(plat::PendingRebootMoves().empty());

  // A newer file in the driver folder waits for the next start.
  std::filesystem::last_write_time(root_.Host(DriverFile(u"VRDXPP2.dll")),
                                   std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
  // The source file now carries a time one hour ahead, clearly later than the installed copy
  // whatever the file system's time resolution. The second initialisation has to queue the
  // replacement instead of copying at once.
  EXPECT_TRUE(Event(kPrinterName, PRINTER_EVENT_INITIALIZE));
  auto moves = plat::PendingRebootMoves();
  ASSERT_EQ(moves.size(), 1u);
  // "VRDXPP2.dll" is 11 characters, so the comparison covers the file name at the end of the
  // move's second path and leaves its folder open.
  EXPECT_EQ(moves[0].second.substr(moves[0].second.size() - 11), u"VRDXPP2.dll");
}

TEST_F(PrinterEventTest, PrintProcessorOnlyOnNt4) {
  // The file is present here as well, so the system version is what keeps the processor from being
  // installed.
  WriteRootFile(DriverFile(u"VRDXPP2.dll"), "first");
  EXPECT_TRUE(Event(kPrinterName, PRINTER_EVENT_INITIALIZE));
  EXPECT_FALSE(PlatPrintProcessorFile(u"VRDXPP2", nullptr, 0));
}

}  // namespace
