// Transform blocks over a whole A4 page at 600 dpi (4960 x 7016 pixels),
// one thread, beside Little CMS on the same grid:
// - the two-stage block BuildCCMTransform builds (17-point stages, RGB to
//   CMYK), and the same transform with the 33-point last stage a printer
//   profile given as an ICC file gets;
// - Little CMS gets a device link holding the same two tables and its
//   fastest setting: packed TYPE_RGB_8 in, TYPE_CMYK_8 out, default
//   optimisation resampled onto the block's last grid (17 or 33 points),
//   with and without its one-pixel cache;
// - noisy pages (every pixel new) and photo pages (the benchmark
//   pages' photo generator); pages are made once, outside the timed loops.
// Then each stage kind alone on a band of one A4 width.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ccm/ccm_tables.h"
#include "color_module/color_module.h"
#include "platform_testing/root.h"

extern "C" int GenPhotoMain(int argc, char** argv);  // bench/pages/gen_photo.c

namespace {

constexpr int kPageWidth = 4960;
constexpr int kPageHeight = 7016;
constexpr size_t kPagePixels = size_t(kPageWidth) * kPageHeight;

// A page in both layouts: four bytes per pixel for the block, packed RGB
// for Little CMS.
struct Page {
  std::vector<uint8_t> rgbx;
  std::vector<uint8_t> rgb;
  std::string error;
};

void FillRgbx(Page& page) {
  page.rgbx.assign(kPagePixels * 4, 0);
  for (size_t i = 0; i < kPagePixels; ++i) std::memcpy(&page.rgbx[i * 4], &page.rgb[i * 3], 3);
}

Page MakeNoisyPage() {
  Page page;
  page.rgb.resize(kPagePixels * 3);
  std::mt19937 rng(11);
  for (auto& b : page.rgb) b = uint8_t(rng() >> 24);
  FillRgbx(page);
  return page;
}

// The photo generator writes a binary PPM; read it back.
Page MakePhotoPage() {
  Page page;
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("cmsc_bench_photo_" + std::to_string(std::random_device{}()) + ".ppm"))
                               .string();
  std::string w = std::to_string(kPageWidth), h = std::to_string(kPageHeight);
  char name[] = "gen_photo";
  char* argv[] = {name, w.data(), h.data(), const_cast<char*>(path.c_str()), nullptr};
  const int generated = GenPhotoMain(4, argv);
  if (generated != 0) {
    page.error = "photo generator failed";
    return page;
  }
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  in >> magic >> width >> height >> maxValue;
  in.get();
  page.rgb.resize(kPagePixels * 3);
  in.read(reinterpret_cast<char*>(page.rgb.data()), std::streamsize(page.rgb.size()));
  const bool ok = magic == "P6" && width == kPageWidth && height == kPageHeight && maxValue == 255 && in;
  in.close();
  std::filesystem::remove(path);
  if (!ok) {
    page.error = "photo page unreadable";
    return page;
  }
  FillRgbx(page);
  return page;
}

const Page& PageOf(int kind) {
  static const Page noisy = MakeNoisyPage();
  if (kind == 0) return noisy;
  static const Page photo = MakePhotoPage();
  return photo;
}

// A block's bytes, relocated in memory of our own.
struct Block {
  std::vector<uint64_t> storage;
  const TransformBlock* block = nullptr;
  std::string error;
};

Block KeepBlock(HGLOBAL handle, const char* what) {
  Block b;
  const auto* source = handle ? static_cast<const TransformBlock*>(GlobalLock(handle)) : nullptr;
  if (source == nullptr) {
    b.error = std::string(what) + " failed";
    return b;
  }
  b.storage.assign((source->totalSize + 7) / 8, 0);
  if (CopyTransformBlock(source, b.storage.data(), uint64_t(b.storage.size()) * 8))
    b.block = reinterpret_cast<const TransformBlock*>(b.storage.data());
  else
    b.error = std::string(what) + ": invalid block";
  GlobalUnlock(handle);
  GlobalFree(handle);
  return b;
}

