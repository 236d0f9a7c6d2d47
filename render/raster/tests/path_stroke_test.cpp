// Paths stroked through DrvStrokePath in the plane mode, against a plain
// per-pixel model of the rules: points rounded from 28.4 (floor of
// (v + 8) / 16), turned onto the sheet, segments classed and ordered,
// clipped to each clip rectangle (right and bottom excluded; the far end of
// a forward segment is never drawn, so its major axis is cut at the far
// edge itself), extra rows for the y-doubled mode and extra rows or
// columns for adjusted lines, and pixels from R(n, d) = ((n * 10 / d) +
// 5) / 10. Fills go back to GDI and come in again as paints.
#include "render_raster/path_stroke.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "path_test_device.h"
#include "platform/internal/gdi_engine.h"
#include "render_core/driver_entry.h"

namespace {

using path_test::DeviceSpec;
using path_test::PathDevice;
using Pixel = std::pair<LONG, LONG>;

// ---- The model ------------------------------------------------------------------

LONG ModelRound(int64_t n, int64_t d) {
  // The division cuts to one decimal digit, then adds half a unit: R(7, 2) is 35, plus 5 is 40,
  // giving 4. Both divisions truncate toward zero, so a negative quotient does not round to the
  // nearest: R(-38, 10) gives -3. The 64-bit operands keep the factor of 10 from overflowing on
  // large sheets.
  return LONG((n * 10 / d + 5) / 10);
}

LONG ModelPixel(FIX v) {
  // C++ division truncates toward zero, so the negative branch rebuilds the floor by hand. For v =
  // -9, t is -1 and the result is -((1 + 15) / 16) = -1, where plain division would give 0. A half
  // rounds up: v = 8 gives 1 and v = -8 gives 0.
  const int64_t t = int64_t(v) + 8;
  return LONG(t >= 0 ? t / 16 : -((-t + 15) / 16));
}

// Computes the expected pixels without touching the planes. Polyline rounds and turns the points,
// Segment classes and orders each pair, and Piece cuts and walks the line and its copies. The
// device is held by reference and read for its page area and size, so it must outlive the model.
struct Model {
  PathDevice& dev;
  bool yDoubled, adjust, landscape;

  POINTL Sheet(LONG x, LONG y) const {
    // Landscape makes logical y the sheet column and counts logical x upward from the last sheet
    // row, so x = 0 lands on row cxPageArea - 1.
    POINTL p = landscape ? POINTL{y, dev.Pdev()->cxPageArea - 1 - x} : POINTL{x, y};
    // Doubling comes after the turn because it is the sheet's rows that double, whichever logical
    // axis they came from. A path point therefore lands on an even row; odd rows come from cuts,
    // slopes and the extra copies.
    if (yDoubled) p.y *= 2;
    return p;
  }
  RECTL SheetRect(const RECTL& r) const {
    const LONG A = dev.Pdev()->cxPageArea;
    // The edges turn without the -1 that points need, because right and bottom are exclusive. With
    // A = 80, columns 20 to 29 turn into rows 59 down to 50, and the rectangle {20, 30} becomes
    // the rows {50, 60}.
    RECTL m = landscape ? RECTL{r.top, A - r.right, r.bottom, A - r.left} : r;
    // The near edges are clamped here, before doubling. The far edges stay as they are until
    // Segment and Piece limit them to the device size.
    if (m.left < 0) m.left = 0;
    if (m.top < 0) m.top = 0;
    if (yDoubled) {
      m.top *= 2;
      m.bottom *= 2;
    }
    return m;
  }

  // One axis of the cut; ends outside on the same side: nothing left.
  static bool CutX(POINTL& a, POINTL& b, LONG lo, LONG hi) {
    // Both bounds are inclusive. Equal x values are settled here, which also keeps the divisor
    // further down from being zero: an end is moved only when the two x values still differ.
    if (a.x == b.x) return a.x >= lo && a.x <= hi;
    if (std::max(a.x, b.x) < lo || std::min(a.x, b.x) > hi) return false;
    // The ends are cut in order, and the second cut interpolates from the first end's new,
    // truncated position. Swapping the ends could therefore change the result by a pixel, which is
    // why Segment orders them first.
    POINTL* ends[2] = {&a, &b};
    for (POINTL* e : ends) {
      LONG c = e->x < lo ? lo : e->x > hi ? hi : e->x;
      if (c == e->x) continue;
      // Linear interpolation at x = c, truncated toward zero. For a = (0, 0), b = (10, 5) and c =
      // 4 it is (0 * -6 + 5 * -4) / -10 = 2. The y must be worked out before x is stored, since e
      // points at a or b and the formula reads both.
      e->y = LONG((int64_t(a.y) * (c - b.x) + int64_t(b.y) * (a.x - c)) / (int64_t(a.x) - b.x));
      e->x = c;
    }
    return true;
  }
  static bool Cut(POINTL& a, POINTL& b, LONG left, LONG top, LONG right, LONG bottom) {
    if (right < left || bottom < top) return false;
    if (!CutX(a, b, left, right)) return false;
    // Swapping the coordinates lets CutX do the y axis too. The x cut comes first, and its
    // truncated y values feed this one, so the order is part of the rule being modelled.
    std::swap(a.x, a.y);
    std::swap(b.x, b.y);
    const bool ok = CutX(a, b, top, bottom);
    std::swap(a.x, a.y);
    std::swap(b.x, b.y);
    // What is left must have some length; a line that only touches the rectangle in one point
    // draws nothing.
    return ok && !(a.x == b.x && a.y == b.y);
  }

