// Gamut-mapping parameters: byte conversions, the hue table and its order
// guard, the grey-balance axis, the segment parameters.
#include "ccm/ccm_bmm_param.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ccm/ccm_colour_space.h"
#include "ccm/ccm_gamut.h"
#include "ccm/ccm_hue_gamut.h"
#include "ccm_fixture.h"
#include "color_engine/ccm_param.h"

namespace {

// The input is a plain int so that one type serves the signed and the unsigned conversions; each
// loop casts it to the byte type it tests.
struct ByteCase {
  int v;
  float expected;
};

// The cases sit on both sides of each limit, because bytes can hold values beyond the nominal
// range: a percentage of 101 or 127 must give the same 1.0 as 100, and -128 the same as -100.
TEST(BmmBytes, Conversions) {
  for (const ByteCase& c : {ByteCase{0, 0.0f},
                            {50, 0.5f},
                            {100, 1.0f},
                            {101, 1.0f},
                            {127, 1.0f},
                            {-100, -1.0f},
                            {-101, -1.0f},
                            {-128, -1.0f},
                            {-37, -0.37f}})
    EXPECT_FLOAT_EQ(BmmPercent(static_cast<int8_t>(c.v)), c.expected) << c.v;
  // Two hundred steps make up 1.0, so 199 is still below the limit and 255 is held at it.
  for (const ByteCase& c : {ByteCase{0, 0.0f}, {100, 0.5f}, {199, 0.995f}, {200, 1.0f}, {255, 1.0f}})
    EXPECT_FLOAT_EQ(BmmUnit(static_cast<uint8_t>(c.v)), c.expected) << c.v;
  // Hues count in half turns, so 18 degrees is 0.1. The byte 101 is special: it gives 8.0, far
  // outside any real shift, and selects the printer's own hue. Its neighbour 102 is an ordinary
  // value held at 100 degrees.
  for (const ByteCase& c : {ByteCase{0, 0.0f},
                            {18, 0.1f},
                            {-18, -0.1f},
                            {100, 100 / 180.0f},
                            {-100, -0.55556f},
                            {-128, -0.55556f},
                            {101, 8.0f},
                            {102, 0.55556f},
                            {127, 0.55556f}})
    EXPECT_FLOAT_EQ(BmmHueShift(static_cast<int8_t>(c.v)), c.expected) << c.v;
  // Negative bytes give the reciprocal of the positive result, so 50 and -50 are inverse
  // exponents, 1.5 and 1 / 1.5.
  for (const ByteCase& c : {ByteCase{0, 1.0f},
                            {50, 1.5f},
                            {-50, 1.0f / 1.5f},
                            {100, 2.0f},
                            {127, 2.0f},
                            {-100, 0.5f},
                            {-128, 0.5f}})
    EXPECT_FLOAT_EQ(BmmHueExponent(static_cast<int8_t>(c.v)), c.expected) << c.v;
  // One step is a tenth, held at 10 in both directions.
  for (const ByteCase& c : {ByteCase{15, 1.5f},
                            {-15, -1.5f},
                            {100, 10.0f},
                            {101, 10.0f},
                            {127, 10.0f},
                            {-100, -10.0f},
                            {-101, -10.0f}})
    EXPECT_FLOAT_EQ(BmmGreyOffset(static_cast<int8_t>(c.v)), c.expected) << c.v;
}

// A gamut whose only content is the hue of its six middle-ring corners.
std::unique_ptr<CMS_CCM_GamutDef> HueGamut(const float hues[6]) {
  auto g = std::make_unique<CMS_CCM_GamutDef>();
  // The corners are every fifth entry of the ring, 0 to 25, and slot 6 of an entry is its hue.
  for (int i = 0; i < 6; ++i) g->rings[5][i * 5].v[6] = hues[i];
  return g;
}

class BmmParams : public ::testing::Test {
 protected:
  void SetUp() override {
    param = CMS_CCM_GmtMapBmmParam::GetInstance();
    ASSERT_NE(param, nullptr);
    // The cast assigns only the base part of the record from the identity values.
    static_cast<CMS_CCMParam&>(record) = ccm_test::IdentityRecord();
  }
  // GetInstance hands out the same object on repeated calls, so it is deleted once here and never
  // in a test body.
  void TearDown() override { delete param; }
  CMS_CCM_GmtMapBmmParam* param = nullptr;
  CMS_CCM_CCMParam record;
};

TEST_F(BmmParams, SingleInstanceIsClearedByItsDestructor) {
  EXPECT_EQ(CMS_CCM_GmtMapBmmParam::GetInstance(), param);
  EXPECT_EQ(param->count, 6);
}

// One shift and its expected outcome. A shiftPrimary of -1 applies none. The dst and flags arrays
// are expected values: flag 4 for a primary kept at the source hue, 8 for one on the printer hue,
// 0 for one shifted or held by the guard. The unmoved field is the expected return value, true
// when the order guard had nothing to correct, even if a shift was applied.
struct HueCase {
  const char* name;
  int shiftPrimary;
  int shiftByte;
  bool unmoved;
  float dst[6];
  int flags[6];
};

TEST_F(BmmParams, HueTableFlagsShiftsAndOrderGuard) {
  const float src[6] = {0.1f, 0.35f, 0.7f, 1.1f, 1.4f, 1.75f};
  const float dst[6] = {0.12f, 0.3f, 0.75f, 1.05f, 1.45f, 1.7f};
  auto s = HueGamut(src);
  auto d = HueGamut(dst);
  // The two guarded cases in numbers: yellow at 0.35 - 0.25 = 0.10 meets red at 0.10 and is held
  // at 0.13; magenta at 1.75 + 0.556 = 2.306 passes red at 2.1, is held at 2.07 and stored as
  // 0.07.
  const HueCase cases[] = {
      {"no shift", -1, 0, true, {0.1f, 0.35f, 0.7f, 1.1f, 1.4f, 1.75f}, {4, 4, 4, 4, 4, 4}},
      {"printer yellow", 1, 101, true, {0.1f, 0.3f, 0.7f, 1.1f, 1.4f, 1.75f}, {4, 8, 4, 4, 4, 4}},
      {"green +18 deg", 2, 18, true, {0.1f, 0.35f, 0.8f, 1.1f, 1.4f, 1.75f}, {4, 4, 0, 4, 4, 4}},
      // Yellow pushed onto red: held 0.03 above it, flag cleared.
      {"yellow onto red", 1, -45, false, {0.1f, 0.13f, 0.7f, 1.1f, 1.4f, 1.75f}, {4, 0, 4, 4, 4, 4}},
      // Magenta past red + 2: held 0.03 below it, then wrapped.
      {"magenta past red", 5, 100, false, {0.1f, 0.35f, 0.7f, 1.1f, 1.4f, 0.07f}, {4, 4, 4, 4, 4, 0}},
  };
  for (const HueCase& c : cases) {
    // Starts each case from the identity record, or the shift of the case before would still be
    // set.
    static_cast<CMS_CCMParam&>(record) = ccm_test::IdentityRecord();
    if (c.shiftPrimary >= 0) record.hueShift[c.shiftPrimary] = static_cast<int8_t>(c.shiftByte);
    EXPECT_EQ(param->LoadHueTable(&record, s.get(), d.get()), c.unmoved) << c.name;
    float total = 0.0f;
    for (int i = 0; i < 6; ++i) {
      EXPECT_NEAR(param->srcPrimaryHue[i], src[i], 1e-6) << c.name << " " << i;
      EXPECT_NEAR(param->dstPrimaryHue[i], c.dst[i], 1e-5) << c.name << " " << i;
      EXPECT_EQ(param->hueFlag[i], c.flags[i]) << c.name << " " << i;
      total += param->srcSectorWidth[i];
      // A sector that crosses hue 0 has a negative difference and needs a full turn of 2 added: in
      // the last case, blue at 1.4 to magenta at 0.07 gives -1.33 and so 0.67.
      float w = c.dst[(i + 1) % 6] - c.dst[i];
      if (w < 0) w += 2.0f;
      EXPECT_NEAR(param->dstSectorWidth[i], w, 1e-5) << c.name << " " << i;
    }
    // The six source sectors must close the circle without gap or overlap.
    EXPECT_NEAR(total, 2.0f, 1e-5) << c.name;
    // Entry 6 repeats entry 0, so that the last sector has an upper end; the match is exact.
    EXPECT_EQ(param->srcPrimaryHue[6], param->srcPrimaryHue[0]);
    EXPECT_EQ(param->dstPrimaryHue[6], param->dstPrimaryHue[0]);
  }
}

// Red at 1.95 lies just before the wrap and yellow at 0.35 after it. The stored hues stay within
// one turn, while the widths must be measured across it: 2.35 - 1.95 = 0.4 to yellow and 1.95 -
// 1.75 = 0.2 from magenta.
TEST_F(BmmParams, HueTableUnwrapsARedBelowHueTwo) {
  const float src[6] = {1.95f, 0.35f, 0.7f, 1.1f, 1.4f, 1.75f};
  auto s = HueGamut(src);
  auto d = HueGamut(src);
  EXPECT_TRUE(param->LoadHueTable(&record, s.get(), d.get()));
  EXPECT_NEAR(param->srcPrimaryHue[0], 1.95f, 1e-6);
  EXPECT_NEAR(param->srcPrimaryHue[1], 0.35f, 1e-5);
  EXPECT_NEAR(param->srcSectorWidth[0], 0.4f, 1e-5);
  EXPECT_NEAR(param->srcSectorWidth[5], 0.2f, 1e-5);
}

TEST_F(BmmParams, PrinterHuesAreTakenOnTheSourceHuesTurn) {
  // Every primary on the printer's own hue; the printer's magenta lies just
  // above hue 0 (below its red), so read plainly it would sit below yellow
  // and the order guard would lift it past blue.
  const float src[6] = {0.08f, 0.35f, 0.7f, 1.1f, 1.4f, 1.75f};
  const float dst[6] = {0.05f, 0.3f, 0.75f, 1.05f, 1.45f, 0.01f};
  auto s = HueGamut(src);
  auto d = HueGamut(dst);
  // The byte 101 on every primary puts the whole destination table on the printer's hues, hence
  // flag 8 throughout.
  for (int8_t& h : record.hueShift) h = 101;
  EXPECT_TRUE(param->LoadHueTable(&record, s.get(), d.get()));
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(param->dstPrimaryHue[i], dst[i], 1e-5) << i;
    EXPECT_EQ(param->hueFlag[i], 8) << i;
  }
  // Magenta at 0.01 to red at 0.05 is a narrow sector of 0.04; a misplaced turn would show here.
  EXPECT_NEAR(param->dstSectorWidth[5], 0.04f, 1e-5);
  EXPECT_NEAR(param->dstSectorWidth[0], 0.25f, 1e-5);
}