// The CCM build needs the colour table library in a simulated machine.
class TableLibrary {
 public:
  TableLibrary() {
    const std::filesystem::path built =
        std::filesystem::path(plat_testing::BinaryDir()) / "bin" / "VRDXCMDT.DLL";
    const std::filesystem::path target = root_.Host(u"C:\\drv\\VRDXCMDT.DLL");
    std::filesystem::create_directories(target.parent_path());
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

Block MakeCcmBlock() {
  TableLibrary lib;
  if (!lib.ok) return Block{{}, nullptr, "colour table library not built"};
  CCMTransformParams p;
  std::memset(&p, 0, sizeof p);
  p.ccmEnabled = 1;
  p.xResolution = p.yResolution = 600;
  p.lutKind = 1;
  p.inkMode = 4;
  return KeepBlock(BuildCCMTransform(&p, nullptr, 3, 1), "BuildCCMTransform");
}

// The same transform with a 33-point last stage, the last stage of a
// printer profile given as an ICC file: the CCM block's last stage sampled
// at the 33-point Lab grid.
Block MakeBlock33(const Block& ccm) {
  if (ccm.block == nullptr) return Block{{}, nullptr, ccm.error};
  const TransformStage* from = ccm.block->stages;
  const uint32_t outputs = from[1].outputChannels;
  const int32_t lutBytes[2] = {from[0].lutBytes, int32_t(transform_block::LutBytesFor(1, 3, 33))};
  const uint32_t size =
      transform_block::kFixedSize + 2 * transform_block::kStageSize + lutBytes[0] + lutBytes[1];
  Block b;
  b.storage.assign((size + 7) / 8, 0);
  auto* block = reinterpret_cast<TransformBlock*>(b.storage.data());
  InitTransformBlock(block, 2, size, uint32_t(lutBytes[0] + lutBytes[1]), lutBytes, false, nullptr);
  TransformStage* to = block->stages;
  std::memcpy(to[0].lutData, from[0].lutData, size_t(lutBytes[0]));
  for (TransformStage* st : {&to[0], &to[1]}) {
    const TransformStage& source = st == &to[0] ? from[0] : from[1];
    // The shape of the source stage; tables and pointers of our own, no references.
    const TransformStage own = *st;
    *st = source;
    st->lutBytes = own.lutBytes;
    st->lutData = own.lutData;
    st->paramBytes = 0;
    st->paramBlock = nullptr;
    st->workC = own.workC;
  }
  to[1].gridPoints = 33;
  transform_block::ComputeCornerOffsets(33, 3, to[1].cornerOffsets);
  std::vector<uint16_t> nodes;
  for (int a = 0; a < 33; ++a)
    for (int c = 0; c < 33; ++c)
      for (int d = 0; d < 33; ++d)
        nodes.insert(nodes.end(), {uint16_t(std::min(a * 2048, 65535)), uint16_t(std::min(c * 2048, 65535)),
                                   uint16_t(std::min(d * 2048, 65535)), 0});
  const int n = 33 * 33 * 33;
  if (EvaluateLastStage(&from[1], nodes.data(), to[1].lutData, n) != n || outputs != to[1].outputChannels)
    return Block{{}, nullptr, "resampling failed"};
  block->lutValid = 1;
  if (ValidateTransformBlock(block, size) != BlockCheck::kOk)
    return Block{{}, nullptr, "invalid 33-point block"};
  b.block = block;
  return b;
}

const Block& BlockFor(int grid) {
  static const Block ccm = MakeCcmBlock();
  if (grid == 17) return ccm;
  static const Block block33 = MakeBlock33(ccm);
  return block33;
}

void Rate(benchmark::State& state) {
  state.counters["Mpixel/s"] =
      benchmark::Counter(double(kPagePixels) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// The block's stages over the page, as a receiver of the block runs them.
void BlockOnPage(benchmark::State& state) {
  const int grid = int(state.range(0));
  const Page& page = PageOf(int(state.range(1)));
  const Block& b = BlockFor(grid);
  if (!page.error.empty() || b.block == nullptr) {
    state.SkipWithError((page.error + b.error).c_str());
    return;
  }
  if (b.block->stageCount != 2 || b.block->stages[1].gridPoints != grid) {
    state.SkipWithError("unexpected block shape");
    return;
  }
  std::vector<uint8_t> out(kPagePixels * 4);
  for (auto _ : state) {
    if (!EvaluateBlock(b.block, page.rgbx.data(), out.data(), int(kPagePixels)))
      state.SkipWithError("refused");
    benchmark::DoNotOptimize(out.data());
  }
  Rate(state);
}

// Little CMS: the block's two tables as a device link (RGB to CMYK).
cmsHPROFILE DeviceLink(cmsContext ctx, const TransformBlock* block) {
  const TransformStage& first = block->stages[0];
  const TransformStage& last = block->stages[1];
  const size_t firstPoints = size_t(first.lutBytes) / 8, lastPoints = size_t(last.lutBytes) / 4;
  std::vector<cmsUInt16Number> a(firstPoints * 3), b(lastPoints * last.outputChannels);
  for (size_t p = 0; p < firstPoints; ++p)
    for (int c = 0; c < 3; ++c) std::memcpy(&a[p * 3 + c], first.lutData + (p * 4 + c) * 2, 2);
  for (size_t p = 0; p < lastPoints; ++p)
    for (uint32_t c = 0; c < last.outputChannels; ++c)
      b[p * last.outputChannels + c] = cmsUInt16Number(last.lutData[p * 4 + c] * 257);
  cmsPipeline* pipe = cmsPipelineAlloc(ctx, 3, last.outputChannels);
  cmsPipelineInsertStage(pipe, cmsAT_END, cmsStageAllocCLut16bit(ctx, 17, 3, 3, a.data()));
  cmsPipelineInsertStage(
      pipe, cmsAT_END,
      cmsStageAllocCLut16bit(ctx, cmsUInt32Number(last.gridPoints), 3, last.outputChannels, b.data()));
  cmsHPROFILE link = cmsCreateProfilePlaceholder(ctx);
  cmsSetProfileVersion(link, 4.3);
  cmsSetDeviceClass(link, cmsSigLinkClass);
  cmsSetColorSpace(link, cmsSigRgbData);
  cmsSetPCS(link, last.outputChannels == 4 ? cmsSigCmykData : cmsSigCmyData);
  cmsWriteTag(link, cmsSigAToB0Tag, pipe);
  cmsPipelineFree(pipe);
  return link;
}

void LittleCmsOnPage(benchmark::State& state) {
  const int grid = int(state.range(0));
  const Page& page = PageOf(int(state.range(1)));
  const bool noCache = state.range(2) != 0;
  const Block& b = BlockFor(grid);
  if (!page.error.empty() || b.block == nullptr) {
    state.SkipWithError((page.error + b.error).c_str());
    return;
  }
  cmsContext ctx = cmsCreateContext(nullptr, nullptr);
  cmsHPROFILE link = DeviceLink(ctx, b.block);
  const cmsUInt32Number flags = cmsFLAGS_GRIDPOINTS(grid) | (noCache ? cmsFLAGS_NOCACHE : 0);
  cmsHTRANSFORM xf = cmsCreateTransformTHR(ctx, link, TYPE_RGB_8, nullptr,
                                           b.block->stages[1].outputChannels == 4 ? TYPE_CMYK_8 : TYPE_CMY_8,
                                           INTENT_PERCEPTUAL, flags);
  std::vector<uint8_t> out(kPagePixels * 4);
  for (auto _ : state) {
    if (xf) cmsDoTransform(xf, page.rgb.data(), out.data(), cmsUInt32Number(kPagePixels));
    benchmark::DoNotOptimize(out.data());
  }
  Rate(state);
  if (xf) cmsDeleteTransform(xf);
  cmsCloseProfile(link);
  cmsDeleteContext(ctx);
  if (!xf) state.SkipWithError("Little CMS refused the device link");
}

BENCHMARK(BlockOnPage)
    ->ArgNames({"grid", "photo"})
    ->ArgsProduct({{17, 33}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(LittleCmsOnPage)
    ->ArgNames({"grid", "photo", "nocache"})
    ->ArgsProduct({{17, 33}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// Each stage kind alone, over a band of one A4 width (32 lines): the two
// stages of the page blocks above, on noisy pixels.
constexpr int kBandPixels = kPageWidth * 32;

void Stage(benchmark::State& state) {
  const int grid = int(state.range(0)), index = int(state.range(1));
  const Block& b = BlockFor(grid);
  const Page& page = PageOf(0);
  if (b.block == nullptr) {
    state.SkipWithError(b.error.c_str());
    return;
  }
  const TransformStage* st = &b.block->stages[index];
  // The last stage takes what the first gives.
  std::vector<uint16_t> mid(size_t(kBandPixels) * 4);
  std::vector<uint8_t> out(size_t(kBandPixels) * 4);
  EvaluateFirstStage(&b.block->stages[0], page.rgbx.data(), mid.data(), kBandPixels);
  for (auto _ : state) {
    if (index == 0)
      EvaluateFirstStage(st, page.rgbx.data(), mid.data(), kBandPixels);
    else
      EvaluateLastStage(st, mid.data(), out.data(), kBandPixels);
    benchmark::DoNotOptimize(mid.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["Mpixel/s"] =
      benchmark::Counter(double(kBandPixels) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(Stage)->ArgNames({"grid", "stage"})->ArgsProduct({{17, 33}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
