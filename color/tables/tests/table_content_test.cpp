// The fixed rows and the invariants every consumer relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "color_engine/ccm_param.h"
#include "color_tables/cmdt.h"
#include "color_tables/cmdt_layout.h"
#include "printer_model/printer_model.h"

namespace {

// Reads a T at a byte offset. Copying the bytes avoids any alignment demand on the table pointer,
// which matters for offsets such as 55817 that are not multiples of 4. Nothing checks the offset
// against the table's size.
template <typename T>
T Read(const BYTE* p, size_t offset) {
  T v;
  std::memcpy(&v, p + offset, sizeof v);
  return v;
}

// Takes the instance before each test and releases it afterwards. When the assertion in SetUp
// fails, GoogleTest skips the test body but still runs TearDown, so delinst then receives NULL.
class TableContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inst_ = getinst();
    ASSERT_NE(inst_, nullptr);
  }
  void TearDown() override { delinst(inst_); }
  CMS_TableManager* inst_ = nullptr;
};

// The floats are compared exactly because the table has to hold the very value the literal rounds
// to. The inverse starts at 55700, directly behind the 36 bytes of the matrix at 55664.
TEST_F(TableContentTest, OtherTableFixedRows) {
  const BYTE* t = stGetOTHERTBL(inst_);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(t[i], i);
  EXPECT_EQ(Read<float>(t, 256), 0.96422f);
  EXPECT_EQ(Read<float>(t, 260), 1.0f);
  EXPECT_EQ(Read<float>(t, 264), 0.82521f);
  const float cone[9] = {0.38971f, 0.68898f, -0.07868f, -0.22981f, 1.18340f, 0.04641f, 0.0f, 0.0f, 1.0f};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Read<float>(t, 55664 + 4 * i), cone[i]) << i;
  // The inverse times the matrix is the identity.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      // Summing in double keeps rounding in the test small, so the 1e-6 tolerance is left for the
      // stored floats.
      double s = 0;
      for (int k = 0; k < 3; ++k) s += double(Read<float>(t, 55700 + 4 * (3 * r + k))) * cone[3 * k + c];
      EXPECT_NEAR(s, r == c ? 1.0 : 0.0, 1e-6) << r << "," << c;
    }
  const int32_t offsets[4][4] = {{0, -30, -60, 0}, {0, -30, -60, 0}, {0, -30, -60, 638}, {0, 0, 0, 0}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(Read<int32_t>(t, 58020 + 16 * r + 4 * c), offsets[r][c]);
}

// Each table holds 256 signed curve values, 256 unsigned limits from byte 512, the flags at 1024
// and zeros up to 1040. Curve and limits may stay level but not fall.
TEST_F(TableContentTest, BlackTablesFlagsCurvesAndLimits) {
  const uint32_t flags[4] = {6, 7, 0, 0};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const BYTE* t = stGetBKTBL(inst_, i);
    EXPECT_EQ(Read<uint32_t>(t, 1024), flags[i]);
    for (int z = 1028; z < 1040; ++z) EXPECT_EQ(t[z], 0);
    for (int j = 1; j < 256; ++j) {
      ASSERT_GE(Read<int16_t>(t, 2 * j), Read<int16_t>(t, 2 * (j - 1))) << "curve falls at " << j;
      ASSERT_GE(Read<uint16_t>(t, 512 + 2 * j), Read<uint16_t>(t, 512 + 2 * (j - 1)))
          << "limit falls at " << j;
    }
    // As the curve does not fall, a first entry of at least 0 keeps the whole curve from going
    // negative.
    EXPECT_GE(Read<int16_t>(t, 0), 0);
    // Every offset the black-limit table holds keeps the limits in range.
    for (int j = 0; j < 256; ++j) {
      const int limit = Read<uint16_t>(t, 512 + 2 * j);
      for (int off : {0, -30, -60}) {
        // With the offset of -60 a stored limit has to be at least 570, and with the offset of 0
        // at most 1020. Table 0 starts at 628, which leaves 568.
        ASSERT_GE(limit + off, 510);
        ASSERT_LE(limit + off, 1020);
      }
    }
  }
  const BYTE* t0 = stGetBKTBL(inst_, 0);
  EXPECT_EQ(Read<uint16_t>(t0, 512), 628);
  EXPECT_GT(Read<uint16_t>(t0, 512 + 2 * 255), 628);
  for (int j = 0; j < 64; ++j) EXPECT_EQ(Read<int16_t>(t0, 2 * j), 0) << j;
}

