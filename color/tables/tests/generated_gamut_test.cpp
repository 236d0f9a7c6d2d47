// The generated lookup tables against the printer they describe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "color_tables/cmdt.h"
#include "color_tables/cmdt_layout.h"
#include "printer_model/printer_model.h"
#include "table_design.h"

namespace {

using printer_model::CoverageToLab;
using printer_model::DeltaE76;

template <typename T>
T Read(const BYTE* p, size_t offset) {
  T v;
  std::memcpy(&v, p + offset, sizeof v);
  return v;
}

struct LutCase {
  int set;
  int table;
};

std::vector<LutCase> AllLuts() {
  std::vector<LutCase> v;
  for (int set = 0; set < 2; ++set)
    for (int t = 0; t < 6; ++t) v.push_back({set, t});
  return v;
}

const BYTE* FetchLut(CMS_TableManager* inst, const LutCase& c) {
  const int ink = c.set == 0 ? 3 : 4;
  const int res = c.table < 2 ? 0 : 1;
  const int kind = c.table < 2 ? 0 : 1;
  const int tt2 = c.table < 4 ? 0 : 2;
  return stGetCCMLUT(inst, 0, res, kind, c.table & 1, ink, tt2);
}

// Trilinear interpolation of the grid, written independently of the engine.
void Lookup(const BYTE* lut, const double lab[3], double cmyk[4]) {
  int cell[3];
  double frac[3];
  const size_t axes[3] = {cmdt::kLutAxisL, cmdt::kLutAxisA, cmdt::kLutAxisB};
  for (int k = 0; k < 3; ++k) {
    std::vector<double> axis(24);
    for (int i = 0; i < 24; ++i) axis[i] = Read<float>(lut, axes[k] + 4 * i);
    const double v = std::clamp(lab[k], axis.front(), axis.back());
    int i = 0;
    while (i < 22 && v > axis[i + 1]) ++i;
    cell[k] = i;
    frac[k] = (v - axis[i]) / (axis[i + 1] - axis[i]);
  }
  for (int o = 0; o < 4; ++o) cmyk[o] = 0.0;
  for (int corner = 0; corner < 8; ++corner) {
    double w = 1.0;
    int node[3];
    for (int k = 0; k < 3; ++k) {
      const int bit = (corner >> k) & 1;
      node[k] = cell[k] + bit;
      w *= bit ? frac[k] : 1.0 - frac[k];
    }
    const size_t at = cmdt::kLutGrid + ((static_cast<size_t>(node[0]) * 24 + node[1]) * 24 + node[2]) * 4;
    for (int o = 0; o < 4; ++o) cmyk[o] += w * lut[at + o] / 255.0;
  }
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * (v.size() - 1))];
}

class GeneratedGamutTest : public ::testing::TestWithParam<LutCase> {
 protected:
  void SetUp() override {
    inst_ = getinst();
    ASSERT_NE(inst_, nullptr);
    lut_ = FetchLut(inst_, GetParam());
    ASSERT_NE(lut_, nullptr);
    design_ = cmdt_design::LutVariant(GetParam().set, GetParam().table);
  }
  void TearDown() override { delinst(inst_); }

  CMS_TableManager* inst_ = nullptr;
  const BYTE* lut_ = nullptr;
  cmdt_design::LutDesign design_;
};

// Colours the printer makes through the table's separation, looked up in the
// grid and printed again, come back within a small delta E.
TEST_P(GeneratedGamutTest, GridInvertsThePrinterInsideItsGamut) {
  std::vector<double> errors;
  for (double c = 0.05; c < 1.0; c += 0.15)
    for (double m = 0.05; m < 1.0; m += 0.15)
      for (double y = 0.05; y < 1.0; y += 0.15) {
        const double u[3] = {c, m, y};
        double cmyk[4];
        double lab[3];
        printer_model::Separate(design_.sep, u, cmyk);
        CoverageToLab(design_.model, cmyk, lab);
        double found[4];
        Lookup(lut_, lab, found);
        double back[3];
        CoverageToLab(design_.model, found, back);
        errors.push_back(DeltaE76(lab, back));
      }
  const double median = Percentile(errors, 0.5);
  const double p95 = Percentile(errors, 0.95);
  const double worst = Percentile(errors, 1.0);
  // Stated accuracy of the grids: delta E76 below 0.5 for half the colours,
  // 1.5 for 95 % and 2.5 for all of them.
  EXPECT_LT(median, 0.5);
  EXPECT_LT(p95, 1.5);
  EXPECT_LT(worst, 2.5);
}

