// The density model: filter correction, node interpolation, regularisation
// and the two weighted least-squares fits, floor and outlier pass.
#include "color_dcs/density_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "color_tables/cmdt_layout.h"

namespace {

using dcs::DensityPlane;

// Copies bytes because a table offset need not be aligned for a float, and storing through a cast
// pointer would be undefined. The caller must keep at + 4 within the table.
void PutF32(std::vector<uint8_t>& t, size_t at, float v) {
  std::memcpy(t.data() + at, &v, sizeof v);
}
// The eight-byte counterpart of PutF32, used for the reference data, which is stored as doubles.
void PutF64(std::vector<uint8_t>& t, size_t at, double v) {
  std::memcpy(t.data() + at, &v, sizeof v);
}

// A CONVERT table for plane 0: curves A identity, curves B j * 1.1 (the
// sensor reads 10 % above the conversion), blend 0.25, the given limits.
std::vector<uint8_t> Convert(float first, float last, float gain, float tolerance) {
  // Zero-filled first, so the planes that are not set up here hold zero curves and limits. A
  // caller must use plane 0.
  std::vector<uint8_t> t(cmdt::kConvertSize, 0);
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 256; ++j) {
      t[cmdt::kConvertA + 256 * i + j] = uint8_t(j);
      // j / 10 is an integer division: 50 gives 55 and 230 gives 253. From 233 on the sum would
      // pass 255 and wrap in a byte, so it is held at 255.
      t[cmdt::kConvertB + 256 * i + j] = uint8_t(std::min(255, j + j / 10));
    }
  // One blend factor per patch: 0.25 of the result comes from curve B and 0.75 from the scaled
  // curve A.
  for (int i = 0; i < 7; ++i) PutF32(t, cmdt::kConvertBlend + 4 * i, 0.25f);
  // The limits are four consecutive floats: first, last, gain and tolerance.
  PutF32(t, cmdt::kConvertLimits + 0, first);
  PutF32(t, cmdt::kConvertLimits + 4, last);
  PutF32(t, cmdt::kConvertLimits + 8, gain);
  PutF32(t, cmdt::kConvertLimits + 12, tolerance);
  return t;
}

// The identity conversion: a corrected density is the measured one on the
// sensor's 0.01 grid.
std::vector<uint8_t> IdentityConvert() {
  std::vector<uint8_t> t(cmdt::kConvertSize, 0);
  for (int p = 0; p < 4; ++p) {
    for (int i = 0; i < 7; ++i)
      for (int j = 0; j < 256; ++j) {
        // A plane's curves take 7 * 256 = 1792 bytes, so plane p starts at 1792 * p.
        t[cmdt::kConvertA + 1792 * p + 256 * i + j] = uint8_t(j);
        t[cmdt::kConvertB + 1792 * p + 256 * i + j] = uint8_t(j);
      }
    // A blend of 1 leaves the conversion share at zero, so the corrected value is curve B's alone.
    // The seven floats of a plane take 28 bytes and its four limits 16.
    for (int i = 0; i < 7; ++i) PutF32(t, cmdt::kConvertBlend + 28 * p + 4 * i, 1.0f);
    PutF32(t, cmdt::kConvertLimits + 16 * p, 1.0f);
    PutF32(t, cmdt::kConvertLimits + 16 * p + 4, 5.0f);
  }
  return t;
}

struct ScaleCase {
  float gain;
  float tolerance;
  double scale;  // 1 + (1.1 - 1) * gain, held within 1 -+ tolerance
};

class FilterCorrectionTest : public ::testing::TestWithParam<ScaleCase> {};

