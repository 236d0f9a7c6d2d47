// Clip objects over regions made of rectangles, and their enumeration.
#include <algorithm>
#include <cstring>
#include <random>

#include "engine.h"

namespace plat::gdi {
namespace {

struct Clip {
  // Must stay the first member, because ClipOf casts a CLIPOBJ pointer straight to Clip.
  CLIPOBJ co{};
  std::vector<RECTL> rects;  // disjoint, top to bottom, left to right
  std::vector<RECTL> order;  // the current enumeration
  // Position in order: CLIPOBJ_cEnumStart resets it and each CLIPOBJ_bEnum moves it on.
  size_t next = 0;
};

Clip* ClipOf(const CLIPOBJ* pco) {
  return reinterpret_cast<Clip*>(const_cast<CLIPOBJ*>(pco));
}

// Union of rectangles as disjoint y-banded rectangles, equal bands merged.
std::vector<RECTL> BandedUnion(std::vector<RECTL> in) {
  in.erase(std::remove_if(in.begin(), in.end(), [](const RECTL& r) { return RectEmpty(r); }), in.end());
  // Every top and bottom edge becomes a band limit. Squares (0,0,10,10) and (5,5,15,15) give the
  // limits 0, 5, 10, 15 and the bands 0-10, 0-15 and 5-15 across.
  std::vector<LONG> ys;
  for (const RECTL& r : in) {
    ys.push_back(r.top);
    ys.push_back(r.bottom);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<RECTL> out;
  size_t prevStart = 0, prevCount = 0;
  // No rectangle starts or ends between two neighbouring limits, so each one covers a band fully
  // or not at all.
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    LONG y0 = ys[i], y1 = ys[i + 1];
    std::vector<std::pair<LONG, LONG>> xs;
    for (const RECTL& r : in)
      if (r.top <= y0 && r.bottom >= y1) xs.emplace_back(r.left, r.right);
    std::sort(xs.begin(), xs.end());
    std::vector<std::pair<LONG, LONG>> merged;
    for (auto& x : xs) {
      // Right edges are exclusive, so spans that only touch, such as 0-5 and 5-9, also merge, into
      // 0-9.
      if (!merged.empty() && x.first <= merged.back().second)
        merged.back().second = std::max(merged.back().second, x.second);
      else
        merged.push_back(x);
    }
    // Same spans as the band just above and touching it: grow that band.
    bool same = prevCount == merged.size() && prevCount > 0 && out[prevStart].bottom == y0;
    for (size_t k = 0; same && k < merged.size(); ++k)
      same = out[prevStart + k].left == merged[k].first && out[prevStart + k].right == merged[k].second;
    if (same) {
      for (size_t k = 0; k < merged.size(); ++k) out[prevStart + k].bottom = y1;
      continue;
    }
    // A band without spans sets the count to 0, so bands on either side of a gap are never joined.
    prevStart = out.size();
    prevCount = merged.size();
    for (auto& x : merged) out.push_back(RECTL{x.first, y0, x.second, y1});
  }
  return out;
}

// Expects rectangles that are already disjoint and in band order; it only derives the bounds and
// the complexity. The caller owns the result and frees it with DeleteClip.
CLIPOBJ* MakeClip(std::vector<RECTL> rects, BYTE complexity) {
  if (!AllocationAllowed()) return nullptr;
  auto* c = new Clip;
  c->rects = std::move(rects);
  c->co.iUniq = 1;
  c->co.iMode = TC_RECTANGLES;
  c->co.iDComplexity = complexity;
  RECTL b{0, 0, 0, 0};
  for (size_t i = 0; i < c->rects.size(); ++i) {
    const RECTL& r = c->rects[i];
    // The first rectangle seeds the bounds; starting from the zero rectangle would stretch them to
    // the origin.
    if (i == 0) {
      b = r;
    } else {
      b.left = std::min(b.left, r.left);
      b.top = std::min(b.top, r.top);
      b.right = std::max(b.right, r.right);
      b.bottom = std::max(b.bottom, r.bottom);
    }
  }
  c->co.rclBounds = b;
  size_t n = c->rects.size();
  c->co.iFComplexity = n <= 1 ? FC_RECT : n <= 4 ? FC_RECT4 : FC_COMPLEX;
  return &c->co;
}

}  // namespace

// The rectangles are stored as given, without a union, so the caller must pass them disjoint, top
// to bottom and left to right.
CLIPOBJ* CreateClipFromBands(std::vector<RECTL> rects) {
  BYTE complexity = rects.size() > 1 ? DC_COMPLEX : DC_RECT;
  return MakeClip(std::move(rects), complexity);
}

CLIPOBJ* CreateTrivialClip(const RECTL& bounds) {
  CLIPOBJ* pco = MakeClip({bounds}, DC_TRIVIAL);
  return pco;
}

CLIPOBJ* CreateClip(const RECTL* rects, ULONG count, const RECTL* limit) {
  std::vector<RECTL> in;
  for (ULONG i = 0; i < count; ++i) {
    RECTL r = Ordered(rects[i]);
    // Cutting to the limit comes before the union, which then drops whatever became empty. If
    // nothing is left, the clip is a DC_RECT with empty bounds and lets nothing through.
    in.push_back(limit ? Intersect(r, *limit) : r);
  }
  std::vector<RECTL> region = BandedUnion(std::move(in));
  BYTE complexity = region.size() > 1 ? DC_COMPLEX : DC_RECT;
  return MakeClip(std::move(region), complexity);
}

CLIPOBJ* CreateClipOffset(const CLIPOBJ* pco, LONG dx, LONG dy, const RECTL* limit) {
  // Works on a copy of the rectangles, so the original clip keeps its place.
  std::vector<RECTL> rects = ClipRects(pco);
  for (RECTL& r : rects) r = RECTL{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
  if (pco->iDComplexity == DC_TRIVIAL && limit == nullptr) return CreateTrivialClip(rects[0]);
  // The limit is in the coordinates after the shift.
  return CreateClip(rects.data(), static_cast<ULONG>(rects.size()), limit);
}

std::vector<RECTL> ClipRects(const CLIPOBJ* pco) {
  // Simple clips are answered from the public bounds alone; the stored list is used only for
  // complex ones.
  if (pco->iDComplexity == DC_TRIVIAL || pco->iDComplexity == DC_RECT) {
    if (RectEmpty(pco->rclBounds)) return {};
    return {pco->rclBounds};
  }
  return ClipOf(pco)->rects;
}

void DeleteClip(CLIPOBJ* pco) {
  // A null clip is harmless, as deleting null does nothing.
  delete ClipOf(pco);
}

std::vector<RECTL> ClipPieces(const CLIPOBJ* pco, const RECTL& rect, const RECTL& limit) {
  RECTL base = Intersect(rect, limit);
  std::vector<RECTL> out;
  if (RectEmpty(base)) return out;
  if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL) {
    out.push_back(base);
    return out;
  }
  // Cutting to the bounds first lets a target outside the clip leave early, and for DC_RECT it is
  // the complete answer.
  base = Intersect(base, pco->rclBounds);
  if (RectEmpty(base)) return out;
  if (pco->iDComplexity == DC_RECT) {
    out.push_back(base);
    return out;
  }
  for (const RECTL& r : ClipOf(pco)->rects) {
    RECTL piece = Intersect(r, base);
    if (!RectEmpty(piece)) out.push_back(piece);
  }
  return out;
}

}  // namespace plat::gdi

