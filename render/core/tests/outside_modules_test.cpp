/*
 * Checks how the driver finds and binds its helper modules, from building a full path to clearing
 * every bound pointer on unload. The fixture opens a test printer and points the global driver
 * path into the installed driver folder. Module names then travel as printer data: the tests write
 * them, ReadPrinterDataSettings copies them into the DriverPdev, and the load functions resolve
 * them from there, so the settings have to be read before a load. The driver path and the loader
 * hooks outlive a single test, which is why teardown resets both.
 */
#include "render_core/outside_modules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/internal/loader_hooks.h"
#include "platform/windows.h"
#include "platform_testing/driver_fixture.h"
#include "render_core/driver_entry.h"

namespace {

// These names serve twice: as the printer data the driver reads, and as the keys under which the
// loader hooks count loads and hide exports.
constexpr const char16_t* kColorModule = u"VRDXCMSU.DLL";
constexpr const char16_t* kSuperColorModule = u"VRDXCSCU.DLL";
constexpr const char16_t* kCompressModule = u"ZBKCSQMU.DLL";

TEST(BuildModulePath, Cases) {
  struct Case {
    const char* name;
    const char16_t* folder;
    // TRUE when folder is really the path of a file, whose last component is dropped before the
    // name is appended; FALSE uses the folder whole.
    BOOL cut;
    const char16_t* file;
    // Capacity in UTF-16 units including the terminator: C:\d\AB is 7 units plus the null, so 8 is
    // accepted and 7 is refused.
    DWORD cch;
    const char16_t* want;  // nullptr: refused
  } cases[] = {
      {"driver folder", u"C:\\drv\\x64\\3\\VRDX_UM.DLL", TRUE, u"A.DLL", 264, u"C:\\drv\\x64\\3\\A.DLL"},
      {"system folder", u"C:\\Windows\\System32", FALSE, u"A.DLL", 264, u"C:\\Windows\\System32\\A.DLL"},
      {"folder ending in backslash", u"C:\\x\\", FALSE, u"A.DLL", 264, u"C:\\x\\A.DLL"},
      {"exact fit", u"C:\\d\\f", TRUE, u"AB", 8, u"C:\\d\\AB"},
      {"one unit short", u"C:\\d\\f", TRUE, u"AB", 7, nullptr},
      {"no folder in driver path", u"VRDX_UM.DLL", TRUE, u"A.DLL", 264, nullptr},
      {"empty name", u"C:\\d\\f", TRUE, u"", 264, nullptr},
      {"name with a folder", u"C:\\d\\f", TRUE, u"..\\A.DLL", 264, nullptr},
      {"name with a slash", u"C:\\d\\f", TRUE, u"x/A.DLL", 264, nullptr},
      {"name with a drive", u"C:\\d\\f", TRUE, u"D:A.DLL", 264, nullptr},
  };
  for (const Case& c : cases) {
    // Larger than any cch in the table, so the limit under test is the argument and not the array.
    WCHAR out[300] = {};
    BOOL ok = BuildModulePath(c.folder, c.cut, c.file, out, c.cch);
    if (c.want == nullptr) {
      EXPECT_FALSE(ok) << c.name;
    } else {
      ASSERT_TRUE(ok) << c.name;
      EXPECT_EQ(std::u16string(out), std::u16string(c.want)) << c.name;
    }
  }
}

// A printer with the outside modules installed beside the driver.
class OutsideModulesTest : public plat_testing::DriverTest {
 protected:
  // Full access is requested because the tests write printer data through this handle.
  void SetUp() override {
    DriverTest::SetUp();
    std::u16string name = kPrinterName;
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    // A failed assertion here skips the test body, yet TearDown still runs, hence its check of
    // printer_.
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &d));
    // A file name is appended because the global holds the driver's own path, from which the
    // folder is cut.
    std::u16string path = installed_.driverFolder + u"\\VRDX_UM.DLL";
    lstrcpynW(g_wszDriverPath, path.c_str(), MAX_PATH);
    pdev_ = std::make_unique<DriverPdev>();
    pdev_->hPrinter = printer_;
  }
  void TearDown() override {
    PlatLoaderResetHooks();
    g_wszDriverPath[0] = 0;
    if (printer_) ClosePrinter(printer_);
  }

  // The name is copied into a local string because SetPrinterDataW takes a non-const pointer. A
  // failed assertion in this helper returns from the helper alone; the calling test goes on.
  void SetDword(const char16_t* name, DWORD v) {
    std::u16string n = name;
    ASSERT_EQ(SetPrinterDataW(printer_, n.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4),
              DWORD(ERROR_SUCCESS));
  }
  // The size is in bytes and includes the terminator, so 31 characters are stored as 64 bytes.
  void SetString(const char16_t* name, const std::u16string& s) {
    std::u16string n = name;
    ASSERT_EQ(SetPrinterDataW(printer_, n.data(), REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(s.c_str())),
                              DWORD((s.size() + 1) * 2)),
              DWORD(ERROR_SUCCESS));
  }
  // Ends by reading all settings back into the pdev, so any other value a test wants seen must be
  // written before this call.
  void SetModules() {
    SetString(u"ColorModule3", kColorModule);
    SetString(u"SuperColor3", kSuperColorModule);
    SetString(u"CompressModule3", kCompressModule);
    ReadPrinterDataSettings(pdev_.get());
  }

  HANDLE printer_ = nullptr;
  std::unique_ptr<DriverPdev> pdev_;
};

