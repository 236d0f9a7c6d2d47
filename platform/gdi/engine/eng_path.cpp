// Path objects: figures of lines and Bezier curves in 28.4 fixed point,
// their enumeration in records and their flattening.
#include <algorithm>
#include <cmath>

#include "engine.h"

namespace plat::gdi {
namespace {

// Holds paths as figures of lines and curves, hands them out in records and turns curves into
// short lines. The Path functions append to the last figure and refresh the summary in PATHOBJ
// through UpdateFlags. PATHOBJ_vEnumStart and PATHOBJ_bEnum walk the figures with a cursor kept in
// the path itself, so a path has one enumeration at a time. A figure has at least its start point,
// and bezier has one entry fewer than pts: bezier[i - 1] belongs to pts[i].
struct Figure {
  std::vector<POINTFIX> pts;
  std::vector<bool> bezier;  // per point after the first: part of a curve
  bool closed = false;
};

struct Path {
  PATHOBJ po{};
  std::vector<Figure> figures;
  // Enumeration: figure and next point index inside it.
  size_t fig = 0, at = 0;
  // PATHDATA points into this buffer, so a record's points hold only until the next PATHOBJ_bEnum
  // or until the path is deleted.
  std::vector<POINTFIX> record;
};

Path* PathOf(PATHOBJ* ppo) {
  // Works because po is the first member of Path; it must stay there.
  return reinterpret_cast<Path*>(ppo);
}

void UpdateFlags(Path* p) {
  ULONG curves = 0;
  bool beziers = false, integers = true;
  for (const Figure& f : p->figures) {
    for (size_t i = 1; i < f.pts.size(); ++i) {
      if (f.bezier[i - 1]) {
        beziers = true;
        // A curve adds three points in a row, and exactly one of three consecutive indices is a
        // multiple of 3, so each curve counts once even after lines: with points 2, 3 and 4 it
        // counts at 3.
        if (i % 3 == 0) ++curves;
      } else {
        ++curves;
      }
    }
    // The low 4 bits are the fraction, so zero means a whole pixel.
    for (const POINTFIX& pt : f.pts) integers = integers && (pt.x & 15) == 0 && (pt.y & 15) == 0;
  }
  p->po.cCurves = curves;
  p->po.fl = (beziers ? PO_BEZIERS : 0) | (integers ? PO_ALL_INTEGERS : 0);
}

// Drawing on after a closed figure starts a new one at the closed figure's start point; an empty
// path starts at 0,0. The reference is valid only until figures grows.
Figure& OpenFigure(Path* p) {
  if (p->figures.empty() || p->figures.back().closed) {
    Figure f;
    POINTFIX start{0, 0};
    if (!p->figures.empty() && !p->figures.back().pts.empty()) start = p->figures.back().pts.front();
    f.pts.push_back(start);
    p->figures.push_back(f);
  }
  return p->figures.back();
}

void FlattenBezier(const POINTFIX& p0, const POINTFIX& p1, const POINTFIX& p2, const POINTFIX& p3,
                   std::vector<POINTFIX>& out) {
  // Enough steps that each chord stays within about a quarter pixel.
  double dd = std::max(std::hypot(p0.x - 2.0 * p1.x + p2.x, p0.y - 2.0 * p1.y + p2.y),
                       std::hypot(p1.x - 2.0 * p2.x + p3.x, p1.y - 2.0 * p2.y + p3.y));
  // Steps grow with the square root of the bend: dd = 96 gives sqrt(144) = 12. Evenly spaced
  // control points give dd = 0, and the clamp keeps one step so that the end point is still added.
  int steps = std::clamp(static_cast<int>(std::ceil(std::sqrt(dd * 6.0 / 4.0))), 1, 1024);
  // Starts at 1 because the caller's list already ends with p0; the last step has t = 1 and lands
  // exactly on p3.
  for (int i = 1; i <= steps; ++i) {
    double t = static_cast<double>(i) / steps, u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    out.push_back(POINTFIX{static_cast<FIX>(std::lround(a * p0.x + b * p1.x + c * p2.x + d * p3.x)),
                           static_cast<FIX>(std::lround(a * p0.y + b * p1.y + c * p2.y + d * p3.y))});
  }
}

}  // namespace

PATHOBJ* CreatePath() {
  if (!AllocationAllowed()) return nullptr;
  auto* p = new Path;
  // An empty path has no fractional point, which agrees with what UpdateFlags would compute.
  p->po.fl = PO_ALL_INTEGERS;
  return &p->po;
}

void PathMoveTo(PATHOBJ* ppo, POINTFIX pt) {
  Path* p = PathOf(ppo);
  if (!p->figures.empty() && p->figures.back().pts.size() == 1 && !p->figures.back().closed)
    p->figures.back().pts[0] = pt;  // a move after a move replaces it
  else {
    Figure f;
    f.pts.push_back(pt);
    p->figures.push_back(f);
  }
  UpdateFlags(p);
}

void PathLinesTo(PATHOBJ* ppo, const POINTFIX* pts, ULONG count) {
  Path* p = PathOf(ppo);
  Figure& f = OpenFigure(p);
  for (ULONG i = 0; i < count; ++i) {
    f.pts.push_back(pts[i]);
    f.bezier.push_back(false);
  }
  UpdateFlags(p);
}

void PathBeziersTo(PATHOBJ* ppo, const POINTFIX* pts, ULONG count) {
  Path* p = PathOf(ppo);
  Figure& f = OpenFigure(p);
  // Only whole groups of three are taken: with count = 7 the last point is ignored.
  for (ULONG i = 0; i + 3 <= count; i += 3) {
    for (ULONG k = 0; k < 3; ++k) {
      f.pts.push_back(pts[i + k]);
      f.bezier.push_back(true);
    }
  }
  UpdateFlags(p);
}

void PathCloseFigure(PATHOBJ* ppo) {
  Path* p = PathOf(ppo);
  // The summary in PATHOBJ does not depend on closing, so UpdateFlags is not needed.
  if (!p->figures.empty()) p->figures.back().closed = true;
}

void DeletePath(PATHOBJ* ppo) {
  delete PathOf(ppo);
}

std::vector<Polyline> FlattenPath(PATHOBJ* ppo) {
  std::vector<Polyline> out;
  if (ppo == nullptr) return out;
  for (const Figure& f : PathOf(ppo)->figures) {
    Polyline pl;
    // The closing line is not added as a point; users of the polyline must go by this flag.
    pl.closed = f.closed;
    pl.pts.push_back(f.pts[0]);
    for (size_t i = 1; i < f.pts.size();) {
      if (f.bezier[i - 1] && i + 2 < f.pts.size()) {
        FlattenBezier(f.pts[i - 1], f.pts[i], f.pts[i + 1], f.pts[i + 2], pl.pts);
        i += 3;
      } else {
        pl.pts.push_back(f.pts[i]);
        ++i;
      }
    }
    out.push_back(std::move(pl));
  }
  return out;
}

PATHOBJ* CreateFlattenedPath(PATHOBJ* ppo) {
  PATHOBJ* flat = CreatePath();
  if (flat == nullptr) return nullptr;
  for (const Polyline& pl : FlattenPath(ppo)) {
    PathMoveTo(flat, pl.pts[0]);
    Path* p = PathOf(flat);
    // Points are appended directly, so that UpdateFlags runs once at the end and not for each
    // point.
    Figure& f = p->figures.back();
    for (size_t i = 1; i < pl.pts.size(); ++i) {
      f.pts.push_back(pl.pts[i]);
      f.bezier.push_back(false);
    }
    f.closed = pl.closed;
  }
  UpdateFlags(PathOf(flat));
  return flat;
}

}  // namespace plat::gdi

