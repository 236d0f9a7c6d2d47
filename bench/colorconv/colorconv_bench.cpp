// The colour conversion module on the benchmark photo (one A4 width at 600 dpi,
// 4960 x 1024 pixels), one thread: 24-bit top-down bands as the driver hands
// them, converted through a two-stage block (17-point 16-bit RGB stage,
// 17-point 8-bit CMYK stage, the colour management module's shape) and
// halftoned into four 1-bit planes with screens of the built-in sizes.
// Beside it: the block's evaluator alone, and Little CMS's 8-bit transform
// (packed TYPE_RGB_8 to TYPE_CMYK_8) of a device link holding the same two
// tables. The photo is made once, outside the timed loops.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "colorconv/colorconv.h"
#include "platform/windows.h"
#include "platform_testing/root.h"
#include "transform_block/transform_block.h"

// Times the same photo on three paths: the loaded module's conversion into bit planes, the block
// evaluator alone, and a Little CMS transform built from the block's tables. Photo, block and
// module are function-local statics, so the first benchmark that asks for one pays for it before
// its timed loop and later ones share it. The evaluator and Little CMS paths work on their own
// copy of the block, whose pointers must be fixed up before a stage is read. A failed preparation
// is reported through SkipWithError, not timed.
extern "C" int GenPhotoMain(int argc, char** argv);  // bench/pages/gen_photo.c

namespace {

constexpr int kWidth = 4960;
constexpr int kHeight = 1024;
constexpr size_t kPixels = size_t(kWidth) * kHeight;
// Must divide kHeight, since every call is given a full band: 1024 / 256 makes four bands, and a
// remainder would read past the photo.
constexpr int kBandLines = 256;

struct Photo {
  std::vector<uint8_t> bgr;  // 24-bit DIB rows (B, G, R), top-down, DWORD-aligned
  std::vector<uint8_t> rgb;  // packed, for Little CMS
  std::vector<uint8_t> rgbx;
  std::string error;
};

Photo MakePhoto() {
  Photo p;
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("colorconv_photo_" + std::to_string(std::random_device{}()) + ".ppm"))
                               .string();
  std::string w = std::to_string(kWidth), h = std::to_string(kHeight);
  char name[] = "gen_photo";
  char* argv[] = {name, w.data(), h.data(), const_cast<char*>(path.c_str()), nullptr};
  if (GenPhotoMain(4, argv) != 0) return Photo{{}, {}, {}, "photo generator failed"};
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, max = 0;
  in >> magic >> width >> height >> max;
  // Extraction stops right after the maximum value, so the one whitespace byte that ends the PPM
  // header is dropped here; otherwise every sample would be shifted by a byte.
  in.get();
  p.rgb.resize(kPixels * 3);
  in.read(reinterpret_cast<char*>(p.rgb.data()), std::streamsize(p.rgb.size()));
  // A short read sets the stream's fail state, so testing the stream also catches a truncated
  // file.
  const bool ok = magic == "P6" && width == kWidth && height == kHeight && max == 255 && in;
  in.close();
  // The file goes before the result is tested, so an unreadable photo leaves nothing behind
  // either.
  std::filesystem::remove(path);
  if (!ok) return Photo{{}, {}, {}, "photo unreadable"};
  p.bgr.resize(kPixels * 3);  // 4960 * 3 is DWORD-aligned
  p.rgbx.assign(kPixels * 4, 0);
  for (size_t i = 0; i < kPixels; ++i) {
    p.bgr[3 * i] = p.rgb[3 * i + 2], p.bgr[3 * i + 1] = p.rgb[3 * i + 1], p.bgr[3 * i + 2] = p.rgb[3 * i];
    // Only three bytes are copied; the fourth keeps the zero from assign.
    std::memcpy(&p.rgbx[4 * i], &p.rgb[3 * i], 3);
  }
  return p;
}

const Photo& ThePhoto() {
  static const Photo photo = MakePhoto();
  return photo;
}