  // A piece clipped to rc (exclusive), drawn by the painter the segment's
  // flags pick.
  void Piece(std::set<Pixel>& out, POINTL a, POINTL b, RECTL rc, bool xMajor, bool horizontal,
             bool vertical) const {
    rc.left = std::max<LONG>(rc.left, 0);
    rc.top = std::max<LONG>(rc.top, 0);
    rc.right = std::min(rc.right, dev.Width());
    rc.bottom = std::min(rc.bottom, dev.Rows());
    // The bounds given to Cut are inclusive. On the minor axis the limit is the last pixel inside,
    // on the major axis the edge itself, because the walking loops stop before b. With right = 40,
    // an x-major piece is cut at 40 and draws up to 39.
    if (!Cut(a, b, rc.left, rc.top, xMajor ? rc.right : rc.right - 1, xMajor ? rc.bottom - 1 : rc.bottom))
      return;
    if (a.y == b.y) {  // drawn to its last pixel inside
      // A y-major line is cut with bottom as an allowed value, so a piece that came out flat can
      // sit on the excluded row and has to be dropped here.
      if (a.y >= rc.bottom) return;
      // Flat pieces are drawn including b.x, unlike the other loops, so the end must be pulled
      // back inside the exclusive right edge.
      b.x = std::min(b.x, rc.right - 1);
      if (b.x < a.x) return;
    } else if (a.x == b.x && a.x >= rc.right) {
      // The counterpart for x-major lines: right was an allowed value in the cut, so an upright
      // piece may stand on the excluded column.
      return;
    }
    // The loop is picked by the flags of the original cut, not by the shape of this piece, so a
    // copy is drawn the same way as the line it came from even if its own cut differs.
    if (horizontal) {
      for (LONG x = a.x; x <= b.x; ++x) out.insert({x, a.y});
    } else if (vertical) {
      for (LONG y = a.y; y < b.y; ++y) out.insert({a.x, y});
    } else if (xMajor) {
      // The row comes from the cut ends, not from the whole line, so truncation at a clip edge can
      // shift the pixels of a slanted piece. For (0, 0) to (10, 5), x = 3 gives 15 / 10, which
      // rounds to row 2. A piece of no width does not enter the loop, so the divisor is not zero.
      for (LONG x = a.x; x < b.x; ++x)
        out.insert(
            {x, ModelRound(int64_t(b.y - a.y) * x + int64_t(a.y) * b.x - int64_t(b.y) * a.x, b.x - a.x)});
    } else {
      for (LONG y = a.y; y < b.y; ++y)
        out.insert(
            {ModelRound(int64_t(b.x - a.x) * y + int64_t(b.y) * a.x - int64_t(a.y) * b.x, b.y - a.y), y});
    }
  }

  // Shifts the clip along with a copy. On a shift up or left, an edge that would go below zero
  // stays where it is, and the two edges are judged separately: with d = -1, {0, 30} becomes {0,
  // 29}.
  static RECTL Moved(RECTL r, LONG dx, LONG dy) {
    auto mv = [](LONG& lo, LONG& hi, LONG d) {
      if (d >= 0) {
        lo += d;
        hi += d;
      } else {
        if (lo >= -d) lo += d;
        if (hi >= -d) hi += d;
      }
    };
    mv(r.left, r.right, dx);
    mv(r.top, r.bottom, dy);
    return r;
  }

  // An unstyled segment in sheet coordinates against one rectangle.
  void Segment(std::set<Pixel>& out, POINTL p0, POINTL p1, const RECTL& rc) const {
    // Points that round to the same pixel draw nothing, which also covers the closing segment of a
    // one-point figure.
    if (p0.x == p1.x && p0.y == p1.y) return;
    bool xMajor = false;
    if (p0.x != p1.x) {
      // The quotient truncates, so 0 means |dy| < |dx| and an exact diagonal counts as y-major.
      // With doubled rows the limit is |dy| < 2|dx|: (10, 19) gives 1 and is x-major, (10, 20)
      // gives 2 and is y-major.
      const LONG q = (p1.y - p0.y) / (p1.x - p0.x);
      xMajor = yDoubled ? (q >= -1 && q <= 1) : q == 0;
    }
    // Lines run left to right or top to bottom whatever the pen's direction, so the end left
    // undrawn is the right or lower one. The major coordinates cannot be equal here, because a
    // line with equal y and different x is x-major.
    const bool swap = xMajor ? p0.x > p1.x : p0.y > p1.y;
    POINTL a = swap ? p1 : p0, b = swap ? p0 : p1;
    // Clip once to learn the flags the copies follow.
    POINTL ca = a, cb = b;
    RECTL r = rc;
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min(r.right, dev.Width());
    r.bottom = std::min(r.bottom, dev.Rows());
    if (!Cut(ca, cb, r.left, r.top, xMajor ? r.right : r.right - 1, xMajor ? r.bottom - 1 : r.bottom)) return;
    if (ca.y == cb.y) {
      if (ca.y >= r.bottom) return;
      cb.x = std::min(cb.x, r.right - 1);
      if (cb.x < ca.x) return;
    } else if (ca.x == cb.x && ca.x >= r.right) {
      return;
    }
    // The flags describe the cut piece, not the segment. A slightly slanted line whose visible
    // part lies on one row counts as horizontal, and so is drawn to its last pixel and may send
    // its copies downward.
    const bool horizontal = ca.y == cb.y, vertical = ca.x == cb.x;
    Piece(out, ca, cb, rc, xMajor, horizontal, vertical);
    std::vector<std::pair<LONG, LONG>> offsets;
    // Shallow lines on doubled rows get a second row, and two more when adjusted. Copies go up,
    // except that a horizontal copy which would pass above row 0 goes down instead: row 8 also
    // gets 7, 6 and 5, row 0 gets 1, 2 and 3, and row 1 gets 0, 3 and 4.
    if (yDoubled && xMajor) {
      offsets.push_back({0, horizontal && ca.y == 0 ? 1 : -1});
      if (adjust) {
        offsets.push_back({0, horizontal && ca.y <= 1 ? 2 : -2});
        offsets.push_back({0, horizontal && ca.y <= 2 ? 3 : -3});
      }
    } else if (adjust) {
      if (horizontal && ca.y == 0)
        offsets.push_back({0, 1});
      else if (vertical && ca.x == 0)
        offsets.push_back({1, 0});
      else if (xMajor)
        offsets.push_back({0, -1});
      else
        offsets.push_back({-1, 0});
    }
    // Copies start from the ends already cut and take a rectangle moved by the same offset, so
    // they keep the line's length instead of being cut again at the old edge. Whatever still falls
    // off the sheet is cut in Piece.
    for (auto [dx, dy] : offsets)
      Piece(out, {ca.x + dx, ca.y + dy}, {cb.x + dx, cb.y + dy}, Moved(rc, dx, dy), xMajor, horizontal,
            vertical);
  }

