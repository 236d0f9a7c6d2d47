// Pixels of a memory DC's bitmap and the colour mixes GDI applies to them.
#include "ui_canvas.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace plat::gdi::ui {
namespace {

// Reads and writes single pixels of the bitmap selected into a memory DC, whatever its depth or
// row order, and works out the colours that go into them. Canvas::Brush gets a colour from
// BrushColor, which passes stored colours through Resolve, and hands it to Mix, where the DC's
// ROP2 combines it with the present pixel before Put stores it. PolygonSpans touches no bitmap: it
// turns figures into row spans for a caller to paint.
BYTE Rop2Channel(int rop2, BYTE p, BYTE d) {
  // R2_* - 1 is the truth table over (pen bit, destination bit).
  unsigned table = unsigned(rop2 - 1) & 0xF;
  BYTE out = 0;
  // Each set row of the table adds the bits where pen and destination match that row. R2_COPYPEN
  // is 13, so the table is binary 1100 and rows 2 and 3 together give back p.
  for (int i = 0; i < 4; ++i) {
    if (!((table >> i) & 1)) continue;
    BYTE pp = (i & 2) ? p : BYTE(~p);
    BYTE dd = (i & 1) ? d : BYTE(~d);
    out |= BYTE(pp & dd);
  }
  return out;
}

// The same method with three inputs: bit 2 of the row number is the pattern, bit 1 the source, bit
// 0 the destination. 0xCC sets rows 2, 3, 6 and 7, exactly those with the source bit on, so the
// result is s.
BYTE Rop3Channel(BYTE rop, BYTE p, BYTE s, BYTE d) {
  BYTE out = 0;
  for (int i = 0; i < 8; ++i) {
    if (!((rop >> i) & 1)) continue;
    BYTE pp = (i & 4) ? p : BYTE(~p);
    BYTE ss = (i & 2) ? s : BYTE(~s);
    BYTE dd = (i & 1) ? d : BYTE(~d);
    out |= BYTE(pp & ss & dd);
  }
  return out;
}

template <class F>
COLORREF PerChannel(COLORREF a, COLORREF b, COLORREF c, F f) {
  COLORREF out = 0;
  for (int sh = 0; sh < 24; sh += 8) out |= COLORREF(f(BYTE(a >> sh), BYTE(b >> sh), BYTE(c >> sh))) << sh;
  return out;
}

bool HatchBit(ULONG hatch, LONG x, LONG y) {
  // The hatch repeats every 8 pixels from the bitmap's origin, not from the shape, so adjoining
  // fills line up.
  x &= 7, y &= 7;
  switch (hatch) {
    case HS_HORIZONTAL:
      return y == 7;
    case HS_VERTICAL:
      return x == 7;
    case HS_FDIAGONAL:
      return x == y;
    case HS_BDIAGONAL:
      return x + y == 7;
    case HS_CROSS:
      return x == 7 || y == 7;
    default:
      return x == y || x + y == 7;
  }
}

// Nearest of black and white for a 1-bit pixel.
bool White(COLORREF c) {
  return GetRValue(c) + GetGValue(c) + GetBValue(c) >= 3 * 128;
}

}  // namespace

Dc* MemoryDc(HDC hdc) {
  Dc* dc = client::DcOf(hdc);
  return dc && dc->memoryDc ? dc : nullptr;
}

HGDIOBJ DefaultBitmap() {
  // Built on the first call and then shared by later callers.
  static HGDIOBJ stock = [] {
    HGDIOBJ h = CreateBitmap(1, 1, 1, 1, nullptr);
    if (auto* o = client::ObjectOf(h)) {
      o->stock = true;
      o->bitmap->bits[0] = 0x80;  // white, as a new memory DC's pixel is
    }
    return h;
  }();
  return stock;
}

// The canvas holds a plain pointer to the bitmap, so it must not be used after the DC lets that
// bitmap go.
Canvas::Canvas(Dc* dc) : dc_(dc), dib_(dc ? dc->selectedBitmap.get() : nullptr) {}

