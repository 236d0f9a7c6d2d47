/*
 * Checks the device font table read from a printer's data file, and the wrappers that ask the
 * spooler for printer and driver details. LoadDeviceFontTable goes from the printer handle to the
 * data file's module, filters the fonts by the system code page and links them to the model's
 * substitution rows. Those links point into the model record, which must therefore outlive the
 * table, and the table is given back with FreeDeviceFontTable. System settings are replaced for a
 * scope, while spooler failures stay active until they are reset.
 */
#include <cstring>
#include <memory>

#include "driverdata/device_fonts.h"
#include "driverdata/spooler_info.h"
#include "fixture.h"

namespace {

using ddtest::DriverDataTest;
using ddtest::Str;

class DeviceFontsTest : public DriverDataTest {
 protected:
  void SetUp() override {
    DriverDataTest::SetUp();
    RegisterHost();
    model_ = std::make_unique<ModelRecord>();
    std::memset(model_.get(), 0, sizeof(ModelRecord));
    const char16_t face[] = u"Courier New";
    const char16_t device[] = u"COURIER";
    // Row 3 is filled and rows 0 to 2 stay empty, so a match shows that the search does not end at
    // the first empty row.
    std::memcpy(model_->aFontSubst[3].szTrueTypeFace, face, sizeof(face));
    std::memcpy(model_->aFontSubst[3].szDeviceFont, device, sizeof(device));
  }
  std::unique_ptr<ModelRecord> model_;
};

// Mincho stands between the other two fonts. With code page 1252 it is dropped and Helvetica moves
// up from record 2 to record 1; with 932 all three stay in order.
TEST_F(DeviceFontsTest, KeepsJapaneseFontsOnlyOnAJapaneseSystem) {
  struct {
    UINT acp;
    DWORD count;
    const char16_t* names[3];
  } cases[] = {{1252, 2, {u"Courier", u"Helvetica"}}, {932, 3, {u"Courier", u"Mincho", u"Helvetica"}}};
  HANDLE printer = AddPrinter(u"Fonts", u"VRDXGRAY.DLL", u"Kalto-C Fonts");
  for (auto& c : cases) {
    plat::SystemConfig config;
    config.acp = c.acp;
    plat::ScopedSystemConfig scoped(config);
    DeviceFontTable* table = LoadDeviceFontTable(printer, model_.get());
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->count, c.count);
    for (DWORD i = 0; i < c.count; ++i) EXPECT_EQ(Str(table->records[i].pszName), c.names[i]);
    // The substitution row is matched without regard to case.
    EXPECT_EQ(table->records[0].pSubst, &model_->aFontSubst[3]);
    EXPECT_EQ(table->records[c.count - 1].pSubst, nullptr);
    EXPECT_EQ(table->records[c.count - 1].dwFlags, 0x100u);
    EXPECT_EQ(table->records[0].dwFlags, 0x800u);
    if (c.acp == 932) {
      EXPECT_EQ(table->records[1].wType, 12);
      EXPECT_EQ(table->records[1].wCodePage, 932);
    }
    FreeDeviceFontTable(table);
  }
}

TEST_F(DeviceFontsTest, NamesOutliveTheDataFilesModule) {
  HANDLE printer = AddPrinter(u"Fonts", u"VRDXGRAY.DLL", u"Kalto-C Fonts");
  DeviceFontTable* table = LoadDeviceFontTable(printer, nullptr);
  ASSERT_NE(table, nullptr);
  // The module is no longer referenced once the table is built, so a name that still pointed into
  // it would be invalid. A null model is allowed and leaves the fonts without substitution.
  EXPECT_EQ(PlatLoaderRefCount(GetModuleHandleW(u"VRDXGRAY.DLL")), 0u);
  EXPECT_EQ(Str(table->records[1].pszName), u"Helvetica");
  EXPECT_EQ(table->records[1].pSubst, nullptr);
  FreeDeviceFontTable(table);
}

