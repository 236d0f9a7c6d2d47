// The stage evaluators against a plain evaluation of the interpolation
// formula (fractions sorted by insertion, the walk corner by corner, one
// pixel at a time): equal on every edge value and on random pixels, for
// every evaluator and kernel kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "module_fixture.h"

using namespace cmsc_test;

namespace {

// ((c0 << s) + sum (c_k - c_(k-1)) * f_(k)) >> s over the walk of the
// decreasing fractions; the top value lands on the last grid point.
template <typename PixIn, typename Sample>
void PlainEvaluate(const TransformStage& st, const PixIn* in, Sample* out, int count) {
  // The pixel type alone decides the input width, and Sample must match st.sampleSize, since the
  // table is read in units of Sample.
  const int in16 = sizeof(PixIn) == 2;
  const int s = in16 ? (st.gridPoints == 17 ? 12 : 11) : (st.gridPoints == 17 ? 4 : 3);
  const int32_t top = in16 ? 65535 : 255;
  const int inputs = int(st.inputChannels), outputs = int(st.outputChannels);
  for (int i = 0; i < count; ++i, in += 4, out += 4) {
    int32_t origin = 0, frac[4];
    int axis[4];
    for (int j = 0; j < inputs; ++j) {
      // The top value takes the last cell with a full fraction. For 8 bits and 17 points, 255
      // becomes cell 15 with fraction 16 of 16, so the walk ends exactly on node 16 and never
      // looks past the grid.
      const int32_t v = in[j];
      const int32_t cell = v == top ? st.gridPoints - 2 : v >> s;
      const int32_t f = v == top ? 1 << s : v & ((1 << s) - 1);
      // cornerOffsets is indexed by a bit mask of axes minus one, so entry (1 << j) - 1 is the
      // stride of axis j alone, counted in samples rather than bytes.
      origin += cell * st.cornerOffsets[(1 << j) - 1];
      int k = j;
      // Insertion keeps frac in decreasing order and carries the axis along. Equal fractions stay
      // in axis order, which does not affect the result because the corner between two equal steps
      // cancels out.
      while (k > 0 && frac[k - 1] < f) {
        frac[k] = frac[k - 1];
        axis[k] = axis[k - 1];
        --k;
      }
      frac[k] = f;
      axis[k] = j;
    }
    const auto sample = [&](int32_t at, int c) {
      Sample v;
      // memcpy reads a 16-bit sample from a byte pointer without asking for alignment.
      std::memcpy(&v, st.lutData + (size_t(at) + c) * sizeof(Sample), sizeof v);
      return int32_t(v);
    };
    for (int c = 0; c < 4; ++c) {
      if (c >= outputs) {
        // With three outputs the fourth slot is written as 0, whatever the table holds there.
        out[c] = 0;
        continue;
      }
      // Since the fractions decrease, each partial sum is a mix of corners with non-negative
      // weights that add up to 1 << s. It therefore stays between 0 and 65535 << 12 = 268431360,
      // which fits in 32 bits, and the final shift is a plain floor.
      int32_t acc = sample(origin, c) << s, previous = origin;
      int bits = 0;
      for (int k = 0; k < inputs; ++k) {
        // Each step adds one axis to the mask: the axis order 2, 0, 1 gives masks 4, 5, 7 and so
        // offsets 3, 4, 6. The last mask is the corner opposite the origin.
        bits |= 1 << axis[k];
        const int32_t corner = origin + st.cornerOffsets[bits - 1];
        acc += (sample(corner, c) - sample(previous, c)) * frac[k];
        previous = corner;
      }
      out[c] = Sample(acc >> s);
    }
  }
}

// The order matters, because Name uses the value as an index into its list of words.
enum class Evaluator { kLone, kFirst, kMiddle, kLast };

struct Kind {
  Evaluator evaluator;
  int inputs, outputs, g;
};

std::string Name(const Kind& k) {
  static const char* names[] = {"lone", "first", "middle", "last"};
  return std::string(names[int(k.evaluator)]) + " " + std::to_string(k.inputs) + "x" +
         std::to_string(k.outputs) + " g" + std::to_string(k.g);
}

// Input16 and SampleSize describe the same four evaluators as the template arguments in
// EqualsThePlainFormula. All three must agree, or Compare would reinterpret buffers of the wrong
// width.
bool Input16(Evaluator e) {
  return e == Evaluator::kMiddle || e == Evaluator::kLast;
}
int SampleSize(Evaluator e) {
  return e == Evaluator::kFirst || e == Evaluator::kMiddle ? 2 : 1;
}

// Four evaluators, two input counts, two output counts and two grids make 32 kinds.
std::vector<Kind> AllKinds() {
  std::vector<Kind> kinds;
  for (Evaluator e : {Evaluator::kLone, Evaluator::kFirst, Evaluator::kMiddle, Evaluator::kLast})
    for (int in : {3, 4})
      for (int out : {3, 4})
        for (int g : {17, 33}) kinds.push_back({e, in, out, g});
  return kinds;
}

// Samples anywhere in the range, with runs of the extremes, and a fourth
// sample that is not 0 even for three outputs.
OwnedStage RandomStage(const Kind& k, uint32_t seed) {
  const int maxValue = SampleSize(k.evaluator) == 1 ? 255 : 65535;
  std::mt19937 rng(seed);
  // The table is built with four outputs so that its fourth slot gets random samples too. Lowering
  // outputChannels afterwards leaves them in place, which exposes an evaluator that copies the
  // slot instead of writing 0.
  OwnedStage s = MakeStage(SampleSize(k.evaluator), k.inputs, 4, k.g, [&](const int*, int) {
    const uint32_t r = rng();
    // The low three bits choose between 0, the maximum and a free value; the value then comes from
    // the bits above them, so the choice does not bias it.
    if (r % 8 == 0) return 0;
    if (r % 8 == 1) return maxValue;
    return int((r >> 3) % uint32_t(maxValue + 1));
  });
  s.stage.outputChannels = uint32_t(k.outputs);
  return s;
}

// Values where cells and fractions change: both ends, every cell border
// and its neighbours for 8-bit inputs, a spread of them for 16-bit inputs.
std::vector<int> EdgeValues(bool in16, int g) {
  const int top = in16 ? 65535 : 255;
  const int s = in16 ? (g == 17 ? 12 : 11) : (g == 17 ? 4 : 3);
  std::vector<int> v = {0, 1, top - 1, top};
  const int cells = g - 1;
  // Borders are skipped in steps because EdgePixels combines the values over all inputs. An 8-bit,
  // 17-point grid takes borders 1, 4, 7, 10 and 13 and ends up with 21 values, already 21^4 =
  // 194481 pixels for four inputs.
  for (int c = 1; c < cells; c += in16 ? 7 : (g == 17 ? 3 : 6))
    for (int d : {-1, 0, 1}) v.push_back((c << s) + d);
  // The middle of the first cell and, on the next line, of the last one.
  v.push_back((1 << s) / 2);
  v.push_back(top - (1 << s) / 2);
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

template <typename PixIn>
std::vector<PixIn> EdgePixels(const Kind& k) {
  const std::vector<int> edges = EdgeValues(Input16(k.evaluator), k.g);
  std::vector<PixIn> px;
  const size_t n = edges.size();
  size_t total = 1;
  for (int j = 0; j < k.inputs; ++j) total *= n;
  for (size_t p = 0; p < total; ++p) {
    // p is read as a number in base n, one digit per input. With n = 21, p = 25 has digits 4 and
    // 1, so channel 0 gets edges[4] and channel 1 edges[1]. Channel 0 changes at every step, so no
    // pixel here repeats the one before.
    size_t rest = p;
    for (int j = 0; j < 4; ++j) {
      if (j < k.inputs) {
        px.push_back(PixIn(edges[rest % n]));
        rest /= n;
      } else {
        px.push_back(PixIn(p * 37));  // ignored by three-input stages
      }
    }
  }
  return px;
}

// Random pixels: any value, equal fractions in other cells, and repeats
// of the pixel before (the one-pixel cache).
template <typename PixIn>
std::vector<PixIn> RandomPixels(const Kind& k, uint32_t seed, int count) {
  const int top = Input16(k.evaluator) ? 65535 : 255;
  const int s = Input16(k.evaluator) ? (k.g == 17 ? 12 : 11) : (k.g == 17 ? 4 : 3);
  std::mt19937 rng(seed);
  std::vector<PixIn> px;
  for (int i = 0; i < count; ++i) {
    // Mode 0 repeats the previous pixel, mode 1 gives all channels the same fraction, and the
    // other two leave the values free. The first pixel has nothing to repeat, so in mode 0 it is
    // drawn freely.
    const uint32_t mode = rng() % 4;
    if (mode == 0 && i > 0) {
      px.insert(px.end(), px.end() - 4, px.end());
      continue;
    }
    const int sharedFraction = int(rng() % (1u << s));
    for (int j = 0; j < 4; ++j) {
      int v = int(rng() % uint32_t(top + 1));
      // The cell stays random and only the fraction is replaced: with s = 4, 183 and a shared
      // fraction of 5 become 176 + 5 = 181.
      if (mode == 1) v = std::min(top, ((v >> s) << s) + sharedFraction);
      px.push_back(PixIn(v));
    }
  }
  return px;
}

// Runs the evaluator and the plain formula; returns the first difference.
template <typename PixIn, typename Sample>
std::string Compare(const Kind& k, const OwnedStage& s, const std::vector<PixIn>& px) {
  const int n = int(px.size() / 4);
  // The two fills differ, so a sample the evaluator fails to write does not match by accident of
  // equal initial contents.
  std::vector<Sample> fast(px.size(), 0xAB), plain(px.size(), 0xCD);
  int done = -2;
  // Each branch compiles for every pair of types, hence the casts, but only the one whose widths
  // match PixIn and Sample may run.
  switch (k.evaluator) {
    case Evaluator::kLone: {
      // The lone stage overwrites its input, and px is still needed for the plain formula and the
      // message.
      std::vector<uint8_t> inPlace(px.begin(), px.end());
      done = EvaluateLoneStage(&s.stage, inPlace.data(), n);
      std::memcpy(fast.data(), inPlace.data(), inPlace.size());
      break;
    }
    case Evaluator::kFirst:
      done = EvaluateFirstStage(&s.stage, reinterpret_cast<const uint8_t*>(px.data()),
                                reinterpret_cast<uint16_t*>(fast.data()), n);
      break;
    case Evaluator::kMiddle:
      done = EvaluateMiddleStage(&s.stage, reinterpret_cast<const uint16_t*>(px.data()),
                                 reinterpret_cast<uint16_t*>(fast.data()), n);
      break;
    case Evaluator::kLast:
      done = EvaluateLastStage(&s.stage, reinterpret_cast<const uint16_t*>(px.data()),
                               reinterpret_cast<uint8_t*>(fast.data()), n);
      break;
  }
  if (done != n) return "evaluator returned " + std::to_string(done);
  PlainEvaluate(s.stage, px.data(), plain.data(), n);
  for (size_t i = 0; i < px.size(); ++i) {
    if (fast[i] != plain[i]) {
      std::string in;
      // i / 4 * 4 rounds down to the start of the pixel: sample 10 belongs to the pixel at 8..11.
      for (size_t c = i / 4 * 4; c < i / 4 * 4 + 4; ++c) in += std::to_string(px[c]) + " ";
      return "pixel " + std::to_string(i / 4) + " (" + in + ") channel " + std::to_string(i % 4) + ": " +
             std::to_string(fast[i]) + " instead of " + std::to_string(plain[i]);
    }
  }
  return "";
}

template <typename PixIn, typename Sample>
void CheckKind(const Kind& k) {
  for (uint32_t seed : {1u, 2u}) {
    // The seed mixes the table number with the shape, so both tables of a kind differ; 3x3 on 17
    // points uses 1029 and 2029.
    const OwnedStage s = RandomStage(k, seed * 1000 + uint32_t(k.g + k.inputs * 3 + k.outputs));
    const std::string edges = Compare<PixIn, Sample>(k, s, EdgePixels<PixIn>(k));
    EXPECT_EQ(edges, "") << Name(k) << " edges, table " << seed;
    const std::string random = Compare<PixIn, Sample>(k, s, RandomPixels<PixIn>(k, seed, 20000));
    EXPECT_EQ(random, "") << Name(k) << " random, table " << seed;
  }
}

class FastEvaluator : public ::testing::TestWithParam<Kind> {};

TEST_P(FastEvaluator, EqualsThePlainFormula) {
  const Kind k = GetParam();
  switch (k.evaluator) {
    case Evaluator::kLone:
      CheckKind<uint8_t, uint8_t>(k);
      break;
    case Evaluator::kFirst:
      CheckKind<uint8_t, uint16_t>(k);
      break;
    case Evaluator::kMiddle:
      CheckKind<uint16_t, uint16_t>(k);
      break;
    case Evaluator::kLast:
      CheckKind<uint16_t, uint8_t>(k);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, FastEvaluator, ::testing::ValuesIn(AllKinds()),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           // GoogleTest does not accept spaces in test names, so "lone 3x3 g17"
                           // becomes "lone_3x3_g17".
                           std::string n = Name(info.param);
                           std::replace(n.begin(), n.end(), ' ', '_');
                           return n;
                         });

// Every 8-bit pixel of a 17-point three-input stage, the kind the first
// stage of every printer transform has.
TEST(FastEvaluatorWhole, EveryEightBitPixelOfAFirstStage) {
  const Kind k{Evaluator::kFirst, 3, 3, 17};
  const OwnedStage s = RandomStage(k, 77);
  // One red plane of 65536 pixels at a time keeps the buffers small, and the assertion stops at
  // the first plane that differs.
  for (int r = 0; r < 256; ++r) {
    std::vector<uint8_t> px;
    px.reserve(size_t(4) << 16);
    for (int g = 0; g < 256; ++g)
      for (int b = 0; b < 256; ++b) px.insert(px.end(), {uint8_t(r), uint8_t(g), uint8_t(b), 0});
    const std::string diff = Compare<uint8_t, uint16_t>(k, s, px);
    ASSERT_EQ(diff, "") << "red " << r;
  }
}

// A table stored at an odd address (a block copy may sit anywhere).
TEST(FastEvaluatorWhole, TableAtAnOddAddress) {
  const Kind k{Evaluator::kMiddle, 3, 3, 17};
  const OwnedStage aligned = RandomStage(k, 5);
  OwnedStage odd = aligned;
  std::vector<uint8_t> shifted(aligned.table.size() + 1);
  std::memcpy(shifted.data() + 1, aligned.table.data(), aligned.table.size());
  // Vector storage starts at an even address, so one byte further is odd and no 16-bit sample is
  // aligned. shifted must outlive the calls below because the stage only points to it.
  odd.stage.lutData = shifted.data() + 1;
  const std::vector<uint16_t> px = RandomPixels<uint16_t>(k, 9, 5000);
  std::vector<uint16_t> a(px.size()), b(px.size());
  ASSERT_EQ(EvaluateMiddleStage(&aligned.stage, px.data(), a.data(), int(px.size() / 4)), int(px.size() / 4));
  ASSERT_EQ(EvaluateMiddleStage(&odd.stage, px.data(), b.data(), int(px.size() / 4)), int(px.size() / 4));
  EXPECT_EQ(a, b);
}

}  // namespace