// Each value is set at or beyond a limit of its conversion, to show which conversion a field uses
// and whether it is clamped.
TEST_F(BmmParams, SegmentsFromTheRecordBytes) {
  auto s = std::make_unique<CMS_CCM_GamutDef>();
  s->white[0] = 95.0f;
  s->black[0] = 5.0f;
  record.focusLightness[0] = 100, record.focusLightness[1] = 199, record.focusLightness[2] = 200;
  record.focusLightness[3] = 255;
  record.focusWeight[0] = 255, record.focusWeight[1] = 100;
  record.cuspShiftSrc[0] = -128, record.cuspShiftDst[0] = 40;
  record.expDstHigh[5] = 120;
  record.chromaBlendExp[2] = 250;
  param->LoadSegments(&record, s.get());
  // Two steps make one unit of lightness, held at 100. The result does not depend on the gamut's
  // white of 95 and black of 5.
  EXPECT_FLOAT_EQ(param->focusL[0], 50.0f);
  EXPECT_FLOAT_EQ(param->focusL[1], 99.5f);
  EXPECT_FLOAT_EQ(param->focusL[2], 100.0f);
  EXPECT_FLOAT_EQ(param->focusL[3], 100.0f);
  // The weight has the same scale of 200 steps but no upper limit, so 255 gives 1.275.
  EXPECT_FLOAT_EQ(param->focusWeight[0], 1.275f);
  EXPECT_FLOAT_EQ(param->focusWeight[1], 0.5f);
  EXPECT_FLOAT_EQ(param->cuspShiftSrc[0], -1.0f);
  EXPECT_FLOAT_EQ(param->cuspShiftDst[0], 0.4f);
  EXPECT_FLOAT_EQ(param->expDstHigh[5], 1.0f);
  EXPECT_FLOAT_EQ(param->chromaBlendExp[2], 1.0f);
  EXPECT_FLOAT_EQ(param->lightnessKnee[0], 0.25f);
  EXPECT_FLOAT_EQ(param->lightnessKnee[1], 0.75f);
  EXPECT_FLOAT_EQ(param->chromaKneeY2[4], 0.75f);
  // The anchors lie a fifth of the lightness range inside its ends: with a range of 90, 5 + 18 =
  // 23 and 95 - 18 = 77.
  EXPECT_FLOAT_EQ(param->anchorMin, 23.0f);
  EXPECT_FLOAT_EQ(param->anchorMax, 77.0f);
}

