// Density curves and the inversion of targets against responses.
#include "color_dcs/density_curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "color_dcs/density_model.h"

namespace {

using dcs::DCS_Gamma;
using dcs::DensityCurve;

// Node values enter once through SetNodes, and Evaluate then works from the fitted spline. With
// both end second derivatives at 0, the piece left of the peak is y = 3x - 4x^3. The data are
// symmetric about 0.5, so 0.25 and 0.75 must agree.
TEST(DensityCurveTest, NaturalSplineThroughThreeNodes) {
  DensityCurve c;
  const float x[3] = {0.0f, 0.5f, 1.0f};
  const float y[3] = {0.0f, 1.0f, 0.0f};
  c.SetNodes(3, x, y);
  // Middle second derivative -12: y(0.25) = 0.5 + 0.375 * 12 * 0.25 / 6.
  EXPECT_NEAR(c.Evaluate(0.25f), 0.6875f, 1e-6);
  EXPECT_NEAR(c.Evaluate(0.75f), 0.6875f, 1e-6);
  EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 1.0f);
  // Outside the node range the curve holds the end node's value. Continuing the first cubic piece
  // to -0.5 would give 3 * -0.5 + 4 * 0.125 = -1 instead of 0.
  EXPECT_FLOAT_EQ(c.Evaluate(-0.5f), 0.0f);
  EXPECT_FLOAT_EQ(c.Evaluate(1.5f), 0.0f);
}

TEST(DensityCurveTest, StraightNodesGiveAStraightTable) {
  DensityCurve c;
  const float x[4] = {0.0f, 0.2f, 0.7f, 1.0f};
  const float y[4] = {0.1f, 0.3f, 0.8f, 1.1f};
  c.SetNodes(4, x, y);
  const float* t = c.Table();
  // The four nodes lie on y = 0.1 + x, so the spline's second derivatives vanish and the uneven
  // spacing must not show. Entry j stands for position j / 255, which puts entry 255 exactly on
  // the last node.
  for (int j = 0; j < 256; ++j) EXPECT_NEAR(t[j], 0.1f + float(j) / 255.0f, 1e-5) << j;
}

TEST(DensityCurveTest, SettingANodeRebuildsTheTable) {
  DensityCurve c;
  const float x[2] = {0.0f, 1.0f};
  const float y[2] = {0.0f, 1.0f};
  c.SetNodes(2, x, y);
  // Entry 51 is position 51 / 255 = 0.2, so the line y = x reads 0.2 there.
  EXPECT_NEAR(c.Table()[51], 0.2f, 1e-6);
  // No rebuild is requested between SetY and Table: with the end node at 2 the line is y = 2x and
  // entry 51 must read 0.4 at once.
  c.SetY(1, 2.0f);
  EXPECT_NEAR(c.Table()[51], 0.4f, 1e-6);
}

TEST(ResponseCurveTest, FallingStretchIsFlattened) {
  dcs::ResponseCurve r;
  double y[16];
  for (int i = 0; i < 16; ++i) y[i] = 0.1 + 0.1 * i;
  // Node 8 drops from 0.9 to 0.3, below the 0.8 of node 7, so a plain spline through these nodes
  // would fall and rise again.
  y[8] = 0.3;  // a dip in the middle
  r.LoadDensities(y);
  const float* t = r.Table();
  // A response that fell would offer two separate levels for one density and leave its inversion
  // ambiguous.
  for (int j = 1; j < 256; ++j) EXPECT_GE(t[j], t[j - 1]) << j;
  for (int j = 0; j < 256; ++j) {
    EXPECT_GE(t[j], t[0]);
    EXPECT_LE(t[j], t[255]);
  }
  // Flattening must leave the top alone: node 15 is 0.1 + 0.1 * 15 = 1.6, and the last table entry
  // still reads it.
  EXPECT_FLOAT_EQ(t[255], 1.6f);
}

TEST(NearestIndexTest, TiesGoToTheHighestIndex) {
  float t[256];
  // The table rises by 0.01 per index up to 1.0 at index 100 and stays flat from there to 255.
  for (int k = 0; k < 256; ++k) t[k] = float(std::min(k, 100)) / 100.0f;
  EXPECT_EQ(dcs::NearestIndex(t, 0.5f), 50);
  EXPECT_EQ(dcs::NearestIndex(t, 1.0f), 255);  // flat top
  EXPECT_EQ(dcs::NearestIndex(t, 2.0f), 255);  // above the top
  EXPECT_EQ(dcs::NearestIndex(t, -1.0f), 0);
  // Eleven equal entries in the middle check the tie rule away from the table's end. The
  // neighbours 0.29 and 0.41 keep the table non-decreasing.
  for (int k = 30; k <= 40; ++k) t[k] = 0.3f;
  EXPECT_EQ(dcs::NearestIndex(t, 0.3f), 40);
}

