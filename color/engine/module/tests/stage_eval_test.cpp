// The stage evaluators: exact corner cases of the integer formula, the
// one-pixel cache, refusals, and the eight kernels against Little CMS.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <random>
#include <vector>

#include "module_fixture.h"

using namespace cmsc_test;

namespace {

// A table whose samples differ per node and channel in a non-linear way.
int Wiggle(const int* n, int c, int maxValue) {
  // Unsigned arithmetic lets the hash wrap without undefined behaviour. The shift by 7 leaves at
  // most 25 bits, so the cast to int cannot turn negative and the remainder stays in 0..maxValue.
  const unsigned h = unsigned(n[0] * 131 + n[1] * 71 + n[2] * 29 + n[3] * 13 + c * 197);
  return int((h * 2654435761u) >> 7) % (maxValue + 1);
}

// A plain shift would put 255 in cell 15 with fraction 15 of 16 on the 17-point grid, just short
// of the last node. The test holds the evaluator to the exact last sample, for both grid sizes.
TEST(StageEvaluation, EndsOfTheRangeHitTheFirstAndLastGridSample) {
  for (int g : {17, 33}) {
    OwnedStage s = MakeStage(1, 3, 3, g, [](const int* n, int c) { return Wiggle(n, c, 255); });
    uint8_t px[8] = {255, 255, 255, 0, 0, 0, 0, 0};
    ASSERT_EQ(EvaluateLoneStage(&s.stage, px, 2), 2);
    // An 8-bit table holds four bytes per node, so the last node starts four bytes before the end.
    const size_t last = s.table.size() - 4;
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(px[c], s.table[last + c]) << g;
      EXPECT_EQ(px[4 + c], s.table[c]) << g;
    }
    EXPECT_EQ(px[3], 0);
  }
}

// The first two fractions tie, so the walk may step to either axis first. The corner between
// cancels out: (c1 - c0) * 8 + (c3 - c1) * 8 = (c3 - c0) * 8, which is why only three corners
// appear below.
TEST(StageEvaluation, FractionsWalkTheSimplexOfTheLargestFractions) {
  // Cell origin (0,0,0); fractions (8, 8, 3) of 16.
  OwnedStage s = MakeStage(1, 3, 3, 17, [](const int* n, int c) { return Wiggle(n, c, 255); });
  // The first input varies slowest: its stride is 17 * 17 = 289 nodes, the second has 17 and the
  // third 1, with four samples per node.
  const auto sample = [&](int a, int b, int d, int c) {
    return int(s.table[(size_t(a) * 289 + b * 17 + d) * 4 + c]);
  };
  uint8_t px[4] = {8, 8, 3, 0};
  ASSERT_EQ(EvaluateLoneStage(&s.stage, px, 1), 1);
  for (int c = 0; c < 3; ++c) {
    const int c0 = sample(0, 0, 0, c), c3 = sample(1, 1, 0, c), c7 = sample(1, 1, 1, c);
    // Everything is kept in sixteenths until the single shift at the end. With c0 = 100, c3 = 180
    // and c7 = 20 the sum is 1600 + 640 - 480 = 1760, and 1760 >> 4 = 110.
    const int want = ((c0 << 4) + (c3 - c0) * 8 + (c7 - c3) * 3) >> 4;
    EXPECT_EQ(px[c], want) << c;
  }
}

TEST(StageEvaluation, NegativeStepsRoundTowardsMinusInfinity) {
  // Falling along the first axis: 200 at node 0, 100 at node 1.
  OwnedStage s = MakeStage(1, 3, 3, 17, [](const int* n, int) { return n[0] == 0 ? 200 : 100; });
  uint8_t px[4] = {1, 0, 0, 0};  // 200 - 100 / 16 = 193.75
  ASSERT_EQ(EvaluateLoneStage(&s.stage, px, 1), 1);
  // The sum is 200 * 16 - 100 = 3100, and 3100 >> 4 = 193. Truncating the step on its own would
  // give 200 - 6 = 194, so this value tells the two roundings apart.
  EXPECT_EQ(px[0], 193);
}

