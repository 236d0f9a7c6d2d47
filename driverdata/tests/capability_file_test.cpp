// The capability file: found among the driver's dependent files, the
// model's section and its keys, the colour-correction settings, and the
// language monitor's own reader.
#include "driverdata/capability_file.h"

#include <gtest/gtest.h>

#include "model_fixture.h"

namespace ddtest {
namespace {

// Adds printers whose drivers carry chosen dependent files, because the lookups under test start
// from a printer handle and reach the capability file through the driver's list.
class CapabilityFileTest : public ModelDataTest {
 protected:
  // Adds a driver with the dependent files given and a printer for it.
  HANDLE AddPrinterWith(const std::u16string& driverName, const std::vector<std::u16string>& deps) {
    // The spooler structures take non-const pointers, so the texts are held in local strings that
    // stay alive until both add calls have returned.
    std::u16string name = driverName, env = PLAT_PRINT_ENVIRONMENT, driver = u"VRDX_UM.DLL",
                   config = u"VRDX_UI.DLL";
    std::u16string data = u"VRDX.DAT", type = u"RAW", list;
    // The dependent files form one block in which each name ends in a null and one more null ends
    // the list: x.cap and y.CAP become "x.cap\0y.CAP\0\0".
    for (const std::u16string& d : deps) list += d + u'\0';
    list += u'\0';
    DRIVER_INFO_3W di{};
    di.cVersion = 3;
    di.pName = name.data();
    di.pEnvironment = env.data();
    di.pDriverPath = driver.data();
    di.pDataFile = data.data();
    di.pConfigFile = config.data();
    di.pDependentFiles = list.data();
    di.pDefaultDataType = type.data();
    EXPECT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di)));
    std::u16string printer = driverName + u" P", port = u"USB001", processor = u"winprint";
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = printer.data();
    pi.pPortName = port.data();
    pi.pDriverName = name.data();
    pi.pPrintProcessor = processor.data();
    pi.pDatatype = type.data();
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    // A gtest ASSERT cannot be used in a function that returns a value, so a failed add is only
    // recorded here and the null handle goes back to the caller.
    EXPECT_NE(h, nullptr);
    if (h) printers_.push_back(h);
    return h;
  }
  std::u16string Folder() const { return std::u16string(kDriverFolder) + u"\\"; }
};

