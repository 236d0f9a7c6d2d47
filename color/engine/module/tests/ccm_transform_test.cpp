// The CCM transform on the colour table library as built: block shape,
// black tables, white and black references, and the cache file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "ccm/ccm_tables.h"
#include "module_fixture.h"
#include "platform/internal/loader_hooks.h"

using namespace cmsc_test;

namespace {

// Tests the CCM transform from the finished memory block to its cache file. The fixture points the
// engine at the table library, and Keep collects handles so that TearDown frees them after the
// test's last use of a block. The first tests build blocks directly and check their layout, black
// tables and stored references. CcmCache extends the fixture with a cache path and fixed
// parameters, then edits the file on the host between calls to tell a hit from a rebuild.
class CcmTransform : public plat_testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatLoaderResetHooks();
    InstallModules(root_, true);
    CcmSetTableOverride(nullptr);
    CcmSetTableLibraryPath("C:\\drv\\VRDXCMDT.DLL");
  }
  void TearDown() override {
    for (HGLOBAL h : handles_) GlobalFree(h);
    CcmSetTableLibraryPath("");
    PlatLoaderResetHooks();
  }
  // Records the handle for TearDown and returns the locked address. A failed build stays null, so
  // the caller can assert on it.
  TransformBlock* Keep(HGLOBAL h) {
    if (h == nullptr) return nullptr;
    handles_.push_back(h);
    return static_cast<TransformBlock*>(GlobalLock(h));
  }
  // A file that cannot be opened reads as an empty vector, which the size checks in the tests then
  // catch.
  std::vector<uint8_t> ReadHost(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
  }
  void WriteHost(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::vector<HGLOBAL> handles_;
};

TEST_F(CcmTransform, TwoStageBlockShapeForBothInkModes) {
  for (int ink : {3, 4}) {
    for (int refs : {0, 1}) {
      const CCMTransformParams p = Request(ink);
      TransformBlock* b = Keep(BuildCCMTransform(&p, nullptr, 3, refs));
      ASSERT_NE(b, nullptr) << ink;
      // References add 120 bytes: 60 for each of the two stages.
      EXPECT_EQ(b->totalSize, refs ? 140980u : 140860u);
      EXPECT_EQ(b->lutValid, 1);
      ASSERT_EQ(b->stageCount, 2u);
      const TransformStage& s0 = b->stages[0];
      const TransformStage& s1 = b->stages[1];
      // 17 * 17 * 17 = 4913 nodes with four 2-byte slots each, though three channels are in use.
      // The last stage has the same shape with 1-byte slots, giving 19652.
      EXPECT_EQ(s0.lutBytes, 39304);
      EXPECT_EQ(s0.sampleSize, 2);
      EXPECT_EQ(s0.inputChannels, 3u);
      EXPECT_EQ(s0.outputChannels, 3u);
      EXPECT_EQ(s0.gridPoints, 17);
      EXPECT_EQ(s0.inputSpace, 0x52474220u);   // 'RGB '
      EXPECT_EQ(s0.outputSpace, 0x4C616220u);  // 'Lab '
      EXPECT_EQ(s1.lutBytes, 19652);
      EXPECT_EQ(s1.sampleSize, 1);
      EXPECT_EQ(s1.gridPoints, 17);
      EXPECT_EQ(s1.inputSpace, 0x4C616220u);
      EXPECT_EQ(s1.outputChannels, ink == 3 ? 3u : 4u);
      EXPECT_EQ(s1.outputSpace, ink == 3 ? 0x434D5920u : 0x434D594Bu);
      // Five reference pairs of 12 bytes each, or none at all.
      EXPECT_EQ(s0.paramBytes, refs ? 60 : 0);
      EXPECT_EQ(b->evaluateWhiteBlack, uint32_t(refs));
      EXPECT_EQ(b->outputChannels, ink == 3 ? 3 : 4);
      EXPECT_EQ(ValidateTransformBlock(b, b->totalSize), BlockCheck::kOk);
    }
  }
}

