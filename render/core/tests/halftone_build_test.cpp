// Owned copies of screen sets: turned index maps, threshold remap through
// the tone table, level-table rows re-picked for two bits, phases, and the
// four sets of a device.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/internal/kernel_hooks.h"
#include "render_core/driver_entry.h"
#include "render_core/driver_pdev.h"
#include "render_core/escape.h"
#include "render_core/halftone.h"

namespace {

// A 3 x 2 screen holding 1..6 row by row, in plane `plane` of a set.
struct SmallSet {
  BYTE matrix[6] = {1, 2, 3, 4, 5, 6};
  HalftoneSet set{};
  explicit SmallSet(int plane) {
    set.dwKind = 1;
    set.screen[plane] = {3, 2, 0, 0, 3, 0, matrix, nullptr, 0, 0};
  }
};

struct TurnCase {
  const char* name;
  DWORD turn, cxPlane, cPageLines;
  DWORD cx, cy;
  BYTE expected[6];
};

// Source rows {1 2 3}, {4 5 6}; b = plane width mod 3, c = page lines mod 2.
const TurnCase kTurns[] = {
    {"UprightIsACopy", 0, 4, 3, 3, 2, {1, 2, 3, 4, 5, 6}},
    // Row y' takes column (b - y') mod 3 down the source rows: b = 1.
    {"QuarterTurn", 1, 4, 3, 2, 3, {2, 5, 1, 4, 3, 6}},
    {"QuarterTurnPlaneWidthZero", 1, 0, 0, 2, 3, {1, 4, 3, 6, 2, 5}},
    // Row y' = source row (-c - y' + 1) mod 2 read from column (1 - b - x').
    {"HalfTurn", 2, 4, 3, 3, 2, {2, 1, 3, 5, 4, 6}},
    {"HalfTurnWholeLines", 2, 4, 4, 3, 2, {5, 4, 6, 2, 1, 3}},
    {"HalfTurnWholeScreensReadsBackwards", 2, 6, 4, 3, 2, {6, 5, 4, 3, 2, 1}},
    // Row y' = source column (1 - b - y') mod 3, column x' = source row (1 - c - x') mod 2.
    {"ThreeQuarterTurn", 3, 4, 4, 2, 3, {5, 2, 4, 1, 6, 3}},
    {"ThreeQuarterTurnOddLines", 3, 4, 3, 2, 3, {2, 5, 1, 4, 3, 6}},
};

class TurnTest : public ::testing::TestWithParam<TurnCase> {};

TEST_P(TurnTest, IndexMapOfTheTurnedScreen) {
  const TurnCase& c = GetParam();
  for (int plane : {0, 3}) {
    SmallSet src(plane);
    HalftoneSet dst{};
    ASSERT_TRUE(BuildHalftoneMatrices(&dst, &src.set, nullptr, c.turn, c.cxPlane, c.cPageLines));
    const HalftoneScreen& s = dst.screen[plane];
    EXPECT_EQ(s.cx, c.cx);
    EXPECT_EQ(s.cy, c.cy);
    EXPECT_EQ(s.cbStride, c.cx);
    ASSERT_NE(s.pMatrix, nullptr);
    EXPECT_NE(s.pMatrix, src.matrix);
    EXPECT_EQ(std::vector<BYTE>(s.pMatrix, s.pMatrix + 6), std::vector<BYTE>(c.expected, c.expected + 6));
    for (int p = 0; p < 4; ++p)
      if (p != plane) {
        EXPECT_EQ(dst.screen[p].pMatrix, nullptr);
      }
    FreeHalftoneMatrices(&dst);
    EXPECT_EQ(s.pMatrix, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Turns, TurnTest, ::testing::ValuesIn(kTurns),
                         [](const auto& info) { return std::string(info.param.name); });

// The tone remap of one-bit thresholds: a fixture with a 5-wide screen in
// each plane, thresholds {0, 1, 5, 128, 255}, and one curve per plane.
class ToneRemapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    src_.dwKind = 1;
    for (int p = 0; p < 4; ++p) src_.screen[p] = {5, 1, 0, 0, 5, 0, matrix_, nullptr, 0, 0};
  }
  void TearDown() override { FreeHalftoneMatrices(&dst_); }
  std::vector<BYTE> Plane(int p) const {
    return std::vector<BYTE>(dst_.screen[p].pMatrix, dst_.screen[p].pMatrix + 5);
  }
  BYTE matrix_[5] = {0, 1, 5, 128, 255};
  HalftoneSet src_{}, dst_{};
  BYTE tone_[1024] = {};
};

TEST_F(ToneRemapTest, CurvesGoToThePlanesInOrder) {
  for (int v = 0; v < 256; ++v) {
    tone_[v] = BYTE(v);                                      // cyan: identity
    tone_[256 + v] = BYTE(v < 128 ? 2 * v : 255);            // magenta: twice as steep
    tone_[512 + v] = 0;                                      // yellow: never reaches 1
    tone_[768 + v] = BYTE(v < 100 ? 0 : v < 200 ? 5 : 255);  // black: two steps
  }
  ASSERT_TRUE(BuildHalftoneMatrices(&dst_, &src_, tone_, 0, 0, 0));
  // Identity: t - 1, and 0 for t 0.
  EXPECT_EQ(Plane(0), (std::vector<BYTE>{0, 0, 4, 127, 254}));
  // First k with 2k >= t: 0, 1, 3, 64, 128; minus one, 0 kept.
  EXPECT_EQ(Plane(1), (std::vector<BYTE>{0, 0, 2, 63, 127}));
  // Unreachable thresholds become 255; curve[0] = 0 still reaches t 0.
  EXPECT_EQ(Plane(2), (std::vector<BYTE>{0, 255, 255, 255, 255}));
  // 1 and 5 are first reached at 100, 128 and 255 at 200.
  EXPECT_EQ(Plane(3), (std::vector<BYTE>{0, 99, 99, 199, 199}));
}

TEST_F(ToneRemapTest, WithoutACurveTheShiftOnlyFormGivesTMinusOne) {
  ASSERT_TRUE(BuildHalftoneMatrices(&dst_, &src_, HT_TONE_SHIFT_ONLY, 0, 0, 0));
  for (int p = 0; p < 4; ++p) EXPECT_EQ(Plane(p), (std::vector<BYTE>{0, 0, 4, 127, 254}));
}

TEST_F(ToneRemapTest, NoTableLeavesThresholdsAsCopied) {
  ASSERT_TRUE(BuildHalftoneMatrices(&dst_, &src_, nullptr, 2, 0, 0));
  // Half turned 5 x 1 with b = c = 0: read backwards.
  EXPECT_EQ(Plane(1), (std::vector<BYTE>{255, 128, 5, 1, 0}));
}

TEST_F(ToneRemapTest, RefusesABadTurnCodeAndLeavesNothing) {
  EXPECT_FALSE(BuildHalftoneMatrices(&dst_, &src_, nullptr, 4, 0, 0));
  for (const HalftoneScreen& s : dst_.screen) EXPECT_EQ(s.pMatrix, nullptr);
}

TEST_F(ToneRemapTest, AllocationFailureLeavesAnEmptySetAndNoLeak) {
  plat::ResetMemoryHooks();
  const size_t before = plat::LiveMemoryBlocks();
  for (int n = 1; n <= 4; ++n) {
    plat::FailNthAllocation(n);
    EXPECT_FALSE(BuildHalftoneMatrices(&dst_, &src_, tone_, 1, 7, 9)) << n;
    plat::ResetMemoryHooks();
    for (const HalftoneScreen& s : dst_.screen) EXPECT_EQ(s.pMatrix, nullptr);
    EXPECT_EQ(plat::LiveMemoryBlocks(), before);
  }
}

// Two bits: a 2 x 1 screen of cells {1, 0} with n 2 and a level table whose
// row v is {v & 3, (v >> 2) & 3}, in cyan and black.
class TwoBitCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int v = 0; v < 256; ++v) {
      levels_[2 * v] = BYTE(v & 3);
      levels_[2 * v + 1] = BYTE((v >> 2) & 3);
    }
    src_.dwKind = 1;
    src_.screen[0] = {2, 1, 0, 0, 2, 0, cells_, levels_, 8, 2};
    src_.screen[3] = src_.screen[0];
  }
  void TearDown() override { FreeHalftoneMatrices(&dst_); }
  BYTE cells_[2] = {1, 0};
  BYTE levels_[512];
  HalftoneSet src_{}, dst_{};
  DriverPdev pdev_{};
};

