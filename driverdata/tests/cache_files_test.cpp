// The model record table, the cache files and their version stamps, in the
// printer interface DLL and in the rendering driver.
#include <gtest/gtest.h>

#include "driverdata/common_tables.h"
#include "driverdata/model_cache.h"
#include "driverdata/model_data.h"
#include "model_fixture.h"

namespace ddtest {
namespace {

using CacheFilesTest = ModelDataTest;

// The capability record starts at 20, behind a 4-byte size word and 16 further bytes, and the name
// lies 2 bytes into it, at 22.
constexpr size_t kCapName = 4 + 16 + 2;  // cache offset of the capability model name
constexpr size_t kUdName = 4 + 2128;     // cache offset of the user defaults' model name

TEST_F(CacheFilesTest, StampReportsChangesAndReceivesTheVersions) {
  // The nines differ from the expected zeros, so the test also shows that the last two versions
  // are overwritten and not merely left alone.
  SHORT stamp[6] = {0, 0, 0, 0, 9, 9};
  EXPECT_TRUE(LoadDriverData(kGolden, stamp, FALSE));
  const SHORT expected[6] = {3, 2, 7, 2, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(stamp[i], expected[i]) << i;
  // The stamp now holds the current versions, so nothing has changed; without a stamp there is
  // nothing to compare and the answer is FALSE as well.
  EXPECT_FALSE(LoadDriverData(kGolden, stamp, FALSE));
  EXPECT_FALSE(LoadDriverData(kGolden, nullptr, FALSE));
}

TEST_F(CacheFilesTest, VersionBumpRebuildsAndRewritesTheModelCache) {
  SHORT stamp[6] = {};
  LoadDriverData(kGolden, stamp, FALSE);
  // The new model id is picked up only because the version moves with it; with equal versions the
  // cache would be used.
  SetVersion(u"GOLDCUS.INI", 5);
  WritePrivateProfileStringW(u"PRINTERINFO", u"wModelID", u"29", DriverPath(u"GOLDCUS.INI").c_str());
  EXPECT_TRUE(LoadDriverData(kGolden, stamp, FALSE));
  EXPECT_EQ(stamp[3], 5);
  EXPECT_EQ(FindModelRecord(kGolden)->cap.wModelID, 29);
  std::vector<unsigned char> cache = ReadHostFile(CacheHostPath(u"GOLDDEF"));
  ASSERT_EQ(cache.size(), 18332u);
  // The versions lie two bytes apart from offset 8, so version 3 is at 8 + 6 = 14.
  EXPECT_EQ(At<int16_t>(cache.data(), 4 + 10), 5);
  EXPECT_EQ(At<uint16_t>(cache.data(), 4 + 16 + 1894), 29);
}

TEST_F(CacheFilesTest, ChangeOfTheCommonFilesAloneRefreshesTheModelRecord) {
  SHORT stamp[6] = {};
  LoadDriverData(kGolden, stamp, FALSE);
  // No model file changes here, yet the stamp, the record in memory and both cache files must all
  // carry the new version 4.
  SetVersion(u"VRDXPAPR.INI", 4);
  EXPECT_TRUE(LoadDriverData(kGolden, stamp, FALSE));
  EXPECT_EQ(stamp[0], 4);
  EXPECT_EQ(FindModelRecord(kGolden)->awVersions[0], 4);
  std::vector<unsigned char> cache = ReadHostFile(CacheHostPath(u"GOLDDEF"));
  EXPECT_EQ(At<int16_t>(cache.data(), 4 + 4), 4);
  EXPECT_EQ(At<int16_t>(ReadHostFile(CacheHostPath(u"VRDXGRAY")).data(), 4), 4);
}

TEST_F(CacheFilesTest, SoundCacheIsUsedInsteadOfTheDataFiles) {
  LoadDriverData(kGolden, nullptr, FALSE);
  // Dropping the table forces the next load to go back to the files instead of finding the record
  // in memory.
  FreeModelRecordTable();
  // Same versions, other content: the cache wins.
  WritePrivateProfileStringW(u"PRINTERINFO", u"wModelID", u"29", DriverPath(u"GOLDCUS.INI").c_str());
  LoadDriverData(kGolden, nullptr, FALSE);
  EXPECT_EQ(FindModelRecord(kGolden)->cap.wModelID, 21);
}

TEST_F(CacheFilesTest, ForceRebuildsEvenWithMatchingVersions) {
  LoadDriverData(kGolden, nullptr, FALSE);
  WritePrivateProfileStringW(u"PRINTERINFO", u"wModelID", u"29", DriverPath(u"GOLDCUS.INI").c_str());
  g_PaperTable.records[1].width = 1;  // the common tables are read again too
  // These are already the current versions, so the forced load returns FALSE: the result reports a
  // version change, not whether anything was read again.
  SHORT stamp[6] = {3, 2, 7, 2, 0, 0};
  EXPECT_FALSE(LoadDriverData(kGolden, stamp, TRUE));
  EXPECT_EQ(FindModelRecord(kGolden)->cap.wModelID, 29);
  // The planted width of 1 is gone, which proves that the paper table was filled anew.
  EXPECT_EQ(g_PaperTable.records[1].width, 2550);
}

TEST_F(CacheFilesTest, LongerCacheIsReadAndShorterOneRebuilt) {
  LoadDriverData(kGolden, nullptr, FALSE);
  std::vector<unsigned char> cache = ReadHostFile(CacheHostPath(u"GOLDDEF"));
  // Longer: extra bytes behind the record do not count.
  std::vector<unsigned char> longer = cache;
  // The planted id tells the sources apart: 25 can only come from the cache, 21 only from the data
  // files.
  Put<uint16_t>(longer, 4 + 16 + 1894, 25);
  longer.resize(longer.size() + 100, 0xEE);
  WriteHostFile(CacheHostPath(u"GOLDDEF"), longer);
  FreeModelRecordTable();
  LoadDriverData(kGolden, nullptr, FALSE);
  EXPECT_EQ(FindModelRecord(kGolden)->cap.wModelID, 25);
  // Shorter: rebuilt from the data files and written whole.
  std::vector<unsigned char> shorter(longer.begin(), longer.begin() + 18000);
  // The short file still holds the planted 25, so reading 21 afterwards shows that its contents
  // were not used.
  WriteHostFile(CacheHostPath(u"GOLDDEF"), shorter);
  FreeModelRecordTable();
  LoadDriverData(kGolden, nullptr, FALSE);
  EXPECT_EQ(FindModelRecord(kGolden)->cap.wModelID, 21);
  EXPECT_EQ(ReadHostFile(CacheHostPath(u"GOLDDEF")).size(), 18332u);
}

TEST_F(CacheFilesTest, ModelsSharingACacheNameRebuildItInTurn) {
  LoadDriverData(kTwinA, nullptr, FALSE);
  std::vector<unsigned char> a = ReadHostFile(CacheHostPath(u"TWIN"));
  // The twins' names differ at character 13, which is 26 bytes into the UTF-16 name.
  EXPECT_EQ(At<char16_t>(a.data(), kUdName + 2 * 13), u'A');
  FreeModelRecordTable();
  LoadDriverData(kTwinB, nullptr, FALSE);
  EXPECT_EQ(FindModelRecord(kTwinB)->cap.wModelID, 19);
  std::vector<unsigned char> b = ReadHostFile(CacheHostPath(u"TWIN"));
  EXPECT_EQ(At<char16_t>(b.data(), kUdName + 2 * 13), u'B');
  FreeModelRecordTable();
  // The file now belongs to Twin B, whose id is 19. Getting 17 shows that it was rebuilt for Twin
  // A although both use the same cache name.
  LoadDriverData(kTwinA, nullptr, FALSE);
  EXPECT_EQ(FindModelRecord(kTwinA)->cap.wModelID, 17);
}

TEST_F(CacheFilesTest, RendererReadsOnlyTheCacheOfItsOwnModel) {
  LoadDriverData(kTwinA, nullptr, FALSE);  // the interface DLL writes TWIN.cah for Twin A
  FreeModelRecordTable();
  // The cache has to be written before the switch, because the renderer does not create one
  // itself.
  UseVariant(DriverVariantRenderer);
  // The file exists and is well formed, but the name inside it is Twin A's, so Twin B gets no
  // record.
  EXPECT_FALSE(LoadModelData(kTwinB));
  EXPECT_EQ(FindModelRecord(kTwinB), nullptr);
  EXPECT_TRUE(LoadModelData(kTwinA));
  ASSERT_NE(FindModelRecord(kTwinA), nullptr);
  EXPECT_EQ(FindModelRecord(kTwinA)->cap.wModelID, 17);
}

TEST_F(CacheFilesTest, RendererNeverParsesNorWritesCaches) {
  UseVariant(DriverVariantRenderer);
  EXPECT_FALSE(LoadModelData(kGolden));
  EXPECT_EQ(FindModelRecord(kGolden), nullptr);
  // The failed load must not leave a cache file behind.
  EXPECT_TRUE(ReadHostFile(CacheHostPath(u"GOLDDEF")).empty());
  EXPECT_FALSE(LoadDriverData(kGolden, nullptr, FALSE));
  // A second failing load reuses the empty slot.
  ASSERT_NE(g_pModelRecordTable, nullptr);
  EXPECT_EQ(g_pModelRecordTable->nRecords, 1);
}

TEST_F(CacheFilesTest, RecordsKeepTheirAddressWhenOtherModelsAreLoaded) {
  LoadDriverData(kGolden, nullptr, FALSE);
  ModelRecord* golden = FindModelRecord(kGolden);
  for (const char16_t* m : {kLetter, kMono, kA3, kFont, kTwinA}) LoadDriverData(m, nullptr, FALSE);
  // The addresses themselves are compared: a pointer taken before the five further loads must stay
  // usable, so the table may not move its records as it grows.
  EXPECT_EQ(FindModelRecord(kGolden), golden);
  EXPECT_EQ(golden->cap.wModelID, 21);
  EXPECT_EQ(g_pModelRecordTable->nRecords, 6);
}

TEST_F(CacheFilesTest, FindersCompareNamesWithoutCase) {
  LoadDriverData(kGolden, nullptr, FALSE);
  EXPECT_NE(FindModelRecord(u"KALTO-C GOLDEN"), nullptr);
  EXPECT_NE(FindModelUserDefaults(u"kalto-c golden"), nullptr);
  EXPECT_EQ(FindModelRecord(u""), nullptr);
  EXPECT_EQ(FindModelRecord(nullptr), nullptr);
  // A name that is only the beginning of the model's name is no match.
  EXPECT_EQ(FindModelRecord(u"Kalto-C Gold"), nullptr);
  EXPECT_EQ(CompareNoCase(u"abc", u"ABC"), 0);
  EXPECT_NE(CompareNoCase(u"\u00e4", u"\u00c4"), 0);  // only a..z fold
}

struct CachePathCase {
  const char16_t* value;
  const char16_t* expected;  // nullptr: no cache path
};

TEST_F(CacheFilesTest, BuildCachePathCutsTheValueAtItsFirstPeriod) {
  const std::u16string folder = std::u16string(kSettingsFolder) + u"\\";
  const CachePathCase cases[] = {
      {u"KC1DEF.INI", u"KC1DEF.cah"},
      {u"A.B.C", u"A.cah"},
      {u"NOPERIOD", nullptr},
      {u"", nullptr},
      {u".INI", nullptr},
      {u"..\\..\\Windows\\EVIL.INI", u"EVIL.cah"},  // never leaves the data folder
  };
  for (const CachePathCase& c : cases) {
    WCHAR out[MAX_PATH];
    BOOL ok = BuildCachePath(out, MAX_PATH, c.value);
    // For these cases only the refusal is checked, not what is left in the buffer.
    if (!c.expected) {
      EXPECT_FALSE(ok) << Str(c.value).size();
      continue;
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(Str(out), folder + c.expected);
  }
  std::u16string noPeriodNear(300, u'x');
  noPeriodNear += u".INI";
  WCHAR out[MAX_PATH * 2];
  // The name part alone has 300 characters, more than MAX_PATH's 260, and the path is refused
  // although the buffer has room for 520.
  EXPECT_FALSE(BuildCachePath(out, MAX_PATH * 2, noPeriodNear.c_str()));
}

TEST_F(CacheFilesTest, ReadExactSizeFileWantsTheSizeInTheFirstWord) {
  std::string path = root_.Host(std::u16string(kSettingsFolder) + u"\\T.cah");
  std::u16string win = std::u16string(kSettingsFolder) + u"\\T.cah";
  std::vector<unsigned char> bytes(16, 0);
  // The first word, the real file size and the requested size all agree at 16 here.
  Put<uint32_t>(bytes, 0, 16);
  WriteHostFile(path, bytes);
  HGLOBAL block = nullptr;
  HANDLE h = ReadExactSizeFile(win.c_str(), 16, &block);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_NE(block, nullptr);
  // The handle and the block are released together, before the same file is written again.
  CloseDataFile(h, block);
  // Only the word changes; the file keeps its 16 bytes. The refusal must also reset the block
  // pointer, which still holds the released block's address.
  Put<uint32_t>(bytes, 0, 17);
  WriteHostFile(path, bytes);
  EXPECT_EQ(ReadExactSizeFile(win.c_str(), 16, &block), INVALID_HANDLE_VALUE);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(ReadExactSizeFile(u"C:\\missing.cah", 16, &block), INVALID_HANDLE_VALUE);
}

// A forged model cache: right size and first word, versions and name of the
// model, hostile content.
struct Forgery {
  const char* what;
  size_t offset;
  // 2 or 4 writes the value as an integer of that many bytes; 0 writes as many characters as the
  // value says into a string slot.
  int size;
  long value;
};

class ForgedCacheTest : public CacheFilesTest, public ::testing::WithParamInterface<Forgery> {};

TEST_P(ForgedCacheTest, IsRefusedByBothVariants) {
  const Forgery& f = GetParam();
  // Starting from a cache the library wrote itself leaves the forged field as the only reason for
  // a refusal.
  LoadDriverData(kGolden, nullptr, FALSE);
  std::vector<unsigned char> cache = ReadHostFile(CacheHostPath(u"GOLDDEF"));
  // The forged offsets assume this size, so the test stops here if the layout has changed.
  ASSERT_EQ(cache.size(), 18332u);
  if (f.size == 2) Put<int16_t>(cache, f.offset, int16_t(f.value));
  if (f.size == 4) Put<int32_t>(cache, f.offset, int32_t(f.value));
  if (f.size == 0)  // fill a string slot without its NUL
    for (size_t i = 0; i < size_t(f.value); ++i) Put<char16_t>(cache, f.offset + 2 * i, u'Z');
  WriteHostFile(CacheHostPath(u"GOLDDEF"), cache);

  // Printer interface DLL: stale, rebuilt from the data files.
  FreeModelRecordTable();
  LoadDriverData(kGolden, nullptr, FALSE);
  const ModelRecord* r = FindModelRecord(kGolden);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(ValidateModelRecord(r));
  // 22 is the count from the data files, whichever field was forged.
  EXPECT_EQ(r->cap.nPapers, 22);

  // Rendering driver: absent, the device cannot enable.
  WriteHostFile(CacheHostPath(u"GOLDDEF"), cache);
  // The load above has rebuilt the cache, so the forged copy is put back for the renderer. The
  // table is dropped too, or the record built a moment ago would still be found.
  FreeModelRecordTable();
  UseVariant(DriverVariantRenderer);
  EXPECT_FALSE(LoadModelData(kGolden)) << f.what;
  EXPECT_EQ(FindModelRecord(kGolden), nullptr);
}

// Added to offsets within the capability record to get offsets in the file.
constexpr size_t kC = 4 + 16;  // the capability record in the cache
// Most entries plant a count or index that must be refused, on the high side or below zero. "paper
// index", for example, puts 64 into the fourth 4-byte index, at 20 + 140 + 12 = 172. The entries
// of size 0 give a slot's length instead, so that no NUL is left in it.
const Forgery kForgeries[] = {
    {"paper count", kC + 396, 2, 500},        {"negative paper count", kC + 396, 2, -1},
    {"paper index", kC + 140 + 4 * 3, 4, 64}, {"negative paper index", kC + 140, 4, -100000},
    {"paper order", kC + 400, 4, 40},         {"inch count", kC + 664, 2, 65},
    {"source count", kC + 1080, 2, 33},       {"source index", kC + 952, 4, 32},
    {"source order", kC + 1084, 4, -2},       {"paper type index", kC + 1092 + 4, 4, 9},
    {"media index", kC + 1232, 4, 21},        {"media rows", 4 + 13792, 2, 40},
    {"quality entry", kC + 1962, 2, 8},       {"font slots", 4 + 12796, 2, 33},
    {"model name", kCapName, 0, 65},          {"defaults name", kUdName, 0, 128},
    {"anoto font name", kC + 1978, 0, 64},    {"watermark font", 4 + 2128 + 486, 0, 33},
    {"substitution face", 4 + 4540, 0, 64},   {"substitution device font", 4 + 4540 + 258 * 5 + 128, 0, 64},
};
INSTANTIATE_TEST_SUITE_P(Forgeries, ForgedCacheTest, ::testing::ValuesIn(kForgeries));

TEST_F(CacheFilesTest, ForgedCommonCacheIsRefusedByBothVariants) {
  LoadDriverData(kGolden, nullptr, FALSE);
  std::vector<unsigned char> common = ReadHostFile(CacheHostPath(u"VRDXGRAY"));
  ASSERT_EQ(common.size(), 34896u);
  // The paper records are 184 bytes each and start at offset 8, which puts this field at 8 + 368 +
  // 152 = 528.
  Put<int16_t>(common, 8 + 184 * 2 + 152, 500);  // code length of paper 2
  // Paper record 5 gets 64 characters without a NUL, from offset 932 on.
  for (int i = 0; i < 64; ++i) Put<char16_t>(common, 8 + 184 * 5 + 4 + 2 * i, u'Z');
  WriteHostFile(CacheHostPath(u"VRDXGRAY"), common);
  FreeModelRecordTable();
  // The paper table is global and outlives the model records, so it is cleared to keep values of
  // the first load from satisfying the check.
  std::memset(&g_PaperTable, 0, sizeof(g_PaperTable));
  LoadDriverData(kGolden, nullptr, FALSE);
  EXPECT_EQ(g_PaperTable.records[2].portCodeLength, 3);  // rebuilt from the paper file

  WriteHostFile(CacheHostPath(u"VRDXGRAY"), common);
  FreeModelRecordTable();
  std::memset(&g_PaperTable, 0, sizeof(g_PaperTable));
  UseVariant(DriverVariantRenderer);
  EXPECT_FALSE(LoadModelData(kGolden));
  // Still zero, so nothing of the refused file reached the table.
  EXPECT_EQ(g_PaperTable.records[2].portCodeLength, 0);
}

TEST_F(CacheFilesTest, CacheHoldsNoPointers) {
  LoadDriverData(kGolden, nullptr, FALSE);
  const ModelRecord* r = FindModelRecord(kGolden);
  const BYTE* mesh0;
  // The pointer is copied out as bytes, so the check does not depend on how the field is aligned.
  std::memcpy(&mesh0, r->cap.apGrayMesh[0], sizeof(mesh0));
  EXPECT_EQ(mesh0, g_GrayTables[0]);
  std::vector<unsigned char> cache = ReadHostFile(CacheHostPath(u"GOLDDEF"));
  // These 512 bytes, from offset 1396 up to 1907, hold the mesh pointers in memory. An address
  // means nothing to another process, so the file must have zeros there.
  for (size_t i = 4 + 16 + 1376; i < 4 + 16 + 1888; ++i) ASSERT_EQ(cache[i], 0) << i;
  // Read back from the cache, the process's own tables are bound again.
  FreeModelRecordTable();
  LoadDriverData(kGolden, nullptr, FALSE);
  std::memcpy(&mesh0, FindModelRecord(kGolden)->cap.apGrayMesh[0], sizeof(mesh0));
  EXPECT_EQ(mesh0, g_GrayTables[0]);
}

}  // namespace
}  // namespace ddtest