// A refused call must return -1 before it writes anything, because the lone stage works in place
// and the caller's pixels would otherwise be half converted.
TEST(StageEvaluation, RefusesGridsAndChannelCountsItCannotEvaluate) {
  OwnedStage s = MakeStage(1, 3, 3, 17, [](const int*, int) { return 0; });
  const struct {
    const char* name;
    void (*spoil)(TransformStage&);
  } cases[] = {
      {"9 points", [](TransformStage& t) { t.gridPoints = 9; }},
      {"2 inputs", [](TransformStage& t) { t.inputChannels = 2; }},
      {"5 outputs", [](TransformStage& t) { t.outputChannels = 5; }},
      {"16-bit samples", [](TransformStage& t) { t.sampleSize = 2; }},
      {"no table", [](TransformStage& t) { t.lutData = nullptr; }},
      {"short table", [](TransformStage& t) { t.lutBytes -= 4; }},
  };
  for (const auto& c : cases) {
    // Each case spoils its own copy of the descriptor, so one change does not carry over into the
    // next case.
    TransformStage t = s.stage;
    c.spoil(t);
    uint8_t px[4] = {1, 2, 3, 4};
    EXPECT_EQ(EvaluateLoneStage(&t, px, 1), -1) << c.name;
    EXPECT_EQ(px[0], 1) << c.name;
    EXPECT_EQ(px[3], 4) << c.name;
  }
  // The descriptor itself is intact here; only its one-byte samples disagree with the 16-bit
  // output of the middle evaluator.
  uint16_t in[4] = {}, out[4] = {};
  EXPECT_EQ(EvaluateMiddleStage(&s.stage, in, out, 1), -1);  // an 8-bit table
}

// A cache that starts out as zeros would take a black first pixel for a repeat and hand back a
// result that was never computed. The table is constant per channel, so a real evaluation gives
// 50, 51, 52.
TEST(StageEvaluationCache, FirstPixelIsEvaluatedEvenWhenItLooksLikeAnUnsetPrevious) {
  OwnedStage s = MakeStage(1, 3, 3, 17, [](const int*, int c) { return 50 + c; });
  uint8_t px[4] = {0, 0, 0, 0};
  ASSERT_EQ(EvaluateLoneStage(&s.stage, px, 1), 1);
  EXPECT_EQ(px[0], 50);
  EXPECT_EQ(px[1], 51);
  EXPECT_EQ(px[2], 52);
}

TEST(StageEvaluationCache, LoneStageComparesWithTheInputNotItsOwnOutput) {
  // Output = input + 16 per channel (clamped at the top node).
  OwnedStage s = MakeStage(1, 3, 3, 17, [](const int* n, int c) { return std::min(255, n[c] * 16 + 16); });
  // The second pixel equals the first pixel's output.
  uint8_t px[12] = {32, 32, 32, 0, 48, 48, 48, 0, 48, 48, 48, 0};
  // Input 32 is node 2 and gives 2 * 16 + 16 = 48; input 48 is node 3 and gives 64. Comparing the
  // second pixel with the overwritten first one would see 48 = 48 and wrongly reuse 48. The third
  // pixel is a true repeat of the second input and must also give 64.
  ASSERT_EQ(EvaluateLoneStage(&s.stage, px, 3), 3);
  EXPECT_EQ(px[0], 48);
  EXPECT_EQ(px[4], 64);
  EXPECT_EQ(px[8], 64);
}

// Little CMS evaluates the same grid in floating point; the kernel's integer
// result lies within one unit below it.
struct KernelCase {
  // sampleSize is the number of bytes per table sample, and g the number of grid points along each
  // input axis.
  int sampleSize, inputs, outputs, g;
  // Together with sampleSize this picks the evaluator: 8-bit input goes to the lone (1 byte) or
  // first (2 bytes) stage, 16-bit input to the last (1 byte) or middle (2 bytes) stage.
  bool input16;
};