TEST_F(TableContentTest, ParameterRecordsCarryTheMagicAndTunablesInRange) {
  for (int sel = 0; sel < 2; ++sel) {
    SCOPED_TRACE(sel);
    const BYTE* t = stGetCCMPARAM(inst_, sel);
    CMS_CCMParam p;
    std::memcpy(&p, t, sizeof p);
    EXPECT_EQ(p.magic, 0x11DE784Au);
    for (size_t z = 228; z < 240; ++z) EXPECT_EQ(t[z], 0);
    for (float g : {p.gammaR, p.gammaG, p.gammaB}) {
      EXPECT_GE(g, 0.33333334f);
      EXPECT_LE(g, 3.0f);
    }
    for (float s : {p.scaleR, p.scaleG, p.scaleB}) EXPECT_EQ(s, 1.0f);
    const float pairs[5][4] = {{p.redX, p.redY, 0.64f, 0.33f},
                               {p.greenX, p.greenY, 0.30f, 0.60f},
                               {p.blueX, p.blueY, 0.15f, 0.06f},
                               {p.whiteX, p.whiteY, 0.3127f, 0.3290f},
                               {p.viewWhiteX, p.viewWhiteY, 0.3457f, 0.3585f}};
    // Each chromaticity may lie at most 0.2 from its reference in the xy plane, measured as a
    // straight distance and not per coordinate.
    for (const auto& q : pairs) EXPECT_LE(std::hypot(q[0] - q[2], q[1] - q[3]), 0.2f);
    // 101 lies just outside the range of -100 to 100 and is accepted as a value of its own; the
    // second record uses it for every hue shift.
    for (int8_t h : p.hueShift) EXPECT_TRUE(h == 101 || (h >= -100 && h <= 100));
    // b starts at byte 124 of the record, so the loops below subtract 124 from record offsets.
    // They cover bytes 124 to 129 and 136 to 175.
    const uint8_t* b = t + 124;
    for (int i = 0; i < 6; ++i) EXPECT_LE(b[i], 200);                  // focus lightness
    for (int i = 136 - 124; i < 176 - 124; ++i) EXPECT_LE(b[i], 200);  // knees and blend exponents
    for (int i = 0; i < 4; ++i) EXPECT_LE(p.greyPosition[i], 200);
    // The engine's merge accepts it with every lookup table's adjustment record.
    CMS_CCM_CCMParam merged;
    EXPECT_FALSE(MergeParams(
        &merged, &p, reinterpret_cast<const CMS_CCMParam*>(stGetCCMLUT(inst_, 0, 1, 1, 0, 4, 0)), nullptr));
  }
  CMS_CCMParam pure;
  std::memcpy(&pure, stGetCCMPARAM(inst_, 1), sizeof pure);
  for (int8_t h : pure.hueShift) EXPECT_EQ(h, 101);
}

TEST_F(TableContentTest, LookupTablesFixedRowsAndAxes) {
  for (int ink : {3, 4}) {
    for (int k = 0; k < 6; ++k) {
      // k packs the request: its low bit is the flag, and each pair of values picks a resolution,
      // kind and type. k = 5 asks for resolution 1, kind 1, flag 1 and type 2.
      const BYTE* t = stGetCCMLUT(inst_, 0, k < 2 ? 0 : 1, k < 2 ? 0 : 1, k & 1, ink, k < 4 ? 0 : 2);
      SCOPED_TRACE(testing::Message() << "ink " << ink << " table " << k);
      EXPECT_EQ(Read<uint32_t>(t, 64), 0x11DE784Au);
      EXPECT_EQ(Read<int32_t>(t, 228), 0);
      // The axes must rise strictly, since two equal entries would make a grid cell of zero width.
      for (size_t axis : {cmdt::kLutAxisL, cmdt::kLutAxisA, cmdt::kLutAxisB})
        for (int i = 1; i < 24; ++i)
          ASSERT_GT(Read<float>(t, axis + 4 * i), Read<float>(t, axis + 4 * (i - 1)));
      EXPECT_EQ(Read<float>(t, cmdt::kLutAxisL), 0.0f);
      EXPECT_EQ(Read<float>(t, cmdt::kLutAxisL + 4 * 23), 100.0f);
      const BYTE white[4] = {0, 0, 0, 0};
      // The fourth byte is black ink, so the fixed black is made of three inks even in the
      // four-ink tables.
      const BYTE black[4] = {255, 255, 255, 0};
      EXPECT_EQ(std::memcmp(t + 55817, white, 4), 0);
      EXPECT_EQ(std::memcmp(t + 55821, black, 4), 0);
      // The grid starts at byte 520 with four bytes per node and ends at 520 + 4 * 13824 = 55816.
      // The ink test in the condition skips the scan for four-ink tables, where black may be used.
      for (int n = 0; ink == 3 && n < 24 * 24 * 24; ++n) {
        ASSERT_EQ(t[520 + 4 * n + 3], 0) << "black in a three-ink table";
      }
      // Grey samples run from white to black.
      for (int i = 1; i < 6; ++i)
        EXPECT_LT(Read<float>(t, 55852 + 12 * i + 4), Read<float>(t, 55852 + 12 * (i - 1) + 4));
    }
  }
}

