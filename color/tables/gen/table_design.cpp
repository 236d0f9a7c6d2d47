// Printer variants, separations, grid axes and gamut sample positions.
#include "table_design.h"

#include <algorithm>
#include <cmath>

#include "device_inverse.h"

namespace cmdt_design {

using printer_model::NominalPrinter;
using printer_model::PrinterModel;
using printer_model::Separation;

const float kAxisL[24] = {0.0f,       4.347826f,  8.695652f,  13.043478f, 17.391304f, 21.739130f,
                          26.086956f, 30.434782f, 34.782608f, 39.130434f, 43.478260f, 47.826086f,
                          52.173912f, 56.521740f, 60.869564f, 65.217392f, 69.565216f, 73.913040f,
                          78.260872f, 82.608696f, 86.956520f, 91.304344f, 95.652176f, 100.0f};

// Denser near the grey axis, with a node on it.
const float kAxisAB[24] = {-128.0f, -112.0f, -96.0f, -80.0f, -66.0f, -54.0f, -43.0f, -33.0f,
                           -24.0f,  -16.0f,  -9.0f,  -4.0f,  0.0f,   4.0f,   9.0f,   16.0f,
                           24.0f,   33.0f,   43.0f,  54.0f,  66.0f,  80.0f,  96.0f,  112.0f};

namespace {

// Relative luminance of a CIE lightness.
double LightnessToY(double l) {
  const double lab[3] = {l, 0.0, 0.0};
  double xyz[3];
  printer_model::LabD50ToXYZ(lab, xyz);
  return xyz[1];
}

PrinterModel WithDotGain(PrinterModel m, double extra) {
  for (double& g : m.dotGain) g += extra;
  return m;
}

PrinterModel HeavyMedia() {
  const double paper[3] = {95.5, 0.0, -1.5};
  const double solids[4][3] = {
      {53.0, -35.0, -48.0}, {47.0, 72.0, -3.0}, {88.0, -4.0, 90.0}, {20.0, 0.1, -0.3}};
  PrinterModel m = printer_model::MakePrinter(paper, solids);
  return WithDotGain(m, 0.03);
}

}  // namespace

LutDesign LutVariant(int set, int table) {
  const bool strongBlack = (table & 1) != 0;
  LutDesign d;
  switch (table / 2) {
    case 1:
      d.model = WithDotGain(NominalPrinter(), 0.04);
      break;
    case 2:
      d.model = HeavyMedia();
      break;
    default:
      d.model = NominalPrinter();
      break;
  }
  const double limit = table / 2 == 2 ? 0.3 : 0.0;  // heavy media takes less toner
  if (set == 0) {
    d.sep = {1.0, 0.0, 1.0, 0.0, (strongBlack ? 2.8 : 2.6) - limit};
  } else if (strongBlack) {
    d.sep = {0.10, 1.0, 1.1, 0.95, 2.5 - limit};
  } else {
    d.sep = {0.25, 1.0, 1.4, 0.95, 2.5 - limit};
  }
  return d;
}

void NeutralLab(const printer_model::PreparedPrinter& printer, double y, double lab[3]) {
  const double none[4] = {0.0, 0.0, 0.0, 0.0};
  double paper[3];
  printer_model::CoverageToXYZ(printer, none, paper);
  const double xyz[3] = {paper[0] * y, paper[1] * y, paper[2] * y};
  printer_model::XYZToLabD50(xyz, lab);
}

void GreyColorants(const LutDesign& design, double out[6][4]) {
  const printer_model::PreparedPrinter printer = printer_model::Prepare(design.model);
  const DeviceForward forward{design.sep, printer};
  double paper[3], black[3];
  const double none[4] = {0.0, 0.0, 0.0, 0.0};
  printer_model::CoverageToLab(printer, none, paper);
  printer_model::CoverageToLab(printer, kFullBlack, black);
  std::copy(none, none + 4, out[0]);
  std::copy(kFullBlack, kFullBlack + 4, out[5]);
  // Solved from the lightest grey down from several starts, keeping the
  // nearest: the separation's kinks can stall a single start.
  double u[3] = {0.0, 0.0, 0.0};
  for (int i = 1; i < 5; ++i) {
    const double l = paper[0] + (black[0] - paper[0]) * i / 5.0;
    double target[3];
    NeutralLab(printer, LightnessToY(l) / LightnessToY(paper[0]), target);
    double best[3] = {u[0], u[1], u[2]};
    double bestCost = 1e300;
    for (int start = 0; start <= 20; ++start) {
      // Equal device greys, then the grey before darkened in proportion.
      double v[3] = {u[0], u[1], u[2]};
      if (start > 0 && start <= 10) v[0] = v[1] = v[2] = start / 10.0;
      if (start > 10) {
        for (double& x : v) x = std::min(1.0, x * (1.0 + (start - 10) / 10.0));
      }
      InvertDevice(forward, target, v);
      double lab[3];
      forward.Lab(v, lab);
      const double cost = LabCost(lab, target);
      if (cost < bestCost) {
        bestCost = cost;
        std::copy(v, v + 3, best);
      }
    }
    std::copy(best, best + 3, u);
    printer_model::Separate(design.sep, u, out[i]);
  }
}

void BorderDeviceSamples(BorderSample out[150]) {
  // Rings run as the edges of an RGB cube's surface would (light rings from
  // white to the cusps, dark rings to black); coverage = 1 - that value.
  int n = 0;
  auto put = [&](double r, double g, double b) {
    // A dark sample is its cusp-ring colour at the weight of its largest
    // channel, the rest full black.
    const double w = std::max({r, g, b});
    out[n].device[0] = 1.0 - r / w;
    out[n].device[1] = 1.0 - g / w;
    out[n].device[2] = 1.0 - b / w;
    out[n].weight = w;
    ++n;
  };
  for (int k = 4; k >= 0; --k) {
    const double m = k / 5.0;
    for (int j = k; j <= 4; ++j) put(1, j / 5.0, m);
    for (int j = 5; j >= k + 1; --j) put(j / 5.0, 1, m);
    for (int j = k; j <= 4; ++j) put(m, 1, j / 5.0);
    for (int j = 5; j >= k + 1; --j) put(m, j / 5.0, 1);
    for (int j = k; j <= 4; ++j) put(j / 5.0, m, 1);
    for (int j = 5; j >= k + 1; --j) put(1, m, j / 5.0);
  }
  // Dark rings far enough from black that they circle the grey axis there.
  const double s[5] = {0.0, 0.3, 0.45, 0.6, 0.8};
  for (int ring = 4; ring >= 1; --ring) {
    const double c = s[ring];
    for (int j = 0; j < ring; ++j) put(c, s[j], 0);
    for (int j = ring; j >= 1; --j) put(s[j], c, 0);
    for (int j = 0; j < ring; ++j) put(0, c, s[j]);
    for (int j = ring; j >= 1; --j) put(0, s[j], c);
    for (int j = 0; j < ring; ++j) put(s[j], 0, c);
    for (int j = ring; j >= 1; --j) put(c, 0, s[j]);
  }
}

void BorderSampleXYZ(const LutDesign& design, double out[150][3]) {
  const printer_model::PreparedPrinter printer = printer_model::Prepare(design.model);
  double black[3];
  printer_model::CoverageToXYZ(printer, kFullBlack, black);
  BorderSample samples[150];
  BorderDeviceSamples(samples);
  const double n = design.model.yuleNielsen;
  for (int i = 0; i < 150; ++i) {
    double cmyk[4];
    printer_model::Separate(design.sep, samples[i].device, cmyk);
    double xyz[3];
    printer_model::CoverageToXYZ(printer, cmyk, xyz);
    // A halftone of the cusp colour over the full black, mixed as the model
    // mixes its primaries.
    const double w = samples[i].weight;
    for (int c = 0; c < 3; ++c) {
      const double r = w * std::pow(xyz[c], 1.0 / n) + (1.0 - w) * std::pow(black[c], 1.0 / n);
      out[i][c] = std::pow(r, n);
    }
  }
}

PrinterModel DensityVariant(int table) {
  switch (table) {
    case 0:
      return WithDotGain(NominalPrinter(), 0.06);
    case 1:
      return WithDotGain(NominalPrinter(), 0.04);
    case 2:
      return HeavyMedia();
    default:
      return NominalPrinter();
  }
}

PrinterModel DensityDataSet(const PrinterModel& base, int set) {
  PrinterModel m = base;
  for (int ink = 0; ink < 4; ++ink) {
    m.dotGain[ink] += 0.002 * set;
    m.strength[ink] *= 1.0 - 0.006 * set;
  }
  return m;
}

}  // namespace cmdt_design
