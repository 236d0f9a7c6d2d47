/*
 * Checks how four printer options travel between the DEVMODE, the printer data and the all-users
 * settings file. Loading prefers printer data; for a missing device or source option the settings
 * file comes next from Windows 6 on, and otherwise the DEVMODE's own value is kept and stored as
 * printer data. Saving writes all four to printer data and, in the Windows 10 case, the device and
 * source options to the settings file too. The tests give each place different values, so the
 * result shows which one was used.
 */
#include <cstring>
#include <filesystem>
#include <optional>

#include "driverdata/printer_options.h"
#include "fixture.h"

namespace {

using ddtest::DriverDataTest;

constexpr char16_t kPrinter[] = u"Kalto-C Color 1";
constexpr char16_t kSection[] = u"Kalto-C Color 1, Device Option";

struct Options {
  SHORT device, source, docContents, warning;
};

class PrinterOptionsTest : public DriverDataTest {
 protected:
  void SetUp() override {
    DriverDataTest::SetUp();
    RegisterHost();
    printer_ = AddPrinter(kPrinter);
    std::memset(dm_, 0, sizeof(dm_));
  }
  // Changes only the version numbers of the current configuration; major 5 becomes 5.1, the others
  // get minor 0.
  void UseWindows(DWORD major) {
    plat::SystemConfig config = plat::GetSystemConfig();
    config.osMajor = major;
    config.osMinor = major == 5 ? 1 : 0;
    plat::SetSystemConfig(config);
  }
  void SetData(LPCWSTR name, DWORD value) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&value), 4),
              DWORD(ERROR_SUCCESS));
  }
  // An empty result means the value could not be read, which keeps a missing value apart from a
  // stored 0.
  std::optional<DWORD> Data(LPCWSTR name) {
    DWORD type = 0, value = 0, needed = 0;
    if (GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(&value), 4, &needed) !=
        ERROR_SUCCESS)
      return std::nullopt;
    EXPECT_EQ(type, DWORD(REG_DWORD));
    return value;
  }
  void SetSettings(LPCWSTR key, LPCWSTR value) {
    WritePrivateProfileStringW(kSection, key, value, ddtest::kSettingsFile);
  }
  // -99 stands for a missing key; no test stores that number.
  int Settings(LPCWSTR key) { return int(GetPrivateProfileIntW(kSection, key, -99, ddtest::kSettingsFile)); }
  // The options are reached by byte offset, not as DEVMODEW members, so they are copied with
  // memcpy, which needs no alignment.
  void SetDevmode(const Options& o) {
    std::memcpy(dm_ + DM_OFFSET_DEVICE_OPTION, &o.device, 2);
    std::memcpy(dm_ + DM_OFFSET_SOURCE_OPTION, &o.source, 2);
    std::memcpy(dm_ + DM_OFFSET_ENV_DOC_CONTENTS, &o.docContents, 2);
    std::memcpy(dm_ + DM_OFFSET_ENV_WARNING_DISPLAY, &o.warning, 2);
  }
  Options Devmode() const {
    Options o;
    std::memcpy(&o.device, dm_ + DM_OFFSET_DEVICE_OPTION, 2);
    std::memcpy(&o.source, dm_ + DM_OFFSET_SOURCE_OPTION, 2);
    std::memcpy(&o.docContents, dm_ + DM_OFFSET_ENV_DOC_CONTENTS, 2);
    std::memcpy(&o.warning, dm_ + DM_OFFSET_ENV_WARNING_DISPLAY, 2);
    return o;
  }
  HANDLE printer_ = nullptr;
  // dm() views these bytes as a DEVMODEW, hence the alignment.
  alignas(8) BYTE dm_[DRIVER_DEVMODE_SIZE];
  DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(dm_); }
};

TEST_F(PrinterOptionsTest, ReadsAllFourFromPrinterData) {
  SetData(u"DeviceOption", 0xFF);
  SetData(u"SourceOption", 0x104);
  SetData(u"EnvDocContents", 1);
  SetData(u"EnvWarningDisplay", 2);
  SetSettings(u"DeviceOption", u"1");
  EXPECT_TRUE(LoadPrinterOptions(printer_, dm()));
  Options o = Devmode();
  EXPECT_EQ(o.device, 0x2B);  // only the option bits
  EXPECT_EQ(o.source, 0x104);
  EXPECT_EQ(o.docContents, 1);
  EXPECT_EQ(o.warning, 2);
  // The mask affects only the DEVMODE: 0xFF arrives there as 0x2B, but the stored value is not
  // written back.
  EXPECT_EQ(*Data(u"DeviceOption"), 0xFFu);
}

TEST_F(PrinterOptionsTest, PrinterDataOutranksTheSettingsFile) {
  // The settings file is writable by every user: it must not override what
  // the administrator's printer data says.
  SetData(u"DeviceOption", 1);
  // A stored 0 counts as present, so the 4 in the settings file must not replace it.
  SetData(u"SourceOption", 0);
  SetData(u"EnvDocContents", 0);
  SetData(u"EnvWarningDisplay", 0);
  SetSettings(u"DeviceOption", u"9");
  SetSettings(u"SourceOption", u"4");
  LoadPrinterOptions(printer_, dm());
  EXPECT_EQ(Devmode().device, 1);
  EXPECT_EQ(Devmode().source, 0);
}

