// Four-input kernels of the colour lookup table at interior points of 4-D
// cells, against plain float references written here: the simplex walk
// along falling fractions and the quadrilinear blend. Tables hold random
// node values, so no kernel passes by reproducing an affine function.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "icc/icc.h"

namespace {

constexpr int kInputs = 4;

struct Table {
  int precision;  // 1: 8-bit entries, 2: 16-bit
  int outputs;
  int grid;
  std::vector<int> nodes;  // grid^4 x outputs, first input slowest
  ICC_subLookupTable lut;

  int Top() const { return precision == 1 ? 255 : 65535; }
  int Node(const std::array<int, kInputs>& at, int k) const {
    int index = 0;
    for (int i = 0; i < kInputs; ++i) index = index * grid + at[size_t(i)];
    return nodes[size_t(index * outputs + k)];
  }
};

void Fill(Table& t, std::mt19937& rng) {
  ASSERT_EQ(t.lut.create(t.precision, kInputs, t.outputs, t.grid), 0);
  std::uniform_int_distribution<int> value(0, t.Top());
  const int points = t.grid * t.grid * t.grid * t.grid;
  t.nodes.resize(size_t(points * t.outputs));
  for (int p = 0; p < points; ++p) {
    int at[kInputs];
    for (int i = kInputs - 1, rest = p; i >= 0; --i, rest /= t.grid) at[i] = rest % t.grid;
    int v[4];
    for (int k = 0; k < t.outputs; ++k) v[k] = t.nodes[size_t(p * t.outputs + k)] = value(rng);
    ASSERT_EQ(t.lut.setNode(at, v), 0);
  }
}

// The simplex of the cell: start at the origin corner, step along the
// axes in order of falling fraction, weight each step by its fraction.
double SimplexReference(const Table& t, const std::array<int, kInputs>& cell,
                        const std::array<double, kInputs>& frac, int k) {
  std::array<int, kInputs> order = {0, 1, 2, 3};
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return frac[size_t(a)] > frac[size_t(b)]; });
  std::array<int, kInputs> corner = cell;
  double previous = t.Node(corner, k);
  double result = previous;
  for (int axis : order) {
    corner[size_t(axis)] += 1;
    const double next = t.Node(corner, k);
    result += (next - previous) * frac[size_t(axis)];
    previous = next;
  }
  return result;
}

// Sum over the 16 corners of the product of (f or 1 - f) per axis.
double QuadrilinearReference(const Table& t, const std::array<int, kInputs>& cell,
                             const std::array<double, kInputs>& frac, int k) {
  double result = 0;
  for (int c = 0; c < 16; ++c) {
    std::array<int, kInputs> corner = cell;
    double weight = 1;
    for (int i = 0; i < kInputs; ++i) {
      const bool far = (c >> i) & 1;
      corner[size_t(i)] += far ? 1 : 0;
      weight *= far ? frac[size_t(i)] : 1 - frac[size_t(i)];
    }
    result += weight * t.Node(corner, k);
  }
  return result;
}

// The input samples that land on cell + frac.
void InputOf(const Table& t, const std::array<int, kInputs>& cell, const std::array<double, kInputs>& frac,
             float* sample) {
  for (int i = 0; i < kInputs; ++i)
    sample[i] = float((cell[size_t(i)] + frac[size_t(i)]) * t.Top() / double(t.grid - 1));
}

struct KernelCase {
  int precision;
  int outputs;
  int grid;
};

std::string CaseName(const ::testing::TestParamInfo<KernelCase>& info) {
  return (info.param.precision == 1 ? "Entries8" : "Entries16") + std::string("Outputs") +
         std::to_string(info.param.outputs) + "Grid" + std::to_string(info.param.grid);
}