TEST_F(CcmTransform, DisplayStagePassesRgbThroughAsSixteenBitValues) {
  const CCMTransformParams p = Request(4);
  TransformBlock* b = Keep(BuildCCMTransform(&p, nullptr, 0, 0));
  ASSERT_NE(b, nullptr);
  const uint16_t* t = reinterpret_cast<const uint16_t*>(b->stages[0].lutData);
  // The white node (16,16,16) and the black node (0,0,0).
  const size_t white = size_t(16 * 289 + 16 * 17 + 16) * 4;
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(t[white + c], 65535, 2) << c;
    EXPECT_LE(t[c], 2) << c;
  }
}

TEST_F(CcmTransform, ReferencesMatchARelocatedCopyEvaluatedAgain) {
  for (int ink : {3, 4}) {
    const CCMTransformParams p = Request(ink, 1);
    TransformBlock* b = Keep(BuildCCMTransform(&p, nullptr, 3, 1));
    ASSERT_NE(b, nullptr);
    // 64-bit elements give the copy 8-byte alignment, and the size is rounded up to whole
    // elements.
    std::vector<uint64_t> copyBytes((b->totalSize + 7) / 8);
    ASSERT_TRUE(CopyTransformBlock(b, copyBytes.data(), b->totalSize));
    const TransformBlock* copy = reinterpret_cast<const TransformBlock*>(copyBytes.data());
    // Two pixels of four bytes: white, then black.
    const uint8_t in[8] = {255, 255, 255, 0, 0, 0, 0, 0};
    uint8_t out[8];
    ASSERT_TRUE(EvaluateBlock(copy, in, out, 2));
    // Last stage references: five pairs of (8 bytes in, 4 bytes out).
    const uint8_t* refs = b->stages[1].paramBlock;
    ASSERT_NE(refs, nullptr);
    // Pair 0 holds white; its output follows 8 bytes of input. Pairs 1 to 4 all hold black, at
    // steps of 12 bytes.
    EXPECT_EQ(std::memcmp(refs + 8, out, 4), 0);
    for (int k = 1; k < 5; ++k) EXPECT_EQ(std::memcmp(refs + 12 * k + 8, out + 4, 4), 0) << k;
    // First stage: white in is (255, 255, 255, 0), black in is zero.
    const uint8_t* first = b->stages[0].paramBlock;
    EXPECT_EQ(std::memcmp(first, in, 4), 0);
    EXPECT_EQ(std::memcmp(first + 12, in + 4, 4), 0);
    // What the first stage gives is what the last stage took.
    EXPECT_EQ(std::memcmp(first + 4, refs, 8), 0);
    // Paper white prints nothing.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(out[c], 0) << ink;
  }
}

// Black tables with the library: index, flags, channels, limits.
TEST_F(CcmTransform, BlackTablesFollowInkModeFlagAndSelect) {
  const struct {
    int32_t ink, flag, select, keep;
    // Expected blackFlags. Three-ink cases start from 2; keep adds 4, giving 6, and flag adds 1,
    // giving 3. The four-ink cases stay at 0 even with flag 1.
    uint32_t flags;
    int channels;
  } cases[] = {
      {3, 0, 0, 0, 2, 3}, {3, 0, 0, 1, 6, 3}, {3, 1, 0, 0, 3, 3},
      {4, 0, 0, 0, 0, 4}, {4, 1, 3, 0, 0, 4}, {4, 0, 7, 0, 0, 4},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes(81776 + 8);
    OwnedBlock b = MakeBlock({0}, {});
    SetupBlackTables(b.block, c.ink, c.flag, c.select, c.keep);
    EXPECT_EQ(b.block->blackFlags, c.flags) << c.ink << c.flag << c.keep;
    EXPECT_EQ(b.block->outputChannels, c.channels);
    for (int i = 0; i < 256; ++i) {
      ASSERT_GE(b.block->blackLimits[i], 510);
      ASSERT_LE(b.block->blackLimits[i], 1020);
      ASSERT_EQ(b.block->channelMap[2][i], i);
    }
  }
  OwnedBlock b = MakeBlock({0}, {});
  SetupBlackTables(b.block, 4, 0, 3, 0);  // table 2, column 3
  for (int i = 0; i < 256; ++i) ASSERT_EQ(b.block->blackLimits[i], 638) << i;
}