// Both ends of 0x10000 to 0x100000 are accepted. A value outside is not clamped to the nearer end
// but replaced by the default: 0x100001 gives 0x80000.
TEST_F(OutsideModulesTest, DivisionRange) {
  const struct {
    DWORD value;
    DWORD want;
  } cases[] = {
      {0xFFFF, 0x80000}, {0x10000, 0x10000}, {0x100000, 0x100000}, {0x100001, 0x80000}, {0x20000, 0x20000}};
  for (const auto& c : cases) {
    SetDword(u"Division", c.value);
    ReadPrinterDataSettings(pdev_.get());
    EXPECT_EQ(pdev_->dwDivision, c.want) << std::hex << c.value;
  }
}

TEST_F(OutsideModulesTest, AbsentValuesTakeTheirDefaults) {
  // Seeded with a value that is neither default nor valid input here, so the 1 expected below
  // proves that the read stores the default instead of leaving the field alone.
  pdev_->fCompress = 7;
  ReadPrinterDataSettings(pdev_.get());
  EXPECT_EQ(pdev_->dwDivision, 0x80000u);
  EXPECT_EQ(pdev_->fCompress, 1u);
  EXPECT_EQ(pdev_->wszDefaultFont[0], 0);
  EXPECT_EQ(pdev_->cbDefaultFont, 0u);

  SetDword(u"DrvComp", 0);
  SetString(u"DefaultFont", u"Arial");
  ReadPrinterDataSettings(pdev_.get());
  EXPECT_EQ(pdev_->fCompress, 0u);
  EXPECT_EQ(std::u16string(pdev_->wszDefaultFont), u"Arial");
  // Bytes with the terminator: (5 + 1) * 2.
  EXPECT_EQ(pdev_->cbDefaultFont, 12u);
}

// A value longer than its field is not cut into another name.
TEST_F(OutsideModulesTest, OverlongStringsLeaveTheFieldEmpty) {
  // 31 characters and a terminator still fit and are kept whole; the 32 characters of the next
  // value are one too many and leave that field empty.
  SetString(u"CompressModule3", std::u16string(31, u'C'));
  SetString(u"SuperColor3", std::u16string(32, u'S'));
  SetString(u"DefaultFont", std::u16string(40, u'F'));
  ReadPrinterDataSettings(pdev_.get());
  EXPECT_EQ(std::u16string(pdev_->wszCompressModule), std::u16string(31, u'C'));
  EXPECT_EQ(pdev_->wszSuperColorModule[0], 0);
  EXPECT_EQ(pdev_->wszDefaultFont[0], 0);
  EXPECT_EQ(pdev_->cbDefaultFont, 0u);
}

