// The built-in screen sets: sizes and width factors as fixed for each
// resolution mode, value ranges, flat-level coverage, two-bit level tables
// that print evenly stepped densities on the nominal printer, selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "printer_model/printer_model.h"
#include "render_core/dither.h"
#include "render_core/driver_pdev.h"
#include "render_core/halftone.h"

namespace {

struct ScreenSize {
  DWORD cx, cy, n;  // cx 0: unused screen
};

struct SetCase {
  const char* name;
  const HalftoneSet* set;
  ScreenSize screens[4];
};

const SetCase kSets[] = {
    {"Color300", &g_htsColor300, {{52, 52, 0}, {52, 52, 0}, {16, 16, 0}, {40, 40, 0}}},
    {"Color2bpp", &g_htsColor2bpp, {{52, 52, 128}, {52, 52, 128}, {16, 16, 128}, {20, 20, 128}}},
    {"ColorFine", &g_htsColorFine, {{116, 116, 0}, {116, 116, 0}, {16, 16, 0}, {16, 20, 0}}},
    {"ColorDefault", &g_htsColorDefault, {{52, 52, 0}, {52, 52, 0}, {16, 16, 0}, {40, 40, 0}}},
    {"Color1200TwoBit", &g_htsColor1200TwoBit, {{52, 52, 128}, {52, 52, 128}, {16, 16, 128}, {40, 40, 128}}},
    {"Mono300", &g_htsMono300, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {16, 16, 0}}},
    {"Mono2bpp", &g_htsMono2bpp, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {12, 12, 64}}},
    {"MonoFine", &g_htsMonoFine, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {32, 32, 0}}},
    {"MonoDefault", &g_htsMonoDefault, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {16, 16, 0}}},
    {"Mono1200TwoBit", &g_htsMono1200TwoBit, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {16, 16, 64}}},
};

class BuiltInSetTest : public ::testing::TestWithParam<SetCase> {};

TEST_P(BuiltInSetTest, DescriptorsHoldTheFixedSizes) {
  const SetCase& c = GetParam();
  EXPECT_EQ(c.set->dwKind, 1u);
  for (int p = 0; p < 4; ++p) {
    SCOPED_TRACE(p);
    const HalftoneScreen& s = c.set->screen[p];
    EXPECT_EQ(s.cx, c.screens[p].cx);
    EXPECT_EQ(s.cy, c.screens[p].cy);
    EXPECT_EQ(s.xPhase, 0u);
    EXPECT_EQ(s.yPhase, 0u);
    EXPECT_EQ(s.nLevels, c.screens[p].n);
    EXPECT_EQ(s.dwReserved, 0u);
    if (c.screens[p].cx == 0) {
      EXPECT_EQ(s.pMatrix, nullptr);
      continue;
    }
    EXPECT_EQ(s.cbStride, s.cx);
    ASSERT_NE(s.pMatrix, nullptr);
    EXPECT_EQ(s.pLevelTable != nullptr, c.screens[p].n != 0);
    EXPECT_EQ(s.dwLevelBits, c.screens[p].n != 0 ? 8u : 0u);
  }
  EXPECT_EQ(HalftoneSetIsTwoBit(c.set), c.screens[3].n != 0);
}

// One bit: thresholds 1..255; a flat level v, printed where t - 1 < v,
// covers v / 255 of the screen to within one pixel of rounding.
TEST_P(BuiltInSetTest, OneBitLevelsCoverTheirShare) {
  const SetCase& c = GetParam();
  for (int p = 0; p < 4; ++p) {
    const HalftoneScreen& s = c.set->screen[p];
    if (s.cx == 0 || s.nLevels != 0) continue;
    SCOPED_TRACE(p);
    const size_t N = size_t{s.cx} * s.cy;
    std::vector<size_t> count(256, 0);
    for (size_t i = 0; i < N; ++i) {
      ASSERT_GE(s.pMatrix[i], 1);
      ++count[s.pMatrix[i]];
    }
    size_t inked = 0;  // pixels with t - 1 < v
    for (int v = 0; v < 256; ++v) {
      if (v > 0) inked += count[v];
      EXPECT_NEAR(double(inked) / N, v / 255.0, 1.0 / N + 1e-12) << "level " << v;
    }
  }
}

