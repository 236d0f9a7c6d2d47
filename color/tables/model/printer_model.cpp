// Forward model of the synthetic printer: coverage -> XYZ, Lab, density.
#include "printer_model/printer_model.h"

#include <algorithm>
#include <cmath>

namespace printer_model {

namespace {

// Predicts the colour a four-ink halftone prints and builds the ink amounts to print. MakePrinter
// turns Lab colours of paper and solids into transmittances, Prepare multiplies those into sixteen
// overprint primaries, one per combination of inks, and CoverageToXYZ averages the primaries by
// the area each covers. SensorDensity applies the same dot gain and averaging to one ink in
// density terms. Separate works on the input side, turning three-ink coverages into the CMYK that
// the forward functions take. Ink indices are also mask bits, with black at 3.
constexpr double kSurface = 0.008;
constexpr double kPaperLab[3] = {94.5, 0.5, -3.0};
constexpr double kSolidLab[4][3] = {
    {55.0, -37.0, -50.0}, {48.0, 74.0, -4.0}, {89.0, -5.0, 93.0}, {22.0, 0.2, -0.6}};
constexpr double kDotGain[4] = {0.10, 0.11, 0.09, 0.12};
// Averaging happens on reflectances raised to 1/n. A value of 1 would be plain area averaging;
// larger values darken the midtones and leave paper and solids unchanged.
constexpr double kYuleNielsen = 1.7;
// Transmittance of the three-ink overprint: L* 12 on the nominal paper.
constexpr double kOverprint = 0.00667;
constexpr double kSensorPaper = 0.08;
constexpr double kSensorSolid[4] = {1.45, 1.40, 1.15, 1.55};

constexpr double kEpsilon = 216.0 / 24389.0;
constexpr double kKappa = 24389.0 / 27.0;

// The two branches meet at t = 216/24389, where f is 24/116 and L* is 8, so the curve has no step
// there.
double LabF(double t) {
  return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0;
}

double LabFInverse(double f) {
  const double f3 = f * f * f;
  return f3 > kEpsilon ? f3 : (116.0 * f - 16.0) / kKappa;
}

// Channel reflectances (relative to D50) of a Lab colour.
void LabToReflectance(const double lab[3], double r[3]) {
  double xyz[3];
  LabD50ToXYZ(lab, xyz);
  for (int i = 0; i < 3; ++i) r[i] = xyz[i] / kD50[i];
}

}  // namespace

PrinterModel MakePrinter(const double paperLab[3], const double solidLab[4][3]) {
  PrinterModel m{};
  m.surface = kSurface;
  double paper[3];
  LabToReflectance(paperLab, paper);
  // Takes the surface reflection off, leaving the light that passed through the sheet. Prepare
  // adds it back after multiplying by the inks, so bare paper returns to its given colour.
  for (int c = 0; c < 3; ++c) m.paper[c] = (paper[c] - kSurface) / (1.0 - kSurface);
  for (int ink = 0; ink < 4; ++ink) {
    double solid[3];
    LabToReflectance(solidLab[ink], solid);
    for (int c = 0; c < 3; ++c) {
      // The floor keeps the base of the later pow positive even for a solid darker than the
      // surface reflection; the ceiling stops an ink from lightening the paper.
      m.transmit[ink][c] = std::clamp((solid[c] - kSurface) / ((1.0 - kSurface) * m.paper[c]), 1e-4, 1.0);
    }
    m.dotGain[ink] = kDotGain[ink];
    m.strength[ink] = 1.0;
    m.sensorSolid[ink] = kSensorSolid[ink];
  }
  m.overprint = kOverprint;
  m.yuleNielsen = kYuleNielsen;
  m.sensorPaper = kSensorPaper;
  return m;
}

PrinterModel NominalPrinter() {
  return MakePrinter(kPaperLab, kSolidLab);
}

// Dot gain is the rise at half coverage: with 0.10, a coverage of 0.5 becomes 0.6. Coverages 0 and
// 1 stay put, and the outer clamp matters once the gain passes 0.25 either way, where the parabola
// leaves the range.
double EffectiveCoverage(const PrinterModel& model, int ink, double coverage) {
  const double a = std::clamp(coverage, 0.0, 1.0);
  return std::clamp(a + 4.0 * model.dotGain[ink] * a * (1.0 - a), 0.0, 1.0);
}

// The primaries are fixed at the strengths given here, so a changed model has to be prepared
// again.
PreparedPrinter Prepare(const PrinterModel& model) {
  PreparedPrinter p;
  p.model = model;
  // Per ink and channel, the factor its solid applies at the model's strength.
  double t[4][3];
  for (int ink = 0; ink < 4; ++ink) {
    // Strength acts as toner thickness: 2 squares the transmittance, which doubles its density.
    for (int c = 0; c < 3; ++c) t[ink][c] = std::pow(model.transmit[ink][c], model.strength[ink]);
  }
  const double overprintStrength = (model.strength[0] + model.strength[1] + model.strength[2]) / 3.0;
  const double overprint = std::pow(model.overprint, overprintStrength);
  for (int mask = 0; mask < 16; ++mask) {
    double body[3] = {model.paper[0], model.paper[1], model.paper[2]};
    const bool threeInks = (mask & 7) == 7;
    // With C, M and Y all present, the measured-style overprint factor replaces their product, so
    // only black is still multiplied in. Mask 7 gets the overprint alone, mask 15 the overprint
    // times black.
    for (int ink = threeInks ? 3 : 0; ink < 4; ++ink) {
      if (mask & (1 << ink)) {
        for (int c = 0; c < 3; ++c) body[c] *= t[ink][c];
      }
    }
    if (threeInks) {
      for (double& b : body) b *= overprint;
    }
    for (int c = 0; c < 3; ++c) {
      const double r = model.surface + (1.0 - model.surface) * body[c];
      p.primary[mask][c] = std::pow(r, 1.0 / model.yuleNielsen);
    }
  }
  return p;
}

void CoverageToXYZ(const PreparedPrinter& printer, const double cmyk[4], double xyz[3]) {
  double a[4];
  for (int ink = 0; ink < 4; ++ink) a[ink] = EffectiveCoverage(printer.model, ink, cmyk[ink]);
  double sum[3] = {0.0, 0.0, 0.0};
  for (int mask = 0; mask < 16; ++mask) {
    double w = 1.0;
    // Treats the inks' dots as overlapping at random, so the sixteen weights sum to 1. Effective
    // cyan of 0.6 alone gives 0.4 to mask 0 and 0.6 to mask 1.
    for (int ink = 0; ink < 4; ++ink) w *= (mask & (1 << ink)) ? a[ink] : 1.0 - a[ink];
    for (int c = 0; c < 3; ++c) sum[c] += w * printer.primary[mask][c];
  }
  for (int c = 0; c < 3; ++c) xyz[c] = std::pow(sum[c], printer.model.yuleNielsen) * kD50[c];
}

void CoverageToLab(const PreparedPrinter& printer, const double cmyk[4], double lab[3]) {
  double xyz[3];
  CoverageToXYZ(printer, cmyk, xyz);
  XYZToLabD50(xyz, lab);
}

// Rebuilds all sixteen primaries on each call; loops over many colours should prepare once and use
// the other overload.
void CoverageToXYZ(const PrinterModel& model, const double cmyk[4], double xyz[3]) {
  CoverageToXYZ(Prepare(model), cmyk, xyz);
}

void CoverageToLab(const PrinterModel& model, const double cmyk[4], double lab[3]) {
  double xyz[3];
  CoverageToXYZ(model, cmyk, xyz);
  XYZToLabD50(xyz, lab);
}

void XYZToLabD50(const double xyz[3], double lab[3]) {
  const double fx = LabF(xyz[0] / kD50[0]);
  const double fy = LabF(xyz[1] / kD50[1]);
  const double fz = LabF(xyz[2] / kD50[2]);
  lab[0] = 116.0 * fy - 16.0;
  lab[1] = 500.0 * (fx - fy);
  lab[2] = 200.0 * (fy - fz);
}

void LabD50ToXYZ(const double lab[3], double xyz[3]) {
  const double fy = (lab[0] + 16.0) / 116.0;
  const double fx = fy + lab[1] / 500.0;
  const double fz = fy - lab[2] / 200.0;
  xyz[0] = LabFInverse(fx) * kD50[0];
  xyz[1] = LabFInverse(fy) * kD50[1];
  xyz[2] = LabFInverse(fz) * kD50[2];
}

double DeltaE76(const double lab1[3], const double lab2[3]) {
  const double dl = lab1[0] - lab2[0];
  const double da = lab1[1] - lab2[1];
  const double db = lab1[2] - lab2[2];
  return std::sqrt(dl * dl + da * da + db * db);
}

double SensorDensity(const PrinterModel& model, int ink, double coverage) {
  const double a = EffectiveCoverage(model, ink, coverage);
  // Strength scales only the density above paper. Cyan at strength 0.85 gives 0.08 + 1.37 * 0.85 =
  // 1.2445.
  const double solid = model.sensorPaper + (model.sensorSolid[ink] - model.sensorPaper) * model.strength[ink];
  const double invN = 1.0 / model.yuleNielsen;
  const double rPaper = std::pow(10.0, -model.sensorPaper * invN);
  const double rSolid = std::pow(10.0, -solid * invN);
  const double r = std::pow((1.0 - a) * rPaper + a * rSolid, model.yuleNielsen);
  return -std::log10(r);
}

void PatchDensities(const PrinterModel& model, double out[4][7]) {
  for (int ink = 0; ink < 4; ++ink)
    for (int i = 0; i < 7; ++i) out[ink][i] = SensorDensity(model, ink, kPatchLevels[i] / 255.0);
}

double BlackGeneration(const Separation& sep, double grey) {
  // Leaving here also avoids a division by zero when blackStart is 1, as Separate passes a grey of
  // at most 1.
  if (grey <= sep.blackStart || sep.blackMax <= 0.0) return 0.0;
  const double t = (grey - sep.blackStart) / (1.0 - sep.blackStart);
  return sep.blackMax * std::pow(std::min(t, 1.0), sep.blackPower);
}

void Separate(const Separation& sep, const double cmy[3], double cmyk[4]) {
  double v[3];
  for (int i = 0; i < 3; ++i) v[i] = std::clamp(cmy[i], 0.0, 1.0);
  const double grey = std::min({v[0], v[1], v[2]});
  const double k = BlackGeneration(sep, grey);
  // The black never exceeds the grey it replaces, so C, M, Y stay >= 0.
  double sum = 0.0;
  for (int i = 0; i < 3; ++i) {
    v[i] = std::max(0.0, v[i] - sep.ucr * k);
    sum += v[i];
  }
  // Only C, M and Y give way to the limit, by one common factor that keeps their ratios. With sum
  // 2.4, k 0.5 and limit 2.5, f is 2.0 / 2.4 and the total lands on 2.5. If k alone reaches the
  // limit, they drop to 0.
  if (sum + k > sep.inkLimit && sum > 0.0) {
    const double f = std::max(0.0, sep.inkLimit - k) / sum;
    for (double& x : v) x *= f;
  }
  cmyk[0] = v[0];
  cmyk[1] = v[1];
  cmyk[2] = v[2];
  cmyk[3] = k;
}

}  // namespace printer_model
