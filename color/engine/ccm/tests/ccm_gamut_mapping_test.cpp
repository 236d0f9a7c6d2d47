// Gamut mappings: knees, arc mapping, neutrals, grey balance, cusp to cusp.
#include "ccm/ccm_gamut_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "ccm/ccm_engine.h"
#include "ccm_fixture.h"
#include "color_engine/color_math.h"

namespace {

// Checks how source colours become printer colours, first through the bare knee curve and then
// through the mapping objects inside a live engine. The fixture fills synthetic tables, installs
// them and sets up an engine over them; the tests then call that engine's mappings directly, some
// after setting members by hand. Expected values come from small hand calculations or from the
// gamut rings the engine has just built. Make has to run before a test touches the engine, and
// TearDown before Make is called again.
struct KneeCase {
  float x;
  float knee[4];  // x1, x2, y1, y2
  float y;
};

// The curve joins (0, 0), (x1, y1), (x2, y2) and (1, 1) with straight lines: x = 0.6 is half way
// from 0.4 to 0.8, so y = 0.2 + 0.5 * 0.7 = 0.55. The snapping cases do tell a difference: at
// 0.00001 the plain line gives 0.000005, which is outside the 1e-6 tolerance around 0.
TEST(BmmKneeCurve, PiecewiseLinearWithSnapping) {
  const KneeCase cases[] = {
      {0.2f, {0.4f, 0.8f, 0.2f, 0.9f}, 0.1f},     {0.4f, {0.4f, 0.8f, 0.2f, 0.9f}, 0.2f},
      {0.6f, {0.4f, 0.8f, 0.2f, 0.9f}, 0.55f},    {0.9f, {0.4f, 0.8f, 0.2f, 0.9f}, 0.95f},
      {1.0f, {0.4f, 0.8f, 0.2f, 0.9f}, 1.0f},     {0.00001f, {0.4f, 0.8f, 0.2f, 0.9f}, 0.0f},
      {0.99995f, {0.4f, 0.8f, 0.2f, 0.9f}, 1.0f}, {1.2f, {0.4f, 0.8f, 0.2f, 0.9f}, 1.0f},
      {0.3f, {0.25f, 0.75f, 0.25f, 0.75f}, 0.3f},  // straight
      {0.0f, {0.0f, 0.5f, 0.0f, 0.5f}, 0.0f},      // empty first piece
      {1.0f, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f},      // empty last piece: 0.5 (y1 + 1) x
  };
  for (const KneeCase& c : cases)
    EXPECT_NEAR(BmmKnee(c.x, c.knee[0], c.knee[1], c.knee[2], c.knee[3]), c.y, 1e-6) << c.x;
}

class Mapping : public ::testing::Test {
 protected:
  // The record goes into the tables before they are installed, and the engine is created only
  // after that, so Setup works on finished data. Setup returns true on failure.
  void Make(const CMS_CCMParam& record, ccm_test::PrinterGamut kind = ccm_test::PrinterGamut::kSameAsRgb) {
    tables = ccm_test::MakeTables(kind);
    ccm_test::SetParamRecord(tables, 0, record);
    scoped.emplace(&tables);
    engine = CMS_CCM::GetInstance();
    ASSERT_NE(engine, nullptr);
    ASSERT_FALSE(engine->Setup(nullptr, 0, 0, 1, 1, 0, 4, 0));
  }
  // The engine is deleted while the exports it was set up with are still installed.
  void TearDown() override {
    delete engine;
    scoped.reset();
  }
  ccm_test::SyntheticTables tables;
  std::optional<ccm_test::ScopedTables> scoped;
  CMS_CCM* engine = nullptr;
};

TEST_F(Mapping, ArcMapIsLinearOnEitherSideOfTheCuspsWithUnitExponents) {
  Make(ccm_test::IdentityRecord());
  CMS_CCM_GamutMapping_Bmm& m = engine->bmmMapping;
  // With the cusp moved from 0.4 to 0.6, t = 0.2 is half way to the source cusp and gives 0.3; t =
  // 0.7 is half way from the cusp to the end and gives 0.6 + 0.5 * 0.4 = 0.8. Inputs outside 0 to
  // 1 are held at the ends.
  m.srcCuspPosShifted = 0.4f;
  m.dstCuspPosShifted = 0.6f;
  m.expSrcLow = m.expSrcHigh = m.expDstLow = m.expDstHigh = 1.0f;
  const struct {
    double t, expected;
  } cases[] = {{0.0, 0.0}, {0.2, 0.3}, {0.4, 0.6}, {0.7, 0.8}, {1.0, 1.0}, {-0.5, 0.0}, {1.5, 1.0}};
  for (const auto& c : cases) EXPECT_NEAR(m.ArcMap(c.t), c.expected, 1e-6) << c.t;
  m.expSrcLow = 2.0f;  // e = 0.5 (0.2 / 0.4)^2
  // Here e = 0.5 * 0.25 = 0.125, a quarter of the 0.5 reached at the cusp, so the result is a
  // quarter of 0.6, or 0.15.
  EXPECT_NEAR(m.ArcMap(0.2), 0.6 * 0.125 / 0.5, 1e-6);
  // The part above the cusp now has width 1 - 1 = 0, so dividing by it must be avoided; the end
  // still has to map to the end.
  m.srcCuspPosShifted = 1.0f;  // no arc beyond the cusp
  EXPECT_NEAR(m.ArcMap(1.0), 1.0, 1e-6);
}

TEST_F(Mapping, NeutralsMapToTheDestinationGreyAndReportWhiteBlackGrey) {
  Make(ccm_test::IdentityRecord(), ccm_test::PrinterGamut::kShrunk);
  CMS_CCM_GamutMapping_Bmm& m = engine->bmmMapping;
  // Read from the built gamut instead of written as 100, so that the white case is exactly the
  // engine's own white.
  const float wL = engine->rgbGamut.whitePoint()[0];
  const struct {
    float l;
    int32_t status;
  } cases[] = {{wL, 1}, {0.0f, -1}, {50.0f, 2}, {0.5f, 2}};
  for (const auto& c : cases) {
    float lab[3] = {c.l, 0.0f, 0.0f};
    EXPECT_EQ(m.mapColour(lab, true), c.status) << c.l;
    EXPECT_EQ(lab[1], 0.0f);
    EXPECT_EQ(lab[2], 0.0f);
  }
  // LightnessOffset returns a difference, not a lightness: added to the source white it gives the
  // printer's white.
  EXPECT_NEAR(m.LightnessOffset(wL) + wL, engine->printGamut.whitePoint()[0], 1e-4);
}

TEST_F(Mapping, ACornerMapsCuspToCuspAndReportsItsPurePrimary) {
  CMS_CCMParam record = ccm_test::IdentityRecord();
  record.hueShift[0] = 101;  // red takes the printer's own hue
  Make(record);
  // Ring 5 is the widest ring and its point 0 is the red corner. The values are copied because
  // they are used again below, after the engine that owns the ring has been deleted.
  const float red[3] = {engine->rgbGamut.rings[5][0].v[0], engine->rgbGamut.rings[5][0].v[1],
                        engine->rgbGamut.rings[5][0].v[2]};
  float lab[3] = {red[0], red[1], red[2]};
  EXPECT_EQ(engine->bmmMapping.mapColour(lab, true), 10);
  const float* printerRed = engine->printGamut.rings[5][0].v;
  EXPECT_NEAR(lab[0], printerRed[0], 0.05f);
  EXPECT_NEAR(lab[1], printerRed[1], 0.05f);
  EXPECT_NEAR(lab[2], printerRed[2], 0.05f);
  // A ratio of 1 means that the colour lay on the source boundary.
  EXPECT_NEAR(engine->bmmMapping.ratio, 1.0f, 1e-4);
  // Without the flag the same colour is ordinary.
  TearDown();
  // TearDown was called by hand because Make overwrites the engine pointer; the framework's own
  // TearDown frees this second engine.
  Make(ccm_test::IdentityRecord());
  float again[3] = {red[0], red[1], red[2]};
  EXPECT_EQ(engine->bmmMapping.mapColour(again, true), 0);
}

TEST_F(Mapping, MagentaAtTheEndOfTheLastSectorReportsRed) {
  CMS_CCMParam record = ccm_test::IdentityRecord();
  record.hueShift[0] = 101;
  Make(record);
  CMS_CCM_GamutMapping_Bmm& m = engine->bmmMapping;
  // A hue just below red's, in sector 5 (magenta to red).
  const float* red = engine->rgbGamut.rings[5][0].v;
  // Hues are in units of pi from 0 to 2, so a value that falls below 0 is brought back by a full
  // turn of 2. Multiplying by 3.141593 gives radians.
  float h = red[6] - 0.0001f;
  if (h < 0.0f) h += 2.0f;
  const float c = red[8];
  float lab[3] = {red[0], static_cast<float>(c * std::cos(3.141593 * h)),
                  static_cast<float>(c * std::sin(3.141593 * h))};
  const int32_t status = m.mapColour(lab, true);
  EXPECT_TRUE(status == 10 || status == 0) << status;  // code 10 only when it also lands on the cusp
  // The source hue is only 0.0001 short of red, so although it belongs to the last sector it must
  // come out at the primary that begins sector 0.
  EXPECT_NEAR(HueAngle(lab[1], lab[2]), engine->bmmParam->dstPrimaryHue[0], 2e-3);
}

TEST_F(Mapping, HueTurnsWithoutAStepWhereAPrimarysBandBegins) {
  // Hues within 0.00111 of a sector's start take the primary's hue; beyond,
  // the mapped hue must start from there, not jump by the band's width.
  Make(ccm_test::IdentityRecord());
  CMS_CCM_GamutMapping_Bmm& m = engine->bmmMapping;
  const float start = engine->bmmParam->srcPrimaryHue[0], width = engine->bmmParam->srcSectorWidth[0];
  const float primary = engine->bmmParam->dstPrimaryHue[0];
  // The hue distance between two neighbouring samples. The loop runs t from 0 to 0.004, so the
  // band's edge is crossed near i = 111; a jump by the band's width would be about 111 steps, far
  // above the two allowed below.
  const float step = width * 1e-5f;
  float previous = -1.0f;
  for (int i = 0; i <= 400; ++i) {
    const float t = i * 1e-5f, h = start + width * t;
    float lab[3] = {50.0f, static_cast<float>(20.0 * std::cos(3.141593 * h)),
                    static_cast<float>(20.0 * std::sin(3.141593 * h))};
    m.mapColour(lab, false);
    const float out = HueAngle(lab[1], lab[2]);
    if (t < 0.0011f) {
      EXPECT_NEAR(out, primary, 2e-5f) << t;
    }
    if (previous >= 0.0f) {
      EXPECT_LT(std::fabs(out - previous), 2.0f * step + 2e-5f) << t;
    }
    previous = out;
  }
}

TEST_F(Mapping, ColoursOnTheSourceBoundaryLandOnTheDestinationBoundary) {
  Make(ccm_test::IdentityRecord(), ccm_test::PrinterGamut::kShrunk);
  CMS_CCM_GamutMapping_Bmm& m = engine->bmmMapping;
  // A separate cut of the printer gamut, so the check does not lean on the boundary the mapping
  // prepared for itself.
  CMS_CCM_HueGamut printer;
  printer.Link(&engine->printGamut);
  for (int j = 0; j < 30; j += 3) {
    const float* p = engine->rgbGamut.rings[5][j].v;
    float lab[3] = {p[0], p[1], p[2]};
    m.mapColour(lab, true);
    EXPECT_NEAR(m.ratio, 1.0f, 1e-3) << j;
    // RelativeChroma measures against the hue prepared last, so the boundary is cut at the mapped
    // colour's hue, not the source's.
    ASSERT_FALSE(printer.Prepare(HueAngle(lab[1], lab[2])));
    EXPECT_NEAR(printer.RelativeChroma(lab), 1.0f, 0.02f) << j;
  }
}

TEST_F(Mapping, GreyBalanceShiftFollowsTheGreyAxisAndStaysInItsRange) {
  Make(ccm_test::IdentityRecord());
  CMS_CCM_GamutMapping_Hue& m = engine->bmmMapping;
  // The shift is the axis value minus the straight line between the axis ends. At L 70 that line
  // gives -1 + 0.7 * 2 = 0.4, and at L 100 and L 0 it meets the axis, so the shift there is zero.
  CMS_CCM_GamutGryDef grey(6);
  const float axis[6][2] = {{100, 1}, {80, 3}, {60, 5}, {40, 4}, {20, 2}, {0, -1}};  // L, a
  for (int i = 0; i < 6; ++i) {
    grey.points[i].v[0] = axis[i][0];
    grey.points[i].v[1] = axis[i][1];
  }
  m.greyRef = &grey;
  const struct {
    float l, a;
  } cases[] = {
      // c = 0.5 between 80 and 60 -> 4; the straight line between the ends at 0.7 -> 0.4.
      {70.0f, 4.0f - 0.4f}, {100.0f, 0.0f}, {0.0f, 0.0f}, {110.0f, 0.0f},  // outside the axis: no shift
      {-1.0f, 0.0f},
  };
  for (const auto& c : cases) {
    float lab[3] = {c.l, 0.0f, 0.0f};
    m.GreyBalance(lab);
    EXPECT_NEAR(lab[1], c.a, 1e-5) << c.l;
    EXPECT_EQ(lab[2], 0.0f);
  }
  // A chromatic colour outside the prepared boundary's range is left alone.
  ASSERT_FALSE(m.dstHue.Prepare(0.1f));
  float outside[3] = {engine->printGamut.whitePoint()[0] + 1.0f, 5.0f, 5.0f};
  m.GreyBalance(outside);
  EXPECT_EQ(outside[1], 5.0f);
}

TEST_F(Mapping, LightnessScalingBetweenTwoGamuts) {
  Make(ccm_test::IdentityRecord());
  CMS_CCM_GamutDef first, second;
  first.white[0] = 95.0f, first.black[0] = 5.0f;
  second.white[0] = 100.0f, second.black[0] = 0.0f;
  CMS_CCM_GamutMapping_LLScale ll;
  ll.setGamuts(&first, &second);
  ll.Prepare();
  // The scale is the second gamut's lightness range over the first's, (100 - 0) / (95 - 5). L 50
  // lies 45 above the first black and so lands at 45 * 1.111 = 50; a and b pass through.
  EXPECT_FLOAT_EQ(ll.scale, 100.0f / 90.0f);
  float lab[3] = {50.0f, 3.0f, 4.0f};
  EXPECT_EQ(ll.mapColour(lab, true), 0);
  EXPECT_FLOAT_EQ(lab[0], 45.0f * (100.0f / 90.0f));
  EXPECT_EQ(lab[1], 3.0f);
  // The engine links it printer first, RGB second.
  EXPECT_EQ(engine->llScale.srcGamut, &engine->printGamut);
  EXPECT_EQ(engine->llScale.dstGamut, &engine->rgbGamut);
}

TEST_F(Mapping, ClippingMappingMovesOntoTheDestinationBoundaryAtConstantHue) {
  Make(ccm_test::IdentityRecord(), ccm_test::PrinterGamut::kShrunk);
  const float* red = engine->rgbGamut.rings[5][0].v;
  float lab[3] = {red[0], red[1], red[2]};
  EXPECT_EQ(engine->clipMapping.mapColour(lab, false), 0);
  EXPECT_NEAR(HueAngle(lab[1], lab[2]), red[6], 1e-4);
  CMS_CCM_HueGamut printer;
  printer.Link(&engine->printGamut);
  // The source hue can be used for the cut because the check above showed that clipping kept it.
  ASSERT_FALSE(printer.Prepare(red[6]));
  EXPECT_NEAR(printer.RelativeChroma(lab), 1.0f, 0.01f);
}

}  // namespace
