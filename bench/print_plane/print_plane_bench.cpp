// Prints pages end to end in the plane mode on one thread — client GDI, the
// rendering driver's raster engine drawing into the page planes, the page
// written whole — and reports the text page's time beside Ghostscript's
// bitcmyk time on the same page, timed by anchor_gs.sh in the same run.
// A page of body text alone times the glyph-mask text road.
//   print_plane_bench [--pages DIR] [benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "driverdata/devmode.h"
#include "page_player/page_player.h"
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
  if (!print_machine::SetUpPrinter("print_plane_bench", "vrdx-print-plane-bench", kModel, &g_devmode))
    return false;
  // The engine draws into the page planes.
  g_devmode.wColorFlags &= WORD(~COLORFLAG_MULTI_COLOR_ROP);
  return true;
}

// 78 lines of 9 pt body text in two columns, black with a few coloured
// lines: the glyph-mask text road alone.
void WriteGlyphPage(const std::string& path) {
  static const char* const kWords[] = {"printer", "colour", "halftone", "plane", "raster", "glyph",
                                       "mask",    "the",    "of",       "and",   "black",  "toner"};
  std::ofstream f(path);
  f << "{\"page\": {\"width_pt\": 595.276, \"height_pt\": 841.89}, \"ops\": [";
  unsigned state = 7;
  bool first = true;
  for (int col = 0; col < 2; ++col)
    for (int line = 0; line < 78; ++line) {
      std::string text;
      while (text.size() < 48) {
        state = state * 1103515245u + 12345u;
        text += kWords[(state >> 16) % 12];
        text += ' ';
      }
      const int ink = line % 13 == 0 ? 200 : 0;
      f << (first ? "" : ",") << "{\"op\": \"text\", \"x\": " << 48 + col * 260
        << ", \"y\": " << 790 - line * 10 << ", \"font\": \"Times-Roman\", \"size\": 9, \"rgb\": [" << ink
        << ", 0, 0], \"text\": \"" << text << "\"}";
      first = false;
    }
  f << "]}\n";
}

void PrintPage(benchmark::State& state, const char* page, DWORD compress, const char* anchor) {
  auto it = anchor ? g_gs.find(anchor) : g_gs.end();
  print_machine::PrintPageTimed(state, kModel, g_pages + "/" + page, &g_devmode, compress,
                                it != g_gs.end() ? it->second : 0);
}

// gs_ratio: this page's time over Ghostscript's (at most 0.5 meets the goal).
void BM_PlaneTextRaw(benchmark::State& s) {
  PrintPage(s, "text.json", 0, "gs_bitcmyk_text");
}
void BM_PlaneTextJbig(benchmark::State& s) {
  PrintPage(s, "text.json", 1, "gs_bitcmyk_text");
}
void BM_PlaneGlyphTextPage(benchmark::State& s) {
  PrintPage(s, "plane_glyph_text.json", 0, nullptr);
}
BENCHMARK(BM_PlaneTextRaw)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_PlaneTextJbig)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_PlaneGlyphTextPage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace

int main(int argc, char** argv) {
  g_pages = (fs::temp_directory_path() / "vrdx-plane-bench-pages").string();
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--pages") g_pages = argv[i + 1];
  if (!print_machine::RunGhostscriptAnchor(g_pages, &g_gs)) {
    std::fprintf(stderr, "print_plane_bench: anchor_gs.sh failed; pages and Ghostscript times are needed\n");
    return 1;
  }
  for (const auto& [name, s] : g_gs) std::printf("%s %.3f s\n", name.c_str(), s);
  WriteGlyphPage(g_pages + "/plane_glyph_text.json");
  if (!SetUpMachine()) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