// Patches 0, 0.5, 1.0, 1.5, 2.0, 2.3, 2.55: the range is 2.55, so the
// relative and absolute indexes are both d * 100; every ratio is 1.1.
TEST_P(FilterCorrectionTest, BlendsSensorAndScaledConversion) {
  const ScaleCase& c = GetParam();
  const std::vector<uint8_t> convert = Convert(1.0f, 5.0f, c.gain, c.tolerance);
  // The lowest patch is 0 and the highest 2.55, so 0.5 gives index 50 both on the absolute 0.01
  // grid and relative to the range.
  const double measured[7] = {0.0, 0.5, 1.0, 1.5, 2.0, 2.3, 2.55};
  double corrected[7];
  dcs::CorrectForFilter(convert.data(), 0, measured, corrected);
  // corrected = 0.25 * B * 0.01 + 0.75 * A * scale * 2.55 / 255.
  const double sensor[7] = {0.0, 0.55, 1.10, 1.65, 2.20, 2.53, 2.55};
  // For patch 1 with scale 1.05 the sum is 0.25 * 0.55 + 0.75 * 0.5 * 1.05 = 0.53125. The last
  // sensor value is 2.55 and not 2.80 because curve B stops at 255.
  for (int i = 0; i < 7; ++i)
    EXPECT_NEAR(corrected[i], 0.25 * sensor[i] + 0.75 * measured[i] * c.scale, 1e-9) << i;
}

INSTANTIATE_TEST_SUITE_P(Scales, FilterCorrectionTest,
                         ::testing::Values(ScaleCase{0.5f, 0.1f, 1.05}, ScaleCase{1.0f, 0.2f, 1.10},
                                           ScaleCase{1.0f, 0.02f, 1.02}, ScaleCase{0.0f, 0.1f, 1.0}));

TEST(FilterCorrectionTest, FlatMeasurementUsesTheSensorCurveAndTheFirstDensity) {
  const std::vector<uint8_t> convert = Convert(1.0f, 5.0f, 0.5f, 0.1f);
  // Seven equal patches have a range of 0, so a position relative to that range cannot be formed.
  const double measured[7] = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
  double corrected[7];
  dcs::CorrectForFilter(convert.data(), 0, measured, corrected);
  // The sensor share reads curve B at index 50 as 0.55 and the other share is the first density
  // itself: 0.1375 + 0.375 = 0.5125 for every patch.
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(corrected[i], 0.25 * 0.55 + 0.75 * 0.5, 1e-9);
}

TEST(DensityNodesTest, InterpolatesLinearlyInNodeIndex) {
  // The seven patches sit on nodes 0, 3, 5, 7, 9, 12 and 15. Between 0 and 3 the gap of 0.9 is
  // split into three steps of 0.3; between 3 and 5 the gap of 0.1 into two of 0.05.
  const double corrected[7] = {0.0, 0.9, 1.0, 1.2, 1.2, 1.5, 2.1};
  double y[16];
  dcs::InterpolateNodes(corrected, y);
  const double expected[16] = {0.0, 0.3, 0.6, 0.9, 0.95, 1.0, 1.1, 1.2,
                               1.2, 1.2, 1.3, 1.4, 1.5,  1.7, 1.9, 2.1};
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(y[k], expected[k], 1e-12) << k;
}

struct LambdaCase {
  double deviation;  // relative deviation at node 7
  double expected;
};

class RegularisationTest : public ::testing::TestWithParam<LambdaCase> {};

// gain 4, threshold 0.2: lambda = min(10, 4 (e - 0.2)^2) from e = 0.2 on.
TEST_P(RegularisationTest, GrowsWithTheSquaredExcessOverTheThreshold) {
  double t[16];
  double y[16];
  // Measurement and reference agree everywhere but at node 7, a measured node, so that node alone
  // decides the largest deviation.
  for (int k = 0; k < 16; ++k) t[k] = y[k] = 0.5 + 0.1 * k;
  y[7] = t[7] * (1.0 + GetParam().deviation);
  // -1 cannot be a valid weight, so a call that reported success without writing lambda would be
  // noticed.
  double lambda = -1.0;
  ASSERT_TRUE(dcs::RegularisationWeight(y, t, 4.0, 0.2, &lambda));
  EXPECT_NEAR(lambda, GetParam().expected, 1e-12);
}

