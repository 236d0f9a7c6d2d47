// The installed-option mask and DetectInstalledOptions over the USB and the
// network roads, with the option library stand-ins scripted.
#include "ui_core/installed_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "optionlibs/optionlibs.h"
#include "platform/internal/loader_hooks.h"
#include "printer_event_fixture.h"
#include "ui_core/property_sheet.h"

namespace {

// One row gives the raw mask, whether the model prints both sides, and the two option values
// expected from them.
struct MaskCase {
  DWORD mask;
  BOOL duplexModel;
  DWORD sourceOption, deviceOption;
};

// Trays count as a run from the first; the feeder is SourceOption bit 8;
// the duplex unit counts only on models that print both sides.
const MaskCase kMaskCases[] = {
    {0x00, TRUE, 0, 0},      {0x01, FALSE, 1, 0},     {0x03, FALSE, 2, 0}, {0x07, FALSE, 3, 0},
    {0x0F, FALSE, 4, 0},     {0x0D, FALSE, 1, 0},     {0x0E, FALSE, 0, 0}, {0x0B, FALSE, 2, 0},
    {0x10, FALSE, 0x100, 0}, {0x1F, FALSE, 0x104, 0}, {0xE0, TRUE, 0, 11}, {0xE0, FALSE, 0, 3},
    {0x20, TRUE, 0, 8},      {0x40, FALSE, 0, 1},     {0x80, FALSE, 0, 2}, {0xFF, TRUE, 0x104, 11},
};

TEST(InstalledMask, ConvertsToSourceAndDeviceOptions) {
  // Bits 0 to 3 are trays, counted up to the first gap: 0x0D has bits 0, 2 and 3, so the count
  // stops at 1, and 0x0E lacks bit 0 and gives 0. Bit 4 adds 0x100, so 0x1F becomes 0x104. In the
  // device option bit 5 adds 8, bit 6 adds 1 and bit 7 adds 2: 0xE0 gives 11 on a duplex model and
  // 3 on others.
  for (const MaskCase& c : kMaskCases) {
    InstalledOptions o = ConvertInstalledMask(c.mask, c.duplexModel);
    EXPECT_EQ(o.sourceOption, c.sourceOption) << std::hex << c.mask << " duplex " << c.duplexModel;
    EXPECT_EQ(o.deviceOption, c.deviceOption) << std::hex << c.mask << " duplex " << c.duplexModel;
  }
}

constexpr char kDuplexModel[] = "[VERSION]\nVer=1\n\n[PRINTERINFO]\nJapan=Yes\nDuplex=Yes\n";

class DetectTest : public eventtest::AttachedDriverTest {
 protected:
  void SetUp() override {
    AttachedDriverTest::SetUp();
    if (HasFatalFailure()) return;
    // The test holds its own reference to both libraries. Loading the same file again yields the
    // same module, so answers set here are the ones the detection meets.
    usb_ = LoadLibraryW(DriverFile(USBEXT_DLL).c_str());
    ASSERT_NE(usb_, nullptr);
    std::filesystem::copy_file(plat_testing::BinaryDir() + "/bin/QXLANVEX.DLL",
                               root_.Host(u"C:\\Windows\\System32\\QXLANVEX.DLL"),
                               std::filesystem::copy_options::overwrite_existing);
    lan_ = LoadLibraryW(u"C:\\Windows\\System32\\QXLANVEX.DLL");
    ASSERT_NE(lan_, nullptr);
    for (HMODULE m : {usb_, lan_}) reinterpret_cast<PFN_OptLibReset>(GetProcAddress(m, "OptLibReset"))();
    // What the printer and the settings file held before.
    SetPrinterDword(printer_, u"SourceOption", 77);
    SetPrinterDword(printer_, u"DeviceOption", 66);
  }

  void TearDown() override {
    // The hidden export is a loader setting, not part of the library, so it is undone here for the
    // tests that follow.
    PlatLoaderSetExportAbsent(LANVEX_DLL, "GetDataFileName", FALSE);
    if (usb_) FreeLibrary(usb_);
    if (lan_) FreeLibrary(lan_);
    AttachedDriverTest::TearDown();
  }

  // Answers are filed under the narrow printer name. In order, the fields are the port check, the
  // capability check, the return value of the read, and the mask it delivers.
  void Answer(HMODULE lib, const std::u16string& printer, OPTLIB_ANSWER a) {
    auto set = reinterpret_cast<PFN_OptLibSetAnswer>(GetProcAddress(lib, "OptLibSetAnswer"));
    set(plat_testing::Narrow(printer).c_str(), &a);
  }