// Two bits: cell indexes below n, levels 0..3, every cell's level rising
// with the input, blank at 0 and solid at 255, all four levels in use.
TEST_P(BuiltInSetTest, TwoBitLevelTablesRiseFromBlankToSolid) {
  const SetCase& c = GetParam();
  for (int p = 0; p < 4; ++p) {
    const HalftoneScreen& s = c.set->screen[p];
    if (s.cx == 0 || s.nLevels == 0) continue;
    SCOPED_TRACE(p);
    for (size_t i = 0; i < size_t{s.cx} * s.cy; ++i) ASSERT_LT(s.pMatrix[i], s.nLevels);
    bool seen[4] = {};
    for (DWORD cell = 0; cell < s.nLevels; ++cell) {
      EXPECT_EQ(s.pLevelTable[cell], 0);
      EXPECT_EQ(s.pLevelTable[255 * s.nLevels + cell], 3);
      for (int v = 0; v < 256; ++v) {
        const BYTE level = s.pLevelTable[v * s.nLevels + cell];
        ASSERT_LE(level, 3);
        seen[level] = true;
        if (v > 0) EXPECT_GE(level, s.pLevelTable[(v - 1) * s.nLevels + cell]) << "v " << v;
      }
    }
    for (bool b : seen) EXPECT_TRUE(b);
  }
}

// Two bits, printed: the mean level (a level k prints k / 3 of a pixel)
// read through the nominal printer's sensor steps evenly from paper to
// solid density.
TEST_P(BuiltInSetTest, TwoBitLevelsStepEvenlyInPrintedDensity) {
  const SetCase& c = GetParam();
  const printer_model::PrinterModel model = printer_model::NominalPrinter();
  for (int p = 0; p < 4; ++p) {
    const HalftoneScreen& s = c.set->screen[p];
    if (s.cx == 0 || s.nLevels == 0) continue;
    SCOPED_TRACE(p);
    const size_t N = size_t{s.cx} * s.cy;
    std::vector<double> cells(s.nLevels, 0.0);
    for (size_t i = 0; i < N; ++i) cells[s.pMatrix[i]] += 1;
    const double paper = printer_model::SensorDensity(model, p, 0.0);
    const double solid = printer_model::SensorDensity(model, p, 1.0);
    for (int v = 0; v < 256; ++v) {
      double quarters = 0;
      for (DWORD cell = 0; cell < s.nLevels; ++cell)
        quarters += cells[cell] * s.pLevelTable[v * s.nLevels + cell];
      const double d = printer_model::SensorDensity(model, p, quarters / (3.0 * N));
      EXPECT_NEAR(d, paper + (solid - paper) * v / 255.0, 0.015 * (solid - paper)) << "v " << v;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, BuiltInSetTest, ::testing::ValuesIn(kSets),
                         [](const auto& info) { return std::string(info.param.name); });

// Colourants of one set must not share a screen, or their dots would sit
// on one another; the designs differ in angle or ruling.
TEST(BuiltInScreens, ColourantsOfASetDiffer) {
  for (const SetCase& c : kSets) {
    for (int p = 0; p < 4; ++p) {
      for (int q = p + 1; q < 4; ++q) {
        const HalftoneScreen& a = c.set->screen[p];
        const HalftoneScreen& b = c.set->screen[q];
        if (a.cx == 0 || a.cx != b.cx || a.cy != b.cy) continue;
        EXPECT_NE(memcmp(a.pMatrix, b.pMatrix, size_t{a.cx} * a.cy), 0) << c.name << " " << p << "/" << q;
      }
    }
  }
}

// Dot centres of a screen at a light flat level: in each cluster of inked
// pixels (on the tile wrapped round as a torus) the pixel that inks first.
std::vector<std::pair<double, double>> DotCentres(const HalftoneScreen& s, int v) {
  const int W = int(s.cx), H = int(s.cy);
  const auto inked = [&](int x, int y) {
    const BYTE m = s.pMatrix[((y % H + H) % H) * W + (x % W + W) % W];
    return s.nLevels != 0 ? s.pLevelTable[v * s.nLevels + m] != 0 : m - 1 < v;
  };
  std::vector<bool> seen(size_t(W) * H, false);
  std::vector<std::pair<double, double>> centres;
  for (int y0 = 0; y0 < H; ++y0) {
    for (int x0 = 0; x0 < W; ++x0) {
      if (seen[y0 * W + x0] || !inked(x0, y0)) continue;
      std::vector<std::pair<int, int>> todo = {{x0, y0}};
      seen[y0 * W + x0] = true;
      std::pair<int, int> first = {x0, y0};
      const auto value = [&](std::pair<int, int> p) { return s.pMatrix[p.second * W + p.first]; };
      while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        const std::pair<int, int> here = {(x % W + W) % W, (y % H + H) % H};
        if (value(here) < value(first)) first = here;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            const int at = ((ny % H + H) % H) * W + (nx % W + W) % W;
            if (seen[at] || !inked(nx, ny)) continue;
            seen[at] = true;
            todo.push_back({nx, ny});
          }
        }
      }
      centres.push_back({double(first.first), double(first.second)});
    }
  }
  return centres;
}

