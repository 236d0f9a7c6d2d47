// CCM engine speed: one colour through ConvertRGB8, and the RGB grids a
// transform build samples (17 and 33 points per axis).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include "ccm/ccm_engine.h"
#include "ccm_fixture.h"

namespace {

// Measures how fast the CCM engine converts single colours and how long its set-up takes, on
// synthetic tables. The conversion benchmarks build an Engine before the timed loop, stop if
// set-up failed, then call ConvertRGB8 one pixel at a time. Member order matters: the tables exist
// before the scope that points at them, and the engine is deleted while both are still alive.
// BM_Setup keeps one set of tables and times creation, set-up and deletion together.
struct Engine {
  explicit Engine(ccm_test::PrinterGamut kind) : tables(ccm_test::MakeTables(kind)), scoped(&tables) {
    ccm = CMS_CCM::GetInstance();
    // A zero return from Setup counts as success.
    ok = ccm != nullptr && !ccm->Setup(nullptr, 0, 0, 1, 1, 0, 4, 0);
  }
  ~Engine() { delete ccm; }
  ccm_test::SyntheticTables tables;
  ccm_test::ScopedTables scoped;
  CMS_CCM* ccm = nullptr;
  bool ok = false;
};

void BM_ConvertRGB8(benchmark::State& state) {
  Engine e(ccm_test::PrinterGamut::kShrunk);
  if (!e.ok) {
    state.SkipWithError("set-up failed");
    return;
  }
  uint32_t n = 0;
  uint8_t out[4];
  for (auto _ : state) {
    // Walk the cube with a stride that visits every kind of colour.
    const uint8_t rgb[3] = {static_cast<uint8_t>(n * 37), static_cast<uint8_t>(n * 101),
                            static_cast<uint8_t>(n * 173)};
    e.ccm->ConvertRGB8(rgb, out);
    benchmark::DoNotOptimize(out);
    ++n;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConvertRGB8);

void BM_GridSampling(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Engine e(ccm_test::PrinterGamut::kShrunk);
  if (!e.ok) {
    state.SkipWithError("set-up failed");
    return;
  }
  uint8_t out[4];
  for (auto _ : state) {
    for (int r = 0; r < n; ++r)
      for (int g = 0; g < n; ++g)
        for (int b = 0; b < n; ++b) {
          // The last index lands one past the byte range and is clamped, so white is sampled too:
          // 17 points give a step of 16 and 16 * 16 = 256 becomes 255; 33 points give 8, and 32 *
          // 8 = 256 does the same.
          const int step = 256 / (n - 1);
          const uint8_t rgb[3] = {static_cast<uint8_t>(std::min(r * step, 255)),
                                  static_cast<uint8_t>(std::min(g * step, 255)),
                                  static_cast<uint8_t>(std::min(b * step, 255))};
          e.ccm->ConvertRGB8(rgb, out);
          benchmark::DoNotOptimize(out);
        }
  }
  state.SetItemsProcessed(state.iterations() * n * n * n);
}
BENCHMARK(BM_GridSampling)->Arg(17)->Arg(33)->Unit(benchmark::kMillisecond);

void BM_Setup(benchmark::State& state) {
  ccm_test::SyntheticTables tables = ccm_test::MakeTables(ccm_test::PrinterGamut::kShrunk);
  ccm_test::ScopedTables scoped(&tables);
  for (auto _ : state) {
    CMS_CCM* ccm = CMS_CCM::GetInstance();
    benchmark::DoNotOptimize(ccm->Setup(nullptr, 0, 0, 1, 1, 0, 4, 0));
    delete ccm;
  }
}
BENCHMARK(BM_Setup)->Unit(benchmark::kMicrosecond);

}  // namespace