TEST_F(CcmTransform, WithoutTheLibraryBlackTablesTakeTheDefaultSet) {
  // Replaces the path from SetUp, so the table library cannot be loaded in this test.
  CcmSetTableLibraryPath("C:\\drv\\MISSING.DLL");
  for (int ink : {3, 4}) {
    OwnedBlock b = MakeBlock({0}, {});
    SetupBlackTables(b.block, ink, 0, 0, 1);
    for (int i = 0; i < 256; ++i) {
      ASSERT_EQ(b.block->channelMap[0][i], i);
      ASSERT_EQ(b.block->blackLimits[i], 638);
    }
    EXPECT_EQ(b.block->blackCurve[89], 0);
    // Curve entries are 8-bit values widened by 257: 257 is 1, 23387 is 91 and 43690 is 170. The
    // curve is still 0 at level 89 and leaves it at 90.
    EXPECT_EQ(b.block->blackCurve[90], 257);
    EXPECT_EQ(b.block->blackCurve[200], 23387);
    EXPECT_EQ(b.block->blackCurve[255], 43690);
    for (int i = 91; i < 256; ++i) ASSERT_EQ(b.block->blackCurve[i] % 257, 0);
    // A three-ink request keeps three channels.
    EXPECT_EQ(b.block->outputChannels, ink == 3 ? 3 : 4);
    // keep is 1 here, yet the three-ink flags stay at 2; with the library the same request gives
    // 6.
    EXPECT_EQ(b.block->blackFlags, ink == 3 ? 2u : 0u);
  }
  // And the CCM build itself fails without its tables.
  const CCMTransformParams p = Request(4);
  EXPECT_EQ(BuildCCMTransform(&p, nullptr, 0, 1), nullptr);
}

// Switching the conversion off overrides the four-ink request: the block has three channels, no
// valid table and just its fixed 81776 bytes. The caller's lightness is still carried into it.
TEST_F(CcmTransform, DisabledConversionGivesTheEmptyThreeInkBlock) {
  CCMTransformParams p = Request(4);
  p.ccmEnabled = 0;
  const ColorAdjustment adjust = {20, 0, 0, 0};
  TransformBlock* b = Keep(BuildCCMTransform(&p, &adjust, 0, 1));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->totalSize, 81776u);
  EXPECT_EQ(b->lutValid, 0);
  EXPECT_EQ(b->blackFlags, 2u);
  EXPECT_EQ(b->outputChannels, 3);
  EXPECT_EQ(b->lightness, 20);
}

// The order of the pair matters: 600x1200 gives 0 but 1200x600 gives 3. Index 1 serves 600x600 and
// also pairs such as 0x0 and 300x600.
TEST(ResolutionIndex, PairsGiveTheirTableIndex) {
  const struct {
    uint32_t x, y;
    int index;
  } cases[] = {{300, 300, 2},  {600, 2400, 2}, {1200, 2400, 2}, {600, 1200, 0}, {1200, 1200, 0},
               {1200, 600, 3}, {600, 600, 1},  {2400, 600, 1},  {0, 0, 1},      {300, 600, 1}};
  for (const auto& c : cases) EXPECT_EQ(GetResolutionIndex(c.x, c.y), c.index) << c.x << "x" << c.y;
}

// Cache file ---------------------------------------------------------------------------------

class CcmCache : public CcmTransform {
 protected:
  static constexpr char kPath[] = "C:\\cache\\t1.bin";
  void SetUp() override {
    CcmTransform::SetUp();
    host_ = root_.Host(u"C:\\cache\\t1.bin");
    // The directory has to exist before a file can be created in it; the file itself is left
    // absent so that the first call is a miss.
    std::filesystem::create_directories(std::filesystem::path(host_).parent_path());
    params_ = Request(4, 1);
    params_.ccmParam[100] = 3;  // a non-zero correction record byte
  }
  // Runs one cached request and checks that the caller's parameters come back unchanged byte for
  // byte. The handle is kept for TearDown, so tests may ignore it.
  HGLOBAL Call(int refs = 1, const ColorAdjustment* adjust = nullptr) {
    const CCMTransformParams before = params_;
    HGLOBAL h = CreateCCMTransformCached(&params_, adjust, 3, refs, kPath);
    EXPECT_EQ(std::memcmp(&before, &params_, sizeof before), 0);
    if (h) handles_.push_back(h);
    return h;
  }
  std::string host_;
  CCMTransformParams params_;
};