// The gamut border, built from the samples at the block's tail: white, nine
// rings and black. A colour is inside when, in the plane of its hue, it lies
// within the polygon the rings cut there.
struct Border {
  double white[3];
  double black[3];
  std::vector<std::vector<std::array<double, 3>>> rings;  // Lab points

  // The grey axis at lightness L: hues are taken about it, as the engine
  // does once it has removed the axis' tilt.
  std::array<double, 2> Centre(double L) const {
    const double t = (L - black[0]) / (white[0] - black[0]);
    return {black[1] + t * (white[1] - black[1]), black[2] + t * (white[2] - black[2])};
  }
  std::array<double, 3> Untilt(const std::array<double, 3>& p) const {
    const auto c = Centre(p[0]);
    return {p[0], p[1] - c[0], p[2] - c[1]};
  }

  // (chroma, L) where the ring crosses the hue h (radians).
  std::array<double, 2> Cut(const std::vector<std::array<double, 3>>& ring, double h) const {
    const size_t n = ring.size();
    for (size_t j = 0; j < n; ++j) {
      const auto& p = ring[j];
      const auto& q = ring[(j + 1) % n];
      const double hp = std::atan2(p[2], p[1]);
      double span = std::atan2(q[2], q[1]) - hp;
      while (span <= -std::numbers::pi) span += 2 * std::numbers::pi;
      while (span > std::numbers::pi) span -= 2 * std::numbers::pi;
      double d = h - hp;
      while (d < 0) d += 2 * std::numbers::pi;
      while (d >= 2 * std::numbers::pi) d -= 2 * std::numbers::pi;
      if (span > 0 && d <= span) {
        // Intersect the segment p-q with the ray of hue h in the a-b plane.
        const double ux = std::cos(h);
        const double uy = std::sin(h);
        const double ex = q[1] - p[1];
        const double ey = q[2] - p[2];
        const double den = ex * uy - ey * ux;
        const double t = den != 0 ? (p[2] * ux - p[1] * uy) / den : 0.0;
        const double a = p[1] + t * ex;
        const double b = p[2] + t * ey;
        return {std::hypot(a, b), p[0] + t * (q[0] - p[0])};
      }
    }
    return {0.0, -1.0};
  }

  // How far (delta E in the hue plane) the colour lies outside; 0 inside.
  double Outside(const double input[3]) const {
    const auto centre = Centre(input[0]);
    const double lab[3] = {input[0], input[1] - centre[0], input[2] - centre[1]};
    const double h = std::atan2(lab[2], lab[1]);
    const double c = std::hypot(lab[1], lab[2]);
    std::vector<std::array<double, 2>> poly;
    poly.push_back({0.0, white[0]});
    for (const auto& ring : rings) poly.push_back(Cut(ring, h));
    poly.push_back({0.0, black[0]});
    // Close along the grey axis.
    bool inside = false;
    double best = 1e300;
    for (size_t i = 0; i < poly.size(); ++i) {
      const auto& p = poly[i];
      const auto& q = poly[(i + 1) % poly.size()];
      if ((p[1] > lab[0]) != (q[1] > lab[0])) {
        const double x = p[0] + (lab[0] - p[1]) * (q[0] - p[0]) / (q[1] - p[1]);
        if (c < x) inside = !inside;
      }
      const double ex = q[0] - p[0];
      const double ey = q[1] - p[1];
      const double len2 = ex * ex + ey * ey;
      const double t = len2 > 0 ? std::clamp(((c - p[0]) * ex + (lab[0] - p[1]) * ey) / len2, 0.0, 1.0) : 0.0;
      best = std::min(best, std::hypot(c - (p[0] + t * ex), lab[0] - (p[1] + t * ey)));
    }
    return inside ? 0.0 : best;
  }
};

