// Printer profiles: forced colorants per status, loading from the LUT block.
#include "ccm/ccm_print_profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ccm_fixture.h"

namespace {

// Colorants run from 0 to 255, so -1 cannot be mistaken for a forced value.
constexpr float U = -1.0f;  // the lookup's value stays
// The four values differ from each other and from 0 and 255, so a kept, swapped or forced channel
// shows up in the comparison.
const float kLookup[4] = {10.0f, 20.0f, 30.0f, 40.0f};

struct SpecialCase {
  int32_t status;
  int32_t mode;
  float expected[4];
};

// ApplySpecial changes the colorants in place, so each case starts from a fresh copy of the
// lookup.
void Check(const CMS_CCM_PrintProf& profile, const SpecialCase& c) {
  float out[4];
  std::memcpy(out, kLookup, sizeof out);
  profile.ApplySpecial(out, c.status, c.mode);
  for (int i = 0; i < 4; ++i) {
    const float want = c.expected[i] == U ? kLookup[i] : c.expected[i];
    EXPECT_EQ(out[i], want) << "status " << c.status << " mode " << c.mode << " channel " << i;
  }
}

TEST(PrintProfile, CmyStatusTable) {
  CMS_CCM_PrintProfCMY cmy;
  // The fourth channel is kept in every row. Status 2 acts only in mode 1, where 10, 20, 30 become
  // 20, 20, 20. Statuses without a rule of their own, such as 5, -2 and 16, clear the three inks.
  const SpecialCase cases[] = {
      {-1, 0, {255, 255, 255, U}}, {0, 0, {U, U, U, U}},      {20, 0, {U, U, U, U}},
      {22, 0, {U, U, U, U}},       {24, 0, {U, U, U, U}},     {1, 0, {0, 0, 0, U}},
      {2, 0, {U, U, U, U}},        {2, 1, {20, 20, 20, U}},   {10, 0, {0, 255, 255, U}},
      {11, 0, {0, 0, 255, U}},     {12, 0, {255, 0, 255, U}}, {13, 0, {255, 0, 0, U}},
      {14, 0, {255, 255, 0, U}},   {15, 0, {0, 255, 0, U}},   {21, 0, {0, 0, U, U}},
      {23, 0, {U, 0, 0, U}},       {25, 0, {0, U, 0, U}},     {5, 0, {0, 0, 0, U}},
      {-2, 0, {0, 0, 0, U}},       {16, 1, {0, 0, 0, U}},
  };
  for (const SpecialCase& c : cases) Check(cmy, c);
}

TEST(PrintProfile, CmykStatusTable) {
  CMS_CCM_PrintProfCMYK cmyk;
  // Distinct bytes show that status 1 copies whiteBytes and status -1 copies blackBytes, fourth
  // channel included, instead of using fixed 0 or 255.
  const uint8_t white[4] = {1, 2, 3, 4}, black[4] = {250, 251, 252, 7};
  cmyk.whiteBytes = white;
  cmyk.blackBytes = black;
  // Unlike the three-ink table, the pure statuses also clear the fourth channel. Status 2 in mode
  // 1 does the reverse: it clears the first three and keeps the fourth.
  const SpecialCase cases[] = {
      {-1, 0, {250, 251, 252, 7}}, {0, 0, {U, U, U, U}},      {20, 1, {U, U, U, U}},
      {1, 0, {1, 2, 3, 4}},        {2, 0, {U, U, U, U}},      {2, 1, {0, 0, 0, U}},
      {10, 0, {0, 255, 255, 0}},   {11, 0, {0, 0, 255, 0}},   {12, 0, {255, 0, 255, 0}},
      {13, 0, {255, 0, 0, 0}},     {14, 0, {255, 255, 0, 0}}, {15, 0, {0, 255, 0, 0}},
      {21, 0, {0, 0, U, 0}},       {23, 0, {U, 0, 0, 0}},     {25, 0, {0, U, 0, 0}},
      {5, 0, {0, 0, 0, 0}},        {99, 0, {0, 0, 0, 0}},
  };
  for (const SpecialCase& c : cases) Check(cmyk, c);
}

TEST(PrintProfile, LoadTakesBlockColorantsPrinterWhiteAndTheGrid) {
  ccm_test::SyntheticTables t = ccm_test::MakeTables(ccm_test::PrinterGamut::kSameAsRgb);
  // Mark the block's white and black bytes.
  const uint8_t white[4] = {0, 0, 0, 0}, black[4] = {255, 255, 255, 0};
  // The grid takes 24 * 24 * 24 * 4 = 55296 bytes from offset 520 and so ends before 55816.
  // Writing these marks does not disturb it.
  std::memcpy(t.lut.data() + 55817, white, 4);
  std::memcpy(t.lut.data() + 55821, black, 4);
  // Both profiles share one table, so loading through either one replaces the grid the other looks
  // up.
  CMS_CCM_PrintProfMg profiles(true);
  ASSERT_TRUE(profiles.ok());
  EXPECT_EQ(profiles.cmy.lut, profiles.lut);
  EXPECT_EQ(profiles.cmyk.lut, profiles.lut);
  EXPECT_NE(dynamic_cast<CMS_CCM_LUT_3D_OPT_Cube*>(profiles.lut), nullptr);
  profiles.cmyk.Load(nullptr, t.lut.data(), t.other.data());
  // Load keeps pointers into the block, so t.lut must outlive the profile and must not be resized.
  EXPECT_EQ(profiles.cmyk.whiteBytes, t.lut.data() + 55817);
  EXPECT_EQ(profiles.cmyk.blackBytes, t.lut.data() + 55821);
  EXPECT_FLOAT_EQ(profiles.cmyk.white[0], t.white[0]);
  EXPECT_FLOAT_EQ(profiles.cmyk.white[2], t.white[2]);
  // The Lab-encoding grid reads back a node exactly: L 100 / 2.55 * 255...
  const float lab[3] = {t.lut[520 + (23 * 24 * 24) * 4] / 2.55f, 0.0f, 0.0f};
  float out[4];
  profiles.cmyk.Lookup(lab, out);
  EXPECT_NEAR(out[0], 255.0f, 1e-3);
  EXPECT_NEAR(out[1], 128.0f, 1e-3);
  EXPECT_NEAR(out[2], 128.0f, 1e-3);
  // ToLab of the printer white is (100, 0, 0).
  float l[3];
  profiles.cmyk.ToLab(t.white, l);
  EXPECT_NEAR(l[0], 100.0f, 1e-4);
  EXPECT_NEAR(l[1], 0.0f, 1e-4);
}

TEST(PrintProfile, TetrahedralWhenNotCube) {
  CMS_CCM_PrintProfMg profiles(false);
  ASSERT_TRUE(profiles.ok());
  EXPECT_NE(dynamic_cast<CMS_CCM_LUT_3D_OPT_Tetra*>(profiles.lut), nullptr);
  // The full capacity of 55296 entries is there after construction, before any Load.
  EXPECT_EQ(profiles.lut->entries, 24 * 24 * 24 * 4);
}

}  // namespace