// The file is a 312-byte key followed by the block: 272 bytes of parameters, 16 of adjustment, 20
// of version text and the reference flag at 308. A block with references makes 140980 + 312 bytes
// in all.
TEST_F(CcmCache, WritesTheFileInItsFormat) {
  const ColorAdjustment adjust = {5, -5, 0, 0};
  HGLOBAL h = Call(1, &adjust);
  ASSERT_NE(h, nullptr);
  const std::vector<uint8_t> file = ReadHost(host_);
  ASSERT_EQ(file.size(), 140980u + 312);
  EXPECT_EQ(std::memcmp(file.data(), &params_, 272), 0);
  EXPECT_EQ(std::memcmp(file.data() + 272, &adjust, 16), 0);
  // The text has 15 characters and the rest of the array is zero, so the comparison covers the
  // padding too.
  const char version[20] = "2.0.5.X_0_x64.0";
  EXPECT_EQ(std::memcmp(file.data() + 288, version, 20), 0);
  EXPECT_EQ(file[308], 1);
  // The block begins with its total size, lowest byte first. The cast keeps the top byte's shift
  // out of signed arithmetic.
  const uint32_t total = file[312] | file[313] << 8 | file[314] << 16 | uint32_t(file[315]) << 24;
  EXPECT_EQ(total, 140980u);
}

TEST_F(CcmCache, RepeatedRequestHitsWithoutRewriting) {
  ASSERT_NE(Call(), nullptr);
  std::vector<uint8_t> file = ReadHost(host_);
  // Mark the stored block where a rebuild would not: its contrast table.
  file[312 + 280 + 10] ^= 0xFF;
  // And plant handles in its consumer area.
  std::memset(file.data() + 312 + 2720, 0x77, 16);
  WriteHost(host_, file);
  TransformBlock* b = static_cast<TransformBlock*>(GlobalLock(Call()));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->contrastTable[10], uint8_t(10 ^ 0xFF));
  // The planted bytes must not survive loading: the consumer area comes back cleared.
  for (uint8_t v : b->consumerArea) ASSERT_EQ(v, 0);
  // An address is valid just for the memory it was made for, so a loaded block needs its stage
  // pointer set to its own new location.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(b->stages), reinterpret_cast<uint8_t*>(b) + 4848);
  EXPECT_EQ(ReadHost(host_), file);
  GlobalUnlock(GlobalHandle(b));
}

