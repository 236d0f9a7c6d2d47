// Scan conversion and EngFillPath: pixel centres at integer device
// coordinates, inside by the alternate or winding rule, left and top edges
// inclusive.
#include <algorithm>

#include "engine.h"

namespace plat::gdi {
namespace {

// Turns the closed polygons of a path into horizontal pixel spans and either paints those spans or
// makes a clip of them. ScanPolygons is the shared core. FillPathOn paints its spans straight onto
// a bitmap; for a device surface it also passes them to CreateSpanClip, so that DrawOnDevice
// copies back just the covered pixels. CreatePathClip goes from path to clip without painting.
// Spans and rectangles are half-open, with x1, right and bottom outside, and an edge's dir is 1
// when the polygon runs towards larger y and -1 otherwise.
struct Edge {
  int64_t x0, y0, x1, y1;  // FIX, y0 < y1
  int dir;
};

// Smallest integer n with n * 16 >= v (v in FIX units).
LONG CeilPixel(int64_t v) {
  // Integer division truncates towards zero, which already rounds a negative value up, so only the
  // other branch adds 15: 17 gives 32 / 16 = 2, and -17 gives -(17 / 16) = -1.
  return static_cast<LONG>(v >= 0 ? (v + 15) / 16 : -((-v) / 16));
}

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  // Division truncates towards zero, so an inexact quotient of operands with different signs is
  // one too high: -1 / 16 gives 0 and becomes -1.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

// Walks the rows from top to bottom with a list of the edges that cross the current row, sorts
// their crossings and pairs them into spans clamped to clipBox. Spans come out by row and then by
// x, but two spans of a row may touch.
std::vector<Span> ScanPolygons(const std::vector<std::vector<POINTFIX>>& polys, bool winding,
                               const RECTL& clipBox) {
  std::vector<Edge> edges;
  int64_t minY = INT64_MAX, maxY = INT64_MIN;
  for (const auto& poly : polys) {
    size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
      const POINTFIX& a = poly[i];
      const POINTFIX& b = poly[(i + 1) % n];
      // A horizontal edge has no single crossing with a row and would make den zero below. A
      // one-point polygon, whose edge leads back to itself, drops out here too.
      if (a.y == b.y) continue;
      Edge e = a.y < b.y ? Edge{a.x, a.y, b.x, b.y, 1} : Edge{b.x, b.y, a.x, a.y, -1};
      edges.push_back(e);
      minY = std::min(minY, e.y0);
      maxY = std::max(maxY, e.y1);
    }
  }
  std::vector<Span> spans;
  if (edges.empty()) return spans;
  LONG yStart = std::max(CeilPixel(minY), clipBox.top);
  LONG yEnd = std::min(CeilPixel(maxY), clipBox.bottom);  // rows with centre < maxY
  // The order by y0 lets nextEdge move forward only: each edge is taken once, at the first scanned
  // row at or below its start.
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  std::vector<const Edge*> active;
  size_t nextEdge = 0;
  std::vector<std::pair<int64_t, int>> xs;  // crossing (FIX, exact up to floor), direction
  for (LONG y = yStart; y < yEnd; ++y) {
    int64_t sy = static_cast<int64_t>(y) * 16;
    while (nextEdge < edges.size() && edges[nextEdge].y0 <= sy) active.push_back(&edges[nextEdge++]);
    // An edge covers y0 up to but not including y1, so a vertex on a row counts once: with edges
    // 0..32 and 32..64, row 2 (sy = 32) drops the first and keeps the second. Edges that end above
    // the clip box leave here on the first row.
    active.erase(std::remove_if(active.begin(), active.end(), [sy](const Edge* e) { return e->y1 <= sy; }),
                 active.end());
    xs.clear();
    for (const Edge* e : active) {
      if (e->y0 > sy) continue;
      // x of the edge at sy, as a pixel boundary: the first pixel centre at
      // or right of the crossing.
      int64_t num = (e->x1 - e->x0) * (sy - e->y0);
      int64_t den = e->y1 - e->y0;
      int64_t xNum = e->x0 * den + num;                      // x * den in FIX
      // Dividing once, at the end, avoids rounding twice. For a vertical edge at x0 = 24 (1.5
      // pixels) with den = 16, xNum is 384 and (384 + 255) / 256 floors to 2, the first pixel
      // centre not left of the edge.
      int64_t px = FloorDiv(xNum + 16 * den - 1, 16 * den);  // ceil(x / 16)
      xs.emplace_back(px, e->dir);
    }
    // The pairing below needs the crossings from left to right. At equal x the -1 crossings come
    // first, so in winding mode two shapes that share an edge at x = 5 may give the spans 2..5 and
    // 5..8 rather than one.
    std::sort(xs.begin(), xs.end());
    int count = 0;
    int64_t start = 0;
    for (const auto& [x, dir] : xs) {
      // The winding rule is inside while the sum of directions is not zero; the alternate rule is
      // inside after an odd number of crossings.
      bool inBefore = winding ? count != 0 : (count & 1) != 0;
      count += winding ? dir : 1;
      bool inAfter = winding ? count != 0 : (count & 1) != 0;
      if (!inBefore && inAfter) {
        start = x;
      } else if (inBefore && !inAfter) {
        LONG x0 = static_cast<LONG>(std::max<int64_t>(start, clipBox.left));
        LONG x1 = static_cast<LONG>(std::min<int64_t>(x, clipBox.right));
        // Clamping may turn a span outside the box inside out, and a sliver between two pixel
        // centres has start equal to x; neither covers a pixel.
        if (x0 < x1) spans.push_back(Span{y, x0, x1});
      }
    }
  }
  return spans;
}

namespace {

// Figures with fewer than three points after flattening enclose no area and are left out.
std::vector<std::vector<POINTFIX>> FillPolygons(PATHOBJ* ppo) {
  std::vector<std::vector<POINTFIX>> polys;
  for (Polyline& pl : FlattenPath(ppo))
    if (pl.pts.size() >= 3) polys.push_back(std::move(pl.pts));  // every figure is closed for filling
  return polys;
}

}  // namespace

// Gives a pixel rectangle that surely holds all points; the extra 1 makes right and bottom
// exclusive even for a point on a whole pixel: x = 32 gives left 2 and right 3. With no points the
// result is inverted, so FillPathOn returns before it gets here.
RECTL PolygonBounds(const std::vector<std::vector<POINTFIX>>& polys) {
  RECTL b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const auto& poly : polys)
    for (const POINTFIX& p : poly) {
      b.left = std::min(b.left, FXTOLFLOOR(p.x));
      b.top = std::min(b.top, FXTOLFLOOR(p.y));
      b.right = std::max(b.right, FXTOLCEILING(p.x) + 1);
      b.bottom = std::max(b.bottom, FXTOLCEILING(p.y) + 1);
    }
  return b;
}

