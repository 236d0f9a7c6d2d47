// Profiles computed by the CCM engine: memory-colour correction, the
// printer table's grid and the grey-diagonal smoothing.
#include <gtest/gtest.h>

#include <random>

#include "ccm/ccm_engine.h"
#include "ccm/ccm_tables.h"
#include "module_fixture.h"
#include "platform/internal/loader_hooks.h"

using namespace cmsc_test;

namespace {

// Checks three steps of the CCM profile path: the memory-colour correction on single pixels, the
// smoothing of cells along the grey diagonal, and the profiles built from a live engine. The first
// two tests need no engine or table library and work on values they make themselves. The
// CcmProfiles tests obtain an engine through the fixture, which installs the modules first and
// deletes the engine afterwards, and compare the stored table with the engine's direct conversion.
TEST(MemoryColorCorrection, OnlyTheInsideOfTheBoxChanges) {
  const struct {
    const char* name;
    double rgb[3];
    double factor;  // on the first value; the others stay
  } cases[] = {
      {"centre", {211, 157, 134}, 1.0 + 6.04 / 255.0},
      {"lower corner", {171, 122, 99}, 1.0},
      {"upper corner", {251, 192, 169}, 1.0},
      {"outside", {100, 157, 134}, 1.0},
  };
  for (const auto& c : cases) {
    float s[4];
    // Levels 0..255 become floats on the 0..65535 scale. The centre's 211 becomes 54227, and its
    // factor raises that to about 55511; at the two corners the correction has faded to nothing.
    for (int k = 0; k < 3; ++k) s[k] = float(c.rgb[k] / 255.0 * 65535.0);
    s[3] = 0;
    const float before[3] = {s[0], s[1], s[2]};
    ApplyMemoryColorCorrection(s, 1);
    EXPECT_NEAR(s[0], before[0] * c.factor, 0.05) << c.name;
    EXPECT_NEAR(s[1], before[1], 0.01) << c.name;
    EXPECT_NEAR(s[2], before[2], 0.01) << c.name;
  }
}

TEST(GreyDiagonalSmoothing, OffDiagonalCornersSumToThreeTimesTheDiagonal) {
  ICC_supLut table;
  ASSERT_EQ(table.createLut8_16(1, 3, 3, 17), 0);
  std::mt19937 rng(5);
  // Starting values stay well away from 0 and 255, where an 8-bit entry has no room to move.
  std::uniform_int_distribution<int> mid(60, 190);
  for (int a = 0; a < 17; ++a)
    for (int b = 0; b < 17; ++b)
      for (int d = 0; d < 17; ++d) {
        const int node[3] = {a, b, d};
        const int v[3] = {mid(rng), mid(rng), mid(rng)};
        ASSERT_EQ(table.setClutNode(node, v), 0);
      }
  auto sums = [&](int i, int c, int* offDiagonal, int* diagonal) {
    const int j = i + 1;
    // The six corners of the cell from i to j other than its two grey ones. Each contains both i
    // and j, so neighbouring cells share none of them and every cell can be checked by itself.
    const int nodes[6][3] = {{j, i, i}, {j, j, i}, {i, j, i}, {i, j, j}, {i, i, j}, {j, i, j}};
    *offDiagonal = 0;
    for (const auto& n : nodes) {
      int v[4];
      table.getClutNode(n, v);
      *offDiagonal += v[c];
    }
    const int o[3] = {i, i, i}, f[3] = {j, j, j};
    int vo[4], vf[4];
    table.getClutNode(o, vo);
    table.getClutNode(f, vf);
    *diagonal = vo[c] + vf[c];
  };
  int before[16][3];
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) {
      int off, diag;
      sums(i, c, &off, &diag);
      // The sign is kept because it decides how the rounding falls after smoothing.
      before[i][c] = off - 3 * diag;
    }
  ASSERT_EQ(SmoothGreyDiagonal(table, 17), 0);
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) {
      int off, diag;
      sums(i, c, &off, &diag);
      // The six corners should average the same as the two grey ones. Greys of 100 and 110 ask for
      // a sum of 3 * 210 = 630; cells that started below their goal end one short, at 629.
      EXPECT_EQ(off, 3 * diag - (before[i][c] < 0 ? 1 : 0)) << "cell " << i << " channel " << c;
    }
}

class CcmProfiles : public plat_testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatLoaderResetHooks();
    InstallModules(root_, true);
    CcmSetTableOverride(nullptr);
    CcmSetTableLibraryPath("C:\\drv\\VRDXCMDT.DLL");
  }
  void TearDown() override {
    delete engine_;
    CcmSetTableLibraryPath("");
    PlatLoaderResetHooks();
  }
  // engine_ is stored before Setup runs, so TearDown deletes it even when Setup reports failure
  // with a non-zero result. Call this once per test, since a second call would overwrite the
  // pointer.
  CMS_CCM* Engine(int ink) {
    engine_ = CMS_CCM::GetInstance();
    if (engine_ == nullptr || engine_->Setup(nullptr, 0, 0, 1, 1, 0, ink, 0)) return nullptr;
    return engine_;
  }
  CMS_CCM* engine_ = nullptr;
};

TEST_F(CcmProfiles, FourInkPrinterTableHoldsTheEngineOutputOnItsGrid) {
  CMS_CCM* engine = Engine(4);
  ASSERT_NE(engine, nullptr);
  ICC_ccmProfile profile;
  ASSERT_EQ(BuildResidentPrinterProfile(&profile, engine, 17, 1), 0);
  EXPECT_EQ(profile.getColorSpace(), icc::kSigCMYK);
  EXPECT_EQ(profile.getDeviceClass(), icc::kClassPrinter);
  EXPECT_EQ(profile.getLutGridPoints(), 17);
  EXPECT_EQ(profile.getLutPrecision(), 1);
  const ICC_supLut* table = profile.getClassObject()->b2a0;
  ASSERT_NE(table, nullptr);
  // Grid values 0, 16, ..., 240 and 255 (not 256); no smoothing for four inks.
  const struct {
    int node[3];
    uint8_t rgb[3];
  } cases[] = {{{16, 0, 0}, {255, 0, 0}},
               {{1, 15, 16}, {16, 240, 255}},
               {{8, 8, 8}, {128, 128, 128}},
               {{1, 1, 2}, {16, 16, 32}}};
  for (const auto& c : cases) {
    uint8_t want[4];
    // The direct conversion of the node's colour is the reference, so the table must hold it
    // unchanged, byte for byte.
    engine->ConvertRGB8(c.rgb, want);
    int got[4];
    ASSERT_EQ(table->getClutNode(c.node, got), 0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(got[k], want[k]) << c.node[0] << c.node[1] << c.node[2];
  }
}

TEST_F(CcmProfiles, PrecisionOtherThanOneOrTwoFails) {
  CMS_CCM* engine = Engine(4);
  ASSERT_NE(engine, nullptr);
  ICC_ccmProfile profile;
  EXPECT_EQ(BuildResidentPrinterProfile(&profile, engine, 17, 3), 1);
  EXPECT_EQ(BuildCCMDisplayProfile(&profile, engine, 0), 1);
  // The same profile object still builds after the two failed calls above.
  EXPECT_EQ(BuildCCMDisplayProfile(&profile, engine, 1024), 0);
  EXPECT_EQ(profile.getDeviceClass(), icc::kClassMonitor);
}

}  // namespace