// Angle (degrees, 0..90) of the screen: the direction from each dot to its
// nearest neighbour modulo a quarter turn, the median over the dots.
double ScreenAngle(const HalftoneScreen& s, int v) {
  const auto centres = DotCentres(s, v);
  const double W = s.cx, H = s.cy;
  std::vector<double> angles;
  for (size_t i = 0; i < centres.size(); ++i) {
    double best = 1e9, angle = 0;
    for (size_t j = 0; j < centres.size(); ++j) {
      for (int wx = -1; wx <= 1; ++wx) {
        for (int wy = -1; wy <= 1; ++wy) {
          const double dx = centres[j].first + wx * W - centres[i].first;
          const double dy = centres[j].second + wy * H - centres[i].second;
          const double d2 = dx * dx + dy * dy;
          if (d2 < 1e-6 || d2 >= best) continue;
          best = d2;
          angle = std::fmod(std::atan2(dy, dx) * 180 / M_PI + 360, 90);
        }
      }
    }
    angles.push_back(angle);
  }
  std::sort(angles.begin(), angles.end());
  return angles.empty() ? -1000 : angles[angles.size() / 2];
}

// The colourants of a colour set print at distinct screen angles (at least
// 10 degrees apart modulo a quarter turn), so no two planes beat together.
TEST(BuiltInScreens, ColourantsSitAtDistinctAngles) {
  for (const SetCase& c : kSets) {
    if (c.set->screen[0].cx == 0) continue;
    double angle[4];
    for (int p = 0; p < 4; ++p) angle[p] = ScreenAngle(c.set->screen[p], 30);
    for (int p = 0; p < 4; ++p) {
      for (int q = p + 1; q < 4; ++q) {
        const double d = std::fabs(angle[p] - angle[q]);
        EXPECT_GE(std::min(d, 90 - d), 10.0)
            << c.name << " planes " << p << "/" << q << ": " << angle[p] << " and " << angle[q];
      }
    }
  }
}

struct SelectCase {
  const char* name;
  WORD resolution, resMode;
  const HalftoneSet *color, *mono;
  DWORD colorFactors[8], monoFactors[8];
};

const SelectCase kSelections[] = {
    {"300", 300, 0, &g_htsColor300, &g_htsMono300, {2, 2, 1, 1, 2, 2, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}},
    {"300Doubled",
     300,
     RESMODE_300_DOUBLED,
     &g_htsColorDefault,
     &g_htsMonoDefault,
     {2, 2, 1, 1, 2, 2, 1, 1},
     {1, 1, 1, 1, 1, 1, 1, 1}},
    {"600",
     600,
     0,
     &g_htsColorDefault,
     &g_htsMonoDefault,
     {2, 2, 1, 1, 2, 2, 1, 1},
     {1, 1, 1, 1, 1, 1, 1, 1}},
    {"600TwoBit",
     600,
     RESMODE_2BPP,
     &g_htsColor2bpp,
     &g_htsMono2bpp,
     {2, 2, 1, 2, 2, 2, 1, 2},
     {1, 1, 1, 2, 1, 1, 1, 2}},
    {"600Fine",
     600,
     RESMODE_600_FINE,
     &g_htsColorFine,
     &g_htsMonoFine,
     {2, 2, 1, 5, 2, 2, 1, 4},
     {1, 1, 1, 1, 1, 1, 1, 1}},
    {"600Mode0x20",
     600,
     0x20,
     &g_htsColorDefault,
     &g_htsMonoDefault,
     {2, 2, 1, 1, 2, 2, 1, 1},
     {1, 1, 1, 1, 1, 1, 1, 1}},
    {"1200",
     1200,
     0,
     &g_htsColorDefault,
     &g_htsMonoDefault,
     {2, 2, 1, 1, 2, 2, 1, 1},
     {1, 1, 1, 1, 1, 1, 1, 1}},
    {"1200TwoBit",
     1200,
     RESMODE_2BPP,
     &g_htsColor1200TwoBit,
     &g_htsMono1200TwoBit,
     {2, 2, 1, 1, 2, 2, 1, 1},
     {1, 1, 1, 1, 1, 1, 1, 1}},
};

