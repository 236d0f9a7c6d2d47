// DrvDeviceCapabilities, DrvConvertDevMode and DrvQueryJobAttributes through
// the DLL's exports, on a printer of a small model written for these tests.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driverdata/devmode.h"
#include "platform/internal/kernel_hooks.h"
#include "platform/windows.h"
#include "platform_testing/driver_fixture.h"

namespace {

using PFN_CAPS = DWORD(WINAPI*)(HANDLE, PWSTR, WORD, PVOID, DEVMODEW*);
using PFN_CONVERT = BOOL(WINAPI*)(LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD);
using PFN_ATTRIBUTES = BOOL(WINAPI*)(HANDLE, DEVMODEW*, DWORD, LPBYTE);

// The answer for a capability the driver does not support. It is distinct from 0, which the tests
// expect where a known capability is not fitted, as DC_DUPLEX without its option, or where the
// printer handle is null.
constexpr DWORD kNo = 0xFFFFFFFF;
constexpr char16_t kModel[] = u"Kalto-C Caps";
constexpr char16_t kPrinter[] = u"Caps Printer";

// Papers A4, Letter, 264, A3 and the custom size (rows of the common
// table); A4 and 264 reach the finisher, A3 the lower stacker output,
// Letter only the upper one, which does not count. Sources in
// the order Tray 1, the four optional trays, the feeder, automatic, manual.
constexpr char kModelData[] = R"([VERSION]
Ver=1

[PRINTERINFO]
Japan=Yes
ResidentFont=Yes
PaperSize=0,1,5,3,6
PaperOrder=0
Source=1,2,3,4,5,6,0,7
SourceOrder=0
PaperType=0,2
QualityType=0,1,4,5
wPPM=31

[RESOLUTION]
UDPrintQuality=600

[USERFREESIZE]
UDFreeSize_Portrait=2970, 4318, 3508, 5100, 900, 1400, 1063, 1654

[PaperSourceType]
1=TRAY.1_________ + FIN.U_
2=TRAY.1_________ + STK.U_
4=TRAY.1_________ + STK._D
6=TRAY.1_________ + FIN.U_
7=TRAY.1_________
)";

// Names come in slots of fixed width. Reading ends at the first null or after cch characters, so a
// name that fills its slot without a terminator stays within bounds.
std::u16string Text(const WCHAR* slot, size_t cch) {
  size_t n = 0;
  while (n < cch && slot[n]) ++n;
  return std::u16string(slot, n);
}

// SetUp installs the model and its printer but leaves the DLL unloaded, so a test can still change
// the system configuration or rewrite CAPSDEF.INI. Each test then calls Load() before it uses the
// three exports, the printer handle or SetOptions.
class CapabilitiesTest : public plat_testing::DriverTest {
 protected:
  plat_testing::DriverInstallOptions InstallOptions() const override {
    plat_testing::DriverInstallOptions o;
    o.driverName = kModel;
    return o;
  }

  // The base set-up comes first because root_ and installed_ are used right after it. A fatal
  // assertion inside it only returns from that function, hence the explicit check before going on.
  void SetUp() override {
    DriverTest::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::create_directories(root_.Host(u"C:\\ProgramData\\Corvane\\Drv\\VRDX"));
    WriteDriverFile(u"CAPSDEF.INI", kModelData);
    // Opened for appending, so the sections already in VRDX.DAT stay. The leading newline keeps
    // the new header off an unfinished last line. The section bears the model's name and points to
    // the file written just above.
    std::ofstream(root_.Host(installed_.driverFolder + u"\\VRDX.DAT"), std::ios::app)
        << "\n[Kalto-C Caps]\nDefaultFile=CAPSDEF.INI\n";
    // Both files were written through streams, not through the profile functions, so cached INI
    // contents have to go before the printer is added and the driver reads them.
    plat::FlushIniCache();
    std::string error;
    ASSERT_TRUE(plat_testing::AddPrinter(kPrinter, kModel, u"USB002", &error)) << error;
  }

