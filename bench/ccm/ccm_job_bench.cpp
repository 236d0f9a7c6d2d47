// The CCM transforms of a job start: the twelve transform requests of a
// job with two colour sets and black CMYK graphics (both parameter sets,
// both media table types, the black-finish look-up flag), each with a cache
// file of its own, built cold (no cache files) and served from the cache.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "ccm/ccm_tables.h"
#include "color_module/color_module.h"
#include "platform_testing/root.h"

namespace {

// The colour table library in a simulated machine, and a cache folder.
class Machine {
 public:
  Machine() {
    const std::filesystem::path built =
        std::filesystem::path(plat_testing::BinaryDir()) / "bin" / "VRDXCMDT.DLL";
    const std::filesystem::path target = root_.Host(u"C:\\drv\\VRDXCMDT.DLL");
    std::filesystem::create_directories(target.parent_path());
    std::error_code ec;
    std::filesystem::copy_file(built, target, std::filesystem::copy_options::overwrite_existing, ec);
    ok = !ec;
    CcmSetTableLibraryPath("C:\\drv\\VRDXCMDT.DLL");
  }
  ~Machine() { CcmSetTableLibraryPath(""); }
  void ClearCache() {
    std::filesystem::remove_all(root_.Host(u"C:\\cache"));
    std::filesystem::create_directories(root_.Host(u"C:\\cache"));
  }
  bool ok = false;

 private:
  plat_testing::ScopedPlatformRoot root_;
};

constexpr int kTransforms = 12;

// Per transform index: parameter set, look-up flag, media table type.
struct Index {
  int32_t paramSet, lutFlag, tableType;
  const char* file;
};
constexpr Index kIndices[kTransforms] = {
    {0, 0, 0, "C:\\cache\\VRDXCMS0.BIN"}, {0, 0, 0, "C:\\cache\\VRDXCMS6.BIN"},
    {1, 1, 0, "C:\\cache\\VRDXCMS1.BIN"}, {1, 0, 0, "C:\\cache\\VRDXCMS7.BIN"},
    {1, 0, 0, "C:\\cache\\VRDXCMS2.BIN"}, {1, 0, 0, "C:\\cache\\VRDXCMS8.BIN"},
    {0, 0, 1, "C:\\cache\\VRDXCMS3.BIN"}, {0, 0, 1, "C:\\cache\\VRDXCMS9.BIN"},
    {1, 1, 1, "C:\\cache\\VRDXCMS4.BIN"}, {1, 0, 1, "C:\\cache\\VRDXCMSA.BIN"},
    {1, 0, 1, "C:\\cache\\VRDXCMS5.BIN"}, {1, 0, 1, "C:\\cache\\VRDXCMSB.BIN"},
};

CCMTransformParams Request(const Index& index) {
  CCMTransformParams p;
  std::memset(&p, 0, sizeof p);
  p.ccmEnabled = 1;
  p.xResolution = p.yResolution = 600;
  p.lutKind = 1;
  p.inkMode = 3;
  p.paramSet = index.paramSet;
  p.lutFlag = index.lutFlag;
  p.tableType = index.tableType;
  return p;
}

// All twelve; false when one failed.
bool JobStart() {
  bool ok = true;
  for (const Index& index : kIndices) {
    const CCMTransformParams p = Request(index);
    HGLOBAL h = CreateCCMTransformCached(&p, nullptr, 3, 1, index.file);
    ok = ok && h != nullptr;
    GlobalFree(h);
  }
  return ok;
}

void JobStartCold(benchmark::State& state) {
  Machine machine;
  if (!machine.ok) {
    state.SkipWithError("colour table library not built");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    machine.ClearCache();
    state.ResumeTiming();
    if (!JobStart()) state.SkipWithError("a build failed");
  }
}
BENCHMARK(JobStartCold)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void JobStartFromCache(benchmark::State& state) {
  Machine machine;
  if (!machine.ok) {
    state.SkipWithError("colour table library not built");
    return;
  }
  machine.ClearCache();
  JobStart();
  for (auto _ : state)
    if (!JobStart()) state.SkipWithError("a cache read failed");
}
BENCHMARK(JobStartFromCache)->Unit(benchmark::kMillisecond);

// One build alone, three and four inks.
void BuildCCMTransformCold(benchmark::State& state) {
  Machine machine;
  if (!machine.ok) {
    state.SkipWithError("colour table library not built");
    return;
  }
  CCMTransformParams p = Request(kIndices[0]);
  p.inkMode = int32_t(state.range(0));
  for (auto _ : state) {
    HGLOBAL h = BuildCCMTransform(&p, nullptr, 3, 1);
    if (h == nullptr) state.SkipWithError("build failed");
    GlobalFree(h);
  }
}
BENCHMARK(BuildCCMTransformCold)->ArgName("ink")->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