TEST_F(TwoBitCopyTest, RowsArePickedThroughTheCurveAndCellsStay) {
  BYTE tone[1024];
  for (int v = 0; v < 256; ++v) {
    tone[v] = BYTE(255 - v);  // cyan: reversed
    tone[768 + v] = BYTE(v / 4);
  }
  ASSERT_TRUE(CopyHalftoneSet(&pdev_, &src_, &dst_, tone, 0, 0, 0));
  EXPECT_EQ(pdev_.n2bppScreens, 3u);
  const HalftoneScreen& c = dst_.screen[0];
  const HalftoneScreen& k = dst_.screen[3];
  ASSERT_NE(c.pLevelTable, nullptr);
  ASSERT_NE(k.pLevelTable, nullptr);
  EXPECT_NE(c.pLevelTable, levels_);
  EXPECT_EQ(c.nLevels, 2u);
  EXPECT_EQ(c.dwLevelBits, 8u);
  EXPECT_EQ(c.pMatrix[0], 1);
  EXPECT_EQ(c.pMatrix[1], 0);
  for (int i = 0; i < 256; ++i) {
    // Row i of cyan is source row 255 - i; of black, source row i / 4.
    EXPECT_EQ(c.pLevelTable[2 * i], (255 - i) & 3) << i;
    EXPECT_EQ(c.pLevelTable[2 * i + 1], ((255 - i) >> 2) & 3) << i;
    EXPECT_EQ(k.pLevelTable[2 * i], (i / 4) & 3) << i;
    EXPECT_EQ(k.pLevelTable[2 * i + 1], ((i / 4) >> 2) & 3) << i;
  }
}

