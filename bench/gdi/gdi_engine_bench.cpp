// Engine speed on the per-pixel path of a page: one band of a letter page
// at 600 dpi, 24 bits per pixel (4960 x 512), as the banding driver draws it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/internal/gdi_engine.h"
#include "platform/windows.h"

namespace {

using namespace plat::gdi;

// A 24-bit row is 4960 * 3 = 14880 bytes and a 1-bit row is 620. Both are multiples of four, so
// neither needs padding at the end of a row.
constexpr LONG kBandX = 4960, kBandY = 512;

// Ties a bitmap and its lock to one scope. The surface is created before it is locked and unlocked
// before it is deleted, and so can be drawn on only while the object lives.
struct Surface {
  HSURF h;
  SURFOBJ* so;
  Surface(LONG cx, LONG cy, ULONG fmt) {
    // Null bits ask the engine to allocate the pixel memory itself, and the zero leaves the row
    // length to it.
    h = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{cx, cy}, 0, fmt, BMF_TOPDOWN, nullptr));
    so = EngLockSurface(h);
  }
  ~Surface() {
    EngUnlockSurface(so);
    EngDeleteSurface(h);
  }
  // The fixed seed gives the same bytes on every run, so timings stay comparable. Filling cjBits
  // bytes instead of counting pixels lets it serve the 1-bit source as well as the 24-bit ones.
  void Noise() {
    std::mt19937 rng(1);
    auto* p = static_cast<uint8_t*>(so->pvBits);
    for (ULONG i = 0; i < so->cjBits; ++i) p[i] = static_cast<uint8_t>(rng());
  }
};

// Call this after the loop, when state.iterations() is final. The counter takes the amount for one
// iteration because its flag multiplies by the iteration count, while SetBytesProcessed needs the
// total. A full band is 4960 * 512 = 2,539,520 pixels, or 7,618,560 bytes. Only destination bytes
// are counted, even where a source is read too.
void Pixels(benchmark::State& state, double pixelsPerIteration, double bytesPerPixel = 3) {
  state.counters["Mpx/s"] =
      benchmark::Counter(pixelsPerIteration / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pixelsPerIteration * bytesPerPixel));
}

void BM_BandEraseWhite(benchmark::State& state) {
  Surface band(kBandX, kBandY, BMF_24BPP);
  RECTL r{0, 0, kBandX, kBandY};
  for (auto _ : state) {
    EngEraseSurface(band.so, &r, 0xFFFFFF);
    benchmark::ClobberMemory();
  }
  Pixels(state, double(kBandX) * kBandY);
}
BENCHMARK(BM_BandEraseWhite);

void BM_BandWhitenessBlt(benchmark::State& state) {
  Surface band(kBandX, kBandY, BMF_24BPP);
  RECTL r{0, 0, kBandX, kBandY};
  for (auto _ : state) {
    // A rop4 holds one rop3 for each value of a mask bit. With no mask both halves are the same,
    // here 0xFF, which sets every bit and needs neither source nor brush.
    EngBitBlt(band.so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0xFFFF);
    benchmark::ClobberMemory();
  }
  Pixels(state, double(kBandX) * kBandY);
}
BENCHMARK(BM_BandWhitenessBlt);

void BM_PatCopySolidColour(benchmark::State& state) {
  Surface band(kBandX, kBandY, BMF_24BPP);
  // The three bytes of this colour differ, so the fill has to keep a three-byte pattern, unlike
  // the white fills, where one byte value repeats.
  BRUSHOBJ* pbo = CreateBrushObject(BrushDesc{0x336699});
  RECTL r{0, 0, kBandX, kBandY};
  for (auto _ : state) {
    EngBitBlt(band.so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, pbo, nullptr, 0xF0F0);
    benchmark::ClobberMemory();
  }
  Pixels(state, double(kBandX) * kBandY);
  DeleteBrushObject(pbo);
}
BENCHMARK(BM_PatCopySolidColour);

void BM_SrcCopy24(benchmark::State& state) {
  Surface band(kBandX, kBandY, BMF_24BPP), src(kBandX, kBandY, BMF_24BPP);
  src.Noise();
  RECTL r{0, 0, kBandX, kBandY};
  POINTL at{0, 0};
  for (auto _ : state) {
    // Both surfaces have the same format and no colour translation is given, so this is a plain
    // copy of rows.
    EngCopyBits(band.so, src.so, nullptr, nullptr, &r, &at);
    benchmark::ClobberMemory();
  }
  Pixels(state, double(kBandX) * kBandY);
}
BENCHMARK(BM_SrcCopy24);

