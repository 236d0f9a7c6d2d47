// The colour lookup table and its interpolation kernels.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "icc/icc.h"
#include "icc_test_util.h"

namespace {

using icc_test::Bytes;

// A CLUT element of a lutAtoB tag: grid points per input, precision, entries.
Bytes ClutElement(std::vector<uint8_t> grid, int precision, const std::vector<int>& entries) {
  // The header is 20 bytes: 16 grid bytes with unused axes at zero, the precision and 3 bytes of
  // padding. A 2 x 2 table of 8-bit entries therefore takes 24 bytes.
  Bytes b;
  for (int i = 0; i < 16; ++i) b.u8(i < int(grid.size()) ? grid[i] : 0);
  b.u8(uint8_t(precision)).zeros(3);
  for (int e : entries) precision == 1 ? b.u8(uint8_t(e)) : b.u16(uint16_t(e));
  return b;
}

void ReadTable(ICC_subLookupTable& t, std::vector<uint8_t> grid, int precision, int outputs,
               const std::vector<int>& entries) {
  Bytes b = ClutElement(grid, precision, entries);
  // readClut() has to consume exactly the bytes built above. A fatal assertion leaves only this
  // helper, so the calling test still runs on after a failure here.
  ASSERT_EQ(t.readClut(b.data(), -1, int(grid.size()), outputs, b.size()), int(b.size()));
}

float Eval1(const ICC_subLookupTable& t, uint32_t space, std::initializer_list<float> in, int out = 0) {
  // evaluate() works in place on four floats per sample, so inputs not given are padded with zero
  // and the result is picked from the same array. At most four inputs fit.
  float s[4] = {0, 0, 0, 0};
  int i = 0;
  for (float v : in) s[i++] = v;
  t.evaluate(space, s, 1);
  return s[out];
}

TEST(Clut, OneInputKeepsFractionsAndReachesTheTop) {
  ICC_subLookupTable t;
  ReadTable(t, {2}, 1, 1, {0, 255});
  // Inputs use the scale of the entries, 0 to 255 here. 127.5 lies halfway between the two nodes
  // and must come back unrounded.
  EXPECT_EQ(Eval1(t, icc::kSigRGB, {127.5f}), 127.5f);
  EXPECT_EQ(Eval1(t, icc::kSigRGB, {255}), 255.0f);
  EXPECT_EQ(Eval1(t, icc::kSigRGB, {0}), 0.0f);
  EXPECT_EQ(Eval1(t, icc::kSigLab, {255}), 255.0f);
  // Outside the domain the input is held at its edge.
  EXPECT_EQ(Eval1(t, icc::kSigRGB, {300}), 255.0f);
  EXPECT_EQ(Eval1(t, icc::kSigRGB, {-4}), 0.0f);
}

// Nodes (input0, input1): (0,0)=10, (0,1)=50, (1,0)=100, (1,1)=200.
TEST(Clut, SimplexFollowsTheSortedFractions) {
  ICC_subLookupTable t;
  ReadTable(t, {2, 2}, 1, 1, {10, 50, 100, 200});
  // The second input has the larger fraction, so the walk goes (0,0), (0,1), (1,1): 10 + 40 * 0.75
  // + 150 * 0.25 = 77.5. The bilinear blend of all four corners is 1.875 + 28.125 + 6.25 + 37.5 =
  // 73.75, which tells the two kernels apart.
  float out = Eval1(t, icc::kSigRGB, {0.25f * 255, 0.75f * 255});
  EXPECT_FLOAT_EQ(out, ((50.0f - 10.0f) * 0.75f + 10.0f) + (200.0f - 50.0f) * 0.25f);
  EXPECT_FLOAT_EQ(Eval1(t, icc::kSigLab, {0.25f * 255, 0.75f * 255}), 73.75f);  // bilinear
}

TEST(Clut, EqualFractionsGiveOneResult) {
  ICC_subLookupTable t;
  ReadTable(t, {2, 2}, 1, 1, {10, 50, 100, 200});
  float a = Eval1(t, icc::kSigRGB, {127.5f, 127.5f});
  // Stepping along the first input first gives 10 + 45 + 50 = 105; the other order gives 10 + 20 +
  // 75, also 105. The tie-break can therefore change without breaking this test.
  EXPECT_FLOAT_EQ(a, ((100.0f - 10.0f) * 0.5f + 10.0f) + (200.0f - 100.0f) * 0.5f);
}

TEST(Clut, MultilinearAndSimplexAgreeAtNodesOnly) {
  ICC_subLookupTable t;
  std::vector<int> e;
  for (int r = 0; r < 3; ++r)
    for (int g = 0; g < 3; ++g)
      for (int b = 0; b < 3; ++b) e.push_back(r * g * 100 + b * 10);  // bilinear in r and g
  ReadTable(t, {3, 3, 3}, 2, 1, e);
  // On a grid of 3, 32767.5 is exactly node 1, so these samples all sit on nodes, where both
  // kernels must return the stored entry.
  for (float r : {0.0f, 32767.5f, 65535.0f})
    for (float b : {0.0f, 65535.0f})
      EXPECT_FLOAT_EQ(Eval1(t, icc::kSigLab, {r, 32767.5f, b}), Eval1(t, icc::kSigRGB, {r, 32767.5f, b}));
  // In grid units this point is r = 0.5, g = 1.5, b = 0.916. The blend gives 75 + 9.16, but the
  // simplex walk gives 100 + 9.16, because r * g is not affine inside a cell.
  float inside[3] = {16383.75f, 49151.25f, 30000};
  float lab = Eval1(t, icc::kSigLab, {inside[0], inside[1], inside[2]});
  float rgb = Eval1(t, icc::kSigRGB, {inside[0], inside[1], inside[2]});
  EXPECT_NE(lab, rgb);
  // Multilinear reproduces the bilinear function exactly: r*g*100 + b*10 in grid units.
  const float r = 0.5f, g = 1.5f, b = 30000.0f * 2 / 65535.0f;
  EXPECT_NEAR(lab, r * g * 100 + b * 10, 1e-3);
}

TEST(Clut, UnusedOutputsAreCleared) {
  ICC_subLookupTable t;
  ASSERT_EQ(t.create(1, 3, 3, 2), 0);
  // The table has three inputs and three outputs, so 99 is a leftover in the fourth slot. It can
  // only become 0 if evaluate() clears it.
  float s[4] = {10, 20, 30, 99};
  t.evaluate(icc::kSigRGB, s, 1);
  EXPECT_EQ(s[3], 0.0f);
  float m[4] = {10, 20, 30, 99};
  t.evaluate(icc::kSigLab, m, 1);
  EXPECT_EQ(m[3], 0.0f);
}

TEST(Clut, CreateAndReadRefusals) {
  ICC_subLookupTable t;
  EXPECT_EQ(t.create(1, 5, 3, 2), 1);
  EXPECT_EQ(t.create(1, 3, 5, 2), 1);
  // 255^4 * 4 is about 16.9 billion entries, which does not fit in 32 bits.
  EXPECT_EQ(t.create(2, 4, 4, 255), 1);  // more entries than any table may hold
  ICC_subLookupTable r;
  std::vector<int> e(8, 0);
  Bytes zeroGrid = ClutElement({2, 0, 2}, 1, e);
  EXPECT_EQ(r.readClut(zeroGrid.data(), -1, 3, 1, zeroGrid.size()), 0);
  Bytes bigGrid = ClutElement({2, 201}, 1, e);
  EXPECT_EQ(r.readClut(bigGrid.data(), -1, 2, 1, bigGrid.size()), 0);
  Bytes precision3 = ClutElement({2}, 3, {0, 0});
  EXPECT_EQ(r.readClut(precision3.data(), -1, 1, 1, precision3.size()), 0);
  Bytes truncated = ClutElement({2, 2}, 2, {1, 2, 3, 4});
  // Four 16-bit entries and the header make 28 bytes; one byte less must be refused.
  EXPECT_EQ(r.readClut(truncated.data(), -1, 2, 1, truncated.size() - 1), 0);
  // 200^4 x 4 entries: counted in 64 bits and refused for the bytes at hand.
  Bytes huge = ClutElement({200, 200, 200, 200}, 2, {});
  EXPECT_EQ(r.readClut(huge.data(), -1, 4, 4, huge.size()), 0);
  // After a run of refused reads the table still reports no entries.
  EXPECT_EQ(r.getEntryCount(), 0);
}

TEST(Clut, StridesFollowTheGrid) {
  ICC_subLookupTable t;
  // The last input varies fastest, so with one output the strides are 561, 33 and 1.
  ReadTable(t, {9, 17, 33}, 1, 1, std::vector<int>(9 * 17 * 33, 0));
  const int v1[1] = {77};
  // Node (0,1,0) has flat index 33, the same as (0,0,33) below. The bounds hold for the flat index
  // and not for each axis, so both coordinates name one node.
  const int a[3] = {0, 1, 0};
  ASSERT_EQ(t.setNode(a, v1), 0);
  int out[1];
  const int same[3] = {0, 0, 33};  // outside its axis, still node 33
  ASSERT_EQ(t.getNode(same, out), 0);
  EXPECT_EQ(out[0], 77);
  const int b[3] = {1, 0, 0};
  const int v2[1] = {88};
  ASSERT_EQ(t.setNode(b, v2), 0);
  const int sameB[3] = {0, 17, 0};  // 17 x 33 = 561
  ASSERT_EQ(t.getNode(sameB, out), 0);
  EXPECT_EQ(out[0], 88);
  // 9 * 561 = 5049 is one past the last node, and the negative coordinate below gives index -1;
  // both must be refused.
  const int past[3] = {9, 0, 0};
  EXPECT_EQ(t.setNode(past, v1), 1);
  const int negative[3] = {0, 0, -1};
  EXPECT_EQ(t.getNode(negative, out), 1);
  ICC_subLookupTable empty;
  EXPECT_EQ(empty.setNode(a, v1), 1);
}

TEST(Clut, SetNodeClampsToTheEntryWidth) {
  ICC_subLookupTable t;
  ASSERT_EQ(t.create(1, 2, 2, 3), 0);
  const int c[2] = {2, 2};
  // One value above and one below the 8-bit range, so both ends of the clamp are seen.
  const int v[2] = {300, -5};
  ASSERT_EQ(t.setNode(c, v), 0);
  int out[2];
  ASSERT_EQ(t.getNode(c, out), 0);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 0);
  // 3 x 3 nodes with 2 outputs each: the count is of entries, not of nodes.
  EXPECT_EQ(t.getEntryCount(), 18);
}