class FourInputKernel : public ::testing::TestWithParam<KernelCase> {
 protected:
  void SetUp() override {
    table_.precision = GetParam().precision;
    table_.outputs = GetParam().outputs;
    table_.grid = GetParam().grid;
    std::mt19937 rng(1234u + unsigned(table_.precision * 100 + table_.outputs * 10 + table_.grid));
    Fill(table_, rng);
  }
  // Float error allowed: the input's position is found in float.
  double Tolerance() const { return table_.Top() * 2e-5; }
  Table table_;
};

// All 24 orders of four distinct fractions, in every cell of the table.
TEST_P(FourInputKernel, SimplexMatchesTheWalkInEveryOrderAndCell) {
  std::array<double, kInputs> base = {0.8125, 0.5625, 0.3125, 0.0625};
  std::array<int, kInputs> perm = {0, 1, 2, 3};
  const int cells = table_.grid - 1;
  do {
    std::array<double, kInputs> frac;
    for (int i = 0; i < kInputs; ++i) frac[size_t(i)] = base[size_t(perm[size_t(i)])];
    for (int c = 0; c < cells * cells * cells * cells; ++c) {
      std::array<int, kInputs> cell;
      for (int i = kInputs - 1, rest = c; i >= 0; --i, rest /= cells) cell[size_t(i)] = rest % cells;
      float s[4];
      InputOf(table_, cell, frac, s);
      table_.lut.evaluateSimplex(s, 1);
      for (int k = 0; k < table_.outputs; ++k)
        ASSERT_NEAR(s[k], SimplexReference(table_, cell, frac, k), Tolerance())
            << "cell " << c << " output " << k << " order " << perm[0] << perm[1] << perm[2] << perm[3];
      for (int k = table_.outputs; k < 4; ++k) ASSERT_EQ(s[k], 0.0f);
    }
  } while (std::next_permutation(perm.begin(), perm.end()));
}

// Random interior points, ties included: equal fractions give one result
// whichever of the tied axes steps first.
TEST_P(FourInputKernel, SimplexAndQuadrilinearMatchAtRandomInteriorPoints) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> cellOf(0, table_.grid - 2);
  std::uniform_int_distribution<int> sixteenths(1, 15);
  for (int n = 0; n < 3000; ++n) {
    std::array<int, kInputs> cell;
    std::array<double, kInputs> frac;
    for (int i = 0; i < kInputs; ++i) {
      cell[size_t(i)] = cellOf(rng);
      frac[size_t(i)] = sixteenths(rng) / 16.0;  // ties are common
    }
    float simplex[4], multi[4];
    InputOf(table_, cell, frac, simplex);
    InputOf(table_, cell, frac, multi);
    table_.lut.evaluateSimplex(simplex, 1);
    table_.lut.evaluateMultilinear(multi, 1);
    for (int k = 0; k < table_.outputs; ++k) {
      ASSERT_NEAR(simplex[k], SimplexReference(table_, cell, frac, k), Tolerance()) << n;
      ASSERT_NEAR(multi[k], QuadrilinearReference(table_, cell, frac, k), Tolerance()) << n;
    }
  }
}

// The top of every axis is the last node, also from inside a cell on the
// other axes.
TEST_P(FourInputKernel, TopOfAnAxisIsItsLastNode) {
  const int last = table_.grid - 2;
  const std::array<int, kInputs> cell = {last, 0, last, 1 % (last + 1)};
  const std::array<double, kInputs> frac = {1.0, 0.25, 1.0, 0.75};
  float s[4];
  InputOf(table_, cell, frac, s);
  s[0] = s[2] = float(table_.Top());
  table_.lut.evaluateSimplex(s, 1);
  for (int k = 0; k < table_.outputs; ++k)
    EXPECT_NEAR(s[k], SimplexReference(table_, cell, frac, k), Tolerance()) << k;
}

INSTANTIATE_TEST_SUITE_P(Kernels, FourInputKernel,
                         ::testing::Values(KernelCase{1, 1, 3}, KernelCase{1, 3, 4}, KernelCase{1, 4, 5},
                                           KernelCase{2, 1, 4}, KernelCase{2, 3, 3}, KernelCase{2, 4, 5}),
                         CaseName);

}  // namespace
