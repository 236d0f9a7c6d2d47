// Constant-hue boundary: geometry on hand-built polylines and cuts of a gamut.
#include "ccm/ccm_hue_gamut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "ccm/ccm_colour_space.h"
#include "ccm/ccm_gamut.h"
#include "ccm_fixture.h"
#include "color_engine/ccm_param.h"
#include "color_engine/color_math.h"

namespace {

struct CL {
  float c, l;
};

// A boundary at hue 0 (a = C, b = 0) through the given (C, L) points.
CMS_CCM_HueGamut Polyline(const std::vector<CL>& pts) {
  CMS_CCM_HueGamut g;
  g.count = static_cast<int32_t>(pts.size());
  for (size_t k = 0; k < pts.size(); ++k) {
    g.points[k][0] = pts[k].l;
    g.points[k][1] = pts[k].c;
    g.points[k][2] = 0.0f;
    g.points[k][3] = pts[k].c;
  }
  return g;
}

// White to black through a cusp at point 6 (C 50, L 55).
const std::vector<CL> kBoundary = {{0, 100}, {10, 95}, {20, 88}, {30, 80}, {40, 70}, {50, 55},
                                   {40, 40}, {30, 28}, {20, 17}, {10, 8},  {0, 0}};

double Length(const CL& a, const CL& b) {
  return std::hypot(double(b.c) - a.c, double(b.l) - a.l);
}

TEST(HueGamutGeometry, IntersectSearchesUpOrDownInSegmentNumber) {
  CMS_CCM_HueGamut g = Polyline(kBoundary);
  struct Case {
    float l;
    int32_t start;
    bool forward;
    int32_t segment;
    float c;
  } cases[] = {
      {62.5f, 0, true, 4, 45.0f},   // halfway down segment 4
      {55.0f, 0, true, 4, 50.0f},   // the vertex ends segment 4 (fraction snapped to 1)
      {40.0f, 0, true, 5, 40.0f},   // the upper side comes first from white
      {40.0f, 9, false, 6, 40.0f},  // from black: the vertex that starts segment 6
      {62.5f, 5, true, -1, 0.0f},   // nothing below segment 5 at that height
      {62.5f, 9, false, 4, 45.0f},  {50.0f, 10, true, -1, 0.0f},  // start past the last segment
      {50.0f, -1, false, -1, 0.0f},
  };
  for (const Case& c : cases) {
    float out[2] = {-1, -1};
    const int32_t k = c.forward ? g.IntersectForward(out, 100.0f, c.l, -1.0f, c.l, c.start, g.count)
                                : g.IntersectBackward(out, 100.0f, c.l, -1.0f, c.l, c.start, g.count);
    EXPECT_EQ(k, c.segment) << c.l << " from " << c.start;
    if (k >= 0) {
      EXPECT_NEAR(out[0], c.c, 1e-4);
      EXPECT_NEAR(out[1], c.l, 1e-4);
    }
  }
}

TEST(HueGamutGeometry, CuspArcAndPointAtArc) {
  CMS_CCM_HueGamut g = Polyline(kBoundary);
  double arc = 0, length = 0;
  EXPECT_EQ(g.CuspArc(&arc, &length), 5);
  double toCusp = 0, total = 0;
  for (size_t k = 0; k + 1 < kBoundary.size(); ++k) {
    total += Length(kBoundary[k], kBoundary[k + 1]);
    if (k + 1 == 5) toCusp = total;
  }
  EXPECT_NEAR(arc, toCusp, 1e-9);
  EXPECT_NEAR(length, total, 1e-9);

  const struct {
    double arc;
    CL expected;
  } cases[] = {
      {0.0, {0, 100}},
      {total, {0, 0}},
      {toCusp, {50, 55}},
      {Length(kBoundary[0], kBoundary[1]) * 0.5, {5, 97.5}},
      {toCusp + Length(kBoundary[5], kBoundary[6]) * 0.25, {47.5f, 51.25f}},
      {total + 5.0, {0, 0}},  // past the end: along the last segment
  };
  for (const auto& c : cases) {
    float out[2];
    g.PointAtArc(out, static_cast<float>(c.arc));
    if (c.arc > total) {
      EXPECT_LT(out[0], 0.0f);  // extended beyond black
      continue;
    }
    EXPECT_NEAR(out[0], c.expected.c, 2e-3) << c.arc;
    EXPECT_NEAR(out[1], c.expected.l, 2e-3) << c.arc;
  }
  // The cusp is the first of equal chromas.
  CMS_CCM_HueGamut flat = Polyline({{0, 100}, {30, 70}, {30, 50}, {0, 0}});
  EXPECT_EQ(flat.CuspArc(&arc, &length), 1);
  CMS_CCM_HueGamut one = Polyline({{0, 100}});
  EXPECT_EQ(one.CuspArc(&arc, &length), -1);
}

// Points within two chroma units of the largest chroma share the cusp's
// place, each by how close it comes: (0, 100), (50, 80), (c3, 60), (0, 0).
TEST(HueGamutGeometry, CuspOfNearlyEqualChromasMovesWithoutAJump) {
  const double first = std::hypot(50.0, 20.0);  // white to (50, 80)
  const struct {
    float c3;
    int32_t cusp;
    double arc;
  } cases[] = {
      {45.0f, 1, first},                                                  // one clear cusp
      {49.0f, 1, (first + 0.5 * (first + std::hypot(1.0, 20.0))) / 1.5},  // weights 1 and 1/2
      {50.0f, 1, first + 10.0},                                           // a tie: half way
      {51.0f, 2, (0.5 * first + (first + std::hypot(1.0, 20.0))) / 1.5},
      {55.0f, 2, first + std::hypot(5.0, 20.0)},
  };
  for (const auto& c : cases) {
    CMS_CCM_HueGamut g = Polyline({{0, 100}, {50, 80}, {c.c3, 60}, {0, 0}});
    double arc = 0, length = 0;
    EXPECT_EQ(g.CuspArc(&arc, &length), c.cusp) << c.c3;
    EXPECT_NEAR(arc, c.arc, 1e-4) << c.c3;
  }
  // Across the tie the place moves by little for a small change (it jumped
  // by 20 before).
  double previous = -1;
  for (int i = 0; i <= 800; ++i) {
    CMS_CCM_HueGamut g = Polyline({{0, 100}, {50, 80}, {46.0f + i * 0.01f, 60}, {0, 0}});
    double arc = 0, length = 0;
    g.CuspArc(&arc, &length);
    if (previous >= 0) {
      EXPECT_LT(std::fabs(arc - previous), 0.15) << 46.0 + i * 0.01;
    }
    previous = arc;
  }
}

TEST(HueGamutGeometry, ContainsCountsTheBoundaryAsInside) {
  CMS_CCM_HueGamut g = Polyline(kBoundary);
  const struct {
    CL p;
    int32_t expected;
  } cases[] = {
      {{20, 50}, 0}, {{49, 55}, 0}, {{60, 55}, 1}, {{45, 62.5f}, 0},  // on a segment
      {{40, 70}, 0},                                                  // a vertex
      {{40, 95}, 1}, {{50, 10}, 1},                                   // at a vertex's chroma, outside
      {{0, 110}, 1}, {{0, -3}, 1},  {{0, 50}, 0},                     // grey axis
      {{-5, 50}, 1}, {{10, 50}, 0},
  };
  for (const auto& c : cases) {
    const float cl[2] = {c.p.c, c.p.l};
    EXPECT_EQ(g.Contains(cl), c.expected) << c.p.c << ", " << c.p.l;
  }
  CMS_CCM_HueGamut degenerate = Polyline({{0, 100}, {0, 0}});
  const float cl[2] = {5, 50};
  EXPECT_EQ(degenerate.Contains(cl), -1);
}

TEST(HueGamutGeometry, NearestMovesOutsidePointsOntoTheBoundary) {
  CMS_CCM_HueGamut g = Polyline(kBoundary);
  const struct {
    CL in;
    int32_t result;
    CL out;
  } cases[] = {
      {{0, 110}, 1, {0, 100}},  // lighter neutral: the white point
      {{0, -3}, 1, {0, 0}},     // darker neutral: the black point
      {{60, 55}, 1, {50, 55}},  // straight out from the cusp vertex
      {{20, 50}, 0, {20, 50}},  // inside: unchanged
      {{40, 70}, 0, {40, 70}},  // on the boundary: unchanged
  };
  for (const auto& c : cases) {
    float cl[2] = {c.in.c, c.in.l};
    EXPECT_EQ(g.Nearest(cl), c.result);
    EXPECT_NEAR(cl[0], c.out.c, 1e-4) << c.in.c << ", " << c.in.l;
    EXPECT_NEAR(cl[1], c.out.l, 1e-4) << c.in.c << ", " << c.in.l;
  }
  // Foot of the perpendicular on segment 4 (from (40, 70) to (50, 55)).
  float cl[2] = {55.0f, 70.0f};
  ASSERT_EQ(g.Nearest(cl), 1);
  const float t = ((55.0f - 40.0f) * 10.0f + (70.0f - 70.0f) * -15.0f) / (100.0f + 225.0f);
  EXPECT_NEAR(cl[0], 40.0f + t * 10.0f, 1e-4);
  EXPECT_NEAR(cl[1], 70.0f - t * 15.0f, 1e-4);
}

// White to black with a dent at point 2 (20, 80): the chord from white to
// point 3 (40, 70) passes over it at L 85.
const std::vector<CL> kDented = {{0, 100}, {20, 80}, {40, 70}, {50, 55}, {30, 28}, {0, 0}};

TEST(HueGamutGeometry, NearestTakesTheHullPointStraightInUnderADent) {
  CMS_CCM_HueGamut g = Polyline(kDented);
  const struct {
    CL in, out;
  } cases[] = {
      // Past the hull's vertices and real edges: the nearest point.
      {{0, 110}, {0, 100}},
      {{60, 55}, {50, 55}},
      // Over the dent: the foot on the chord (0, 100)-(40, 70), here
      // (24, 82), then along the chord's inward normal (-0.6, -0.8) to the
      // boundary beneath, segment 1 (L = 80 - (C - 20) / 2), at s = 4 / 1.1.
      {{30, 90}, {21.818182f, 79.090909f}},
      // In the dent's pocket (inside the hull, outside the boundary): foot
      // (21.44, 83.92), then in to segment 0 where L = 100 - C.
      {{20, 82}, {19.142857f, 80.857143f}},
  };
  for (const auto& c : cases) {
    float cl[2] = {c.in.c, c.in.l};
    EXPECT_EQ(g.Nearest(cl), 1);
    EXPECT_NEAR(cl[0], c.out.c, 1e-3) << c.in.c << ", " << c.in.l;
    EXPECT_NEAR(cl[1], c.out.l, 1e-3) << c.in.c << ", " << c.in.l;
  }
}

TEST(HueGamutGeometry, NearestMovesWithoutAJumpPastADent) {
  // Colours sliding over the dent, outside it and through its pocket. Points
  // (10, 92) and (30, 92) are about equally near segments 0 and 1, whose
  // own nearest points lie 5.7 apart: the clip must not jump between them.
  CMS_CCM_HueGamut g = Polyline(kDented);
  for (const float l : {95.0f, 92.0f, 84.0f, 81.0f}) {
    float previous[2] = {0, 0};
    double worst = 0.0;
    for (int i = 0; i <= 1200; ++i) {
      float cl[2] = {i * 0.05f, l};
      const int32_t result = g.Nearest(cl);
      if (result == 0) continue;  // inside: left as it is
      ASSERT_EQ(result, 1);
      // On the boundary: a hair inward is inside, a hair outward outside.
      const float in[2] = {cl[0] * 0.999f, cl[1]};
      EXPECT_NE(g.Contains(in), 1) << i * 0.05f << ", " << l;
      if (i > 0 && previous[0] + previous[1] != 0.0f)
        worst = std::max(worst, std::hypot(double(cl[0]) - previous[0], double(cl[1]) - previous[1]));
      previous[0] = cl[0];
      previous[1] = cl[1];
    }
    // A step of 0.05 moves the result by at most a few times that.
    EXPECT_LT(worst, 0.25) << "L " << l;
  }
}

TEST(HueGamutGeometry, RelativeChromaAgainstTheBoundaryAtTheSameLightness) {
  CMS_CCM_HueGamut g = Polyline(kBoundary);
  const struct {
    float lab[3];
    float expected;
  } cases[] = {
      {{62.5f, 22.5f, 0.0f}, 0.5f},                                  // boundary C 45 at L 62.5
      {{62.5f, 0.0f, 45.0f}, 1.0f},                                  // chroma counts, not direction
      {{55.0f, 100.0f, 0.0f}, 2.0f}, {{0.0f, 5.0f, 0.0f}, -1.0f},    // at or below black
      {{-1.0f, 0.0f, 0.0f}, -1.0f},  {{100.5f, 0.0f, 0.0f}, -1.0f},  // above white
      {{100.0f, 3.0f, 0.0f}, 1.0f},                                  // the boundary point is neutral
  };
  for (const auto& c : cases) EXPECT_NEAR(g.RelativeChroma(c.lab), c.expected, 1e-5) << c.lab[0];
}

TEST(HueGamutGeometry, MaxChromaAtFindsTheOuterCrossing) {
  CMS_CCM_HueGamut g = Polyline(kBoundary);
  EXPECT_NEAR(g.MaxChromaAt(10.0f, 62.5f), 45.0f, 1e-4);
  EXPECT_NEAR(g.MaxChromaAt(70.0f, 62.5f), 70.0f, 1e-6);  // already beyond
  EXPECT_NEAR(g.MaxChromaAt(0.0f, 55.0f), 50.0f, 1e-4);
  EXPECT_EQ(g.MaxChromaAt(-3.0f, 200.0f), 0.0f);
}

TEST(HueGamutGeometry, ClipTowardFocus) {
  CMS_CCM_HueGamut g = Polyline(kBoundary);
  // Neutral: only the lightness is limited.
  const struct { float l, expected; } neutral[] = {{120.0f, 100.0f}, {-5.0f, 0.0f}, {40.0f, 40.0f}};
  for (const auto& n : neutral) {
    float c = 0.0f;
    float lab[3] = {n.l, 0.0f, 0.0f};
    EXPECT_EQ(g.ClipTowardFocus(&c, lab), -2.0f);
    EXPECT_EQ(lab[0], n.expected);
  }
  // Focus is the cusp lightness 55: straight in along L 55.
  float c = 80.0f;
  float lab[3] = {55.0f, 80.0f, 0.0f};
  EXPECT_NEAR(g.ClipTowardFocus(&c, lab), 50.0f / 80.0f, 1e-5);
  EXPECT_NEAR(c, 50.0f, 1e-4);
  EXPECT_NEAR(lab[0], 55.0f, 1e-4);
  // Inside: untouched.
  c = 20.0f;
  float inside[3] = {55.0f, 20.0f, 0.0f};
  EXPECT_EQ(g.ClipTowardFocus(&c, inside), -1.0f);
  EXPECT_EQ(c, 20.0f);
  // From above: lands on the boundary on the line to (0, 55).
  c = 60.0f;
  float high[3] = {90.0f, 60.0f, 0.0f};
  const float r = g.ClipTowardFocus(&c, high);
  ASSERT_GT(r, 0.0f);
  EXPECT_NEAR(r, c / 60.0f, 1e-6);
  const float in[2] = {c * 0.999f, high[0]}, out[2] = {c * 1.001f, high[0]};
  EXPECT_EQ(g.Contains(in), 0);
  EXPECT_EQ(g.Contains(out), 1);
  EXPECT_NEAR((high[0] - 55.0f) / c, (90.0f - 55.0f) / 60.0f, 1e-4);
}

TEST(HueGamutGeometry, FocusIsLimitedToTheMiddleOfTheLightnessRange) {
  // Cusp at L 90: the focus is held at 80.
  CMS_CCM_HueGamut g = Polyline({{0, 100},
                                 {10, 99},
                                 {20, 98},
                                 {30, 96},
                                 {40, 93},
                                 {50, 90},
                                 {40, 70},
                                 {30, 50},
                                 {20, 30},
                                 {10, 15},
                                 {0, 0}});
  float c = 100.0f;
  float lab[3] = {80.0f, 100.0f, 0.0f};
  ASSERT_GT(g.ClipTowardFocus(&c, lab), 0.0f);
  EXPECT_NEAR(lab[0], 80.0f, 1e-4);
}

class HueGamutCut : public ::testing::Test {
 protected:
  void SetUp() override {
    tables = ccm_test::MakeTables(ccm_test::PrinterGamut::kSameAsRgb);
    SetConeMatrices(tables.other.data());
    static_cast<CMS_CCMParam&>(param) = ccm_test::IdentityRecord();
    rgbSpace.Load(&param);
    space.SetWhiteChromaticity(0.3127f, 0.3290f);
    rgb.link(&rgbSpace, &space);
    ASSERT_FALSE(rgb.Build());
    cut.Link(&rgb);
  }
  void TearDown() override { SetConeMatrices(nullptr); }
  ccm_test::SyntheticTables tables;
  CMS_CCM_CCMParam param;
  CMS_CCM_RGBGammaDefParam rgbSpace;
  CMS_CCM_GamutMappingColSpace space;
  CMS_CCM_RGBGamutDef rgb;
  CMS_CCM_HueGamut cut;
};

TEST_F(HueGamutCut, PrepareCutsOnePointPerRingAtTheHue) {
  EXPECT_EQ(cut.ringCount, 11);
  for (float h : {0.1f, 0.37f, 0.9f, 1.3f, 1.77f, 1.99f}) {
    ASSERT_FALSE(cut.Prepare(h)) << h;
    EXPECT_EQ(cut.count, 11);
    EXPECT_EQ(cut.Point(1)[3], 0.0f);
    EXPECT_EQ(cut.Point(11)[3], 0.0f);
    EXPECT_NEAR(cut.Point(1)[0], rgb.whitePoint()[0], 1e-6);
    for (int k = 2; k <= 10; ++k) {
      const float* p = cut.Point(k);
      EXPECT_NEAR(HueAngle(p[1], p[2]), h, 2e-3) << h << " point " << k;
      EXPECT_NEAR(p[3], std::hypot(p[1], p[2]), 1e-4);
    }
    float cusp[3];
    rgb.cuspAtHue(h, cusp);
    EXPECT_NEAR(cut.Point(6)[0], cusp[0], 1e-3);
    EXPECT_NEAR(cut.Point(6)[1], cusp[1], 1e-3);
  }
  EXPECT_TRUE(cut.Prepare(-1.0f));
  EXPECT_TRUE(cut.Prepare(2.5f));
}

// Rings whose hues rise once round are searched from the last cut's point
// outwards; the cut must be the one a scan from the ring's start finds,
// whatever order the hues come in.
TEST_F(HueGamutCut, CutsInAnyHueOrderEqualTheScanFromTheRingStart) {
  for (int r = 1; r <= 9; ++r) EXPECT_TRUE(rgb.ringHuesRise[r]) << "ring " << r;
  std::vector<float> hues;
  for (int i = 0; i < 400; ++i) hues.push_back(float((i * 37 % 400) / 200.0));  // jumps about
  for (int i = 0; i < 200; ++i) hues.push_back(float(i / 100.0));               // one small step at a time
  // Ring hues themselves: the cut lands on a point.
  for (int j = 0; j < rgb.ringSizes[3]; ++j) hues.push_back(rgb.rings[3][j].v[6]);
  CMS_CCM_HueGamut scan;
  for (float h : hues) {
    ASSERT_FALSE(cut.Prepare(h)) << h;
    bool rises[CMS_CCM_GamutBorderDef::kRings];
    std::copy(std::begin(rgb.ringHuesRise), std::end(rgb.ringHuesRise), rises);
    std::fill(std::begin(rgb.ringHuesRise), std::end(rgb.ringHuesRise), false);
    scan.Link(&rgb);
    const bool failed = scan.Prepare(h);
    std::copy(rises, rises + CMS_CCM_GamutBorderDef::kRings, rgb.ringHuesRise);
    ASSERT_FALSE(failed);
    ASSERT_EQ(scan.count, cut.count);
    for (int k = 1; k <= cut.count; ++k)
      for (int c = 0; c < 4; ++c) ASSERT_EQ(scan.Point(k)[c], cut.Point(k)[c]) << h << " point " << k;
  }
}

TEST_F(HueGamutCut, ClipColourKeepsHueAndLandsOnTheBoundary) {
  const float* red = rgb.rings[5][0].v;
  const float h = red[6];
  const float c = 1.5f * red[8];
  float lab[3] = {red[0], static_cast<float>(c * std::cos(3.141593 * h)),
                  static_cast<float>(c * std::sin(3.141593 * h))};
  cut.ClipColour(lab, false);
  EXPECT_NEAR(HueAngle(lab[1], lab[2]), h, 1e-4);
  const float cl[2] = {std::hypot(lab[1], lab[2]), lab[0]};
  EXPECT_LT(cl[0], c);
  ASSERT_FALSE(cut.Prepare(h));
  float probe[2] = {cl[0] * 0.999f, cl[1]};
  EXPECT_EQ(cut.Contains(probe), 0);
  // An inside colour stays as it is.
  float inside[3] = {50.0f, 5.0f, 5.0f};
  cut.ClipColour(inside, false);
  EXPECT_EQ(inside[0], 50.0f);
  EXPECT_EQ(inside[1], 5.0f);
  EXPECT_EQ(inside[2], 5.0f);
}

}  // namespace
