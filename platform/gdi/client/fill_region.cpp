// Fills and wide lines broken down into scan-line rectangles: the engine
// draws the path into a 1-bit scratch bitmap with its own fill rules, and the
// set runs of each row become rectangles (equal runs of following rows are
// merged).
#include "fill_region.h"

#include <algorithm>
#include <map>

namespace plat::gdi::client {
namespace {

// FillRegion and StrokeRegion each hand Region a callback with a single engine call. Region clips
// the operation's bounds to the target with Area, makes a mask of just that size, lets the
// callback draw the shifted path into it, and has Runs turn the set bits back into target
// coordinates. An empty area and a failed allocation or engine call all give an empty list, just
// like an operation that sets no pixels.
RECTL Area(const DrawOp& op, const Target& t) {
  RECTL b{op.bounds.left + t.dx, op.bounds.top + t.dy, op.bounds.right + t.dx, op.bounds.bottom + t.dy};
  return RECTL{std::max(b.left, t.limit.left), std::max(b.top, t.limit.top), std::min(b.right, t.limit.right),
               std::min(b.bottom, t.limit.bottom)};
}

std::vector<RECTL> Runs(const SURFOBJ* mask, const RECTL& area) {
  std::vector<RECTL> rects;
  std::map<std::pair<LONG, LONG>, size_t> open;  // run of the previous row -> rect
  const BYTE* row = static_cast<const BYTE*>(mask->pvScan0);
  for (LONG y = 0; y < mask->sizlBitmap.cy; ++y, row += mask->lDelta) {
    std::map<std::pair<LONG, LONG>, size_t> next;
    LONG x = 0, cx = mask->sizlBitmap.cx;
    while (x < cx) {
      while (x < cx && !(row[x / 8] & (0x80 >> (x % 8)))) ++x;
      if (x >= cx) break;
      LONG start = x;
      while (x < cx && (row[x / 8] & (0x80 >> (x % 8)))) ++x;
      // A run merges only if both ends equal a run of the row directly above. Pixels 3 to 7 set in
      // rows 0 and 1 give the key (3, 8) twice and one rectangle two rows high; a run from 3 to 8
      // in row 2 starts a new one.
      auto key = std::make_pair(start, x);
      auto it = open.find(key);
      if (it != open.end()) {
        rects[it->second].bottom = area.top + y + 1;
        next[key] = it->second;
      } else {
        next[key] = rects.size();
        rects.push_back(RECTL{area.left + start, area.top + y, area.left + x, area.top + y + 1});
      }
    }
    // Runs that did not continue in this row drop out here, so a gap of one row ends a rectangle.
    open = std::move(next);
  }
  return rects;
}

template <class Draw>
std::vector<RECTL> Region(const DrawOp& op, const Target& t, Draw draw) {
  RECTL area = Area(op, t);
  if (area.right <= area.left || area.bottom <= area.top) return {};
  HSURF h = HSURF(EngCreateBitmap(SIZEL{area.right - area.left, area.bottom - area.top}, 0, BMF_1BPP,
                                  BMF_TOPDOWN, nullptr));
  SURFOBJ* mask = h ? EngLockSurface(h) : nullptr;
  std::vector<RECTL> rects;
  if (mask) {
    // The shift puts the area's corner at mask pixel 0. With t.dx 100 and area.left 90, x 5 lands
    // on mask column 15, and Runs adds 90 to get 105, its target position.
    PATHOBJ* ppo = BuildOpPath(op, t.dx - area.left, t.dy - area.top);
    BrushDesc desc;
    desc.iSolidColor = 1;
    BRUSHOBJ* pbo = CreateBrushObject(desc);
    RECTL whole{0, 0, mask->sizlBitmap.cx, mask->sizlBitmap.cy};
    CLIPOBJ* pco = CreateTrivialClip(whole);
    if (ppo && pbo && pco && draw(mask, ppo, pco, pbo)) rects = Runs(mask, area);
    if (pco) DeleteClip(pco);
    if (pbo) DeleteBrushObject(pbo);
    if (ppo) DeletePath(ppo);
    EngUnlockSurface(mask);
  }
  if (h) EngDeleteSurface(h);
  return rects;
}

}  // namespace

std::vector<RECTL> FillRegion(const DrawOp& op, const Target& t, bool) {
  FLONG mode = op.fillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
  return Region(op, t, [&](SURFOBJ* mask, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo) {
    POINTL org{0, 0};
    return EngFillPath(mask, ppo, pco, pbo, &org, R2_COPYPEN | (R2_COPYPEN << 8), mode) != FALSE;
  });
}

std::vector<RECTL> StrokeRegion(const DrawOp& op, const Target& t, const LINEATTRS& la) {
  // EngStrokePath takes a non-const LINEATTRS pointer, so it works on a copy.
  LINEATTRS copy = la;
  return Region(op, t, [&](SURFOBJ* mask, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo) {
    POINTL org{0, 0};
    return EngStrokePath(mask, ppo, pco, nullptr, pbo, &org, &copy, R2_COPYPEN | (R2_COPYPEN << 8)) != FALSE;
  });
}

}  // namespace plat::gdi::client