  // printer_ is still null when a test stopped before OpenPrinterW succeeded. The system
  // configuration is process-wide, so a changed locale or OS version would otherwise leak into the
  // next test.
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
    plat::ResetSystemConfig();
  }

  // An existing file of that name is replaced, which is how a test swaps the model data after
  // SetUp. Binary mode writes the text byte for byte.
  void WriteDriverFile(const std::u16string& name, const std::string& text) {
    std::ofstream(root_.Host(installed_.driverFolder + u"\\" + name), std::ios::binary) << text;
  }

  // Loads the DLL (after any system set-up of the test) and opens the printer.
  void Load() {
    // The assertions below only leave this helper when they fail, so callers wrap Load() in
    // ASSERT_NO_FATAL_FAILURE. Without that a test would go on and call through null pointers.
    ui_ = LoadLibraryW((installed_.driverFolder + u"\\VRDX_UI.DLL").c_str());
    ASSERT_NE(ui_, nullptr);
    caps_ = reinterpret_cast<PFN_CAPS>(GetProcAddress(ui_, "DrvDeviceCapabilities"));
    convert_ = reinterpret_cast<PFN_CONVERT>(GetProcAddress(ui_, "DrvConvertDevMode"));
    attributes_ = reinterpret_cast<PFN_ATTRIBUTES>(GetProcAddress(ui_, "DrvQueryJobAttributes"));
    ASSERT_NE(caps_, nullptr);
    ASSERT_NE(convert_, nullptr);
    ASSERT_NE(attributes_, nullptr);
    // Full access is asked for because SetOptions writes printer data through this handle.
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(printerName_.data(), &printer_, &all));
    // The first call loads the model and imports the data file's papers.
    Caps(DC_FIELDS);
  }

  // DeviceOption and SourceOption as the printer data and the settings file
  // keep them.
  void SetOptions(DWORD device, DWORD source) {
    // Both values go to the printer data and to the settings file, so the two places agree
    // whichever one the driver consults. The handle comes from Load(), which must have run.
    SetPrinterDataW(printer_, const_cast<LPWSTR>(u"DeviceOption"), REG_DWORD,
                    reinterpret_cast<LPBYTE>(&device), 4);
    SetPrinterDataW(printer_, const_cast<LPWSTR>(u"SourceOption"), REG_DWORD,
                    reinterpret_cast<LPBYTE>(&source), 4);
    // For the default printer the section is "Caps Printer, Device Option". The name is built from
    // printerName_, so it follows a fixture that uses another printer.
    std::u16string section = printerName_ + u", Device Option";
    std::u16string d = Decimal(device), s = Decimal(source);
    LPCWSTR ini = u"C:\\ProgramData\\Corvane\\Drv\\VRDX\\VRDX.INI";
    WritePrivateProfileStringW(section.c_str(), u"DeviceOption", d.c_str(), ini);
    WritePrivateProfileStringW(section.c_str(), u"SourceOption", s.c_str(), ini);
  }

  // Digits are plain ASCII, so widening them one by one gives the right text: 0x100 becomes
  // u"256".
  static std::u16string Decimal(DWORD v) {
    std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
  }

  // With the default null output a list capability answers its row count, and a scalar one its
  // value. Rows() relies on this for its first call.
  DWORD Caps(WORD cap, void* out = nullptr, DEVMODEW* dm = nullptr) {
    return caps_(printer_, printerName_.data(), cap, out, dm);
  }

  // Calls a list capability twice: once for the count, once into a buffer
  // of exactly that many rows behind which a guard must stay untouched.
  std::vector<BYTE> Rows(WORD cap, size_t perRow, DEVMODEW* dm = nullptr) {
    DWORD n = Caps(cap, nullptr, dm);
    EXPECT_NE(n, kNo);
    // The unsupported answer must not be used as a count: multiplied by the row size it would ask
    // for a buffer of many gigabytes.
    if (n == kNo) return {};
    // The last 64 bytes are the guard. Five papers at 2 bytes a row give 10 counted bytes, so the
    // buffer has 74 and the guard starts at byte 10.
    std::vector<BYTE> buffer(n * perRow + 64, 0xCD);
    DWORD again = Caps(cap, buffer.data(), dm);
    EXPECT_EQ(again, n) << "capability " << cap << ": size query and fill disagree";
    for (size_t i = n * perRow; i < buffer.size(); ++i) {
      EXPECT_EQ(buffer[i], 0xCD) << "written past the counted rows at byte " << i;
      // One overwritten byte is enough to report; going on could repeat the same failure up to 64
      // times.
      if (buffer[i] != 0xCD) break;
    }
    // With the guard cut off, the callers can work out the row count from the size alone.
    buffer.resize(n * perRow);
    return buffer;
  }

  // The rows are copied out of the byte buffer rather than read through a cast pointer, which
  // keeps alignment and aliasing rules satisfied. Points and Names do the same.
  std::vector<WORD> Words(WORD cap, DEVMODEW* dm = nullptr) {
    std::vector<BYTE> b = Rows(cap, 2, dm);
    std::vector<WORD> out(b.size() / 2);
    std::memcpy(out.data(), b.data(), b.size());
    return out;
  }

  std::vector<POINT> Points(WORD cap, DEVMODEW* dm = nullptr) {
    std::vector<BYTE> b = Rows(cap, sizeof(POINT), dm);
    std::vector<POINT> out(b.size() / sizeof(POINT));
    std::memcpy(out.data(), b.data(), b.size());
    return out;
  }

  // cch is the width of one slot in characters, 64 for papers and 24 for bins, while Rows() counts
  // bytes, hence the factor of 2. Each step of cch lands on the start of the next slot, whatever
  // the length of the name before it.
  std::vector<std::u16string> Names(WORD cap, size_t cch, DEVMODEW* dm = nullptr) {
    std::vector<BYTE> b = Rows(cap, cch * 2, dm);
    std::vector<WCHAR> chars(b.size() / 2);
    std::memcpy(chars.data(), b.data(), b.size());
    std::vector<std::u16string> names;
    for (size_t i = 0; i + cch <= chars.size(); i += cch) names.push_back(Text(&chars[i], cch));
    return names;
  }

  // The size goes in through cb and no source DEVMODE is needed for the driver default.
  // EXPECT_TRUE is used because the fatal assertions compile only in functions that return void;
  // on failure the caller gets whatever the call left in the zeroed record.
  DriverDevmode DefaultDevmode() {
    DriverDevmode dm{};
    LONG cb = sizeof dm;
    EXPECT_TRUE(convert_(printerName_.data(), nullptr, &dm.dm, &cb, CDM_DRIVER_DEFAULT));
    return dm;
  }

  // A derived fixture may replace this in SetUp, but it has to do so before Load() opens the
  // printer. It is not const because the exports take a writable string pointer.
  std::u16string printerName_ = kPrinter;
  HMODULE ui_ = nullptr;
  HANDLE printer_ = nullptr;
  PFN_CAPS caps_ = nullptr;
  PFN_CONVERT convert_ = nullptr;
  PFN_ATTRIBUTES attributes_ = nullptr;
};

}  // namespace