// Library-style density bytes: response and target given per plane.
struct Tables {
  // Four planes of 16 densities in hundredths, one for each entry of kNodeLevels.
  uint8_t gradation[64];
  // Four planes of 20 bytes: 16 target densities in hundredths, then four mode bytes.
  uint8_t target[80];
  // The same 16 nodes per plane as the gradation, but in density units: 1.28 here corresponds to
  // byte 128 there.
  double fitted[4][16];
};

// Linear response (density = level / 100) and linear targets (level / 100
// at steps of 17) with the given mode bytes.
Tables Linear(uint8_t m0, uint8_t m1, uint8_t m2, uint8_t m3) {
  Tables t{};
  for (int p = 0; p < 4; ++p) {
    for (int i = 0; i < 16; ++i) {
      t.gradation[16 * p + i] = uint8_t(dcs::kNodeLevels[i]);
      t.fitted[p][i] = dcs::kNodeLevels[i] / 100.0;
      // Target node i belongs to level 17 * i, so node 15 lands on level 255 with density 2.55.
      t.target[20 * p + i] = uint8_t(17 * i);
    }
    t.target[20 * p + 16] = m0;
    t.target[20 * p + 17] = m1;
    t.target[20 * p + 18] = m2;
    t.target[20 * p + 19] = m3;
  }
  return t;
}

struct Result {
  uint8_t b[1024];
  int at(int p, int j) const { return b[256 * p + j]; }
};

// Runs the whole path on a new object, so no state carries over between two results being
// compared. The tables are loaded first, then the curve set, the full-level switch and the
// optional steps are applied, and Output writes 256 levels for each of the four planes. A null
// steps pointer skips Adjust altogether.
Result Curves(const Tables& t, int curveSet, int keepFull = 0, const int32_t (*steps)[3] = nullptr) {
  auto g = std::make_unique<DCS_Gamma>();
  g->Load(t.target, t.gradation, t.fitted);
  g->Select(curveSet);
  g->SetForce255(keepFull);
  if (steps != nullptr) g->Adjust(steps);
  Result r;
  g->Output(r.b);
  return r;
}

TEST(ToneCurveTest, MatchingTargetAndResponseGiveTheIdentity) {
  const Tables t = Linear(0, 0, 0, 0);
  // Set 0 inverts against the gradation bytes and set 1 against the fitted nodes. Both hold level
  // / 100 here, so the two results must be the same identity.
  for (int set : {0, 1}) {
    const Result r = Curves(t, set);
    for (int p = 0; p < 4; ++p) {
      EXPECT_EQ(r.at(p, 0), 0);
      EXPECT_EQ(r.at(p, 1), 0);  // level 1 never prints, even with a target above the paper
      for (int j = 2; j < 256; ++j) EXPECT_EQ(r.at(p, j), j) << "set " << set << " plane " << p;
    }
  }
}

// Targets re-fitted over all levels keep their densities; a fit that
// prints twice as dark as the gradation needs half the level.
TEST(ToneCurveTest, CurveSetChoosesTheResponse) {
  Tables t = Linear(1, 0, 255, 0);
  for (int p = 0; p < 4; ++p)
    for (int i = 0; i < 16; ++i) t.fitted[p][i] = 2.0 * dcs::kNodeLevels[i] / 100.0;
  // Target density 1.28 meets the gradation's 1.28 at level 128.
  EXPECT_EQ(Curves(t, 0).at(0, 128), 128);
  // The fit reaches 1.28 at 1.28 / 0.02 = 64. Set numbers other than 0, here 7 and -1, take the
  // fitted response just as 1 does.
  for (int set : {1, 7, -1}) EXPECT_NEAR(Curves(t, set).at(0, 128), 64, 1) << set;
}