using namespace plat::gdi;

PLATAPI VOID APIENTRY PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  if (ppo == nullptr) return;
  Path* p = PathOf(ppo);
  p->fig = 0;
  p->at = 0;
}

// Returns one record of either lines or curves, never both; a figure that mixes them is split. The
// result says whether more follows, so the last record comes with FALSE and must still be used.
PLATAPI BOOL APIENTRY PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  if (ppo == nullptr || ppd == nullptr) return FALSE;
  Path* p = PathOf(ppo);
  *ppd = PATHDATA{};
  if (p->fig >= p->figures.size()) return FALSE;
  const Figure& f = p->figures[p->fig];
  FLONG flags = 0;
  p->record.clear();
  size_t i = p->at;
  size_t limit = Switches().pathBatch;
  if (i == 0) {
    // A figure's first record starts with its start point.
    flags |= PD_BEGINSUBPATH | PD_RESETSTYLE;
    p->record.push_back(f.pts[0]);
    i = 1;
  }
  if (i < f.pts.size()) {
    bool bez = f.bezier[i - 1];
    if (bez) flags |= PD_BEZIERS;
    size_t end = i;
    while (end < f.pts.size() && f.bezier[end - 1] == bez) ++end;
    if (limit != 0) {
      // The start point uses up room too, and curves are not split: with a limit of 5, a first
      // record has room for 4, cut to 3, which is one curve.
      size_t room = limit > p->record.size() ? limit - p->record.size() : 0;
      if (bez) room -= room % 3;
      if (room == 0) room = bez ? 3 : 1;  // at least one segment or curve
      end = std::min(end, i + room);
    }
    for (size_t k = i; k < end; ++k) p->record.push_back(f.pts[k]);
    i = end;
  }
  if (i >= f.pts.size()) {
    flags |= PD_ENDSUBPATH;
    if (f.closed) flags |= PD_CLOSEFIGURE;
    ++p->fig;
    p->at = 0;
  } else {
    // The figure goes on in the next record, which begins with the next new point and does not
    // repeat the last one.
    p->at = i;
  }
  ppd->flags = flags;
  ppd->count = static_cast<ULONG>(p->record.size());
  ppd->pptfx = p->record.data();
  return p->fig < p->figures.size() ? TRUE : FALSE;
}

// Covers the control points as well, so the box may be larger than the curve itself. A path
// without points gives all zeros.
PLATAPI VOID APIENTRY PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx) {
  if (prectfx == nullptr) return;
  *prectfx = RECTFX{0, 0, 0, 0};
  if (ppo == nullptr) return;
  bool first = true;
  for (const Figure& f : PathOf(ppo)->figures) {
    for (const POINTFIX& pt : f.pts) {
      if (first) {
        *prectfx = RECTFX{pt.x, pt.y, pt.x, pt.y};
        first = false;
      }
      prectfx->xLeft = std::min(prectfx->xLeft, pt.x);
      prectfx->yTop = std::min(prectfx->yTop, pt.y);
      prectfx->xRight = std::max(prectfx->xRight, pt.x);
      prectfx->yBottom = std::max(prectfx->yBottom, pt.y);
    }
  }
}
