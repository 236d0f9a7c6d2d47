// Dither thresholds from darkness, contrast and tone table; the device's
// dither matrix; DrvDitherColor's answer for solid colours.
#include "render_core/dither.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/internal/kernel_hooks.h"
#include "render_core/driver_entry.h"
#include "render_core/driver_pdev.h"

namespace {

std::vector<BYTE> Identity() {
  std::vector<BYTE> t(256);
  for (int v = 0; v < 256; ++v) t[v] = BYTE(v);
  return t;
}

std::vector<BYTE> Thresholds(DWORD a, DWORD b, const std::vector<BYTE>& tone, SIZEL pat,
                             const std::vector<BYTE>& values, SIZEL out, BOOL invert = FALSE,
                             DWORD turn = 0) {
  std::vector<BYTE> m(size_t(out.cx) * out.cy, 0xEE);
  EXPECT_TRUE(BuildDitherThresholds(a, b, tone.data(), pat, values.data(), out, m.data(), invert, turn));
  return m;
}

// A 16 x 16 ramp of every value 0..255 (0 included as an edge).
std::vector<BYTE> Ramp() {
  std::vector<BYTE> r(256);
  for (int v = 0; v < 256; ++v) r[v] = BYTE(v);
  return r;
}

TEST(DitherThresholds, NeutralSettingsKeepEachValueNearItsLevel) {
  const std::vector<BYTE> m = Thresholds(128, 128, Identity(), {16, 16}, Ramp(), {16, 16});
  // Level 1 is point 255 of the curve: limit tone[1] = 1; value 255 is
  // never reached below level 255.
  EXPECT_EQ(m[0], 1);
  EXPECT_EQ(m[1], 1);
  EXPECT_EQ(m[255], 255);
  for (int v = 1; v < 256; ++v) EXPECT_NEAR(m[v], v, 2) << v;
  for (int v = 2; v < 256; ++v) EXPECT_GE(m[v], m[v - 1]) << v;
}

// Contrast 0: f = g = 0, every level's point is 255 a, so the pattern
// splits at the darkness: values up to it turn on at level 1, the rest
// never (255).
TEST(DitherThresholds, ZeroContrastSplitsAtTheDarkness) {
  const std::vector<BYTE> m = Thresholds(128, 0, Identity(), {16, 16}, Ramp(), {16, 16});
  for (int v = 0; v < 256; ++v) EXPECT_EQ(m[v], v <= 128 ? 1 : 255) << v;
}

// Contrast 255 with darkness 0: every point is 0, limit tone[0] = 0, so no
// value 1..255 turns on before 255.
TEST(DitherThresholds, FullContrastZeroDarknessLeavesOnlyTheLastLevel) {
  const std::vector<BYTE> m = Thresholds(0, 255, Identity(), {16, 16}, Ramp(), {16, 16});
  EXPECT_EQ(m[0], 1);
  for (int v = 1; v < 256; ++v) EXPECT_EQ(m[v], 255) << v;
}

// Contrast 0, darkness 128: point 32640, p = 128. Through tone v*v/255 the
// limit is tone[128] = 64; inverted it is tone[255] - tone[127] = 255 - 63.
TEST(DitherThresholds, InvertFlagMirrorsTheToneCurve) {
  std::vector<BYTE> tone(256);
  for (int v = 0; v < 256; ++v) tone[v] = BYTE(v * v / 255);
  const std::vector<BYTE> plain = Thresholds(128, 0, tone, {16, 16}, Ramp(), {16, 16}, FALSE);
  const std::vector<BYTE> inverted = Thresholds(128, 0, tone, {16, 16}, Ramp(), {16, 16}, TRUE);
  for (int v = 1; v < 256; ++v) {
    EXPECT_EQ(plain[v], v <= 64 ? 1 : 255) << v;
    EXPECT_EQ(inverted[v], v <= 192 ? 1 : 255) << v;
  }
}

// Turn code 2 puts pattern cell (i, k) of a W x H pattern at
// (W H - 1 - i) - k * output width.
TEST(DitherThresholds, HalfTurnIndexMap) {
  // 3 x 2 pattern, rows {1, 1, 200} and {200, 200, 200}, into 2 x 3: cells
  // (0, 0) -> 5 and (0, 1) -> 3 turn on at level 1, the rest at 255.
  const std::vector<BYTE> m =
      Thresholds(128, 0, Identity(), {3, 2}, {1, 1, 200, 200, 200, 200}, {2, 3}, FALSE, 2);
  EXPECT_EQ(m, (std::vector<BYTE>{255, 255, 255, 1, 255, 1}));
}

// An output wider than the pattern is high would put the half-turned index
// before the buffer: such cells are dropped, nothing is written outside.
TEST(DitherThresholds, HalfTurnIntoAWiderOutputStaysInside) {
  const std::vector<BYTE> values = {1, 1, 1, 1};
  BYTE* out = new BYTE[6];  // exact size, so a stray write is caught
  ASSERT_TRUE(BuildDitherThresholds(128, 0, Identity().data(), {2, 2}, values.data(), {3, 2}, out, FALSE, 2));
  // (i, k) -> 3 - i - 3k: 3, 0, 2 and -1 (dropped).
  EXPECT_EQ(std::vector<BYTE>(out, out + 6), (std::vector<BYTE>{1, 255, 1, 1, 255, 255}));
  delete[] out;
}

struct RefusalCase {
  const char* name;
  DWORD a, b;
  SIZEL pat, out;
  DWORD turn;
  bool nullTone;
};

const RefusalCase kRefusals[] = {
    {"ContrastAbove255", 128, 256, {2, 2}, {2, 2}, 0, false},
    {"DarknessAbove255", 256, 128, {2, 2}, {2, 2}, 0, false},
    {"NoToneTable", 128, 128, {2, 2}, {2, 2}, 0, true},
    {"UprightOutputNarrower", 128, 128, {3, 2}, {2, 2}, 0, false},
    {"UprightOutputShorter", 128, 128, {2, 3}, {2, 2}, 0, false},
    {"HalfTurnOutputShorterThanPatternWidth", 128, 128, {3, 2}, {3, 2}, 2, false},
    {"HalfTurnOutputNarrowerThanPatternHeight", 128, 128, {2, 3}, {2, 2}, 2, false},
    {"QuarterTurn", 128, 128, {2, 2}, {2, 2}, 1, false},
    {"EmptyPattern", 128, 128, {0, 2}, {2, 2}, 0, false},
};

class DitherRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(DitherRefusalTest, Refused) {
  const RefusalCase& c = GetParam();
  const std::vector<BYTE> tone = Identity();
  BYTE values[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9}, out[9] = {};
  EXPECT_FALSE(BuildDitherThresholds(c.a, c.b, c.nullTone ? nullptr : tone.data(), c.pat, values, c.out, out,
                                     FALSE, c.turn));
}

INSTANTIATE_TEST_SUITE_P(Cases, DitherRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// A device record holding only what the dither code reads.
class DitherDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::ResetMemoryHooks();
    blocks_ = plat::LiveMemoryBlocks();
    pdev_ = static_cast<DriverPdev*>(GlobalAlloc(GPTR, sizeof(DriverPdev)));
    ASSERT_NE(pdev_, nullptr);
    pdev_->dwSignature = pdev_->dwSignature2 = DRIVER_PDEV_TAG;
    pdev_->wResolution = 600;
    pdev_->pDitherPattern = g_HalftonePattern16;
    pdev_->devmode.UDDarkness = 128;
    pdev_->devmode.UDContrast = 128;
    pdev_->devmode.UDPrintMode = 1;
    pdev_->devmode.dm.dmColor = DMCOLOR_MONOCHROME;
  }
  void TearDown() override {
    if (pdev_->pDitherMatrix != nullptr && pdev_->pDitherMatrix != own_) GlobalFree(pdev_->pDitherMatrix);
    GlobalFree(pdev_);
    plat::ResetMemoryHooks();
    EXPECT_EQ(plat::LiveMemoryBlocks(), blocks_);
  }
  DHPDEV Dev() const { return reinterpret_cast<DHPDEV>(pdev_); }
  // Makes the matrix a test-owned one of cx x cy bytes.
  void UseMatrix(std::vector<BYTE> m, LONG cx, LONG cy) {
    own_matrix_ = std::move(m);
    own_ = own_matrix_.data();
    pdev_->pDitherMatrix = own_;
    pdev_->cxDither = cx;
    pdev_->cyDither = cy;
  }
  DriverPdev* pdev_ = nullptr;
  std::vector<BYTE> own_matrix_;
  BYTE* own_ = nullptr;
  size_t blocks_ = 0;
};

