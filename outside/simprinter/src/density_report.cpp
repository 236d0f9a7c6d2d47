// The printer's sensor-density report from the printer model: seven patch
// densities per toner, lightest first, then a page counter per toner.
#include <cmath>
#include <string>

#include "printer_model/printer_model.h"
#include "simprinter/sim_printer.h"

namespace simprinter {

namespace {

// Two decimals with a dot whatever the process locale says.
std::string Decimal2(double v) {
  long hundredths = std::lround(std::fmax(v, 0.0) * 100.0);
  std::string frac = std::to_string(hundredths % 100);
  if (frac.size() < 2) frac.insert(frac.begin(), '0');
  return std::to_string(hundredths / 100) + "." + frac;
}

}  // namespace

std::string DensityReport(const double strength[4], const uint32_t counters[4]) {
  printer_model::PrinterModel model = printer_model::NominalPrinter();
  for (int ink = 0; ink < 4; ++ink) model.strength[ink] = strength[ink];
  double d[4][7];
  printer_model::PatchDensities(model, d);
  std::string out;
  for (int ink = 0; ink < 4; ++ink)
    for (int patch = 0; patch < 7; ++patch) {
      if (!out.empty()) out += ',';
      out += Decimal2(d[ink][patch]);
    }
  for (int ink = 0; ink < 4; ++ink) out += "," + std::to_string(counters[ink]);
  return out;
}

}  // namespace simprinter