// The sign of a deviation does not matter: -0.7 and 0.7 both give 4 * 0.5^2 = 1. For 2.2 the
// formula gives 4 * 2^2 = 16, which is limited to 10, and 0.19 is still below the threshold.
INSTANTIATE_TEST_SUITE_P(Deviations, RegularisationTest,
                         ::testing::Values(LambdaCase{0.0, 0.0}, LambdaCase{0.19, 0.0}, LambdaCase{-0.7, 1.0},
                                           LambdaCase{0.7, 1.0}, LambdaCase{2.2, 10.0}));

TEST(RegularisationTest, ZeroReferenceAtAMeasuredNodeIsRefused) {
  double t[16];
  double y[16];
  for (int k = 0; k < 16; ++k) t[k] = y[k] = 0.5;
  // Node 0 is a measured node, and its relative deviation would divide by this zero.
  t[0] = 0.0;
  double lambda = 0.0;
  EXPECT_FALSE(dcs::RegularisationWeight(y, t, 4.0, 0.2, &lambda));
  // An unmeasured node does not count.
  t[0] = 0.5;
  // Node 1 lies between the measured nodes 0 and 3, so its reference is not used as a divisor.
  t[1] = 0.0;
  EXPECT_TRUE(dcs::RegularisationWeight(y, t, 4.0, 0.2, &lambda));
}

TEST(GaussJordanTest, SolvesWithoutRowExchange) {
  double n[3][3] = {{2, 1, 0}, {1, 3, 1}, {0, 1, 4}};
  // Each right-hand side is the sum of its row, so the solution is 1, 1, 1. The pivots are 2, then
  // 3 - 1 / 2 = 2.5, then 4 - 1 / 2.5 = 3.6, none near zero.
  double b[3] = {3, 5, 5};
  double c[3] = {};
  ASSERT_TRUE(dcs::SolveGaussJordan(n, b, 3, c));
  for (double v : c) EXPECT_NEAR(v, 1.0, 1e-12);
}

TEST(GaussJordanTest, RefusesZeroOrTinyPivots) {
  struct Case {
    double n[3][3];
    int size;
  };
  // The solver does not exchange rows, so a zero or tiny pivot is refused even where the system
  // has a solution, as in the first two cases. In the third, eliminating the first column leaves 4
  // - 2 * 2 = 0.
  const Case cases[] = {
      {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, 3},      // needs a row exchange
      {{{1e-20, 1, 0}, {1, 1, 0}, {0, 0, 1}}, 3},  // tiny first pivot
      {{{1, 2, 0}, {2, 4, 0}, {0, 0, 0}}, 2},      // singular: second pivot 0
      {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 1},      // empty basis
  };
  for (const Case& k : cases) {
    double n[3][3];
    std::memcpy(n, k.n, sizeof n);
    double b[3] = {1, 1, 1};
    // The 7s stand for earlier coefficients: a refused system must leave them as they were.
    double c[3] = {7, 7, 7};
    EXPECT_FALSE(dcs::SolveGaussJordan(n, b, k.size, c));
    EXPECT_EQ(c[0], 7.0);
  }
}

// Measured nodes count 1 and interpolated ones 0.5, since the latter carry no information of their
// own.
const double kW0[16] = {1, 0.5, 0.5, 1, 0.5, 1, 0.5, 1, 0.5, 1, 0.5, 0.5, 1, 0.5, 0.5, 1};
const double kGL[16] = {1, 1, 1, 1, 1, 1, 1, 1, 0.98, 0.85, 0.5, 0.2, 0.1, 0.05, 0.03, 0.01};
// The mirror image of kGL, for the upper half: entry k equals kGL[15 - k].
const double kGH[16] = {0.01, 0.03, 0.05, 0.1, 0.2, 0.5, 0.85, 0.98, 1, 1, 1, 1, 1, 1, 1, 1};