void BM_SrcCopy24ComplexClip(benchmark::State& state) {
  Surface band(kBandX, kBandY, BMF_24BPP), src(kBandX, kBandY, BMF_24BPP);
  src.Noise();
  std::vector<RECTL> rects;
  // Gives 256 rectangles, ordered from top to bottom without overlap. The first spans x 0 to 4960,
  // the last x 510 to 4450, so each has its own left and right edge.
  for (LONG y = 0; y < kBandY; y += 2) rects.push_back(RECTL{y, y, kBandX - y, y + 2});  // a trapezoid
  CLIPOBJ* pco = CreateClip(rects.data(), static_cast<ULONG>(rects.size()), nullptr);
  RECTL r{0, 0, kBandX, kBandY};
  POINTL at{0, 0};
  double px = 0;
  // Only pixels inside the clip count as work: 2,278,400 here, about 90 percent of the band. Using
  // the full band would overstate the rate.
  for (auto& c : rects) px += double(c.right - c.left) * (c.bottom - c.top);
  for (auto _ : state) {
    EngBitBlt(band.so, src.so, nullptr, pco, nullptr, &r, &at, nullptr, nullptr, nullptr, 0xCCCC);
    benchmark::ClobberMemory();
  }
  Pixels(state, px);
  DeleteClip(pco);
}
BENCHMARK(BM_SrcCopy24ComplexClip);

void BM_Mono1bppTo24(benchmark::State& state) {
  Surface band(kBandX, kBandY, BMF_24BPP), src(kBandX, kBandY, BMF_1BPP);
  src.Noise();
  // Source bit 0 becomes black and bit 1 white. The noise in the source mixes both within nearly
  // every byte, so long runs of one colour are rare.
  ULONG table[2] = {0x000000, 0xFFFFFF};
  XLATEOBJ* xlo = CreateXlateFromTable(table, 2);
  RECTL r{0, 0, kBandX, kBandY};
  POINTL at{0, 0};
  for (auto _ : state) {
    EngCopyBits(band.so, src.so, nullptr, xlo, &r, &at);
    benchmark::ClobberMemory();
  }
  Pixels(state, double(kBandX) * kBandY);
  DeleteXlate(xlo);
}
BENCHMARK(BM_Mono1bppTo24);

void BM_GeneralRop3(benchmark::State& state) {
  Surface band(kBandX, kBandY, BMF_24BPP), src(kBandX, kBandY, BMF_24BPP);
  src.Noise();
  BRUSHOBJ* pbo = CreateBrushObject(BrushDesc{0x0F0F0F});
  RECTL r{0, 0, kBandX, kBandY};
  POINTL at{0, 0};
  for (auto _ : state) {
    // Rop3 0x96 is destination XOR source XOR brush, so each pixel needs all three operands. A
    // second pass with the same operands restores the destination, so the data does not settle to
    // a constant over the iterations.
    EngBitBlt(band.so, src.so, nullptr, nullptr, nullptr, &r, &at, nullptr, pbo, nullptr, 0x9696);
    benchmark::ClobberMemory();
  }
  Pixels(state, double(kBandX) * kBandY);
  DeleteBrushObject(pbo);
}
BENCHMARK(BM_GeneralRop3);

// An image at 300 dpi doubled onto the 600-dpi band.
void BM_Stretch24Double(benchmark::State& state) {
  // The source is 2480 x 256, so each of its pixels covers a 2 x 2 block of the band.
  Surface band(kBandX, kBandY, BMF_24BPP), src(kBandX / 2, kBandY / 2, BMF_24BPP);
  src.Noise();
  RECTL d{0, 0, kBandX, kBandY}, s{0, 0, kBandX / 2, kBandY / 2};
  for (auto _ : state) {
    EngStretchBlt(band.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr,
                  COLORONCOLOR);
    benchmark::ClobberMemory();
  }
  Pixels(state, double(kBandX) * kBandY);
}
BENCHMARK(BM_Stretch24Double);

void BM_Stretch24Uneven(benchmark::State& state) {
  // The scale is about 2.92 across and 1.71 down. Source columns are therefore repeated unevenly,
  // mostly three times and sometimes two, and rows once or twice, so no fixed repeat count works.
  Surface band(kBandX, kBandY, BMF_24BPP), src(1700, 300, BMF_24BPP);
  src.Noise();
  RECTL d{0, 0, kBandX, kBandY}, s{0, 0, 1700, 300};
  for (auto _ : state) {
    EngStretchBlt(band.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr,
                  COLORONCOLOR);
    benchmark::ClobberMemory();
  }
  Pixels(state, double(kBandX) * kBandY);
}
BENCHMARK(BM_Stretch24Uneven);

// A line of 10-point text at 600 dpi: glyph cells of 48 x 64 pixels.
std::vector<uint8_t> g_glyph;
// Hands out the same bitmap whatever glyph is asked for. g_glyph must be filled before the font is
// used and must not be resized while the engine may hold the pointer.
GLYPHBITS* OneGlyph(void*, HGLYPH) {
  return reinterpret_cast<GLYPHBITS*>(g_glyph.data());
}

