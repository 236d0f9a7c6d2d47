// Regions as rows of pixel spans: made from rectangles and polygons,
// combined row by row, painted, framed and hit-tested.
#include <algorithm>
#include <climits>
#include <map>
#include <mutex>

#include "ui_draw.h"

namespace plat::gdi::ui {

// Holds a region as a map from y to half-open spans, so that combining, hit tests and painting
// work a row at a time. Handles are the regions' addresses, valid while a locked map holds them.
// CombineRgn and OffsetRgn build a fresh set of rows and move it into an existing region, so its
// handle stays the same. Stored rows are never empty: an empty region has no rows at all, and Kind
// and GetRgnBox rely on that.
struct Region {
  std::map<LONG, std::vector<std::pair<LONG, LONG>>> rows;  // y -> sorted, disjoint [x0, x1)
};

namespace {

std::mutex g_lock;
std::map<HRGN, Region*>& Regions() {
  static auto* m = new std::map<HRGN, Region*>;
  return *m;
}

Region* RegionOf(HRGN h) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = Regions().find(h);
  return it == Regions().end() ? nullptr : it->second;
}

HRGN Add(Region* r) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto h = reinterpret_cast<HRGN>(r);
  Regions()[h] = r;
  return h;
}

using Row = std::vector<std::pair<LONG, LONG>>;

// Row of spans combined by an RGN_* rule, by sweeping their edges.
Row Combine(const Row& a, const Row& b, int mode) {
  // The edges of both rows, sorted and without repeats, cut the line into pieces that lie wholly
  // inside or outside each row, so testing a piece's left edge settles it. For [0, 10) and [5, 15)
  // the edges are 0, 5, 10, 15; RGN_AND keeps [5, 10), RGN_XOR keeps [0, 5) and [10, 15).
  std::vector<LONG> xs;
  for (auto& s : a) xs.push_back(s.first), xs.push_back(s.second);
  for (auto& s : b) xs.push_back(s.first), xs.push_back(s.second);
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  auto in = [](const Row& r, LONG x) {
    for (auto& s : r)
      if (x >= s.first && x < s.second) return true;
    return false;
  };
  Row out;
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    bool ia = in(a, xs[i]), ib = in(b, xs[i]);
    // The last case is RGN_DIFF; CombineRgn deals with RGN_COPY itself and rejects modes out of
    // range.
    bool keep = mode == RGN_AND   ? ia && ib
                : mode == RGN_OR  ? ia || ib
                : mode == RGN_XOR ? ia != ib
                                  : ia && !ib;
    if (!keep) continue;
    // Joins touching pieces, so one shape has one form and Kind can compare rows directly.
    if (!out.empty() && out.back().second == xs[i])
      out.back().second = xs[i + 1];
    else
      out.emplace_back(xs[i], xs[i + 1]);
  }
  return out;
}

// Simple means a single rectangle: one span in each row, the same span throughout, and no y left
// out between rows.
int Kind(const Region& r) {
  if (r.rows.empty()) return NULLREGION;
  const Row* first = nullptr;
  LONG prevY = 0;
  for (auto& [y, row] : r.rows) {
    if (row.size() != 1) return COMPLEXREGION;
    if (first && (*first != row || y != prevY + 1)) return COMPLEXREGION;
    first = &row, prevY = y;
  }
  return SIMPLEREGION;
}

void Prune(Region* r) {
  for (auto it = r->rows.begin(); it != r->rows.end();) it = it->second.empty() ? r->rows.erase(it) : ++it;
}

bool Contains(const Region& r, LONG x, LONG y) {
  auto it = r.rows.find(y);
  if (it == r.rows.end()) return false;
  for (auto& s : it->second)
    if (x >= s.first && x < s.second) return true;
  return false;
}

// The false leaves the DC's ROP2 out: regions are painted with the brush alone.
void Paint(Dc* dc, const Region& r, HBRUSH hbr) {
  Canvas c(dc);
  BrushAttrs b = BrushOf(hbr);
  for (auto& [y, row] : r.rows)
    for (auto& s : row)
      for (LONG x = std::max<LONG>(s.first, 0); x < std::min(s.second, c.Width()); ++x)
        c.Brush(x, y, b, false);
}

}  // namespace

bool DeleteRegion(HGDIOBJ h) {
  Region* r;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = Regions().find(HRGN(h));
    if (it == Regions().end()) return false;
    r = it->second;
    Regions().erase(it);
  }
  delete r;
  return true;
}

size_t LiveRegionCount() {
  std::lock_guard<std::mutex> guard(g_lock);
  return Regions().size();
}

}  // namespace plat::gdi::ui

using namespace plat::gdi::ui;
namespace client = plat::gdi::client;

PLATAPI HRGN WINAPI CreateRectRgn(int l, int t, int r, int b) {
  auto* rg = new Region;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  // Equal edges give an empty region, not a failure. Right and bottom are out: (2, 0, 5, 3) makes
  // rows 0 to 2, each [2, 5).
  if (r > l)
    for (LONG y = t; y < b; ++y) rg->rows[y] = {{l, r}};
  return Add(rg);
}

