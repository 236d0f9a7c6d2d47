/*
 * Checks how file names, folders and color numbers are read from the installed driver data files.
 * The fixture installs the data files and registers a host DLL, whose folder and name decide which
 * .DAT file is read; sections and keys in that file then give module names and the names of
 * further INI files. Tests that need another host or data file install it first and then register
 * or pass the module. Output buffers are often filled with a marker beforehand, to tell a cleared
 * result from an untouched one.
 */
#include <filesystem>

#include "driverdata/driver_data_file.h"
#include "fixture.h"

namespace {

using ddtest::DriverDataTest;
using ddtest::Str;

class DriverDataFileTest : public DriverDataTest {
 protected:
  void SetUp() override {
    DriverDataTest::SetUp();
    // The lookups that get no module of their own depend on this registration, so it has to come
    // before any of them.
    RegisterHost();
  }
};

TEST_F(DriverDataFileTest, ReadsKeysWithAndWithoutTheDriverFolder) {
  WCHAR out[MAX_PATH];
  EXPECT_EQ(ReadDriverDataFileKey(u"Kalto-C Color 1", u"DefaultFile", out, MAX_PATH, FALSE), 10);
  EXPECT_EQ(Str(out), u"KC1DEF.INI");
  // The result stays 10 although the path written is 50 characters long: it counts the value read
  // from the file, not the folder put before it.
  EXPECT_EQ(ReadDriverDataFileKey(u"Kalto-C Color 1", u"DefaultFile", out, MAX_PATH, TRUE), 10);
  EXPECT_EQ(Str(out), u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KC1DEF.INI");
  EXPECT_EQ(ReadDriverDataFileKey(u"Common", u"InitDataFile2", out, MAX_PATH, FALSE), 12);
  EXPECT_EQ(Str(out), u"VRDXPAPR.INI");
}

TEST_F(DriverDataFileTest, AbsentKeysAndShortBuffersGiveAnEmptyValue) {
  // The old text shows that a failed read empties the buffer instead of leaving it as it was.
  WCHAR out[MAX_PATH] = u"stale";
  EXPECT_EQ(ReadDriverDataFileKey(u"Kalto-C Color 1", u"NoSuchKey", out, MAX_PATH, TRUE), 0);
  EXPECT_EQ(Str(out), u"");
  EXPECT_EQ(ReadDriverDataFileKey(u"No Such Model", u"DefaultFile", out, MAX_PATH, FALSE), 0);
  // A path that does not fit is not cut: it would name another file.
  WCHAR small[20] = u"stale";
  EXPECT_EQ(ReadDriverDataFileKey(u"Kalto-C Color 1", u"DefaultFile", small, 20, TRUE), 0);
  EXPECT_EQ(Str(small), u"");
  // Ten characters and the terminator: the smallest buffer that holds the name.
  WCHAR exact[11];
  EXPECT_EQ(ReadDriverDataFileKey(u"Kalto-C Color 1", u"DefaultFile", exact, 11, FALSE), 10);
  EXPECT_EQ(Str(exact), u"KC1DEF.INI");
}

struct ModuleCase {
  int id;
  const char16_t* section;
  const char16_t* expected;  // nullptr: nothing stored, result 0
};

// For MODULE_JBIG_W2K the model's own section gives ZBKCSQM1.DLL, while a null section goes to
// General and gives ZBKCSQMU.DLL. An unknown model falls back to General as well. A %s in a value
// comes back as it stands, for the caller to fill in.
TEST_F(DriverDataFileTest, LooksModulesUpInTheModelSectionThenGeneral) {
  const ModuleCase cases[] = {
      {MODULE_STRING_RES_DLL, u"Kalto-C Color 1", u"VRDXS%s.DLL"},
      {MODULE_DIALOG_RES_DLL, u"Kalto-C Color 1", u"VRDXR%s.DLL"},
      {MODULE_JBIG_W2K, u"Kalto-C Color 1", u"ZBKCSQM1.DLL"},
      {MODULE_JBIG_W2K, nullptr, u"ZBKCSQMU.DLL"},
      {MODULE_JBIG_W2K, u"General", u"ZBKCSQMU.DLL"},
      {MODULE_COLOR_MODULE_USER_MODE_FILE, u"Kalto-C Color 1", u"VRDXCM1U.DLL"},
      {MODULE_COLOR_MODULE_COMMON_FILE, u"Kalto-C Color 1", u"VRDXCMSC.DLL"},
      // Id 140 reads the key of id 31.
      {MODULE_SECOND_COLOR_MODULE_FILE, u"Kalto-C Color 1", u"VRDXCMSC.DLL"},
      {MODULE_HELP_FILE, u"Kalto-C Color 1", u"VRDX%s.CHM"},
      {MODULE_DATA_FOLDER, u"Unknown Model", u"Corvane"},
      {MODULE_COLOR_MODULE_KERNEL_MODE_FILE, u"Kalto-C Color 1", nullptr},
      {MODULE_JBIG_NT4, nullptr, nullptr},
      {999, u"Kalto-C Color 1", nullptr},
      {3, nullptr, nullptr},
  };
  for (const ModuleCase& c : cases) {
    WCHAR out[MAX_PATH] = u"stale";
    // The null module stands for the registered host, so VRDX_UI.DLL leads to VRDX.DAT.
    int n = LookupModuleFile(c.id, nullptr, c.section, out, MAX_PATH);
    std::u16string expected = c.expected ? c.expected : u"";
    EXPECT_EQ(Str(out), expected) << "id " << c.id;
    EXPECT_EQ(n, int(expected.size())) << "id " << c.id;
  }
}

// Ids without a key give null, not an empty string, so a caller has to test the pointer before
// using it.
TEST_F(DriverDataFileTest, ModuleTableKnowsItsKeys) {
  EXPECT_EQ(Str(ModuleFileKey(21)), u"TolbrixFile");
  EXPECT_EQ(Str(ModuleFileKey(27)), u"RegKey_DCS");
  EXPECT_EQ(Str(ModuleFileKey(51)), u"Help File");
  EXPECT_EQ(Str(ModuleFileKey(131)), u"QuibelFile");
  EXPECT_EQ(ModuleFileKey(0), nullptr);
  EXPECT_EQ(ModuleFileKey(43), nullptr);
}

TEST_F(DriverDataFileTest, DataFileNameComesFromTheFirstFourCharactersOfTheDll) {
  struct {
    const char* dll;
    const char16_t* dat;
  } cases[] = {
      {"VRDX_UM.DLL", u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\VRDX.DAT"},
      {"AB.DLL", u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\AB.D.DAT"},
      {"ABCDEFG.DLL", u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\ABCD.DAT"},
  };
  for (auto& c : cases) {
    // The same module is copied under each name, so nothing but the name can change the result.
    ddtest::InstallModule(root_, "VRDXSENU.DLL", c.dll);
    std::string name(c.dll);
    // Widening character by character is enough because the names are plain ASCII.
    HMODULE h = LoadLibraryExW(DriverPath(std::u16string(name.begin(), name.end())).c_str(), nullptr, 0);
    ASSERT_NE(h, nullptr) << c.dll;
    WCHAR path[MAX_PATH];
    EXPECT_TRUE(GetDriverDataFilePathOf(h, path, MAX_PATH));
    EXPECT_EQ(Str(path), c.dat);
    FreeLibrary(h);
  }
}

TEST_F(DriverDataFileTest, ShortDllNameReadsItsOwnDataFile) {
  ddtest::InstallModule(root_, "VRDXSENU.DLL", "AB.DLL");
  ddtest::WriteFile(root_, DriverPath(u"AB.D.DAT"), "[General]\r\nCCMFile=SHORT.BIN\r\n");
  // Replaces the host registered in SetUp. The earlier module stays in loaded_ and is freed in
  // TearDown.
  RegisterHost(u"AB.DLL");
  WCHAR out[MAX_PATH];
  EXPECT_EQ(LookupModuleFile(MODULE_CCM_FILE, nullptr, nullptr, out, MAX_PATH), 9);
  EXPECT_EQ(Str(out), u"SHORT.BIN");
}

TEST_F(DriverDataFileTest, RendererDllFindsTheSameDataFile) {
  ddtest::InstallModule(root_, "VRDXSENU.DLL", "VRDX_UM.DLL");
  // The host is still VRDX_UI.DLL; passing this module explicitly makes its own name count, and
  // both begin with VRDX.
  HMODULE um = LoadLibraryW(DriverPath(u"VRDX_UM.DLL").c_str());
  ASSERT_NE(um, nullptr);
  WCHAR out[MAX_PATH];
  EXPECT_EQ(LookupModuleFile(MODULE_JBIG_W2K, um, u"Kalto-C Color 1", out, MAX_PATH), 12);
  EXPECT_EQ(Str(out), u"ZBKCSQM1.DLL");
  FreeLibrary(um);
}

struct FolderCase {
  DWORD major;
  const char16_t* driverData;
  const char16_t* user;
};

TEST_F(DriverDataFileTest, DataFoldersFollowTheWindowsVersion) {
  const FolderCase cases[] = {
      {10, u"C:\\ProgramData\\Corvane\\Drv\\VRDX", u"C:\\Users\\User\\AppData\\Local\\Corvane\\Drv\\VRDX"},
      {6, u"C:\\ProgramData\\Corvane\\Drv\\VRDX", u"C:\\Users\\User\\AppData\\Local\\Corvane\\Drv\\VRDX"},
      {5, u"C:\\Windows\\System32", u"C:\\Users\\User"},
  };
  for (const FolderCase& c : cases) {
    plat::SystemConfig config;
    config.osMajor = c.major;
    // Gives 5.1, which is Windows XP, and otherwise 6.0 or 10.0, which share one folder layout.
    config.osMinor = c.major == 5 ? 1 : 0;
    plat::ScopedSystemConfig scoped(config);
    WCHAR out[MAX_PATH];
    EXPECT_TRUE(GetDriverDataFolder(out, MAX_PATH));
    EXPECT_EQ(Str(out), c.driverData) << c.major;
    EXPECT_TRUE(GetUserDataFolder(out, MAX_PATH));
    EXPECT_EQ(Str(out), c.user) << c.major;
    // The folder has to exist once the call returns, so a caller can write there at once.
    EXPECT_TRUE(std::filesystem::is_directory(root_.Host(c.user))) << c.major;
  }
  // Too short for the path: the call fails and leaves an empty string, not a cut folder name.
  WCHAR small[8];
  EXPECT_FALSE(GetUserDataFolder(small, 8));
  EXPECT_EQ(Str(small), u"");
}

struct MatchingCase {
  int mode;
  int nt;
  int nv;
};

TEST_F(DriverDataFileTest, ColorMatchingWordsSelectRecordNumbers) {
  // KC1CUS.INI overrides Vivid_NV ("light, x") and sRGB_NT ("SRGB"), gives
  // Vivid=21 and Light=-1 (which defers to KC1DEF.INI's Light=12); every
  // other word takes its built-in number, because the CustomFile lacks it.
  const MatchingCase cases[] = {
      {0, 0, 21},   // Natural, Vivid
      {1, 21, 12},  // Vivid, light
      {2, 12, -5},  // Light, "Lit" leaves the output
      {3, 3, 3},    // DigitalCamera
      {4, 4, 4},    // SRGB in any case
      {5, 0, 0},    // Auto: Natural
      {6, -5, -5},  // no such mode
      {-1, -5, -5},
  };
  for (const MatchingCase& c : cases) {
    // -5 is no number the data files or built-in words give here, so finding it afterwards means
    // the call did not write that output.
    int nt = -5, nv = -5;
    // Mode 1 shows both rules: its nt word Vivid reads 21, while its nv word is overridden to
    // light, whose -1 leads on to 12.
    GetColorMatchingIndexes(u"Kalto-C Color 1", c.mode, &nt, &nv);
    EXPECT_EQ(nt, c.nt) << "mode " << c.mode;
    EXPECT_EQ(nv, c.nv) << "mode " << c.mode;
  }
}

TEST_F(DriverDataFileTest, ColorMatchingWordStopsAtTheWordsEnd) {
  int out = -5;
  // Leading blanks are skipped, but Vivid followed by more letters is another word and must not
  // match.
  LPCWSTR cursor = u"  Vividly";
  ParseColorMatchingWord(&cursor, &out, nullptr, nullptr);
  EXPECT_EQ(out, -5);
  // Case does not matter, and the cursor is left on the delimiter so that the caller can go on
  // from there.
  cursor = u"digitalcamera;";
  ParseColorMatchingWord(&cursor, &out, nullptr, nullptr);
  EXPECT_EQ(out, 3);
  EXPECT_EQ(Str(cursor), u";");
}

}  // namespace
