// Gamut definitions: ring layout, sample order, builds and cusps.
#include "ccm/ccm_gamut.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ccm/ccm_colour_space.h"
#include "ccm/ccm_print_profile.h"
#include "ccm_fixture.h"
#include "color_engine/ccm_param.h"
#include "color_engine/color_math.h"

namespace {

// The RGB and printer gamuts of the synthetic tables, built by hand.
class Gamuts : public ::testing::Test {
 protected:
  // The cone matrices are set first, then the colour spaces are loaded, linked and finally built
  // into gamuts. Source, destination and viewing share one white, so the RGB and printer gamuts
  // can be compared point by point. Both Build calls return true on failure.
  void Build(ccm_test::PrinterGamut kind) {
    tables = ccm_test::MakeTables(kind);
    SetConeMatrices(tables.other.data());
    // Assigns only the base part of the parameter object; whatever the derived class adds is left
    // as constructed.
    static_cast<CMS_CCMParam&>(param) = ccm_test::IdentityRecord();
    rgbSpace.Load(&param);
    srcSpace.SetWhiteChromaticity(0.3127f, 0.3290f);
    dstSpace.SetWhiteChromaticity(0.3127f, 0.3290f);
    view.SetWhiteChromaticity(0.3127f, 0.3290f);
    profiles.cmyk.Load(&param, tables.lut.data(), tables.other.data());
    rgb.link(&rgbSpace, &srcSpace);
    printer.link(&profiles.cmyk, &view, &dstSpace);
    ASSERT_FALSE(rgb.Build());
    ASSERT_FALSE(printer.Build(tables.lut.data()));
  }
  // The matrices were set from a pointer into this fixture's tables and are held outside the
  // fixture, so the setting is cleared before the tables go away.
  void TearDown() override { SetConeMatrices(nullptr); }