class KernelOracle : public ::testing::TestWithParam<KernelCase> {};

TEST_P(KernelOracle, MatchesLittleCmsOnTheSameGrid) {
  const KernelCase k = GetParam();
  const int maxValue = k.sampleSize == 1 ? 255 : 65535;
  OwnedStage s = MakeStage(k.sampleSize, k.inputs, k.outputs, k.g,
                           [&](const int* n, int c) { return Wiggle(n, c, maxValue); });
  // The same samples as a float CLUT.
  int points = 1;
  // The grid has g to the power of inputs nodes, for example 17^4 = 83521.
  for (int i = 0; i < k.inputs; ++i) points *= k.g;
  std::vector<cmsFloat32Number> clut(size_t(points) * k.outputs);
  for (int p = 0; p < points; ++p)
    for (int c = 0; c < k.outputs; ++c) {
      int v;
      // The table keeps four slots per node even for three outputs, while the float CLUT is packed
      // with k.outputs values per node. 16-bit samples are put together from bytes, low byte
      // first.
      if (k.sampleSize == 1)
        v = s.table[size_t(p) * 4 + c];
      else
        v = s.table[(size_t(p) * 4 + c) * 2] | (s.table[(size_t(p) * 4 + c) * 2 + 1] << 8);
      clut[size_t(p) * k.outputs + c] = cmsFloat32Number(double(v) / maxValue);
    }
  cmsContext ctx = cmsCreateContext(nullptr, nullptr);
  cmsPipeline* pipe = cmsPipelineAlloc(ctx, cmsUInt32Number(k.inputs), cmsUInt32Number(k.outputs));
  ASSERT_NE(pipe, nullptr);
  cmsStage* stage = cmsStageAllocCLutFloat(ctx, cmsUInt32Number(k.g), cmsUInt32Number(k.inputs),
                                           cmsUInt32Number(k.outputs), clut.data());
  ASSERT_NE(stage, nullptr);
  // The pipeline owns the stage once it is inserted, so freeing the pipeline also frees the stage.
  ASSERT_TRUE(cmsPipelineInsertStage(pipe, cmsAT_END, stage));

  // The seed depends only on the case, so a failing pixel number can be reproduced.
  std::mt19937 rng(k.g * 100 + k.inputs * 10 + k.outputs + k.sampleSize);
  const int top = k.input16 ? 65535 : 255;
  // Width of the fraction: 16 cells of 16 levels cover 8 bits and 16 cells of 4096 cover 16 bits;
  // the 32 cells of the finer grid take one bit less.
  const int s_bits = k.input16 ? (k.g == 17 ? 12 : 11) : (k.g == 17 ? 4 : 3);
  std::uniform_int_distribution<int> any(0, top);
  const int n = 3000;
  std::vector<int> inputs(size_t(n) * 4, 0);
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < k.inputs; ++c) {
      int v = any(rng);
      // The bits of i choose the corner: i = 5 sets channels 0 and 2 to the top and leaves the
      // others at 0.
      if (i < 16) v = (i >> c) & 1 ? top : 0;  // the corners of the cube
      // Little CMS blends the first of four inputs linearly between two
      // three-input evaluations; on grid planes both schemes agree.
      if (k.inputs == 4 && c == 0 && v != top) v &= ~((1 << s_bits) - 1);
      inputs[size_t(i) * 4 + c] = v;
    }
  const double scale = maxValue;
  int worst = 0;
  for (int i = 0; i < n; ++i) {
    const int* v = &inputs[size_t(i) * 4];
    float pos[4] = {0, 0, 0, 0};
    // The position is counted in nodes and divided by g - 1, not taken as v / top. For 8 bits and
    // 17 points, 40 is node 2 plus 8/16, so 2.5 / 16 = 0.15625, whereas 40 / 255 would be 0.15686.
    for (int c = 0; c < k.inputs; ++c)
      pos[c] = v[c] == top ? 1.0f
                           : float((v[c] >> s_bits) + double(v[c] & ((1 << s_bits) - 1)) / (1 << s_bits)) /
                                 float(k.g - 1);
    float want[4] = {0, 0, 0, 0};
    cmsPipelineEvalFloat(pos, want, pipe);
    int got[4] = {0, 0, 0, 0};
    if (k.sampleSize == 1 && !k.input16) {
      uint8_t px[4] = {uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), uint8_t(v[3])};
      ASSERT_EQ(EvaluateLoneStage(&s.stage, px, 1), 1);
      for (int c = 0; c < 4; ++c) got[c] = px[c];
    } else if (k.sampleSize == 2 && !k.input16) {
      const uint8_t px[4] = {uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), uint8_t(v[3])};
      uint16_t out[4];
      ASSERT_EQ(EvaluateFirstStage(&s.stage, px, out, 1), 1);
      for (int c = 0; c < 4; ++c) got[c] = out[c];
    } else if (k.sampleSize == 2) {
      const uint16_t px[4] = {uint16_t(v[0]), uint16_t(v[1]), uint16_t(v[2]), uint16_t(v[3])};
      uint16_t out[4];
      ASSERT_EQ(EvaluateMiddleStage(&s.stage, px, out, 1), 1);
      for (int c = 0; c < 4; ++c) got[c] = out[c];
    } else {
      const uint16_t px[4] = {uint16_t(v[0]), uint16_t(v[1]), uint16_t(v[2]), uint16_t(v[3])};
      uint8_t out[4];
      ASSERT_EQ(EvaluateLastStage(&s.stage, px, out, 1), 1);
      for (int c = 0; c < 4; ++c) got[c] = out[c];
    }
    for (int c = 0; c < k.outputs; ++c) {
      const double exact = double(want[c]) * scale;
      // floor of the exact value, allowing for the float evaluation.
      const double tol = k.sampleSize == 1 ? 0.001 : 0.1;
      ASSERT_LE(got[c], exact + tol) << "pixel " << i << " channel " << c;
      // With an exact value of 193.75 this pair of bounds admits 193 and rejects both 192 and 194.
      ASSERT_GT(got[c], exact - 1 - tol) << "pixel " << i << " channel " << c;
      worst = std::max(worst, int(std::fabs(got[c] - exact)));
    }
    if (k.outputs == 3) {
      ASSERT_EQ(got[3], 0);
    }
  }
  EXPECT_LE(worst, 1);
  // The pipeline was allocated in the context, so it has to go first.
  cmsPipelineFree(pipe);
  cmsDeleteContext(ctx);
}