TEST(Clut, OnePointAxesStayOnTheirNode) {
  ICC_subLookupTable t;
  // With one grid point per axis there is no cell to interpolate across. Whatever the input, even
  // the top value, the result must be the single node.
  ASSERT_EQ(t.create(2, 3, 2, 1), 0);
  const int c[3] = {0, 0, 0};
  const int v[2] = {1000, 2000};
  ASSERT_EQ(t.setNode(c, v), 0);
  float s[4] = {65535, 30000, 0, 0};
  t.evaluate(icc::kSigRGB, s, 1);
  EXPECT_EQ(s[0], 1000.0f);
  EXPECT_EQ(s[1], 2000.0f);
  float m[4] = {65535, 30000, 12, 0};
  t.evaluate(icc::kSigLab, m, 1);
  EXPECT_EQ(m[1], 2000.0f);
}

TEST(Clut, CopyKeepsGeometryAndKernels) {
  ICC_subLookupTable a, b;
  // Copying a table that was never filled is an error.
  EXPECT_EQ(a.copyTo(b), 1);
  ReadTable(a, {2, 3}, 2, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  ASSERT_EQ(a.copyTo(b), 0);
  EXPECT_EQ(b.getGridPoints(1), 3);
  EXPECT_EQ(b.getMaxValue(), 65535);
  // The top of both axes is node (1,2), the sixth and last one, which holds entries 10 and 11.
  float s[4] = {65535, 65535, 0, 0};
  b.evaluate(icc::kSigRGB, s, 1);
  EXPECT_EQ(s[0], 10.0f);
  EXPECT_EQ(s[1], 11.0f);
  // 12 entries of 2 bytes each. The final byte is the low half of the last entry, so the output is
  // big-endian.
  uint8_t out[24];
  EXPECT_EQ(b.serialize(out), 24);
  EXPECT_EQ(out[23], 11);
}

// Every kernel reproduces affine functions: a table filled from one is interpolated exactly.
TEST(Clut, EveryKernelReproducesAffineTables) {
  // The fixed seed makes every run test the same points.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int precision : {1, 2})
    for (int inputs = 1; inputs <= 4; ++inputs)
      for (int outputs = 1; outputs <= 4; ++outputs) {
        // Four inputs use the smaller grid to limit the table: 5^4 = 625 nodes against 7^3 = 343
        // for three inputs.
        const int grid = inputs == 4 ? 5 : 7;
        const float top = precision == 1 ? 255.0f : 65535.0f;
        ICC_subLookupTable t;
        ASSERT_EQ(t.create(precision, inputs, outputs, grid), 0);
        // f_k(x) = top * (0.1 + sum_i w_ik x_i) with sum_i w_ik <= 0.8, x in 0..1.
        float w[4][4];
        // Each weight is at most 0.8 / inputs, so f stays between 0.1 and 0.9 and no node is
        // clamped, which would spoil the affine function.
        for (int k = 0; k < 4; ++k)
          for (int i = 0; i < 4; ++i) w[i][k] = (0.8f / inputs) * ((i + k) % 3 + 1) / 3.0f;
        int node[4] = {0, 0, 0, 0};
        int total = 1;
        for (int i = 0; i < inputs; ++i) total *= grid;
        for (int n = 0; n < total; ++n) {
          // Splits n into grid digits, last input fastest: with three inputs on a grid of 7, n = 9
          // is node (0,1,2).
          int rest = n;
          for (int i = inputs - 1; i >= 0; --i) {
            node[i] = rest % grid;
            rest /= grid;
          }
          int values[4];
          for (int k = 0; k < outputs; ++k) {
            float f = 0.1f;
            for (int i = 0; i < inputs; ++i) f += w[i][k] * node[i] / float(grid - 1);
            // Nodes hold integers, so each may be off by up to half a unit. Interpolation weights
            // sum to one and cannot enlarge that, so the tolerance of one unit plus a small float
            // term below is enough.
            values[k] = int(std::lround(f * top));
          }
          ASSERT_EQ(t.setNode(node, values), 0);
        }
        for (int trial = 0; trial < 200; ++trial) {
          float x[4] = {unit(rng), unit(rng), unit(rng), unit(rng)};
          for (uint32_t space : {icc::kSigLab, icc::kSigCMYK}) {
            float s[4] = {0, 0, 0, 0};
            for (int i = 0; i < inputs; ++i) s[i] = x[i] * top;
            t.evaluate(space, s, 1);
            for (int k = 0; k < outputs; ++k) {
              float f = 0.1f;
              for (int i = 0; i < inputs; ++i) f += w[i][k] * x[i];
              ASSERT_NEAR(s[k], f * top, 1.0f + top * 1e-5f)
                  << "precision " << precision << " inputs " << inputs << " outputs " << outputs;
            }
            for (int k = outputs; k < 4; ++k) ASSERT_EQ(s[k], 0.0f);
          }
        }
      }
}

}  // namespace