  ccm_test::SyntheticTables tables;
  CMS_CCM_CCMParam param;
  CMS_CCM_RGBGammaDefParam rgbSpace;
  CMS_CCM_GamutMappingColSpace srcSpace, dstSpace;
  CMS_CCM_ViewAdaptParam view;
  CMS_CCM_PrintProfMg profiles{true};
  CMS_CCM_RGBGamutDef rgb;
  CMS_CCM_PrintGamutDef printer;
};

// Each ring between the poles is a hexagon with as many samples per side as its step, so ring 5
// has 6 * 5 = 30. The poles have step 0 and one point each. Rings 0 to 5 hold 91 points and rings
// 6 to 10 hold 61, giving 152.
TEST(GamutLayout, RingSizesStepsAndTotals) {
  CMS_CCM_GamutBorderDef border;
  const int32_t sizes[11] = {1, 6, 12, 18, 24, 30, 24, 18, 12, 6, 1};
  const int32_t steps[11] = {0, 1, 2, 3, 4, 5, 4, 3, 2, 1, 0};
  int total = 0;
  for (int r = 0; r < 11; ++r) {
    EXPECT_EQ(border.ringSizes[r], sizes[r]) << r;
    EXPECT_EQ(border.ringStep[r], steps[r]) << r;
    total += sizes[r];
  }
  EXPECT_EQ(total, 152);
  EXPECT_EQ(border.totalPoints, 152);
  EXPECT_EQ(border.ringCount, 11);
  EXPECT_EQ(border.middleRing, 5);
}

// The 150 samples are the 152 border points without the two poles. Ring 5 starts at 6 + 12 + 18 +
// 24 = 60, and ring 9 at 60 + 30 + 24 + 18 + 12 = 144.
TEST(GamutLayout, RgbBorderSamplesRunRingAfterRing) {
  float s[150][3];
  RGBBorderSamples(s);
  const auto expected = ccm_test::BorderRgb();
  ASSERT_EQ(expected.size(), 150u);
  for (int n = 0; n < 150; ++n)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(s[n][c], expected[n][c]) << n << " " << c;
  // Spot checks written out: ring 1 starts at (1, 0.8, 0.8); ring 5 (from
  // sample 60) passes the six corners every five samples; ring 9 (from 144)
  // is the six corners at 2/255.
  const struct {
    int index;
    float rgb[3];
  } spots[] = {
      {0, {1.0f, 0.8f, 0.8f}},
      {1, {1.0f, 1.0f, 0.8f}},
      {5, {1.0f, 0.8f, 1.0f}},
      {60, {1, 0, 0}},
      {61, {1.0f, 0.2f, 0.0f}},
      {65, {1, 1, 0}},
      {70, {0, 1, 0}},
      {75, {0, 1, 1}},
      {80, {0, 0, 1}},
      {85, {1, 0, 1}},
      {89, {1.0f, 0.0f, 0.2f}},
      {90, {80 / 255.0f, 0, 0}},
      {144, {2 / 255.0f, 0, 0}},
      {145, {2 / 255.0f, 2 / 255.0f, 0}},
      {149, {2 / 255.0f, 0, 2 / 255.0f}},
  };
  for (const auto& spot : spots)
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(s[spot.index][c], spot.rgb[c]) << spot.index;
}

TEST_F(Gamuts, RgbBuildPutsWhiteAndBlackOnTheAxis) {
  Build(ccm_test::PrinterGamut::kSameAsRgb);
  for (const CMS_CCM_GamutDef* g :
       {static_cast<const CMS_CCM_GamutDef*>(&rgb), static_cast<const CMS_CCM_GamutDef*>(&printer)}) {
    // Exact comparison on purpose: a rounding remainder of 1e-6 in a or b would fail.
    EXPECT_EQ(g->whitePoint()[1], 0.0f);
    EXPECT_EQ(g->whitePoint()[2], 0.0f);
    EXPECT_EQ(g->blackPoint()[1], 0.0f);
    EXPECT_EQ(g->blackPoint()[2], 0.0f);
    EXPECT_NEAR(g->whitePoint()[0], 100.0f, 1e-3);
    EXPECT_EQ(g->blackPoint()[0], 0.0f);
    // Rings 0 and 10 are the white and the black point.
    EXPECT_EQ(g->rings[0][0].v[0], g->whitePoint()[0]);
    // A pole ring has one point, so index 1 is its closing copy of point 0.
    EXPECT_EQ(g->rings[10][1].v[0], g->blackPoint()[0]);
    // Every ring closes on its first point.
    for (int r = 1; r < 10; ++r)
      for (int i = 0; i < 9; ++i) EXPECT_EQ(g->rings[r][g->ringSizes[r]].v[i], g->rings[r][0].v[i]);
  }
  // RGB grey axis runs black to white, the printer's white to black.
  EXPECT_EQ(rgb.points[0].v[0], 0.0f);
  EXPECT_NEAR(rgb.points[5].v[0], 100.0f, 1e-3);
  EXPECT_NEAR(printer.points[0].v[0], 100.0f, 1e-3);
  EXPECT_EQ(printer.points[5].v[0], 0.0f);
}

// Each point stores the step to its successor in v[3] to v[5] and its hue in v[6]; the middle ring
// is also checked for the step's length in the a, b plane in v[7] and the chroma in v[8]. At the
// last j, the index j + 1 reads the closing copy, so no wrap is needed.
TEST_F(Gamuts, RingStepsAndMiddleRingExtras) {
  Build(ccm_test::PrinterGamut::kSameAsRgb);
  for (int r = 1; r < 10; ++r) {
    for (int j = 0; j < rgb.ringSizes[r]; ++j) {
      const float* p = rgb.rings[r][j].v;
      const float* q = rgb.rings[r][j + 1].v;
      for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(p[3 + c], q[c] - p[c]);
      EXPECT_FLOAT_EQ(p[6], HueAngle(p[1], p[2]));
    }
  }
  for (int j = 0; j < 30; ++j) {
    const float* p = rgb.rings[5][j].v;
    EXPECT_FLOAT_EQ(p[7], std::sqrt(p[4] * p[4] + p[5] * p[5]));
    EXPECT_FLOAT_EQ(p[8], std::sqrt(p[1] * p[1] + p[2] * p[2]));
  }
}

// The printer's points come through the colorant tables and the RGB ones from the colour formulas,
// so they agree only within a tolerance. The poles are left out here.
TEST_F(Gamuts, IdentityPrinterGamutEqualsTheRgbGamut) {
  Build(ccm_test::PrinterGamut::kSameAsRgb);
  for (int r = 1; r < 10; ++r)
    for (int j = 0; j < rgb.ringSizes[r]; ++j)
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(printer.rings[r][j].v[c], rgb.rings[r][j].v[c], 2e-3) << r << " " << j;
}

TEST_F(Gamuts, CuspAtTheHueOfACornerIsThatCorner) {
  Build(ccm_test::PrinterGamut::kSameAsRgb);
  for (int primary = 0; primary < 6; ++primary) {
    const float* corner = rgb.rings[5][primary * 5].v;
    EXPECT_EQ(rgb.primaryHue(primary, 0), corner[6]);
    float out[3];
    const int32_t step = rgb.cuspAtHue(corner[6], out);
    // Two steps of the ring meet at a corner, so the test asks only that one was found and not
    // which.
    EXPECT_GE(step, 0);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[c], corner[c], 2e-3) << primary << " " << c;
  }
}