BOOL FillPathOn(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                FLONG flOptions) {
  uint8_t rop3 = Rop3FromR2(mix & 0xFF);
  Pattern pat;
  // The brush is looked up only if the raster operation reads a pattern; otherwise pat keeps its
  // default state and a missing brush does no harm.
  if (RopUsesP(rop3) && !EnginePattern(pbo, pptlBrushOrg, &pat)) return FALSE;
  auto polys = FillPolygons(ppo);
  if (polys.empty()) return TRUE;
  bool winding = (flOptions & FP_WINDINGMODE) != 0;
  RECTL bounds = PolygonBounds(polys);
  // Runs on either the surface itself or the window bitmap that DrawOnDevice supplies. limit is
  // the part of target that may be touched, so the polygons are scanned again for that box.
  auto draw = [&](SURFOBJ* target, const RECTL& limit) -> BOOL {
    RECTL box = limit;
    if (pco != nullptr && pco->iDComplexity != DC_TRIVIAL) box = Intersect(box, pco->rclBounds);
    FillSpans(target, ScanPolygons(polys, winding, box), pco, limit, pat, rop3);
    return TRUE;
  };
  if (!IsDevice(pso)) return draw(pso, SurfaceBounds(pso));
  // Only the filled pixels go back to the device: the rest of the window
  // holds paper white, not what the device shows there.
  RECTL box = SurfaceBounds(pso);
  if (pco != nullptr && pco->iDComplexity != DC_TRIVIAL) box = Intersect(box, pco->rclBounds);
  // The clip belongs to this function from here on and must live until DrawOnDevice has made its
  // copy, which uses it as the clip.
  CLIPOBJ* cover = CreateSpanClip(ScanPolygons(polys, winding, box), pco);
  if (cover == nullptr) return FALSE;
  // RopUsesD asks for the device's current pixels first, since such an operation combines with
  // what is already there.
  BOOL ok = DrawOnDevice(pso, cover, bounds, RopUsesD(rop3), draw);
  DeleteClip(cover);
  return ok;
}

