/*
 * Checks the colour maths against hand-worked values, known matrices and round trips. Hues are in
 * units of pi, so 0.5 is a right angle, and a neutral colour has the hue -1. The matrix and IPT
 * tests use both float and double calls, and functions that can refuse their input return 0 for
 * success and -1 for refusal.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "color_engine/color_math.h"

namespace {

// Signs of both a and b decide the quadrant, which a plain b / a would lose: (1, 1) and (-1, -1)
// have the same ratio but give 0.25 and 1.25. The last case has the ratio sqrt(3), which is 60
// degrees or 1/3.
TEST(HueTest, HueAngleOfAxesDiagonalsAndNeutral) {
  struct Case {
    float a, b, hue;
  };
  const Case cases[] = {
      {0, 0, -1.0f}, {1, 0, 0.0f},   {0, 1, 0.5f},    {-1, 0, 1.0f},  {0, -1, 1.5f},
      {1, 1, 0.25f}, {-1, 1, 0.75f}, {-1, -1, 1.25f}, {1, -1, 1.75f}, {3, 3 * std::sqrt(3.0f), 1.0f / 3},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(HueAngle(c.a, c.b), c.hue, 1e-6f) << c.a << "," << c.b;
  }
}

TEST(HueTest, HueToABPutsEachHueInItsQuadrant) {
  struct Case {
    float hue, a, b;
  };
  const float r = 10.0f / std::sqrt(2.0f);
  const Case cases[] = {{0.0f, 10, 0},   {0.5f, 0, 10},  {1.0f, -10, 0},
                        {1.5f, 0, -10},  {0.25f, r, r},  {0.75f, -r, r},
                        {1.25f, -r, -r}, {1.75f, r, -r}, {1.0f / 6, 10 * std::sqrt(3.0f) / 2, 5}};
  for (const auto& c : cases) {
    // The starting value 99 matches no expected result, so an output left unwritten is caught.
    float a = 99;
    float b = 99;
    EXPECT_EQ(HueToAB(c.hue, 10.0f, &a, &b), 0);
    EXPECT_NEAR(a, c.a, 1e-4f) << "hue " << c.hue;
    EXPECT_NEAR(b, c.b, 1e-4f) << "hue " << c.hue;
  }
}

TEST(HueTest, HueToABInvertsHueAngle) {
  // Runs from 0.01 to 1.99 and leaves out 0 and 2, the same direction, where a tiny rounding error
  // in b could move the angle from one end of the range to the other.
  for (int i = 1; i < 200; ++i) {
    const float h = i / 100.0f;
    float a;
    float b;
    HueToAB(h, 25.0f, &a, &b);
    EXPECT_NEAR(HueAngle(a, b), h, 2e-5f);
    EXPECT_NEAR(Chroma(a, b), 25.0f, 1e-4f);
  }
}

TEST(HueTest, PowScaledAndChroma) {
  // The scale goes inside the power: (2 * 1.5)^3 = 27, whereas scaling afterwards would give 2 *
  // 3.375 = 6.75.
  EXPECT_FLOAT_EQ(PowScaled(2.0f, 3.0f, 1.5f), 27.0f);
  EXPECT_FLOAT_EQ(PowScaled(0.5f, 2.2f, 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(Chroma(3.0f, -4.0f), 5.0f);
}

TEST(MatrixTest, EveryMulMatrix3MemberComputesRowsTimesTriple) {
  const float mf[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10};
  const double md[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10};
  const float vf[3] = {1, -1, 2};
  const double vd[3] = {1, -1, 2};
  const double expected[3] = {5, 11, 19};
  float of[3];
  double od[3];
  MulMatrix3(mf, vf, of);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(of[i], expected[i]);
  MulMatrix3(md, vd, od);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(od[i], expected[i]);
  MulMatrix3(mf, vd, of);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(of[i], expected[i]);
  MulMatrix3(mf, vf, od);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(od[i], expected[i]);
  // In place.
  float v[3] = {1, -1, 2};
  // Output and input are the same array, so the input must be read before it is overwritten.
  // Otherwise the second row would use the new 5 instead of 1 and give 20 - 5 + 12 = 27, not 11.
  MulMatrix3(mf, v, v);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(v[i], expected[i]);
}

TEST(MatrixTest, XyYToXYZAndScaleByWhite) {
  float xyz[3] = {7, 7, 7};
  // With Y = 1, X is x / y = 0.3127 / 0.3290 and Z is (1 - x - y) / y = 0.3583 / 0.3290. Both
  // divide by y, hence the refusal of y = 0 below.
  ASSERT_EQ(XyYToXYZ(1.0f, 0.3127f, 0.3290f, xyz), 0);
  EXPECT_NEAR(xyz[0], 0.95046f, 1e-4f);
  EXPECT_FLOAT_EQ(xyz[1], 1.0f);
  EXPECT_NEAR(xyz[2], 1.08906f, 1e-4f);
  EXPECT_EQ(XyYToXYZ(1.0f, 0.3f, 0.0f, xyz), -1);

  float t[3] = {1.0f, 2.0f, 3.0f};
  const float src[3] = {2.0f, 4.0f, 1.0f};
  const float dst[3] = {1.0f, 1.0f, 2.0f};
  ScaleByWhite(t, src, dst);
  EXPECT_FLOAT_EQ(t[0], 0.5f);
  EXPECT_FLOAT_EQ(t[1], 0.5f);
  EXPECT_FLOAT_EQ(t[2], 6.0f);
  double td[3] = {1.0, 2.0, 3.0};
  const double srcd[3] = {2.0, 4.0, 1.0};
  const double dstd[3] = {1.0, 1.0, 2.0};
  ScaleByWhite(td, srcd, dstd);
  EXPECT_DOUBLE_EQ(td[2], 6.0);
}

TEST(MatrixTest, SrgbPrimariesGiveTheTextbookMatrices) {
  float m[9];
  ASSERT_EQ(PrimariesToRGBMatrix(0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.3290f, m), 0);
  const float rgbToXyz[9] = {0.4124f, 0.3576f, 0.1805f, 0.2126f, 0.7152f, 0.0722f, 0.0193f, 0.1192f, 0.9505f};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], rgbToXyz[i], 2e-4f) << i;
  // RGB (1, 1, 1) lands on the white with Y = 1.
  EXPECT_NEAR(m[3] + m[4] + m[5], 1.0f, 1e-6f);

  float inv[9];
  ASSERT_EQ(PrimariesToXYZToRGBMatrix(0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.3290f, inv), 0);
  const float xyzToRgb[9] = {3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f,
                             0.0415f, 0.0557f,  -0.2040f, 1.0570f};
  // The tolerance is ten times that of the forward matrix, because inverting enlarges small
  // differences in the rounded inputs.
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(inv[i], xyzToRgb[i], 2e-3f) << i;
}

TEST(MatrixTest, DegeneratePrimariesAreRefusedAndLeaveTheMatrix) {
  float m[9];
  // The fill value shows whether a refused call wrote anything; it is checked once, after the
  // three calls.
  for (float& v : m) v = 42.0f;
  // Three primaries on one line.
  EXPECT_EQ(PrimariesToRGBMatrix(0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f, 0.3127f, 0.3290f, m), -1);
  EXPECT_EQ(PrimariesToXYZToRGBMatrix(0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f, 0.3127f, 0.3290f, m), -1);
  // A white with y = 0.
  EXPECT_EQ(PrimariesToRGBMatrix(0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3f, 0.0f, m), -1);
  for (float v : m) EXPECT_EQ(v, 42.0f);
}

TEST(IptTest, ReferenceWhiteHasLightness100AndNoHue) {
  const double white[3] = {95.0316, 100.0, 108.881};
  double ipt[3];
  ASSERT_EQ(XYZToIPT(white, ipt), 0);
  EXPECT_NEAR(ipt[0], 100.0, 0.05);
  EXPECT_NEAR(ipt[1], 0.0, 0.05);
  EXPECT_NEAR(ipt[2], 0.0, 0.05);
  const double black[3] = {0, 0, 0};
  XYZToIPT(black, ipt);
  for (double v : ipt) EXPECT_EQ(v, 0.0);
}

TEST(IptTest, ForwardThenInverseReturnsTheInput) {
  // The sample with X = -2 makes the round trip cope with a negative component, where a plain
  // fractional power could give NaN.
  const double samples[][3] = {{95.0316, 100.0, 108.881}, {41.24, 21.26, 1.93}, {18.05, 7.22, 95.05},
                               {0.5, 0.4, 0.3},           {-2.0, 1.0, 3.0},     {60.0, 80.0, 5.0}};
  for (const auto& s : samples) {
    double ipt[3];
    double back[3];
    XYZToIPT(s, ipt);
    IPTToXYZ(ipt, back);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], s[i], 1e-9 * (1.0 + std::fabs(s[i]))) << i;
  }
  const float f[3] = {30.0f, 40.0f, 50.0f};
  float ipt[3];
  float back[3];
  XYZToIPT(f, ipt);
  IPTToXYZ(ipt, back);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], f[i], 1e-3f);
}

}  // namespace
