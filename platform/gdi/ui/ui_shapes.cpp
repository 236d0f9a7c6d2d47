// Lines, rectangles, ellipses and polygons on memory DCs, as the screen
// draws them: cosmetic lines leave out their last pixel, outlines run on the
// last column and row inside the rectangle, every pixel once through the
// DC's ROP2.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "ui_draw.h"

namespace plat::gdi::ui {
namespace {

using Pixel = std::pair<LONG, LONG>;  // (y, x)

// Dash lengths of the cosmetic styles, in pixels, on first.
std::vector<DWORD> DashOf(const PenAttrs& pen) {
  switch (pen.style & PS_STYLE_MASK) {
    case PS_DASH:
      return {18, 6};
    case PS_DOT:
      return {3, 3};
    case PS_DASHDOT:
      return {9, 6, 3, 6};
    case PS_DASHDOTDOT:
      return {9, 3, 3, 3, 3, 3};
    case PS_ALTERNATE:
      return {1, 1};
    case PS_USERSTYLE:
      return pen.user;
  }
  return {};
}

// Where a styled line stands in its pattern: carried from segment to segment.
struct Styler {
  std::vector<DWORD> dash;
  DWORD total = 0;
  DWORD at = 0;
  explicit Styler(const PenAttrs& pen) : dash(DashOf(pen)) {
    for (DWORD d : dash) total += d;
  }
  // True for an "on" pixel; moves on one pixel.
  bool Next() {
    if (!total) return true;
    DWORD p = at++ % total;
    for (size_t i = 0; i < dash.size(); ++i) {
      if (p < dash[i]) return i % 2 == 0;
      p -= dash[i];
    }
    return true;
  }
};

// Bresenham from a to b, b left out.
template <class F>
void Walk(POINT a, POINT b, F f) {
  LONG dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  LONG sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  LONG err = dx + dy;
  LONG x = a.x, y = a.y;
  while (x != b.x || y != b.y) {
    f(x, y);
    LONG e2 = 2 * err;
    if (e2 >= dy) err += dy, x += sx;
    if (e2 <= dx) err += dx, y += sy;
  }
}

// The pixels a pen puts down along a path; dash gaps apart.
struct Stroke {
  std::set<Pixel> on, gap;
};

Stroke Trace(const PenAttrs& pen, const std::vector<POINT>& pts, bool close) {
  Stroke s;
  Styler st(pen);
  LONG w = pen.Geometric() ? std::max<LONG>(pen.width, 1) : 1;
  LONG lo = -(w - 1) / 2, hi = w / 2;
  auto put = [&](LONG x, LONG y) {
    bool on = w > 1 || st.Next();
    for (LONG yy = y + lo; yy <= y + hi; ++yy)
      for (LONG xx = x + lo; xx <= x + hi; ++xx) (on ? s.on : s.gap).insert({yy, xx});
  };
  size_t n = pts.size();
  for (size_t i = 0; i + 1 < n; ++i) Walk(pts[i], pts[i + 1], put);
  if (close && n > 1) Walk(pts[n - 1], pts[0], put);
  // A wide pen also covers the end point.
  if (w > 1 && !close && n) put(pts[n - 1].x, pts[n - 1].y);
  for (const Pixel& p : s.on) s.gap.erase(p);
  return s;
}

void DrawStroke(Canvas& c, const PenAttrs& pen, const std::vector<POINT>& pts, bool close) {
  if (pen.Null() || pts.size() < 2) return;
  Stroke s = Trace(pen, pts, close);
  COLORREF colour = Resolve(c.dc(), pen.color);
  for (const Pixel& p : s.on) c.Mix(p.second, p.first, colour);
  // Gaps of a styled cosmetic pen take the background colour when opaque.
  if (c.dc()->bkMode == OPAQUE) {
    COLORREF bk = Resolve(c.dc(), c.dc()->bkColor);
    for (const Pixel& p : s.gap) c.Mix(p.second, p.first, bk);
  }
}

void FillSpans(Canvas& c, const std::vector<Span>& spans, const BrushAttrs& b, bool useRop2) {
  if (b.Null()) return;
  for (const Span& s : spans)
    for (LONG x = std::max<LONG>(s.x0, 0); x < std::min(s.x1, c.Width()); ++x) c.Brush(x, s.y, b, useRop2);
}

std::vector<POINT> Points(const POINT* pts, int count) {
  return std::vector<POINT>(pts, pts + count);
}

// Pixels inside the ellipse of a box (right and bottom out).
std::set<Pixel> EllipsePixels(LONG l, LONG t, LONG r, LONG b) {
  std::set<Pixel> in;
  double cx = (l + r - 1) / 2.0, cy = (t + b - 1) / 2.0;
  double a = std::max((r - l - 1) / 2.0, 0.5), e = std::max((b - t - 1) / 2.0, 0.5);
  for (LONG y = t; y < b; ++y)
    for (LONG x = l; x < r; ++x) {
      double u = (x - cx) / a, v = (y - cy) / e;
      if (u * u + v * v <= 1.0 + 1e-9) in.insert({y, x});
    }
  return in;
}

// The pixels of a set that lie within n steps of its outside.
std::set<Pixel> Rim(const std::set<Pixel>& in, LONG n) {
  std::set<Pixel> rim, inner = in;
  for (LONG k = 0; k < n; ++k) {
    std::set<Pixel> next;
    for (const Pixel& p : inner) {
      bool edge = !inner.count({p.first - 1, p.second}) || !inner.count({p.first + 1, p.second}) ||
                  !inner.count({p.first, p.second - 1}) || !inner.count({p.first, p.second + 1});
      (edge ? rim : next).insert(p);
    }
    inner = std::move(next);
  }
  return rim;
}

}  // namespace

BOOL LineTo(Dc* dc, int x, int y) {
  Canvas c(dc);
  POINT from = dc->cur;
  dc->cur = POINT{x, y};
  DrawStroke(c, CurrentPen(dc), {from, POINT{x, y}}, false);
  return TRUE;
}

BOOL Polyline(Dc* dc, const POINT* pts, int count) {
  if (!pts || count < 2) return FALSE;
  Canvas c(dc);
  DrawStroke(c, CurrentPen(dc), Points(pts, count), false);
  return TRUE;
}

BOOL Polygon(Dc* dc, const POINT* pts, int count) {
  if (!pts || count < 2) return FALSE;
  Canvas c(dc);
  std::vector<POINT> fig = Points(pts, count);
  FillSpans(c, PolygonSpans({fig}, dc->fillMode), CurrentBrush(dc), true);
  DrawStroke(c, CurrentPen(dc), fig, true);
  return TRUE;
}

BOOL Rectangle(Dc* dc, int l, int t, int r, int b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  Canvas c(dc);
  PenAttrs pen = CurrentPen(dc);
  if (pen.Null()) {
    // Without a pen the fill is one pixel smaller each way, as on Windows.
    FillSpans(c, PolygonSpans({{{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}}}, ALTERNATE),
              CurrentBrush(dc), true);
    return TRUE;
  }
  if (r - l < 2 || b - t < 2) return TRUE;
  LONG w = pen.Geometric() ? std::max<LONG>(pen.width, 1) : 1;
  FillSpans(c, PolygonSpans({{{l + 1, t + 1}, {r - 1, t + 1}, {r - 1, b - 1}, {l + 1, b - 1}}}, ALTERNATE),
            CurrentBrush(dc), true);
  if (w == 1) {
    DrawStroke(c, pen, {{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}}, true);
    return TRUE;
  }
  // A wide pen's frame lies inside the rectangle.
  std::set<Pixel> box;
  for (LONG y = t; y < b; ++y)
    for (LONG x = l; x < r; ++x) box.insert({y, x});
  COLORREF colour = Resolve(dc, pen.color);
  for (const Pixel& p : Rim(box, w)) c.Mix(p.second, p.first, colour);
  return TRUE;
}

int FillRect(Dc* dc, const RECT* rc, HBRUSH brush) {
  if (!rc || !client::ObjectOf(brush)) return FALSE;
  Canvas c(dc);
  BrushAttrs b = BrushOf(brush);
  // FillRect paints with the brush alone: no mix.
  for (LONG y = std::max<LONG>(rc->top, 0); y < std::min(rc->bottom, c.Height()); ++y)
    for (LONG x = std::max<LONG>(rc->left, 0); x < std::min(rc->right, c.Width()); ++x)
      c.Brush(x, y, b, false);
  return TRUE;
}

}  // namespace plat::gdi::ui

