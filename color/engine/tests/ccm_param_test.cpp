/*
 * Checks how MergeParams builds one record from a library record, a record of deltas and an
 * optional caller record, and how a percentage maps to a factor and back. The caller's mergeType
 * picks the parts that replace the library's, and the deltas count only if their record carries
 * the magic. MergeParams returns true for failure, so the tests stop on ASSERT_FALSE before they
 * read the result.
 */
#include "color_engine/ccm_param.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A library record with recognisable values in every part.
CMS_CCMParam LibraryRecord() {
  CMS_CCMParam r{};
  r.gammaR = r.gammaG = r.gammaB = 2.2f;
  r.scaleR = r.scaleG = r.scaleB = 1.0f;
  r.redX = 0.64f, r.redY = 0.33f, r.greenX = 0.30f, r.greenY = 0.60f;
  r.blueX = 0.15f, r.blueY = 0.06f, r.whiteX = 0.3127f, r.whiteY = 0.3290f;
  r.magic = kCCMParamMagic;
  r.focusWeight[0] = 100;
  r.viewWhiteX = 0.3457f, r.viewWhiteY = 0.3585f;
  return r;
}

// Differs from LibraryRecord in the gammas, chromaticities, focusWeight[0] and view white, so a
// comparison shows which record a value came from. mergeType stays 0, which takes nothing from the
// caller, until a test sets it.
CMS_CCMParam CallerRecord() {
  CMS_CCMParam r{};
  r.gammaR = r.gammaG = r.gammaB = 1.8f;
  r.scaleR = r.scaleG = r.scaleB = 1.0f;
  r.redX = 0.60f, r.redY = 0.35f, r.greenX = 0.28f, r.greenY = 0.62f;
  r.blueX = 0.16f, r.blueY = 0.07f, r.whiteX = 0.31f, r.whiteY = 0.33f;
  r.magic = kCCMParamMagic;
  r.focusWeight[0] = 50;
  r.viewWhiteX = 0.34f, r.viewWhiteY = 0.36f;
  return r;
}

// The magic makes this a valid adjustment: the delta step runs and its clamps apply, though
// nothing is added.
CMS_CCMParam ZeroDeltas() {
  CMS_CCMParam r{};
  r.magic = kCCMParamMagic;
  return r;
}

// Positive percentages give 1 + percent / 500, so 50 gives 1.1; negative ones give the reciprocal,
// so -50 gives 1 / 1.1. Beyond 100 either way the factor is held. The lower limit is 0.83333, not
// 1 / 1.2: they differ by about 3.3e-6, more than the tolerance.
TEST(PercentFactorTest, PercentToFactor) {
  CMS_CCM_CCMParam p;
  struct Case {
    int8_t percent;
    float factor;
  };
  const Case cases[] = {{0, 1.0f},   {50, 1.1f},       {-50, 1.0f / 1.1f}, {100, 1.2f},
                        {127, 1.2f}, {-100, 0.83333f}, {-128, 0.83333f},   {10, 1.02f}};
  for (const auto& c : cases) EXPECT_NEAR(p.PercentToFactor(c.percent), c.factor, 1e-6f) << int(c.percent);
}

// The inverse has to round: 1.02f lies just below 1.02, so (1.02f - 1) * 500 is slightly under 10
// and cutting it would give 9. Factors past the limits give 100 or -100, and NaN gives 0.
TEST(PercentFactorTest, FactorToPercent) {
  CMS_CCM_CCMParam p;
  struct Case {
    float factor;
    int8_t percent;
  };
  const Case cases[] = {{1.0f, 0},    {1.1f, 50},       {1.0f / 1.1f, -50}, {1.2f, 100},       {5.0f, 100},
                        {0.8f, -100}, {0.83333f, -100}, {1.02f, 10},        {std::nanf(""), 0}};
  for (const auto& c : cases) EXPECT_EQ(p.FactorToPercent(c.factor), c.percent) << c.factor;
}