TEST_F(DitherDeviceTest, MatrixFollowsThePatternAtNeutralSettings) {
  ASSERT_TRUE(BuildDitherMatrix(pdev_));
  EXPECT_EQ(pdev_->cxDither, 16);
  EXPECT_EQ(pdev_->cyDither, 16);
  const BYTE* values = HalftonePatternValues(g_HalftonePattern16);
  for (int i = 0; i < 256; ++i) {
    EXPECT_GE(pdev_->pDitherMatrix[i], 1);
    EXPECT_NEAR(pdev_->pDitherMatrix[i], values[i], 2) << i;
  }
}

TEST_F(DitherDeviceTest, LandscapeTurnsTheMatrixHalfWay) {
  ASSERT_TRUE(BuildDitherMatrix(pdev_));
  const std::vector<BYTE> upright(pdev_->pDitherMatrix, pdev_->pDitherMatrix + 256);
  pdev_->fLandscapeTurn = 1;
  ASSERT_TRUE(BuildDitherMatrix(pdev_));
  // (i, k) -> 255 - i - 16 k on a square pattern.
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 16; ++k) EXPECT_EQ(pdev_->pDitherMatrix[255 - i - 16 * k], upright[i * 16 + k]);
}

TEST_F(DitherDeviceTest, FineAt1200WidensEveryValueTwice) {
  pdev_->wResolution = 1200;
  pdev_->wResMode = RESMODE_600_FINE;
  pdev_->pDitherPattern = g_HalftonePattern32;
  ASSERT_TRUE(BuildDitherMatrix(pdev_));
  EXPECT_EQ(pdev_->cxDither, 64);
  EXPECT_EQ(pdev_->cyDither, 32);
  const BYTE* values = HalftonePatternValues(g_HalftonePattern32);
  for (int i = 0; i < 32; ++i) {
    for (int k = 0; k < 32; ++k) {
      EXPECT_EQ(pdev_->pDitherMatrix[i * 64 + 2 * k], pdev_->pDitherMatrix[i * 64 + 2 * k + 1]);
      EXPECT_NEAR(pdev_->pDitherMatrix[i * 64 + 2 * k], values[i * 32 + k], 2);
    }
  }
}