// The extension is matched without regard to case and the order of the list decides. A bare ".cap"
// has no name in front of the dot and "z.capx" only begins like the extension, so neither counts
// although both files exist.
TEST_F(CapabilityFileTest, FindsTheFirstDependentFileNamedDotCap) {
  InstallTestData(root_, "models/zbtest.cap", "x.cap");
  InstallTestData(root_, "models/zbtest.cap", "y.CAP");
  InstallTestData(root_, "models/zbtest.cap", ".cap");
  InstallTestData(root_, "models/zbtest.cap", "z.capx");
  struct Case {
    std::vector<std::u16string> deps;
    const char16_t* found;  // nullptr: none
  } cases[] = {
      {{u"VRDXGRAY.DLL", u"x.cap", u"y.CAP"}, u"x.cap"},
      {{u"z.capx", u"y.CAP"}, u"y.CAP"},
      {{u".cap", u"z.capx"}, nullptr},
      {{u"VRDXGRAY.DLL"}, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case registers its own driver, "Cap Driver A" to "Cap Driver D", so that no case sees
    // the dependent files of another.
    HANDLE h = AddPrinterWith(u"Cap Driver " + std::u16string(1, char16_t(u'A' + n++)), c.deps);
    WCHAR path[MAX_PATH];
    BOOL ok = FindCapabilityFile(h, path, MAX_PATH);
    if (!c.found) {
      EXPECT_FALSE(ok);
      continue;
    }
    ASSERT_TRUE(ok);
    std::u16string p = Str(path);
    // Only the end of the path is compared, in the exact case of the list entry. The folder in
    // front of it is not checked here.
    std::u16string tail = c.found;
    EXPECT_EQ(p.substr(p.size() - tail.size()), tail);
  }
  EXPECT_FALSE(FindCapabilityFile(nullptr, nullptr, 0));
}

TEST_F(CapabilityFileTest, ModelSectionKeysAndAddOnPaths) {
  HANDLE h = AddPrinterWith(u"Golden Driver", {u"VRDXGRAY.DLL", u"zbtest.cap"});
  WCHAR out[MAX_PATH * 2];
  EXPECT_TRUE(GetCcmInfoFilePath(h, kGolden, out, MAX_PATH * 2));
  EXPECT_EQ(Str(out), Folder() + u"CCMGOLD.INI");
  EXPECT_TRUE(FileExists(out));
  EXPECT_TRUE(GetJobInfoDllPath(h, kGolden, out, MAX_PATH * 2));
  EXPECT_EQ(Str(out), Folder() + u"JOBINFO.DLL");
  // The buffer still holds the JOBINFO.DLL path of the call before, so the empty string shows that
  // a failed lookup clears the output.
  EXPECT_FALSE(GetJobInfoWmkPath(h, kGolden, out, MAX_PATH * 2));
  EXPECT_EQ(Str(out), u"");
  // A model without CCMInfoFile gets the driver folder, and an unknown
  // model everything empty.
  EXPECT_TRUE(GetCcmInfoFilePath(h, kKC1, out, MAX_PATH * 2));
  EXPECT_EQ(Str(out), Folder());
  EXPECT_FALSE(GetJobInfoDllPath(h, u"Nobody", out, MAX_PATH * 2));
  // The result is the text length without the terminator, 31 characters for this address, and 0
  // when the model's section has no such key.
  EXPECT_EQ(ReadCapabilityText(h, kGolden, u"TabURL", out, MAX_PATH * 2), 31);
  EXPECT_EQ(Str(out), u"https://example.invalid/support");
  EXPECT_EQ(ReadCapabilityText(h, kKC1, u"TabLinkName", out, MAX_PATH * 2), 7);
  EXPECT_EQ(ReadCapabilityText(h, kKC1, u"TabURL", out, MAX_PATH * 2), 0);
  EXPECT_EQ(ReadCapabilityInt(h, kGolden, u"SuperColor", 0), 1);
  EXPECT_EQ(ReadCapabilityInt(h, kGolden, u"NewLogo", 0), 0);
  EXPECT_EQ(ReadCapabilityInt(h, u"Nobody", u"SuperColor", 0), 0);
}

// The index is the position in the model's list, while the id is the value kept for it: position 0
// is "Vivid" with id 5, position 1 is "Photo" with id 7. The ids land in global arrays under the
// same index.
TEST_F(CapabilityFileTest, ColourAndGammaSettingsRememberTheirIds) {
  HANDLE h = AddPrinterWith(u"Golden Driver", {u"zbtest.cap"});
  WCHAR name[64];
  EXPECT_TRUE(ReadCcmColorSetting(h, kGolden, 0, name, 64));
  EXPECT_EQ(Str(name), u"Vivid");
  EXPECT_EQ(g_CcmColorSettingIds[0], 5);
  EXPECT_TRUE(ReadCcmColorSetting(h, kGolden, 1, name, 64));
  EXPECT_EQ(Str(name), u"Photo");
  EXPECT_EQ(g_CcmColorSettingIds[1], 7);
  EXPECT_FALSE(ReadCcmColorSetting(h, kGolden, 2, name, 64));
  // The size counts characters including the terminator, so 4 leaves room for three letters.
  EXPECT_TRUE(ReadCcmGammaSetting(h, kGolden, 0, name, 4));
  EXPECT_EQ(Str(name), u"Gam");  // cut to the output
  EXPECT_EQ(g_CcmGammaSettingIds[0], 3);
  // Indexes outside the tables write nothing.
  EXPECT_FALSE(ReadCcmColorSetting(h, kGolden, 100, name, 64));
  EXPECT_FALSE(ReadCcmColorSetting(h, kGolden, -1, name, 64));
}

// The other handle has write access. A check that opened the file without sharing writing would
// meet a sharing violation and report an existing file as missing.
TEST_F(CapabilityFileTest, FileExistsWhileAnotherHandleHasItOpen) {
  std::u16string path = DriverPath(u"zbtest.cap");
  HANDLE other = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(FileExists(path.c_str()));
  CloseHandle(other);
  EXPECT_FALSE(FileExists(DriverPath(u"missing.cap").c_str()));
  EXPECT_FALSE(FileExists(u""));
}

// This reader gets a folder and a driver name in narrow strings instead of a printer handle. Three
// files compete: zbaaa.cap lacks the driver, other.cap names it but does not begin with "zb", so
// the values must come from zbtest.cap.
TEST_F(CapabilityFileTest, MonitorReadsTheFirstZbCapabilityFileNamingTheDriver) {
  std::string folder = "C:\\Windows\\System32\\spool\\drivers\\x64\\3";
  // The driver name is a key in [Capability] whose value names the section to read: "Other Driver"
  // leads to [X], and there PrinterCode is OTHER.
  WriteFile(root_, DriverPath(u"zbaaa.cap"), "[Capability]\nOther Driver=X\n[X]\nPrinterCode=OTHER\n");
  WriteFile(root_, DriverPath(u"other.cap"), "[Capability]\nKalto-C Golden=Y\n[Y]\nPrinterCode=WRONG\n");
  MonitorCapabilities caps;
  ASSERT_TRUE(ReadMonitorCapabilities(folder.c_str(), "Kalto-C Golden", &caps));
  EXPECT_STREQ(caps.szStatusMonitorPath, "STATMON.EXE");
  EXPECT_STREQ(caps.szPrinterCode, "KC-G");
  EXPECT_STREQ(caps.szStatusMonitorSupportCode, "");  // NONE reads as absent
  EXPECT_STREQ(caps.szGetIPDll, "");
  EXPECT_EQ(caps.ManualDuplex, 1);
  EXPECT_EQ(caps.StatusRequest, 2);
  EXPECT_EQ(caps.AdjustDCS, 0);
  EXPECT_EQ(caps.USBBufferClear, 0);
  // The folder is accepted with a closing backslash as well as without one.
  ASSERT_TRUE(ReadMonitorCapabilities((folder + "\\").c_str(), "Other Driver", &caps));
  EXPECT_STREQ(caps.szPrinterCode, "OTHER");
  EXPECT_FALSE(ReadMonitorCapabilities(folder.c_str(), "Nobody", &caps));
  // The structure held OTHER from the call before, so a failed read has to clear it.
  EXPECT_STREQ(caps.szPrinterCode, "");
}

}  // namespace
}  // namespace ddtest
