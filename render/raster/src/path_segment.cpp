// One segment in sheet coordinates: its class and order, the clip, the
// extra rows or columns of y-doubled and adjusted lines, the pen's brush,
// the style step and the painters.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render_core/brush.h"
#include "render_raster/path_stroke.h"
#include "render_raster/rop_engine.h"
#include "render_raster/span_painters.h"

namespace {

bool YDoubled(const DriverPdev* pdev) {
  return (pdev->wResMode & RESMODE_600_FINE) != 0;
}

bool AdjustLines(const DriverPdev* pdev) {
  return (pdev->devmode.wDetailFlags & DETAIL_ADJUST_LINE) != 0;
}

bool Styled(const LINEATTRS* pla) {
  return pla != nullptr && (pla->fl & LA_STYLED) != 0 && pla->cstyle != 0 && pla->pstyle != nullptr;
}

// x-major: each step along x moves the line by less than one row (two in
// the y-doubled mode).
bool IsXMajor(const DriverPdev* pdev, POINTL p0, POINTL p1) {
  if (p0.x == p1.x) return false;
  const int64_t q = (int64_t(p1.y) - p0.y) / (int64_t(p1.x) - p0.x);
  return YDoubled(pdev) ? q >= -1 && q <= 1 : q == 0;
}

// A piece of the stroke as a painter takes it.
struct Piece {
  POINTL a, b;
  bool kept;
};

// What a painter of this segment draws: the far end of a forward piece
// never, both ends of a reversed or horizontal one.
struct PieceShape {
  bool xMajor;
  bool reversed;
  bool styled;
};

// The clip rectangle moved by (dx, dy); a negative move leaves an edge
// that would go below 0 where it is.
RECTL MovedRect(RECTL r, LONG dx, LONG dy) {
  auto move = [](LONG* lo, LONG* hi, LONG d) {
    if (d >= 0) {
      *lo += d;
      *hi += d;
      return;
    }
    if (*lo >= -d) *lo += d;
    if (*hi >= -d) *hi += d;
  };
  move(&r.left, &r.right, dx);
  move(&r.top, &r.bottom, dy);
  return r;
}

// Cuts a piece to the rectangle (right and bottom excluded) and to the
// planes. A forward piece leaves its far end undrawn, so its major axis is
// cut at the far edge itself and the last line inside is still drawn.
bool ClipPiece(const DriverPdev* pdev, RECTL rc, const PieceShape& s, POINTL* a, POINTL* b) {
  if (rc.left < 0) rc.left = 0;
  if (rc.top < 0) rc.top = 0;
  if (rc.right > LONG(pdev->cxPlane)) rc.right = LONG(pdev->cxPlane);
  if (rc.bottom > LONG(pdev->cPageLinesRounded)) rc.bottom = LONG(pdev->cPageLinesRounded);
  RECTL cut = rc;
  if (!s.reversed) (s.xMajor ? cut.right : cut.bottom) += 1;
  if (!ClipSegmentToRect(&cut, a, b)) return false;
  if (s.styled) return true;
  if (a->y == b->y) {  // the horizontal painter draws both ends
    if (a->y >= rc.bottom) return false;
    if (b->x >= rc.right) b->x = rc.right - 1;
    return a->x <= b->x;
  }
  return a->x != b->x || a->x < rc.right;  // a column: its far end is not drawn
}

Piece CopyOf(const DriverPdev* pdev, const RECTL& rc, const PieceShape& s, POINTL a, POINTL b, LONG dx,
             LONG dy) {
  Piece c{{a.x + dx, a.y + dy}, {b.x + dx, b.y + dy}, false};
  c.kept = ClipPiece(pdev, MovedRect(rc, dx, dy), s, &c.a, &c.b);
  return c;
}

// Integer length of the segment: the smallest L >= max(|dx|, |dy|) with
// L * L >= dx * dx + dy * dy.
int64_t LineLength(int64_t dx, int64_t dy) {
  const int64_t sq = dx * dx + dy * dy;
  int64_t L = int64_t(std::sqrt(double(sq)));
  while (L > 0 && (L - 1) * (L - 1) >= sq) --L;
  while (L * L < sq) ++L;
  const int64_t m = std::max(std::llabs(dx), std::llabs(dy));
  return L < m ? m : L;
}

}  // namespace