// Adds a built printer gamut to the parameter fixture, so that offsets can be compared with the
// chroma the printer reaches. The order in SetUp matters: the colour spaces are prepared and
// linked before Build, and the hue gamut is linked to the finished result.
class BmmGreyAxis : public BmmParams {
 protected:
  void SetUp() override {
    BmmParams::SetUp();
    tables = ccm_test::MakeTables(ccm_test::PrinterGamut::kSameAsRgb);
    SetConeMatrices(tables.other.data());
    CMS_CCM_CCMParam p;
    static_cast<CMS_CCMParam&>(p) = ccm_test::IdentityRecord();
    rgbSpace.Load(&p);
    space.SetWhiteChromaticity(0.3127f, 0.3290f);
    gamut.link(&rgbSpace, &space);
    // Build returns true on failure.
    ASSERT_FALSE(gamut.Build());
    dstHue.Link(&gamut);
  }
  void TearDown() override {
    // The matrices were set from bytes in tables, which is destroyed with the fixture, so they are
    // unset first.
    SetConeMatrices(nullptr);
    BmmParams::TearDown();
  }
  // Slot 3 is the position on the grey axis, from 0 at black to 1 at white.
  float Position(int i) const { return param->points[i].v[3]; }
  ccm_test::SyntheticTables tables;
  CMS_CCM_RGBGammaDefParam rgbSpace;
  CMS_CCM_GamutMappingColSpace space;
  CMS_CCM_RGBGamutDef gamut;
  CMS_CCM_HueGamut dstHue;
};