namespace {

// The three lists are parallel: row i of each describes the same paper. Sizes are width and length
// in tenths of a millimetre, so A4 is 2100 by 2970.
struct PaperCase {
  const char* name;
  DWORD deviceOption;
  std::vector<WORD> ids;
  std::vector<std::pair<LONG, LONG>> sizes;
  std::vector<std::u16string> names;  // the user paper's only by its start
};

// The custom paper takes the DEVMODE's custom size (150 x 200 mm here);
// paper 264 is never listed; user paper 357 (100 x 150 mm) fits the
// model's limits and comes last, 358 (9 m long) does not.
const PaperCase kPaperCases[] = {
    {"NoFinisher",
     0,
     {9, 1, 8, 256, 357},
     {{2100, 2970}, {2159, 2794}, {2970, 4200}, {1500, 2000}, {1000, 1500}},
     {u"A4", u"Letter", u"A3", u"Custom Size 150.0 x 200.0 mm", u"Photo 10x15"}},
    {"FinisherKeepsPapersReachingItsOutputs",
     DEVOPT_FINISHER,
     {9, 8, 357},
     {{2100, 2970}, {2970, 4200}, {1000, 1500}},
     {u"A4", u"A3", u"Photo 10x15"}},
};

// An application pairs the ids, sizes and names by index though it fetches them with separate
// calls, so a paper dropped from one list must be dropped from all three.
TEST_F(CapabilitiesTest, PaperListsAgreeRowByRow) {
  ASSERT_NO_FATAL_FAILURE(Load());
  for (const PaperCase& c : kPaperCases) {
    SCOPED_TRACE(c.name);
    // The keys under PaperSourceType are the PaperSize numbers plus one. With the finisher, Letter
    // (key 2, STK.U_) and the custom size (key 7, tray only) drop out, while A4 (key 1, FIN.U_)
    // and A3 (key 4, STK._D) stay. The user paper 357 is listed in both cases.
    SetOptions(c.deviceOption, 0);
    DriverDevmode dm = DefaultDevmode();
    // Tenths of a millimetre: 1500 by 2000 comes back as the size of paper 256 and as "150.0 x
    // 200.0 mm" in its name.
    dm.wCustomWidth = 1500;
    dm.wCustomLength = 2000;
    EXPECT_EQ(Words(DC_PAPERS, &dm.dm), c.ids);
    std::vector<POINT> sizes = Points(DC_PAPERSIZE, &dm.dm);
    // A fatal check, because the loop below indexes the expected rows by the length of the actual
    // ones.
    ASSERT_EQ(sizes.size(), c.sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
      EXPECT_EQ(sizes[i].x, c.sizes[i].first) << "row " << i;
      EXPECT_EQ(sizes[i].y, c.sizes[i].second) << "row " << i;
    }
    std::vector<std::u16string> names = Names(DC_PAPERNAMES, 64, &dm.dm);
    ASSERT_EQ(names.size(), c.names.size());
    // The last row is left out since the user paper's name is known only by its start. With five
    // names, rows 0 to 3 are compared in full.
    for (size_t i = 0; i + 1 < names.size(); ++i) EXPECT_EQ(names[i], c.names[i]) << "row " << i;
    // rfind with start position 0 can match only at the beginning, so a result of 0 means "starts
    // with".
    EXPECT_EQ(names.back().rfind(c.names.back(), 0), 0u) << plat_testing::Narrow(names.back());
  }
}

// The main job's installation: "Kalto-C Color 1" with the sample job's
// files. Its model names no PaperSize, so its list is the built-in one of
// 22 table rows against a paper table of 7 papers (A4, Letter, Postcard
// Custom, A3, Envelope DL, 264, Custom); rows past the table name no paper.
class MainJobCapabilitiesTest : public CapabilitiesTest {
 protected:
  plat_testing::DriverInstallOptions InstallOptions() const override {
    plat_testing::DriverInstallOptions o;
    o.driverName = kPrinterName;
    o.testdataFiles = {"VRDX.DAT",   "VRDXPAPR.INI", "VRDXUSER.INI",
                       "KC1DEF.INI", "KC1CUS.INI",   "../tools/sample_job_files/zbkc.cap"};
    return o;
  }
  // This goes to the base fixture directly and skips CapabilitiesTest::SetUp, so neither the small
  // model nor "Caps Printer" is set up here. The printer is the installation's own, and its name
  // has to be in place before Load() opens it.
  void SetUp() override {
    DriverTest::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::create_directories(root_.Host(u"C:\\ProgramData\\Corvane\\Drv\\VRDX"));
    printerName_ = kPrinterName;
  }
};

// Here the list length comes from the built-in table, not from the model, so the test shows that
// rows without a paper are dropped instead of being returned with an empty name or a meaningless
// size.
TEST_F(MainJobCapabilitiesTest, PaperListsHoldOnlyPapersThatExist) {
  ASSERT_NO_FATAL_FAILURE(Load());
  DriverDevmode dm = DefaultDevmode();
  dm.wCustomWidth = 1500;
  dm.wCustomLength = 2000;
  // The setup page's list: every row naming a paper, 264 left out (the two
  // custom-size papers take the DEVMODE's size), then the user paper of the
  // installation that fits the model's default limits (357, 100 x 150 mm;
  // 358 is 900 mm long).
  const std::vector<WORD> ids = {9, 1, 263, 8, 256, 357};
  // Rows 2 and 4 are equal because papers 263 and 256 both take the 1500 by 2000 set above.
  const std::vector<std::pair<LONG, LONG>> sizes = {{2100, 2970}, {2159, 2794}, {1500, 2000},
                                                    {2970, 4200}, {1500, 2000}, {1000, 1500}};
  EXPECT_EQ(Words(DC_PAPERS, &dm.dm), ids);
  std::vector<POINT> points = Points(DC_PAPERSIZE, &dm.dm);
  ASSERT_EQ(points.size(), sizes.size());
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(points[i].x, sizes[i].first) << "row " << i;
    EXPECT_EQ(points[i].y, sizes[i].second) << "row " << i;
  }
  std::vector<std::u16string> names = Names(DC_PAPERNAMES, 64, &dm.dm);
  ASSERT_EQ(names.size(), ids.size());
  EXPECT_EQ(names[0], u"A4");
  EXPECT_EQ(names[1], u"Letter");
  EXPECT_EQ(names[3], u"A3");
  EXPECT_EQ(names[5].rfind(u"Photo 10x15", 0), 0u) << plat_testing::Narrow(names[5]);
  // Rows 2 and 4, the custom-size papers, are checked here only. A row that names no paper would
  // show up as an empty name.
  for (size_t i = 0; i < names.size(); ++i) EXPECT_FALSE(names[i].empty()) << "row " << i;
}

