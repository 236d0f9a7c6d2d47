// The synthetic printer: its documented constants and its behaviour.
#include "printer_model/printer_model.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>

namespace {

using namespace printer_model;

// Bare paper and each single solid are held to a Delta E of 1e-6, so a change to the model that
// moves any of these five colours even slightly fails here.
TEST(PrinterModelTest, PaperAndSolidsHaveTheirDocumentedColours) {
  const PrinterModel m = NominalPrinter();
  struct Case {
    double cmyk[4];
    double lab[3];
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, {94.5, 0.5, -3.0}}, {{1, 0, 0, 0}, {55, -37, -50}},  {{0, 1, 0, 0}, {48, 74, -4}},
      {{0, 0, 1, 0}, {89, -5, 93}},      {{0, 0, 0, 1}, {22, 0.2, -0.6}},
  };
  for (const auto& c : cases) {
    double lab[3];
    CoverageToLab(m, c.cmyk, lab);
    EXPECT_LT(DeltaE76(lab, c.lab), 1e-6) << lab[0] << " " << lab[1] << " " << lab[2];
  }
}

TEST(PrinterModelTest, ThreeInkOverprintIsTheDeepestNeutralBlack) {
  // The full black row of the tables (three inks, no black) prints L* 12,
  // neutral on the paper: its XYZ in the paper's proportions within a
  // paper-relative chroma of 0.5, and darker than the black toner alone.
  const PrinterModel m = NominalPrinter();
  const double none[4] = {0, 0, 0, 0}, full[4] = {1, 1, 1, 0}, k[4] = {0, 0, 0, 1};
  double paper[3], black[3], kLab[3];
  CoverageToXYZ(m, none, paper);
  CoverageToXYZ(m, full, black);
  CoverageToLab(m, k, kLab);
  double rel[3], lab[3];
  // Rescales the black so that the paper itself would land on the D50 white. A black whose XYZ is
  // a fixed fraction of the paper's then has a* and b* of 0, which makes the hypot below the
  // paper-relative chroma.
  for (int c = 0; c < 3; ++c) rel[c] = black[c] / paper[c] * kD50[c];
  XYZToLabD50(rel, lab);
  EXPECT_LT(std::hypot(lab[1], lab[2]), 0.5);
  // Overwrites lab with the absolute value: the chroma check above needs the rescaled XYZ, while
  // the L* checks below need the unscaled one.
  XYZToLabD50(black, lab);
  EXPECT_NEAR(lab[0], 12.0, 0.3);
  EXPECT_LT(lab[0], kLab[0] - 5.0);
}

TEST(PrinterModelTest, LabAgreesWithLittleCms) {
  // The last sample has Y = 0.002, below the 0.008856 at which the L* formula changes from a cube
  // root to a straight line, so both branches are compared.
  const double samples[][3] = {{0.5, 0.4, 0.3}, {0.05, 0.06, 0.02}, {0.9, 0.95, 0.7}, {0.001, 0.002, 0.001}};
  for (const auto& s : samples) {
    const cmsCIEXYZ xyz = {s[0], s[1], s[2]};
    cmsCIELab expected;
    const cmsCIEXYZ white = {kD50[0], kD50[1], kD50[2]};
    cmsXYZ2Lab(&white, &expected, &xyz);
    double lab[3];
    XYZToLabD50(s, lab);
    EXPECT_NEAR(lab[0], expected.L, 1e-3);
    EXPECT_NEAR(lab[1], expected.a, 1e-3);
    EXPECT_NEAR(lab[2], expected.b, 1e-3);
    // The round trip tests the two conversions against each other, hence the much tighter
    // tolerance than against the library.
    double back[3];
    LabD50ToXYZ(lab, back);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], s[i], 1e-9);
  }
}

TEST(PrinterModelTest, OverprintsDarkenAndBlackIsDarkest) {
  const PrinterModel m = NominalPrinter();
  double red[3], cmy[3], cmyk[3], k[3];
  const double r[4] = {0, 1, 1, 0}, c3[4] = {1, 1, 1, 0}, c4[4] = {1, 1, 1, 1}, kk[4] = {0, 0, 0, 1};
  CoverageToLab(m, r, red);
  CoverageToLab(m, c3, cmy);
  CoverageToLab(m, c4, cmyk);
  CoverageToLab(m, kk, k);
  EXPECT_GT(red[1], 40.0);  // a red overprint
  EXPECT_LT(cmy[0], red[0]);
  EXPECT_LT(cmyk[0], cmy[0]);
  EXPECT_LT(cmyk[0], k[0]);
  EXPECT_GT(cmyk[0], 0.0);  // the surface reflection keeps it above 0
}

