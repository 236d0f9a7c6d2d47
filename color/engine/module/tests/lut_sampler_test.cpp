// Chains of ordinary profiles sampled into stages: shapes of the lone and
// two-stage blocks, the samples against Little CMS, and a round trip.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <vector>

#include "module_fixture.h"

using namespace cmsc_test;

namespace {

// sRGB as Little CMS writes it, loaded into the profile model.
std::vector<uint8_t> SrgbBytes() {
  cmsHPROFILE p = cmsCreate_sRGBProfile();
  cmsSetProfileVersion(p, 2.1);
  cmsUInt32Number n = 0;
  cmsSaveProfileToMem(p, nullptr, &n);
  std::vector<uint8_t> bytes(n);
  cmsSaveProfileToMem(p, bytes.data(), &n);
  cmsCloseProfile(p);
  return bytes;
}

// The largest channel error of an sRGB to sRGB block over colours inside
// the cube: at its faces the clipped device values interpolate across the
// gamut boundary. -1 when the block does not evaluate.
int WorstRoundTripError(const TransformBlock* b) {
  std::vector<uint8_t> in, out;
  for (int r = 96; r <= 160; r += 16)
    for (int g = 96; g <= 160; g += 16)
      for (int bl = 96; bl <= 160; bl += 16) in.insert(in.end(), {uint8_t(r), uint8_t(g), uint8_t(bl), 0});
  out.resize(in.size());
  if (!EvaluateBlock(b, in.data(), out.data(), int(in.size() / 4))) return -1;
  int worst = 0;
  for (size_t i = 0; i < in.size(); ++i) worst = std::max(worst, std::abs(int(out[i]) - int(in[i])));
  return worst;
}

class LutSampler : public ::testing::Test {
 protected:
  void SetUp() override {
    bytes_ = SrgbBytes();
    ASSERT_EQ(first_.load(bytes_.data(), -1, uint32_t(bytes_.size())), 0);
    ASSERT_EQ(second_.load(bytes_.data(), -1, uint32_t(bytes_.size())), 0);
  }
  void TearDown() override {
    for (HGLOBAL h : handles_) GlobalFree(h);
  }
  TransformBlock* Keep(HGLOBAL h) {
    if (h == nullptr) return nullptr;
    handles_.push_back(h);
    return static_cast<TransformBlock*>(GlobalLock(h));
  }
  std::vector<uint8_t> bytes_;
  ICC_Profile first_, second_;
  std::vector<HGLOBAL> handles_;
};

TEST_F(LutSampler, OneProfileGivesALoneEightBitStageWithReferences) {
  ICC_Profile* chain[1] = {&first_};
  const int intents[1] = {0};
  TransformBlock* b = Keep(CreateTransformBlock(chain, 1, intents, 1));
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->stageCount, 1u);
  const TransformStage& s = b->stages[0];
  EXPECT_EQ(s.sampleSize, 1);
  EXPECT_EQ(s.gridPoints, 17);
  EXPECT_EQ(s.lutBytes, 19652);
  EXPECT_EQ(s.paramBytes, 40);
  EXPECT_EQ(s.outputSpace, 0x4C616220u);  // 'Lab '
  EXPECT_EQ(b->totalSize, 81648u + 128 + 19652 + 40);
  EXPECT_EQ(b->lutValid, 1);
  EXPECT_EQ(ValidateTransformBlock(b, b->totalSize), BlockCheck::kOk);

  // Samples against Little CMS's sRGB to Lab (D50) on the grid.
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
  cmsHTRANSFORM xf =
      cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
  ASSERT_NE(xf, nullptr);
  for (int node : {0, 4, 9, 16}) {
    const double v = node / 16.0;
    const double rgb[3] = {v, 1.0 - v, 0.0};
    cmsCIELab want;
    cmsDoTransform(xf, rgb, &want, 1);
    const int r = node, g = 16 - node;
    const uint8_t* got = s.lutData + size_t(r * 289 + g * 17) * 4;
    EXPECT_NEAR(got[0], want.L * 2.55, 1.5) << node;
    EXPECT_NEAR(got[1], want.a + 128.0, 1.5) << node;
    EXPECT_NEAR(got[2], want.b + 128.0, 1.5) << node;
  }
  cmsDeleteTransform(xf);
  cmsCloseProfile(lab);
  cmsCloseProfile(srgb);