// An empty names list means the texts are not compared for that case; the number of names must
// still match the number of ids.
struct BinCase {
  const char* name;
  DWORD sourceOption;
  std::vector<WORD> ids;
  std::vector<std::u16string> names;
};

// The automatic bin leads although the model lists it seventh; optional
// trays count as a run, the feeder needs bit 8; paper types close the list.
const BinCase kBinCases[] = {
    {"TwoTrays",
     2,
     {7, 1, 259, 260, 4, 512, 514},
     {u"Automatically Select", u"Tray 1", u"Tray 2", u"Tray 4", u"Manual Feed", u"Plain Paper",
      u"Thick Paper 2"}},
    {"NoOptions", 0, {7, 1, 4, 512, 514}, {}},
    {"FeederOnly", 0x100, {7, 1, 258, 4, 512, 514}, {}},
    {"EverythingFitted", 0x104, {7, 1, 259, 260, 261, 262, 258, 4, 512, 514}, {}},
};

TEST_F(CapabilitiesTest, BinsFollowTheFittedSources) {
  ASSERT_NO_FATAL_FAILURE(Load());
  for (const BinCase& c : kBinCases) {
    SCOPED_TRACE(c.name);
    // The low part of SourceOption counts optional trays and 0x100 stands for the feeder. So 2
    // adds bins 259 and 260, and 0x104 adds 259 to 262 and then 258. The closing 512 and 514 are
    // 512 plus the model's PaperType values 0 and 2.
    SetOptions(0, c.sourceOption);
    EXPECT_EQ(Words(DC_BINS), c.ids);
    std::vector<std::u16string> names = Names(DC_BINNAMES, 24);
    // The count is checked in every case, so a bin that has an id but no name is noticed even
    // where the texts are not given.
    EXPECT_EQ(names.size(), c.ids.size());
    if (!c.names.empty()) {
      EXPECT_EQ(names, c.names);
    }
  }
}