using namespace plat::gdi::ui;
namespace client = plat::gdi::client;

PLATAPI BOOL WINAPI Ellipse(HDC hdc, int l, int t, int r, int b) {
  Dc* dc = MemoryDc(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  Canvas c(dc);
  std::set<Pixel> in = EllipsePixels(l, t, r, b);
  PenAttrs pen = CurrentPen(dc);
  std::set<Pixel> rim =
      pen.Null() ? std::set<Pixel>{} : Rim(in, pen.Geometric() ? std::max<LONG>(pen.width, 1) : 1);
  BrushAttrs brush = CurrentBrush(dc);
  if (!brush.Null())
    for (const Pixel& p : in)
      if (!rim.count(p)) c.Brush(p.second, p.first, brush);
  COLORREF colour = Resolve(dc, pen.color);
  for (const Pixel& p : rim) c.Mix(p.second, p.first, colour);
  return TRUE;
}

PLATAPI int WINAPI SetROP2(HDC hdc, int rop2) {
  Dc* dc = client::DcOf(hdc);
  if (!dc || rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
  return std::exchange(dc->rop2, rop2);
}

PLATAPI int WINAPI GetROP2(HDC hdc) {
  Dc* dc = client::DcOf(hdc);
  return dc ? dc->rop2 : 0;
}

PLATAPI COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  Dc* dc = MemoryDc(hdc);
  if (!dc) return CLR_INVALID;
  return Canvas(dc).Get(x, y);
}

PLATAPI COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  Dc* dc = MemoryDc(hdc);
  if (!dc) return CLR_INVALID;
  Canvas c(dc);
  if (!c.Inside(x, y)) return CLR_INVALID;
  c.Put(x, y, Resolve(dc, color));
  return c.Get(x, y);
}