TEST_F(DeviceFontsTest, RefusesTablesThatDisagreeWithTheirSize) {
  struct {
    const char16_t* dataFile;
    const char16_t* driver;
  } cases[] = {
      {u"VRDXFCNT.DLL", u"Bad Count"},  // more records than bytes
      {u"VRDXFNAM.DLL", u"Bad Names"},  // names past the end
      {u"VRDX.DAT", u"No Module"},      // not a module at all
      {u"NOFILE.DLL", u"No File"},
  };
  for (auto& c : cases) {
    HANDLE printer = AddPrinter(c.driver, c.dataFile, c.driver);
    EXPECT_EQ(LoadDeviceFontTable(printer, model_.get()), nullptr) << ddtest::Str(c.dataFile).size();
  }
}

TEST_F(DeviceFontsTest, SpoolerWrappersAnswerTheDriversFiles) {
  HANDLE printer = AddPrinter(u"Kalto-C Color 1");
  WCHAR out[MAX_PATH];
  EXPECT_EQ(GetDriverDataFilePath(printer, out, MAX_PATH), 48);
  EXPECT_EQ(Str(out), u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\VRDX.DAT");
  EXPECT_EQ(GetHelpFilePath(printer, out, MAX_PATH), 48);
  EXPECT_EQ(Str(out), u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\VRDX.HLP");
  // The full path needs 48 characters, 40 for the folder and 8 for the file name. A buffer of 20
  // yields 0 and an empty string, not a shortened path.
  EXPECT_EQ(GetDriverDataFilePath(printer, out, 20), 0);
  EXPECT_EQ(Str(out), u"");
  auto* info = static_cast<PRINTER_INFO_2W*>(AllocPrinterInfo2(printer));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(Str(info->pPrinterName), u"Kalto-C Color 1");
  // The wrapper allocates the block and the caller owns it, so it has to be released with
  // GlobalFree.
  GlobalFree(info);
  auto* di = static_cast<DRIVER_INFO_3W*>(AllocPrinterDriverInfo(printer, 3));
  ASSERT_NE(di, nullptr);
  EXPECT_EQ(Str(di->pName), u"Kalto-C Color 1");
  GlobalFree(di);
  PlatSpoolerFailCall("GetPrinterDriverW", ERROR_ACCESS_DENIED);
  EXPECT_EQ(AllocPrinterDriverInfo(printer, 2), nullptr);
  EXPECT_EQ(GetDriverDataFilePath(printer, out, MAX_PATH), 0);
  // The injected failure would otherwise stay in force for the tests that follow.
  PlatSpoolerResetHooks();
}

// The minor version sits in the high byte and the major in the low one: 6.1 is 0x0106 and 3.51 is
// 0x3303. If SPOOL32.EXE exists, 3.51 is reported as 3.95, which is 0x5F03, while 3.9 stays
// 0x0903.
TEST_F(DeviceFontsTest, SpoolerVersionReports395ForOld3xSystems) {
  struct {
    DWORD major, minor;
    bool spool32;
    WORD version;
  } cases[] = {
      {10, 0, false, 0x000A}, {6, 1, false, 0x0106}, {3, 51, true, 0x5F03}, {3, 51, false, 0x3303}, {3, 95, true, 0x5F03},
      {3, 9, true, 0x0903},
  };
  for (auto& c : cases) {
    plat::SystemConfig config;
    config.osMajor = c.major;
    config.osMinor = c.minor;
    plat::ScopedSystemConfig scoped(config);
    // The file outlives a round of the loop, so cases without it have to delete what an earlier
    // case wrote.
    if (c.spool32)
      ddtest::WriteFile(root_, u"C:\\Windows\\System32\\SPOOL32.EXE", "MZ");
    else
      std::remove(root_.Host(u"C:\\Windows\\System32\\SPOOL32.EXE").c_str());
    EXPECT_EQ(GetSpoolerVersion(), c.version) << c.major << "." << c.minor;
  }
}

}  // namespace
