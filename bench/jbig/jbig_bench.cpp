// The JBIG module beside JBIG-KIT called directly, on the same A4 600-dpi
// plane: what the module adds is its line handling and chunk delivery.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <vector>

extern "C" {
#include <jbig85.h>
}

#include "jbigmod/jbigmod.h"
#include "platform/windows.h"
#include "platform_testing/root.h"

namespace {

// The width is a multiple of 8, so a row is exactly 620 bytes. The height is 28 * 256, so the
// module's blocks of 256 lines fit without a remainder.
constexpr uint32_t kWidth = 4960, kLines = 7168, kStride = kWidth / 8;

// A halftoned gradient with a band of text-like strokes: the kind of plane
// a page gives.
const std::vector<uint8_t>& Plane() {
  // Built once on first use and shared, so both benchmarks encode identical data and its cost
  // stays outside their loops.
  static std::vector<uint8_t> plane = [] {
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::vector<uint8_t> p(size_t(kStride) * kLines, 0);
    for (uint32_t y = 0; y < kLines; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) {
        const double level = 0.5 + 0.5 * std::sin(x / 700.0) * std::cos(y / 900.0);
        // Ordered dithering: at level 0.5 the left side is 8, which exceeds the thresholds 0 to 7,
        // so half of each 4 x 4 cell is inked.
        bool ink = level * 16 > bayer[y % 4][x % 4];
        // Replaces the halftone in this band with strokes 18 pixels wide every 63, in rows of 40
        // lines with 40 blank lines between.
        if (y > 5000 && y < 6000) ink = ((x / 9) % 7 < 2) && ((y / 40) % 2 == 0);
        // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1.
        if (ink) p[size_t(y) * kStride + x / 8] |= uint8_t(0x80 >> (x % 8));
      }
    return p;
  }();
  return plane;
}

void RawSink(unsigned char*, size_t len, void* file) {
  *static_cast<size_t*>(file) += len;
}

void BM_JbigKitDirect(benchmark::State& state) {
  const auto& plane = Plane();
  std::vector<uint8_t> zero(kStride, 0);
  for (auto _ : state) {
    size_t out = 0;
    jbg85_enc_state s;
    jbg85_enc_init(&s, kWidth, kLines, RawSink, &out);
    // Stripes of 256 lines, a two-line template and typical prediction. These must match the
    // header built in BM_JbigModule, or the two benchmarks would not do the same coding work.
    jbg85_enc_options(&s, JBG_LRLTWO | JBG_TPBON, 256, 16);
    for (uint32_t y = 0; y < kLines; ++y) {
      auto* line = const_cast<uint8_t*>(plane.data() + size_t(y) * kStride);
      // The encoder needs the two lines above as context; those before the first line count as
      // blank.
      auto* prev = y >= 1 ? line - kStride : zero.data();
      auto* prev2 = y >= 2 ? line - 2 * kStride : zero.data();
      jbg85_enc_lineout(&s, line, prev, prev2);
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kLines);
}

// Only adds up the sizes and ignores the chunks, as RawSink does, so neither benchmark pays for
// storing output.
void ModuleSink(JbigOutputChunk*, ULONGLONG total, void* ctx) {
  *static_cast<ULONGLONG*>(ctx) += total;
}

void BM_JbigModule(benchmark::State& state) {
  const auto& plane = Plane();
  // Must exist before the copy and the load, since the C:\drv paths resolve inside it.
  plat_testing::ScopedPlatformRoot root;
  namespace fs = std::filesystem;
  fs::create_directories(root.Host(u"C:\\drv"));
  fs::copy_file(plat_testing::BinaryDir() + "/bin/ZBKCSQMU.DLL", root.Host(u"C:\\drv\\ZBKCSQMU.DLL"));
  HMODULE module = LoadLibraryA("C:\\drv\\ZBKCSQMU.DLL");
  auto init = reinterpret_cast<PFN_JBIGlibInitEncode>(GetProcAddress(module, "JBIGlibInitEncode"));
  auto encode = reinterpret_cast<PFN_JBIGlibDoEncode>(GetProcAddress(module, "JBIGlibDoEncode"));
  auto end = reinterpret_cast<PFN_JBIGlibEndEncode>(GetProcAddress(module, "JBIGlibEndEncode"));
  if (!init || !encode || !end) {
    state.SkipWithError("module not loaded");
    return;
  }
  // The 20-byte JBIG header for one plane. Its 32-bit fields are big-endian, so put writes 4960 as
  // 00 00 13 60.
  BYTE bih[20] = {0, 0, 1, 0};
  auto put = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bih[at + i] = BYTE(v >> (24 - 8 * i));
  };
  put(4, kWidth);
  put(8, kLines);
  put(12, 256);
  bih[16] = 16;
  // 0x40 for the two-line template plus 0x08 for typical prediction, the same options as the
  // direct run.
  bih[19] = 0x48;
  for (auto _ : state) {
    ULONGLONG out = 0;
    HANDLE h = init(bih, 0x14, ModuleSink, &out, 1);
    // Blocks of 256 lines, as the driver hands them over.
    for (uint32_t y = 0; y < kLines; y += 256) encode(h, plane.data() + size_t(y) * kStride, kStride, 256, 1);
    end(h, 1);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kLines);
  FreeLibrary(module);
}

BENCHMARK(BM_JbigKitDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JbigModule)->Unit(benchmark::kMillisecond);

}  // namespace
