/*
 * Builds a driver model in memory and puts it in place of the process-wide tables for the length
 * of one test. SetUp saves the globals, overwrites them, registers the model and then a host;
 * TearDown puts them back. The host's callbacks hand out a global block that SetUserPapers fills,
 * so a test can supply user papers after setup. Default and Merge then run the code under test
 * against this model. Because the tables, the host and the paper block are shared by the process,
 * tests cannot run side by side in threads.
 */
#include "devmode_fixture.h"

#include <cstdlib>
#include <string>

namespace dmtest {

namespace {

std::vector<BYTE> g_userPaperBlock;
// Kept apart from the block's contents, because an installed list with no papers differs from
// having no list.
bool g_haveUserPapers = false;

// Without a list it returns null and leaves *cb untouched. The pointer stays valid until
// SetUserPapers or TearDown changes the block.
const BYTE* LockPapers(DWORD* cb) {
  if (!g_haveUserPapers) return nullptr;
  if (cb) *cb = DWORD(g_userPaperBlock.size());
  return g_userPaperBlock.data();
}
void UnlockPapers() {}

void SetPaper(int index, SHORT id, SHORT wTenth, SHORT lTenth, SHORT wDots = 0, SHORT lDots = 0) {
  PaperRecord& p = g_PaperTable.records[index];
  std::memset(&p, 0, sizeof p);
  p.wPaperId = id;
  p.widthTenthMm = wTenth;
  p.lengthTenthMm = lTenth;
  p.width = wDots;
  p.length = lDots;
  // Without explicit dots the size is converted at 300 dots per inch, 254 tenths of a millimetre
  // each: 2100 * 3000 / 2540 = 2480, rounded down. The product exceeds 16 bits, so the cast to
  // SHORT comes after the division. The landscape pair is the portrait pair swapped.
  p.portWidth = p.landLength = SHORT(wDots ? wDots : wTenth * 3000 / 2540);
  p.portLength = p.landWidth = SHORT(lDots ? lDots : lTenth * 3000 / 2540);
}

}  // namespace

void Put16(void* base, size_t off, int v) {
  auto* p = static_cast<BYTE*>(base) + off;
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
}
void Put32(void* base, size_t off, long long v) {
  auto* p = static_cast<BYTE*>(base) + off;
  for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}
int Get16(const void* base, size_t off) {
  auto* p = static_cast<const BYTE*>(base) + off;
  // The cast to SHORT restores the sign: bytes FD FF read as -3.
  return SHORT(p[0] | (p[1] << 8));
}
long Get32(const void* base, size_t off) {
  auto* p = static_cast<const BYTE*>(base) + off;
  return LONG(DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24));
}

UserPaperRecord MakeUserPaper(SHORT id, SHORT width, SHORT length, SHORT envelope) {
  UserPaperRecord r{};
  r.id = id;
  r.name[0] = u'U';
  r.width = width;
  r.length = length;
  r.optionFlag = envelope;
  return r;
}

std::string VariantName(const ::testing::TestParamInfo<DriverVariant>& info) {
  return info.param == DriverVariantRenderer ? "Renderer" : "Interface";
}

void InstallFixtureTables() {
  // Papers: A4 and A3 by their metric size, Letter by its dots only.
  SetPaper(IDX_A4, 9, 2100, 2970);
  SetPaper(IDX_LETTER, 1, 0, 0, 2550, 3300);
  SetPaper(IDX_A3, 8, 2970, 4200);
  SetPaper(IDX_CUSTOM, 256, 0, 0);
  SetPaper(IDX_CUSTOM_ENV, 264, 0, 0);
  SetPaper(IDX_B5, 13, 1820, 2570);
  SetPaper(IDX_A6, 70, 1050, 1480);
  SetPaper(IDX_POSTCARD, 69, 1480, 1000);
  // A source 257 for the manual-feed rule.
  g_SourceTable[8] = SourceEntry{257, 0, {}};
}