  // A polyline of FIX points (one subpath, optionally closed) against the
  // logical clip rectangles (empty: the bounds alone).
  std::set<Pixel> Polyline(const std::vector<POINTFIX>& pts, bool closed, const RECTL& bounds,
                           const std::vector<RECTL>& rects) const {
    // A set, because copies, corners and overlapping rectangles can name the same pixel more than
    // once, and a tile level does not depend on how often it is written.
    std::set<Pixel> out;
    std::vector<RECTL> sheetRects;
    if (rects.empty()) {
      sheetRects.push_back(SheetRect(bounds));
    } else {
      for (RECTL r : rects) {
        // The comparisons are strict, so a rectangle that only touches the bounds gets through,
        // becomes empty in the intersection and draws nothing.
        if (r.left > bounds.right || r.top > bounds.bottom || r.right < bounds.left || r.bottom < bounds.top)
          continue;
        r = {std::max(r.left, bounds.left), std::max(r.top, bounds.top), std::min(r.right, bounds.right),
             std::min(r.bottom, bounds.bottom)};
        sheetRects.push_back(SheetRect(r));
      }
    }
    std::vector<POINTL> s;
    for (const POINTFIX& p : pts) s.push_back(Sheet(ModelPixel(p.x), ModelPixel(p.y)));
    auto seg = [&](POINTL p0, POINTL p1) {
      // The whole segment is cut afresh for each rectangle, not passed on from the one before, so
      // each piece has its own cut ends and flags.
      for (const RECTL& rc : sheetRects) Segment(out, p0, p1, rc);
    };
    for (size_t i = 1; i < s.size(); ++i) seg(s[i - 1], s[i]);
    // The order of these two points does not matter, since Segment sorts the ends itself.
    if (closed) seg(s.front(), s.back());
    return out;
  }
};

// The planes with the pixels set to the brush's tile levels.
void ApplyTiles(PathDevice& dev, std::vector<BYTE> planes[4], const RealizedBrush* brush,
                const std::set<Pixel>& pixels) {
  // Works on copies of the planes and changes just the listed pixels. Comparing whole planes
  // afterwards therefore catches stray writes as well as missing ones. An empty plane is skipped.
  const LONG cb = LONG(dev.Pdev()->cbPlaneLine);
  for (int p = 0; p < 4; ++p) {
    if (planes[p].empty()) continue;
    for (const Pixel& px : pixels)
      PathDevice::SetLevelIn(planes[p], cb, dev.Bpp(), px.first, px.second,
                             dev.TileLevel(brush, p, px.first, px.second));
  }
}

POINTFIX Fix(LONG x, LONG y, LONG fx = 0, LONG fy = 0) {
  // The last two arguments are sixteenths of a pixel and may be negative. Fix(2, 3, 7, 8) is (39,
  // 56), which rounds to pixel (2, 4).
  return POINTFIX{x * 16 + fx, y * 16 + fy};
}

// A path of subpaths (each a polyline, closed when asked).
struct PathObject {
  // The object owns the path and deletes it at the end of its scope. It must not be copied, or the
  // same path would be deleted twice.
  PATHOBJ* ppo = plat::gdi::CreatePath();
  ~PathObject() { plat::gdi::DeletePath(ppo); }
  void Add(const std::vector<POINTFIX>& pts, bool closed = false) {
    // Starts a new subpath, so pts must hold at least one point. A single point adds no line,
    // which gives the one-point figure used further down.
    plat::gdi::PathMoveTo(ppo, pts[0]);
    if (pts.size() > 1) plat::gdi::PathLinesTo(ppo, pts.data() + 1, ULONG(pts.size() - 1));
    if (closed) plat::gdi::PathCloseFigure(ppo);
  }
};

// Owns its clip as PathObject owns its path. Both constructors store the result of a create call,
// and the destructor hands it back to the engine.
struct ClipObject {
  CLIPOBJ* pco;
  explicit ClipObject(const RECTL& bounds) : pco(plat::gdi::CreateTrivialClip(bounds)) {}
  explicit ClipObject(const std::vector<RECTL>& rects)
      : pco(plat::gdi::CreateClip(rects.data(), ULONG(rects.size()), nullptr)) {}
  ~ClipObject() { plat::gdi::DeleteClip(pco); }
};

BOOL Stroke(PathDevice& dev, PathObject& path, CLIPOBJ* pco, BRUSHOBJ* pbo, LINEATTRS* pla = nullptr,
            MIX mix = 0x0D0D) {
  // A zeroed LINEATTRS means a solid cosmetic line without a style array. The default mix, 0x0D0D,
  // is R2_COPYPEN in both the foreground and background bytes.
  LINEATTRS plain{};
  POINTL org{0, 0};
  return DrvStrokePath(dev.Surface(), path.ppo, pco, nullptr, pbo, &org, pla != nullptr ? pla : &plain, mix);
}

// Counts a pixel as drawn when its level is not zero. That needs a sheet that starts blank and
// tiles without zero levels, so the tests that use it fill the brush with 0xFF first.
std::set<Pixel> Inked(PathDevice& dev, int plane = 3) {
  std::set<Pixel> out;
  for (LONG y = 0; y < dev.Rows(); ++y)
    for (LONG x = 0; x < dev.Width(); ++x)
      if (dev.Level(plane, x, y) != 0) out.insert({x, y});
  return out;
}

void FillTiles(RealizedBrush* brush, BYTE v) {
  BYTE* base = reinterpret_cast<BYTE*>(brush);
  // The offsets count bytes from the start of the brush, so one run from the first tile set to
  // dwTilesEnd covers them all.
  memset(base + brush->adwOffset[0], v, brush->dwTilesEnd - brush->adwOffset[0]);
}

// ---- Directions, clips and modes -------------------------------------------------

struct ModeCase {
  const char* name;
  WORD resolution, resMode;
  bool landscape;
  bool adjust;
};

const ModeCase kModes[] = {
    {"portrait", 600, 0, false, false},
    {"landscape", 600, 0, true, false},
    {"y-doubled", 600, RESMODE_600_FINE, false, false},
    {"y-doubled-adjusted", 600, RESMODE_600_FINE, false, true},
    {"adjusted", 600, 0, false, true},
    {"two-bit", 600, RESMODE_2BPP, false, false},
};

// Ends around the centre (60, 40) in every octant and on every axis, with
// sub-pixel parts that round both ways.
const LONG kRays[][4] = {
    {50, 0, 3, 0},    {50, 13, 7, 9},  {44, 31, 8, -8},  {35, 35, 0, 0},  {13, 37, -3, 5}, {0, 35, 0, 7},
    {-11, 36, 9, 0},  {-35, 35, 0, 0}, {-50, 21, -9, 2}, {-50, 0, 0, -8}, {-47, -9, 4, 4}, {-33, -35, 1, 1},
    {-6, -35, 0, -7}, {0, -37, 5, 0},  {21, -36, -2, 3}, {35, -35, 0, 0}, {50, -30, 8, 8}, {49, -4, -1, 6},
    {2, 1, 0, 0},     {1, -3, 0, 0},   {-4, 1, 0, 0},    {-2, -2, 0, 0},
};

TEST(StrokePath, EveryOctantInEveryModeMatchesTheModel) {
  uint32_t seed = 1;
  for (const ModeCase& m : kModes) {
    for (const auto& r : kRays) {
      SCOPED_TRACE(std::string(m.name) + " ray " + std::to_string(r[0]) + "," + std::to_string(r[1]));
      // The seed goes up for each device and brush, so contents vary between cases but repeat from
      // run to run. Adding or reordering cases changes the data of those that follow.
      PathDevice dev(DeviceSpec{128, 80, m.resolution, m.resMode, true, false, m.landscape}, seed++);
      if (m.adjust) dev.Pdev()->devmode.wDetailFlags |= DETAIL_ADJUST_LINE;
      RealizedBrush* brush = dev.MakeBrush(seed++);
      BRUSHOBJ bo{0x123456, brush, 0};
      const LONG cx = dev.Pdev()->cxLogical, cy = dev.Pdev()->cyLogical;
      // The parts 5 and -3 both round to 0, so the start stays on the centre pixel. The ray's y is
      // halved before its sixteenths are added: {50, 13, 7, 9} ends 50 columns right and 6 + 9/16
      // rows down, which rounds to 7.
      const POINTFIX from = Fix(cx / 2, cy / 2, 5, -3),
                     to = Fix(cx / 2 + r[0], cy / 2 + r[1] / 2, r[2], r[3]);
      PathObject path;
      path.Add({from, to});
      ClipObject clip(RECTL{0, 0, cx, cy});
      Model model{dev, (m.resMode & RESMODE_600_FINE) != 0, m.adjust, m.landscape};
      std::vector<BYTE> expect[4];
      // The planes are copied before the stroke, so the expected picture holds the old contents
      // wherever the line does not go.
      for (int p = 0; p < 4; ++p) expect[p] = dev.Plane(p);
      ApplyTiles(dev, expect, brush, model.Polyline({from, to}, false, RECTL{0, 0, cx, cy}, {}));
      ASSERT_TRUE(Stroke(dev, path, clip.pco, &bo));
      for (int p = 0; p < 4; ++p) ASSERT_EQ(dev.Plane(p), expect[p]) << "plane " << p;
    }
  }
}

struct ClipCase {
  const char* name;
  std::vector<RECTL> rects;
};

// Lines through each edge and corner of the clip, and through the joins of
// a complex clip.
TEST(StrokePath, ClippedThroughEveryEdgeMatchesTheModel) {
  // The complex clip joins at x = 50 and y = 30, and the bands include one that is a single row
  // high, from 21 to 22.
  const ClipCase clips[] = {
      {"rect", {{20, 12, 90, 60}}},
      {"rect-at-origin", {{0, 0, 57, 33}}},
      {"complex", {{10, 5, 50, 30}, {50, 5, 100, 20}, {30, 30, 110, 70}, {0, 40, 25, 75}}},
      {"bands", {{15, 10, 95, 14}, {15, 14, 95, 21}, {15, 21, 95, 22}, {15, 22, 95, 50}}},
  };
  // Several lines lie right on the edges of the first clip: row 59 and column 89 are the last ones
  // inside, row 60 is the first outside, and the line on row 12 starts one pixel to the left and
  // ends on the excluded column 90.
  const std::vector<std::vector<POINTFIX>> lines = {
      {Fix(0, 20), Fix(127, 40)},
      {Fix(5, 0), Fix(30, 79)},
      {Fix(120, 2), Fix(3, 77)},
      {Fix(60, -10), Fix(70, 90)},
      {Fix(-10, -30), Fix(20, 30)},
      {Fix(40, 79), Fix(100, 0)},
      {Fix(19, 12), Fix(90, 12)},
      {Fix(50, 0), Fix(50, 79)},
      {Fix(89, 0), Fix(89, 79)},
      {Fix(0, 59), Fix(127, 59)},
      {Fix(0, 60), Fix(127, 60)},
      {Fix(10, 5), Fix(110, 74)},
      {Fix(-5, 3), Fix(25, 3), Fix(25, 60), Fix(100, 45)},
  };
  uint32_t seed = 300;
  for (const ModeCase& m : kModes) {
    for (const ClipCase& c : clips) {
      for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(std::string(m.name) + " " + c.name + " line " + std::to_string(i));
        PathDevice dev(DeviceSpec{128, 80, m.resolution, m.resMode, true, false, m.landscape}, seed++);
        if (m.adjust) dev.Pdev()->devmode.wDetailFlags |= DETAIL_ADJUST_LINE;
        RealizedBrush* brush = dev.MakeBrush(seed++);
        BRUSHOBJ bo{0x123456, brush, 0};
        ClipObject clip(c.rects);
        PathObject path;
        path.Add(lines[i]);
        Model model{dev, (m.resMode & RESMODE_600_FINE) != 0, m.adjust, m.landscape};
        // Any other clip is described fully by its bounds; the empty list tells Polyline to use
        // those.
        const std::vector<RECTL> rects =
            clip.pco->iDComplexity == DC_COMPLEX ? plat::gdi::ClipRects(clip.pco) : std::vector<RECTL>{};
        std::vector<BYTE> expect[4];
        for (int p = 0; p < 4; ++p) expect[p] = dev.Plane(p);
        ApplyTiles(dev, expect, brush, model.Polyline(lines[i], false, clip.pco->rclBounds, rects));
        ASSERT_TRUE(Stroke(dev, path, clip.pco, &bo));
        for (int p = 0; p < 4; ++p) ASSERT_EQ(dev.Plane(p), expect[p]) << "plane " << p;
      }
    }
  }
}