// One shape: the fit is the weighted mean of (w0 y + lambda w1 t) over
// (w0 + lambda w1), weighted by the half's weights.
TEST(DensityFitTest, OneShapeGivesTheWeightedMean) {
  // With lambda 0 the reference drops out and the fit is the weighted mean of y; 0.5 draws it
  // towards t.
  for (double lambda : {0.0, 0.5}) {
    DensityPlane plane;
    for (int k = 0; k < 16; ++k) {
      plane.basis[0][0][k] = plane.basis[1][0][k] = 1.0;
      plane.y[k] = 0.1 * k;
      plane.t[k] = 0.05 * k + 0.2;
      // Alternating reference weights, together with differing y and t, make a mix-up of the two
      // weight sets change the mean.
      plane.w1[k] = k % 2 ? 1.0 : 0.5;
    }
    plane.lambda = lambda;
    for (int half = 0; half < 2; ++half) {
      const double* g = half == 0 ? kGL : kGH;
      double num = 0.0;
      double den = 0.0;
      for (int k = 0; k < 16; ++k) {
        num += (kW0[k] * plane.y[k] + lambda * plane.w1[k] * plane.t[k]) * g[k];
        den += (kW0[k] + lambda * plane.w1[k]) * g[k];
      }
      ASSERT_TRUE(dcs::FitHalf(&plane, half));
      // All 16 nodes enter the sums, but a fit writes just its own half: nodes 0 to 7 for half 0
      // and 8 to 15 for half 1.
      for (int k = 8 * half; k < 8 * half + 8; ++k) EXPECT_NEAR(plane.result[k], num / den, 1e-12) << k;
      // Shapes that were not filled in count as absent, so the system shrinks to one unknown and
      // their coefficients are 0.
      EXPECT_EQ(plane.c[1], 0.0);
      EXPECT_EQ(plane.c[2], 0.0);
    }
  }
}

// Two shapes, 1 and the node index: a weighted straight-line regression,
// solved here by Cramer's rule.
TEST(DensityFitTest, TwoShapesGiveTheWeightedRegressionLine) {
  DensityPlane plane;
  for (int k = 0; k < 16; ++k) {
    plane.basis[0][0][k] = 1.0;
    plane.basis[0][1][k] = k;
    // The offsets keep y off a straight line. With collinear data the weights would cancel and a
    // wrong weight would go unnoticed.
    plane.y[k] = 0.1 * k + (k % 3 == 0 ? 0.05 : -0.02);
    plane.t[k] = 0.2 + 0.08 * k;
    plane.w1[k] = 1.0;
  }
  plane.lambda = 0.3;
  // These are the sums of the 2 x 2 normal equations: w is a node's combined weight and v its
  // weighted value, both faded by the lower half's weights.
  double sw = 0, swx = 0, swxx = 0, swy = 0, swxy = 0;
  for (int k = 0; k < 16; ++k) {
    const double w = (kW0[k] + 0.3) * kGL[k];
    const double v = (kW0[k] * plane.y[k] + 0.3 * plane.t[k]) * kGL[k];
    sw += w;
    swx += w * k;
    swxx += w * k * k;
    swy += v;
    swxy += v * k;
  }
  // The shared denominator sw * swxx - swx^2 is the determinant. It is positive because the
  // weights are positive and the node indexes differ.
  const double slope = (sw * swxy - swx * swy) / (sw * swxx - swx * swx);
  const double offset = (swy - slope * swx) / sw;
  ASSERT_TRUE(dcs::FitHalf(&plane, 0));
  EXPECT_NEAR(plane.c[0], offset, 1e-12);
  EXPECT_NEAR(plane.c[1], slope, 1e-12);
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(plane.result[k], offset + slope * k, 1e-12) << k;
}