std::unique_ptr<ModelRecord> MakeFixtureModel(const char16_t* name) {
  auto model = std::make_unique<ModelRecord>();
  std::memset(model.get(), 0, sizeof(ModelRecord));
  ModelRecord& m = *model;
  const size_t nameBytes = (std::char_traits<char16_t>::length(name) + 1) * sizeof(char16_t);
  m.fLoaded = 1;
  ModelCapabilityRecord& c = m.cap;
  std::memcpy(c.szModelName, name, nameBytes);
  c.dwCapabilities = kCapJapan | kCapDuplex | kCapResidentFont | kCapFontSubst;
  // These are rows of the common paper table, not paper ids: row IDX_A4 = 0 holds id 9.
  const LONG papers[] = {IDX_A4,         IDX_LETTER, IDX_A3, IDX_CUSTOM,
                         IDX_CUSTOM_ENV, IDX_B5,     IDX_A6, IDX_POSTCARD};
  for (size_t i = 0; i < std::size(papers); ++i) c.aPaperList[i] = papers[i];
  c.nPapers = SHORT(std::size(papers));
  c.PaperOrder = 0;
  // Sources 1, 259 and 4 (rows of the source table), paper types 512, 513.
  c.aSourceList[0] = 1;
  c.aSourceList[1] = 2;
  c.aSourceList[2] = 7;
  c.nSources = 3;
  c.SourceOrder = 0;
  c.aPaperTypeList[0] = 0;
  c.aPaperTypeList[1] = 1;
  c.nPaperTypes = 2;
  c.PaperTypeOrder = 0;
  // Media 0 (all), 1 (no tray 2), 2 (no finisher up).
  m.aMediaTypes[0] = MediaTypeEntry{0, 1314, kAllMask, 0, 0, {}};
  m.aMediaTypes[1] = MediaTypeEntry{1, 1302, kAllMask & ~kTray2, 0, 0, {}};
  m.aMediaTypes[2] = MediaTypeEntry{2, 1301, kAllMask & ~kFinUp, 0, 0, {}};
  m.nMediaTypes = 3;
  c.aMediaList[0] = 0;
  c.aMediaList[1] = 1;
  c.aMediaList[2] = 2;
  c.nMedia = 3;
  c.MediatypeOrder = 0;
  // QualityType 3,2,1,0: -4 is 600 (flags 2), -3 600 (flags 1), -2 600, -1 300.
  c.aQualityType[0] = 3;
  c.aQualityType[1] = 2;
  c.aQualityType[2] = 1;
  c.aQualityType[3] = 0;
  for (int i = 0; i < 64; ++i) m.adwPaperMasks[i] = kAllMask;
  // kAllMask, 0x5F0F01FF, lacks kNoOutputList, so that bit is added: the result is 0x5F0F02FF.
  // This has to follow the loop, which sets every mask.
  m.adwPaperMasks[IDX_A6] = (kAllMask & ~kDuplex) | kNoOutputList;
  m.adwPaperMasks[IDX_B5] = kAllMask & ~kTray2;
  // Size limits: {max w, max l, dots, dots, min w, min l, dots, dots}.
  m.aSizeLimits[SIZE_LIMIT_DPI_CHANGE_PORTRAIT] = SizeLimitRecord{2970, 4318, 0, 0, 900, 1480, 0, 0};
  m.aSizeLimits[SIZE_LIMIT_FREE_SIZE_PORTRAIT] = SizeLimitRecord{2970, 4318, 0, 0, 900, 1480, 0, 0};
  m.aSizeLimits[SIZE_LIMIT_FINISHER_PORTRAIT] = SizeLimitRecord{2970, 12000, 0, 0, 1000, 1480, 0, 0};

  // User defaults: the built-in values of the model data, then computed ones.
  std::memcpy(m.defaults.szModelName, name, nameBytes);
  // Each entry is a byte offset into ModelUserDefaults, a width of 2 or 4 and a value, so the
  // table depends on that structure's layout. Offsets not listed stay zero from the memset, apart
  // from the name.
  const struct {
    int off, size;
    long long v;
  } ud[] = {
      {256, 4, 0},   {260, 4, 9},  {264, 2, 2100}, {266, 2, 2970}, {268, 2, 0},        {270, 2, 1},
      {272, 2, 259}, {274, 2, 0},  {276, 2, 1},    {278, 2, 1},    {280, 2, 0},        {282, 2, 0},
      {284, 2, 1},   {286, 2, 1},  {288, 2, 0},    {290, 2, 0},    {292, 4, 1},        {296, 2, 0},
      {298, 2, 1},   {300, 2, 1},  {302, 2, 0},    {304, 2, 0},    {306, 2, 0},        {308, 2, 0},
      {316, 4, 0},   {320, 4, 0},  {324, 4, 1},    {328, 4, 0},    {332, 4, 0},        {336, 4, -1},
      {340, 4, 0},   {344, 4, 0},  {348, 4, 0},    {352, 4, 1},    {356, 4, 0xC0C0C0}, {360, 4, 1},
      {364, 4, 100}, {368, 4, 2},  {372, 4, 2},    {376, 4, 1},    {380, 4, 1},        {384, 2, 100},
      {386, 2, 0},   {388, 2, 0},  {390, 2, 0},    {392, 2, 0},    {394, 2, 0},        {400, 2, 0},
      {402, 2, 1},   {404, 2, 0},  {406, 2, 0},    {408, 2, 0},    {410, 2, 0},        {412, 2, 0},
      {414, 2, 1},   {416, 2, 1},  {418, 2, 1},    {420, 2, -3},   {422, 2, 100},      {424, 2, 0},
      {426, 2, 0},   {428, 2, 0},  {430, 2, 1},    {432, 2, 0},    {434, 2, 0},        {436, 2, 0},
      {438, 2, 1},   {608, 2, 0},  {610, 2, 0},    {612, 2, 0},    {614, 2, 128},      {616, 2, 128},
      {618, 2, 0},   {2364, 2, 0}, {2366, 2, 1},   {2368, 2, 0},   {2370, 2, 0},       {2372, 2, 1},
      {2374, 2, 1},  {2376, 2, 0}, {2378, 2, 0},   {2380, 2, -3},  {2382, 2, 0},       {2384, 2, 1},
      {2400, 2, -3},
  };
  for (const auto& e : ud) {
    if (e.size == 2)
      Put16(&m.defaults, e.off, int(e.v));
    else
      Put32(&m.defaults, e.off, e.v);
  }
  return model;
}

