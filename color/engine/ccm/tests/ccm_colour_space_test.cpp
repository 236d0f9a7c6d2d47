// Illuminants, the RGB input space and the gamut-mapping space.
#include "ccm/ccm_colour_space.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ccm_fixture.h"
#include "color_engine/ccm_param.h"

namespace {

// Checks the white points, cone matrices, RGB input space and gamut-mapping space against values
// worked out by hand. The cone matrices are shared state: SetUp loads them from a synthetic table
// through SetConeMatrices, and TearDown sets them back to null. The RGB tests load a parameter
// record into the space and then convert through ToXYZ. The gamut-space tests set a white first,
// because lightness is measured against it. The last test uses no fixture, so it runs without cone
// tables.
class ColourSpace : public ::testing::Test {
 protected:
  // The table has to be built before SetConeMatrices is called, because the pointer handed over
  // lies inside the fixture's own vector.
  void SetUp() override {
    tables = ccm_test::MakeTables(ccm_test::PrinterGamut::kSameAsRgb);
    SetConeMatrices(tables.other.data());
  }
  // Runs while tables still exists, so no later test can be left with matrices taken from a
  // destroyed vector.
  void TearDown() override { SetConeMatrices(nullptr); }
  ccm_test::SyntheticTables tables;
};

// Entries 0, 1, 3 and 8 are enough to show that nine floats are read row by row from the byte
// offset where MakeTables puts them. With a null table the matrix becomes identity, so the element
// beside the diagonal is 0.
TEST_F(ColourSpace, ConeMatricesComeFromTheOtherTable) {
  EXPECT_FLOAT_EQ(ConeMatrix()[0], 0.38971f);
  EXPECT_FLOAT_EQ(ConeMatrix()[1], 0.68898f);
  EXPECT_FLOAT_EQ(ConeMatrix()[3], -0.22981f);
  EXPECT_FLOAT_EQ(ConeMatrix()[8], 1.0f);
  SetConeMatrices(nullptr);
  EXPECT_EQ(ConeMatrix()[0], 1.0f);
  EXPECT_EQ(ConeMatrix()[1], 0.0f);
}

TEST_F(ColourSpace, ConeAdaptationMapsWhiteOntoWhite) {
  CMS_CCM_ViewAdaptParam d50, d65;
  d50.SetWhiteChromaticity(0.3457f, 0.3585f);
  d65.SetWhiteChromaticity(0.3127f, 0.3290f);
  float xyz[3] = {d50.white[0], d50.white[1], d50.white[2]};
  // adaptCone works in place, from the white of the object it is called on to the white of its
  // argument. The tolerance is wider than for adaptXYZ below because the values go through a
  // matrix and its inverse in float.
  d50.adaptCone(xyz, &d65);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(xyz[i], d65.white[i], 1e-5) << i;
  // Per-component scaling does the same by construction.
  float s[3] = {d50.white[0], d50.white[1], d50.white[2]};
  d50.adaptXYZ(s, &d65);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(s[i], d65.white[i], 1e-6) << i;
  // y = 0 keeps the white.
  const float before = d65.white[0];
  d65.SetWhiteChromaticity(0.5f, 0.0f);
  EXPECT_EQ(d65.white[0], before);
  // The reference illuminant of the gamut-mapping space.
  EXPECT_FLOAT_EQ(d65.ucs.white[0], 95.0316f);
  EXPECT_FLOAT_EQ(d65.ucs.white[2], 108.881f);
}

TEST_F(ColourSpace, RgbSpaceMapsOnesToWhiteAndZerosToBlack) {
  CMS_CCM_CCMParam p;
  // The cast assigns only the record part of the derived object; the other fields of p keep what
  // their constructor gave them.
  static_cast<CMS_CCMParam&>(p) = ccm_test::IdentityRecord();
  CMS_CCM_RGBGammaDefParam rgb;
  rgb.Load(&p);
  const float ones[3] = {1, 1, 1}, zeros[3] = {0, 0, 0};
  float xyz[3];
  rgb.ToXYZ(ones, xyz);
  EXPECT_NEAR(xyz[1], 1.0f, 1e-6);
  // One to any power is one, so full RGB gives the sum of each matrix row, which has to equal the
  // white.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(xyz[i], rgb.white[i], 1e-6);
  rgb.ToXYZ(zeros, xyz);
  for (float v : xyz) EXPECT_EQ(v, 0.0f);
}

TEST_F(ColourSpace, RgbSpaceGammaPercentAndWhiteShift) {
  CMS_CCM_CCMParam p;
  static_cast<CMS_CCMParam&>(p) = ccm_test::IdentityRecord();
  p.gammaR = p.gammaG = p.gammaB = 2.0f;
  p.gammaPercent = 50;   // factor 1.1
  p.whiteShiftR = 1.0f;  // white moves 0.3 of the way toward red
  CMS_CCM_RGBGammaDefParam rgb;
  rgb.Load(&p);
  // gammaPercent multiplies the record's gamma: 2.0 * 1.1 = 2.2.
  EXPECT_FLOAT_EQ(rgb.gamma[0], 2.2f);
  const float half[3] = {0.5f, 0.5f, 0.5f};
  float xyz[3];
  rgb.ToXYZ(half, xyz);
  // For a grey the Y row sums to 1, so Y is just the decoded channel, 0.5 ^ 2.2 or about 0.218,
  // and the shifted white does not change it.
  EXPECT_NEAR(xyz[1], std::pow(0.5f, 2.2f), 1e-6);
  const float wx = rgb.white[0] / (rgb.white[0] + rgb.white[1] + rgb.white[2]);
  // 0.3127 + 0.3 * 0.3273 is about 0.4109. Dividing X by X + Y + Z turns the white back into a
  // chromaticity.
  EXPECT_NEAR(wx, 0.3127f + 0.3f * (0.64f - 0.3127f), 1e-5);
}

TEST_F(ColourSpace, WhiteShiftWeightsAreHeldToZeroToOne) {
  // A weight beyond 1 would move the white past the primary it pulls toward
  // (4.1 toward red puts y below 0); below 0 it pushes away from it.
  const struct {
    // Infinity expects 0, not 1: a weight that is not finite counts as no shift, so it must be
    // caught before the range is applied. A weight of 0.5 moves x by 0.3 * 0.5 * 0.3273, to about
    // 0.3618.
    float weight, expected;
  } cases[] = {{4.1f, 1.0f}, {1.5f, 1.0f}, {-2.0f, 0.0f}, {0.5f, 0.5f}, {INFINITY, 0.0f}, {NAN, 0.0f}};
  for (const auto& c : cases) {
    CMS_CCM_CCMParam p;
    static_cast<CMS_CCMParam&>(p) = ccm_test::IdentityRecord();
    p.whiteShiftR = c.weight;
    CMS_CCM_RGBGammaDefParam rgb;
    rgb.Load(&p);
    const float sum = rgb.white[0] + rgb.white[1] + rgb.white[2];
    EXPECT_NEAR(rgb.white[0] / sum, 0.3127f + 0.3f * c.expected * (0.64f - 0.3127f), 1e-5) << c.weight;
    EXPECT_NEAR(rgb.white[1] / sum, 0.3290f + 0.3f * c.expected * (0.33f - 0.3290f), 1e-5) << c.weight;
  }
}

// Gamma is held to 1/3 to 3, so 0 becomes 0.3333 and 10 becomes 3, while NaN becomes the neutral
// 1. A scale of 0 also becomes 1, and a NaN primary leaves the matrix unbuilt instead of spreading
// NaN through it.
TEST_F(ColourSpace, UnusableRecordFloatsAreHeldToTheRecordLimits) {
  CMS_CCM_CCMParam p;
  static_cast<CMS_CCMParam&>(p) = ccm_test::IdentityRecord();
  p.gammaR = 0.0f;
  p.gammaG = std::nanf("");
  p.gammaB = 10.0f;
  p.scaleR = 0.0f;
  p.redX = std::nanf("");
  CMS_CCM_RGBGammaDefParam rgb;
  rgb.Load(&p);
  EXPECT_FLOAT_EQ(rgb.gamma[0], 0.33333334f);
  EXPECT_FLOAT_EQ(rgb.gamma[1], 1.0f);
  EXPECT_FLOAT_EQ(rgb.gamma[2], 3.0f);
  EXPECT_EQ(rgb.scale[0], 1.0f);
  // The matrices stay as they were (identity) for unusable primaries.
  EXPECT_EQ(rgb.rgbToXyz[0], 1.0f);
  const float grey[3] = {0.5f, 0.5f, 0.5f};
  float xyz[3];
  rgb.ToXYZ(grey, xyz);
  for (float v : xyz) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(ColourSpace, GamutSpaceWhiteIsLightness100AndBlackIsZero) {
  CMS_CCM_GamutMappingColSpace space;
  space.SetWhiteChromaticity(0.3127f, 0.3290f);
  // FromXYZ overwrites its argument, so the white is copied before it is converted.
  float w[3] = {space.white[0], space.white[1], space.white[2]};
  space.FromXYZ(w, false);
  EXPECT_NEAR(w[0], 100.0f, 1e-3);
  EXPECT_NEAR(w[1], 0.0f, 2e-3);
  float k[3] = {0, 0, 0};
  space.FromXYZ(k, false);
  for (float v : k) EXPECT_EQ(v, 0.0f);
}

TEST_F(ColourSpace, TiltRemovalPutsTheGamutGreyOnTheAxisAndRoundTrips) {
  CMS_CCM_GamutMappingColSpace space;
  space.SetWhiteChromaticity(0.3127f, 0.3290f);
  const float white[3] = {98.0f, 1.5f, -2.0f}, black[3] = {4.0f, -0.5f, 1.0f};
  float ow[3], ok[3];
  // The last two arguments receive the references as they look without tilt: lightness is kept and
  // both colour axes are exactly 0.
  space.SetNeutralRefs(white, black, ow, ok);
  EXPECT_EQ(space.ready, 1);
  EXPECT_EQ(ow[1], 0.0f);
  EXPECT_EQ(ow[2], 0.0f);
  EXPECT_EQ(ok[1], 0.0f);
  EXPECT_EQ(ok[2], 0.0f);
  EXPECT_EQ(ow[0], 98.0f);
  // Halfway up the tilted grey line.
  float mid[3] = {51.0f, 0.5f, -0.5f};
  space.removeTilt(mid);
  EXPECT_EQ(mid[1], 0.0f);
  EXPECT_EQ(mid[2], 0.0f);
  float colour[3] = {60.0f, 20.0f, -10.0f};
  float copy[3] = {60.0f, 20.0f, -10.0f};
  space.removeTilt(colour);
  space.restoreTilt(colour);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(colour[i], copy[i], 1e-5);
}

TEST_F(ColourSpace, ToXYZNeverGivesANegativeComponent) {
  CMS_CCM_GamutMappingColSpace space;
  space.SetWhiteChromaticity(0.3127f, 0.3290f);
  // In CIELAB terms the second colour asks for a negative Z: at lightness 0 the offset is 16 / 116
  // = 0.138, and b = 60 takes away 60 / 200 = 0.3. The third is lighter than white.
  const float cases[][3] = {{5.0f, 80.0f, -90.0f}, {0.0f, -60.0f, 60.0f}, {120.0f, 0.0f, 0.0f}, {50, 0, 0}};
  for (const auto& c : cases) {
    float v[3] = {c[0], c[1], c[2]};
    space.ToXYZ(v, false);
    for (float x : v) EXPECT_GE(x, 0.0f);
  }
  // Round trip of an ordinary colour.
  float xyz[3] = {0.3f, 0.25f, 0.2f};
  float back[3] = {0.3f, 0.25f, 0.2f};
  space.FromXYZ(back, false);
  space.ToXYZ(back, false);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], xyz[i], 1e-4);
}