// Each case damages one thing in a file that would otherwise hit: the key, the length or the
// block's structure. The call must still return a complete block, built anew, and replace the
// file.
TEST_F(CcmCache, AnyChangedKeyOrBrokenBlockMissesAndRewrites) {
  ASSERT_NE(Call(), nullptr);
  const std::vector<uint8_t> good = ReadHost(host_);
  ASSERT_EQ(good.size(), 140980u + 312);
  const struct {
    const char* name;
    // Offsets below 312 are in the key. Beyond it, 2752 is the stage count within the block and
    // 4848 the first stage record, whose fields follow at +28, +40, +112 and +128.
    void (*spoil)(std::vector<uint8_t>&);
  } cases[] = {
      {"parameter byte", [](std::vector<uint8_t>& f) { f[24 + 100] ^= 1; }},
      {"adjustment", [](std::vector<uint8_t>& f) { f[272] = 1; }},
      {"version", [](std::vector<uint8_t>& f) { f[290] = '9'; }},
      {"version without its NUL", [](std::vector<uint8_t>& f) { std::memset(&f[288 + 15], 'x', 5); }},
      {"flag", [](std::vector<uint8_t>& f) { f[308] = 0; }},
      {"one byte longer", [](std::vector<uint8_t>& f) { f.push_back(0); }},
      {"truncated", [](std::vector<uint8_t>& f) { f.pop_back(); }},
      {"header only", [](std::vector<uint8_t>& f) { f.resize(200); }},
      {"stage count 0", [](std::vector<uint8_t>& f) { f[312 + 2752] = 0; }},
      {"stage count 3", [](std::vector<uint8_t>& f) { f[312 + 2752] = 3; }},
      {"lut bytes", [](std::vector<uint8_t>& f) { f[312 + 4848 + 128] ^= 4; }},
      {"grid points", [](std::vector<uint8_t>& f) { f[312 + 4848 + 28] = 9; }},
      {"corner offset", [](std::vector<uint8_t>& f) { f[312 + 4848 + 40 + 3] = 0x40; }},
      {"reference bytes", [](std::vector<uint8_t>& f) { f[312 + 4848 + 112] = 80; }},
  };
  for (const auto& c : cases) {
    // Starts from the intact file each time, so no damage carries over from the case before.
    std::vector<uint8_t> file = good;
    c.spoil(file);
    WriteHost(host_, file);
    HGLOBAL h = Call();
    ASSERT_NE(h, nullptr) << c.name;
    const TransformBlock* b = static_cast<const TransformBlock*>(GlobalLock(h));
    EXPECT_EQ(b->totalSize, 140980u) << c.name;
    EXPECT_EQ(ValidateTransformBlock(b, b->totalSize), BlockCheck::kOk) << c.name;
    GlobalUnlock(h);
    const std::vector<uint8_t> rewritten = ReadHost(host_);
    ASSERT_EQ(rewritten.size(), good.size()) << c.name;
    // Compares the key alone; the block is covered by the size check and by validating what the
    // call returned.
    EXPECT_EQ(std::memcmp(rewritten.data(), good.data(), 312), 0) << c.name;
  }
}

// A null adjustment is keyed as 16 zero bytes, so an explicit all-zero one finds the same entry.
// The altered contrast byte, 1 turned into 254, shows that the second call used the file.
TEST_F(CcmCache, NoAdjustmentAndZeroAdjustmentShareAnEntry) {
  ASSERT_NE(Call(1, nullptr), nullptr);
  std::vector<uint8_t> file = ReadHost(host_);
  file[312 + 280 + 1] ^= 0xFF;  // mark it
  WriteHost(host_, file);
  const ColorAdjustment zero = {0, 0, 0, 0};
  const TransformBlock* b = static_cast<const TransformBlock*>(GlobalLock(Call(1, &zero)));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->contrastTable[1], uint8_t(1 ^ 0xFF));
  GlobalUnlock(GlobalHandle(b));
}

// The reference flag is part of the key, since it changes the block itself: the file grows by 120
// bytes when the second call replaces it.
TEST_F(CcmCache, ChangedFlagMissesAndRewrites) {
  ASSERT_NE(Call(0), nullptr);
  EXPECT_EQ(ReadHost(host_).size(), 140860u + 312);
  ASSERT_NE(Call(1), nullptr);
  const std::vector<uint8_t> file = ReadHost(host_);
  EXPECT_EQ(file.size(), 140980u + 312);
  EXPECT_EQ(file[308], 1);
}

// Three ways to leave the disk untouched: a null path, a build that fails for lack of tables, and
// null parameters. The file's absence is checked after each of the first two.
TEST_F(CcmCache, NoPathBuildsWithoutTouchingFilesAndFailedBuildWritesNothing) {
  HGLOBAL h = CreateCCMTransformCached(&params_, nullptr, 3, 1, nullptr);
  ASSERT_NE(h, nullptr);
  handles_.push_back(h);
  EXPECT_FALSE(std::filesystem::exists(host_));
  CcmSetTableLibraryPath("C:\\drv\\MISSING.DLL");
  EXPECT_EQ(CreateCCMTransformCached(&params_, nullptr, 3, 1, kPath), nullptr);
  EXPECT_FALSE(std::filesystem::exists(host_));
  EXPECT_EQ(CreateCCMTransformCached(nullptr, nullptr, 3, 1, kPath), nullptr);
}

}  // namespace