TEST_F(DitherDeviceTest, FineAt1200LandscapeIsTallInstead) {
  pdev_->wResolution = 1200;
  pdev_->wResMode = RESMODE_600_FINE;
  pdev_->fLandscapeTurn = 1;
  ASSERT_TRUE(BuildDitherMatrix(pdev_));
  EXPECT_EQ(pdev_->cxDither, 16);
  EXPECT_EQ(pdev_->cyDither, 32);
  for (int i = 0; i < 16 * 32; ++i) EXPECT_GE(pdev_->pDitherMatrix[i], 1) << i;
}

TEST_F(DitherDeviceTest, ColourBitForcesFullContrastAndNoDarkness) {
  pdev_->devmode.UDfColor = 0x2;
  ASSERT_TRUE(BuildDitherMatrix(pdev_));
  EXPECT_EQ(pdev_->devmode.UDContrast, 255);
  EXPECT_EQ(pdev_->devmode.UDDarkness, 0);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(pdev_->pDitherMatrix[i], 255);
}

TEST_F(DitherDeviceTest, DarknessOutOfRangeLeavesTheMatrixClear) {
  pdev_->devmode.UDDarkness = 300;
  ASSERT_TRUE(BuildDitherMatrix(pdev_));
  for (int i = 0; i < 256; ++i) EXPECT_EQ(pdev_->pDitherMatrix[i], 0);
}

TEST_F(DitherDeviceTest, RebuildFreesTheOldMatrixButNeverThePattern) {
  pdev_->pDitherMatrix = const_cast<BYTE*>(HalftonePatternValues(g_HalftonePattern16));
  ASSERT_TRUE(BuildDitherMatrix(pdev_));
  ASSERT_TRUE(BuildDitherMatrix(pdev_));
  EXPECT_EQ(plat::BadMemoryHandleCount(), 0u);
  EXPECT_EQ(plat::LiveMemoryBlocks(), blocks_ + 2);  // the record and one matrix
}

TEST_F(DitherDeviceTest, AllocationFailureFails) {
  plat::FailNthAllocation(1);
  EXPECT_FALSE(BuildDitherMatrix(pdev_));
  EXPECT_EQ(pdev_->pDitherMatrix, nullptr);
}

// Rows of 16 cells: row 0 rises 16, 32, ... 256 (as 255), row 1 holds 128.
std::vector<BYTE> TwoRows() {
  std::vector<BYTE> m(32);
  for (int j = 0; j < 16; ++j) {
    m[j] = BYTE(j == 15 ? 255 : 16 * (j + 1));
    m[16 + j] = 128;
  }
  return m;
}

struct ColorCase {
  const char* name;
  ULONG rgb;
  BYTE row0[2], row1[2];
};

// Bit j of a row (from the top bit) is set where Y < matrix entry.
const ColorCase kColors[] = {
    {"WhiteIsBlank", 0xFFFFFF, {0x00, 0x00}, {0x00, 0x00}},
    {"BlackFillsEveryNonZeroCell", 0x000000, {0xFF, 0xFF}, {0xFF, 0xFF}},
    // Y = 128: entries 144 and up, and none of the 128s.
    {"Grey128", 0x808080, {0x00, 0xFF}, {0x00, 0x00}},
    // Y = 127: 128 in row 0 and the 128s of row 1 join.
    {"Grey127", 0x7F7F7F, {0x01, 0xFF}, {0xFF, 0xFF}},
    // Red alone: Y = 77 * 255 >> 8 = 76, entries 80 and up.
    {"RedIsTheLowByte", 0x0000FF, {0x0F, 0xFF}, {0xFF, 0xFF}},
    // Blue alone: Y = 28 * 255 >> 8 = 27, entries 32 and up.
    {"BlueIsTheThirdByte", 0xFF0000, {0x7F, 0xFF}, {0xFF, 0xFF}},
    // Green alone: Y = 151 * 255 >> 8 = 150, entries 160 and up.
    {"Green", 0x00FF00, {0x00, 0x7F}, {0x00, 0x00}},
};