TEST_F(TableContentTest, FilterConfigurationHoldsTheNominalDensities) {
  const BYTE* f = stGetFILTERCONF(inst_, 0);
  const printer_model::PrinterModel m = printer_model::NominalPrinter();
  for (int p = 0; p < 4; ++p)
    for (int i = 0; i < 7; ++i) {
      // The index counts floats, not bytes: the block starts at float 115, byte 460, with seven
      // densities per ink.
      const float d = Read<float>(f, 4 * (115 + 7 * p + i));
      // The expected value goes from patch to node to 8-bit level to coverage. The table stores
      // floats, hence 1e-6 rather than the model's own precision.
      EXPECT_NEAR(d, printer_model::SensorDensity(m, p, cmdt::kNodeLevels[cmdt::kPatchNodes[i]] / 255.0),
                  1e-6);
      EXPECT_GT(d, 0.0f);
      EXPECT_LE(d, 2.55f);
      if (i > 0) {
        EXPECT_GT(d, Read<float>(f, 4 * (115 + 7 * p + i - 1)));
      }
    }
}

TEST_F(TableContentTest, DensityTablesAreUsableByTheFit) {
  const double lowWeight[16] = {1, 1, 1, 1, 1, 1, 1, 1, 0.98, 0.85, 0.5, 0.2, 0.1, 0.05, 0.03, 0.01};
  for (int table = 0; table < 4; ++table) {
    SCOPED_TRACE(table);
    // Tables 0 to 3 stand for the requests (0, 1, 0), (1, 1, 0), (1, 1, 2) and (1, 0, 0), given as
    // resolution, kind and type.
    const int res = table == 0 ? 0 : 1;
    const int kind = table == 3 ? 0 : 1;
    const int tt2 = table == 2 ? 2 : 0;
    const BYTE* ref = stGetDATARF_C(inst_, 0, res, kind, tt2);
    const BYTE* grad = stGetGRADATDENSITY(inst_, 0, res, kind, tt2);
    const BYTE* target = stGetTARGETDENSITY(inst_, 0, res, kind, tt2);
    const BYTE* conv = stGetCONVERT(inst_, 0, res, kind, tt2);
    for (int p = 0; p < 4; ++p) {
      const BYTE mode[4] = {0x01, 0x33, 0xFF, 0x00};
      EXPECT_EQ(std::memcmp(target + 20 * p + 16, mode, 4), 0);
      for (int i = 1; i < 16; ++i) {
        // Gradation levels must differ from node to node, while neighbouring targets may be equal.
        EXPECT_GT(grad[16 * p + i], grad[16 * p + i - 1]);
        EXPECT_GE(target[20 * p + i], target[20 * p + i - 1]);
      }
      const size_t rec = 76800 + 272 * p;
      for (int node : cmdt::kPatchNodes) EXPECT_GT(Read<double>(ref, rec + 8 * node), 0.0) << "zero target";
      EXPECT_GT(Read<double>(ref, rec + 256), 0.0);
      EXPECT_GT(Read<double>(ref, rec + 264), 0.0);
      for (int i = 0; i < 7; ++i) {
        const float a = Read<float>(conv, 14336 + 28 * p + 4 * i);
        EXPECT_GE(a, 0.0f);
        EXPECT_LE(a, 1.0f);
      }
      // The weighted normal matrix of every data set's low half is well
      // conditioned: its rows are independent.
      for (int s = 0; s < 25; ++s) {
        // A data set is three rows of 16 doubles, 3 * 128 = 384 bytes, and 25 sets make the 9600
        // bytes of one ink.
        double basis[3][16];
        for (int r = 0; r < 3; ++r)
          for (int k = 0; k < 16; ++k) basis[r][k] = Read<double>(ref, 9600 * p + 384 * s + 128 * r + 8 * k);
        double n[3][3] = {};
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 16; ++k) n[i][j] += lowWeight[k] * basis[i][k] * basis[j][k];
        const double det = n[0][0] * (n[1][1] * n[2][2] - n[1][2] * n[2][1]) -
                           n[0][1] * (n[1][0] * n[2][2] - n[1][2] * n[2][0]) +
                           n[0][2] * (n[1][0] * n[2][1] - n[1][1] * n[2][0]);
        // Dividing by the diagonal makes the measure independent of the rows' scale: it is 1 for
        // orthogonal rows and 0 for dependent ones. A row of zeros gives NaN, which fails the
        // comparison too.
        EXPECT_GT(det / (n[0][0] * n[1][1] * n[2][2]), 1e-6) << "plane " << p << " set " << s;
      }
    }
  }
}

}  // namespace
