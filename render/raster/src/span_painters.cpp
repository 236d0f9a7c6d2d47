// The eight span painters, written once over bits a pixel, the plane set
// and the pixel rule.
#include "render_raster/span_painters.h"

#include <cstdint>

#include "render_core/brush.h"
#include "render_raster/raster_engines.h"
#include "render_raster/rop_engine.h"
#include "span_style.h"

namespace {

// Nearest integer of n / d for the non-negative positions of the sheet,
// halves upward; 64 bits, since an A3 sheet at 1200 dpi overflows 32.
inline LONG RoundedQuotient(int64_t n, int64_t d) {
  // Works in truncated tenths: 7 / 2 gives 35, plus 5 is 40, so 4; 5 / 3 gives 16, plus 5 is 21,
  // so 2. Cutting to tenths does not change the rounding, as a fraction reaches one half exactly
  // when its first decimal is 5 or more.
  return LONG((n * 10 / d + 5) / 10);
}

// Built anew for each span: the constructor gathers the planes and their tiles, then Paint picks
// one of three routes, which all write through Put.
template <int Bpp, bool Mono, bool OrRule>
class SpanPainter {
  using P = PixelLayout<Bpp>;

 public:
  SpanPainter(DriverPdev* pdev, const RealizedBrush* brush)
      : cb_(pdev->cbPlaneLine), cx_(LONG(pdev->cxPlane)), cy_(LONG(pdev->cPageLinesRounded)) {
    if (Mono) {
      // Mono jobs draw plane 3 alone, with the mono screen and tile block 3.
      AddPlane(pdev, brush, 3, &pdev->htMono.screen[3], pdev->pMonoWidthFactors, 3);
    } else {
      for (int p = 0; p < 4; ++p)
        AddPlane(pdev, brush, p, &pdev->htColor.screen[p], pdev->pColorWidthFactors, TileBlockOf(pdev, p));
    }
  }

  // Horizontal is tested before vertical, and only General looks at the line style. Horizontal
  // draws both ends; the vertical loop leaves out b.y.
  BOOL Paint(POINTL a, POINTL b, BOOL xMajor, BOOL vertical, BOOL horizontal, BOOL reversed,
             const LINEATTRS* pla, LineStyleState* st) {
    if (horizontal) {
      Horizontal(a.y, a.x, b.x);
    } else if (vertical) {
      for (LONG y = a.y; y < b.y; ++y) Pixel(a.x, y);
    } else {
      General(a, b, xMajor != FALSE, reversed != FALSE, pla, st);
    }
    return TRUE;
  }

 private:
  struct Target {
    BYTE* plane;
    PlaneTile tile;
  };

  void AddPlane(DriverPdev* pdev, const RealizedBrush* brush, int p, const HalftoneScreen* screen,
                const DWORD* factors, int block) {
    BYTE* plane = PagePlane(pdev, p);
    // Absent planes are skipped, so targets_ stays dense and count_ can be less than four.
    if (plane == nullptr) return;
    Target& t = targets_[count_++];
    t.plane = plane;
    // A plane without a usable tile is still a target and reads as paper: the replacing rule
    // clears its pixels, the OR rule leaves them alone.
    t.tile = PlaneTile{nullptr, 0, 0};
    const DWORD factor = factors != nullptr && factors[p] != 0 ? factors[p] : 1;
    const DWORD cbRow = BrushTileRowBytes(screen, factor, Bpp == 2);
    // The brush block must hold all rows of the screen, or TileByte would read past its end.
    if (brush == nullptr || cbRow == 0 || BrushBlockSize(brush, block) < cbRow * screen->cy) return;
    t.tile = PlaneTile{BrushBlock(brush, block), cbRow, screen->cy};
  }

  // The tile byte over byte column `col` of row y, anchored at the sheet
  // origin; an absent tile reads as paper.
  static BYTE TileByte(const PlaneTile& tile, LONG col, LONG y) {
    if (tile.bits == nullptr) return 0;
    return tile.bits[size_t(FloorMod(y, tile.cRows)) * tile.cbRow + FloorMod(col, tile.cbRow)];
  }

  // m picks the pixels and t supplies their bits. With *d = 0xF0, m = 0x3C and t = 0x18, the OR
  // rule gives 0xF8 and the replacing rule 0xD8.
  static void Put(BYTE* d, BYTE m, BYTE t) { *d = OrRule ? BYTE(*d | (m & t)) : BYTE((m & t) | (*d & ~m)); }

  void Pixel(LONG x, LONG y) {
    // Checked for each pixel because General and the vertical loop do not clip their positions.
    if (x < 0 || y < 0 || x >= cx_ || y >= cy_) return;
    const LONG col = P::ByteOf(x);
    const BYTE m = BYTE(((1 << Bpp) - 1) << (8 - Bpp - P::BitOffset(x)));
    const size_t at = size_t(y) * cb_ + size_t(col);
    for (int i = 0; i < count_; ++i) Put(targets_[i].plane + at, m, TileByte(targets_[i].tile, col, y));
  }

  // Row y from x0 to x1, both drawn, whole bytes between edge masks.
  void Horizontal(LONG y, LONG x0, LONG x1) {
    if (y < 0 || y >= cy_) return;
    if (x0 < 0) x0 = 0;
    // x1 is itself drawn, so it is held to the last column; MakeSpanGeometry below gets x1 + 1 as
    // an exclusive end.
    if (x1 >= cx_) x1 = cx_ - 1;
    if (x1 < x0) return;
    const SpanGeometry g = MakeSpanGeometry<Bpp>(x0, x1 + 1);
    for (int i = 0; i < count_; ++i) {
      BYTE* d = targets_[i].plane + size_t(y) * cb_ + size_t(g.first);
      for (LONG j = 0; j < g.n; ++j) {
        // The left mask is tested first, so a span inside a single byte uses g.L alone.
        const BYTE m = j == 0 ? g.L : j == g.n - 1 ? g.R : BYTE(0xFF);
        if (m != 0) Put(d + j, m, TileByte(targets_[i].tile, g.first + j, y));
      }
    }
  }

