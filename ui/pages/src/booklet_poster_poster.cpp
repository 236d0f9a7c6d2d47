// The poster picture of the layout preview: the sheets of the poster, the
// document's image over them, overlap strips, registration marks, tile
// boundaries, the image frame and the order of the tiles.
#include <algorithm>
#include <vector>

#include "ui_pages/layout_preview.h"

namespace {

constexpr int kMargin = 24;
constexpr int kA3Long = 4200;
constexpr int kStripExtra = 50;
constexpr COLORREF kFrameRed = RGB(255, 0, 0);

struct Poster {
  int x, y, w, h;      // the sheet area, pixels
  long long num, den;  // 0.1 mm to pixels
  int columns, rows;
  int Px(int tenths) const { return int(tenths * num / den); }
  // One pixel in on each side, so that drawing clipped to it leaves the sheet's black outline
  // alone.
  RECT Inside() const { return RECT{x + 1, y + 1, x + w - 1, y + h - 1}; }
};

// The poster in 0.1 mm from its tiles.
void PosterSize(const LayoutPreviewState* s, long long* pw, long long* ph) {
  long long ow = s->outputWidth, oh = s->outputHeight;
  switch (s->posterPages) {
    case -1: {
      // In a custom grid a tile keeps the output's sides when posterMode equals the orientation
      // and is turned otherwise. Counts below 1 are taken as 1.
      bool own = s->posterMode == s->orientation;
      long long tw = own ? ow : oh, th = own ? oh : ow;
      *pw = tw * std::max<SHORT>(s->posterColumns, 1), *ph = th * std::max<SHORT>(s->posterRows, 1);
      return;
    }
    case 4:
      *pw = 2 * ow, *ph = 2 * oh;
      return;
    case 9:
      *pw = 3 * ow, *ph = 3 * oh;
      return;
    // Two turned sheets, side by side for orientation 2 and stacked otherwise: an upright 2100 by
    // 2970 output gives 2970 by 4200.
    case 2:
      if (s->orientation == 2)
        *pw = 2 * oh, *ph = ow;
      else
        *pw = oh, *ph = 2 * ow;
      return;
  }
  *pw = ow, *ph = oh;
}

bool MeasurePoster(const LayoutPreviewState* s, const RECT* rc, Poster* p) {
  long long pw, ph;
  PosterSize(s, &pw, &ph);
  long long longer = std::max(pw, ph);
  long long target = s->orientation == 2 ? s->maxSheetWidth : s->maxSheetHeight;
  long long room = std::min(rc->right - rc->left, rc->bottom - rc->top) - kMargin;
  // Hundredths of 0.1 mm per pixel. Without room it becomes 0, which avoids the division and fails
  // the next test. Sheet limits of 2970 by 4200 in 276 pixels give 1521.
  long long ratio = room > 0 ? std::max<long long>(s->maxSheetWidth, s->maxSheetHeight) * 100 / room : 0;
  if (longer <= 0 || target <= 0 || ratio <= 0) return false;
  // 0.1 mm of the poster -> the largest sheet -> pixels, then smaller for
  // papers below A3.
  p->num = target * 100, p->den = longer * ratio;
  bool longOutput = s->orientation == 1   ? s->outputHeight > kA3Long
                    : s->orientation == 2 ? s->outputWidth > kA3Long
                                          : false;
  if (!longOutput) {
    // A percentage of A3 length, since 4200 / 42 is 100: a 2970 output is drawn at 70. Four such
    // upright pages, 4200 by 5940, come to 136 by 193 pixels with the ratio of 1521.
    long long u = std::max(s->outputWidth, s->outputHeight) / 42;
    p->num *= u, p->den *= 100;
  }
  p->w = int(pw * p->num / p->den), p->h = int(ph * p->num / p->den);
  if (p->w < 2 || p->h < 2) return false;
  p->x = rc->left + (rc->right - rc->left - p->w) / 2;
  p->y = rc->top + (rc->bottom - rc->top - p->h) / 2;
  // The sizes for 2, 4 and 9 pages do not read these counts, so the boundaries fall between the
  // tiles only if the state carries matching columns and rows.
  p->columns = std::max<SHORT>(s->posterColumns, 1), p->rows = std::max<SHORT>(s->posterRows, 1);
  return true;
}

// Rectangles that do not meet give an inverted result, which Empty detects, so callers test before
// drawing.
RECT Intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

bool Empty(const RECT& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

// A box drawn as Rectangle would, cut to the clip: the fill inside, and
// only those outline edges that lie within it.
void ClippedBox(HDC hdc, const RECT& box, const RECT& clip, HBRUSH fill, HPEN pen) {
  RECT in = Intersect(box, clip);
  if (Empty(in)) return;
  FillRect(hdc, &in, fill);
  HGDIOBJ old = SelectObject(hdc, pen);
  auto line = [&](int xa, int ya, int xb, int yb) {
    MoveToEx(hdc, xa, ya, nullptr);
    LineTo(hdc, xb, yb);
  };
  // The tests use the uncut box, so an edge that was cut away is not redrawn along the clip's
  // border. LineTo omits its end point, which suits the exclusive right and bottom.
  if (box.top >= clip.top) line(in.left, box.top, in.right, box.top);
  if (box.bottom <= clip.bottom) line(in.left, box.bottom - 1, in.right, box.bottom - 1);
  if (box.left >= clip.left) line(box.left, in.top, box.left, in.bottom);
  if (box.right <= clip.right) line(box.right - 1, in.top, box.right - 1, in.bottom);
  SelectObject(hdc, old);
}

void DrawSheetArea(HDC hdc, const Poster& p, const PreviewPens* pens) {
  HGDIOBJ oldPen = SelectObject(hdc, pens->black);
  HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  Rectangle(hdc, p.x, p.y, p.x + p.w, p.y + p.h);
  // A shadow one pixel outside the rectangle, whose right and bottom are exclusive. It begins a
  // pixel in at both ends, because the last LineTo stops short of its end point.
  MoveToEx(hdc, p.x + p.w, p.y + 1, nullptr);
  LineTo(hdc, p.x + p.w, p.y + p.h);
  LineTo(hdc, p.x, p.y + p.h);
  SelectObject(hdc, oldBrush);
  SelectObject(hdc, oldPen);
}

RECT ImageRect(const LayoutPreviewState* s, const Poster& p, const RECT* rc) {
  int iw = p.w, ih = p.h;
  if (s->paperWidth > 0 && s->paperHeight > 0) {
    // The largest fit, in ten-thousandths, that keeps the paper's proportions: 2100 by 2970 in 136
    // by 193 takes the lesser of 647 and 649 and gives 135 by 192.
    long long scale =
        std::min((long long)p.w * 10000 / s->paperWidth, (long long)p.h * 10000 / s->paperHeight);
    iw = int(s->paperWidth * scale / 10000), ih = int(s->paperHeight * scale / 10000);
  }
  if (s->overlapStrips) {
    int ov = p.Px(s->overlapWidth), nc = p.columns - 1, nr = p.rows - 1;
    // Only the direction with more joints counts; equal numbers change nothing. An image short of
    // the area grows by one overlap. One that already fills it, give or take a pixel, has its
    // other side reduced instead: 200 by 140 with one column joint and an overlap of 10 becomes
    // 200 by 136.
    if (nc > nr && iw > 0) {
      if (iw < p.w - 1)
        iw += ov;
      else
        ih = int((long long)(ih - ov * nr / 2) * (iw - ov * nc / 2) / iw);
    } else if (nr > nc && ih > 0) {
      if (ih < p.h - 1)
        ih += ov;
      else
        iw = int((long long)(iw - ov * nc / 2) * (ih - ov * nr / 2) / ih);
    }
  }
  int x = rc->left + (rc->right - rc->left - iw) / 2, y = rc->top + (rc->bottom - rc->top - ih) / 2;
  return RECT{x, y, x + iw, y + ih};
}

// Inner boundaries of n tiles across [from, from + length), for 2..4 tiles.
std::vector<int> Boundaries(int from, int length, int n) {
  std::vector<int> at;
  // Other counts yield no boundaries, and so no strips or lines in that direction. Within the
  // range, a length of 200 from 10 in 3 tiles gives 76 and 143.
  if (n < 2 || n > 4) return at;
  for (int k = 1; k < n; ++k) at.push_back(from + length * k / n);
  return at;
}

void DrawOverlapStrips(HDC hdc, const Poster& p, const PreviewPens* pens, int ov) {
  RECT clip = p.Inside();
  int extra = ov + p.Px(kStripExtra) + 2;
  HBRUSH gray = CreateSolidBrush(LPV_LIGHT_GRAY);
  // The mask mode ANDs the gray with what is already there, so the picture shows through the
  // strips. They must therefore follow the picture, and the old mode is restored so that later
  // shapes paint solid.
  int oldRop = SetROP2(hdc, R2_MASKPEN);
  HGDIOBJ oldBrush = SelectObject(hdc, gray);
  HGDIOBJ oldPen = SelectObject(hdc, pens->face);
  for (int x : Boundaries(p.x, p.w, p.columns)) {
    // The added 1 makes up for Rectangle's exclusive right side and centres the strip on x: an
    // extra of 9 covers 19 pixels.
    RECT r = Intersect(RECT{x - extra, p.y, x + extra + 1, p.y + p.h}, clip);
    if (!Empty(r)) Rectangle(hdc, r.left, r.top, r.right, r.bottom);
  }
  for (int y : Boundaries(p.y, p.h, p.rows)) {
    RECT r = Intersect(RECT{p.x, y - extra, p.x + p.w, y + extra + 1}, clip);
    if (!Empty(r)) Rectangle(hdc, r.left, r.top, r.right, r.bottom);
  }
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldBrush);
  SetROP2(hdc, oldRop);
  DeleteObject(gray);
}

void DrawRegistrationMarks(HDC hdc, const Poster& p, const PreviewPens* pens) {
  RECT clip = p.Inside();
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  auto mark = [&](int x, int y) {
    ClippedBox(hdc, RECT{x - 5, y - 5, x + 5, y + 5}, clip, white, pens->black);
  };
  // Marks go where a boundary meets the area's edge or another boundary. At 2 by 2 that is five
  // places, the centre being drawn twice with the same result.
  std::vector<int> rowEdges{p.y}, columnEdges{p.x};
  for (int r = 1; r < p.rows; ++r) rowEdges.push_back(p.y + p.h * r / p.rows);
  for (int c = 1; c < p.columns; ++c) columnEdges.push_back(p.x + p.w * c / p.columns);
  rowEdges.push_back(p.y + p.h - 1);
  columnEdges.push_back(p.x + p.w - 1);
  for (int x : Boundaries(p.x, p.w, p.columns))
    for (int y : rowEdges) mark(x, y);
  for (int y : Boundaries(p.y, p.h, p.rows))
    for (int x : columnEdges) mark(x, y);
}

void DrawTileBoundaries(HDC hdc, const Poster& p, const PreviewPens* pens) {
  RECT clip = p.Inside();
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  HGDIOBJ oldPen = SelectObject(hdc, pens->black);
  std::vector<int> xs = Boundaries(p.x, p.w, p.columns), ys = Boundaries(p.y, p.h, p.rows);
  // The black bands, four pixels wide, are all laid down before the face lines along their middle.
  // In a single pass, a later band would cut the lines that cross it.
  for (int x : xs) {
    RECT r = Intersect(RECT{x - 2, p.y, x + 2, p.y + p.h}, clip);
    if (!Empty(r)) FillRect(hdc, &r, black);
  }
  for (int y : ys) {
    RECT r = Intersect(RECT{p.x, y - 2, p.x + p.w, y + 2}, clip);
    if (!Empty(r)) FillRect(hdc, &r, black);
  }
  SelectObject(hdc, pens->face);
  for (int x : xs) {
    MoveToEx(hdc, x, clip.top, nullptr);
    LineTo(hdc, x, clip.bottom);
  }
  for (int y : ys) {
    MoveToEx(hdc, clip.left, y, nullptr);
    LineTo(hdc, clip.right, y);
  }
  SelectObject(hdc, oldPen);
}

void DrawImageFrame(HDC hdc, const RECT& image) {
  HPEN red = CreatePen(PS_SOLID, 1, kFrameRed);
  HGDIOBJ oldPen = SelectObject(hdc, red);
  HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
  // Runs one pixel inside the image's rim, just around the picture, which DrawPosterPicture insets
  // by two. The null brush leaves the inside untouched.
  Rectangle(hdc, image.left + 1, image.top + 1, image.right - 1, image.bottom - 1);
  SelectObject(hdc, oldBrush);
  SelectObject(hdc, oldPen);
  DeleteObject(red);
}

// The first and last tile centres along [from, from + length) of n tiles.
void TileCentres(int from, int length, int n, int* first, int* last) {
  // The outer centres lie half a tile in from each end: a length of 240 in 3 tiles gives 40 and
  // 200. Other counts put both in the middle.
  bool marked = n >= 2 && n <= 4;
  int den = marked ? 2 * n : 2;
  *first = from + length / den;
  *last = marked ? from + length * (den - 1) / den : *first;
}

void DrawTileOrder(HDC hdc, const Poster& p) {
  if (p.columns == 1 && p.rows == 1) return;
  int xf, xl, yf, yl;
  TileCentres(p.x, p.w, p.columns, &xf, &xl);
  TileCentres(p.y, p.h, p.rows, &yf, &yl);
  POINT all[4] = {{xf, yf}, {xl, yf}, {xf, yl}, {xl, yl}};
  std::vector<POINT> path;
  // Takes the corner tiles row by row. With a single column or row some corners coincide, and
  // dropping repeats leaves two stops for two to four tiles.
  for (const POINT& pt : all)
    if (path.empty() ||
        std::none_of(path.begin(), path.end(), [&](const POINT& q) { return q.x == pt.x && q.y == pt.y; }))
      path.push_back(pt);
  bool oneColumn = p.columns == 1;
  DrawOrderArrow(hdc, path.data(), int(path.size()), oneColumn ? 0 : 1, oneColumn ? 1 : 0);
}

}  // namespace

