/*
 * Checks how the global paper, source, paper-type and gray tables are filled, and how a model's
 * paper names are built from them. LoadAllPaperTable reads an INI file into g_PaperTable, and the
 * name loaders then replace or fill texts from the module selected by UseStringModule. That
 * module, and the user locale it is read under, must therefore be in place before names are
 * loaded. The tables are global and outlast a test, so the tests load or overwrite what they are
 * about to check. The later tests add a zeroed model record whose paper list leads from a row to a
 * table record.
 */
#include <cstring>
#include <memory>
#include <string>

#include "driverdata/common_tables.h"
#include "fixture.h"

namespace {

using ddtest::DriverDataTest;
using ddtest::Str;

std::u16string Name(const PaperRecord& r) { return std::u16string(r.szName); }

class CommonTablesTest : public DriverDataTest {
 protected:
  void SetUp() override {
    DriverDataTest::SetUp();
    RegisterHost();
  }
  std::u16string PaperFile() const { return DriverPath(u"VRDXPAPR.INI"); }
};

// Walks through one full record and then the special ones. Sizes are in dots at 300 per inch
// beside a metric size in tenths of a millimetre: A4 is 2480 dots wide, and 2480 * 254 / 300 is
// about 2100.
TEST_F(CommonTablesTest, ReadsTheAllPaperTable) {
  ASSERT_EQ(LoadAllPaperTable(PaperFile().c_str()), 7);
  EXPECT_EQ(g_PaperTable.count, 7);
  const PaperRecord& a4 = g_PaperTable.records[0];
  EXPECT_EQ(a4.wPaperId, 9);
  EXPECT_EQ(Name(a4), u"A4");
  EXPECT_EQ(a4.wFlags, 0x0020);
  EXPECT_EQ(a4.wStringId, 300);
  EXPECT_EQ(a4.wSecondStringId, 9000);
  EXPECT_EQ(a4.width, 2480);
  EXPECT_EQ(a4.length, 3508);
  // The portrait area leaves 50 dots free on each side: 2480 - 2 * 50 = 2380 and 3508 - 2 * 50 =
  // 3408.
  EXPECT_EQ(a4.portWidth, 2380);
  EXPECT_EQ(a4.portLength, 3408);
  EXPECT_EQ(a4.portLeft, 50);
  EXPECT_EQ(a4.portTop, 50);
  EXPECT_EQ(a4.portCodeLength, 2);
  EXPECT_EQ(a4.portCode[0], 0x1B);
  EXPECT_EQ(a4.portCode[1], 0x41);
  EXPECT_EQ(a4.landCode[1], 0x61);
  EXPECT_EQ(a4.widthTenthMm, 2100);
  EXPECT_EQ(a4.lengthTenthMm, 2970);

  const PaperRecord& a3 = g_PaperTable.records[3];
  EXPECT_EQ(a3.wPaperId, 8);
  EXPECT_EQ(a3.lValue, 1);
  EXPECT_EQ(a3.wStringId, 325);
  // A code longer than 8 is limited to 8 bytes; \x00 is a byte like any other.
  EXPECT_EQ(a3.portCodeLength, 8);
  EXPECT_EQ(std::memcmp(a3.portCode, "A3-CODE-", 8), 0);
  // Only the length tells where a code ends. This one begins with a zero byte, so treating it as a
  // string would make it empty.
  EXPECT_EQ(a3.landCodeLength, 2);
  EXPECT_EQ(a3.landCode[0], 0x00);
  EXPECT_EQ(a3.landCode[1], 0x03);

  // In these rows the second string id lies 8700 above the first, for example 305 and 9005.
  struct {
    int index;
    SHORT id;
    SHORT stringId;
    SHORT secondId;
  } ids[] = {{1, 1, 305, 9005}, {2, 263, 304, 9004}, {4, 27, 315, 9015}, {5, 264, 314, 9014}, {6, 256, 320, 9020}};
  for (auto& c : ids) {
    EXPECT_EQ(g_PaperTable.records[c.index].wPaperId, c.id);
    EXPECT_EQ(g_PaperTable.records[c.index].wStringId, c.stringId) << c.id;
    EXPECT_EQ(g_PaperTable.records[c.index].wSecondStringId, c.secondId) << c.id;
  }
  // Envelope DL has no metric size; paper 264 has no portrait area.
  EXPECT_EQ(g_PaperTable.records[4].widthTenthMm, 0);
  EXPECT_EQ(g_PaperTable.records[4].lengthTenthMm, 0);
  EXPECT_EQ(g_PaperTable.records[5].portWidth, 0);
  EXPECT_EQ(g_PaperTable.records[5].portCodeLength, 0);
  EXPECT_EQ(g_PaperTable.records[5].widthTenthMm, 1100);
  // Nothing behind the last record.
  EXPECT_EQ(g_PaperTable.records[7].wPaperId, 0);
}

TEST_F(CommonTablesTest, ReloadReadsTheWholeTableAgain) {
  // A shorter table once loaded must neither cap the next load nor leave
  // its fields behind.
  ddtest::WriteFile(root_, DriverPath(u"SHORT.INI"),
                    "[AllPaper]\r\nAllPaper1=1, \"Letter\", 0, 0, 2550, 3300\r\n"
                    "AllPaper_port1=2450, 3200, 50, 50, 1, \"L\"\r\n"
                    "AllPaper2=9, \"A4\", 0, 0, 2480, 3508\r\n"
                    "AllPaper3=8, \"A3\", 0, 0, 3508, 4961\r\n");
  // The same first paper without its port line. Any area still present after this load can only be
  // left over from SHORT.INI.
  ddtest::WriteFile(root_, DriverPath(u"NOPORT.INI"), "[AllPaper]\r\nAllPaper1=1, \"Letter\", 0, 0, 2550, 3300\r\n");
  ASSERT_EQ(LoadAllPaperTable(PaperFile().c_str()), 7);
  ASSERT_EQ(LoadAllPaperTable(DriverPath(u"SHORT.INI").c_str()), 3);
  // Record 3 held A3 after the first load. With only three papers read now, it has to be zero
  // again.
  EXPECT_EQ(g_PaperTable.records[3].wPaperId, 0);
  // Goes back from three papers to seven, which fails if the loader takes the previous count as
  // its limit.
  EXPECT_EQ(LoadAllPaperTable(PaperFile().c_str()), 7);
  EXPECT_EQ(g_PaperTable.records[6].wPaperId, 256);
  ASSERT_EQ(LoadAllPaperTable(DriverPath(u"SHORT.INI").c_str()), 3);
  EXPECT_EQ(g_PaperTable.records[0].portWidth, 2450);
  ASSERT_EQ(LoadAllPaperTable(DriverPath(u"NOPORT.INI").c_str()), 1);
  EXPECT_EQ(g_PaperTable.records[0].portWidth, 0);
  EXPECT_EQ(g_PaperTable.records[0].portCodeLength, 0);
}

TEST_F(CommonTablesTest, StringIdsAreSearchedFromThePapersPosition) {
  // Id 8 has two rows: at position 24 the first (325), at 34 the second (318).
  std::string text = "[AllPaper]\r\n";
  for (int n = 1; n <= 34; ++n) {
    // Position n lands in record n - 1, so the checks below read records 23 and 33 for id 8,
    // record 29 for id 263 and record 1 for id 9.
    int id = (n == 24 || n == 34) ? 8 : (n == 30 ? 263 : 9);
    text += "AllPaper" + std::to_string(n) + "=" + std::to_string(id) + ", \"P\", 0, 0, 100, 100\r\n";
  }
  ddtest::WriteFile(root_, DriverPath(u"MANY.INI"), text);
  ASSERT_EQ(LoadAllPaperTable(DriverPath(u"MANY.INI").c_str()), 34);
  EXPECT_EQ(g_PaperTable.records[23].wStringId, 325);
  EXPECT_EQ(g_PaperTable.records[23].wSecondStringId, 9025);
  EXPECT_EQ(g_PaperTable.records[33].wStringId, 318);
  EXPECT_EQ(g_PaperTable.records[33].wSecondStringId, 9018);
  // 263 only sits in row 4: from position 30 there is no match, so row 0.
  EXPECT_EQ(g_PaperTable.records[29].wStringId, 300);
  // A4 at position 2 finds no later row for id 9: row 0 all the same.
  EXPECT_EQ(g_PaperTable.records[1].wStringId, 300);
}

// A missing file counts as no papers, and the failed load must not keep the next one from reading
// all seven.
TEST_F(CommonTablesTest, MissingFileGivesAnEmptyTable) {
  EXPECT_EQ(LoadAllPaperTable(DriverPath(u"NONE.INI").c_str()), 0);
  EXPECT_EQ(LoadAllPaperTable(PaperFile().c_str()), 7);
}

// The tables are zeroed first so that contents from an earlier test cannot pass. Resource ids
// start at 1 and table indexes at 0, hence id - 1.
TEST_F(CommonTablesTest, LoadsTheGrayTablesOfTheCommonModule) {
  std::memset(g_GrayTables, 0, sizeof(g_GrayTables));
  LoadCommonTables();
  for (int id = 1; id <= GRAY_TABLE_COUNT; ++id) {
    EXPECT_EQ(g_GrayTables[id - 1][0], id);
    EXPECT_EQ(g_GrayTables[id - 1][1], 0xA5);
    // The last byte depends on the table size and the id together, so a table cut short or stored
    // under the wrong index is noticed.
    EXPECT_EQ(g_GrayTables[id - 1][GRAY_TABLE_BYTES - 1], (GRAY_TABLE_BYTES - 1 + id) & 0xFF);
  }
  EXPECT_EQ(g_PaperTable.count, 7);
}

// The fill value 0x77 shows whether a refused resource has written anything: the size must be
// checked before the first byte is copied.
TEST_F(CommonTablesTest, ShortGrayResourceLeavesTheTableUnchanged) {
  GrayTable table;
  std::memset(table, 0x77, sizeof(table));
  HMODULE h = LoadLibraryExW(DriverPath(u"VRDXGRAY.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(LoadGrayTable(table, 19, h));
  for (BYTE b : table) ASSERT_EQ(b, 0x77);
  // A handle is opened anew for each call and the test does not free any, so it treats the handle
  // as used up by LoadGrayTable, whether the call succeeds or not.
  h = LoadLibraryExW(DriverPath(u"VRDXGRAY.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  EXPECT_FALSE(LoadGrayTable(table, 42, h));
  h = LoadLibraryExW(DriverPath(u"VRDXGRAY.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  EXPECT_TRUE(LoadGrayTable(table, 2, h));
  EXPECT_EQ(table[0], 2);
}

TEST_F(CommonTablesTest, MissingCommonModuleKeepsTheTables) {
  std::memset(g_GrayTables, 0x33, sizeof(g_GrayTables));
  // Replaces the driver's data file by one that names a module which does not exist. The load then
  // has no source for the gray tables and must leave the 0x33 fill alone.
  ddtest::WriteFile(root_, DriverPath(u"VRDX.DAT"), "[Common]\r\nInitDataFile1=NOPE.DLL\r\n");
  LoadCommonTables();
  EXPECT_EQ(g_GrayTables[0][0], 0x33);
}

// Pairs a string module and a user locale with the texts they should give. The custom name is a
// format whose placeholders are still unfilled at this stage.
struct NameCase {
  const char16_t* module;
  LCID user;
  const char16_t* a4;
  const char16_t* custom;
  const char16_t* autoSource;
  const char16_t* plain;
  const char16_t* metric;
};

TEST_F(CommonTablesTest, DisplayNamesComeFromTheStringModule) {
  const NameCase cases[] = {
      {u"VRDXSENU.DLL", 0x0409, u"A4", u"Custom Size %d x %d", u"Automatically Select", u"Plain Paper", u"mm"},
      {u"VRDXSDEU.DLL", 0x0407, u"A4-Blatt", u"Eigenes Format %d x %d", u"Automatische Auswahl", u"Normalpapier",
       u"Millimeter"},
      // An English user of the two-language module gets its English texts.
      {u"VRDXSDEU.DLL", 0x0409, u"A4", u"Custom Size %d x %d", u"Automatically Select", u"Plain Paper", u"mm"},
  };
  for (const NameCase& c : cases) {
    plat::SystemConfig config;
    config.userLcid = c.user;
    // The locale has to change before the names are loaded: the same VRDXSDEU.DLL answers in
    // German for 0x0407 and in English for 0x0409. The scope ends with the round, so the next case
    // starts from its own setting.
    plat::ScopedSystemConfig scoped(config);
    UseStringModule(c.module);
    // Reading the table again puts back the names of the INI file, so texts of the previous
    // language cannot satisfy the checks.
    ASSERT_EQ(LoadAllPaperTable(PaperFile().c_str()), 7);
    LoadPaperNames();
    LoadSourceNames();
    LoadPaperTypeNames();
    EXPECT_EQ(Name(g_PaperTable.records[0]), c.a4);
    EXPECT_EQ(Name(g_PaperTable.records[6]), c.custom);
    EXPECT_EQ(Str(g_SourceTable[0].szName), c.autoSource);
    EXPECT_EQ(Str(g_PaperTypeTable[0].szName), c.plain);
    EXPECT_EQ(Str(g_szMetricUnit), c.metric);
  }
}

// Row and id are different numbers: source row 7 has id 4 and paper-type row 8 has id 520. Row 8
// of the sources carries no name, while the same row of the paper types does.
TEST_F(CommonTablesTest, SourceNamesAreCutToTheirSlot) {
  UseStringModule(u"VRDXSENU.DLL");
  LoadSourceNames();
  LoadPaperTypeNames();
  EXPECT_EQ(Str(g_SourceTable[7].szName), u"Manual Feed");
  EXPECT_EQ(g_SourceTable[7].wId, 4);
  EXPECT_EQ(Str(g_SourceTable[8].szName), u"");
  EXPECT_EQ(Str(g_PaperTypeTable[8].szName), u"Coated Paper");
  EXPECT_EQ(g_PaperTypeTable[8].wId, 520);
}

// Supplies a model whose paper list maps row i to table record i, so a row number in these tests
// is also a record index. PaperOrder 1 makes Letter the paper used for rows outside the list.
class PaperNameTest : public CommonTablesTest {
 protected:
  void SetUp() override {
    CommonTablesTest::SetUp();
    model_ = std::make_unique<ModelRecord>();
    std::memset(model_.get(), 0, sizeof(ModelRecord));
    ModelCapabilityRecord& cap = model_->cap;
    cap.nPapers = 7;
    for (int i = 0; i < 7; ++i) cap.aPaperList[i] = i;
    cap.PaperOrder = 1;
    ASSERT_EQ(LoadAllPaperTable(PaperFile().c_str()), 7);
  }
  const ModelCapabilityRecord* cap() const { return &model_->cap; }
  std::unique_ptr<ModelRecord> model_;
};

// Width and length are in tenths of a millimetre, and inch selects the unit of the text. The id is
// the expected return value of FormatPaperName.
struct FormatCase {
  const char16_t* module;
  LCID user;
  int row;
  int width;
  int length;
  BOOL inch;
  int id;
  const char16_t* text;
};

// The two placeholders take the converted sizes and the unit text follows. 2100 becomes 210.0 mm,
// and 2159 / 254 gives 8.50 in. Names without placeholders, such as A4, come out unchanged
// whatever size is passed.
TEST_F(PaperNameTest, FormatPaperNameFillsSizeFormats) {
  const FormatCase cases[] = {
      {u"VRDXSENU.DLL", 0x0409, 6, 2100, 2970, FALSE, 256, u"Custom Size 210.0 x 297.0 mm"},
      {u"VRDXSENU.DLL", 0x0409, 6, 2159, 2794, TRUE, 256, u"Custom Size 8.50 x 11.00 in"},
      {u"VRDXSDEU.DLL", 0x0407, 6, 2100, 2970, FALSE, 256, u"Eigenes Format 210.0 x 297.0 Millimeter"},
      {u"VRDXSDEU.DLL", 0x0407, 6, 2159, 2794, TRUE, 256, u"Eigenes Format 8.50 x 11.00 Zoll"},
      {u"VRDXSENU.DLL", 0x0409, 0, 1, 1, FALSE, 9, u"A4"},
      {u"VRDXSENU.DLL", 0x0409, 4, 1, 1, TRUE, 27, u"Envelope DL"},
      // Rows outside the list take PaperOrder (Letter).
      {u"VRDXSENU.DLL", 0x0409, 7, 1, 1, FALSE, 1, u"Letter"},
      {u"VRDXSENU.DLL", 0x0409, -1, 1, 1, FALSE, 1, u"Letter"},
  };
  for (const FormatCase& c : cases) {
    plat::SystemConfig config;
    config.userLcid = c.user;
    plat::ScopedSystemConfig scoped(config);
    UseStringModule(c.module);
    LoadPaperNames();
    WCHAR out[64];
    // The output size is given in bytes, so 64 characters are passed as 128.
    EXPECT_EQ(FormatPaperName(cap(), c.row, out, sizeof(out), c.width, c.length, c.inch, ddtest::g_testStringModule),
              c.id);
    EXPECT_EQ(Str(out), c.text) << c.row;
  }
}

// The name is scanned for placeholders by hand and not given to a printf function. The first two,
// %s here, take width and length, and %% becomes a single percent sign. Everything else, including
// the third placeholder %d, is copied as it stands, and the unit is added at the end.
TEST_F(PaperNameTest, FormatPaperNameNeverTakesTheNameAsAFormat) {
  UseStringModule(u"VRDXSENU.DLL");
  const char16_t hostile[] = u"%s%s%n%x%p 100%% %d";
  std::memcpy(g_PaperTable.records[6].szName, hostile, sizeof(hostile));
  WCHAR out[64];
  EXPECT_EQ(FormatPaperName(cap(), 6, out, sizeof(out), 2100, 2970, FALSE, ddtest::g_testStringModule), 256);
  EXPECT_EQ(Str(out), u"210.0297.0%n%x%p 100% %d mm");
}

TEST_F(PaperNameTest, FormatPaperNameCutsToTheOutputBytes) {
  UseStringModule(u"VRDXSENU.DLL");
  LoadPaperNames();
  WCHAR out[64];
  for (WCHAR& c : out) c = u'#';
  // Twenty bytes hold ten characters: nine letters of "Custom Si" and the terminator. The mark at
  // index 10 proves that nothing is written behind them, and the paper id is still returned.
  EXPECT_EQ(FormatPaperName(cap(), 6, out, 10 * sizeof(WCHAR), 2100, 2970, FALSE, ddtest::g_testStringModule), 256);
  EXPECT_EQ(Str(out), u"Custom Si");
  EXPECT_EQ(out[10], u'#');
}

// List entries are indexes into the paper table and may lie outside it. Row 1 is also the
// PaperOrder row, so its -3 keeps a fallback from naming a paper for row 2. The stale text has to
// be cleared.
TEST_F(PaperNameTest, PaperListEntriesOutsideTheTableGiveNoName) {
  model_->cap.aPaperList[2] = 64;
  model_->cap.aPaperList[1] = -3;
  WCHAR out[32] = u"stale";
  EXPECT_EQ(FormatPaperName(cap(), 2, out, sizeof(out), 0, 0, FALSE, nullptr), 0);
  EXPECT_EQ(Str(out), u"");
  // Row 100 and the fallback row 150 both lie below this count of 200, yet the lookup must give
  // null. The count in the record therefore cannot be the only limit.
  model_->cap.nPapers = 200;
  model_->cap.PaperOrder = 150;
  EXPECT_EQ(PaperRecordAtRow(cap(), 100), nullptr);
}

TEST_F(PaperNameTest, SecondNameIsCutToHalfTheBytes) {
  UseStringModule(u"VRDXSENU.DLL");
  WCHAR out[64];
  EXPECT_EQ(LoadPaperNameString(ddtest::g_testStringModule, cap(), 1, out, sizeof(out)), 1);
  EXPECT_EQ(Str(out), u"Letter (8.5 x 11 in)");
  // Ten bytes are five characters, which leaves four letters and the terminator. The paper id
  // comes back even though the name was cut.
  EXPECT_EQ(LoadPaperNameString(ddtest::g_testStringModule, cap(), 1, out, 10), 1);
  EXPECT_EQ(Str(out), u"Lett");
}

}  // namespace
