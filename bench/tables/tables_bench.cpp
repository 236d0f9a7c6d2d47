// Printer model evaluation (what simulated prints and the generator spend
// their time on) and the table getters (called for every transform build).
#include <benchmark/benchmark.h>

#include "color_tables/cmdt.h"
#include "printer_model/printer_model.h"

namespace {

// Times the model's coverage-to-Lab conversion from the plain and from the prepared printer, and a
// full open, look-up and release of the table manager. The inputs shift on each pass, so the work
// isn't repeated on one constant value.
void BM_CoverageToLab(benchmark::State& state) {
  const printer_model::PrinterModel m = printer_model::NominalPrinter();
  double cmyk[4] = {0.3, 0.5, 0.7, 0.1};
  double lab[3];
  for (auto _ : state) {
    printer_model::CoverageToLab(m, cmyk, lab);
    benchmark::DoNotOptimize(lab);
    // Cyan climbs by 0.01 until it reaches 0.9, then restarts at 0.
    cmyk[0] = cmyk[0] < 0.9 ? cmyk[0] + 0.01 : 0.0;
  }
}
BENCHMARK(BM_CoverageToLab);

void BM_CoverageToLabPrepared(benchmark::State& state) {
  // Preparation stays outside the loop, so only the conversion is timed.
  const printer_model::PreparedPrinter p = printer_model::Prepare(printer_model::NominalPrinter());
  double cmyk[4] = {0.3, 0.5, 0.7, 0.1};
  double lab[3];
  for (auto _ : state) {
    printer_model::CoverageToLab(p, cmyk, lab);
    benchmark::DoNotOptimize(lab);
    cmyk[0] = cmyk[0] < 0.9 ? cmyk[0] + 0.01 : 0.0;
  }
}
BENCHMARK(BM_CoverageToLabPrepared);

void BM_GetinstLutDelinst(benchmark::State& state) {
  int res = 0;
  for (auto _ : state) {
    CMS_TableManager* inst = getinst();
    benchmark::DoNotOptimize(stGetCCMLUT(inst, 0, res, 1, 1, 4, 2));
    delinst(inst);
    // The mask cycles the resolution index through 0, 1, 2, 3.
    res = (res + 1) & 3;
  }
}
BENCHMARK(BM_GetinstLutDelinst);

}  // namespace