// Does no range check; callers test Inside first. In a bottom-up bitmap 10 rows high, y 0 is
// stored row 9.
BYTE* Canvas::Row(LONG y) const {
  LONG row = dib_->bottomUp ? dib_->cy - 1 - y : y;
  return dib_->bits.data() + size_t(row) * size_t(dib_->stride);
}

COLORREF Canvas::Get(LONG x, LONG y) const {
  if (!Inside(x, y)) return CLR_INVALID;
  BYTE* r = Row(y);
  switch (dib_->format) {
    case BMF_1BPP: {
      // The leftmost pixel is the high bit: x 10 is bit 5 of byte 1.
      bool bit = (r[x / 8] >> (7 - x % 8)) & 1;
      if (dib_->hasColors) return dib_->colors[bit ? 1 : 0];
      return bit ? 0xFFFFFF : 0;
    }
    case BMF_32BPP:
      return RGB(r[x * 4 + 2], r[x * 4 + 1], r[x * 4]);
    default:
      return RGB(r[x * 3 + 2], r[x * 3 + 1], r[x * 3]);
  }
}

void Canvas::Put(LONG x, LONG y, COLORREF c) {
  if (!Inside(x, y)) return;
  BYTE* r = Row(y);
  switch (dib_->format) {
    case BMF_1BPP: {
      bool bit = dib_->hasColors ? (c & 0xFFFFFF) == (dib_->colors[1] & 0xFFFFFF) : White(c);
      BYTE m = BYTE(0x80 >> (x % 8));
      // Eight pixels share this byte, so only the masked bit may change.
      r[x / 8] = bit ? BYTE(r[x / 8] | m) : BYTE(r[x / 8] & ~m);
      return;
    }
    case BMF_32BPP:
      r[x * 4] = GetBValue(c), r[x * 4 + 1] = GetGValue(c), r[x * 4 + 2] = GetRValue(c), r[x * 4 + 3] = 0;
      return;
    default:
      r[x * 3] = GetBValue(c), r[x * 3 + 1] = GetGValue(c), r[x * 3 + 2] = GetRValue(c);
  }
}

void Canvas::Mix(LONG x, LONG y, COLORREF pen) {
  if (!Inside(x, y)) return;
  if (dc_->rop2 == R2_COPYPEN)
    Put(x, y, pen);
  else
    Put(x, y, Rop2(dc_->rop2, pen, Get(x, y)));
}

bool Canvas::BrushColor(const BrushAttrs& b, LONG x, LONG y, COLORREF* out) const {
  // False tells the caller to leave the pixel alone: a null brush, a hatch gap on a transparent
  // DC, or a pattern brush without a bitmap.
  switch (b.style) {
    case BS_NULL:
      return false;
    case BS_HATCHED:
      if (HatchBit(b.hatch, x, y)) {
        *out = Resolve(dc_, b.color);
        return true;
      }
      if (dc_->bkMode != OPAQUE) return false;
      *out = Resolve(dc_, dc_->bkColor);
      return true;
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT: {
      const Dib* p = b.pattern.get();
      if (!p) return false;
      // C++ remainders keep the sign, so the size is added and reduced again: x -3 in a tile 8
      // wide gives 5.
      LONG px = ((x % p->cx) + p->cx) % p->cx, py = ((y % p->cy) + p->cy) % p->cy;
      const BYTE* r = p->bits.data() + size_t(p->bottomUp ? p->cy - 1 - py : py) * size_t(p->stride);
      if (p->format == BMF_1BPP) {
        // A monochrome pattern takes the text colour for 0 and the background for 1.
        bool bit = (r[px / 8] >> (7 - px % 8)) & 1;
        *out = p->hasColors ? p->colors[bit] : Resolve(dc_, bit ? dc_->bkColor : dc_->textColor);
      } else {
        int bpp = p->format == BMF_32BPP ? 4 : 3;
        *out = RGB(r[px * bpp + 2], r[px * bpp + 1], r[px * bpp]);
      }
      return true;
    }
    default:
      *out = Resolve(dc_, b.color);
      return true;
  }
}

