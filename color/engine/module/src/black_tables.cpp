// Black tables of a transform block: fetched from the colour table library,
// adjusted by a limit offset, copied into the block.
#include <cstring>
#include <new>

#include "ccm/ccm_tables.h"
#include "color_module/color_module.h"

namespace {

// Places in the colour table library's tables.
constexpr size_t kOtherBlackOffsets = 58020;  // int32[4][4]: row black table, column select
// Byte places inside the table returned by stGetBKTBL. Its first 512 bytes are the curve, 256
// words of two bytes, so the limits follow at 512 and the flags at 1024.
constexpr size_t kBlackLimits = 512;          // uint16[256]
constexpr size_t kBlackFlags = 1024;          // uint32

typedef void* (*GetInstFn)(void);
typedef void (*DelInstFn)(void*);
typedef const uint8_t* (*GetOtherFn)(void*);
typedef const uint8_t* (*GetBlackFn)(void*, int32_t);

// Lives only from GetInstance to the delete at the end of SetupBlackTables, so each transform
// build loads the library afresh.
CMS_MakeBlackTable* g_maker = nullptr;

// A null module gives a null function, so MakeBlackTable handles a missing library and a missing
// export with one test.
template <typename Fn>
Fn Bind(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Fn>(GetProcAddress(module, name)) : nullptr;
}

void DefaultSet(BlackTableSet& s) {
  for (int c = 0; c < 4; ++c)
    for (int j = 0; j < 256; ++j) s.maps[c][j] = uint8_t(j);
  // Zero up to 89, then multiples of 257 through 257 at 90, 91 * 257 at 200
  // and 170 * 257 at 255.
  for (int j = 0; j < 256; ++j) {
    // Both ramps add half the divisor before dividing, which rounds to nearest. Index 199 gives 1
    // + (109 * 90 + 55) / 110 = 90 and index 200 gives 91, so the ramps join without a step.
    int k = 0;
    if (j >= 200)
      k = 91 + ((j - 200) * 79 + 27) / 55;
    else if (j >= 90)
      k = 1 + ((j - 90) * 90 + 55) / 110;
    s.curve[j] = uint16_t(k * 257);
    s.limits[j] = 638;
  }
  s.flags = 0;
}

}  // namespace

CMS_MakeBlackTable* CMS_MakeBlackTable::GetInstance() {
  if (g_maker == nullptr) g_maker = new (std::nothrow) CMS_MakeBlackTable();
  return g_maker;
}

CMS_MakeBlackTable::CMS_MakeBlackTable() {
  const char* path = CcmTableLibraryPath();
  // An empty path leaves the module null. The maker still exists, and its tables then fail to
  // fill, which leads to the default set.
  if (path[0] != '\0') colorDataModule = LoadLibraryA(path);
}

CMS_MakeBlackTable::~CMS_MakeBlackTable() {
  if (colorDataModule != nullptr) FreeLibrary(colorDataModule);
  // Without this the next GetInstance would hand out the deleted object.
  if (g_maker == this) g_maker = nullptr;
}

// Fills curve, limits and flags but not the maps. Every failure returns before the first write to
// the set, and each instance obtained is given back through delinst.
int MakeBlackTable(CMS_MakeBlackTable* maker, BlackTableSet* set) {
  if (maker == nullptr || set == nullptr) return 1;
  const GetInstFn getinst = Bind<GetInstFn>(maker->colorDataModule, "getinst");
  const DelInstFn delinst = Bind<DelInstFn>(maker->colorDataModule, "delinst");
  const GetOtherFn getOther = Bind<GetOtherFn>(maker->colorDataModule, "stGetOTHERTBL");
  const GetBlackFn getBlack = Bind<GetBlackFn>(maker->colorDataModule, "stGetBKTBL");
  if (!getinst || !delinst || !getOther || !getBlack) return 1;
  void* inst = getinst();
  if (inst == nullptr) return 1;
  // Row 0 or 1 for ink mode 3 and row 2 or 3 for any other mode, the odd one when lutFlag is set:
  // ink mode 4 with lutFlag 1 gives 3.
  const int32_t index = (maker->inkMode == 3 ? 0 : 2) + (maker->lutFlag != 0 ? 1 : 0);
  const uint8_t* table = getBlack(inst, index);
  const uint8_t* other = getOther(inst);
  if (table == nullptr || other == nullptr) {
    delinst(inst);
    return 1;
  }
  const int32_t select = maker->blackSelect >= 1 && maker->blackSelect <= 3 ? maker->blackSelect : 0;
  int32_t offset = 0;
  // Row 3, column 2 is read at 58020 + 4 * (12 + 2) = 58076. Copying the bytes avoids relying on
  // their alignment.
  std::memcpy(&offset, other + kOtherBlackOffsets + 4 * (4 * size_t(index) + size_t(select)), 4);
  std::memcpy(set->curve, table, 512);
  for (int i = 0; i < 256; ++i) {
    uint16_t limit = 0;
    std::memcpy(&limit, table + kBlackLimits + 2 * i, 2);
    // A zero or negative offset shifts the table's limit, while a positive one replaces it. Limit
    // 700 with offset -50 gives 650; offset 300 gives 300, which the next line raises to 510.
    int32_t v = offset <= 0 ? int32_t(limit) + offset : offset;
    v = v < 510 ? 510 : v > 1020 ? 1020 : v;
    set->limits[i] = uint16_t(v);
  }
  std::memcpy(&set->flags, table + kBlackFlags, 4);
  // The table pointers came from this instance, so it is released only after the last copy.
  delinst(inst);
  return 0;
}