struct ScalarCase {
  WORD cap;
  DWORD answer;
};

// Every capability is asked without an output buffer, so the list capabilities in the table answer
// their counts: two resolutions and one ready paper.
TEST_F(CapabilitiesTest, EveryOtherRowOfTheAnswerTable) {
  ASSERT_NO_FATAL_FAILURE(Load());
  DriverDevmode dm = DefaultDevmode();
  // Extents pack the width into the low word and the length into the high one: 900 by 1400 is 1400
  // * 65536 + 900 = 91751300. The limits and the rate of 31 come from the model data. DC_SIZE and
  // DC_EXTRA add up to 1860, the whole driver record.
  const ScalarCase withOptions[] = {
      {DC_FIELDS, dm.dm.dmFields},
      {DC_MINEXTENT, DWORD(MAKELONG(900, 1400))},
      {DC_MAXEXTENT, DWORD(MAKELONG(2970, 4318))},
      {DC_DUPLEX, 1},
      {DC_SIZE, 220},
      {DC_EXTRA, 1640},
      {DC_VERSION, 0x0401},
      {DC_DRIVER, 0x0500},
      {DC_ENUMRESOLUTIONS, 2},
      {DC_FILEDEPENDENCIES, 0},
      {DC_TRUETYPE, 15},
      {DC_COPIES, 999},
      {DC_EMF_COMPLIANT, 1},
      {DC_COLLATE, 1},
      {DC_PRINTRATE, 31},
      {DC_PRINTRATEUNIT, 1},
      {DC_MEDIAREADY, 1},
      {DC_STAPLE, 1},
      {DC_PRINTRATEPPM, 31},
      {DC_COLORDEVICE, 1},
      {DC_NUP, 0},
      {0, kNo},
      {DC_BINADJUST, kNo},
      {DC_DATATYPE_PRODUCED, kNo},
      {DC_MANUFACTURER, kNo},
      {DC_MODEL, kNo},
      {DC_PERSONALITY, kNo},
      {DC_PRINTERMEM, kNo},
      {DC_MEDIATYPENAMES, kNo},
      {DC_MEDIATYPES, kNo},
      {99, kNo},
  };
  // Set before the loop because the duplex and staple answers of 1 depend on these two device
  // options.
  SetOptions(DEVOPT_FINISHER | DEVOPT_DUPLEX, 2);
  for (const ScalarCase& c : withOptions) EXPECT_EQ(Caps(c.cap), c.answer) << "capability " << c.cap;
  // Only the device options are cleared. Both capabilities then answer 0 and not kNo: the driver
  // knows them, but the unit is not fitted.
  SetOptions(0, 2);
  EXPECT_EQ(Caps(DC_DUPLEX), 0u);
  EXPECT_EQ(Caps(DC_STAPLE), 0u);
}