TEST_F(PrinterOptionsTest, OneMissingValueIsWrittenAloneFromTheDevmode) {
  SetData(u"DeviceOption", 8);
  SetData(u"SourceOption", 3);
  SetData(u"EnvDocContents", 1);
  // The first three differ from the printer data and must be overwritten; only the 5 has no stored
  // counterpart and survives.
  SetDevmode({1, 1, 0, 5});
  EXPECT_TRUE(LoadPrinterOptions(printer_, dm()));
  Options o = Devmode();
  EXPECT_EQ(o.device, 8);
  EXPECT_EQ(o.source, 3);
  EXPECT_EQ(o.docContents, 1);
  EXPECT_EQ(o.warning, 5);
  // The three values read stay as they were; only the missing one is added.
  EXPECT_EQ(*Data(u"DeviceOption"), 8u);
  EXPECT_EQ(*Data(u"SourceOption"), 3u);
  EXPECT_EQ(*Data(u"EnvDocContents"), 1u);
  EXPECT_EQ(*Data(u"EnvWarningDisplay"), 5u);
}

// An empty storedDevice means that the load must leave no DeviceOption in the printer data.
struct FallbackCase {
  DWORD major;
  SHORT device;  // DEVMODE after the load
  SHORT source;
  std::optional<DWORD> storedDevice;  // printer data after the load
};

TEST_F(PrinterOptionsTest, SettingsFileStandsInForMissingPrinterDataFromWindows6) {
  // What only the all-users settings file holds reaches the DEVMODE but is
  // never copied into printer data.
  const FallbackCase cases[] = {
      {10, 9, 2, std::nullopt},
      {6, 9, 2, std::nullopt},
      {5, 1, 1, 1},  // before 6 the settings file plays no part
  };
  for (const FallbackCase& c : cases) {
    UseWindows(c.major);
    // Both values are deleted for each row, because a load may store them; the two Env values are
    // set so that nothing else is missing.
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"DeviceOption"));
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"SourceOption"));
    SetData(u"EnvDocContents", 0);
    SetData(u"EnvWarningDisplay", 0);
    SetSettings(u"DeviceOption", u"9");
    SetSettings(u"SourceOption", u"2");
    SetDevmode({1, 1, 0, 0});
    LoadPrinterOptions(printer_, dm());
    EXPECT_EQ(Devmode().device, c.device) << c.major;
    EXPECT_EQ(Devmode().source, c.source) << c.major;
    EXPECT_EQ(Data(u"DeviceOption"), c.storedDevice) << c.major;
    // storedDevice serves only as a flag here: where the DEVMODE is stored, its source option is
    // 1.
    EXPECT_EQ(Data(u"SourceOption"), c.storedDevice ? std::optional<DWORD>(1) : std::nullopt) << c.major;
    // The settings file keeps its own values.
    EXPECT_EQ(Settings(u"DeviceOption"), 9) << c.major;
  }
}

TEST_F(PrinterOptionsTest, SaveAndLoadRoundTrip) {
  struct {
    DWORD major;
    bool settingsFile;
  } cases[] = {{10, true}, {5, false}};
  for (auto& c : cases) {
    UseWindows(c.major);
    // Without this, keys saved by the Windows 10 row would still be there when the Windows 5 row
    // expects none.
    std::filesystem::remove(root_.Host(ddtest::kSettingsFile));
    SetDevmode({0x0B, 0x0103, 1, -1});
    EXPECT_TRUE(SavePrinterOptions(printer_, dm()));
    EXPECT_EQ(*Data(u"DeviceOption"), 0x0Bu);
    EXPECT_EQ(*Data(u"SourceOption"), 0x0103u);
    EXPECT_EQ(*Data(u"EnvDocContents"), 1u);
    // The SHORT -1 is sign-extended to 32 bits when stored and comes back as -1 on loading.
    EXPECT_EQ(*Data(u"EnvWarningDisplay"), 0xFFFFFFFFu);
    // 0x0B is 11 and 0x0103 is 259; the file holds them as decimal text.
    EXPECT_EQ(Settings(u"DeviceOption"), c.settingsFile ? 11 : -99);
    EXPECT_EQ(Settings(u"SourceOption"), c.settingsFile ? 259 : -99);
    EXPECT_EQ(Settings(u"EnvDocContents"), -99);
    // Clearing the DEVMODE proves that the values below come from storage.
    SetDevmode({0, 0, 0, 0});
    EXPECT_TRUE(LoadPrinterOptions(printer_, dm()));
    Options o = Devmode();
    EXPECT_EQ(o.device, 0x0B);
    EXPECT_EQ(o.source, 0x0103);
    EXPECT_EQ(o.docContents, 1);
    EXPECT_EQ(o.warning, -1);
  }
}

TEST_F(PrinterOptionsTest, FailedWritesAreReported) {
  PlatSpoolerFailCall("SetPrinterDataW", ERROR_ACCESS_DENIED);
  SetDevmode({1, 2, 3, 4});
  EXPECT_FALSE(SavePrinterOptions(printer_, dm()));
  // Loading fails as well, since none of the four values is stored and it has to write them from
  // the DEVMODE.
  EXPECT_FALSE(LoadPrinterOptions(printer_, dm()));
  // The checks above are EXPECT, not ASSERT, so this reset is reached even when one fails.
  PlatSpoolerResetHooks();
}

}  // namespace
