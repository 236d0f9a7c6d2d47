// Stage kernels in Mpixel/s on an A4-wide band (flat and noisy), beside
// Little CMS's 8-bit RGB to CMYK transform of the same grid; the CCM
// transform build cold and served from its cache file.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "ccm/ccm_tables.h"
#include "color_module/color_module.h"
#include "platform_testing/root.h"

namespace {

constexpr int kBandWidth = 4960;  // A4 at 600 dpi
constexpr int kBandLines = 32;
constexpr int kPixels = kBandWidth * kBandLines;

struct Stage {
  TransformStage stage{};
  std::vector<uint8_t> table;
};

Stage MakeStage(int sampleSize, int inputs, int outputs, int g) {
  Stage s;
  int points = 1;
  for (int i = 0; i < inputs; ++i) points *= g;
  s.table.resize(size_t(points) * 4 * sampleSize);
  std::mt19937 rng(7);
  for (auto& b : s.table) b = uint8_t(rng());
  s.stage.lutBytes = int32_t(s.table.size());
  s.stage.lutData = s.table.data();
  s.stage.sampleSize = sampleSize;
  s.stage.inputChannels = uint32_t(inputs);
  s.stage.outputChannels = uint32_t(outputs);
  s.stage.gridPoints = g;
  transform_block::ComputeCornerOffsets(g, uint32_t(inputs), s.stage.cornerOffsets);
  return s;
}

// Flat: runs of one colour as in text and fills; noisy: every pixel new.
std::vector<uint8_t> Band(bool noisy) {
  std::vector<uint8_t> px(size_t(kPixels) * 4);
  std::mt19937 rng(11);
  uint8_t colour[4] = {200, 120, 40, 0};
  for (int i = 0; i < kPixels; ++i) {
    if (noisy || i % 512 == 0)
      for (int c = 0; c < 3; ++c) colour[c] = uint8_t(rng());
    std::memcpy(&px[size_t(i) * 4], colour, 4);
  }
  return px;
}

void Kernel(benchmark::State& state) {
  const int sampleSize = int(state.range(0)), inputs = int(state.range(1)), outputs = int(state.range(2));
  const bool noisy = state.range(3) != 0;
  Stage s = MakeStage(sampleSize, inputs, outputs, 17);
  const std::vector<uint8_t> band = Band(noisy);
  std::vector<uint8_t> work(band.size());
  std::vector<uint16_t> out16(band.size());
  for (auto _ : state) {
    if (sampleSize == 1) {
      std::memcpy(work.data(), band.data(), band.size());
      EvaluateLoneStage(&s.stage, work.data(), kPixels);
      benchmark::DoNotOptimize(work.data());
    } else {
      EvaluateFirstStage(&s.stage, band.data(), out16.data(), kPixels);
      benchmark::DoNotOptimize(out16.data());
    }
  }
  state.counters["Mpixel/s"] =
      benchmark::Counter(double(kPixels) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(Kernel)
    ->ArgNames({"samples", "in", "out", "noisy"})
    ->ArgsProduct({{1, 2}, {3, 4}, {3, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Little CMS on the same 17-point 3 x 4 grid (8-bit samples) as a device
// link, 8-bit RGB in, 8-bit CMYK out.
void LittleCmsRgbToCmyk(benchmark::State& state) {
  const bool noisy = state.range(0) != 0;
  Stage s = MakeStage(1, 3, 4, 17);
  std::vector<cmsUInt16Number> clut(size_t(17 * 17 * 17) * 4);
  for (size_t p = 0; p < size_t(17 * 17 * 17); ++p)
    for (int c = 0; c < 4; ++c) clut[p * 4 + c] = cmsUInt16Number(s.table[p * 4 + c] * 257);
  cmsContext ctx = cmsCreateContext(nullptr, nullptr);
  cmsHPROFILE link = cmsCreateProfilePlaceholder(ctx);
  cmsSetDeviceClass(link, cmsSigLinkClass);
  cmsSetColorSpace(link, cmsSigRgbData);
  cmsSetPCS(link, cmsSigCmykData);
  cmsPipeline* pipe = cmsPipelineAlloc(ctx, 3, 4);
  cmsPipelineInsertStage(pipe, cmsAT_END, cmsStageAllocCLut16bit(ctx, 17, 3, 4, clut.data()));
  cmsWriteTag(link, cmsSigAToB0Tag, pipe);
  cmsPipelineFree(pipe);
  cmsHTRANSFORM xf =
      cmsCreateTransformTHR(ctx, link, TYPE_RGBA_8, nullptr, TYPE_CMYK_8, INTENT_PERCEPTUAL, 0);
  const std::vector<uint8_t> band = Band(noisy);
  std::vector<uint8_t> out(band.size());
  for (auto _ : state) {
    if (xf) cmsDoTransform(xf, band.data(), out.data(), kPixels);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["Mpixel/s"] =
      benchmark::Counter(double(kPixels) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
  if (xf) cmsDeleteTransform(xf);
  cmsCloseProfile(link);
  cmsDeleteContext(ctx);
  if (!xf) state.SkipWithError("Little CMS refused the device link");
}
BENCHMARK(LittleCmsRgbToCmyk)->ArgName("noisy")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The CCM build needs the colour table library in a simulated machine.
class TableLibrary {
 public:
  TableLibrary() {
    const std::filesystem::path built =
        std::filesystem::path(plat_testing::BinaryDir()) / "bin" / "VRDXCMDT.DLL";
    const std::filesystem::path target = root_.Host(u"C:\\drv\\VRDXCMDT.DLL");
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::create_directories(root_.Host(u"C:\\cache"));
    std::error_code ec;
    std::filesystem::copy_file(built, target, std::filesystem::copy_options::overwrite_existing, ec);
    ok = !ec;
    CcmSetTableLibraryPath("C:\\drv\\VRDXCMDT.DLL");
  }
  ~TableLibrary() { CcmSetTableLibraryPath(""); }
  bool ok = false;

 private:
  plat_testing::ScopedPlatformRoot root_;
};

CCMTransformParams Request(int32_t ink) {
  CCMTransformParams p;
  std::memset(&p, 0, sizeof p);
  p.ccmEnabled = 1;
  p.xResolution = p.yResolution = 600;
  p.lutKind = 1;
  p.inkMode = ink;
  return p;
}

void BuildCCMTransformCold(benchmark::State& state) {
  TableLibrary lib;
  if (!lib.ok) {
    state.SkipWithError("colour table library not built");
    return;
  }
  const CCMTransformParams p = Request(int32_t(state.range(0)));
  for (auto _ : state) {
    HGLOBAL h = BuildCCMTransform(&p, nullptr, 3, 1);
    if (h == nullptr) state.SkipWithError("build failed");
    GlobalFree(h);
  }
}
BENCHMARK(BuildCCMTransformCold)->ArgName("ink")->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

void CCMCacheHit(benchmark::State& state) {
  TableLibrary lib;
  if (!lib.ok) {
    state.SkipWithError("colour table library not built");
    return;
  }
  const CCMTransformParams p = Request(4);
  GlobalFree(CreateCCMTransformCached(&p, nullptr, 3, 1, "C:\\cache\\bench.bin"));
  for (auto _ : state) {
    HGLOBAL h = CreateCCMTransformCached(&p, nullptr, 3, 1, "C:\\cache\\bench.bin");
    if (h == nullptr) state.SkipWithError("cache read failed");
    GlobalFree(h);
  }
}
BENCHMARK(CCMCacheHit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