TEST_F(TwoBitCopyTest, WithoutACurveTheTableIsCopiedAndCellsTurn) {
  for (const BYTE* tone : {static_cast<const BYTE*>(nullptr), HT_TONE_SHIFT_ONLY}) {
    ASSERT_TRUE(CopyHalftoneSet(&pdev_, &src_, &dst_, tone, 1, 1, 0));
    const HalftoneScreen& c = dst_.screen[0];
    EXPECT_EQ(memcmp(c.pLevelTable, levels_, sizeof levels_), 0);
    // Quarter turn of {1, 0} with b = 1: rows take columns 1, 0.
    EXPECT_EQ(c.cx, 1u);
    EXPECT_EQ(c.cy, 2u);
    EXPECT_EQ(c.pMatrix[0], 0);
    EXPECT_EQ(c.pMatrix[1], 1);
    FreeHalftoneMatrices(&dst_);
  }
}

TEST_F(TwoBitCopyTest, OneBitBuildCopiesTheLevelTableToo) {
  ASSERT_TRUE(BuildHalftoneMatrices(&dst_, &src_, nullptr, 0, 0, 0));
  ASSERT_NE(dst_.screen[3].pLevelTable, nullptr);
  EXPECT_EQ(memcmp(dst_.screen[3].pLevelTable, levels_, sizeof levels_), 0);
  EXPECT_EQ(pdev_.n2bppScreens, 0u);
}

struct PhaseCase {
  LONG x, y;
  DWORD px16, py16, px52, py20;
};