TEST_F(ColourSpace, ClampLabSnapsNearLimits) {
  CMS_CCM_GamutMappingColSpace space;
  const struct {
    // A value closer than 0.0001 to a limit, or to zero on the colour axes, snaps exactly onto it;
    // 0.0001 itself stays. That is why the results are compared with EXPECT_EQ.
    float in[3];
    float out[3];
  } cases[] = {
      {{99.99995f, 0.00005f, -0.00005f}, {100.0f, 0.0f, 0.0f}},
      {{0.00005f, 0.5f, -0.0002f}, {0.0f, 0.5f, -0.0002f}},
      {{50.0f, 0.0001f, -0.0001f}, {50.0f, 0.0001f, -0.0001f}},
  };
  for (const auto& c : cases) {
    float v[3] = {c.in[0], c.in[1], c.in[2]};
    space.ClampLab(v, false);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(v[i], c.out[i]) << i;
  }
}

}  // namespace

namespace {

TEST(ColourSpaceWhite, ChromaticityOutsideTheDiagramKeepsTheWhite) {
  CMS_CCM_ViewAdaptParam view;
  view.SetWhiteChromaticity(0.3457f, 0.3585f);
  const float x = view.white[0], z = view.white[2];
  // The pairs cover y = 0, negative y, negative x, x above 1, a huge y and NaN. The same view
  // takes them all in turn, so one that got through would also fail the checks after it.
  const float bad[][2] = {{0.3f, 0.0f}, {0.3f, -0.2f}, {-0.1f, 0.3f},
                          {1.5f, 0.3f}, {0.3f, 1e30f}, {std::nanf(""), 0.3f}};
  for (const auto& b : bad) {
    view.SetWhiteChromaticity(b[0], b[1]);
    EXPECT_EQ(view.white[0], x) << b[0] << ", " << b[1];
    EXPECT_EQ(view.white[2], z) << b[0] << ", " << b[1];
  }
}

}  // namespace