Border ReadBorder(const BYTE* lut) {
  auto lab = [&](size_t offset, double out[3]) {
    const double xyz[3] = {Read<float>(lut, offset), Read<float>(lut, offset + 4),
                           Read<float>(lut, offset + 8)};
    printer_model::XYZToLabD50(xyz, out);
  };
  Border b;
  lab(cmdt::kLutGreySamples, b.white);
  lab(cmdt::kLutGreySamples + 12 * 5, b.black);
  size_t at = cmdt::kLutBorderSamples;
  for (int size : cmdt::kLutRingSizes) {
    std::vector<std::array<double, 3>> ring;
    for (int i = 0; i < size; ++i, at += 12) {
      double p[3];
      lab(at, p);
      ring.push_back({p[0], p[1], p[2]});
    }
    for (auto& p : ring) p = b.Untilt(p);
    b.rings.push_back(ring);
  }
  return b;
}

TEST_P(GeneratedGamutTest, BorderSamplesEncloseWhatTheGridPrints) {
  const Border border = ReadBorder(lut_);
  std::vector<double> outside;
  for (int n = 0; n < 24 * 24 * 24; ++n) {
    double cmyk[4];
    for (int o = 0; o < 4; ++o) cmyk[o] = lut_[cmdt::kLutGrid + 4 * n + o] / 255.0;
    double lab[3];
    CoverageToLab(design_.model, cmyk, lab);
    outside.push_back(border.Outside(lab));
  }
  // The rings are a coarse sampling of a curved surface: colours may stand
  // out of the flat facets between samples by a little.
  EXPECT_LT(Percentile(outside, 0.99), 2.5);
  EXPECT_LT(Percentile(outside, 1.0), 3.5);
}

TEST_P(GeneratedGamutTest, RingsRunOnceAboutTheHueCircle) {
  const Border border = ReadBorder(lut_);
  for (size_t r = 0; r < border.rings.size(); ++r) {
    const auto& ring = border.rings[r];
    double turn = 0.0;
    for (size_t j = 0; j < ring.size(); ++j) {
      const auto& p = ring[j];
      const auto& q = ring[(j + 1) % ring.size()];
      double d = std::atan2(q[2], q[1]) - std::atan2(p[2], p[1]);
      while (d <= -std::numbers::pi) d += 2 * std::numbers::pi;
      while (d > std::numbers::pi) d -= 2 * std::numbers::pi;
      EXPECT_GT(d, 0.0) << "ring " << r + 1 << " point " << j;
      turn += d;
    }
    EXPECT_NEAR(turn, 2 * std::numbers::pi, 1e-6) << "ring " << r + 1;
  }
  // Grey axis: white above black, both near neutral.
  EXPECT_GT(border.white[0], 90.0);
  EXPECT_LT(border.black[0], 35.0);
}

TEST_P(GeneratedGamutTest, PaperWhiteAndFullBlackNodes) {
  // The grid at the paper's own colour prints nothing.
  double paper[3];
  const double none[4] = {0, 0, 0, 0};
  CoverageToLab(design_.model, none, paper);
  double found[4];
  Lookup(lut_, paper, found);
  for (double v : found) EXPECT_LT(v, 0.03);
  // The grid respects the ink limit, but for the dark greys next to the grey
  // axis (a, b within 4, L* below 35), which hand over to the full black
  // row: three full toners at most there.
  for (int n = 0; n < 24 * 24 * 24; ++n) {
    int sum = 0;
    for (int o = 0; o < 4; ++o) sum += lut_[cmdt::kLutGrid + 4 * n + o];
    const int il = n / (24 * 24), ia = n / 24 % 24, ib = n % 24;
    const bool darkGrey = design_.sep.blackMax > 0.0 && cmdt_design::kAxisL[il] < 35.0f &&
                          std::fabs(cmdt_design::kAxisAB[ia]) <= 4.0f &&
                          std::fabs(cmdt_design::kAxisAB[ib]) <= 4.0f;
    const double limit = darkGrey ? 3.0 : design_.sep.inkLimit;
    ASSERT_LE(sum, limit * 255.0 + 4.0) << "node " << n;
  }
}