// mergeType is not a bit mask: 3 takes part C alone and 4 takes A and B. Fractions are dropped, so
// 7.9 acts as 7. Values below 1, from 8 up, or NaN take nothing and are written back as 0.
// Converting NaN or 1e30 to int is undefined in C++, so the range must be tested on the float.
TEST(MergeParamsTest, MergeTypeChoosesThePartsFromCallerOrLibrary) {
  const CMS_CCMParam lib = LibraryRecord();
  const CMS_CCMParam adj = ZeroDeltas();
  float one;
  const uint32_t denormalOne = 1;
  // Copies the bits of the integer 1 into the float, giving the smallest denormal, about 1.4e-45.
  // An integer stored in this field thus reads as almost zero and selects no part.
  std::memcpy(&one, &denormalOne, sizeof one);
  struct Case {
    float mergeType;
    bool a, b, c;
    float written;
  };
  const Case cases[] = {
      {0.0f, false, false, false, 0},
      {1.0f, true, false, false, 1},
      {2.0f, false, true, false, 2},
      {3.0f, false, false, true, 3},
      {4.0f, true, true, false, 4},
      {5.0f, true, false, true, 5},
      {6.0f, false, true, true, 6},
      {7.0f, true, true, true, 7},
      {7.9f, true, true, true, 7},
      {8.0f, false, false, false, 0},
      {-1.0f, false, false, false, 0},
      {one, false, false, false, 0},
      {std::nanf(""), false, false, false, 0},
      {1e30f, false, false, false, 0},
      {-std::numeric_limits<float>::infinity(), false, false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mergeType);
    CMS_CCMParam caller = CallerRecord();
    caller.mergeType = c.mergeType;
    CMS_CCM_CCMParam out;
    ASSERT_FALSE(MergeParams(&out, &lib, &adj, &caller));
    EXPECT_EQ(out.mergeType, c.written);
    // One field stands for each part: redX for A, focusWeight[0] for B and viewWhiteX for C. Exact
    // comparison works because zero deltas leave these values unchanged.
    EXPECT_EQ(out.redX, c.a ? 0.60f : 0.64f);
    EXPECT_EQ(out.focusWeight[0], c.b ? 50 : 100);
    EXPECT_EQ(out.viewWhiteX, c.c ? 0.34f : 0.3457f);
    // Scales come out 1.0 because the adjustment carries the magic.
    EXPECT_EQ(out.scaleG, 1.0f);
  }
}

TEST(MergeParamsTest, CallerWithoutMagicOrNoCallerGivesLibraryPlusDeltas) {
  const CMS_CCMParam lib = LibraryRecord();
  CMS_CCMParam adj = ZeroDeltas();
  adj.gammaR = 0.1f;
  adj.focusWeight[0] = 5;
  CMS_CCMParam zero{};
  const CMS_CCMParam* callers[] = {nullptr, &zero};
  for (const CMS_CCMParam* caller : callers) {
    CMS_CCM_CCMParam out;
    ASSERT_FALSE(MergeParams(&out, &lib, &adj, caller));
    EXPECT_FLOAT_EQ(out.gammaR, 2.3f);
    EXPECT_EQ(out.gammaG, 2.2f);
    EXPECT_EQ(out.focusWeight[0], 105);
    EXPECT_EQ(out.mergeType, 0.0f);
    EXPECT_EQ(out.magic, kCCMParamMagic);
  }
}

TEST(MergeParamsTest, MissingRecordsAndMissingMagicFail) {
  const CMS_CCMParam lib = LibraryRecord();
  const CMS_CCMParam adj = ZeroDeltas();
  CMS_CCM_CCMParam out;
  EXPECT_TRUE(MergeParams(&out, nullptr, &adj, nullptr));
  EXPECT_TRUE(MergeParams(&out, &lib, nullptr, nullptr));
  CMS_CCMParam noMagic = LibraryRecord();
  noMagic.magic = 0;
  EXPECT_TRUE(MergeParams(&out, &noMagic, &adj, nullptr));
  // The magic travels with part B: a caller supplying only part A cannot
  // rescue a library record without it.
  CMS_CCMParam caller = CallerRecord();
  caller.mergeType = 1.0f;
  EXPECT_TRUE(MergeParams(&out, &noMagic, &adj, &caller));
  caller.mergeType = 2.0f;
  EXPECT_FALSE(MergeParams(&out, &noMagic, &adj, &caller));
}

TEST(MergeParamsTest, AdjustmentWithoutMagicAddsNoDeltas) {
  const CMS_CCMParam lib = [] {
    CMS_CCMParam r = LibraryRecord();
    // A valid adjustment would set the scale to 1.0, so 0.9 surviving shows that the whole delta
    // step was skipped, not just the additions.
    r.scaleR = 0.9f;
    return r;
  }();
  CMS_CCMParam adj{};
  adj.gammaR = 0.5f;
  adj.hueShift[0] = 10;
  CMS_CCM_CCMParam out;
  ASSERT_FALSE(MergeParams(&out, &lib, &adj, nullptr));
  EXPECT_EQ(std::memcmp(static_cast<CMS_CCMParam*>(&out), &lib, sizeof lib), 0);
}

