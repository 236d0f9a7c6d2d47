// Prints the benchmark pages (text page, photo page; A4) end to end in the
// banding mode on one thread — client GDI, the rendering driver, the colour
// module's conversion and halftoning, raw or JBIG planes — and reports each
// page's time beside Ghostscript's on the same page, timed by anchor_gs.sh
// in the same run.
//   print_bench [--pages DIR] [benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "driverdata/devmode.h"
#include "driverdata/host.h"
#include "driverdata/model_cache.h"
#include "page_player/page_player.h"
#include "platform/internal/host.h"
#include "platform/windows.h"
#include "platform_testing/install.h"
#include "print_machine/print_machine.h"
#include "print_setup/print_setup.h"

namespace fs = std::filesystem;

namespace {

constexpr const char16_t* kModel = u"Kalto-C Color 1";
std::string g_pages;
std::map<std::string, double> g_gs;  // name -> seconds
DriverDevmode g_devmode{};

bool SetUpMachine() {
  return print_machine::SetUpPrinter("print_bench", "vrdx-print-bench", kModel, &g_devmode);
}

void PrintPage(benchmark::State& state, const char* page, DWORD compress, const char* anchor) {
  auto it = anchor ? g_gs.find(anchor) : g_gs.end();
  print_machine::PrintPageTimed(state, kModel, g_pages + "/" + page, &g_devmode, compress,
                                it != g_gs.end() ? it->second : 0);
}

// gs_ratio: this page's time over Ghostscript's (below 0.5 meets the goal).
void BM_PhotoRaw(benchmark::State& s) {
  PrintPage(s, "photo.json", 0, "gs_plank_photo");
}
void BM_PhotoJbig(benchmark::State& s) {
  PrintPage(s, "photo.json", 1, "gs_plank_photo");
}
void BM_TextRaw(benchmark::State& s) {
  PrintPage(s, "text.json", 0, "gs_bitcmyk_text");
}
void BM_TextJbig(benchmark::State& s) {
  PrintPage(s, "text.json", 1, "gs_bitcmyk_text");
}
BENCHMARK(BM_PhotoRaw)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_PhotoJbig)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_TextRaw)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_TextJbig)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace

int main(int argc, char** argv) {
  g_pages = (fs::temp_directory_path() / "vrdx-bench-pages").string();
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--pages") g_pages = argv[i + 1];
  if (!print_machine::RunGhostscriptAnchor(g_pages, &g_gs)) {
    std::fprintf(stderr, "print_bench: anchor_gs.sh failed; pages and Ghostscript times are needed\n");
    return 1;
  }
  for (const auto& [name, s] : g_gs) std::printf("%s %.3f s\n", name.c_str(), s);
  if (!SetUpMachine()) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