  std::vector<std::string> Calls(HMODULE lib) {
    auto calls = reinterpret_cast<PFN_OptLibCalls>(GetProcAddress(lib, "OptLibCalls"));
    // The first call, with no buffer, returns only the number of records; the second fills a
    // vector of that size.
    std::vector<OPTLIB_CALL> raw(calls(nullptr, 0));
    calls(raw.data(), DWORD(raw.size()));
    std::vector<std::string> out;
    for (const OPTLIB_CALL& c : raw) out.push_back(std::string(c.szCall) + "(" + c.szPrinter + ")");
    return out;
  }

  // A successful detection stores its result twice, in the printer's own data and in the settings
  // file, and both must agree.
  void ExpectOptions(HANDLE h, const std::u16string& printer, LONG source, LONG device) {
    EXPECT_EQ(PrinterDword(h, u"SourceOption"), source);
    EXPECT_EQ(PrinterDword(h, u"DeviceOption"), device);
    EXPECT_EQ(SettingsOption(printer, u"SourceOption"), source);
    EXPECT_EQ(SettingsOption(printer, u"DeviceOption"), device);
  }

  // SettingsOption gives -1 while the file has no value for the printer, so this also proves that
  // no section was started.
  void ExpectUntouched(HANDLE h, const std::u16string& printer) {
    EXPECT_EQ(PrinterDword(h, u"SourceOption"), 77);
    EXPECT_EQ(PrinterDword(h, u"DeviceOption"), 66);
    EXPECT_EQ(SettingsOption(printer, u"SourceOption"), -1);
    EXPECT_EQ(SettingsOption(printer, u"DeviceOption"), -1);
  }