// A line crossing from one clip rectangle into the next along its major
// axis has no hole at the join (the cut points here lie on the line).
TEST(StrokePath, MajorAxisClipJoinsLeaveNoGap) {
  struct Case {
    const char* name;
    std::vector<RECTL> rects;
    POINTL a, b;
  };
  // Both joins cut at whole pixels. The first line has slope 1/2 and meets x = 40 at y = 3 + 19 =
  // 22; the second loses one column every two rows and meets y = 30 at x = 100 - 14 = 86. So both
  // halves lie on the uncut line.
  const Case cases[] = {
      {"x-major-across-columns", {{0, 0, 40, 80}, {40, 0, 128, 70}}, {2, 3}, {120, 62}},
      {"y-major-across-rows", {{0, 0, 128, 30}, {0, 30, 110, 80}}, {100, 2}, {62, 78}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PathDevice dev(DeviceSpec{128, 80});
    RealizedBrush* brush = dev.MakeBrush(5);
    FillTiles(brush, 0xFF);
    BRUSHOBJ bo{0x123456, brush, 0};
    ClipObject clip(c.rects);
    ASSERT_EQ(clip.pco->iDComplexity, DC_COMPLEX);
    PathObject path;
    path.Add({Fix(c.a.x, c.a.y), Fix(c.b.x, c.b.y)});
    ASSERT_TRUE(Stroke(dev, path, clip.pco, &bo));
    // The expected pixels come from the whole line without any clip, so a hole, a doubled-back
    // pixel or a shift at the join shows up as a difference.
    std::set<Pixel> expect;
    const bool xMajor = std::abs(c.b.x - c.a.x) > std::abs(c.b.y - c.a.y);
    if (xMajor) {
      for (LONG x = c.a.x; x < c.b.x; ++x)
        expect.insert(
            {x, ModelRound(int64_t(c.b.y - c.a.y) * x + int64_t(c.a.y) * c.b.x - int64_t(c.b.y) * c.a.x,
                           c.b.x - c.a.x)});
    } else {
      for (LONG y = c.a.y; y < c.b.y; ++y)
        expect.insert(
            {ModelRound(int64_t(c.b.x - c.a.x) * y + int64_t(c.b.y) * c.a.x - int64_t(c.a.y) * c.b.x,
                        c.b.y - c.a.y),
             y});
    }
    EXPECT_EQ(Inked(dev), expect);
  }
}

// ---- Y-doubled rows and adjusted lines ----------------------------------------------

TEST(StrokePath, DoubledAndAdjustedLinesTakeTheirExtraRowsAndColumns) {
  struct Case {
    const char* name;
    WORD resMode;
    bool adjust;
    POINTFIX a, b;
    std::vector<Pixel> expect;
  };
  // Takes both ends in, while col below leaves out y1, just as horizontal lines are drawn to their
  // last pixel and vertical ones stop before it.
  auto row = [](LONG y, LONG x0, LONG x1) {
    std::vector<Pixel> v;
    for (LONG x = x0; x <= x1; ++x) v.push_back({x, y});
    return v;
  };
  auto col = [](LONG x, LONG y0, LONG y1) {
    std::vector<Pixel> v;
    for (LONG y = y0; y < y1; ++y) v.push_back({x, y});
    return v;
  };
  auto cat = [](std::vector<std::vector<Pixel>> parts) {
    std::vector<Pixel> v;
    for (auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
  };
  // The points are logical and the expected pixels are sheet rows, so in the doubled mode y = 5 is
  // row 10, and a column from 1 to 4 covers rows 2 to 7.
  const Case cases[] = {
      {"doubled-row-0-goes-down", RESMODE_600_FINE, false, Fix(3, 0), Fix(12, 0),
       cat({row(0, 3, 12), row(1, 3, 12)})},
      {"doubled-row-5-goes-up", RESMODE_600_FINE, false, Fix(3, 5), Fix(12, 5),
       cat({row(10, 3, 12), row(9, 3, 12)})},
      {"doubled-adjusted-row-0", RESMODE_600_FINE, true, Fix(3, 0), Fix(12, 0),
       cat({row(0, 3, 12), row(1, 3, 12), row(2, 3, 12), row(3, 3, 12)})},
      {"doubled-adjusted-row-4", RESMODE_600_FINE, true, Fix(3, 4), Fix(12, 4),
       cat({row(8, 3, 12), row(7, 3, 12), row(6, 3, 12), row(5, 3, 12)})},
      {"adjusted-row-0-goes-down", 0, true, Fix(3, 0), Fix(12, 0), cat({row(0, 3, 12), row(1, 3, 12)})},
      {"adjusted-row-5-goes-up", 0, true, Fix(3, 5), Fix(12, 5), cat({row(5, 3, 12), row(4, 3, 12)})},
      {"adjusted-column-0-goes-right", 0, true, Fix(0, 2), Fix(0, 9), cat({col(0, 2, 9), col(1, 2, 9)})},
      {"adjusted-column-9-goes-left", 0, true, Fix(9, 2), Fix(9, 9), cat({col(9, 2, 9), col(8, 2, 9)})},
      {"doubled-column-keeps-one", RESMODE_600_FINE, false, Fix(6, 1), Fix(6, 4), col(6, 2, 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PathDevice dev(DeviceSpec{32, 16, 600, c.resMode});
    if (c.adjust) dev.Pdev()->devmode.wDetailFlags |= DETAIL_ADJUST_LINE;
    RealizedBrush* brush = dev.MakeBrush(2);
    FillTiles(brush, 0xFF);
    BRUSHOBJ bo{0x123456, brush, 0};
    ClipObject clip(RECTL{0, 0, 32, 16});
    PathObject path;
    path.Add({c.a, c.b});
    ASSERT_TRUE(Stroke(dev, path, clip.pco, &bo));
    EXPECT_EQ(Inked(dev), std::set<Pixel>(c.expect.begin(), c.expect.end()));
  }
}

// ---- Styles ---------------------------------------------------------------------

TEST(StrokePath, StyleStepsPerUnitFollowTheLineLength) {
  struct Case {
    const char* name;
    WORD resolution, resMode;
    POINTL a, b;
    BOOL xMajor;
    DWORD steps;
  };
  // The results fit d * resolution / (25 * L), with d the major length and L the line length: 100
  // * 600 / (100 * 25) = 24. The doubled 300 mode counts as 600. The single-row column halves to
  // length 0 and must give 0 steps.
  const Case cases[] = {
      {"horizontal-600", 600, 0, {0, 0}, {100, 0}, TRUE, 24},
      {"horizontal-300", 300, 0, {0, 0}, {100, 0}, TRUE, 12},
      {"horizontal-300-doubled", 300, RESMODE_300_DOUBLED, {0, 0}, {100, 0}, TRUE, 24},
      {"horizontal-1200", 1200, 0, {0, 0}, {100, 0}, TRUE, 48},
      // L = 50, d = 40: 40 * 600 / 1250.
      {"three-four-five", 600, 0, {0, 0}, {30, 40}, FALSE, 19},
      // dy' = 20, L = 23 (23^2 >= 500), d = 40: 24000 / 575.
      {"y-doubled-steep", 600, RESMODE_600_FINE, {0, 0}, {10, 40}, FALSE, 41},
      {"y-doubled-one-row-column", 600, RESMODE_600_FINE, {5, 0}, {5, 1}, FALSE, 0},
      // A3 at 1200 dpi corner to corner: L = 24310, d = 19842.
      {"a3-1200-diagonal", 1200, 0, {0, 0}, {14031, 19842}, FALSE, 39},
  };
  for (const Case& c : cases) {
    PathDevice dev(DeviceSpec{16, 16, c.resolution, c.resMode});
    EXPECT_EQ(StyleStepsPerUnit(dev.Pdev(), c.a, c.b, c.xMajor), c.steps) << c.name;
  }
}

// Two subpaths share one style position: 0..48 dash; the gap's unit
// starts at 49 and has 11 of 24 steps done when the first ends (45
// percent), so the second subpath skips 14 and draws from 74.
TEST(StrokePath, StyleRunsOnAcrossSubpaths) {
  PathDevice dev(DeviceSpec{128, 32});
  RealizedBrush* brush = dev.MakeBrush(3);
  FillTiles(brush, 0xFF);
  BRUSHOBJ bo{0x123456, brush, 0};
  FLOAT_LONG style[2];
  // Lengths are in style units of 24 steps at 600 dpi on a horizontal line, so this is a 48-step
  // dash and a 24-step gap. The array has to live until the stroke returns, as la just points to
  // it.
  style[0].l = 2;
  style[1].l = 1;
  LINEATTRS la{};
  la.fl = LA_STYLED;
  la.cstyle = 2;
  la.pstyle = style;
  ClipObject clip(RECTL{0, 0, 128, 32});
  PathObject path;
  path.Add({Fix(0, 10), Fix(60, 10)});
  path.Add({Fix(60, 20), Fix(100, 20)});
  ASSERT_TRUE(Stroke(dev, path, clip.pco, &bo, &la));
  std::set<Pixel> expect;
  for (LONG x = 0; x <= 48; ++x) expect.insert({x, 10});
  // The first visible pixel is 60 + 14 = 74. The new dash is longer than the 26 pixels left, so
  // the line's end stops it; the end pixel, 100, is not drawn on a styled line.
  for (LONG x = 74; x < 100; ++x) expect.insert({x, 20});
  EXPECT_EQ(Inked(dev), expect);
  EXPECT_EQ(la.elStyleState.l, 0);  // not read or written
}

// Batches that split a subpath keep it open; a closed figure goes back to
// its first point; a one-point figure draws nothing.
TEST(StrokePath, BatchesAndClosedFigures) {
  const std::vector<POINTFIX> poly = {Fix(5, 5), Fix(40, 9), Fix(30, 30), Fix(8, 25)};
  std::set<Pixel> whole;
  for (ULONG batch : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(batch);
    PathDevice dev(DeviceSpec{64, 40});
    RealizedBrush* brush = dev.MakeBrush(4);
    FillTiles(brush, 0xFF);
    BRUSHOBJ bo{0x123456, brush, 0};
    ClipObject clip(RECTL{0, 0, 64, 40});
    PathObject path;
    path.Add(poly, true);
    path.Add({Fix(50, 30)}, true);
    plat::gdi::SetPathEnumBatch(batch);
    const BOOL ok = Stroke(dev, path, clip.pco, &bo);
    // The batch size is engine state shared by all tests, so it is reset before the assertion,
    // which would otherwise leave it set when the stroke fails.
    plat::gdi::ResetEngineTestSwitches();
    ASSERT_TRUE(ok);
    Model model{dev, false, false, false};
    // The expected set leaves out the one-point figure, so any pixel it drew would fail the
    // comparison.
    EXPECT_EQ(Inked(dev), model.Polyline(poly, true, RECTL{0, 0, 64, 40}, {}));
  }
}

// ---- Mixes and brushes -----------------------------------------------------------

struct MixCase {
  const char* name;
  MIX mix;
  DWORD cachedKey;  // the colour the device's solid brush is kept under
  bool draws;
};

TEST(StrokePath, MixesPickTheColourAndRestoreThePen) {
  // The low byte of a mix is the foreground and the high byte the background. Black or white
  // replaces the pen when both bytes ask for it; 0x0D01 has black in one byte only and keeps the
  // pen's colour.
  const MixCase cases[] = {
      {"black", 0x0101, 0x000000, true},
      {"white", 0x1010, 0xFFFFFF, true},
      {"merge-pen-uses-the-pen", 0x0F0F, 0x123456, true},
      {"mixed-layers-use-the-pen", 0x0D01, 0x123456, true},
      {"xor-draws-like-copy", 0x0707, 0x123456, true},
      {"nop-draws-nothing", 0x0B0B, 0x123456, false},
  };
  for (const MixCase& c : cases) {
    SCOPED_TRACE(c.name);
    PathDevice dev(DeviceSpec{64, 40}, 9);
    DriverPdev* pdev = dev.Pdev();
    // The brush object carries no realized brush, so the colour must be found through this planted
    // one. Its key is the colour the mix should lead to, and its tiles are what the expected
    // planes are made from.
    pdev->pSolidBrush = dev.MakeBrush(10, 0, true);
    pdev->dwSolidBrushKey = c.cachedKey;
    BRUSHOBJ bo{0x123456, nullptr, 0};
    ClipObject clip(RECTL{0, 0, 64, 40});
    PathObject path;
    path.Add({Fix(2, 3), Fix(60, 30)});
    std::vector<BYTE> expect[4];
    for (int p = 0; p < 4; ++p) expect[p] = dev.Plane(p);
    if (c.draws) {
      Model model{dev, false, false, false};
      ApplyTiles(dev, expect, pdev->pSolidBrush,
                 model.Polyline({Fix(2, 3), Fix(60, 30)}, false, {0, 0, 64, 40}, {}));
    }
    EXPECT_TRUE(Stroke(dev, path, clip.pco, &bo, nullptr, c.mix));
    // Black and white stand in for the pen's colour just during the call; the caller's brush
    // object must come back unchanged.
    EXPECT_EQ(bo.iSolidColor, 0x123456u);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(dev.Plane(p), expect[p]) << "plane " << p;
    if (c.draws) {
      // All four bits from 1 to 4 must be set once something has been drawn.
      EXPECT_EQ(pdev->fInkPlanes & 0x1E, 0x1Eu);
    }
  }
}

// A solid pen whose brush cannot be realized fails the segment and forgets
// the cached key, so no stale brush stands in for the colour.
TEST(StrokePath, FailedRealizationForgetsTheSolidBrush) {
  PathDevice dev(DeviceSpec{64, 40}, 11);
  DriverPdev* pdev = dev.Pdev();
  pdev->pSolidBrush = dev.MakeBrush(12, 0, true);
  // The key differs from the pen's colour, so the cached brush does not match and a new one has to
  // be realized, which fails here.
  pdev->dwSolidBrushKey = 0x000000;
  BRUSHOBJ bo{0x654321, nullptr, 0};
  ClipObject clip(RECTL{0, 0, 64, 40});
  PathObject path;
  path.Add({Fix(2, 3), Fix(60, 30)});
  std::vector<BYTE> before[4];
  for (int p = 0; p < 4; ++p) before[p] = dev.Plane(p);
  EXPECT_FALSE(Stroke(dev, path, clip.pco, &bo));
  EXPECT_EQ(pdev->dwSolidBrushKey, BRUSH_CACHE_NO_KEY);
  EXPECT_EQ(pdev->pSolidBrush, nullptr);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(dev.Plane(p), before[p]) << "plane " << p;
  // A segment clipped away needs no brush.
  PathObject outside;
  outside.Add({Fix(-20, -5), Fix(-3, -30)});
  // The same pen that just failed succeeds here, which shows that the brush is looked up after
  // clipping, not at the start of the call.
  EXPECT_TRUE(Stroke(dev, outside, clip.pco, &bo));
  EXPECT_FALSE(Stroke(dev, path, clip.pco, nullptr));
}

// ---- Paints and fills ---------------------------------------------------------------

TEST(PaintViaBitBlt, MixBecomesTheRop4OfAPatternBlit) {
  struct Case {
    MIX mix;
    DWORD rop4;
    bool overrideRop;
    bool clip;
  };
  // Each mix byte turns into the rop3 byte with the same effect on pattern and destination: 0x0D
  // to F0 (pattern), 0x0F to FA (or), 0x09 to A0 (and), 0x06 to 55 (invert). With the override
  // flag the result is A0A0 whatever the mix, even for black.
  const Case cases[] = {
      {0x0D0D, 0xF0F0, false, true}, {0x1010, 0xFFFF, false, true}, {0x0101, 0x0000, false, false},
      {0x0F0F, 0xFAFA, false, true}, {0x0909, 0xA0A0, false, true}, {0x0606, 0x5555, false, true},
      {0x0D0D, 0xA0A0, true, true},  {0x0101, 0xA0A0, true, false},
  };
  uint32_t seed = 700;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.mix << (c.overrideRop ? " override" : ""));
    // Both devices share a seed and so start with equal planes. This matters because rops such as
    // A0A0 and 5555 read the destination.
    PathDevice painted(DeviceSpec{64, 40}, seed), blitted(DeviceSpec{64, 40}, seed);
    ++seed;
    RealizedBrush* b1 = painted.MakeBrush(seed);
    RealizedBrush* b2 = blitted.MakeBrush(seed);
    BRUSHOBJ bo1{0x123456, b1, 0}, bo2{0x123456, b2, 0};
    if (c.overrideRop) painted.Pdev()->dwJobFlags |= JOB_ROP_OVERRIDE;
    ClipObject clip(std::vector<RECTL>{{5, 3, 40, 20}, {20, 20, 60, 37}});
    CLIPOBJ* pco = c.clip ? clip.pco : nullptr;
    POINTL org{0, 0};
    const std::vector<BYTE> before = painted.Plane(0);
    ASSERT_TRUE(DrvPaint(painted.Surface(), pco, &bo1, &org, c.mix));
    // Without a clip the paint must cover the whole surface, so the blit gets the full sheet as
    // its rectangle.
    RECTL all = c.clip ? pco->rclBounds : RECTL{0, 0, 64, 40};
    ASSERT_TRUE(DrvBitBlt(blitted.Surface(), nullptr, nullptr, pco, nullptr, &all, nullptr, nullptr, &bo2,
                          &org, c.rop4));
    // Guards against both calls doing nothing, which would also leave the planes equal.
    EXPECT_NE(painted.Plane(0), before);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(painted.Plane(p), blitted.Plane(p)) << "plane " << p;
  }
}

// Winding number of the closed polygon around the point (x, y).
int Winding(const std::vector<POINTFIX>& poly, double x, double y) {
  int w = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const double x0 = poly[i].x / 16.0, y0 = poly[i].y / 16.0;
    const double x1 = poly[(i + 1) % poly.size()].x / 16.0, y1 = poly[(i + 1) % poly.size()].y / 16.0;
    // Counts an edge when exactly one of its ends lies at or above y. A corner on the row is then
    // not counted twice, and horizontal edges drop out, so the division below cannot be by zero.
    if ((y0 <= y) == (y1 <= y)) continue;
    const double cross = x0 + (y - y0) * (x1 - x0) / (y1 - y0);
    // Only crossings strictly to the right count, so a point on a left edge is inside and one on a
    // right edge is outside. Downward edges add 1 and upward ones take 1 away.
    if (cross > x) w += y1 > y0 ? 1 : -1;
  }
  return w;
}

// The plane mode fills no path itself: GDI falls back to the covered
// pixels as a complex clip and paints them through DrvPaint.
TEST(FillPath, PlaneModeHandsFillsBackAndPaintsTheirPixels) {
  std::vector<POINTFIX> star;
  for (int k = 0; k < 5; ++k) {
    // Steps of 4/5 pi visit every second corner, so the edges cross. The middle has winding number
    // 2 or -2: the winding mode fills it and the alternate mode leaves it empty, which makes the
    // two modes give different pixels.
    const double t = -M_PI / 2 + k * 4 * M_PI / 5;
    star.push_back(POINTFIX{FIX(std::lround((40.3 + 27.1 * std::cos(t)) * 16)),
                            FIX(std::lround((31.7 + 27.1 * std::sin(t)) * 16))});
  }
  for (FLONG mode : {FLONG(FP_ALTERNATEMODE), FLONG(FP_WINDINGMODE)}) {
    SCOPED_TRACE(mode);
    PathDevice dev(DeviceSpec{80, 64}, 21);
    RealizedBrush* brush = dev.MakeBrush(22);
    BRUSHOBJ bo{0x123456, brush, 0};
    PathObject path;
    path.Add(star, true);
    ClipObject clip(RECTL{0, 0, 80, 64});
    POINTL org{0, 0};
    const std::vector<BYTE> before = dev.Plane(3);
    EXPECT_FALSE(DrvFillPath(dev.Surface(), path.ppo, clip.pco, &bo, &org, 0x0D0D, mode));
    EXPECT_FALSE(DrvStrokeAndFillPath(dev.Surface(), path.ppo, clip.pco, nullptr, &bo, nullptr, &bo, &org,
                                      0x0D0D, mode));
    // A refused fill must leave no marks, or the paint that follows would land on a half-drawn
    // shape.
    EXPECT_EQ(dev.Plane(3), before);

    // Plays GDI's part in the fallback: the path becomes a clip of covered pixels, and DrvPaint
    // then fills that clip.
    CLIPOBJ* covered = plat::gdi::CreatePathClip(path.ppo, mode, clip.pco, RECTL{0, 0, 80, 64});
    ASSERT_NE(covered, nullptr);
    std::set<Pixel> inside;
    for (LONG y = 0; y < 64; ++y)
      for (LONG x = 0; x < 80; ++x) {
        // Pixels are sampled at their whole coordinates, not at their middles.
        const int w = Winding(star, x, y);
        if (mode == FP_ALTERNATEMODE ? (w & 1) != 0 : w != 0) inside.insert({x, y});
      }
    std::vector<BYTE> expect[4];
    for (int p = 0; p < 4; ++p) expect[p] = dev.Plane(p);
    ApplyTiles(dev, expect, brush, inside);
    EXPECT_TRUE(DrvPaint(dev.Surface(), covered, &bo, &org, 0x0D0D));
    plat::gdi::DeleteClip(covered);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(dev.Plane(p), expect[p]) << "plane " << p;
  }
}

// ---- Large sheets -----------------------------------------------------------------

// Corner to corner of an A3 sheet at 1200 dpi: the rounding products pass
// 2^31 long before the far corner.
TEST(StrokePath, A3At1200DpiDiagonalStaysOnTheLine) {
  const LONG cx = 14032, cy = 19843;
  PathDevice dev(DeviceSpec{cx, cy, 1200, 0, false, true});
  RealizedBrush* brush = dev.MakeBrush(1);
  FillTiles(brush, 0xFF);
  BRUSHOBJ bo{0, brush, 0};
  ClipObject clip(RECTL{0, 0, cx, cy});
  PathObject path;
  path.Add({Fix(0, 0), Fix(cx - 1, cy - 1)});
  ASSERT_TRUE(Stroke(dev, path, clip.pco, &bo));
  const LONG cb = LONG(dev.Pdev()->cbPlaneLine);
  const std::vector<BYTE>& k = dev.Plane(3);
  LONG bad = 0;
  for (LONG y = 0; y < cy; ++y) {
    // The last row is expected empty because the far end is not drawn. In ModelRound the product
    // 14031 * y * 10 passes 2^31 from row 15306 on, so a 32-bit version would leave the line in
    // the lower part of the sheet.
    const LONG x = y < cy - 1 ? ModelRound(int64_t(cx - 1) * y, cy - 1) : -1;
    for (LONG i = 0; i < cb; ++i) {
      // One bit per pixel with the leftmost in the high bit: x = 10 is byte 1, value 0x80 >> 2 =
      // 0x20. The other bytes of the row must be zero.
      const BYTE want = x >= 0 && i == x / 8 ? BYTE(0x80 >> (x % 8)) : 0;
      // The counter goes up on each mismatch, but just the first five are reported, so a badly
      // wrong line does not flood the log.
      if (k[size_t(y) * cb + i] != want && bad++ < 5) ADD_FAILURE() << "row " << y << " byte " << i;
    }
  }
  EXPECT_EQ(bad, 0);
}

}  // namespace
