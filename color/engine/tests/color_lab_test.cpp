/*
 * Tests the Lab conversions in three ways: the white must map to L = 100 with no colour, results
 * must agree with Little CMS as an independent reference, and dark colours must survive a round
 * trip. The white is passed to each conversion, and XYZ values share its scale.
 */
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>

#include "color_engine/color_math.h"

namespace {

struct WhiteCase {
  const char* name;
  float white[3];
};

// The whites have Y of 1, 100 and 0.5, so code that assumes Y = 1 fails on the last two.
const WhiteCase kWhites[] = {
    {"D50", {0.96422f, 1.0f, 0.82521f}},
    {"D65", {0.95047f, 1.0f, 1.08883f}},
    {"D65 scaled to 100", {95.0316f, 100.0f, 108.881f}},
    {"dim white", {0.45f, 0.5f, 0.4f}},
};

TEST(LabTest, WhitePointMapsToLightness100AndBack) {
  for (const auto& c : kWhites) {
    SCOPED_TRACE(c.name);
    float lab[3];
    XYZToLab(c.white, c.white, lab);
    EXPECT_NEAR(lab[0], 100.0f, 1e-4f);
    EXPECT_NEAR(lab[1], 0.0f, 1e-4f);
    EXPECT_NEAR(lab[2], 0.0f, 1e-4f);
    const float white[3] = {100.0f, 0.0f, 0.0f};
    float xyz[3];
    EXPECT_EQ(LabToXYZ(white, c.white, xyz), 0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(xyz[i], c.white[i], 1e-5f * c.white[i]);
  }
}

TEST(LabTest, XYZToLabAgreesWithLittleCms) {
  // Bright, mid and dark colours (the last ones below the linear knee).
  const cmsCIEXYZ samples[] = {{0.4, 0.3, 0.2},      {0.1, 0.2, 0.6},       {0.9, 0.95, 0.1},
                               {0.01, 0.005, 0.002}, {0.002, 0.003, 0.004}, {0.2, 0.2, 0.2}};
  const float d50[3] = {static_cast<float>(cmsD50_XYZ()->X), static_cast<float>(cmsD50_XYZ()->Y),
                        static_cast<float>(cmsD50_XYZ()->Z)};
  for (const auto& s : samples) {
    cmsCIELab expected;
    // A null white makes Little CMS use D50, so d50 above is taken from the same library to keep
    // both sides on one white.
    cmsXYZ2Lab(nullptr, &expected, &s);
    const float xyz[3] = {static_cast<float>(s.X), static_cast<float>(s.Y), static_cast<float>(s.Z)};
    float lab[3];
    XYZToLab(xyz, d50, lab);
    // Little CMS uses the exact CIE constants; ours are the rounded ones.
    EXPECT_NEAR(lab[0], expected.L, 0.02);
    EXPECT_NEAR(lab[1], expected.a, 0.05);
    EXPECT_NEAR(lab[2], expected.b, 0.05);
  }
}

TEST(LabTest, LabToXYZAgreesWithLittleCmsOnBothBranches) {
  // The curve changes from linear to cubic at L = 8. The samples with L of 5, 2 and 7.9 use the
  // linear part for Y, the others the cubic one.
  const cmsCIELab samples[] = {{50, 20, -30}, {90, -10, 60}, {5, 3, -4}, {2, 0, 0}, {7.9, -6, 5}, {30, 0, 0}};
  for (const auto& s : samples) {
    cmsCIEXYZ expected;
    cmsLab2XYZ(nullptr, &expected, &s);
    const float lab[3] = {static_cast<float>(s.L), static_cast<float>(s.a), static_cast<float>(s.b)};
    // A white of any scale: the result scales with it.
    const float scale = 100.0f;
    const float white[3] = {static_cast<float>(cmsD50_XYZ()->X) * scale, scale,
                            static_cast<float>(cmsD50_XYZ()->Z) * scale};
    float xyz[3];
    ASSERT_EQ(LabToXYZ(lab, white, xyz), 0);
    EXPECT_NEAR(xyz[0], expected.X * scale, 2e-4 * scale);
    EXPECT_NEAR(xyz[1], expected.Y * scale, 2e-4 * scale);
    EXPECT_NEAR(xyz[2], expected.Z * scale, 2e-4 * scale);
  }
}

TEST(LabTest, DarkLabRoundTripsWithAWhiteWhoseYIsNotOne) {
  const float white[3] = {96.422f, 100.0f, 82.521f};
  // The first colour has fy = 21 / 116 = 0.181, fx = 0.201 and fz = 0.231. The switch is at 6 / 29
  // = 0.207, so z is cubic while x and y are linear, and the branch must be chosen per component.
  // Its Y is about 0.55; compared without dividing by the white's 100 it would take the wrong
  // branch.
  const float labs[][3] = {{5.0f, 10.0f, -10.0f}, {1.0f, -2.0f, 3.0f}, {7.5f, 0.0f, 0.0f}};
  for (const auto& lab : labs) {
    float xyz[3];
    float back[3];
    LabToXYZ(lab, white, xyz);
    XYZToLab(xyz, white, back);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], lab[i], 1e-3f) << "component " << i;
  }
}

}  // namespace