void DrawPosterPicture(HDC hdc, const LayoutPreviewState* s, const RECT* rc, const PreviewPens* pens) {
  Poster p{};
  if (!MeasurePoster(s, rc, &p)) return;
  // Each layer paints over the earlier ones: the sheet, the copied picture, the masked strips, the
  // opaque marks, the boundaries across those marks, then the frame and the order arrow.
  DrawSheetArea(hdc, p, pens);
  RECT image = ImageRect(s, p, rc);
  UINT picture =
      (s->colorPictures ? LPV_BMP_FIRST_COLOR : LPV_BMP_FIRST_MONO) + (s->orientation == 2 ? 1 : 0);
  RECT inner = Intersect(RECT{image.left + 2, image.top + 2, image.right - 2, image.bottom - 2}, p.Inside());
  if (!Empty(inner))
    DrawModulePicture(hdc, s->pictureModule, picture, inner.left, inner.top, inner.right - inner.left,
                      inner.bottom - inner.top, SRCCOPY);
  if (s->overlapStrips) DrawOverlapStrips(hdc, p, pens, p.Px(s->overlapWidth));
  if (s->registrationMarks) DrawRegistrationMarks(hdc, p, pens);
  DrawTileBoundaries(hdc, p, pens);
  DrawImageFrame(hdc, image);
  DrawTileOrder(hdc, p);
}
