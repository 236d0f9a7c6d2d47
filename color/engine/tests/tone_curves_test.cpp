/*
 * Compares the lightness and contrast curves with tables built here by separate, simpler code,
 * then checks the ends and fixed entries directly. Curves are whole 256-entry arrays, so one
 * comparison covers every input level. Strengths beyond 100 either way must act like the limit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "color_engine/color_math.h"

namespace {

using Curve = std::array<uint8_t, 256>;

uint8_t Round(double v) {
  // Clamping comes before the 0.5 is added, so the largest value is 255.5, which still truncates
  // to 255.
  return static_cast<uint8_t>(std::trunc(std::clamp(v, 0.0, 255.0) + 0.5));
}

// Written from the curve's definition: a lightness shift toward black or white.
Curve ExpectedLightness(int n) {
  Curve c;
  const double x = std::clamp(n, -100, 100) / 100.0;
  for (int i = 0; i < 256; ++i) {
    if (x < 0)
      c[i] = Round(i * (1 + x));
    else
      c[i] = Round(i + x * (255 - i));
  }
  return c;
}

// The broken line through (0,0), A, the middle and B, (255,255), read at
// every entry by interpolating between its knots.
Curve ExpectedContrast(int n) {
  // At n = 50, k is 31.875, which puts A at (95.625, 31.875) and B at (159.375, 223.125). At 100
  // or -100 two knots share an x and the interpolation would divide by zero, so callers stay
  // within -99 to 99.
  const double k = 0.6375 * n;
  const double xs[5] = {0, 63.75 + k, 127.5, 191.25 - k, 255};
  const double ys[5] = {0, 63.75 - k, 127.5, 191.25 + k, 255};
  Curve c;
  for (int i = 0; i < 256; ++i) {
    int s = 0;
    while (s < 3 && i > xs[s + 1]) ++s;
    c[i] = Round(ys[s] + (i - xs[s]) * (ys[s + 1] - ys[s]) / (xs[s + 1] - xs[s]));
  }
  c[0] = 0;
  // Needed for steep curves: at n = 99 the line from A (126.8625, 0.6375) to the middle has slope
  // 199 and gives 28 at entry 127.
  c[127] = 127;
  c[255] = 255;
  return c;
}

Curve Lightness(int n) {
  Curve c;
  MakeLightnessCurve(n, c.data());
  return c;
}

Curve Contrast(int n) {
  Curve c;
  MakeContrastCurve(n, c.data());
  return c;
}

TEST(ToneCurveTest, LightnessCurvesMatchTheirDefinition) {
  for (int n : {0, 1, -1, 25, -25, 50, -50, 99, -99, 100, -100, 150, -150}) {
    EXPECT_EQ(Lightness(n), ExpectedLightness(n)) << "n = " << n;
  }
}

TEST(ToneCurveTest, LightnessEndsAndClamp) {
  Curve identity;
  for (int i = 0; i < 256; ++i) identity[i] = static_cast<uint8_t>(i);
  Curve white;
  white.fill(255);
  Curve black;
  black.fill(0);
  EXPECT_EQ(Lightness(0), identity);
  EXPECT_EQ(Lightness(100), white);
  EXPECT_EQ(Lightness(-100), black);
  EXPECT_EQ(Lightness(150), Lightness(100));
  EXPECT_EQ(Lightness(-150), Lightness(-100));
}

TEST(ToneCurveTest, ContrastCurvesMatchTheBrokenLine) {
  for (int n : {0, 1, -1, 10, -10, 37, -37, 50, -50, 63, -63, 90, -90, 98, -98, 99, -99}) {
    EXPECT_EQ(Contrast(n), ExpectedContrast(n)) << "n = " << n;
  }
}

TEST(ToneCurveTest, ContrastEndsAndFixedPoints) {
  Curve identity;
  for (int i = 0; i < 256; ++i) identity[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(Contrast(0), identity);
  Curve flat;
  flat.fill(127);
  EXPECT_EQ(Contrast(-100), flat);
  EXPECT_EQ(Contrast(-250), flat);
  Curve step;
  // At full contrast entry 127 belongs to the white half, unlike the curves below 100, which hold
  // it at 127.
  for (int i = 0; i < 256; ++i) step[i] = i < 127 ? 0 : 255;
  EXPECT_EQ(Contrast(100), step);
  EXPECT_EQ(Contrast(300), step);
  // At 99 the segment rounding reaches entry 127; the middle stays fixed.
  const Curve c99 = Contrast(99);
  EXPECT_EQ(c99[0], 0);
  EXPECT_EQ(c99[127], 127);
  EXPECT_EQ(c99[255], 255);
  EXPECT_TRUE(std::is_sorted(c99.begin(), c99.end()));
}

}  // namespace