void Canvas::Brush(LONG x, LONG y, const BrushAttrs& b, bool useRop2) {
  COLORREF c;
  if (!Inside(x, y) || !BrushColor(b, x, y, &c)) return;
  if (useRop2)
    Mix(x, y, c);
  else
    Put(x, y, c);
}

COLORREF Resolve(const Dc* dc, COLORREF c) {
  // A high byte of 1 marks a palette index in the low 16 bits; other values are taken as plain RGB
  // with the high byte dropped.
  if ((c >> 24) == 0x01) {
    PALETTEENTRY pe{};
    if (dc && dc->palette && GetPaletteEntries(dc->palette, c & 0xFFFF, 1, &pe) == 1)
      return RGB(pe.peRed, pe.peGreen, pe.peBlue);
    return 0;  // an index past the palette is black
  }
  return c & 0xFFFFFF;
}

COLORREF Rop2(int rop2, COLORREF pen, COLORREF dst) {
  return PerChannel(pen, dst, 0, [&](BYTE p, BYTE d, BYTE) { return Rop2Channel(rop2, p, d); });
}

COLORREF Rop3(BYTE rop, COLORREF pat, COLORREF src, COLORREF dst) {
  return PerChannel(pat, src, dst, [&](BYTE p, BYTE s, BYTE d) { return Rop3Channel(rop, p, s, d); });
}

PenAttrs CurrentPen(const Dc* dc) {
  auto* o = client::ObjectOf(dc->pen);
  return o && o->kind == client::ObjKind::Pen ? o->pen : PenAttrs{};
}

BrushAttrs BrushOf(HGDIOBJ h) {
  auto* o = client::ObjectOf(h);
  if (o && o->kind == client::ObjKind::Brush) return o->brush;
  // A handle that is not a brush acts as a null brush, so nothing is painted.
  BrushAttrs none;
  none.style = BS_NULL;
  return none;
}

BrushAttrs CurrentBrush(const Dc* dc) {
  return BrushOf(dc->brush);
}

std::vector<Span> PolygonSpans(const std::vector<std::vector<POINT>>& figures, int fillMode) {
  struct Edge {
    double x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  LONG top = INT_MAX, bottom = INT_MIN;
  for (const auto& f : figures)
    for (size_t i = 0; i < f.size(); ++i) {
      // The last vertex joins back to the first, so figures need not repeat their starting point.
      POINT a = f[i], b = f[(i + 1) % f.size()];
      top = std::min({top, a.y, b.y});
      bottom = std::max({bottom, a.y, b.y});
      // A horizontal edge never crosses a sample row, and would divide by zero in the slope below.
      if (a.y == b.y) continue;
      if (a.y < b.y)
        edges.push_back({double(a.x), double(a.y), double(b.x), double(b.y), 1});
      else
        edges.push_back({double(b.x), double(b.y), double(a.x), double(a.y), -1});
    }
  std::vector<Span> spans;
  // With no vertices top stays above bottom and the loop does not run.
  for (LONG y = top; y < bottom; ++y) {
    std::vector<std::pair<double, int>> xs;
    // An edge owns its upper end but not its lower one, so a vertex where two edges meet going
    // down counts once.
    for (const Edge& e : edges)
      if (e.y0 <= y && y < e.y1) xs.emplace_back(e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir);
    std::sort(xs.begin(), xs.end());
    int wind = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      // WINDING sums edge directions and fills where the sum is not zero; otherwise crossings are
      // counted and odd gaps are filled.
      wind += fillMode == WINDING ? xs[i].second : 1;
      bool in = fillMode == WINDING ? wind != 0 : (wind & 1) != 0;
      if (!in) continue;
      // Rounding both ends up keeps x0 in and x1 out: crossings at 2.5 and 5.0 give pixels 3 and
      // 4, and a shape starting at 5.0 takes pixel 5 without overlap.
      LONG x0 = LONG(std::ceil(xs[i].first)), x1 = LONG(std::ceil(xs[i + 1].first));
      if (x1 > x0) spans.push_back(Span{y, x0, x1});
    }
  }
  return spans;
}

}  // namespace plat::gdi::ui