INSTANTIATE_TEST_SUITE_P(EightKernelsAndBothInputWidths, KernelOracle,
                         ::testing::Values(KernelCase{1, 3, 3, 17, false}, KernelCase{1, 3, 4, 17, false},
                                           KernelCase{1, 4, 3, 17, false}, KernelCase{1, 4, 4, 17, false},
                                           KernelCase{2, 3, 3, 17, false}, KernelCase{2, 3, 4, 17, false},
                                           KernelCase{2, 4, 3, 17, false}, KernelCase{2, 4, 4, 17, false},
                                           KernelCase{2, 3, 3, 17, true}, KernelCase{1, 3, 4, 33, true},
                                           KernelCase{1, 3, 3, 33, true}, KernelCase{1, 3, 3, 33, false}),
                         [](const ::testing::TestParamInfo<KernelCase>& info) {
                           const KernelCase& k = info.param;
                           // The name spells out all five fields, which keeps it unique for each
                           // case, and uses letters and digits only, as GoogleTest requires.
                           return std::string(k.sampleSize == 1 ? "Samples8" : "Samples16") + "In" +
                                  std::to_string(k.inputs) + "Out" + std::to_string(k.outputs) + "Grid" +
                                  std::to_string(k.g) + (k.input16 ? "Input16" : "Input8");
                         });

}  // namespace