// The model lists four quality types, yet only two rows are returned. Each row is a horizontal and
// a vertical value, and the lower resolution comes first: 600, 600, 1200, 1200.
TEST_F(CapabilitiesTest, ResolutionsAreTheTwoHighestQualities) {
  ASSERT_NO_FATAL_FAILURE(Load());
  std::vector<BYTE> b = Rows(DC_ENUMRESOLUTIONS, 2 * sizeof(LONG));
  ASSERT_EQ(b.size(), 4 * sizeof(LONG));
  LONG pairs[4];
  std::memcpy(pairs, b.data(), sizeof pairs);
  EXPECT_EQ(pairs[0], 600);
  EXPECT_EQ(pairs[1], 600);
  EXPECT_EQ(pairs[2], 1200);
  EXPECT_EQ(pairs[3], 1200);
}

TEST_F(CapabilitiesTest, ResolutionsUnsupportedWhenTheDefaultIsAQualityIndex) {
  std::string data = kModelData;
  // The lengths given to replace must match the searched texts: "UDPrintQuality=600" has 18
  // characters and "ResidentFont=Yes" has 16. A miscount would damage the neighbouring line of the
  // model data.
  data.replace(data.find("UDPrintQuality=600"), 18, "UDPrintQuality=-2");
  data.replace(data.find("ResidentFont=Yes"), 16, "ResidentFont=No");
  // The file must be rewritten before Load(), whose first capability call reads the model.
  WriteDriverFile(u"CAPSDEF.INI", data);
  ASSERT_NO_FATAL_FAILURE(Load());
  EXPECT_EQ(Caps(DC_ENUMRESOLUTIONS), kNo);
  // Without resident fonts only DCTT_BITMAP (1) is left of the full answer 15, which is 1 + 2 + 4
  // + 8.
  EXPECT_EQ(Caps(DC_TRUETYPE), 1u);
}

// The angle is taken from the DEVMODE passed with each call, so changing one field of the same
// record turns 270 into 90 without loading anything again.
TEST_F(CapabilitiesTest, OrientationFollowsTheLandscapeDirection) {
  ASSERT_NO_FATAL_FAILURE(Load());
  DriverDevmode dm = DefaultDevmode();
  dm.wNoLandDirect = 0;
  EXPECT_EQ(Caps(DC_ORIENTATION, nullptr, &dm.dm), 270u);
  dm.wNoLandDirect = 1;
  EXPECT_EQ(Caps(DC_ORIENTATION, nullptr, &dm.dm), 90u);
}

// The locale changes after Load() and between the two calls, so the driver has to look it up on
// each call. Keeping the first result would answer Letter for 0x0407 (German) as well.
TEST_F(CapabilitiesTest, MediaReadyNamesThePaperOfTheUsersCountry) {
  const struct {
    LCID lcid;
    std::u16string name;
  } cases[] = {{0x0409, u"Letter"}, {0x0407, u"A4"}};
  ASSERT_NO_FATAL_FAILURE(Load());
  for (const auto& c : cases) {
    // The current configuration is read, changed in one field and written back, so the other
    // settings keep their values.
    plat::SystemConfig config = plat::GetSystemConfig();
    config.userLcid = c.lcid;
    plat::SetSystemConfig(config);
    EXPECT_EQ(Names(DC_MEDIAREADY, 64), std::vector<std::u16string>{c.name}) << c.lcid;
  }
}

TEST_F(CapabilitiesTest, CollateIsRefusedOnNt4) {
  plat::SystemConfig config = plat::GetSystemConfig();
  // Set before Load(), so that the DLL is loaded and makes its first call under version 4. The EMF
  // answer below shows that the refusal is limited to collation.
  config.osMajor = 4;
  plat::SetSystemConfig(config);
  ASSERT_NO_FATAL_FAILURE(Load());
  EXPECT_EQ(Caps(DC_COLLATE), kNo);
  EXPECT_EQ(Caps(DC_EMF_COMPLIANT), 1u);
}