// Builds a clip from spans in three steps: merge the runs of each row, cut them by pco, then join
// equal rows into taller rectangles. The spans may arrive in any order and may overlap.
CLIPOBJ* CreateSpanClip(std::vector<Span> spans, const CLIPOBJ* pco) {
  // Merging looks at the last run only, so the runs of a row must be adjacent and ordered by x0.
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
  // Overlapping or touching runs of a row become one.
  std::vector<Span> runs;
  for (const Span& sp : spans) {
    if (sp.x0 >= sp.x1) continue;
    // With <=, the runs 2..5 and 5..8 of a row join into 2..8.
    if (!runs.empty() && runs.back().y == sp.y && sp.x0 <= runs.back().x1)
      runs.back().x1 = std::max(runs.back().x1, sp.x1);
    else
      runs.push_back(sp);
  }
  // Without a clip this box lets everything through; a complex clip is cut by its bounds here and
  // by its single rectangles below.
  RECTL box{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  if (pco != nullptr && pco->iDComplexity != DC_TRIVIAL) box = pco->rclBounds;
  bool complex = pco != nullptr && pco->iDComplexity == DC_COMPLEX;
  std::vector<RECTL> clip = complex ? ClipRects(pco) : std::vector<RECTL>{};
  std::vector<RECTL> rects;
  for (const Span& sp : runs) {
    RECTL r = Intersect(RECTL{sp.x0, sp.y, sp.x1, sp.y + 1}, box);
    if (RectEmpty(r)) continue;
    if (!complex) {
      rects.push_back(r);
      continue;
    }
    // The clip's rectangles of this row, left to right.
    for (const RECTL& c : clip) {
      if (c.top > sp.y || c.bottom <= sp.y) continue;
      RECTL q = Intersect(r, c);
      if (!RectEmpty(q)) rects.push_back(q);
    }
  }
  // Rows with the same runs as the row above grow that row's rectangles.
  std::vector<RECTL> bands;
  size_t prevStart = 0, prevCount = 0;
  for (size_t i = 0; i < rects.size();) {
    size_t j = i;
    while (j < rects.size() && rects[j].top == rects[i].top) ++j;
    // A row extends the bands above only if it has as many runs and starts exactly where they end,
    // so a skipped row begins new bands. The run 2..8 on rows 3, 4 and 5 becomes one rectangle
    // with top 3 and bottom 6.
    bool same = prevCount == j - i && prevCount > 0 && bands[prevStart].bottom == rects[i].top;
    for (size_t k = 0; same && k < prevCount; ++k)
      same =
          bands[prevStart + k].left == rects[i + k].left && bands[prevStart + k].right == rects[i + k].right;
    if (same) {
      for (size_t k = 0; k < prevCount; ++k) bands[prevStart + k].bottom = rects[i].bottom;
    } else {
      // These two mark the bands of the latest distinct row, the only ones that the next row can
      // extend.
      prevStart = bands.size();
      prevCount = j - i;
      bands.insert(bands.end(), rects.begin() + static_cast<ptrdiff_t>(i),
                   rects.begin() + static_cast<ptrdiff_t>(j));
    }
    i = j;
  }
  return CreateClipFromBands(std::move(bands));
}

CLIPOBJ* CreatePathClip(PATHOBJ* ppo, FLONG flOptions, const CLIPOBJ* pco, const RECTL& limit) {
  RECTL box = limit;
  if (pco != nullptr && pco->iDComplexity != DC_TRIVIAL) box = Intersect(box, pco->rclBounds);
  // The scan is confined to the bounds of pco, but a complex clip has gaps within them, so
  // CreateSpanClip still needs pco itself.
  return CreateSpanClip(ScanPolygons(FillPolygons(ppo), (flOptions & FP_WINDINGMODE) != 0, box), pco);
}

}  // namespace plat::gdi

using namespace plat::gdi;

PLATAPI BOOL APIENTRY EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                                  POINTL* pptlBrushOrg, MIX mix, FLONG flOptions) {
  if (pso == nullptr || ppo == nullptr) return FALSE;
  return FillPathOn(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}