using namespace plat::gdi;

PLATAPI ULONG APIENTRY CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection,
                                          ULONG cLimit) {
  (void)bAll;
  if (pco == nullptr || iType != CT_RECTANGLES) return 0xFFFFFFFF;
  Clip* c = ClipOf(pco);
  // A fresh list is taken, so starting again drops the progress of any earlier enumeration.
  c->order = ClipRects(pco);
  c->next = 0;
  std::vector<RECTL>& o = c->order;
  bool leftwards = iDirection != CD_ANY && (iDirection & CD_LEFTWARDS);
  bool upwards = iDirection != CD_ANY && (iDirection & CD_UPWARDS);
  // The region is stored top to bottom in bands; reverse bands and/or the
  // rectangles inside each band as asked.
  if (upwards || leftwards) {
    std::vector<std::vector<RECTL>> bands;
    for (const RECTL& r : o) {
      // Rectangles of one band share their top, so a new top opens a new band. With bands A1 A2
      // and B1, upwards gives B1 A1 A2 and leftwards gives A2 A1 B1.
      if (bands.empty() || bands.back().front().top != r.top) bands.emplace_back();
      bands.back().push_back(r);
    }
    if (upwards) std::reverse(bands.begin(), bands.end());
    o.clear();
    for (auto& b : bands) {
      if (leftwards) std::reverse(b.begin(), b.end());
      o.insert(o.end(), b.begin(), b.end());
    }
  }
  // Only CD_ANY leaves the order open, so only then may it be shuffled; the given seed makes the
  // order repeatable.
  if (iDirection == CD_ANY && Switches().shuffleAny) {
    std::mt19937 rng(Switches().shuffleSeed);
    std::shuffle(o.begin(), o.end(), rng);
  }
  // 0xFFFFFFFF here means more rectangles than cLimit; the enumeration is ready all the same.
  return o.size() <= cLimit ? static_cast<ULONG>(o.size()) : 0xFFFFFFFF;
}

PLATAPI BOOL APIENTRY CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
  if (pco == nullptr || pul == nullptr || cj < sizeof(ULONG)) return FALSE;
  Clip* c = ClipOf(pco);
  auto* er = reinterpret_cast<ENUMRECTS*>(pul);
  // The buffer holds a count followed by rectangles: 40 bytes leave 36 after the count, room for
  // two of 16 bytes.
  size_t room = (cj - sizeof(ULONG)) / sizeof(RECTL);
  size_t left = c->next < c->order.size() ? c->order.size() - c->next : 0;
  size_t n = std::min(room, left);
  er->c = static_cast<ULONG>(n);
  if (n > 0) std::memcpy(er->arcl, c->order.data() + c->next, n * sizeof(RECTL));
  c->next += n;
  // TRUE means that more remain. The last batch comes with FALSE and still holds rectangles, so
  // the caller must use the count before testing the result.
  return c->next < c->order.size() ? TRUE : FALSE;
}