TEST(DensityFitTest, ThreeShapesReproduceADataSetTheyCanDescribe) {
  DensityPlane plane;
  for (int k = 0; k < 16; ++k) {
    const double x = k / 15.0;
    plane.basis[1][0][k] = 1.0;
    plane.basis[1][1][k] = x;
    plane.basis[1][2][k] = x * x;
    // y is an exact combination of the three shapes, so the residual can be zero and the weights
    // have no influence on the coefficients.
    plane.y[k] = 0.1 + 0.9 * x + 0.5 * x * x;
  }
  ASSERT_TRUE(dcs::FitHalf(&plane, 1));
  EXPECT_NEAR(plane.c[0], 0.1, 1e-9);
  EXPECT_NEAR(plane.c[1], 0.9, 1e-9);
  EXPECT_NEAR(plane.c[2], 0.5, 1e-9);
  for (int k = 8; k < 16; ++k) EXPECT_NEAR(plane.result[k], plane.y[k], 1e-9);
}

// Where the second shape outweighs the first a hundred times, its
// coefficient is cut to a hundred times the first shape's value.
TEST(DensityFitTest, SecondShapeIsHeldToAHundredTimesTheFirst) {
  DensityPlane plane;
  for (int k = 0; k < 16; ++k) {
    plane.basis[0][0][k] = 1.0;
    plane.basis[0][1][k] = k;
    plane.y[k] = 0.001 + 0.2 * k;  // c0 = 0.001, c1 = 0.2
  }
  ASSERT_TRUE(dcs::FitHalf(&plane, 0));
  // At node 0 the second shape is 0, so its limit has no effect and the first shape's value stands
  // alone.
  EXPECT_NEAR(plane.result[0], 0.001, 1e-12);
  // k = 1: 0.2 > 100 * 0.001 -> c1' = 0.1; from k = 1 on c1' k = 0.1.
  for (int k = 1; k < 8; ++k) EXPECT_NEAR(plane.result[k], 0.001 + 0.1, 1e-12) << k;
}

TEST(DensityFitTest, SingularBasisKeepsTheInterpolatedNodes) {
  const std::vector<uint8_t> convert = IdentityConvert();
  DensityPlane plane;
  const double measured[7] = {0.1, 0.3, 0.5, 0.7, 0.9, 1.1, 1.3};
  std::memcpy(plane.measured, measured, sizeof measured);
  // Two equal shapes make the second pivot of the normal equations zero, so SolveGaussJordan
  // refuses both halves and the result must fall back to y.
  for (int half = 0; half < 2; ++half)
    for (int k = 0; k < 16; ++k) plane.basis[half][0][k] = plane.basis[half][1][k] = 1.0;  // equal rows
  // The references are non-zero here, so lambda can be computed and the fallback is due to the
  // basis alone.
  for (int k = 0; k < 16; ++k) {
    plane.t[k] = 0.1 + 0.08 * k;
    plane.w1[k] = 1.0;
  }
  plane.lambdaGain = 20.0;
  plane.lambdaThreshold = 0.2;
  dcs::FitPlane(convert.data(), 0, &plane);
  for (int k = 0; k < 16; ++k) {
    EXPECT_TRUE(std::isfinite(plane.result[k]));
    // y rises steadily from 0.1, so neither the floor nor the outlier pass changes it and the
    // comparison with the result is exact.
    EXPECT_NEAR(plane.result[k], plane.y[k], 1e-12) << k;
  }
  // Node 4 lies midway between patch 1 at node 3 and patch 2 at node 5: (0.3 + 0.5) / 2 = 0.4.
  EXPECT_NEAR(plane.y[4], 0.4, 1e-9);
}

