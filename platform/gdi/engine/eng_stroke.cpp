// EngStrokePath and EngStrokeAndFillPath: cosmetic one-pixel lines and
// geometric wide lines (widened into polygons filled by the winding rule).
#include <algorithm>
#include <cmath>

#include "engine.h"

namespace plat::gdi {
namespace {

// Strokes paths by turning them into horizontal spans. FlattenPath supplies polylines; cosmetic
// ones go straight to spans, while geometric ones become overlapping quads, joins and caps that
// ScanPolygons merges. StrokeOn picks the route and fills the spans on a bitmap or through
// DrawOnDevice. Widening works in FIX units, sixteenths of a pixel. CreateWidenedPath returns the
// same polygons as a path instead of drawing them.
constexpr double kPi = 3.14159265358979323846;

// Bresenham from a to b (pixels), the last pixel left out.
void CosmeticSegment(LONG x0, LONG y0, LONG x1, LONG y1, std::vector<Span>& spans) {
  // From (0,0) to (4,2) dx is 4, dy is 2 and err starts at 2; the walk visits (0,0), (1,0), (2,1),
  // (3,1), giving the spans 0..2 on row 0 and 2..4 on row 1.
  LONG dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  LONG sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  LONG err = dx - dy;
  LONG x = x0, y = y0;
  // Leaving out the end pixel keeps a vertex shared by two segments from being drawn twice, which
  // an XOR mix would show. A segment whose ends round to one pixel adds nothing.
  while (!(x == x1 && y == y1)) {
    // Grow the newest span while the walk stays on its row, to the right or to the left, so a flat
    // line becomes one span.
    if (!spans.empty() && spans.back().y == y && spans.back().x1 == x)
      ++spans.back().x1;
    else if (!spans.empty() && spans.back().y == y && spans.back().x0 == x + 1)
      --spans.back().x0;
    else
      spans.push_back(Span{y, x, x + 1});
    LONG e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x += sx;
    }
    if (e2 < dx) {
      err += dx;
      y += sy;
    }
  }
}

std::vector<Span> CosmeticSpans(const std::vector<Polyline>& lines) {
  std::vector<Span> spans;
  for (const Polyline& pl : lines) {
    size_t n = pl.pts.size();
    size_t segments = pl.closed ? n : n - 1;
    // The n >= 2 test also covers n = 0, where n - 1 wraps around to a huge count.
    for (size_t i = 0; i < segments && n >= 2; ++i) {
      const POINTFIX& a = pl.pts[i];
      const POINTFIX& b = pl.pts[(i + 1) % n];
      CosmeticSegment(FXTOLROUND(a.x), FXTOLROUND(a.y), FXTOLROUND(b.x), FXTOLROUND(b.y), spans);
    }
  }
  return spans;
}

struct Vec {
  double x, y;
};

std::vector<POINTFIX> ToFix(const std::vector<Vec>& poly) {
  // Same orientation for every piece, so the winding rule gives their union.
  double area = 0;
  // Shoelace sum over the edges; only its sign is used, to tell the direction in which the points
  // run.
  for (size_t i = 0; i < poly.size(); ++i) {
    const Vec& a = poly[i];
    const Vec& b = poly[(i + 1) % poly.size()];
    area += a.x * b.y - b.x * a.y;
  }
  std::vector<POINTFIX> out;
  for (const Vec& v : poly)
    out.push_back(POINTFIX{static_cast<FIX>(std::lround(v.x)), static_cast<FIX>(std::lround(v.y))});
  // With mixed directions, the windings of two overlapping pieces could cancel and leave a hole.
  if (area < 0) std::reverse(out.begin(), out.end());
  return out;
}

std::vector<Vec> Disc(Vec c, double r) {
  // r is in FIX units, so this is about one vertex per two pixels of circumference. A ten-pixel
  // line has r = 80, which gives 15.7 and so 16 vertices; a one-pixel line is raised to 8.
  int n = std::clamp(static_cast<int>(std::ceil(2 * kPi * r / 16 / 2)), 8, 128);
  std::vector<Vec> v;
  for (int i = 0; i < n; ++i) {
    double t = 2 * kPi * i / n;
    v.push_back(Vec{c.x + r * std::cos(t), c.y + r * std::sin(t)});
  }
  return v;
}

}  // namespace

