// Lookup tables: cell search, kernels, evaluation and data checks.
#include "ccm/ccm_lut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// A 4 x 3 x 2 grid whose entry o of node (i, j, k) is 40 i + 10 j + 3 k + o,
// so trilinear interpolation reproduces it exactly between nodes.
class CubeLut : public ::testing::Test {
 protected:
  // The calls return true on failure, hence ASSERT_FALSE. create has to come first, because
  // setData and setAxis refuse a table that has not been made.
  void SetUp() override {
    const int32_t sizes[3] = {4, 3, 2};
    ASSERT_FALSE(lut.create(3, 4, sizes));
    // Entries are pushed with input 0 varying slowest and the four outputs adjacent, the layout
    // setData expects. The largest is 120 + 20 + 3 + 3 = 146, so the cast to a byte loses nothing.
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 2; ++k)
          for (int o = 0; o < 4; ++o) data.push_back(static_cast<uint8_t>(40 * i + 10 * j + 3 * k + o));
    ASSERT_FALSE(lut.setData(data.data(), 3, 4, sizes));
    const float a0[4] = {0, 10, 30, 60}, a1[3] = {-50, 0, 50}, a2[2] = {0, 1};
    ASSERT_FALSE(lut.setAxis(a0, 0));
    ASSERT_FALSE(lut.setAxis(a1, 1));
    ASSERT_FALSE(lut.setAxis(a2, 2));
  }
  CMS_CCM_LUT_3D_OPT_Cube lut;
  // The table keeps a pointer into this vector, not a copy, so it must not grow or be replaced
  // once setData has run.
  std::vector<uint8_t> data;
};

struct LocateCase {
  float v;
  int32_t cell;
  double fraction;
};

TEST_F(CubeLut, LocateFindsCellAndFractionOnAnAxis) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A value on an interior node opens the cell above it, so 30 gives cell 2 with fraction 0. The
  // last node has no cell above, so 60 and beyond stay in cell 2 with fraction 1.
  const LocateCase cases[] = {
      {0.0f, 0, 0.0},
      {5.0f, 0, 0.5},
      {10.0f, 1, 0.0},
      {20.0f, 1, 0.5},
      {30.0f, 2, 0.0},
      {45.0f, 2, 0.5},
      {60.0f, 2, 1.0},
      {100.0f, 2, 1.0},
      {29.999995f, 1, 1.0},  // within 0.00001 of the next node
      // Below the first node the lookup holds at node 0, however far below.
      {-5.0f, 0, 0.0},
      {-10.0f, 0, 0.0},
      {-50.0f, 0, 0.0},
      {nan, 0, 0.0},
  };
  for (const LocateCase& c : cases) {
    const float in[3] = {c.v, 0.0f, 0.0f};
    int32_t cell[3];
    double fraction[3];
    lut.locate(in, cell, fraction);
    EXPECT_EQ(cell[0], c.cell) << c.v;
    // The tolerance is tight enough to prove the snap to the next node: unsnapped, 29.999995 would
    // give about 0.9999997, which misses 1.0 by more than 1e-9.
    EXPECT_NEAR(fraction[0], c.fraction, 1e-9) << c.v;
  }
}

TEST(LutLocate, BisectionOnALongAxisEndsInTheCellBelowAnInteriorNode) {
  CMS_CCM_LUT_3D_OPT_Cube lut;
  const int32_t sizes[3] = {24, 2, 2};
  ASSERT_FALSE(lut.create(3, 1, sizes));
  std::vector<uint8_t> data(24 * 2 * 2, 0);
  ASSERT_FALSE(lut.setData(data.data(), 3, 1, sizes));
  float axis[24];
  // Squares make each cell wider than the one before (1, 3, 5, ...), so a search that assumed even
  // spacing would land in the wrong cell.
  for (int k = 0; k < 24; ++k) axis[k] = static_cast<float>(k * k);
  ASSERT_FALSE(lut.setAxis(axis, 0));
  // 100 is node 10 but is reported as the end of cell 9, while 1 is node 1 and opens cell 1. Both
  // forms weight the same node fully, so interpolation agrees. 110.5 lies 10.5 into the 21 wide
  // cell from 100 to 121.
  const LocateCase cases[] = {{100.0f, 9, 1.0}, {110.5f, 10, 0.5}, {440.0f, 20, 40.0 / 41.0}, {1.0f, 1, 0.0}};
  for (const LocateCase& c : cases) {
    const float in[3] = {c.v, 0.0f, 0.0f};
    int32_t cell[3];
    double fraction[3];
    lut.locate(in, cell, fraction);
    EXPECT_EQ(cell[0], c.cell) << c.v;
    EXPECT_NEAR(fraction[0], c.fraction, 1e-9) << c.v;
  }
}