  HMODULE usb_ = nullptr;
  HMODULE lan_ = nullptr;
};

// Mask 0x43 has bits 0, 1 and 6: two trays give source 2, and bit 6 gives device 1. The USB road
// makes a single call, so the two FALSE checks in the answer do not matter.
TEST_F(DetectTest, UsbPortAsksTheUsbLibrary) {
  Answer(usb_, kPrinterName, {FALSE, FALSE, 1, 0x43});
  DetectInstalledOptions(printer_, nullptr);
  ExpectOptions(printer_, kPrinterName, 2, 1);
  EXPECT_EQ(Calls(usb_), std::vector<std::string>{"ReadPrinterOptionUSB(Kalto-C Color 1)"});
  EXPECT_TRUE(Calls(lan_).empty());
}

// The port prefix is matched without regard to case. Mask 0x01 is one tray, hence 1 and 0.
TEST_F(DetectTest, LowerCaseUsbPortTakesTheUsbRoad) {
  ASSERT_NO_FATAL_FAILURE(AddModelPrinter(u"Kalto-C Color 1", u"Lower Port", u"usb007"));
  HANDLE h = Open(u"Lower Port");
  SetPrinterDword(h, u"SourceOption", 77);
  SetPrinterDword(h, u"DeviceOption", 66);
  Answer(usb_, u"Lower Port", {FALSE, FALSE, 1, 0x01});
  DetectInstalledOptions(h, nullptr);
  ExpectOptions(h, u"Lower Port", 1, 0);
  EXPECT_TRUE(Calls(lan_).empty());
  ClosePrinter(h);
}

// A read that returns 0 is refused even though a usable mask comes with it.
TEST_F(DetectTest, UsbLibraryThatCannotAskChangesNothing) {
  Answer(usb_, kPrinterName, {FALSE, FALSE, 0, 0x43});
  DetectInstalledOptions(printer_, nullptr);
  ExpectUntouched(printer_, kPrinterName);
}

// Here the read succeeds but delivers -1. That is taken as an empty mask, not as all bits set, and
// the old values are overwritten with 0.
TEST_F(DetectTest, AnswerWithoutTheKeyMeansNoOptions) {
  Answer(usb_, kPrinterName, {FALSE, FALSE, 1, -1});
  DetectInstalledOptions(printer_, nullptr);
  ExpectOptions(printer_, kPrinterName, 0, 0);
}

// Adds a duplex model and a printer on LPT1:, a port that is not USB. The model must be installed
// before a printer can use it.
class NetworkDetectTest : public DetectTest {
 protected:
  void SetUp() override {
    DetectTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(AddModel(u"Kalto-C Duplex", u"DUPLXDEF.INI", kDuplexModel));
    ASSERT_NO_FATAL_FAILURE(AddModelPrinter(u"Kalto-C Duplex", kNetPrinter, u"LPT1:"));
    net_ = Open(kNetPrinter);
    ASSERT_NE(net_, nullptr);
    SetPrinterDword(net_, u"SourceOption", 77);
    SetPrinterDword(net_, u"DeviceOption", 66);
  }
  void TearDown() override {
    if (net_) ClosePrinter(net_);
    DetectTest::TearDown();
  }
  static constexpr char16_t kNetPrinter[] = u"Office Duplex";
  HANDLE net_ = nullptr;
};

// The full mask on a duplex model gives 4 + 0x100 = 0x104 and 8 + 1 + 2 = 11. The calls must come
// in this order, each check before the read.
TEST_F(NetworkDetectTest, OtherPortsAskTheNetworkLibrary) {
  Answer(lan_, kNetPrinter, {TRUE, TRUE, 1, 0xFF});
  DetectInstalledOptions(net_, nullptr);
  ExpectOptions(net_, kNetPrinter, 0x104, 11);
  EXPECT_EQ(Calls(lan_), (std::vector<std::string>{
                             "IsValidPort(Office Duplex)", "GetLanvexCapability(Office Duplex)",
                             "ReadPrinterOptionFlag32(Office Duplex)", "GetDataFileName(Office Duplex)"}));
  // Calls leaves out the flags, so the raw records are fetched again. The count is asserted first
  // because record 2, the read, is used below.
  auto calls = reinterpret_cast<PFN_OptLibCalls>(GetProcAddress(lan_, "OptLibCalls"));
  OPTLIB_CALL raw[4];
  ASSERT_EQ(calls(raw, 4), 4u);
  EXPECT_EQ(raw[2].dwFlags, DWORD(LANVEX_READ_FLAGS));
  EXPECT_TRUE(Calls(usb_).empty());
}

// Each case fails one step and lets the others pass. The cases can share a printer because none of
// them may write anything. A read result of 2 is refused as well: only exactly 1 counts as
// success.
TEST_F(NetworkDetectTest, EveryRefusalLeavesTheStoredOptions) {
  const struct {
    const char* name;
    OPTLIB_ANSWER answer;
    bool hideDataFileName;
  } cases[] = {
      {"PortNotServed", {FALSE, TRUE, 1, 0xFF}, false},
      {"CannotAsk", {TRUE, FALSE, 1, 0xFF}, false},
      {"ReadFailed", {TRUE, TRUE, 0, 0xFF}, false},
      {"ReadAnsweredOtherThanOne", {TRUE, TRUE, 2, 0xFF}, false},
      {"NoDataFileName", {TRUE, TRUE, 1, 0xFF}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for every case, so the export is hidden only in the one that asks for it.
    PlatLoaderSetExportAbsent(LANVEX_DLL, "GetDataFileName", c.hideDataFileName ? TRUE : FALSE);
    Answer(lan_, kNetPrinter, c.answer);
    DetectInstalledOptions(net_, nullptr);
    ExpectUntouched(net_, kNetPrinter);
  }
}

TEST_F(NetworkDetectTest, MissingNetworkLibraryChangesNothing) {
  // The test's own reference has to go first, or the library would stay loaded after its file is
  // removed. The null handle keeps TearDown from freeing it twice.
  FreeLibrary(lan_);
  lan_ = nullptr;
  std::filesystem::remove(root_.Host(u"C:\\Windows\\System32\\QXLANVEX.DLL"));
  DetectInstalledOptions(net_, nullptr);
  ExpectUntouched(net_, kNetPrinter);
}

TEST_F(DetectTest, SettingsSectionKeepsTheWidePrinterName) {
  // Omega has no place in code page 1252: the library sees "?", the
  // settings section keeps the printer's own name.
  const std::u16string name = u"Kalto \u03A9 Color";
  ASSERT_NO_FATAL_FAILURE(AddModelPrinter(u"Kalto-C Color 1", name, u"USB009"));
  HANDLE h = Open(name);
  ASSERT_NE(h, nullptr);
  // The answer is filed under the name as code page 1252 renders it, so it is found only if the
  // library is asked with the question mark. Mask 0x07 is three trays, hence source 3.
  const std::string narrow = "Kalto ? Color";
  auto set = reinterpret_cast<PFN_OptLibSetAnswer>(GetProcAddress(usb_, "OptLibSetAnswer"));
  OPTLIB_ANSWER a{FALSE, FALSE, 1, 0x07};
  set(narrow.c_str(), &a);
  DetectInstalledOptions(h, nullptr);
  EXPECT_EQ(PrinterDword(h, u"SourceOption"), 3);
  EXPECT_EQ(SettingsOption(name, u"SourceOption"), 3);
  // Nothing may be stored under the narrowed name, which several different printers could share.
  EXPECT_EQ(SettingsOption(u"Kalto ? Color", u"SourceOption"), -1);
  ClosePrinter(h);
}

}  // namespace
