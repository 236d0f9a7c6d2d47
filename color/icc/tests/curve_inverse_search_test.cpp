// The inverse of a sampled 'curv' against a plain look at every entry:
// the first nearest entry wins, on rising, falling, flat and unordered
// curves, for values on, between and beside the entries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "icc/icc_tags.h"
#include "icc/icc_vector.h"

namespace {

// The inverse written out entry by entry, one sample at a time.
float PlainInverse(const std::vector<uint16_t>& e, float y) {
  const int last = int(e.size()) - 1;
  float v = y * 65535.0f;
  if (!(v > 0)) v = 0;
  if (v > 65535.0f) v = 65535.0f;
  int k = 0;
  if (e.size() > 2) {
    int j = 1;
    float best = std::fabs(v - float(e[1]));
    for (int t = 2; t <= last - 1; ++t) {
      const float d = std::fabs(v - float(e[t]));
      if (d < best) {
        best = d;
        j = t;
      }
    }
    k = std::fabs(v - float(e[j - 1])) <= std::fabs(v - float(e[j + 1])) ? j - 1 : j;
  }
  const float d = float(e[k + 1]) - float(e[k]);
  const float x = std::fabs(d) >= 0.00001f ? (v - float(e[k])) / d + float(k) : (v - float(e[k])) + float(k);
  return x / float(last);
}

// Inputs on every entry, half-way between neighbours, a rounding step
// beside them, both ends and beyond, and random values.
std::vector<float> Probes(const std::vector<uint16_t>& e) {
  std::vector<float> y = {0.0f, 1.0f, -0.25f, 1.5f, std::nanf(""), 1e-9f};
  for (size_t i = 0; i < e.size(); ++i) {
    const float at = float(e[i]) / 65535.0f;
    y.insert(y.end(), {at, std::nextafter(at, 0.0f), std::nextafter(at, 2.0f)});
    if (i + 1 < e.size()) y.push_back((float(e[i]) + float(e[i + 1])) / 2.0f / 65535.0f);
  }
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> any(0.0f, 1.0f);
  for (int i = 0; i < 4000; ++i) y.push_back(any(rng));
  return y;
}

std::vector<uint16_t> Rising(int n, double gamma) {
  std::vector<uint16_t> e(n);
  for (int i = 0; i < n; ++i) e[i] = uint16_t(std::lround(65535.0 * std::pow(i / double(n - 1), gamma)));
  return e;
}

std::vector<uint16_t> Reversed(std::vector<uint16_t> e) {
  return std::vector<uint16_t>(e.rbegin(), e.rend());
}

// Rising with runs of equal entries, at both ends and inside.
std::vector<uint16_t> FlatRuns(int n) {
  std::vector<uint16_t> e(n);
  for (int i = 0; i < n; ++i) {
    int level = i;
    if (i < n / 8) level = 0;
    if (i > n / 3 && i < n / 2) level = n / 3;
    if (i > 7 * n / 8) level = n - 1;
    e[i] = uint16_t(level * 65535 / (n - 1));
  }
  return e;
}

// Mostly rising with one fold back: the search must not assume an order.
std::vector<uint16_t> Folded(int n) {
  std::vector<uint16_t> e = Rising(n, 1.0);
  for (int i = n / 2; i < n / 2 + n / 10; ++i) e[i] = uint16_t(e[n / 2] - (i - n / 2) * 100);
  return e;
}

std::vector<uint16_t> RandomEntries(int n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint16_t> e(n);
  for (auto& v : e) v = uint16_t(rng() % 4 == 0 ? 30000 : rng() % 65536);
  return e;
}

std::string Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return std::to_string(f) + " (0x" + std::to_string(b) + ")";
}

TEST(CurveInverseSearch, FirstNearestEntryAsAPlainLookAtEveryEntry) {
  const struct {
    const char* name;
    std::vector<uint16_t> entries;
  } cases[] = {
      {"three rising", {0, 32768, 65535}},
      {"three falling", {65535, 32768, 0}},
      {"four equal", {5000, 5000, 5000, 5000}},
      {"rising gamma 2.2, 1024", Rising(1024, 2.2)},
      {"rising gamma 0.45, 4096", Rising(4096, 0.45)},
      {"rising steps of one, 300",
       [] {
         std::vector<uint16_t> e(300);
         for (int i = 0; i < 300; ++i) e[i] = uint16_t(30000 + i);
         return e;
       }()},
      {"falling gamma 2.2, 1024", Reversed(Rising(1024, 2.2))},
      {"falling 17", Reversed(Rising(17, 1.0))},
      {"flat runs, 1024", FlatRuns(1024)},
      {"flat runs falling, 256", Reversed(FlatRuns(256))},
      {"folded, 1024", Folded(1024)},
      {"random, 64", RandomEntries(64, 1)},
      {"random, 5", RandomEntries(5, 2)},
  };
  for (const auto& c : cases) {
    ICC_UINT16Vector vector;
    ASSERT_EQ(vector.resize(int(c.entries.size())), 0) << c.name;
    for (size_t i = 0; i < c.entries.size(); ++i) vector.setValue(int(i), c.entries[i]);
    ICC_ttpCurve curve;
    ASSERT_EQ(curve.setFromVector(vector), 0) << c.name;
    const std::vector<float> y = Probes(c.entries);
    // A whole grid channel in one call (stride 4), as the profile code passes it.
    std::vector<float> samples(y.size() * 4, -7.0f);
    for (size_t i = 0; i < y.size(); ++i) samples[i * 4] = y[i];
    ASSERT_EQ(curve.evaluateInverse(samples.data(), int(y.size()), 4), 0);
    int wrong = 0;
    for (size_t i = 0; i < y.size(); ++i) {
      const float want = PlainInverse(c.entries, y[i]);
      if (std::memcmp(&samples[i * 4], &want, 4) != 0 && ++wrong <= 3)
        ADD_FAILURE() << c.name << ": y " << Bits(y[i]) << " gives " << Bits(samples[i * 4]) << " instead of "
                      << Bits(want);
      EXPECT_EQ(samples[i * 4 + 1], -7.0f) << c.name;
    }
    EXPECT_EQ(wrong, 0) << c.name;
  }
}

}  // namespace