TEST_F(Gamuts, CuspBetweenCornersLiesOnTheStep) {
  Build(ccm_test::PrinterGamut::kSameAsRgb);
  const float* a = rgb.rings[5][2].v;
  const float* b = rgb.rings[5][3].v;
  // A plain average is right only because the hue does not pass 2 between these two points.
  const float h = 0.5f * (a[6] + b[6]);
  float out[3];
  EXPECT_EQ(rgb.cuspAtHue(h, out), 2);
  EXPECT_NEAR(HueAngle(out[1], out[2]), h, 1e-4);
  // On the straight a-b step between the two points.
  const float cross = (out[1] - a[1]) * (b[2] - a[2]) - (out[2] - a[2]) * (b[1] - a[1]);
  EXPECT_NEAR(cross, 0.0f, 1e-2);
  EXPECT_GE(out[0], std::fmin(a[0], b[0]) - 1e-3);
  EXPECT_LE(out[0], std::fmax(a[0], b[0]) + 1e-3);
}

// Hues from 0 to 2 are accepted with both ends included, and values just outside are refused, not
// wrapped. NaN compares false with everything, so a range check has to be written so that it fails
// too.
TEST_F(Gamuts, CuspOfANonHueFails) {
  Build(ccm_test::PrinterGamut::kSameAsRgb);
  float out[3];
  for (float h : {-1.0f, -0.001f, 2.001f, std::nanf("")}) EXPECT_EQ(rgb.cuspAtHue(h, out), -1) << h;
  EXPECT_GE(rgb.cuspAtHue(0.0f, out), 0);
  EXPECT_GE(rgb.cuspAtHue(2.0f, out), 0);
}

TEST(RingHueFolds, ASampleSteppingBackInHueTakesThePlaceOfTheOneBefore) {
  // Hues (units of pi) from point 0 round the circle; point 3 steps back
  // behind point 2 (a fold), point 6 wraps past 2 and is in order.
  const float hues[7] = {1.8f, 0.1f, 0.6f, 0.59f, 0.9f, 1.5f, 1.7f};
  CMS_CCM_GamutPoint ring[7] = {};
  for (int j = 0; j < 7; ++j) {
    ring[j].v[0] = 10.0f * j;  // marks the point
    ring[j].v[6] = hues[j];
  }
  // From 1.8 to 0.1 is a step forward of 0.3 across the wrap at 2, so point 1 stays. From 0.6 to
  // 0.59 is 0.01 back, so point 3 becomes a copy of point 2, its lightness marker and hue
  // included.
  DropHueFolds(ring, 7);
  const float expected[7] = {0, 10, 20, 20, 40, 50, 60};
  for (int j = 0; j < 7; ++j) EXPECT_EQ(ring[j].v[0], expected[j]) << j;
  EXPECT_EQ(ring[3].v[6], 0.6f);
}

// Pulling channels to 0.6 of their distance from the mean turns red (1, 0, 0) into about (0.733,
// 0.133, 0.133), which has less chroma. Points are compared by sample index, not at equal hue.
TEST_F(Gamuts, ShrunkPrinterGamutLiesInsideTheRgbGamut) {
  Build(ccm_test::PrinterGamut::kShrunk);
  for (int j = 0; j < 30; ++j) EXPECT_LT(printer.rings[5][j].v[8], rgb.rings[5][j].v[8]) << j;
}

}  // namespace