// Floor modulo on 16 x 16 and 52 x 20 screens.
const PhaseCase kPhases[] = {
    {0, 0, 0, 0, 0, 0},           {-5, -5, 11, 11, 47, 15}, {-16, -20, 0, 12, 36, 0},
    {-17, -21, 15, 11, 35, 19},   {37, 45, 5, 13, 37, 5},   {INT32_MIN, INT32_MIN, 0, 0, 28, 12},
    {INT32_MAX, 7, 15, 7, 23, 7},
};

TEST(HalftonePhase, FloorModuloPerScreen) {
  for (const PhaseCase& c : kPhases) {
    HalftoneSet set{};
    BYTE m = 0;
    set.screen[0] = {16, 16, 3, 3, 16, 0, &m, nullptr, 0, 0};
    set.screen[1] = {52, 20, 3, 3, 52, 0, &m, nullptr, 0, 0};
    set.screen[2] = {0, 16, 9, 9, 0, 0, nullptr, nullptr, 0, 0};  // takes no part
    SetHalftonePhase(&set, c.x, c.y);
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(set.screen[0].xPhase, c.px16);
    EXPECT_EQ(set.screen[0].yPhase, c.py16);
    EXPECT_EQ(set.screen[1].xPhase, c.px52);
    EXPECT_EQ(set.screen[1].yPhase, c.py20);
    EXPECT_EQ(set.screen[2].xPhase, 9u);
    EXPECT_EQ(set.screen[3].xPhase, 0u);
  }
}

// The four sets of a device on the default 600-dpi screens.
class FourSetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::ResetMemoryHooks();
    blocks_ = plat::LiveMemoryBlocks();
    pdev_.wResolution = 600;
    pdev_.cxPlane = 4960;
    pdev_.cPageLinesRounded = 7016;
    for (int p = 0; p < 4; ++p)
      for (int v = 0; v < 256; ++v) tone_[256 * p + v] = BYTE(v);
  }
  void TearDown() override {
    for (HalftoneSet* s : {&pdev_.htColor, &pdev_.htColorTurned, &pdev_.htMono, &pdev_.htMonoTurned})
      FreeHalftoneMatrices(s);
    plat::ResetMemoryHooks();
    EXPECT_EQ(plat::LiveMemoryBlocks(), blocks_);
  }
  DriverPdev pdev_{};
  BYTE tone_[1024];
  size_t blocks_ = 0;
};

TEST_F(FourSetsTest, IdentityToneGivesShiftedThresholdsAndTurnedCopies) {
  ASSERT_TRUE(BuildFourHalftoneSets(&pdev_, tone_, 1));
  EXPECT_EQ(pdev_.pColorWidthFactors[3], 1u);
  for (int p = 0; p < 4; ++p) {
    const HalftoneScreen& built = g_htsColorDefault.screen[p];
    const HalftoneScreen& up = pdev_.htColor.screen[p];
    const HalftoneScreen& turned = pdev_.htColorTurned.screen[p];
    ASSERT_EQ(up.cx, built.cx);
    ASSERT_EQ(turned.cx, built.cy);
    ASSERT_EQ(turned.cy, built.cx);
    for (size_t i = 0; i < size_t{built.cx} * built.cy; ++i) ASSERT_EQ(up.pMatrix[i], built.pMatrix[i] - 1);
  }
  const HalftoneScreen& k = g_htsMonoDefault.screen[3];
  for (size_t i = 0; i < size_t{k.cx} * k.cy; ++i)
    ASSERT_EQ(pdev_.htMono.screen[3].pMatrix[i], k.pMatrix[i] - 1);
  EXPECT_EQ(pdev_.htMono.screen[0].pMatrix, nullptr);
  EXPECT_NE(pdev_.htMonoTurned.screen[3].pMatrix, nullptr);
}

TEST_F(FourSetsTest, MonoScreensIgnoreTheToneTable) {
  memset(tone_, 0, sizeof tone_);  // every colour threshold unreachable
  ASSERT_TRUE(BuildFourHalftoneSets(&pdev_, tone_, 0));
  EXPECT_EQ(pdev_.htColor.screen[3].pMatrix[0], 255);
  const HalftoneScreen& k = g_htsMonoDefault.screen[3];
  EXPECT_EQ(pdev_.htMono.screen[3].pMatrix[0], k.pMatrix[0] - 1);
}