// Gives each segment its own quad and adds separate pieces for joins and round caps. The pieces
// overlap freely, so the result has to be filled by the winding rule; alternate filling would
// punch holes where two of them meet.
std::vector<std::vector<POINTFIX>> WidenLines(const std::vector<Polyline>& lines, const LINEATTRS& la) {
  // Widths below one pixel count as one, so half is at least 8.
  double half = std::max(la.elWidth.e, 1.0f) * 16.0 / 2.0;  // FIX units
  std::vector<std::vector<POINTFIX>> polys;
  for (const Polyline& pl : lines) {
    std::vector<Vec> pts;
    // Repeated points are dropped because a zero-length segment would make the division by len
    // below fail.
    for (const POINTFIX& p : pl.pts)
      if (pts.empty() || pts.back().x != p.x || pts.back().y != p.y)
        pts.push_back(Vec{double(p.x), double(p.y)});
    // The same holds for a closed figure that repeats its first point at the end: its closing
    // segment would have no length.
    if (pl.closed && pts.size() > 1 && pts.front().x == pts.back().x && pts.front().y == pts.back().y)
      pts.pop_back();
    size_t n = pts.size();
    // A single point has no direction, so only round caps leave a mark, a disc.
    if (n == 1) {
      if (la.iEndCap == ENDCAP_ROUND) polys.push_back(ToFix(Disc(pts[0], half)));
      continue;
    }
    size_t segments = pl.closed ? n : n - 1;
    std::vector<Vec> normals;
    for (size_t i = 0; i < segments; ++i) {
      Vec a = pts[i], b = pts[(i + 1) % n];
      double len = std::hypot(b.x - a.x, b.y - a.y);
      Vec u{(b.x - a.x) / len, (b.y - a.y) / len};
      // The direction turned by a quarter and scaled to half the width: a segment running right
      // gives (0, half). normals[i] must stay paired with segment i for the join loop.
      Vec nn{-u.y * half, u.x * half};
      normals.push_back(nn);
      // Square caps lengthen the outer segments by half the width; a line of one segment is
      // lengthened at both ends.
      if (!pl.closed && la.iEndCap == ENDCAP_SQUARE) {
        if (i == 0) a = Vec{a.x - u.x * half, a.y - u.y * half};
        if (i == segments - 1) b = Vec{b.x + u.x * half, b.y + u.y * half};
      }
      polys.push_back(ToFix({{a.x + nn.x, a.y + nn.y},
                             {b.x + nn.x, b.y + nn.y},
                             {b.x - nn.x, b.y - nn.y},
                             {a.x - nn.x, a.y - nn.y}}));
    }
    // Joins at the inner vertices (and where a closed figure meets itself).
    for (size_t i = 0; i < n; ++i) {
      bool inner = pl.closed || (i > 0 && i + 1 < n);
      if (!inner) continue;
      Vec v = pts[i];
      // Normals of the segments before and after vertex i. In a closed triangle vertex 0 takes
      // normals[2] and normals[0].
      Vec n1 = normals[(i + segments - 1) % segments], n2 = normals[i % segments];
      if (la.iJoin == JOIN_ROUND) {
        polys.push_back(ToFix(Disc(v, half)));
        continue;
      }
      // Both sides get a piece, so the code need not work out which is the outside of the turn.
      for (int side : {1, -1}) {
        Vec p1{v.x + side * n1.x, v.y + side * n1.y}, p2{v.x + side * n2.x, v.y + side * n2.y};
        std::vector<Vec> tri{v, p1, p2};
        if (la.iJoin == JOIN_MITER) {
          Vec m{n1.x + n2.x, n1.y + n2.y};
          double ml = std::hypot(m.x, m.y);
          // The summed normals have length 2 * half * cos(half the turn). At a right angle cosHalf
          // is 0.707, so the miter ratio is 1.41, within the default limit of 10, and the tip lies
          // 1.41 * half from the vertex.
          double cosHalf = ml / (2 * half);
          double limit = la.eMiterLimit > 1 ? la.eMiterLimit : 10;
          // Past the limit, or when the line doubles back and the sum is nearly zero, tri stays
          // the plain bevel triangle.
          if (cosHalf > 1e-6 && 1 / cosHalf <= limit) {
            double tipLen = half / cosHalf;
            Vec tip{v.x + side * m.x / ml * tipLen, v.y + side * m.y / ml * tipLen};
            tri = {v, p1, tip, p2};
          }
        }
        polys.push_back(ToFix(tri));
      }
    }
    if (!pl.closed && la.iEndCap == ENDCAP_ROUND) {
      polys.push_back(ToFix(Disc(pts.front(), half)));
      polys.push_back(ToFix(Disc(pts.back(), half)));
    }
  }
  return polys;
}