TEST_P(GeneratedGamutTest, DarkGreyAxisHandsOverToTheFullBlackRow) {
  // Down the grey axis below L* 35 the black falls steadily toward the full
  // black row's none, each node printing its own grey; nodes darker than the
  // full black are that row.
  if (design_.sep.blackMax <= 0.0) GTEST_SKIP() << "three inks";
  double black[3];
  CoverageToLab(design_.model, cmdt_design::kFullBlack, black);
  int previousK = -1;
  for (int il = 0; cmdt_design::kAxisL[il] < 35.0f; ++il) {
    SCOPED_TRACE(cmdt_design::kAxisL[il]);
    const BYTE* node = lut_ + cmdt::kLutGrid + ((il * 24 + 12) * 24 + 12) * 4;
    double cmyk[4], lab[3];
    for (int c = 0; c < 4; ++c) cmyk[c] = node[c] / 255.0;
    if (cmdt_design::kAxisL[il] <= black[0]) {
      for (int c = 0; c < 4; ++c) EXPECT_EQ(cmyk[c], cmdt_design::kFullBlack[c]);
      continue;
    }
    CoverageToLab(design_.model, cmyk, lab);
    const double target[3] = {cmdt_design::kAxisL[il], 0.0, 0.0};
    EXPECT_LT(printer_model::DeltaE76(lab, target), 1.0);
    EXPECT_GT(node[3], previousK);
    previousK = node[3];
  }
}

TEST_P(GeneratedGamutTest, GreySamplesPrintNeutralDownToTheFullBlackRow) {
  // The grey samples are prints: the paper, four greys neutral on the paper
  // (their XYZ in the paper's proportions) and the full black row's print,
  // each darker than the one before.
  const printer_model::PreparedPrinter printer = printer_model::Prepare(design_.model);
  double paper[3], black[3];
  const double none[4] = {0, 0, 0, 0};
  double row[4];
  for (int c = 0; c < 4; ++c) row[c] = lut_[cmdt::kLutBlackBytes + c] / 255.0;
  printer_model::CoverageToXYZ(printer, none, paper);
  printer_model::CoverageToXYZ(printer, row, black);
  double previousL = 101.0;
  for (int i = 0; i < cmdt::kLutGreyCount; ++i) {
    double xyz[3], rel[3], lab[3];
    for (int c = 0; c < 3; ++c) {
      xyz[c] = Read<float>(lut_, cmdt::kLutGreySamples + 12 * i + 4 * c);
      rel[c] = xyz[c] / paper[c] * printer_model::kD50[c];
    }
    printer_model::XYZToLabD50(rel, lab);
    EXPECT_LT(std::hypot(lab[1], lab[2]), 1.0) << "sample " << i;
    printer_model::XYZToLabD50(xyz, lab);
    EXPECT_LT(lab[0], previousL) << "sample " << i;
    previousL = lab[0];
  }
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(Read<float>(lut_, cmdt::kLutGreySamples + 4 * c), paper[c], 1e-6);
    EXPECT_NEAR(Read<float>(lut_, cmdt::kLutGreySamples + 60 + 4 * c), black[c], 1e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(AllLookupTables, GeneratedGamutTest, ::testing::ValuesIn(AllLuts()),
                         [](const auto& info) {
                           return std::string(info.param.set == 0 ? "ThreeInk" : "FourInk") +
                                  std::to_string(info.param.table);
                         });

}  // namespace