TEST_F(CubeLut, LookupIsMonotonicBelowTheFirstNode) {
  // Walking down past node 0 never moves the result up to node 1.
  float previous[4];
  const float start[3] = {0.0f, -50.0f, 0.0f};
  // This result at node 0 is the fixed reference. It is not updated in the loop, so every later
  // value must equal it exactly, which is stricter than merely not rising.
  lut.evalFloat(start, previous);
  for (float v = -1.0f; v >= -40.0f; v -= 1.0f) {
    const float in[3] = {v, -50.0f, 0.0f};
    float out[4];
    lut.evalFloat(in, out);
    EXPECT_EQ(out[0], previous[0]) << v;
  }
}

TEST_F(CubeLut, EveryNodeIsReproducedExactly) {
  // These must repeat the axes given in SetUp, since the expected values are computed from the
  // node indices alone.
  const float a0[4] = {0, 10, 30, 60}, a1[3] = {-50, 0, 50}, a2[2] = {0, 1};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 2; ++k) {
        const float in[3] = {a0[i], a1[j], a2[k]};
        uint8_t bytes[4];
        double d[4];
        lut.evalBytes(in, bytes);
        lut.evalDouble(in, d);
        for (int o = 0; o < 4; ++o) {
          EXPECT_EQ(bytes[o], 40 * i + 10 * j + 3 * k + o);
          EXPECT_DOUBLE_EQ(d[o], 40 * i + 10 * j + 3 * k + o);
        }
      }
}

TEST_F(CubeLut, ValuesBeyondTheAxesClampToTheOuterNodes) {
  // The first two inputs clamp to their last nodes and the third to its first, so both directions
  // are covered at once: 120 + 20 + 0 gives 140 to 143.
  const float in[3] = {1000.0f, 1000.0f, -1000.0f};
  float out[4];
  lut.evalFloat(in, out);
  for (int o = 0; o < 4; ++o) EXPECT_FLOAT_EQ(out[o], 40 * 3 + 10 * 2 + 0 + o);
}

TEST_F(CubeLut, TrilinearInterpolatesLinearDataExactly) {
  // (5, 25, 0.5): fractions 0.5, 0.5, 0.5 -> 40*0.5 + 10*1.5 + 3*0.5.
  const float in[3] = {5.0f, 25.0f, 0.5f};
  double out[4];
  lut.evalDouble(in, out);
  for (int o = 0; o < 4; ++o) EXPECT_NEAR(out[o], 20.0 + 15.0 + 1.5 + o, 1e-12);
}

TEST(LutKernels, CubeWeightsFollowTheCornerTable) {
  CMS_CCM_LUT_3D_OPT_Cube lut;
  const int32_t sizes[3] = {2, 2, 2};
  ASSERT_FALSE(lut.create(3, 1, sizes));
  std::vector<uint8_t> data(8, 0);
  ASSERT_FALSE(lut.setData(data.data(), 3, 1, sizes));
  // kernel takes the cell and fractions directly, so this table needs data for the corner pointers
  // but no axes.
  const int32_t cell[3] = {0, 0, 0};
  const double f[3] = {0.25, 0.5, 0.75};
  double w[8];
  const uint8_t* corners[8];
  lut.kernel(cell, f, w, corners);
  const double x = 0.25, y = 0.5, z = 0.75;
  // The order matters as well as the values: four corners at the lower node of input 0, walked
  // around the square of inputs 1 and 2, then the same walk at the upper node. Entry 1 weighs 0.75
  // * 0.5 * 0.75 = 0.28125.
  const struct {
    int offset;  // input 0 stride 4, input 1 stride 2, input 2 stride 1
    double weight;
  } expected[8] = {
      {0, (1 - x) * (1 - y) * (1 - z)},
      {1, (1 - x) * (1 - y) * z},
      {3, (1 - x) * y * z},
      {2, (1 - x) * y * (1 - z)},
      {4, x * (1 - y) * (1 - z)},
      {5, x * (1 - y) * z},
      {7, x * y * z},
      {6, x * y * (1 - z)},
  };
  for (int j = 0; j < 8; ++j) {
    EXPECT_EQ(corners[j] - data.data(), expected[j].offset) << j;
    EXPECT_DOUBLE_EQ(w[j], expected[j].weight) << j;
  }
}