class DitherColorTest : public DitherDeviceTest, public ::testing::WithParamInterface<ColorCase> {};

TEST_P(DitherColorTest, MonochromeRowsPackTheLuminanceTest) {
  const ColorCase& c = GetParam();
  UseMatrix(TwoRows(), 16, 2);
  ULONG buf[16];
  memset(buf, 0xAB, sizeof buf);
  ASSERT_EQ(DrvDitherColor(Dev(), DM_MONOCHROME, c.rgb, buf), ULONG(DCR_DRIVER));
  const BYTE* out = reinterpret_cast<const BYTE*>(buf);
  // Rows of 4 bytes, the two beyond the 16 bits cleared.
  EXPECT_EQ(std::vector<BYTE>(out, out + 8),
            (std::vector<BYTE>{c.row0[0], c.row0[1], 0, 0, c.row1[0], c.row1[1], 0, 0}));
  EXPECT_EQ(out[8], 0xAB);  // nothing past the two rows
}

INSTANTIATE_TEST_SUITE_P(Colors, DitherColorTest, ::testing::ValuesIn(kColors),
                         [](const auto& info) { return std::string(info.param.name); });

// A 12-wide row ends in a half byte shifted to the top; rows of other
// modes are sized for 24 bits a pixel: (288 + 31) >> 3 = 39, cut to 36.
TEST_F(DitherDeviceTest, PartialLastByteAndTwentyFourBitRows) {
  std::vector<BYTE> m(24, 200);
  m[11] = 0;  // never set
  UseMatrix(m, 12, 2);
  std::vector<BYTE> buf(12 * 2 * 4 + 8, 0xAB);
  ASSERT_EQ(DrvDitherColor(Dev(), 0, 0x000000, reinterpret_cast<ULONG*>(buf.data())), ULONG(DCR_DRIVER));
  EXPECT_EQ(buf[0], 0xFF);
  EXPECT_EQ(buf[1], 0xE0);
  for (int i = 2; i < 36; ++i) EXPECT_EQ(buf[i], 0) << i;
  EXPECT_EQ(buf[36], 0xFF);
  EXPECT_EQ(buf[37], 0xF0);
  EXPECT_EQ(buf[72], 0xAB);
}

TEST_F(DitherDeviceTest, BuiltMatrixGivesBlankWhiteAndFullBlack) {
  ASSERT_TRUE(BuildDitherMatrix(pdev_));
  ULONG buf[16];
  ASSERT_EQ(DrvDitherColor(Dev(), DM_MONOCHROME, 0xFFFFFF, buf), ULONG(DCR_DRIVER));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(buf[i], 0u);
  ASSERT_EQ(DrvDitherColor(Dev(), DM_MONOCHROME, 0x000000, buf), ULONG(DCR_DRIVER));
  for (int r = 0; r < 16; ++r) {
    const BYTE* row = reinterpret_cast<const BYTE*>(buf) + 4 * r;
    EXPECT_EQ(row[0], 0xFF);
    EXPECT_EQ(row[1], 0xFF);
  }
}

struct SolidCase {
  const char* name;
  void (*setup)(DriverPdev*);
};

const SolidCase kSolids[] = {
    {"ColourJob", [](DriverPdev* p) { p->devmode.dm.dmColor = DMCOLOR_COLOR; }},
    {"PrintModeZero", [](DriverPdev* p) { p->devmode.UDPrintMode = 0; }},
    {"BadSignature", [](DriverPdev* p) { p->dwSignature2 = 0; }},
    {"NoMatrix", [](DriverPdev* p) { p->pDitherMatrix = nullptr; }},
};

class DitherSolidTest : public DitherDeviceTest, public ::testing::WithParamInterface<SolidCase> {};

TEST_P(DitherSolidTest, AnswersSolidAndWritesNothing) {
  UseMatrix(TwoRows(), 16, 2);
  GetParam().setup(pdev_);
  ULONG buf[4];
  memset(buf, 0xAB, sizeof buf);
  EXPECT_EQ(DrvDitherColor(Dev(), DM_MONOCHROME, 0x000000, buf), ULONG(DCR_SOLID));
  for (ULONG v : buf) EXPECT_EQ(v, 0xABABABABu);
}

INSTANTIATE_TEST_SUITE_P(Cases, DitherSolidTest, ::testing::ValuesIn(kSolids),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