DWORD StyleStepsPerUnit(const DriverPdev* pdev, POINTL a, POINTL b, BOOL xMajor) {
  const int64_t r = pdev->wResolution == 300 && (pdev->wResMode & RESMODE_300_DOUBLED) != 0
                        ? 600
                        : int64_t(pdev->wResolution);
  const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
  const int64_t L = LineLength(dx, YDoubled(pdev) ? dy / 2 : dy);
  if (L == 0) return 0;  // one plane row of a doubled column: drawn unstyled
  const int64_t d = xMajor ? dx : dy;
  return DWORD(std::llabs(d * r / (25 * L)));
}

BOOL StrokeSegment(DriverPdev* pdev, SURFOBJ* pso, BRUSHOBJ* pbo, const RECTL* prclClip, POINTL from,
                   POINTL to, LINEATTRS* pla, LineStyleState* pstyle, MIX mix) {
  if (from.x == to.x && from.y == to.y) return TRUE;
  const bool xMajor = IsXMajor(pdev, from, to);
  const bool swap = xMajor ? from.x > to.x : from.y > to.y;
  const bool styled = Styled(pla);
  const PieceShape shape{xMajor, swap && styled, styled};
  POINTL A = swap ? to : from, B = swap ? from : to;
  if (!ClipPiece(pdev, *prclClip, shape, &A, &B)) return TRUE;
  bool horizontal = A.y == B.y, vertical = A.x == B.x;

  // Extra rows of y-doubled lines (and of adjusted ones), or the one extra
  // row or column of an adjusted line.
  const bool doubledRows = YDoubled(pdev) && xMajor;
  const bool adjust = AdjustLines(pdev);
  Piece copies[3] = {};
  int cCopies = 0;
  if (doubledRows) {
    copies[cCopies++] = CopyOf(pdev, *prclClip, shape, A, B, 0, horizontal && A.y == 0 ? 1 : -1);
    if (adjust) {
      copies[cCopies++] = CopyOf(pdev, *prclClip, shape, A, B, 0, horizontal && A.y <= 1 ? 2 : -2);
      copies[cCopies++] = CopyOf(pdev, *prclClip, shape, A, B, 0, horizontal && A.y <= 2 ? 3 : -3);
    }
  } else if (adjust) {
    LONG dx = 0, dy = 0;
    if (horizontal && A.y == 0)
      dy = 1;
    else if (vertical && A.x == 0)
      dx = 1;
    else if (xMajor)
      dy = -1;
    else
      dx = -1;
    copies[cCopies++] = CopyOf(pdev, *prclClip, shape, A, B, dx, dy);
  }

  RealizedBrush* brush = ResolveRopBrush(pdev, pso, pbo, 0);
  if (brush == nullptr) return FALSE;
  pdev->fInkPlanes |= brush->fPlanes;

  if (styled) {
    pstyle->dwStepsPerUnit = StyleStepsPerUnit(pdev, A, B, xMajor);
    horizontal = vertical = false;
  }

  auto paint = [&](const Piece& p, LineStyleState* st) {
    return SelectSpanPainter(pdev, p.a, p.b, brush, xMajor, vertical, horizontal, shape.reversed, pla, st,
                             mix);
  };
  const LineStyleState saved = *pstyle;
  BOOL result = paint(Piece{A, B, true}, pstyle);
  // Every copy starts where the main piece started in the style.
  for (int i = 0; i < cCopies; ++i) {
    if (!copies[i].kept) continue;
    LineStyleState scratch = saved;
    const bool own = !doubledRows || i == 2;
    if (!own) *pstyle = saved;
    result = paint(copies[i], own ? &scratch : pstyle);
  }
  return result;
}