  void General(POINTL a, POINTL b, bool xMajor, bool reversed, const LINEATTRS* pla, LineStyleState* st) {
    const LONG lo = xMajor ? a.x : a.y, hi = xMajor ? b.x : b.y;
    const int64_t d = int64_t(hi) - lo;
    // The ends must come in rising major order; reversed changes only the drawing direction. This
    // also keeps the divisor above zero.
    if (d <= 0) return;
    // Minor coordinate = R(slope * major + offset, d), from the ends.
    const int64_t slope = xMajor ? int64_t(b.y) - a.y : int64_t(b.x) - a.x;
    // Makes the line pass through both ends. From (2,3) to (6,5), slope is 2, offset 3 * 6 - 5 * 2
    // = 8 and d = 4, so x = 2 gives 12 / 4 = 3 and x = 5 gives 18 / 4, rounded to 5.
    const int64_t offset =
        xMajor ? int64_t(a.y) * b.x - int64_t(b.y) * a.x : int64_t(b.y) * a.x - int64_t(a.y) * b.x;
    auto draw = [&](LONG major) {
      const LONG minor = RoundedQuotient(slope * major + offset, d);
      if (xMajor)
        Pixel(major, minor);
      else
        Pixel(minor, major);
    };
    // Run divides by dwStepsPerUnit and reads pstyle, so a style lacking either is drawn solid.
    if (st != nullptr && st->dwStepsPerUnit != 0 && pla != nullptr && pla->cstyle != 0 &&
        pla->pstyle != nullptr) {
      span_style::Run(pla, st, lo, hi, reversed, draw);
    } else if (reversed) {
      // A reversed line draws both ends, a forward one stops before hi, matching the ranges of
      // span_style::Run.
      for (LONG p = hi; p >= lo; --p) draw(p);
    } else {
      for (LONG p = lo; p < hi; ++p) draw(p);
    }
  }

  Target targets_[4];
  int count_ = 0;
  size_t cb_;
  LONG cx_, cy_;
};

template <int Bpp, bool Mono, bool OrRule>
BOOL PaintSpan(DriverPdev* pdev, POINTL a, POINTL b, const RealizedBrush* brush, BOOL xMajor, BOOL vertical,
               BOOL horizontal, BOOL reversed, const LINEATTRS* pla, LineStyleState* pstyle) {
  if (pdev == nullptr) return TRUE;
  SpanPainter<Bpp, Mono, OrRule> painter(pdev, brush);
  return painter.Paint(a, b, xMajor, vertical, horizontal, reversed, pla, pstyle);
}

}  // namespace

// Turns each template instance into a plain function of one signature, so that all eight fit the
// table in SelectSpanPainter.
#define SPAN_PAINTER(name, bpp, mono, orRule)                                                             \
  BOOL name(DriverPdev* pdev, POINTL a, POINTL b, const RealizedBrush* brush, BOOL xMajor, BOOL vertical, \
            BOOL horizontal, BOOL reversed, const LINEATTRS* pla, LineStyleState* pstyle) {               \
    return PaintSpan<bpp, mono, orRule>(pdev, a, b, brush, xMajor, vertical, horizontal, reversed, pla,   \
                                        pstyle);                                                          \
  }

// The And painters pass orRule as true: they add bits to the plane and never clear any.
SPAN_PAINTER(PaintSpan1bppColor, 1, false, false)
SPAN_PAINTER(PaintSpan1bppMono, 1, true, false)
SPAN_PAINTER(PaintSpanAnd1bppColor, 1, false, true)
SPAN_PAINTER(PaintSpanAnd1bppMono, 1, true, true)
SPAN_PAINTER(PaintSpan2bppColor, 2, false, false)
SPAN_PAINTER(PaintSpan2bppMono, 2, true, false)
SPAN_PAINTER(PaintSpanAnd2bppColor, 2, false, true)
SPAN_PAINTER(PaintSpanAnd2bppMono, 2, true, true)

BOOL SelectSpanPainter(DriverPdev* pdev, POINTL a, POINTL b, const RealizedBrush* brush, BOOL xMajor,
                       BOOL vertical, BOOL horizontal, BOOL reversed, const LINEATTRS* pla,
                       LineStyleState* pstyle, MIX mix) {
  // [two bits][mask pen][colour]
  static const PFN_PaintSpan kPainters[2][2][2] = {
      {{PaintSpan1bppMono, PaintSpan1bppColor}, {PaintSpanAnd1bppMono, PaintSpanAnd1bppColor}},
      {{PaintSpan2bppMono, PaintSpan2bppColor}, {PaintSpanAnd2bppMono, PaintSpanAnd2bppColor}},
  };
  const int twoBit = (pdev->wResMode & RESMODE_2BPP) != 0 ? 1 : 0;
  const int maskPen = mix == MIX_STROKE_MASKPEN ? 1 : 0;
  // The colour index is 1 for colour, so mono comes first in each innermost pair.
  const int color = JobDrawsColor(pdev) ? 1 : 0;
  return kPainters[twoBit][maskPen][color](pdev, a, b, brush, xMajor, vertical, horizontal, reversed, pla,
                                           pstyle);
}