void BM_TextLine(benchmark::State& state) {
  const LONG cx = 48, cy = 64, stride = (cx + 7) / 8;
  // The bitmap bits follow the header in the same block: 6 bytes per row times 64 rows, 384 bytes
  // after the offset of aj.
  g_glyph.assign(offsetof(GLYPHBITS, aj) + stride * cy, 0);
  auto* gb = reinterpret_cast<GLYPHBITS*>(g_glyph.data());
  // The origin is relative to the glyph position, so -64 puts the cell above the baseline: at y =
  // 200 it covers rows 136 to 199, matching rclBkGround.
  gb->ptlOrigin = POINTL{0, -cy};
  gb->sizlBitmap = SIZEL{cx, cy};
  std::mt19937 rng(3);
  for (LONG i = 0; i < stride * cy; ++i)
    gb->aj[i] = static_cast<uint8_t>(rng() & rng());  // about a quarter ink
  Surface band(kBandX, kBandY, BMF_24BPP);
  FONTOBJ* pfo = CreateFontObject(&OneGlyph, nullptr, cx, FO_TYPE_TRUETYPE);
  const ULONG n = 100;
  std::vector<HGLYPH> glyphs(n, 1);
  std::vector<POINTL> pos;
  // The cells touch without overlapping. The last starts at 20 + 99 * 48 = 4772 and ends at 4820,
  // inside the band.
  for (ULONG i = 0; i < n; ++i) pos.push_back(POINTL{20 + static_cast<LONG>(i) * cx, 200});
  GlyphRunDesc d;
  d.pfo = pfo;
  d.glyphs = glyphs.data();
  d.positions = pos.data();
  d.count = n;
  d.rclBkGround = RECTL{20, 200 - cy, 20 + static_cast<LONG>(n) * cx, 200};
  STROBJ* str = CreateStr(d);
  BRUSHOBJ* fore = CreateBrushObject(BrushDesc{0x000000});
  for (auto _ : state) {
    // The low byte of the mix is for the foreground and the high byte for the background. R2_NOP
    // there leaves pixels without ink untouched.
    EngTextOut(band.so, str, pfo, nullptr, nullptr, nullptr, fore, nullptr, nullptr,
               R2_COPYPEN | R2_NOP << 8);
    benchmark::ClobberMemory();
  }
  // Counts whole glyph cells, 307,200 pixels per line, not just the inked ones.
  Pixels(state, double(n) * cx * cy);
  DeleteBrushObject(fore);
  DeleteStr(str);
  DeleteFontObject(pfo);
}
BENCHMARK(BM_TextLine);

// A pie-like polygon of 256 vertices filling most of the band.
void BM_PathFillPolygon(benchmark::State& state) {
  Surface band(kBandX, kBandY, BMF_24BPP);
  PATHOBJ* ppo = CreatePath();
  std::vector<POINTFIX> pts;
  for (int i = 0; i < 256; ++i) {
    double t = 2 * 3.14159265358979 * i / 256;
    // FIX has four fractional bits, hence the factor 16: vertex 0 at (4880, 256) is stored as
    // (78080, 4096). The shape spans x 80 to 4880 and y 6 to 506, so it needs no clipping.
    pts.push_back(POINTFIX{static_cast<FIX>((2480 + 2400 * std::cos(t)) * 16),
                           static_cast<FIX>((256 + 250 * std::sin(t)) * 16)});
  }
  PathMoveTo(ppo, pts[0]);
  // The first vertex is already the current point, so only the other 255 are added; closing the
  // figure supplies the last edge.
  PathLinesTo(ppo, pts.data() + 1, static_cast<ULONG>(pts.size() - 1));
  PathCloseFigure(ppo);
  BRUSHOBJ* pbo = CreateBrushObject(BrushDesc{0x808080});
  for (auto _ : state) {
    EngFillPath(band.so, ppo, nullptr, pbo, nullptr, R2_COPYPEN, FP_WINDINGMODE);
    benchmark::ClobberMemory();
  }
  // The area of the ellipse, pi * 2400 * 250 or about 1.88 million pixels, stands in for the
  // polygon's, which is only slightly smaller.
  Pixels(state, 3.14159265358979 * 2400 * 250);
  DeleteBrushObject(pbo);
  DeletePath(ppo);
}
BENCHMARK(BM_PathFillPolygon);

// The raw memory speed of this machine for comparison.
void BM_MemsetBand(benchmark::State& state) {
  std::vector<uint8_t> band(static_cast<size_t>(kBandX) * 3 * kBandY);
  for (auto _ : state) {
    // Writes the same bytes as the white band fills, so the rates can be compared directly.
    std::fill(band.begin(), band.end(), static_cast<uint8_t>(0xFF));
    benchmark::ClobberMemory();
  }
  Pixels(state, double(kBandX) * kBandY);
}
BENCHMARK(BM_MemsetBand);

void BM_MemcpyBand(benchmark::State& state) {
  std::vector<uint8_t> a(static_cast<size_t>(kBandX) * 3 * kBandY, 1), b(a.size());
  for (auto _ : state) {
    std::copy(a.begin(), a.end(), b.begin());
    benchmark::ClobberMemory();
  }
  Pixels(state, double(kBandX) * kBandY);
}
BENCHMARK(BM_MemcpyBand);

}  // namespace

BENCHMARK_MAIN();