struct TetraCase {
  double f[3];
  int order[3];  // inputs by fraction, largest first
};

// The kernel walks from the cell's base corner to the opposite one, stepping along the input with
// the largest fraction first. Fractions 0.7, 0.2, 0.1 visit offsets 0, 4, 6, 7 with weights 0.3,
// 0.5, 0.1, 0.1.
TEST(LutKernels, TetrahedralOrdersInputsByFractionWithTiesToTheHigherInput) {
  CMS_CCM_LUT_3D_OPT_Tetra lut;
  const int32_t sizes[3] = {2, 2, 2};
  ASSERT_FALSE(lut.create(3, 1, sizes));
  std::vector<uint8_t> data(8, 0);
  ASSERT_FALSE(lut.setData(data.data(), 3, 1, sizes));
  const int strideOf[3] = {4, 2, 1};
  // On a tie the corner between the two equal inputs gets weight 0, so the tie rule changes which
  // corner is visited but not the interpolated value. For 0.5, 0.5, 0.1 the offsets are 0, 2, 6, 7
  // and the weights 0.5, 0, 0.4, 0.1.
  const TetraCase cases[] = {
      {{0.7, 0.2, 0.1}, {0, 1, 2}}, {{0.1, 0.2, 0.7}, {2, 1, 0}}, {{0.2, 0.7, 0.1}, {1, 0, 2}},
      {{0.5, 0.5, 0.5}, {2, 1, 0}}, {{0.5, 0.5, 0.1}, {1, 0, 2}}, {{0.3, 0.6, 0.6}, {2, 1, 0}},
  };
  for (const TetraCase& c : cases) {
    const int32_t cell[3] = {0, 0, 0};
    double w[4];
    const uint8_t* corners[4];
    lut.kernel(cell, c.f, w, corners);
    int offset = 0;
    EXPECT_EQ(corners[0] - data.data(), 0);
    for (int j = 0; j < 3; ++j) {
      offset += strideOf[c.order[j]];
      EXPECT_EQ(corners[j + 1] - data.data(), offset) << j;
    }
    EXPECT_DOUBLE_EQ(w[0], 1 - c.f[c.order[0]]);
    EXPECT_DOUBLE_EQ(w[1], c.f[c.order[0]] - c.f[c.order[1]]);
    EXPECT_DOUBLE_EQ(w[2], c.f[c.order[1]] - c.f[c.order[2]]);
    EXPECT_DOUBLE_EQ(w[3], c.f[c.order[2]]);
  }
}