TEST_F(OutsideModulesTest, ModulesLoadFromTheDriverFolderAndUnload) {
  SetModules();
  // The super-colour module is loaded only when both of these are set; the test of required entry
  // points leaves them alone and expects no load.
  pdev_->devmode.wColorMode = 1;
  pdev_->devmode.UDSuperColor = 1;
  ASSERT_TRUE(LoadCompressModule(pdev_.get()));
  EXPECT_NE(pdev_->pfnJBIGlibEndEncode, nullptr);
  ASSERT_TRUE(LoadColorModule(pdev_.get()));
  EXPECT_NE(pdev_->pfnTranslateStretchRGBBitmapToGrayBinary, nullptr);
  EXPECT_NE(pdev_->pfnTranslateRGBBitmapBitsToCMYK, nullptr);
  EXPECT_NE(pdev_->hSuperColorModule, nullptr);
  EXPECT_NE(pdev_->pfnTranslateStretchRGBBitmapToBinarySC, nullptr);
  EXPECT_EQ(PlatLoaderLoadCount(kColorModule), 1u);

  // The pdev takes over these two blocks, so the test does not free them. One slot in each table
  // is filled, and after the unload a pointer is checked in one and a size in the other.
  pdev_->apColorData[2] = static_cast<BYTE*>(GlobalAlloc(GPTR, 16));
  pdev_->acbColorData[2] = 16;
  pdev_->apColorData2[5] = static_cast<BYTE*>(GlobalAlloc(GPTR, 8));
  pdev_->acbColorData2[5] = 8;
  UnloadColorModule(pdev_.get());
  EXPECT_EQ(pdev_->hColorModule, nullptr);
  EXPECT_EQ(pdev_->hSuperColorModule, nullptr);
  // Nothing of the gone modules may be called afterwards.
  const struct {
    const char* name;
    // A plain pointer lets entry points of different signatures share one table.
    const void* entry;
  } entries[] = {
      {"CopyColorTransformMToH", reinterpret_cast<const void*>(pdev_->pfnCopyColorTransformMToH)},
      {"FreeColorTransform", reinterpret_cast<const void*>(pdev_->pfnFreeColorTransform)},
      {"TranslateColors", reinterpret_cast<const void*>(pdev_->pfnTranslateColors)},
      {"TranslateRGBBitmapToBinary", reinterpret_cast<const void*>(pdev_->pfnTranslateRGBBitmapToBinary)},
      {"TranslateRGBBitmapBits", reinterpret_cast<const void*>(pdev_->pfnTranslateRGBBitmapBits)},
      {"TranslateStretchRGBBitmapToBinary",
       reinterpret_cast<const void*>(pdev_->pfnTranslateStretchRGBBitmapToBinary)},
      {"TranslateStretchRGBBitmapToGrayBinary",
       reinterpret_cast<const void*>(pdev_->pfnTranslateStretchRGBBitmapToGrayBinary)},
      {"TranslateRGBBitmapBitsToCMYK", reinterpret_cast<const void*>(pdev_->pfnTranslateRGBBitmapBitsToCMYK)},
      {"TranslateRGBBitmapToBinarySC", reinterpret_cast<const void*>(pdev_->pfnTranslateRGBBitmapToBinarySC)},
      {"TranslateRGBBitmapBitsSC", reinterpret_cast<const void*>(pdev_->pfnTranslateRGBBitmapBitsSC)},
      {"TranslateStretchRGBBitmapToBinarySC",
       reinterpret_cast<const void*>(pdev_->pfnTranslateStretchRGBBitmapToBinarySC)},
  };
  for (const auto& e : entries) EXPECT_EQ(e.entry, nullptr) << e.name;
  EXPECT_EQ(pdev_->apColorData[2], nullptr);
  EXPECT_EQ(pdev_->acbColorData2[5], 0u);
  EXPECT_EQ(PlatLoaderFreeCount(kColorModule), 1u);
  EXPECT_EQ(PlatLoaderFreeCount(kSuperColorModule), 1u);
  // UnloadColorModule leaves the compression module alone, so its handle is released here.
  FreeLibrary(pdev_->hCompressModule);
}