class SelectTest : public ::testing::TestWithParam<SelectCase> {};

TEST_P(SelectTest, ResolutionModeChoosesSetAndWidthFactors) {
  const SelectCase& c = GetParam();
  DriverPdev pdev{};
  pdev.wResolution = c.resolution;
  pdev.wResMode = c.resMode;
  EXPECT_EQ(SelectHalftoneScreens(&pdev), c.color);
  EXPECT_EQ(SelectMonoHalftoneScreens(&pdev), c.mono);
  ASSERT_NE(pdev.pColorWidthFactors, nullptr);
  ASSERT_NE(pdev.pMonoWidthFactors, nullptr);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(pdev.pColorWidthFactors[i], c.colorFactors[i]) << i;
    EXPECT_EQ(pdev.pMonoWidthFactors[i], c.monoFactors[i]) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, SelectTest, ::testing::ValuesIn(kSelections),
                         [](const auto& info) { return std::string(info.param.name); });

// Brush tiles hold whole bytes a row: width factor x width is a multiple
// of 8 bits (one bit) or 4 pixels (two bits) for every screen.
TEST(BuiltInScreens, TileRowsAreWholeBytes) {
  for (const SelectCase& c : kSelections) {
    DriverPdev pdev{};
    pdev.wResolution = c.resolution;
    pdev.wResMode = c.resMode;
    const HalftoneSet* sets[2] = {SelectHalftoneScreens(&pdev), SelectMonoHalftoneScreens(&pdev)};
    const DWORD* factors[2] = {pdev.pColorWidthFactors, pdev.pMonoWidthFactors};
    for (int k = 0; k < 2; ++k) {
      for (int p = 0; p < 4; ++p) {
        const HalftoneScreen& s = sets[k]->screen[p];
        if (s.cx == 0) continue;
        const DWORD pixelsPerByte = s.nLevels != 0 ? 4 : 8;
        EXPECT_EQ(factors[k][p] * s.cx % pixelsPerByte, 0u) << c.name << " set " << k << " plane " << p;
      }
    }
  }
}

struct PatternCase {
  const char* name;
  const BYTE* pattern;
  WORD size;
};

class DitherPatternTest : public ::testing::TestWithParam<PatternCase> {};

// Identity tone table, values 1..255 spread evenly, and dispersed: at a
// quarter of the levels no two set cells touch.
TEST_P(DitherPatternTest, IsAnEvenDispersedRamp) {
  const PatternCase& c = GetParam();
  EXPECT_EQ(HalftonePatternWidth(c.pattern), c.size);
  EXPECT_EQ(HalftonePatternHeight(c.pattern), c.size);
  for (int v = 0; v < 256; ++v) EXPECT_EQ(HalftonePatternTone(c.pattern)[v], v);
  const BYTE* values = HalftonePatternValues(c.pattern);
  const int n = c.size * c.size;
  for (int level = 0; level < 256; ++level) {
    int at = 0;
    for (int i = 0; i < n; ++i) at += values[i] <= level ? 1 : 0;
    EXPECT_NEAR(double(at) / n, level / 255.0, 1.0 / n + 1e-12) << level;
  }
  for (int i = 0; i < n; ++i) ASSERT_GE(values[i], 1);
  const auto on = [&](int x, int y) {
    return values[((y + c.size) % c.size) * c.size + (x + c.size) % c.size] <= 64;
  };
  for (int y = 0; y < c.size; ++y)
    for (int x = 0; x < c.size; ++x)
      if (on(x, y)) EXPECT_FALSE(on(x + 1, y) || on(x, y + 1)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Patterns, DitherPatternTest,
                         ::testing::Values(PatternCase{"Sixteen", g_HalftonePattern16, 16},
                                           PatternCase{"ThirtyTwo", g_HalftonePattern32, 32}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