TEST(LutEval, BytesRoundHalfUpAndFloatsClamp) {
  CMS_CCM_LUT_3D_OPT_Tetra lut;
  const int32_t sizes[3] = {2, 2, 2};
  ASSERT_FALSE(lut.create(3, 2, sizes));
  // Output 0 goes 127 -> 128 along input 0, output 1 goes 0 -> 255.
  std::vector<uint8_t> data = {127, 0, 127, 0, 127, 0, 127, 0, 128, 255, 128, 255, 128, 255, 128, 255};
  ASSERT_FALSE(lut.setData(data.data(), 3, 2, sizes));
  const float axis[2] = {0.0f, 1.0f};
  for (uint32_t k = 0; k < 3; ++k) ASSERT_FALSE(lut.setAxis(axis, k));
  const struct {
    float v;
    uint8_t byte0;
  } cases[] = {{0.5f, 128}, {0.4f, 127}, {0.0f, 127}, {1.0f, 128}};
  // Output 0 is 127 plus the fraction: 127.5 rounds up to 128, while 127.4 goes down to 127.
  for (const auto& c : cases) {
    const float in[3] = {c.v, 0.0f, 0.0f};
    uint8_t out[2];
    lut.evalBytes(in, out);
    EXPECT_EQ(out[0], c.byte0) << c.v;
  }
  // Input 5 clamps to the node at 1, so output 1 stays 255 where extrapolation would give 1275.
  const float top[3] = {5.0f, 0.0f, 0.0f};
  float f[2];
  lut.evalFloat(top, f);
  EXPECT_FLOAT_EQ(f[1], 255.0f);
}

TEST(LutData, SetDataRefusesBadShapesAndKeepsThePreviousData) {
  CMS_CCM_LUT_3D_OPT_Cube lut;
  const int32_t sizes[3] = {3, 3, 3};
  ASSERT_FALSE(lut.create(3, 4, sizes));
  EXPECT_EQ(lut.entries, 3 * 3 * 3 * 4);
  std::vector<uint8_t> first(108, 1), second(500, 2);
  ASSERT_FALSE(lut.setData(first.data(), 3, 4, sizes));
  EXPECT_EQ(lut.used, 108);
  // Each stride is the product of the sizes after it and the output count: 3 * 3 * 4 = 36, 3 * 4 =
  // 12, then 4. The last one steps between outputs.
  EXPECT_EQ(lut.stride[0], 36);
  EXPECT_EQ(lut.stride[1], 12);
  EXPECT_EQ(lut.stride[2], 4);
  EXPECT_EQ(lut.stride[3], 1);
  // create fixed the capacity at 108 entries and 4 * 3 * 3 * 4 = 144 exceeds it. A single node
  // leaves no cell to interpolate across.
  const int32_t tooBig[3] = {4, 3, 3}, oneNode[3] = {1, 3, 3};
  EXPECT_TRUE(lut.setData(second.data(), 3, 4, tooBig));
  EXPECT_TRUE(lut.setData(second.data(), 4, 4, sizes));  // more inputs than made
  EXPECT_TRUE(lut.setData(second.data(), 3, 5, sizes));  // more outputs than made
  EXPECT_TRUE(lut.setData(second.data(), 3, 4, oneNode));
  // A refused call must leave the table as it was, so the checks have to run before any member
  // changes.
  EXPECT_EQ(lut.data, first.data());
  EXPECT_EQ(lut.used, 108);
}

TEST(LutData, PrinterTableStridesAndEmptyTables) {
  CMS_CCM_LUT_3D_OPT_Cube lut;
  const int32_t sizes[3] = {24, 24, 24};
  std::vector<uint8_t> data(24 * 24 * 24 * 4, 0);
  EXPECT_TRUE(lut.setData(data.data(), 3, 4, sizes));  // nothing made yet
  float axis[24] = {};
  EXPECT_TRUE(lut.setAxis(axis, 0));
  ASSERT_FALSE(lut.create(3, 4, sizes));
  ASSERT_FALSE(lut.setData(data.data(), 3, 4, sizes));
  EXPECT_EQ(lut.stride[0], 2304);
  EXPECT_EQ(lut.stride[1], 96);
  EXPECT_EQ(lut.stride[2], 4);
  // The table has three inputs, so index 4 is out of range.
  EXPECT_TRUE(lut.setAxis(axis, 4));
  lut.release();
  EXPECT_EQ(lut.entries, -1);
  EXPECT_EQ(lut.used, -1);
  // An empty table reads no data and writes no output.
  const float in[3] = {0, 0, 0};
  // The 9s are markers: evalFloat has to return before touching out once release has set the
  // counts to -1.
  float out[4] = {9, 9, 9, 9};
  lut.evalFloat(in, out);
  for (float v : out) EXPECT_EQ(v, 9.0f);
}

}  // namespace