CMS_MkkProf::~CMS_MkkProf() {
  delete[] buffer;
}

void CMS_MkkProf::clear() {
  delete[] buffer;
  buffer = nullptr;
  set = BlackTableSet{{nullptr, nullptr, nullptr, nullptr}, nullptr, nullptr, 0};
  id = 0;
}

// One 2048-byte buffer holds four 256-byte maps, then curve and limits of 512 bytes each. A
// failure clears everything, so id stays 0 and copyTo falls back to the default set.
int CMS_MkkProf::fill(CMS_MakeBlackTable* maker, const void* toneUnit, const void* const tablesA[4],
                      const void* const tablesB[4]) {
  if (buffer == nullptr) {
    buffer = new (std::nothrow) uint8_t[2048];
    if (buffer == nullptr) {
      clear();
      return 1;
    }
  }
  for (int c = 0; c < 4; ++c) set.maps[c] = buffer + 256 * c;
  set.curve = reinterpret_cast<uint16_t*>(buffer + 1024);
  set.limits = reinterpret_cast<uint16_t*>(buffer + 1536);
  if (MakeBlackTable(maker, &set) != 0) {
    clear();
    return 1;
  }
  // Tone curves are not passed by this module's exports: identity maps.
  const uint8_t* tone = static_cast<const uint8_t*>(toneUnit);
  for (int c = 0; c < 4; ++c) {
    uint8_t base[256], first[256], second[256];
    for (int j = 0; j < 256; ++j) base[j] = tone ? tone[256 * c + j] : uint8_t(j);
    // A null table or a zero presence word selects the fallback.
    auto optional = [](const void* const* tables, int c, const uint8_t* fallback, uint8_t* out) {
      uint32_t present = 0;
      if (tables && tables[c]) std::memcpy(&present, tables[c], 4);
      const uint8_t* from = present ? static_cast<const uint8_t*>(tables[c]) + 4 : fallback;
      std::memcpy(out, from, 256);
    };
    uint8_t identity[256];
    for (int j = 0; j < 256; ++j) identity[j] = uint8_t(j);
    optional(tablesA, c, base, first);
    optional(tablesB, c, identity, second);
    // The B table is applied first and its result indexes the A table, so the order matters.
    for (int j = 0; j < 256; ++j) set.maps[c][j] = first[second[j]];
  }
  id = CMS_CounterASICTable::nextId();
  return 0;
}

// Returns -1 when the block lacks an array, 1 when the default set was written and 0 when filled
// tables were copied.
int CMS_MkkProf::copyTo(TransformBlock* block) {
  if (block == nullptr || block->blackCurve == nullptr || block->blackLimits == nullptr) return -1;
  for (int c = 0; c < 4; ++c)
    if (block->channelMap[c] == nullptr) return -1;
  BlackTableSet target{
      {block->channelMap[0], block->channelMap[1], block->channelMap[2], block->channelMap[3]},
      block->blackCurve,
      block->blackLimits,
      0};
  if (id == 0 || buffer == nullptr) {
    DefaultSet(target);
    block->blackFlags = 0;
    return 1;
  }
  for (int c = 0; c < 4; ++c) std::memcpy(target.maps[c], set.maps[c], 256);
  std::memcpy(target.curve, set.curve, 512);
  std::memcpy(target.limits, set.limits, 512);
  block->blackFlags = set.flags;
  return 0;
}

void SetupBlackTables(TransformBlock* block, int32_t inkMode, int32_t lutFlag, int32_t blackSelect,
                      int32_t keepBlackBit) {
  if (block == nullptr) return;
  CMS_MakeBlackTable* maker = CMS_MakeBlackTable::GetInstance();
  CMS_MkkProf* prof = new (std::nothrow) CMS_MkkProf();
  if (maker != nullptr) {
    maker->inkMode = inkMode;
    maker->lutFlag = lutFlag;
    maker->blackSelect = blackSelect;
  }
  // The result can be ignored because copyTo recognises an unfilled object by its zero id.
  if (prof != nullptr && maker != nullptr) prof->fill(maker, nullptr, nullptr, nullptr);
  int copied = 0;
  if (prof != nullptr) {
    copied = prof->copyTo(block);
  } else {
    CMS_MkkProf empty;  // writes the default set
    copied = empty.copyTo(block);
  }
  delete maker;
  delete prof;
  // The default set follows the ink mode: without the library a three-ink
  // request still gets three channels.
  if (copied == 1 && inkMode == 3) block->blackFlags = 2;
  // Bit 2 of the flags decides the channel count, so this must follow both the copy and the ink
  // mode default.
  block->outputChannels = (block->blackFlags & 2) != 0 ? 3 : 4;
  if (block->outputChannels == 3 && keepBlackBit == 0) block->blackFlags &= ~4u;
}
