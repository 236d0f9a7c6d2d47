/*
 * Checks the import of user papers and watermarks from the driver's data file into the settings
 * file. Imported entries go ahead of those the settings file already holds, and a count limits how
 * many are taken: numDefine for papers, an argument for watermarks. The tests read the result back
 * through the profile functions, either one key at a time or as a whole section where the order of
 * lines matters.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "driverdata/settings_imports.h"
#include "fixture.h"

namespace {

using ddtest::DriverDataTest;
using ddtest::Str;

class SettingsImportsTest : public DriverDataTest {
 protected:
  void SetUp() override {
    DriverDataTest::SetUp();
    RegisterHost();
  }
  void InstallSettings() {
    std::filesystem::copy_file(plat_testing::SourceDir() + "/testdata/VRDX.INI", root_.Host(ddtest::kSettingsFile),
                               std::filesystem::copy_options::overwrite_existing);
  }
  std::u16string Value(LPCWSTR section, LPCWSTR key) {
    WCHAR out[512];
    GetPrivateProfileStringW(section, key, u"<none>", out, 512, ddtest::kSettingsFile);
    return Str(out);
  }
  std::vector<std::u16string> Lines(LPCWSTR section) {
    WCHAR buf[4096];
    DWORD n = GetPrivateProfileSectionW(section, buf, 4096, ddtest::kSettingsFile);
    std::vector<std::u16string> lines;
    // The section arrives as strings set one after another, each with its own terminator, so a
    // step is the line's length plus one. The returned count leaves out the extra terminator at
    // the end.
    for (DWORD i = 0; i < n;) {
      std::u16string line(buf + i);
      lines.push_back(line);
      i += DWORD(line.size()) + 1;
    }
    return lines;
  }
};

TEST_F(SettingsImportsTest, UserPapersGoAheadOfTheUsersOwn) {
  InstallSettings();
  ImportUserDefPapers();
  // 357 and 358 are imported; 360 and 361 were in the settings file. The count covers all four,
  // and UpdateNo rises from 4 to 5.
  EXPECT_EQ(Value(u"UserDefPaper", u"PaperEntry"), u"357,358,360,361,");
  EXPECT_EQ(Value(u"UserDefPaper", u"numDefine"), u"4");
  EXPECT_EQ(Value(u"UserDefPaper", u"UpdateNo"), u"5");
  EXPECT_EQ(Value(u"UserDefPaper", u"Paper357"), u"Photo 10x15,1000,1500,0,0");
  EXPECT_EQ(Value(u"UserDefPaper", u"Paper358"), u"Banner Inch,2159,9000,0,1");
  EXPECT_EQ(Value(u"UserDefPaper", u"Paper360"), u"Label Sheet,1000,1500,1,0");
  EXPECT_EQ(Value(u"UserDefPaper", u"Paper361"), u"Tall Receipt,800,12500,0,0");
}

TEST_F(SettingsImportsTest, UserPapersStartANewSettingsFile) {
  ImportUserDefPapers();
  EXPECT_EQ(Value(u"UserDefPaper", u"PaperEntry"), u"357,358,");
  EXPECT_EQ(Value(u"UserDefPaper", u"numDefine"), u"2");
  // With no earlier file the update number starts at 1.
  EXPECT_EQ(Value(u"UserDefPaper", u"UpdateNo"), u"1");
}

// numDefine counts entries, not papers: with 3, "357,,358" is read as 357, an empty entry and 358,
// so both papers arrive; with 2, "357, ,358," ends at the blank entry and 358 is not reached.
struct EntryCase {
  const char* numDefine;
  const char* entries;
  const char16_t* expected;
};

TEST_F(SettingsImportsTest, DataFileListIsReadToItsLastEntry) {
  const EntryCase cases[] = {
      {"2", "357,358", u"357,358,"},   // no comma behind the last id
      {"1", "357,358,", u"357,"},      // numDefine limits the list
      {"3", "357,358,", u"357,358,"},  // fewer ids than numDefine
      {"0", "357,358,", u"<none>"},    // nothing to import
      {"3", "357,,358", u"357,358,"},  // an empty entry names nothing; the walk goes on
      {"2", "357, ,358,", u"357,"},    // ...but counts as an entry
  };
  for (const EntryCase& c : cases) {
    // Papers kept from the row before would join the new list, and the row that expects no list
    // would find one.
    std::filesystem::remove(root_.Host(ddtest::kSettingsFile));
    // Both papers are defined in every row, so only numDefine and PaperEntry decide the outcome.
    ddtest::WriteFile(root_, DriverPath(u"VRDXUSER.INI"),
                      std::string("[UserDefPaper]\r\nnumDefine=") + c.numDefine + "\r\nPaperEntry=" + c.entries +
                          "\r\nPaper357=A,1000,1500,0,0\r\nPaper358=B,1100,1600,0,0\r\n");
    ImportUserDefPapers();
    EXPECT_EQ(Value(u"UserDefPaper", u"PaperEntry"), c.expected) << c.entries;
  }
}

TEST_F(SettingsImportsTest, WatermarksComeFirstAndReplaceTheirKeys) {
  InstallSettings();
  ImportWatermarkList(DriverPath(u"VRDXUSER.INI").c_str(), 2);
  std::vector<std::u16string> lines = Lines(u"Watermark");
  // ASSERT, because the lines are indexed below. The two imported watermarks lead, in the order of
  // the data file, and the settings file's own W0000500 follows.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], u"W0000729=72,45,255,0,0,400,0,0,Arial,,TOP SECRET,,,3,0,0");
  EXPECT_EQ(lines[1], u"W0001234=48,0,12632256,0,0,700,0,0,Arial,,DRAFT,,,3,0,0");
  EXPECT_EQ(lines[2], u"W0000500=36,0,0,0,0,400,0,0,Arial,,COPY,,,3,0,0");
  // Other sections are left alone.
  EXPECT_EQ(Value(u"UserDefPaper", u"UpdateNo"), u"4");
}

TEST_F(SettingsImportsTest, WatermarkCountLimitsTheImport) {
  ImportWatermarkList(DriverPath(u"VRDXUSER.INI").c_str(), 1);
  std::vector<std::u16string> lines = Lines(u"Watermark");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], u"W0000729=72,45,255,0,0,400,0,0,Arial,,TOP SECRET,,,3,0,0");
  // A count of 0 imports nothing and does not clear the section: the line from the first call
  // stays.
  ImportWatermarkList(DriverPath(u"VRDXUSER.INI").c_str(), 0);
  EXPECT_EQ(Lines(u"Watermark").size(), 1u);
}

}  // namespace