namespace {

RECTL SpanBounds(const std::vector<Span>& spans) {
  // StrokeOn calls this with at least one span; an empty list would leave the rectangle inverted.
  RECTL b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const Span& s : spans) {
    b.left = std::min(b.left, s.x0);
    b.right = std::max(b.right, s.x1);
    b.top = std::min(b.top, s.y);
    b.bottom = std::max(b.bottom, s.y + 1);
  }
  return b;
}

BOOL StrokeOn(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, LINEATTRS* la,
              MIX mix) {
  uint8_t rop3 = Rop3FromR2(mix & 0xFF);
  Pattern pat;
  if (RopUsesP(rop3) && !EnginePattern(pbo, pptlBrushOrg, &pat)) return FALSE;
  std::vector<Polyline> lines = FlattenPath(ppo);
  // Without attributes or the geometric flag the line is cosmetic and its width is ignored.
  bool wide = la != nullptr && (la->fl & LA_GEOMETRIC);
  std::vector<std::vector<POINTFIX>> polys;
  std::vector<Span> spans;
  RECTL bounds;
  if (wide) {
    polys = WidenLines(lines, *la);
    if (polys.empty()) return TRUE;
    bounds = PolygonBounds(polys);
  } else {
    spans = CosmeticSpans(lines);
    if (spans.empty()) return TRUE;
    bounds = SpanBounds(spans);
  }
  auto draw = [&](SURFOBJ* target, const RECTL& limit) -> BOOL {
    // Polygons are scanned afresh within each target's limit, while cosmetic spans are used as
    // already computed.
    if (wide) {
      RECTL box = limit;
      if (pco != nullptr && pco->iDComplexity != DC_TRIVIAL) box = Intersect(box, pco->rclBounds);
      spans = ScanPolygons(polys, true, box);
    }
    FillSpans(target, spans, pco, limit, pat, rop3);
    return TRUE;
  };
  if (!IsDevice(pso)) return draw(pso, SurfaceBounds(pso));
  // Only the line's pixels go back to the device (see FillPathOn).
  if (wide) {
    RECTL box = SurfaceBounds(pso);
    if (pco != nullptr && pco->iDComplexity != DC_TRIVIAL) box = Intersect(box, pco->rclBounds);
    spans = ScanPolygons(polys, true, box);
  }
  // The clip must list the covered pixels before drawing starts, which is why the wide case is
  // scanned above as well as inside draw.
  CLIPOBJ* cover = CreateSpanClip(spans, pco);
  if (cover == nullptr) return FALSE;
  BOOL ok = DrawOnDevice(pso, cover, bounds, RopUsesD(rop3), draw);
  DeleteClip(cover);
  return ok;
}

}  // namespace

PATHOBJ* CreateWidenedPath(PATHOBJ* ppo, const LINEATTRS& la) {
  PATHOBJ* out = CreatePath();
  if (out == nullptr) return nullptr;
  for (const auto& poly : WidenLines(FlattenPath(ppo), la)) {
    // The polygons are triangles, quads or discs, so poly[0] exists and at least two more points
    // follow.
    PathMoveTo(out, poly[0]);
    PathLinesTo(out, poly.data() + 1, static_cast<ULONG>(poly.size() - 1));
    PathCloseFigure(out);
  }
  return out;
}

}  // namespace plat::gdi

using namespace plat::gdi;

PLATAPI BOOL APIENTRY EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                    POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  (void)pxo;  // widths are taken in device units
  if (pso == nullptr || ppo == nullptr) return FALSE;
  return StrokeOn(pso, ppo, pco, pbo, pptlBrushOrg, plineattrs, mix);
}

PLATAPI BOOL APIENTRY EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                           BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                           POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions) {
  (void)pxo;
  if (pso == nullptr || ppo == nullptr) return FALSE;
  // The fill goes first so that the stroke lies over its edge. If it fails, no stroke is drawn.
  if (!FillPathOn(pso, ppo, pco, pboFill, pptlBrushOrg, mixFill, flOptions)) return FALSE;
  return StrokeOn(pso, ppo, pco, pboStroke, pptlBrushOrg, plineattrs, mixFill);
}