TEST(DensityFitTest, ZeroReferenceKeepsTheInterpolatedNodes) {
  const std::vector<uint8_t> convert = IdentityConvert();
  DensityPlane plane;
  const double measured[7] = {0.1, 0.3, 0.5, 0.7, 0.9, 1.1, 1.3};
  std::memcpy(plane.measured, measured, sizeof measured);
  // One constant shape per half is solvable, so here it is the reference that stops the fit, not
  // the basis.
  for (int k = 0; k < 16; ++k) plane.basis[0][0][k] = plane.basis[1][0][k] = 1.0;
  // All references zero: the relative deviation is undefined.
  dcs::FitPlane(convert.data(), 0, &plane);
  for (int k = 0; k < 16; ++k) {
    EXPECT_TRUE(std::isfinite(plane.result[k]));
    EXPECT_NEAR(plane.result[k], plane.y[k], 1e-12) << k;
  }
}

// A measurement equal to the reference gives lambda 0; a basis holding the
// measurement's own shape then returns it unchanged.
TEST(DensityFitTest, MeasurementOnTheReferenceIsKept) {
  const std::vector<uint8_t> convert = IdentityConvert();
  DensityPlane plane;
  // The values lie on the 0.01 grid, so the identity conversion returns them and y matches the
  // nodes that FitPlane computes for itself.
  const double measured[7] = {0.1, 0.3, 0.5, 0.7, 0.9, 1.2, 1.5};
  std::memcpy(plane.measured, measured, sizeof measured);
  double y[16];
  dcs::InterpolateNodes(measured, y);
  for (int half = 0; half < 2; ++half)
    for (int k = 0; k < 16; ++k) plane.basis[half][0][k] = y[k];
  for (int k = 0; k < 16; ++k) {
    plane.t[k] = y[k];
    plane.w1[k] = 1.0;
  }
  plane.lambdaGain = 20.0;
  plane.lambdaThreshold = 0.2;
  dcs::FitPlane(convert.data(), 0, &plane);
  // Rounding leaves deviations far below the threshold of 0.2, so the weight is exactly 0 and can
  // be compared without a tolerance.
  EXPECT_EQ(plane.lambda, 0.0);
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(plane.result[k], y[k], 1e-9) << k;
}

TEST(DensityFloorTest, RaisesNodesToNodeZeroAndNodeZeroToZero) {
  struct Case {
    double in[16];
    double out[16];
  };
  const Case cases[] = {
      {{-0.2, -0.3, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.3, 1.4},
       {0.0, 0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.3, 1.4}},
      {{0.3, 0.1, 0.2, 0.4, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.3, 0.2},
       {0.3, 0.3, 0.3, 0.4, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.3, 0.3}},
  };
  // Node 0 is raised to zero first and then serves as the floor: in the first case node 1 goes
  // from -0.3 to 0, not to -0.2. In the second, nodes 1, 2 and 15 rise to 0.3, while the dip at
  // node 4 stays, because this pass does not enforce a rising curve.
  for (const Case& c : cases) {
    double r[16];
    std::memcpy(r, c.in, sizeof r);
    dcs::FloorNodes(r);
    for (int k = 0; k < 16; ++k) EXPECT_DOUBLE_EQ(r[k], c.out[k]) << k;
  }
}

TEST(DensityOutlierTest, PeaksAndDipsTakeTheNearerNeighbour) {
  struct Case {
    const char* name;
    double in[16];
    double out[16];
  };
  const Case cases[] = {
      {"NonDecreasingUnchanged",
       {0.1, 0.2, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.3, 1.4, 1.4},
       {0.1, 0.2, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.3, 1.4, 1.4}},
      // Node 2 peaks, nearer to node 3; node 3 then dips against the old
      // values and meets its replaced predecessor.
      {"PeakThenDip",
       {0.1, 0.2, 0.9, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.3, 1.4, 1.5},
       {0.1, 0.2, 0.3, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.3, 1.4, 1.5}},
      {"EquallyNearTakesTheLater",
       {0.2, 0.5, 0.2, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8},
       {0.2, 0.2, 0.2, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8}},
      {"EndNodesStayTheirNeighboursMove",
       {0.5, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.3, 1.4, 1.5, 0.1},
       {0.5, 0.3, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.3, 1.4, 1.4, 0.1}},
  };
  // Whether a node is a peak or dip is judged on the values before the pass, but the replacement
  // sees the predecessor already changed. In the equal-distance case node 1 becomes 0.2; node 2
  // then dips against the old 0.5 and 0.6, and takes that 0.2. Nodes 0 and 15 have one neighbour
  // and are left alone.
  for (const Case& c : cases) {
    double r[16];
    std::memcpy(r, c.in, sizeof r);
    dcs::RemoveOutliers(r);
    for (int k = 0; k < 16; ++k) EXPECT_DOUBLE_EQ(r[k], c.out[k]) << c.name << " node " << k;
  }
}