PLATAPI HRGN WINAPI CreatePolygonRgn(const POINT* pts, int n, int mode) {
  if (!pts || n < 3 || (mode != ALTERNATE && mode != WINDING)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* rg = new Region;
  // Several spans may fall on one row; each is merged into what the row has so far, starting from
  // the empty row that the map creates.
  for (const Span& s : PolygonSpans({std::vector<POINT>(pts, pts + n)}, mode))
    rg->rows[s.y] = Combine(rg->rows[s.y], {{s.x0, s.x1}}, RGN_OR);
  Prune(rg);
  return Add(rg);
}

PLATAPI int WINAPI CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  Region* d = RegionOf(dst);
  Region* ra = RegionOf(a);
  // RGN_COPY takes no second source, so b may be any value then.
  Region* rb = mode == RGN_COPY ? ra : RegionOf(b);
  if (!d || !ra || !rb || mode < RGN_AND || mode > RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  Region out;
  if (mode == RGN_COPY) {
    out = *ra;
  } else {
    std::vector<LONG> ys;
    for (auto& [y, row] : ra->rows) ys.push_back(y);
    for (auto& [y, row] : rb->rows) ys.push_back(y);
    for (LONG y : ys) {
      // A y found in both sources is listed twice; its second turn is skipped.
      if (out.rows.count(y)) continue;
      Row empty;
      auto ia = ra->rows.find(y), ib = rb->rows.find(y);
      out.rows[y] =
          Combine(ia == ra->rows.end() ? empty : ia->second, ib == rb->rows.end() ? empty : ib->second, mode);
    }
    // RGN_AND, RGN_XOR and RGN_DIFF can leave rows with no spans, which must not be stored.
    Prune(&out);
  }
  d->rows = std::move(out.rows);  // dst may be a or b
  return Kind(*d);
}

PLATAPI BOOL WINAPI PtInRegion(HRGN h, int x, int y) {
  Region* r = RegionOf(h);
  return r && Contains(*r, x, y);
}

PLATAPI int WINAPI GetRgnBox(HRGN h, LPRECT rc) {
  Region* r = RegionOf(h);
  if (!r || !rc) return ERROR;
  *rc = RECT{0, 0, 0, 0};
  if (r->rows.empty()) return NULLREGION;
  // The map is ordered by y, so its first and last keys give top and bottom, bottom being one past
  // the last row. Spans are sorted, so a row's first and last give its extent.
  RECT b{INT_MAX, r->rows.begin()->first, INT_MIN, r->rows.rbegin()->first + 1};
  for (auto& [y, row] : r->rows)
    b.left = std::min(b.left, row.front().first), b.right = std::max(b.right, row.back().second);
  *rc = b;
  return Kind(*r);
}

PLATAPI int WINAPI OffsetRgn(HRGN h, int dx, int dy) {
  Region* r = RegionOf(h);
  if (!r) return ERROR;
  Region moved;
  for (auto& [y, row] : r->rows) {
    Row m = row;
    for (auto& s : m) s.first += dx, s.second += dx;
    moved.rows[y + dy] = m;
  }
  r->rows = std::move(moved.rows);
  return Kind(*r);
}

PLATAPI BOOL WINAPI FillRgn(HDC hdc, HRGN h, HBRUSH hbr) {
  Dc* dc = MemoryDc(hdc);
  Region* r = RegionOf(h);
  if (!dc || !r || !client::ObjectOf(hbr)) return FALSE;
  Paint(dc, *r, hbr);
  return TRUE;
}

PLATAPI BOOL WINAPI FrameRgn(HDC hdc, HRGN h, HBRUSH hbr, int w, int hgt) {
  Dc* dc = MemoryDc(hdc);
  Region* r = RegionOf(h);
  if (!dc || !r || !client::ObjectOf(hbr) || w < 0 || hgt < 0) return FALSE;
  // The frame is what the region loses when moved by the frame's width and
  // height each way: its pixels within w across or h down of its outside.
  Region frame;
  for (auto& [y, row] : r->rows)
    for (auto& s : row)
      for (LONG x = s.first; x < s.second; ++x) {
        // For a 10 by 10 square at the origin with w = 2, columns 0, 1, 8 and 9 are frame: from x
        // = 1 the left probe hits -1, from x = 2 it hits 0, still inside. With w and hgt both 0
        // each probe is the pixel itself, so nothing is framed.
        bool edge = !Contains(*r, x - w, y) || !Contains(*r, x + w, y) || !Contains(*r, x, y - hgt) ||
                    !Contains(*r, x, y + hgt);
        if (!edge) continue;
        Row& fr = frame.rows[y];
        // x rises along the row, so a pixel either extends the last span or starts a new one.
        if (!fr.empty() && fr.back().second == x)
          fr.back().second = x + 1;
        else
          fr.emplace_back(x, x + 1);
      }
  Paint(dc, frame, hbr);
  return TRUE;
}