TEST(MergeParamsTest, DeltaClampsFollowEachFieldsRule) {
  struct Case {
    const char* name;
    void (*setup)(CMS_CCMParam& lib, CMS_CCMParam& adj);
    void (*check)(const CMS_CCMParam& out);
  };
  // Limits differ by field. A library hue shift of 101 is already out of range and ignores its
  // delta of -50, while 90 + 20 stops at 100. With no delta, focusWeight keeps 250 but
  // focusLightness drops to 200. 250 + 10 must stop at 255, so the sum needs more than eight bits,
  // where it would wrap to 4.
  const Case cases[] = {
      {"gamma up to 3", [](CMS_CCMParam& l, CMS_CCMParam& a) { l.gammaR = 2.9f, a.gammaR = 0.2f; },
       [](const CMS_CCMParam& o) { EXPECT_EQ(o.gammaR, 3.0f); }},
      {"gamma down to a third", [](CMS_CCMParam& l, CMS_CCMParam& a) { l.gammaG = 0.4f, a.gammaG = -0.1f; },
       [](const CMS_CCMParam& o) { EXPECT_EQ(o.gammaG, 0.33333334f); }},
      {"scale set to 1", [](CMS_CCMParam& l, CMS_CCMParam& a) { l.scaleB = 0.5f, a.scaleB = 7.0f; },
       [](const CMS_CCMParam& o) { EXPECT_EQ(o.scaleB, 1.0f); }},
      {"red pulled to 0.2", [](CMS_CCMParam& l, CMS_CCMParam& a) { l.redX = 0.80f, a.redX = 0.10f; },
       [](const CMS_CCMParam& o) {
         // The sum 0.90 lies 0.26 from the reference red x of 0.64, past the limit of 0.2, so it
         // is pulled back to 0.84. The offset has no y part, so y stays 0.33.
         EXPECT_NEAR(o.redX, 0.84f, 1e-6f);
         EXPECT_NEAR(o.redY, 0.33f, 1e-6f);
       }},
      {"view white pulled along its line",
       [](CMS_CCMParam& l, CMS_CCMParam& a) {
         l.viewWhiteX = 0.3457f, a.viewWhiteX = 0.3f, a.viewWhiteY = 0.4f;
       },
       [](const CMS_CCMParam& o) {
         // The offset (0.3, 0.4) has length 0.5, so it is scaled by 0.2 / 0.5 = 0.4 to (0.12,
         // 0.16). Scaling both coordinates together keeps the direction; clamping them separately
         // would turn it.
         EXPECT_NEAR(o.viewWhiteX, 0.3457f + 0.12f, 1e-6f);
         EXPECT_NEAR(o.viewWhiteY, 0.3585f + 0.16f, 1e-6f);
       }},
      {"chromaticity within 0.2 kept", [](CMS_CCMParam&, CMS_CCMParam& a) { a.blueX = 0.1f; },
       [](const CMS_CCMParam& o) { EXPECT_NEAR(o.blueX, 0.25f, 1e-6f); }},
      {"hue shift 101 stays",
       [](CMS_CCMParam& l, CMS_CCMParam& a) { l.hueShift[2] = 101, a.hueShift[2] = -50; },
       [](const CMS_CCMParam& o) { EXPECT_EQ(o.hueShift[2], 101); }},
      {"hue shift 90 + 20", [](CMS_CCMParam& l, CMS_CCMParam& a) { l.hueShift[0] = 90, a.hueShift[0] = 20; },
       [](const CMS_CCMParam& o) { EXPECT_EQ(o.hueShift[0], 100); }},
      {"signed floor", [](CMS_CCMParam& l, CMS_CCMParam& a) { l.greyA[1] = -90, a.greyA[1] = -30; },
       [](const CMS_CCMParam& o) { EXPECT_EQ(o.greyA[1], -100); }},
      {"gamma percent", [](CMS_CCMParam& l, CMS_CCMParam& a) { l.gammaPercent = 20, a.gammaPercent = -5; },
       [](const CMS_CCMParam& o) { EXPECT_EQ(o.gammaPercent, 15); }},
      {"focus weight 250 stays", [](CMS_CCMParam& l, CMS_CCMParam&) { l.focusWeight[3] = 250; },
       [](const CMS_CCMParam& o) { EXPECT_EQ(o.focusWeight[3], 250); }},
      {"0..255 rule tops out",
       [](CMS_CCMParam& l, CMS_CCMParam& a) { l.neutralChromaWhite = 250, a.neutralChromaWhite = 10; },
       [](const CMS_CCMParam& o) { EXPECT_EQ(o.neutralChromaWhite, 255); }},
      {"0..200 rule caps", [](CMS_CCMParam& l, CMS_CCMParam&) { l.focusLightness[1] = 250; },
       [](const CMS_CCMParam& o) { EXPECT_EQ(o.focusLightness[1], 200); }},
      {"0..200 rule floor",
       [](CMS_CCMParam& l, CMS_CCMParam& a) { l.chromaKneeY2[5] = 10, a.chromaKneeY2[5] = -20; },
       [](const CMS_CCMParam& o) { EXPECT_EQ(o.chromaKneeY2[5], 0); }},
      {"grey position",
       [](CMS_CCMParam& l, CMS_CCMParam& a) { l.greyPosition[0] = 150, a.greyPosition[0] = 30; },
       [](const CMS_CCMParam& o) { EXPECT_EQ(o.greyPosition[0], 180); }},
      {"untouched fields",
       [](CMS_CCMParam& l, CMS_CCMParam& a) {
         l.whiteShiftR = 0.25f, a.whiteShiftR = 1.0f;
         l.reserved5[0] = 7, a.reserved5[0] = 9;
         l.reserved = 3, a.reserved = 4;
       },
       [](const CMS_CCMParam& o) {
         EXPECT_EQ(o.whiteShiftR, 0.25f);
         EXPECT_EQ(o.reserved5[0], 7);
         EXPECT_EQ(o.reserved, 3u);
         EXPECT_EQ(o.magic, kCCMParamMagic);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CMS_CCMParam lib = LibraryRecord();
    CMS_CCMParam adj = ZeroDeltas();
    c.setup(lib, adj);
    CMS_CCM_CCMParam out;
    ASSERT_FALSE(MergeParams(&out, &lib, &adj, nullptr));
    c.check(out);
  }
}

// Finite gammas are clamped to 1/3 to 3, so 40 gives 3 and -2 gives 1/3. NaN and infinity come
// back as the value the library record holds, 2.2 for gamma; infinity is not treated as a merely
// large gamma.
TEST(MergeParamsTest, UnusableCallerFloatsAreRepairedNeverPassedOn) {
  const CMS_CCMParam lib = LibraryRecord();
  CMS_CCMParam noDeltas{};  // no magic: the clamps of the deltas do not run
  struct Case {
    const char* name;
    void (*setup)(CMS_CCMParam& caller);
    void (*check)(const CMS_CCMParam& out);
  };
  const Case cases[] = {
      {"gamma 0", [](CMS_CCMParam& c) { c.gammaR = 0.0f; },
       [](const CMS_CCMParam& o) { EXPECT_EQ(o.gammaR, 0.33333334f); }},
      {"gamma too large", [](CMS_CCMParam& c) { c.gammaG = 40.0f; },
       [](const CMS_CCMParam& o) { EXPECT_EQ(o.gammaG, 3.0f); }},
      {"negative gamma", [](CMS_CCMParam& c) { c.gammaB = -2.0f; },
       [](const CMS_CCMParam& o) { EXPECT_EQ(o.gammaB, 0.33333334f); }},
      {"NaN gamma", [](CMS_CCMParam& c) { c.gammaR = std::nanf(""); },
       [](const CMS_CCMParam& o) { EXPECT_EQ(o.gammaR, 2.2f); }},
      {"infinite gamma", [](CMS_CCMParam& c) { c.gammaR = std::numeric_limits<float>::infinity(); },
       [](const CMS_CCMParam& o) { EXPECT_EQ(o.gammaR, 2.2f); }},
      {"scale 0", [](CMS_CCMParam& c) { c.scaleG = 0.0f; },
       [](const CMS_CCMParam& o) { EXPECT_EQ(o.scaleG, 1.0f); }},
      {"NaN primary", [](CMS_CCMParam& c) { c.greenY = std::nanf(""); },
       [](const CMS_CCMParam& o) { EXPECT_EQ(o.greenY, 0.60f); }},
      {"gamma in range kept", [](CMS_CCMParam& c) { c.gammaR = 1.0f; },
       [](const CMS_CCMParam& o) { EXPECT_EQ(o.gammaR, 1.0f); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CMS_CCMParam caller = CallerRecord();
    // Part A holds the gammas, scales and primaries that the cases spoil. Without it the library's
    // values would come through and no repair would be seen.
    caller.mergeType = 1.0f;
    c.setup(caller);
    CMS_CCM_CCMParam out;
    ASSERT_FALSE(MergeParams(&out, &lib, &noDeltas, &caller));
    c.check(out);
  }
}

}  // namespace