TEST(PrinterModelTest, DotGainSpreadsMidTones) {
  const PrinterModel m = NominalPrinter();
  const double gains[4] = {0.10, 0.11, 0.09, 0.12};
  for (int ink = 0; ink < 4; ++ink) {
    EXPECT_DOUBLE_EQ(EffectiveCoverage(m, ink, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(EffectiveCoverage(m, ink, 1.0), 1.0);
    EXPECT_NEAR(EffectiveCoverage(m, ink, 0.5), 0.5 + gains[ink], 1e-12);
    EXPECT_NEAR(EffectiveCoverage(m, ink, 0.25), 0.25 + 4 * gains[ink] * 0.25 * 0.75, 1e-12);
  }
}

TEST(PrinterModelTest, SensorDensityFollowsCoverageAndTonerStrength) {
  PrinterModel m = NominalPrinter();
  const double solids[4] = {1.45, 1.40, 1.15, 1.55};
  for (int ink = 0; ink < 4; ++ink) {
    EXPECT_NEAR(SensorDensity(m, ink, 0.0), 0.08, 1e-12);
    EXPECT_NEAR(SensorDensity(m, ink, 1.0), solids[ink], 1e-12);
    double last = 0.0;
    // Steps of 5 end exactly on 255, so the solid is included. The 1e-12 slack lets rounding pass
    // but not a real drop in density.
    for (int level = 0; level <= 255; level += 5) {
      const double d = SensorDensity(m, ink, level / 255.0);
      EXPECT_GT(d, last - 1e-12);
      last = d;
    }
  }
  const double nominal = SensorDensity(m, kCyan, 0.6);
  double lab[3];
  const double cyan[4] = {1, 0, 0, 0};
  // The nominal solid has to be converted before the strength changes, as it is the reference for
  // the lightness check at the end.
  CoverageToLab(m, cyan, lab);
  m.strength[kCyan] = 0.8;
  EXPECT_LT(SensorDensity(m, kCyan, 0.6), nominal);
  // Strength scales only the density above the bare paper's 0.08: 0.08 + 0.8 * 1.37 = 1.176.
  EXPECT_NEAR(SensorDensity(m, kCyan, 1.0), 0.08 + 0.8 * (1.45 - 0.08), 1e-12);
  double weak[3];
  CoverageToLab(m, cyan, weak);
  EXPECT_GT(weak[0], lab[0]);  // weaker toner prints lighter
}

TEST(PrinterModelTest, PatchDensitiesSitAtTheMeasuredNodes) {
  PrinterModel m = NominalPrinter();
  // A strength other than nominal shows that PatchDensities uses the model it is given and not the
  // nominal printer.
  m.strength[kMagenta] = 1.1;
  const int levels[7] = {0, 38, 77, 128, 178, 217, 255};  // density nodes 0, 3, 5, 7, 9, 12, 15
  double d[4][7];
  PatchDensities(m, d);
  for (int ink = 0; ink < 4; ++ink)
    for (int i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(d[ink][i], SensorDensity(m, ink, levels[i] / 255.0));
  EXPECT_NEAR(d[kMagenta][6], 0.08 + 1.1 * (1.40 - 0.08), 1e-12);
}

// Grey is the smallest of C, M and Y. Above the start of 0.25 it yields black along a power curve,
// and 0.8 of that black is taken off each colour.
TEST(SeparationTest, BlackReplacesGreyWithinTheInkLimit) {
  const Separation sep = {0.25, 0.9, 1.4, 0.8, 2.5};
  struct Case {
    double cmy[3];
    double cmyk[4];
  };
  const double kFull = 0.9;
  // (0.25 / 0.75)^1.4 is about 0.215, so black is about 0.193 and C falls from 0.5 to about 0.345.
  // No row reaches the limit of 2.5; even the full one totals 3 * 0.28 + 0.9 = 1.74.
  const double kHalf = 0.9 * std::pow((0.5 - 0.25) / 0.75, 1.4);
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0, 0}},
      {{0.2, 0.1, 0.0}, {0.2, 0.1, 0.0, 0}},  // no grey, no black
      {{0.25, 0.25, 0.25}, {0.25, 0.25, 0.25, 0}},
      {{0.5, 0.6, 0.7}, {0.5 - 0.8 * kHalf, 0.6 - 0.8 * kHalf, 0.7 - 0.8 * kHalf, kHalf}},
      {{1, 1, 1}, {1 - 0.8 * kFull, 1 - 0.8 * kFull, 1 - 0.8 * kFull, kFull}},
  };
  for (const auto& c : cases) {
    double out[4];
    Separate(sep, c.cmy, out);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], c.cmyk[i], 1e-12) << i;
  }
  // Without black the ink limit scales C, M and Y down to it.
  const Separation cmyOnly = {1.0, 0.0, 1.0, 0.0, 2.4};
  const double full[3] = {1, 1, 1};
  double out[4];
  Separate(cmyOnly, full, out);
  // Three full inks total 3.0, so each is scaled by 2.4 / 3.0 = 0.8.
  EXPECT_NEAR(out[0], 0.8, 1e-12);
  EXPECT_NEAR(out[0] + out[1] + out[2] + out[3], 2.4, 1e-12);
  EXPECT_EQ(out[3], 0.0);
}

}  // namespace