// Reference data set by counter: 0..24 stand, others use set 0; the weights
// are relative to the first unless it is zero.
TEST(DensityReferenceTest, ChoosesTheDataSetAndScalesTheWeights) {
  std::vector<uint8_t> ref(cmdt::kRefSize, 0);
  const int plane = 2;
  for (int s = 0; s < 25; ++s)
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 16; ++k) {
        // Sixteen doubles make a row of 128 bytes, three rows a set of 384, and 25 sets a plane of
        // 9600.
        const size_t at = 9600 * plane + 384 * s + 128 * r + 8 * k;
        // The value spells out its own position: 3205 is set 3, row 2, node 5, so a wrong stride
        // shows in the number read back.
        PutF64(ref, at, 1000.0 * s + 100.0 * r + k);
        // The second half's data follow after 4 * 9600 = 38400 bytes. The negative sign keeps the
        // two halves apart.
        PutF64(ref, 38400 + at, -(1000.0 * s + 100.0 * r + k));
      }
  // The per-plane records follow both halves at 2 * 38400 = 76800. A record is 16 references, 16
  // weights and two doubles for gain and threshold: 128 + 128 + 16 = 272 bytes.
  const size_t rec = 76800 + 272 * plane;
  for (int k = 0; k < 16; ++k) {
    PutF64(ref, rec + 8 * k, 0.1 * k);
    PutF64(ref, rec + 128 + 8 * k, 2.0 + k);
  }
  PutF64(ref, rec + 256, 20.0);
  PutF64(ref, rec + 264, 0.2);

  struct Case {
    int32_t counter;
    int set;
  };
  // 24 and 25 are the two sides of the limit; a negative counter falls back to set 0 as well, so
  // it cannot index in front of the data.
  for (const Case c : {Case{0, 0}, Case{3, 3}, Case{24, 24}, Case{25, 0}, Case{30, 0}, Case{-1, 0}}) {
    DensityPlane p;
    dcs::LoadReference(ref.data(), plane, c.counter, &p);
    EXPECT_EQ(p.basis[0][2][5], 1000.0 * c.set + 205) << c.counter;
    EXPECT_EQ(p.basis[1][1][15], -(1000.0 * c.set + 115)) << c.counter;
  }
  DensityPlane p;
  dcs::LoadReference(ref.data(), plane, 0, &p);
  EXPECT_DOUBLE_EQ(p.t[3], 0.3);
  EXPECT_DOUBLE_EQ(p.w1[0], 1.0);
  // The stored weights 2 and 6 are divided by the first one: 6 / 2 = 3.
  EXPECT_DOUBLE_EQ(p.w1[4], 3.0);
  EXPECT_EQ(p.lambdaGain, 20.0);
  EXPECT_EQ(p.lambdaThreshold, 0.2);

  // A zero first weight cannot be a divisor, so the weights are then taken as stored and node 4
  // keeps its 6.
  PutF64(ref, rec + 128, 0.0);
  dcs::LoadReference(ref.data(), plane, 0, &p);
  EXPECT_DOUBLE_EQ(p.w1[0], 0.0);
  EXPECT_DOUBLE_EQ(p.w1[4], 6.0);
}

}  // namespace