// Smooth, bent tables of the colour management module's shape.
std::vector<uint64_t> MakeBlock() {
  // Each table has 17 * 17 * 17 = 4913 nodes of four entries, as the filling loops step: 39304
  // bytes for the 16-bit stage, 19652 for the 8-bit one.
  const int32_t luts[2] = {int32_t(transform_block::LutBytesFor(2, 3, 17)),
                           int32_t(transform_block::LutBytesFor(1, 3, 17))};
  const uint32_t size =
      transform_block::kFixedSize + 2 * transform_block::kStageSize + uint32_t(luts[0] + luts[1]);
  // Whole 64-bit words, rounded up, give the block 8-byte alignment and enough room.
  std::vector<uint64_t> storage((size + 7) / 8, 0);
  auto* block = reinterpret_cast<TransformBlock*>(storage.data());
  // Has to come before the stage fields and tables are filled, because the code below writes
  // through the lutData pointers.
  InitTransformBlock(block, 2, size, uint32_t(luts[0] + luts[1]), luts, false, nullptr);
  TransformStage* st = block->stages;
  for (int i = 0; i < 2; ++i) {
    st[i].sampleSize = i == 0 ? 2 : 1;
    st[i].inputChannels = 3;
    // The first stage has three outputs but still four entries per node, so its fourth entry stays
    // zero.
    st[i].outputChannels = i == 0 ? 3 : 4;
    st[i].gridPoints = 17;
    transform_block::ComputeCornerOffsets(17, 3, st[i].cornerOffsets);
  }
  auto* a = reinterpret_cast<uint16_t*>(st[0].lutData);
  uint8_t* b = st[1].lutData;
  // Red varies slowest and blue fastest; both table pointers advance one node per innermost step.
  for (int r = 0; r < 17; ++r)
    for (int g = 0; g < 17; ++g)
      for (int k = 0; k < 17; ++k, a += 4, b += 4) {
        const double u[3] = {r / 16.0, g / 16.0, k / 16.0};
        // Each channel is bent by the next one, with an exponent from 0.9 to 1.0. At r = 8, g =
        // 16, k = 0 the first channel is 65535 * 0.5^1.0, rounded to 32768, the second 65535 and
        // the third 0.
        for (int c = 0; c < 3; ++c)
          a[c] = uint16_t(std::lround(65535 * std::pow(u[c], 0.9 + 0.1 * u[(c + 1) % 3])));
        const double cmy[3] = {1 - u[0], 1 - u[1], 1 - u[2]};
        // Black is the common part of the three inks and 60 % of it is taken out of them, so no
        // ink can go negative. Mid grey (all indices 8) has 0.5 of each: C, M and Y become 255 *
        // 0.2 = 51 and K 255 * 0.25, rounded to 64.
        const double black = std::min(cmy[0], std::min(cmy[1], cmy[2]));
        for (int c = 0; c < 3; ++c) b[c] = uint8_t(std::lround(255 * (cmy[c] - 0.6 * black)));
        b[3] = uint8_t(std::lround(255 * black * black));
      }
  block->lutValid = 1;
  // Returning the vector hands over its heap buffer, so the pointers into it stay right; a copy of
  // the vector would still point at the original's tables.
  return storage;
}

struct Screens {
  HalftoneSet set{};
  // Owns the thresholds that pMatrix points at, so a Screens object must outlive each call that
  // uses its set.
  std::vector<uint8_t> matrix[4];
  Screens() {
    const DWORD sizes[4][2] = {{52, 52}, {52, 52}, {16, 16}, {40, 40}};
    // The fixed seed repeats the same shuffles in every run, which keeps timings comparable.
    std::mt19937 rng(5);
    set.dwKind = 1;
    for (int k = 0; k < 4; ++k) {
      HalftoneScreen& s = set.screen[k];
      s.cx = s.cbStride = sizes[k][0], s.cy = sizes[k][1];
      matrix[k].resize(size_t(s.cx) * s.cy);
      // Spreads the thresholds evenly from 0 to 254 before the shuffle; 255 is not reached, as i
      // stays below the size. In the 16 x 16 screen the last one is 255 * 255 / 256 = 254.
      for (size_t i = 0; i < matrix[k].size(); ++i) matrix[k][i] = uint8_t(i * 255 / matrix[k].size());
      std::shuffle(matrix[k].begin(), matrix[k].end(), rng);
      s.pMatrix = matrix[k].data();
    }
  }
};