  // White and black references: pairs of (input, output) pixels.
  EvaluateWhiteBlack(b->stages, 1);
  const uint8_t* refs = s.paramBlock;
  const uint8_t white[4] = {255, 255, 255, 0};
  EXPECT_EQ(std::memcmp(refs, white, 4), 0);
  EXPECT_NEAR(refs[4], 255, 1);  // L 100
  EXPECT_NEAR(refs[5], 128, 1);
  for (int k = 1; k < 5; ++k) {
    EXPECT_EQ(refs[8 * k], 0);
    EXPECT_LE(refs[8 * k + 4], 1);  // L 0
  }
}

TEST_F(LutSampler, TwoOrdinaryProfilesRoundTripThroughA33PointLastStage) {
  ICC_Profile* chain[2] = {&first_, &second_};
  const int intents[2] = {0, 0};
  TransformBlock* b = Keep(CreateTransformBlock(chain, 2, intents, 1));
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->stageCount, 2u);
  EXPECT_EQ(b->stages[0].lutBytes, 39304);
  EXPECT_EQ(b->stages[0].sampleSize, 2);
  EXPECT_EQ(b->stages[1].gridPoints, 33);
  EXPECT_EQ(b->stages[1].lutBytes, 143748);
  EXPECT_EQ(b->stages[1].outputSpace, 0x52474220u);  // 'RGB '
  EXPECT_EQ(b->stages[0].paramBytes, 60);
  EXPECT_EQ(b->stages[1].paramBytes, 60);
  ASSERT_EQ(ValidateTransformBlock(b, b->totalSize), BlockCheck::kOk);

  const int worst = WorstRoundTripError(b);
  ASSERT_GE(worst, 0);
  EXPECT_LE(worst, 3);  // sRGB -> Lab -> sRGB through two sampled grids
}

// The last grid may be set to the evaluators' other size; the fits follow
// it, and the round trip holds on either grid.
TEST_F(LutSampler, TwoOrdinaryProfilesRoundTripOnEitherLastGrid) {
  struct Case {
    int grid;
    int32_t lutBytes;
  } cases[] = {{33, 143748}, {17, 19652}};
  ASSERT_EQ(ChainLastGridPoints(), 33);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grid);
    SetChainLastGridPoints(c.grid);
    ICC_Profile* chain[2] = {&first_, &second_};
    const int intents[2] = {0, 0};
    TransformBlock* b = Keep(CreateTransformBlock(chain, 2, intents, 1));
    SetChainLastGridPoints(33);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->stageCount, 2u);
    EXPECT_EQ(b->stages[1].gridPoints, c.grid);
    EXPECT_EQ(b->stages[1].lutBytes, c.lutBytes);
    ASSERT_EQ(ValidateTransformBlock(b, b->totalSize), BlockCheck::kOk);
    const int worst = WorstRoundTripError(b);
    ASSERT_GE(worst, 0);
    EXPECT_LE(worst, 3);  // sRGB to sRGB: the identity
  }
  // Any other size leaves the module's own grid.
  SetChainLastGridPoints(9);
  EXPECT_EQ(ChainLastGridPoints(), 33);
}

TEST_F(LutSampler, EmptyChainOrMissingArgumentsAreRefusedOrEmpty) {
  TransformBlock* b = Keep(CreateTransformBlock(nullptr, 0, nullptr, 0));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->totalSize, 81776u);
  ICC_Profile* chain[1] = {&first_};
  EXPECT_EQ(CreateTransformBlock(chain, 1, nullptr, 0), nullptr);
  ICC_Profile empty;
  ICC_Profile* bad[1] = {&empty};
  const int intents[1] = {0};
  EXPECT_EQ(CreateTransformBlock(bad, 1, intents, 0), nullptr);
}

}  // namespace