TEST(ToneCurveTest, TargetsAboveTheResponseTopTakeTheHighestLevel) {
  Tables t = Linear(1, 0, 255, 0);
  // The gradation is cut off at byte 128, so the response ends in a flat stretch at about 1.28
  // while the targets go on to 2.55.
  for (int p = 0; p < 4; ++p)
    for (int i = 0; i < 16; ++i) t.gradation[16 * p + i] = uint8_t(std::min(dcs::kNodeLevels[i], 128));
  const Result r = Curves(t, 0);
  // Up to density 0.90 the targets stay clear of the bend at 1.28 and follow the level within 2.
  // From 1.40 on they lie above the top, and the highest of the levels is taken.
  for (int j = 2; j <= 90; ++j) EXPECT_NEAR(r.at(0, j), j, 2) << j;
  for (int j = 140; j < 256; ++j) EXPECT_EQ(r.at(0, j), 255) << j;
}

TEST(ToneCurveTest, LastModeByteCapsAtTheTargetTop) {
  // Targets up to 2.0 stretched onto the response's 0..2.55.
  Tables t = Linear(0, 0, 0, 0);
  // The + 7 rounds 200 * i / 15 to the nearest integer: i = 1 gives 207 / 15 = 13 and i = 15 gives
  // 3007 / 15 = 200, a top density of 2.00.
  for (int p = 0; p < 4; ++p)
    for (int i = 0; i < 16; ++i) t.target[20 * p + i] = uint8_t((200 * i + 7) / 15);
  EXPECT_EQ(Curves(t, 0).at(0, 255), 255);

  // With the last mode byte at 1 the targets are no longer stretched: their top of 2.00 meets the
  // response at level 200, and no entry may exceed it.
  for (int p = 0; p < 4; ++p) t.target[20 * p + 19] = 1;
  const Result capped = Curves(t, 0);
  for (int j = 0; j < 256; ++j) EXPECT_LE(capped.at(0, j), 200) << j;
  EXPECT_EQ(capped.at(0, 255), 200);

  // The switch acts on the value 1 alone; 2 and -1 leave the cap in force.
  for (int keepFull : {2, -1}) EXPECT_EQ(Curves(t, 0, keepFull).at(0, 255), 200) << keepFull;
  const Result full = Curves(t, 0, 1);
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(full.at(p, 255), 255);
    // Forcing full level touches just the last entry, so the curve steps from 200 at 254 to 255 at
    // 255.
    EXPECT_EQ(full.at(p, 254), 200);
  }
}

TEST(ToneCurveTest, ReFitStartsAtTheRangeBottom) {
  Tables t = Linear(1, 51, 255, 0);
  for (int p = 0; p < 4; ++p) t.gradation[16 * p] = 20;  // paper reads 0.2
  auto g = std::make_unique<DCS_Gamma>();
  g->Load(t.target, t.gradation, t.fitted);
  // The range bottom is the paper density 20 / 100 = 0.2, and the re-fitted target curve has to
  // start there, while index 128 keeps its 1.28.
  EXPECT_FLOAT_EQ(g->Target(0, 0).Lo(), 0.2f);
  EXPECT_NEAR(g->Target(0, 0).Table()[0], 0.2f, 1e-6);
  EXPECT_NEAR(g->Target(0, 0).Table()[128], 1.28f, 1e-3);
  // Targets B take the fit's range: its first node is 0.
  EXPECT_NEAR(g->Target(1, 0).Table()[0], 0.0f, 1e-6);
}

TEST(ToneCurveTest, ZeroStepsChangeNothingAndKeepTheResult) {
  const Tables t = Linear(0, 0, 0, 0);
  auto g = std::make_unique<DCS_Gamma>();
  g->Load(t.target, t.gradation, t.fitted);
  uint8_t before[1024];
  g->Output(before);
  // The check after Adjust proves something only if the result was valid beforehand, hence the
  // fatal assertion.
  ASSERT_TRUE(g->ResultValid());
  const int32_t zero[4][3] = {};
  // Twelve zero steps leave the targets as they are, so the stored result need not be dropped. The
  // byte comparison below confirms that the next Output is the same.
  g->Adjust(zero);
  EXPECT_TRUE(g->ResultValid());
  uint8_t after[1024];
  g->Output(after);
  EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
}