// A missing optional export leaves a null pointer and the load succeeds, so callers have to test
// that pointer; a missing required one fails the load. Hidden exports stay hidden through the
// test, but the CMYK one was already shown to be harmless, so the second failure comes from
// TranslateColors.
TEST_F(OutsideModulesTest, RequiredAndOptionalEntryPoints) {
  SetModules();
  PlatLoaderSetExportAbsent(kColorModule, "TranslateRGBBitmapBitsToCMYK", TRUE);
  ASSERT_TRUE(LoadColorModule(pdev_.get()));
  EXPECT_EQ(pdev_->pfnTranslateRGBBitmapBitsToCMYK, nullptr);
  // Not a colour job with super colour: no super-colour module.
  EXPECT_EQ(pdev_->hSuperColorModule, nullptr);
  EXPECT_EQ(PlatLoaderLoadCount(kSuperColorModule), 0u);
  UnloadColorModule(pdev_.get());

  PlatLoaderSetExportAbsent(kColorModule, "TranslateColors", TRUE);
  EXPECT_FALSE(LoadColorModule(pdev_.get()));
  UnloadColorModule(pdev_.get());

  PlatLoaderSetExportAbsent(kCompressModule, "JBIGlibDoEncode", TRUE);
  EXPECT_FALSE(LoadCompressModule(pdev_.get()));
  FreeLibrary(pdev_->hCompressModule);
}

// The export hidden here belongs to the colour module, not to the super-colour one. Its absence
// costs only super colour; the colour module itself still loads.
TEST_F(OutsideModulesTest, SuperColorDroppedWithoutItsEntryPoints) {
  SetModules();
  pdev_->devmode.wColorMode = 1;
  pdev_->devmode.UDSuperColor = 1;
  PlatLoaderSetExportAbsent(kColorModule, "TranslateRGBBitmapToBinarySC", TRUE);
  ASSERT_TRUE(LoadColorModule(pdev_.get()));
  EXPECT_EQ(pdev_->hSuperColorModule, nullptr);
  // Holds whether the module was never loaded or was loaded and let go again; what matters is that
  // no reference stays behind.
  EXPECT_EQ(PlatLoaderLoadCount(kSuperColorModule), PlatLoaderFreeCount(kSuperColorModule));
  UnloadColorModule(pdev_.get());
}

TEST_F(OutsideModulesTest, CompressModuleLoadsWhateverDrvCompSays) {
  // Written before SetModules, whose read then picks it up.
  SetDword(u"DrvComp", 0);
  SetModules();
  EXPECT_EQ(pdev_->fCompress, 0u);
  ASSERT_TRUE(LoadCompressModule(pdev_.get()));
  FreeLibrary(pdev_->hCompressModule);
}

// Not in the driver folder: the system folder, by its full path; never a
// bare name through the search order.
TEST_F(OutsideModulesTest, FallbackIsTheSystemFolderOnly) {
  // Its address merely gives the export a non-null value; it is never called.
  static char marker;
  PLAT_EXPORT none{"Nothing", reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&marker))};
  PlatLoaderDeclareSystemModule(u"SYSMOD.DLL", &none, 1);
  HMODULE h = LoadOutsideModule(u"SYSMOD.DLL");
  EXPECT_NE(h, nullptr);
  if (h) FreeLibrary(h);

  // A folder searched for bare names is not used.
  PlatLoaderSetSearchFolder(installed_.driverFolder.c_str());
  // With no driver path left, only a search by bare name could find the module in the folder just
  // set, so a null result shows that no such search is made.
  g_wszDriverPath[0] = 0;
  EXPECT_EQ(LoadOutsideModule(kColorModule), nullptr);
}

}  // namespace
