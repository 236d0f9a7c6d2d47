// Two-bit level tables that step evenly in printed density.
#include <algorithm>
#include <cmath>

#include "printer_model/printer_model.h"
#include "screen_design.h"

namespace halftone_gen {

namespace {

// Mean coverage (0..1) at which the nominal printer's sensor reads density
// d of the ink; the density rises with coverage.
double CoverageForDensity(const printer_model::PrinterModel& model, int ink, double d) {
  double lo = 0.0, hi = 1.0;
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2;
    (printer_model::SensorDensity(model, ink, mid) < d ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

// Coverage wanted at input v: density steps evenly from paper to solid.
std::vector<double> CoverageRamp(int ink) {
  const printer_model::PrinterModel model = printer_model::NominalPrinter();
  const double paper = printer_model::SensorDensity(model, ink, 0.0);
  const double solid = printer_model::SensorDensity(model, ink, 1.0);
  std::vector<double> ramp(256);
  for (int v = 1; v < 255; ++v) ramp[v] = CoverageForDensity(model, ink, paper + (solid - paper) * v / 255.0);
  ramp[0] = 0.0;
  ramp[255] = 1.0;
  return ramp;
}

}  // namespace

std::vector<uint8_t> LevelTable(const std::vector<uint8_t>& cells, int levels, int ink) {
  std::vector<double> groupSize(levels, 0.0);
  for (uint8_t c : cells) groupSize[c] += 1;
  const std::vector<double> ramp = CoverageRamp(ink);
  std::vector<uint8_t> table(256 * static_cast<size_t>(levels));
  for (int v = 0; v < 256; ++v) {
    // Quarter-pixel steps still to print: groups fill to level 3 in index
    // order, the group where they run out takes the nearest level.
    double remaining = ramp[v] * 3.0 * static_cast<double>(cells.size());
    for (int c = 0; c < levels; ++c) {
      const double full = 3.0 * groupSize[c];
      uint8_t level = 0;
      if (groupSize[c] > 0 && remaining >= full - 1e-9) {
        level = 3;
        remaining -= full;
      } else if (groupSize[c] > 0) {
        level = static_cast<uint8_t>(std::lround(remaining / groupSize[c]));
        remaining = 0;
      }
      table[static_cast<size_t>(v) * levels + c] = level;
    }
  }
  return table;
}

}  // namespace halftone_gen