// Points run from white at 0 to black at 5, against the order of the record: entry i sets point 4
// - i. Byte 40 in entry 0 thus puts point 4 at 40 / 200 = 0.2, and the offset 15 in entry 1 gives
// point 3 an a of 1.5.
TEST_F(BmmGreyAxis, PositionsOffsetsAndLightness) {
  const uint8_t positions[4] = {40, 80, 120, 160};  // points 4, 3, 2, 1
  const int8_t a[4] = {0, 15, -20, 0};
  for (int i = 0; i < 4; ++i) record.greyPosition[i] = positions[i], record.greyA[i] = a[i];
  record.neutralChromaBlack = 15;
  record.neutralChromaWhite = 250;
  param->LoadParams(&record, &dstHue);
  EXPECT_FLOAT_EQ(param->neutralChromaBlack, 1.5f);
  EXPECT_FLOAT_EQ(param->neutralChromaWhite, 25.0f);
  const float expectedPos[6] = {1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.0f};
  const float expectedA[6] = {0, 0, -2.0f, 1.5f, 0, 0};
  const float wL = gamut.whitePoint()[0];
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(Position(i), expectedPos[i]) << i;
    EXPECT_NEAR(param->points[i].v[0], expectedPos[i] * wL, 1e-4) << i;
    EXPECT_FLOAT_EQ(param->points[i].v[1], expectedA[i]) << i;
    // With no b offset the chroma is the size of a alone.
    EXPECT_FLOAT_EQ(param->points[i].v[7], std::fabs(expectedA[i])) << i;
  }
  EXPECT_FLOAT_EQ(param->points[2].v[6], 1.0f);  // hue of a negative a offset
}