void DevmodeTest::SetUp() {
  // Saving comes before InstallFixtureTables, which overwrites these papers and, of the sources,
  // row 8 alone.
  savedPapers_ = g_PaperTable;
  savedSource8_ = g_SourceTable[8];
  savedTable_ = g_pModelRecordTable;
  g_haveUserPapers = false;
  g_userPaperBlock.clear();
  InstallFixtureTables();
  model_ = MakeFixtureModel(kModelName);

  table_ = static_cast<ModelRecordTable*>(std::calloc(1, sizeof(ModelRecordTable)));
  table_->fCommonLoaded = 1;
  table_->nRecords = 1;
  // The table only borrows the model; model_ keeps ownership and must not be replaced while the
  // table is registered.
  table_->apRecords[0] = model_.get();
  g_pModelRecordTable = table_;
  UseVariant(DriverVariantInterface);
}

void DevmodeTest::TearDown() {
  SetDriverDataHost(nullptr);
  // The global pointer is restored before the table is freed, so it never points at released
  // memory.
  g_pModelRecordTable = savedTable_;
  std::free(table_);
  g_PaperTable = savedPapers_;
  g_SourceTable[8] = savedSource8_;
  g_haveUserPapers = false;
  g_userPaperBlock.clear();
}

void DevmodeTest::UseVariant(DriverVariant variant) {
  variant_ = variant;
  DriverDataHost host{};
  host.variant = variant;
  // In the other variant both callbacks stay null, so papers from SetUserPapers cannot be reached
  // through the host.
  if (variant == DriverVariantInterface) {
    host.services.LockUserPaperList = LockPapers;
    host.services.UnlockUserPaperList = UnlockPapers;
  }
  SetDriverDataHost(&host);
}

void DevmodeTest::SetUserPapers(const std::vector<UserPaperRecord>& papers) {
  UserPaperListHeader h{};
  // maxId starts at the first user id, so an empty list reports that id and no paper can lower it.
  h.maxId = USER_PAPER_FIRST_ID;
  for (const auto& p : papers)
    if (p.id > h.maxId) h.maxId = p.id;
  h.count = SHORT(papers.size());
  g_userPaperBlock.assign(sizeof h + papers.size() * sizeof(UserPaperRecord), 0);
  std::memcpy(g_userPaperBlock.data(), &h, sizeof h);
  if (!papers.empty())
    std::memcpy(g_userPaperBlock.data() + sizeof h, papers.data(), papers.size() * sizeof(UserPaperRecord));
  g_haveUserPapers = true;
}

DriverDevmode DevmodeTest::Default() {
  DriverDevmode dm;
  // The 0xCD fill makes bytes that BuildDefaultDevmode leaves unwritten visible, where zeros could
  // pass for real values. It is the same each time, so two defaults stay comparable.
  std::memset(&dm, 0xCD, sizeof dm);
  EXPECT_TRUE(BuildDefaultDevmode(&dm, cap(), reinterpret_cast<LPCWSTR>(kDeviceName),
                                  reinterpret_cast<LPCWSTR>(kModelName)));
  return dm;
}

DriverDevmode DevmodeTest::Merge(const DriverDevmode& in) {
  // The target starts as the model's default, so whatever the merge does not take from the input
  // keeps its default value.
  DriverDevmode out = Default();
  EXPECT_TRUE(MergeDevmode(&out, &in.dm));
  return out;
}

DriverDevmode DevmodeTest::Merge(const void* in, size_t cb) {
  DriverDevmode out = Default();
  EXPECT_TRUE(MergeDevmodeForModel(&out, in, cb, cap()));
  return out;
}

}  // namespace dmtest