class Module {
 public:
  Module() {
    namespace fs = std::filesystem;
    fs::create_directories(root_.Host(u"C:\\drv"));
    fs::copy_file(plat_testing::BinaryDir() + "/bin/VRDXCMSU.DLL", root_.Host(u"C:\\drv\\VRDXCMSU.DLL"));
    module_ = LoadLibraryA("C:\\drv\\VRDXCMSU.DLL");
    // The entry points then stay null, which ModuleToFourPlanes detects through stretch.
    if (module_ == nullptr) return;
    copy = reinterpret_cast<PFN_CopyColorTransformMToH>(GetProcAddress(module_, "CopyColorTransformMToH"));
    release = reinterpret_cast<PFN_FreeColorTransform>(GetProcAddress(module_, "FreeColorTransform"));
    stretch = reinterpret_cast<PFN_TranslateStretchRGBBitmapToBinary>(
        GetProcAddress(module_, "TranslateStretchRGBBitmapToBinary"));
  }
  PFN_CopyColorTransformMToH copy = nullptr;
  PFN_FreeColorTransform release = nullptr;
  PFN_TranslateStretchRGBBitmapToBinary stretch = nullptr;

 private:
  plat_testing::ScopedPlatformRoot root_;
  HMODULE module_ = nullptr;
};

Module& TheModule() {
  static Module m;
  return m;
}

const std::vector<uint64_t>& TheBlock() {
  static const std::vector<uint64_t> block = MakeBlock();
  return block;
}