// The name is valid and DC_COPIES would normally answer 999, so the 0 comes from the null handle
// alone. It is also not the kNo of an unsupported capability.
TEST_F(CapabilitiesTest, UnknownPrinterAnswersZero) {
  ASSERT_NO_FATAL_FAILURE(Load());
  EXPECT_EQ(caps_(nullptr, const_cast<LPWSTR>(kPrinter), DC_COPIES, nullptr, nullptr), 0u);
}

// ---- DrvConvertDevMode ----

TEST_F(CapabilitiesTest, DriverDefaultIsTheStampedPrinterDefault) {
  ASSERT_NO_FATAL_FAILURE(Load());
  DriverDevmode dm{};
  LONG cb = sizeof dm;
  ASSERT_TRUE(convert_(const_cast<LPWSTR>(kPrinter), nullptr, &dm.dm, &cb, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(dm.dm.dmSize, 220);
  EXPECT_EQ(dm.dm.dmDriverExtra, 1640);
  EXPECT_EQ(std::u16string(dm.szModelName), kModel);
  EXPECT_EQ(dm.wDataStamp[4], 0);
  EXPECT_EQ(dm.wDataStamp[5], 0);
  // The stamp is the one the printer's own DEVMODE answers from: a caller
  // DEVMODE carrying it is taken as current.
  EXPECT_NE(dm.wDataStamp[0] | dm.wDataStamp[1] | dm.wDataStamp[2] | dm.wDataStamp[3], 0);

  // 100 bytes are too few, so the call fails and puts the needed size into cb: 220 public plus
  // 1640 private bytes make 1860.
  cb = 100;
  // Cleared so that the error read afterwards can only come from this call.
  SetLastError(0);
  EXPECT_FALSE(convert_(const_cast<LPWSTR>(kPrinter), nullptr, &dm.dm, &cb, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(cb, 1860);

  // The size is made right again, which leaves the unknown printer name as the only reason for the
  // refusal.
  cb = sizeof dm;
  EXPECT_FALSE(convert_(const_cast<LPWSTR>(u"No Such Printer"), nullptr, &dm.dm, &cb, CDM_DRIVER_DEFAULT));
}

// A mismatch is not an error: the call still returns TRUE and just leaves the output alone. The
// return value therefore cannot tell whether anything was converted, and the test looks at the
// record itself.
TEST_F(CapabilitiesTest, ConvertLeavesRecordsOfOtherSizeOrStampAlone) {
  ASSERT_NO_FATAL_FAILURE(Load());
  DriverDevmode in = DefaultDevmode();
  in.dm.dmCopies = 7;
  struct Case {
    const char* name;
    WORD outExtra;
    SHORT outStamp;
    bool converted;
  } cases[] = {
      {"OtherTotalSize", 1000, 0, false},
      {"OtherStamp", 1640, 1, false},
      {"SameStamp", 1640, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverDevmode out = DefaultDevmode();
    // In the first case the output declares 220 + 1000 = 1220 bytes against the input's 1860. The
    // second case keeps the size and moves only the first stamp word by one.
    out.dm.dmDriverExtra = c.outExtra;
    out.wDataStamp[0] = SHORT(out.wDataStamp[0] + c.outStamp);
    // Taken after the edits, so the later comparison of the whole record shows any byte the call
    // changed.
    DriverDevmode before = out;
    LONG cb = sizeof out;
    EXPECT_TRUE(convert_(const_cast<LPWSTR>(kPrinter), &in.dm, &out.dm, &cb, CDM_CONVERT));
    if (c.converted) {
      EXPECT_EQ(out.dm.dmCopies, 7);
    } else {
      EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
    }
  }
}

TEST_F(CapabilitiesTest, ConvertComparesStampsOnlyOfWholePrivateParts) {
  ASSERT_NO_FATAL_FAILURE(Load());
  // Both declare 1,000 private bytes: they hold the stamp's place but not
  // the whole private part, so the stamps are not compared.
  DriverDevmode in = DefaultDevmode(), out = DefaultDevmode();
  in.dm.dmDriverExtra = 1000;
  out.dm.dmDriverExtra = 1000;
  in.dm.dmCopies = 5;
  // The stamps differ, as in the "OtherStamp" case above, but here the copies do arrive. Equal
  // declared sizes of 1220 bytes pass the size test, and the stamp test is not reached.
  out.wDataStamp[0] = SHORT(in.wDataStamp[0] + 1);
  LONG cb = sizeof out;
  EXPECT_TRUE(convert_(const_cast<LPWSTR>(kPrinter), &in.dm, &out.dm, &cb, CDM_CONVERT));
  EXPECT_EQ(out.dm.dmCopies, 5);
}

// Without a size pointer the driver can neither check the output nor report the needed size, so
// this is an invalid parameter and not an insufficient buffer.
TEST_F(CapabilitiesTest, ConvertWithoutSizeIsRefused) {
  ASSERT_NO_FATAL_FAILURE(Load());
  DriverDevmode in = DefaultDevmode();
  SetLastError(0);
  EXPECT_FALSE(convert_(const_cast<LPWSTR>(kPrinter), &in.dm, nullptr, nullptr, CDM_CONVERT));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// ---- DrvQueryJobAttributes ----

TEST_F(CapabilitiesTest, JobAttributesByLevel) {
  ASSERT_NO_FATAL_FAILURE(Load());
  DriverDevmode dm = DefaultDevmode();
  dm.dm.dmCopies = 3;
  dm.UDmultipage = 2;  // 4 pages per side
  for (DWORD level : {1u, 2u, 3u}) {
    SCOPED_TRACE(level);
    // Room for the largest level plus 8 guard bytes, all set to 0xCD, so that whatever a lower
    // level leaves alone can be recognised.
    std::array<BYTE, sizeof(ATTRIBUTE_INFO_3) + 8> raw;
    raw.fill(0xCD);
    ASSERT_TRUE(attributes_(printer_, &dm.dm, level, raw.data()));
    ATTRIBUTE_INFO_3 a;
    // Each level's structure begins with the fields of the one below, so one copy as level 3
    // serves all levels. Fields beyond the requested level still hold 0xCD and are read only under
    // the conditions below.
    std::memcpy(&a, raw.data(), sizeof a);
    EXPECT_EQ(a.dwJobNumberOfPagesPerSide, 4u);
    EXPECT_EQ(a.dwDrvNumberOfPagesPerSide, 4u);
    EXPECT_EQ(a.dwNupBorderFlags, 0u);
    EXPECT_EQ(a.dwJobPageOrderFlags, 0u);
    EXPECT_EQ(a.dwDrvPageOrderFlags, 0u);
    EXPECT_EQ(a.dwJobNumberOfCopies, 3u);
    // This is the driver's limit, the same 999 that DC_COPIES answers, while the job's own count
    // above is the 3 from the DEVMODE.
    EXPECT_EQ(a.dwDrvNumberOfCopies, 999u);
    size_t size = level == 1 ? sizeof(ATTRIBUTE_INFO_1) : level == 2 ? sizeof(ATTRIBUTE_INFO_2) : sizeof(a);
    if (level >= 2) {
      EXPECT_EQ(a.dwColorOptimization, 0u);
    }
    if (level == 3) {
      EXPECT_EQ(a.dmPrintQuality, dm.dm.dmPrintQuality);
      EXPECT_EQ(a.dmYResolution, dm.dm.dmYResolution);
    }
    // The check starts at the end of the requested level, so for level 1 it also covers the fields
    // that belong to levels 2 and 3.
    for (size_t i = size; i < raw.size(); ++i) EXPECT_EQ(raw[i], 0xCD) << "byte " << i << " past the level";
  }
}

// Each call spoils one argument of an otherwise valid request. Levels 0 and 4 are the direct
// neighbours of the accepted range 1 to 3.
TEST_F(CapabilitiesTest, JobAttributesRefuseOtherLevelsAndMissingArguments) {
  ASSERT_NO_FATAL_FAILURE(Load());
  DriverDevmode dm = DefaultDevmode();
  ATTRIBUTE_INFO_3 a{};
  EXPECT_FALSE(attributes_(printer_, &dm.dm, 0, reinterpret_cast<LPBYTE>(&a)));
  EXPECT_FALSE(attributes_(printer_, &dm.dm, 4, reinterpret_cast<LPBYTE>(&a)));
  EXPECT_FALSE(attributes_(printer_, nullptr, 1, reinterpret_cast<LPBYTE>(&a)));
  EXPECT_FALSE(attributes_(printer_, &dm.dm, 1, nullptr));
  EXPECT_FALSE(attributes_(nullptr, &dm.dm, 1, reinterpret_cast<LPBYTE>(&a)));
}

}  // namespace