TEST_F(FourSetsTest, TwoBitModeCopiesLevelTablesThroughTheCurve) {
  pdev_.wResMode = RESMODE_2BPP;
  for (int v = 0; v < 256; ++v) tone_[v] = 0;  // cyan prints nothing
  ASSERT_TRUE(BuildFourHalftoneSets(&pdev_, tone_, 2));
  EXPECT_EQ(pdev_.n2bppScreens, 3u);
  const HalftoneScreen& c = pdev_.htColor.screen[0];
  const HalftoneScreen& m = pdev_.htColor.screen[1];
  ASSERT_NE(c.pLevelTable, nullptr);
  EXPECT_EQ(c.nLevels, 128u);
  for (size_t i = 0; i < 256u * 128; ++i) ASSERT_EQ(c.pLevelTable[i], 0);
  EXPECT_EQ(memcmp(m.pLevelTable, g_htsColor2bpp.screen[1].pLevelTable, 256 * 128), 0);
  EXPECT_EQ(memcmp(c.pMatrix, g_htsColor2bpp.screen[0].pMatrix, 52 * 52), 0);
  EXPECT_EQ(pdev_.htMono.screen[3].nLevels, 64u);
}

TEST_F(FourSetsTest, RebuildFreesTheOldMatrices) {
  ASSERT_TRUE(BuildFourHalftoneSets(&pdev_, tone_, 0));
  const size_t afterFirst = plat::LiveMemoryBlocks();
  ASSERT_TRUE(BuildFourHalftoneSets(&pdev_, tone_, 3));
  EXPECT_EQ(plat::LiveMemoryBlocks(), afterFirst);
}

TEST_F(FourSetsTest, AllocationFailureLeavesFourEmptySets) {
  plat::FailNthAllocation(7);
  EXPECT_FALSE(BuildFourHalftoneSets(&pdev_, tone_, 1));
  for (const HalftoneSet* s : {&pdev_.htColor, &pdev_.htColorTurned, &pdev_.htMono, &pdev_.htMonoTurned})
    for (const HalftoneScreen& screen : s->screen) EXPECT_EQ(screen.pMatrix, nullptr);
}

// Through the escape: the first tone table builds the four sets from its
// curves; a later one, while the colour screens exist, changes nothing.
TEST_F(FourSetsTest, FirstToneTableEscapeBuildsTheSetsOnce) {
  pdev_.dwSignature = pdev_.dwSignature2 = DRIVER_PDEV_TAG;
  pdev_.dwSolidBrushKey = 0xFFFFFFFFu;
  SURFOBJ so{};
  so.dhpdev = reinterpret_cast<DHPDEV>(&pdev_);
  for (int v = 0; v < 256; ++v) tone_[768 + v] = 0;  // black never reaches a threshold
  ASSERT_EQ(DrvEscape(&so, DRVESC_SET_TONE_TABLE, sizeof tone_, tone_, 0, nullptr), 1u);
  const BYTE* cyan = pdev_.htColor.screen[0].pMatrix;
  ASSERT_NE(cyan, nullptr);
  ASSERT_NE(pdev_.htMonoTurned.screen[3].pMatrix, nullptr);
  EXPECT_EQ(cyan[0], g_htsColorDefault.screen[0].pMatrix[0] - 1);
  EXPECT_EQ(pdev_.htColor.screen[3].pMatrix[0], 255);

  BYTE other[1024];
  memset(other, 0, sizeof other);
  ASSERT_EQ(DrvEscape(&so, DRVESC_SET_TONE_TABLE + 1, sizeof other, other, 0, nullptr), 1u);
  EXPECT_EQ(pdev_.htColor.screen[0].pMatrix, cyan);
  EXPECT_EQ(cyan[0], g_htsColorDefault.screen[0].pMatrix[0] - 1);
}

}  // namespace