TEST_F(BmmGreyAxis, PositionLimitsCopyTheEndsAndOrderIsEnforced) {
  {
    // The end bytes 0 and 255 make a point a copy of black or white, and its offset of 3.0 must
    // vanish with it.
    const uint8_t positions[4] = {0, 80, 120, 255};
    for (int i = 0; i < 4; ++i) record.greyPosition[i] = positions[i], record.greyA[i] = 30;
    param->LoadParams(&record, &dstHue);
    EXPECT_EQ(Position(4), 0.0f);  // copy of black
    EXPECT_EQ(param->points[4].v[1], 0.0f);
    EXPECT_EQ(Position(1), 1.0f);  // copy of white
    EXPECT_EQ(param->points[1].v[1], 0.0f);
  }
  {
    // Read from black upwards the positions are 0.2, 0.8, 0.6, 0.4. A point below its predecessor
    // takes the predecessor's position, so points 2 and 1 both end at 0.8.
    const uint8_t positions[4] = {40, 160, 120, 80};  // point 3 above points 2 and 1
    for (int i = 0; i < 4; ++i) record.greyPosition[i] = positions[i], record.greyA[i] = 0;
    record.greyA[1] = 25;  // point 3's offset travels with its position
    param->LoadParams(&record, &dstHue);
    const float expectedPos[6] = {1.0f, 0.8f, 0.8f, 0.8f, 0.2f, 0.0f};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(Position(i), expectedPos[i]) << i;
    EXPECT_FLOAT_EQ(param->points[1].v[4], 2.5f);
    EXPECT_FLOAT_EQ(param->points[2].v[4], 2.5f);
  }
}

// Close to black the printer reaches little chroma. The requested offset of 10, 10 has chroma
// 14.14 and must shrink along its own direction, with a and b still equal.
TEST_F(BmmGreyAxis, AnOffsetBeyondThePrinterIsScaledOntoItsBoundary) {
  const uint8_t positions[4] = {2, 80, 120, 160};  // point 4 at 1 % lightness
  for (int i = 0; i < 4; ++i) record.greyPosition[i] = positions[i];
  record.greyA[0] = 100;  // 10
  record.greyB[0] = 100;  // 10
  param->LoadParams(&record, &dstHue);
  const float* p = param->points[4].v;
  const float chroma = p[7];
  EXPECT_LT(chroma, std::sqrt(200.0f));
  EXPECT_NEAR(std::hypot(p[1], p[2]), chroma, 1e-4);
  EXPECT_NEAR(p[1], p[2], 1e-4);  // the direction stays
  // Prepare selects the hue that MaxChromaAt then works on, so it has to come first; false means
  // success.
  ASSERT_FALSE(dstHue.Prepare(p[6]));
  EXPECT_NEAR(chroma, dstHue.MaxChromaAt(0.0f, p[0]), 1e-3);
}

}  // namespace
