// The model cache of one fixture model, byte for byte, written out from the
// record layout (offsets within the cache file: the record starts at 4).
#include <gtest/gtest.h>

#include <iterator>

#include "driverdata/common_tables.h"
#include "driverdata/model_cache.h"
#include "model_fixture.h"

namespace ddtest {
namespace {

// The cache file opens with a 4-byte size word, so each record offset is moved by 4. The
// capability record takes record bytes 16 to 2127 and the user defaults 2128 to 4539, where the
// font rows begin.
constexpr size_t kRec = 4;                  // the record within the cache file
constexpr size_t kCap = kRec + 16;          // the capability record
constexpr size_t kUd = kRec + 2128;         // the user defaults
constexpr DWORD kDefaultMask = 0x5F0F01FF;  // TRAY.12345AMPD_ + STK.UD + FIN.UD + EJS23L23PS

// Built-in user defaults: offset within ModelUserDefaults, size, value.
struct UdDefault {
  size_t offset;
  int size;
  long value;
};
// Offsets 260, 264, 266, 272 and 486 are left out because ExpectedGoldenCache fills them from the
// paper, the source and the font name. Other gaps are expected to be zero. The last entry ends at
// 2412, which is the distance from the user defaults to the font rows.
constexpr UdDefault kUdDefaults[] = {
    {256, 4, 0},        {268, 2, 0},        {270, 2, 1},   {274, 2, 0},   {276, 2, 1},  {278, 2, 1},
    {280, 2, 0},        {282, 2, 0},        {284, 2, 1},   {286, 2, 1},   {288, 2, 0},  {290, 2, 0},
    {292, 4, 1},        {296, 2, 0},        {298, 2, 1},   {300, 2, 1},   {302, 2, 0},  {304, 2, 0},
    {306, 2, 0},        {308, 2, 0},        {316, 4, 0},   {320, 4, 0},   {324, 4, 1},  {328, 4, 0},
    {332, 4, 0},        {336, 4, -1},       {340, 4, 0},   {344, 4, 0},   {348, 4, 0},  {352, 4, 1},
    {356, 4, 0xC0C0C0}, {360, 4, 1},        {364, 4, 100}, {368, 4, 2},   {372, 4, 2},  {376, 4, 1},
    {380, 4, 1},        {384, 2, 100},      {386, 2, 0},   {388, 2, 0},   {390, 2, 0},  {392, 2, 0},
    {394, 2, 0},        {400, 2, 0},        {402, 2, 1},   {404, 2, 0},   {406, 2, 0},  {408, 2, 0},
    {410, 2, 0},        {412, 2, 0},        {414, 2, 1},   {416, 2, 1},   {418, 2, 1},  {420, 2, -3},
    {422, 2, 100},      {424, 2, 0},        {426, 2, 0},   {428, 2, 0},   {430, 2, 0},  {432, 2, 0},
    {434, 2, 0},        {436, 2, 0},        {438, 2, 1},   {482, 2, 72},  {484, 2, 45}, {552, 4, 400},
    {556, 1, 0},        {560, 4, 0xC0C0C0}, {568, 4, 0},   {572, 4, 0},   {576, 2, 3},  {578, 2, 0},
    {580, 2, 118},      {582, 2, 118},      {584, 2, 0},   {586, 2, 0},   {588, 2, 0},  {590, 2, 0},
    {592, 2, 0},        {594, 2, 0},        {596, 2, 0},   {598, 2, 0},   {600, 2, 0},  {608, 2, 0},
    {610, 2, 0},        {612, 2, 0},        {614, 2, 128}, {616, 2, 128}, {618, 2, 0},  {2364, 2, 0},
    {2366, 2, 1},       {2368, 2, 0},       {2370, 2, 0},  {2372, 2, 1},  {2374, 2, 1}, {2376, 2, 0},
    {2378, 2, 0},       {2380, 2, -3},      {2382, 2, 0},  {2384, 2, 1},  {2386, 2, 0}, {2388, 2, 0},
    {2390, 2, 0},       {2392, 2, 0},       {2394, 2, 0},  {2396, 2, 0},  {2398, 2, 0}, {2400, 2, -3},
    {2402, 2, 0},       {2404, 2, 0},       {2406, 2, 0},  {2408, 2, 0},  {2410, 2, 0},
};

// The size picks the width written, and a size other than 1, 2 or 4 writes nothing. Narrowing
// keeps the low bytes, so -3 with size 2 is stored as 0xFFFD.
void PutUd(std::vector<unsigned char>& b, const UdDefault& d) {
  if (d.size == 1) Put<uint8_t>(b, kUd + d.offset, uint8_t(d.value));
  if (d.size == 2) Put<int16_t>(b, kUd + d.offset, int16_t(d.value));
  if (d.size == 4) Put<int32_t>(b, kUd + d.offset, int32_t(d.value));
}

std::vector<unsigned char> ExpectedGoldenCache() {
  // The buffer starts as zeros, so bytes not written below, padding and unused list entries among
  // them, must be zero in the real file too.
  std::vector<unsigned char> b(18332, 0);
  // The size word counts itself: 18332 is the record's 18328 bytes plus 4.
  Put<uint32_t>(b, 0, 18332);
  Put<int32_t>(b, kRec + 0, 1);
  // InitDataFile2 (VRDXPAPR.INI) 3, InitDataFile3 (VRDXUSER.INI) 2,
  // GOLDDEF.INI 7, GOLDCUS.INI 2.
  Put<int16_t>(b, kRec + 4, 3);
  Put<int16_t>(b, kRec + 6, 2);
  Put<int16_t>(b, kRec + 8, 7);
  Put<int16_t>(b, kRec + 10, 2);

  // PutText writes no terminator. The zeros already in the buffer end the text.
  PutText(b, kCap + 2, u"Kalto-C Golden");
  Put<uint32_t>(b, kCap + 132, 0x806);
  Put<int32_t>(b, kCap + 136, 1);
  const int papers[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 17, 18, 33, 34, 19};
  // The array has room for 64 papers: 140 + 4 * 64 = 396, where the count of 22 follows. The
  // entries stand in list order, not by number, as 20 comes before 17.
  for (size_t i = 0; i < std::size(papers); ++i) Put<int32_t>(b, kCap + 140 + 4 * i, papers[i]);
  Put<int16_t>(b, kCap + 396, 22);
  Put<int32_t>(b, kCap + 400, 1);
  Put<int16_t>(b, kCap + 664, 1);  // empty inch and metric lists: one entry 0
  Put<int16_t>(b, kCap + 932, 1);
  const int sources[] = {0, 1, 2};
  // This array and the two after it have room for 32 entries, with the count right behind: 952 + 4
  // * 32 = 1080.
  for (size_t i = 0; i < 3; ++i) Put<int32_t>(b, kCap + 952 + 4 * i, sources[i]);
  Put<int16_t>(b, kCap + 1080, 3);
  const int types[] = {0, 5, 1, 4, 6, 7, 3, 2};
  for (size_t i = 0; i < 8; ++i) Put<int32_t>(b, kCap + 1092 + 4 * i, types[i]);
  Put<int16_t>(b, kCap + 1220, 8);
  const int media[] = {0, 1, 2, 3, 4, 5, 9, 10, 7};
  for (size_t i = 0; i < 9; ++i) Put<int32_t>(b, kCap + 1232 + 4 * i, media[i]);
  Put<int16_t>(b, kCap + 1360, 9);
  // 1376..1887: gray table pointers, never written.
  Put<uint32_t>(b, kCap + 1888, 3696);
  Put<uint16_t>(b, kCap + 1892, 18);
  Put<uint16_t>(b, kCap + 1894, 21);
  Put<int16_t>(b, kCap + 1896, 0x1A01);  // PUNCH.2__ + TRAY._2_45
  // Two byte arrays lie 32 bytes apart. Nine bytes of each are used, 1 to 9 and then 10 to 18, and
  // the rest stay zero.
  for (int i = 0; i < 9; ++i) Put<uint8_t>(b, kCap + 1898 + i, uint8_t(1 + i));
  for (int i = 0; i < 9; ++i) Put<uint8_t>(b, kCap + 1930 + i, uint8_t(10 + i));
  const int quality[] = {3, 2, 1, 0};
  for (size_t i = 0; i < 4; ++i) Put<int16_t>(b, kCap + 1962 + 2 * i, int16_t(quality[i]));

  PutText(b, kUd, u"Kalto-C Golden");
  // The built-in values go in first, because the lines after this loop write the model files'
  // values over some of them, such as 3 copies over the built-in 1.
  for (const UdDefault& d : kUdDefaults) PutUd(b, d);
  PutText(b, kUd + 486, u"Courier New");
  Put<int16_t>(b, kUd + 286, 3);          // UDCopies
  Put<uint32_t>(b, kUd + 560, 0xFF00FF);  // UDdwColor
  Put<int16_t>(b, kUd + 430, 0);          // UDSpoolEMF=1 in the CustomFile
  Put<int32_t>(b, kUd + 260, 1);          // Letter, row PaperOrder
  // The paper's dots at 300 per inch become tenths of a millimetre, as 254 / 300 is 127 / 150.
  // Both sizes divide without a remainder: 2550 * 127 = 323850, and 323850 / 150 = 2159.
  Put<int16_t>(b, kUd + 264, 2159);       // 2550 x 127 / 150
  Put<int16_t>(b, kUd + 266, 2794);       // 3300 x 127 / 150
  Put<int16_t>(b, kUd + 272, 1);          // source row 1 of the list: table row 1, id 1

  // A font row is two 128-byte names and a 2-byte flag, 258 bytes in all. 32 rows take 8256 bytes,
  // which leads from 4540 to the slot count at 12796.
  PutText(b, kRec + 4540, u"Arial");
  PutText(b, kRec + 4540 + 128, u"Kalto Sans");
  Put<int16_t>(b, kRec + 4540 + 256, 1);
  Put<int16_t>(b, kRec + 12796, 32);
  // Each row holds the largest width and length in tenths of a millimetre, the same two in dots,
  // and then the smallest ones likewise. The dots are written out because one formula does not
  // give them all: 2970 is 3507 in the first row but 3508 in the fifth. Rows 1 and 2 are each
  // other with width and length exchanged, as are rows 5 and 6.
  const int16_t limits[6][8] = {
      {2159, 2970, 2550, 3507, 900, 1480, 1062, 1748},    {2970, 2159, 3507, 2550, 1480, 900, 1748, 1062},
      {3000, 4000, 3543, 4724, 500, 600, 591, 709},       {2970, 2159, 3507, 2550, 1480, 900, 1748, 1062},
      {2970, 12000, 3508, 14173, 1000, 1480, 1181, 1748}, {12000, 2970, 14173, 3508, 1480, 1000, 1748, 1181},
  };
  for (int k = 0; k < 6; ++k)
    for (int i = 0; i < 8; ++i) Put<int16_t>(b, kRec + 12798 + 16 * k + 2 * i, limits[k][i]);
  // All 64 masks get the default first and the one from the model file is put over it, so these
  // two steps can't change places. Key 2 belongs to element 1.
  for (int i = 0; i < 64; ++i) Put<uint32_t>(b, kRec + 12896 + 4 * i, kDefaultMask);
  Put<uint32_t>(b, kRec + 12896 + 4 * 1, 0x99);  // [PaperSourceType] 2=TRAY.1_3__A_P__
  const int16_t mediaRows[21][2] = {{0, 1314},  {1, 1302},  {2, 1301},  {3, 1304},  {4, 1303},  {5, 1308},
                                    {9, 1309},  {7, 1306},  {16, 1310}, {10, 1311}, {11, 1312}, {12, 1315},
                                    {17, 1313}, {18, 1316}, {19, 1317}, {20, 1318}, {22, 1319}, {13, 1322},
                                    {14, 1323}, {15, 1324}, {23, 1307}};
  // Rows are 20 bytes apart, with the mask at byte 4. There is room for 32, as 13152 + 20 * 32 =
  // 13792, where the count stands. The 11 rows after the 21 used stay zero.
  for (int i = 0; i < 21; ++i) {
    Put<int16_t>(b, kRec + 13152 + 20 * i, mediaRows[i][0]);
    Put<int16_t>(b, kRec + 13152 + 20 * i + 2, mediaRows[i][1]);
    Put<uint32_t>(b, kRec + 13152 + 20 * i + 4, kDefaultMask);
  }
  Put<int16_t>(b, kRec + 13792, 21);
  return b;
}

using ModelGoldenTest = ModelDataTest;

TEST_F(ModelGoldenTest, ModelCacheMatchesTheRecordLayoutByteForByte) {
  // Loading the model also writes its cache, named after the DefaultFile, so the file read next
  // exists only after this call.
  LoadDriverData(kGolden, nullptr, FALSE);
  std::vector<unsigned char> actual = ReadHostFile(CacheHostPath(u"GOLDDEF"));
  std::vector<unsigned char> expected = ExpectedGoldenCache();
  ASSERT_EQ(actual.size(), expected.size());
  // The sizes are compared first so that the index stays within both buffers. ASSERT ends the test
  // at the first wrong byte, which gives the offset to look up in the layout.
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(actual[i], expected[i]) << "at cache offset " << i;
}

TEST_F(ModelGoldenTest, RecordInMemoryIsTheCacheAfterItsSizeWord) {
  LoadDriverData(kGolden, nullptr, FALSE);
  const ModelRecord* r = FindModelRecord(kGolden);
  ASSERT_NE(r, nullptr);
  std::vector<unsigned char> expected = ExpectedGoldenCache();
  const unsigned char* mem = reinterpret_cast<const unsigned char*>(r);
  for (size_t i = 0; i < sizeof(ModelRecord); ++i) {
    // the gray table pointers live in memory only
    size_t capOffset = i - 16;
    // Capability bytes 1376 to 1887 are record bytes 1392 to 1903. They are zero in the file but
    // hold addresses in memory, which differ from run to run.
    if (i >= 16 && capOffset >= 1376 && capOffset < 1888) continue;
    ASSERT_EQ(mem[i], expected[i + 4]) << "at record offset " << i;
  }
}

TEST_F(ModelGoldenTest, CommonCacheHoldsVersionsPapersAndGrayTablesInResourceOrder) {
  LoadDriverData(kGolden, nullptr, FALSE);
  std::vector<unsigned char> c = ReadHostFile(CacheHostPath(u"VRDXGRAY"));
  // The parts add up to this size: 8 bytes of size and versions, 64 papers of 184 bytes up to
  // 11784, and 18 gray tables of 1284 bytes.
  ASSERT_EQ(c.size(), 34896u);
  EXPECT_EQ(At<uint32_t>(c.data(), 0), 34896u);
  // These are the same two common file versions, 3 and 2, that the model cache holds at record
  // offsets 4 and 6.
  EXPECT_EQ(At<int16_t>(c.data(), 4), 3);
  EXPECT_EQ(At<int16_t>(c.data(), 6), 2);
  // Paper record 1 of the table: Letter, 2550 x 3300 dots.
  EXPECT_EQ(At<int16_t>(c.data(), 8 + 184 + 0), 1);
  EXPECT_EQ(At<int16_t>(c.data(), 8 + 184 + 140), 2550);
  EXPECT_EQ(At<int16_t>(c.data(), 8 + 184 + 142), 3300);
  // The fifth stored gray table is resource 7, the sixth resource 5.
  EXPECT_EQ(std::memcmp(c.data() + 11784 + 4 * 1284, g_GrayTables[6], 1284), 0);
  EXPECT_EQ(std::memcmp(c.data() + 11784 + 5 * 1284, g_GrayTables[4], 1284), 0);
  // g_GrayTables is indexed by resource number less one, while the file keeps its own order. The
  // two agree again at the last table, which also shows that the stored tables run to the end of
  // the file.
  EXPECT_EQ(std::memcmp(c.data() + 11784 + 17 * 1284, g_GrayTables[17], 1284), 0);
}

}  // namespace
}  // namespace ddtest