void Rate(benchmark::State& state) {
  state.counters["Mpx/s"] =
      benchmark::Counter(double(kPixels) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// Bands of 256 lines, 24-bit top-down with the driver's flag, into planes.
void ModuleToFourPlanes(benchmark::State& state) {
  const Photo& photo = ThePhoto();
  Module& m = TheModule();
  if (!photo.error.empty() || m.stretch == nullptr) {
    state.SkipWithError(photo.error.empty() ? "module not loaded" : photo.error.c_str());
    return;
  }
  // Argument 1 runs with the block, argument 0 with a null transform.
  HANDLE transform = state.range(0) ? m.copy(TheBlock().data()) : nullptr;
  Screens screens;
  // Exact without padding: 4960 / 8 = 620 bytes per line.
  const DWORD cbLine = kWidth / 8;
  std::vector<uint8_t> planes[4];
  OutputPlaneSet out{};
  out.cx = kWidth, out.cLines = kBandLines, out.cbLine = cbLine, out.cPlanes = 4, out.cBitsPerPixel = 1;
  for (int k = 0; k < 4; ++k)
    planes[k].assign(size_t(cbLine) * kBandLines, 0), out.pPlane[k] = planes[k].data();
  BITMAPINFOHEADER hdr{};
  // A negative height marks the rows as top-down, matching the order in which the photo is stored.
  hdr.biSize = 40, hdr.biWidth = kWidth, hdr.biHeight = -kBandLines, hdr.biPlanes = 1, hdr.biBitCount = 24;
  hdr.biCompression = COLORCONV_BI_DRIVER;
  const RECTL band{0, 0, kWidth, kBandLines};
  DWORD ink = 0;
  // The band offset relies on rows without padding: the second band starts at 256 * 14880 =
  // 3809280 bytes. Results are OR-ed together, so a bit needs to appear in only one band to count.
  for (auto _ : state)
    for (int y = 0; y < kHeight; y += kBandLines)
      ink |= m.stretch(transform, photo.bgr.data() + size_t(y) * kWidth * 3, &hdr, &band, &band, &out, &band,
                       &screens.set, 0);
  if (transform) m.release(transform);
  // Checked once after the loop; a missing bit and an extra one both count as failure.
  if (ink != 0x1F) state.SkipWithError("conversion failed or inked too little");
  Rate(state);
}

void BlockEvaluator(benchmark::State& state) {
  const Photo& photo = ThePhoto();
  if (!photo.error.empty()) return state.SkipWithError(photo.error.c_str());
  std::vector<uint64_t> copy = TheBlock();
  // The copied bytes still hold pointers set for the original storage, so this comes before the
  // evaluation.
  FixupTransformPointers(reinterpret_cast<TransformBlock*>(copy.data()));
  std::vector<uint8_t> out(kPixels * 4);
  for (auto _ : state) {
    EvaluateBlock(reinterpret_cast<const TransformBlock*>(copy.data()), photo.rgbx.data(), out.data(),
                  int(kPixels));
    benchmark::DoNotOptimize(out.data());
  }
  Rate(state);
}

// Little CMS: the same two tables as a device link.
void LittleCms(benchmark::State& state) {
  const Photo& photo = ThePhoto();
  if (!photo.error.empty()) return state.SkipWithError(photo.error.c_str());
  std::vector<uint64_t> copy = TheBlock();
  auto* block = reinterpret_cast<TransformBlock*>(copy.data());
  FixupTransformPointers(block);
  const TransformStage& first = block->stages[0];
  const TransformStage& last = block->stages[1];
  const size_t points = 17 * 17 * 17;
  std::vector<cmsUInt16Number> a(points * 3), b(points * 4);
  for (size_t p = 0; p < points; ++p)
    for (int c = 0; c < 4; ++c) {
      // Drops the unused fourth entry, packing three values per node; lutData counts bytes, hence
      // the factor 2.
      if (c < 3) std::memcpy(&a[p * 3 + c], first.lutData + (p * 4 + c) * 2, 2);
      // Multiplying by 257 widens 8 bits to the full 16-bit range: 255 becomes 65535 and 128
      // becomes 32896.
      b[p * 4 + c] = cmsUInt16Number(last.lutData[p * 4 + c] * 257);
    }
  cmsContext ctx = cmsCreateContext(nullptr, nullptr);
  cmsPipeline* pipe = cmsPipelineAlloc(ctx, 3, 4);
  cmsPipelineInsertStage(pipe, cmsAT_END, cmsStageAllocCLut16bit(ctx, 17, 3, 3, a.data()));
  cmsPipelineInsertStage(pipe, cmsAT_END, cmsStageAllocCLut16bit(ctx, 17, 3, 4, b.data()));
  cmsHPROFILE link = cmsCreateProfilePlaceholder(ctx);
  cmsSetProfileVersion(link, 4.3);
  cmsSetDeviceClass(link, cmsSigLinkClass);
  cmsSetColorSpace(link, cmsSigRgbData);
  // In a device link the PCS field names the output colour space, here CMYK.
  cmsSetPCS(link, cmsSigCmykData);
  cmsWriteTag(link, cmsSigAToB0Tag, pipe);
  // cmsWriteTag stored its own duplicate, so the pipeline can go before the transform is made.
  cmsPipelineFree(pipe);
  // The output profile is null because a device link already covers both ends.
  cmsHTRANSFORM xf = cmsCreateTransformTHR(ctx, link, TYPE_RGB_8, nullptr, TYPE_CMYK_8, INTENT_PERCEPTUAL,
                                           cmsFLAGS_GRIDPOINTS(17));
  std::vector<uint8_t> out(kPixels * 4);
  for (auto _ : state) {
    if (xf) cmsDoTransform(xf, photo.rgb.data(), out.data(), cmsUInt32Number(kPixels));
    benchmark::DoNotOptimize(out.data());
  }
  Rate(state);
  // Transform and profile are released before the context they were created in; the failure is
  // reported last so that the clean-up runs in either case.
  if (xf) cmsDeleteTransform(xf);
  cmsCloseProfile(link);
  cmsDeleteContext(ctx);
  if (!xf) state.SkipWithError("Little CMS refused the device link");
}

BENCHMARK(ModuleToFourPlanes)->ArgName("block")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BlockEvaluator)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(LittleCms)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