// Target nodes 3 and 12 sit on adjustment nodes 1 and 3, where the shift is
// x^(2/3) * 0.025 * top * step.
TEST(ToneCurveTest, StepsShiftTheTargetNodes) {
  const Tables t = Linear(0, 0, 0, 0);
  auto g = std::make_unique<DCS_Gamma>();
  g->Load(t.target, t.gradation, t.fitted);
  // Only plane 0 gets steps; the empty braces make the other planes' steps zero.
  const int32_t steps[4][3] = {{2, 0, -3}, {}, {}, {}};
  g->Adjust(steps);
  for (int set : {0, 1}) {
    // Node 3 of 15 sits at x = 0.2: 0.2^(2/3) is about 0.342, so two steps add about 0.0436 and
    // move 0.51 to about 0.5536. Both target sets must move alike.
    EXPECT_NEAR(g->Target(set, 0).Y(3), 0.51 + std::pow(0.2, 2.0 / 3.0) * 0.025 * 2.55 * 2, 1e-5);
    EXPECT_NEAR(g->Target(set, 0).Y(12), 2.04 - std::pow(0.8, 2.0 / 3.0) * 0.025 * 2.55 * 3, 1e-5);
    // The end nodes stay fixed under any of these steps, which keeps paper and full density in
    // place.
    EXPECT_FLOAT_EQ(g->Target(set, 0).Y(0), 0.0f);
    EXPECT_FLOAT_EQ(g->Target(set, 0).Y(15), 2.55f);
    EXPECT_FLOAT_EQ(g->Target(set, 1).Y(3), 0.51f);
  }
}

TEST(ToneCurveTest, StepsDarkenOrLightenTheMiddleAndClampAtThree) {
  const Tables t = Linear(0, 0, 0, 0);
  // Steps are held within -3..3, so 7 must act exactly like 3 and -100 like -3. The full 1024-byte
  // comparisons at the end also cover the planes without steps.
  const int32_t up[4][3] = {{0, 3, 0}, {}, {}, {}};
  const int32_t upMore[4][3] = {{0, 7, 0}, {}, {}, {}};
  const int32_t down[4][3] = {{0, -3, 0}, {}, {}, {}};
  const int32_t downMore[4][3] = {{0, -100, 0}, {}, {}, {}};
  const Result plain = Curves(t, 1);
  const Result darker = Curves(t, 1, 0, up);
  const Result lighter = Curves(t, 1, 0, down);
  // A positive step raises the target density, and the inversion then needs a higher level to
  // reach it.
  EXPECT_GE(darker.at(0, 128) - plain.at(0, 128), 5);
  EXPECT_GE(plain.at(0, 128) - lighter.at(0, 128), 5);
  EXPECT_EQ(darker.at(1, 128), plain.at(1, 128));
  EXPECT_EQ(std::memcmp(Curves(t, 1, 0, upMore).b, darker.b, 1024), 0);
  EXPECT_EQ(std::memcmp(Curves(t, 1, 0, downMore).b, lighter.b, 1024), 0);
}

TEST(ToneCurveTest, EveryCurveIsNonDecreasingWithZeroEntriesZeroAndOne) {
  Tables t = Linear(1, 51, 255, 1);
  // An uneven fit with a dip and a gradation that stops short.
  for (int p = 0; p < 4; ++p)
    for (int i = 0; i < 16; ++i) {
      // Node 9 drops by 0.2, which breaks the rise of the fit. The gradation cannot exceed 8 + 255
      // / 2 = 135, a density of 1.35, well short of the targets' 2.55.
      t.fitted[p][i] = 0.08 + 1.3 * std::sqrt(dcs::kNodeLevels[i] / 255.0) + (i == 9 ? -0.2 : 0.0);
      t.gradation[16 * p + i] = uint8_t(8 + dcs::kNodeLevels[i] / 2);
    }
  const int32_t steps[4][3] = {{1, 2, 3}, {-1, -2, -3}, {3, -3, 3}, {}};
  for (int set : {0, 1}) {
    const Result r = Curves(t, set, 1, steps);
    for (int p = 0; p < 4; ++p) {
      EXPECT_EQ(r.at(p, 0), 0);
      EXPECT_EQ(r.at(p, 1), 0);
      EXPECT_EQ(r.at(p, 255), 255);
      // Starting at 2 compares the first printing level with the fixed zero at 1. The forced entry
      // 255 is checked separately above.
      for (int j = 2; j < 255; ++j) EXPECT_GE(r.at(p, j), r.at(p, j - 1)) << "set " << set << " plane " << p;
    }
  }
}

}  // namespace
