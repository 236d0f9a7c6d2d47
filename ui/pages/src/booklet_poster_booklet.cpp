// The open booklet of the layout preview: a stack of raised spreads, the
// page pictures on the front one, the binding gutter, the fold and the
// reading order.
#include <algorithm>
#include <vector>

#include "ui_pages/layout_preview.h"

namespace {

constexpr int kMargin = 24;
constexpr int kRaiseNum = 171;
constexpr int kRaiseDen = 141;
constexpr int kA3Long = 4200;
constexpr int kInset = 50;

// The booklet's four cases: 1 and 3 two pages, 2 and 4 two pictures on
// each page; 1 and 4 folded upright, 2 and 3 folded across.
int BookletKind(const LayoutPreviewState* s) {
  // A square output counts as upright. Two pictures per page move case 1 to 2 or 3 to 4, which
  // also changes the fold's direction.
  int kind = s->outputWidth <= s->outputHeight ? 1 : 3;
  return kind + (s->bookletTwoUp ? 1 : 0);
}

bool UprightFold(int kind) {
  return kind == 1 || kind == 4;
}

// Indexed by kind - 1, colour and direction column, then the position in the order PageAreas
// returns. Kinds 1 and 3 fill two of the four slots; the zeros behind them are not reached,
// because PageAreas yields two areas for those kinds.
const WORD kBookletIds[4][4][4] = {
    // colour, colour right to left, monochrome, monochrome right to left
    {{342, 363}, {362, 343}, {352, 373}, {372, 353}},
    {{344, 364, 365, 365}, {364, 344, 365, 365}, {354, 374, 375, 375}, {374, 354, 375, 375}},
    {{346, 367}, {346, 367}, {356, 377}, {356, 377}},
    {{348, 368, 369, 369}, {368, 368, 349, 369}, {358, 378, 379, 379}, {378, 378, 359, 379}},
};

// The raised spread in pixels: the fold along the middle, each half's outer
// edge raised by rise and pulled in to reach.
struct Spread {
  // MeasureSpread does not set the position; DrawBookletPicture does, once rise and reach are
  // known.
  int x0, y0, w, h;  // the flat spread
  int rise, reach;   // h sin, h cos of the half across the fold
  int gutter;        // binding margin and inset, pixels
  int inset;
};

// Fits the open sheet into rc: orient it, find the limiting side, shrink it for paper below A3,
// then tilt the halves. Returns false when the output size is not positive or too little room is
// left, and nothing is drawn then.
bool MeasureSpread(const LayoutPreviewState* s, int kind, const RECT* rc, Spread* sp) {
  bool upright = UprightFold(kind);
  bool evenKind = kind == 2 || kind == 4;
  // b is the horizontal side of the open sheet and c the vertical one: a 2100 by 2970 output of
  // kind 1 opens to 2970 by 2100.
  long long b = evenKind ? s->outputWidth : s->outputHeight;
  long long c = evenKind ? s->outputHeight : s->outputWidth;
  if (b <= 0 || c <= 0) return false;
  // The side along the fold is capped at 1.8 times the side across it, which limits how far a very
  // long paper can squeeze the spread.
  long long sw, sh;
  if (upright)
    sw = b, sh = std::min(b * 18 / 10, c);
  else
    sh = c, sw = std::min(c * 18 / 10, b);
  long long cw = rc->right - rc->left, ch = rc->bottom - rc->top;
  if (cw <= kMargin || ch <= kMargin || sw <= 0 || sh <= 0) return false;
  long long pw, ph;
  if (upright) {
    // Compares aspect ratios by cross-multiplying, with the height enlarged for the raise. In a
    // 300 by 300 area the 2970 by 2100 sheet is limited by width: pw = 276, ph = 276 * 2100 / 2970
    // = 195.
    if (b * ch < cw * (sh * kRaiseNum / kRaiseDen))
      ph = (ch - kMargin) * kRaiseDen / kRaiseNum, pw = ph * sw / sh;
    else
      pw = cw - kMargin, ph = pw * sh / sw;
  } else {
    if ((sw * kRaiseNum / kRaiseDen) * ch < c * cw)
      ph = ch - kMargin, pw = ph * sw / sh;
    else
      pw = (cw - kMargin) * kRaiseDen / kRaiseNum, ph = pw * sh / sw;
  }
  // Sheets up to 4200 long shrink in proportion and longer ones keep the full fit. The 276 by 195
  // example becomes 195 by 137.
  long long longSide = upright ? b : c;
  long long num = 1, den = 1;
  if (longSide <= kA3Long) num = longSide, den = kA3Long;
  sp->w = int(pw * num / den), sp->h = int(ph * num / den);
  sp->gutter = int((s->bindingMargin + kInset) * pw / sw * num / den);
  sp->inset = int(kInset * pw / sw * num / den);
  if (sp->w < 4 || sp->h < 4) return false;
  int across = upright ? sp->w : sp->h, along = upright ? sp->h : sp->w;
  int angle = BookletRaiseAngle(along, across);
  int half = across / 2;
  // The sine comes in ten-thousandths, and the cosine is the sine of the complement. A half of 97
  // pixels at 30 degrees gives rise 48 and reach 84.
  sp->rise = half * SineOfDegree(angle) / 10000;
  sp->reach = half * SineOfDegree(90 - angle) / 10000;
  return true;
}

// The seven points of one sheet of the stack, offset by (dx, dy).
void SheetOutline(const Spread& sp, bool upright, int dx, int dy, POINT* pts) {
  // The fold stays in place while the outer edges shift by rise, up for an upright fold and left
  // for a cross fold. The seventh point repeats the first so that Polyline closes the outline;
  // Polygon takes six and closes by itself.
  int x0 = sp.x0 + dx, y0 = sp.y0 + dy;
  if (upright) {
    int xf = x0 + sp.w / 2, xl = xf - sp.reach, xr = xf + sp.reach - 1;
    int top = y0 - sp.rise, bottom = y0 + sp.h - sp.rise - 1;
    POINT p[7] = {{xl, top}, {xf, y0}, {xr, top}, {xr, bottom}, {xf, y0 + sp.h - 1}, {xl, bottom}, {xl, top}};
    std::copy(p, p + 7, pts);
  } else {
    int yf = y0 + sp.h / 2, yu = yf - sp.reach, yl = yf + sp.reach - 1;
    int left = x0 - sp.rise, right = x0 + sp.w - sp.rise - 1;
    POINT p[7] = {{left, yu},          {x0, yf},    {left, yl}, {right, yl},
                  {x0 + sp.w - 1, yf}, {right, yu}, {left, yu}};
    std::copy(p, p + 7, pts);
  }
}

void DrawStack(HDC hdc, const LayoutPreviewState* s, const Spread& sp, bool upright,
               const PreviewPens* pens) {
  bool signature = s->signatureSheets != -1;
  // Without signatures (-1) the stack is a fixed eight sheets one pixel apart; with them it is 1
  // to 32 sheets six pixels apart. DrawBookletPicture repeats this sum to centre the stack, so
  // both must change together.
  int count = signature ? std::clamp<int>(s->signatureSheets, 1, 32) : 8;
  int step = signature ? 6 : 1;
  HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  HGDIOBJ oldPen = SelectObject(hdc, pens->black);
  // Runs back to front, so that each white-filled sheet covers the one behind it and sheet 0 ends
  // on top.
  for (int i = count - 1; i >= 0; --i) {
    POINT pts[7];
    if (i == count - 1) {
      // The back sheet's shadow: its outline once more one pixel out.
      SheetOutline(sp, upright, i * step + 1, i * step + 1, pts);
      SelectObject(hdc, pens->black);
      Polyline(hdc, pts, 7);
    }
    SheetOutline(sp, upright, i * step, i * step, pts);
    bool edgeSheet = i == 0 || i == count - 1;
    SelectObject(hdc, signature || edgeSheet ? pens->black : pens->shadow);
    Polygon(hdc, pts, 6);
  }
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldBrush);
}

// Upright rectangles inside the front sheet's pages, in reading order.
std::vector<RECT> PageAreas(const LayoutPreviewState* s, int kind, const Spread& sp) {
  bool upright = UprightFold(kind);
  std::vector<RECT> halves;
  if (upright) {
    int xf = sp.x0 + sp.w / 2;
    // The fold sits lower than the outer edges by rise. The band from the fold's top to the outer
    // edges' bottom is where an upright rectangle stays inside both slanted pages.
    int top = sp.y0 + sp.inset, bottom = sp.y0 + sp.h - sp.rise - 1 - sp.inset;
    RECT left{xf - sp.reach + sp.inset, top, xf - sp.gutter, bottom};
    RECT right{xf + sp.gutter, top, xf + sp.reach - 1 - sp.inset, bottom};
    if (s->rightToLeft)
      halves = {right, left};
    else
      halves = {left, right};
  } else {
    int yf = sp.y0 + sp.h / 2;
    int left = sp.x0 + sp.inset, right = sp.x0 + sp.w - sp.rise - 1 - sp.inset;
    halves = {RECT{left, yf - sp.reach + sp.inset, right, yf - sp.gutter},
              RECT{left, yf + sp.gutter, right, yf + sp.reach - 1 - sp.inset}};
  }
  if (kind == 1 || kind == 3) return halves;
  std::vector<RECT> quarters;
  // Kind 4 splits each half into top and bottom, kind 2 into left and right. Right to left
  // therefore swaps the halves for kind 4 but the quarters for kind 2.
  for (const RECT& h : halves) {
    if (kind == 4) {
      int mid = (h.top + h.bottom) / 2;
      quarters.push_back(RECT{h.left, h.top, h.right, mid - 1});
      quarters.push_back(RECT{h.left, mid + 1, h.right, h.bottom});
    } else {
      int mid = (h.left + h.right) / 2;
      RECT a{h.left, h.top, mid - 1, h.bottom}, b{mid + 1, h.top, h.right, h.bottom};
      if (s->rightToLeft) std::swap(a, b);
      quarters.push_back(a);
      quarters.push_back(b);
    }
  }
  return quarters;
}

void DrawGutter(HDC hdc, const Spread& sp, bool upright, const PreviewPens* pens) {
  int g = sp.gutter, across = upright ? sp.w / 2 : sp.h / 2;
  if (across <= 0) return;
  // Projects the gutter onto the slope of the half, so the strip lies on the raised pages: 9
  // pixels on a half of 97 with rise 48 and reach 84 give gr = 4 and gc = 7.
  int gr = g * sp.rise / across, gc = g * sp.reach / across;
  POINT pts[7];
  if (upright) {
    int xf = sp.x0 + sp.w / 2, y0 = sp.y0, y1 = sp.y0 + sp.h - 1;
    POINT p[7] = {{xf - gc, y0 - gr}, {xf, y0},           {xf + gc, y0 - gr}, {xf + gc, y1 - gr},
                  {xf, y1},           {xf - gc, y1 - gr}, {xf - gc, y0 - gr}};
    std::copy(p, p + 7, pts);
  } else {
    int yf = sp.y0 + sp.h / 2, x0 = sp.x0, x1 = sp.x0 + sp.w - 1;
    POINT p[7] = {{x0 - gr, yf - gc}, {x0, yf},           {x0 - gr, yf + gc}, {x1 - gr, yf + gc},
                  {x1, yf},           {x1 - gr, yf - gc}, {x0 - gr, yf - gc}};
    std::copy(p, p + 7, pts);
  }
  HBRUSH gray = CreateSolidBrush(LPV_LIGHT_GRAY);
  HGDIOBJ oldBrush = SelectObject(hdc, gray);
  HGDIOBJ oldPen = SelectObject(hdc, pens->face);
  Polygon(hdc, pts, 7);
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldBrush);
  DeleteObject(gray);
}

void DrawFold(HDC hdc, int kind, const Spread& sp, const PreviewPens* pens) {
  bool upright = UprightFold(kind);
  HGDIOBJ oldPen = SelectObject(hdc, pens->black);
  if (upright) {
    int xf = sp.x0 + sp.w / 2;
    MoveToEx(hdc, xf, sp.y0, nullptr);
    LineTo(hdc, xf, sp.y0 + sp.h);
  } else {
    int yf = sp.y0 + sp.h / 2;
    MoveToEx(hdc, sp.x0, yf, nullptr);
    LineTo(hdc, sp.x0 + sp.w, yf);
  }
  // Divides each page between its two pictures; the line bends at the fold to follow the raise.
  if (kind == 2 || kind == 4) {
    SelectObject(hdc, pens->face);
    POINT line[3];
    if (upright) {
      int xf = sp.x0 + sp.w / 2, ym = sp.y0 + sp.h / 2;
      line[0] = {xf - sp.reach, ym - sp.rise}, line[1] = {xf, ym},
      line[2] = {xf + sp.reach - 1, ym - sp.rise};
    } else {
      int yf = sp.y0 + sp.h / 2, xm = sp.x0 + sp.w / 2;
      line[0] = {xm - sp.rise, yf - sp.reach}, line[1] = {xm, yf},
      line[2] = {xm - sp.rise, yf + sp.reach - 1};
    }
    Polyline(hdc, line, 3);
  }
  SelectObject(hdc, oldPen);
}

}  // namespace

void DrawBookletPicture(HDC hdc, const LayoutPreviewState* s, const RECT* rc, const PreviewPens* pens) {
  int kind = BookletKind(s);
  bool upright = UprightFold(kind);
  Spread sp{};
  if (!MeasureSpread(s, kind, rc, &sp)) return;
  bool signature = s->signatureSheets != -1;
  int count = signature ? std::clamp<int>(s->signatureSheets, 1, 32) : 8;
  int depth = (count - 1) * (signature ? 6 : 1);
  // Centre the stack with its raise: the raised halves reach rise beyond
  // the flat spread (up for an upright fold, left for a cross fold).
  int totalW = (upright ? 2 * sp.reach : sp.w + sp.rise) + depth;
  int totalH = (upright ? sp.h + sp.rise : 2 * sp.reach) + depth;
  int left = rc->left + (rc->right - rc->left - totalW) / 2;
  int top = rc->top + (rc->bottom - rc->top - totalH) / 2;
  // Puts the fold at left + reach, so that the raised outer edge lands on left. x0 belongs to the
  // wider flat spread and may lie outside the stack: with w 195 and reach 84 it is left - 13.
  sp.x0 = upright ? left + sp.reach - sp.w / 2 : left + sp.rise;
  sp.y0 = upright ? top + sp.rise : top + sp.reach - sp.h / 2;
  DrawStack(hdc, s, sp, upright, pens);

  int column = (s->colorPictures ? 0 : 2) + (s->rightToLeft ? 1 : 0);
  std::vector<RECT> areas = PageAreas(s, kind, sp);
  std::vector<POINT> centres;
  for (size_t i = 0; i < areas.size(); ++i) {
    const RECT& r = areas[i];
    centres.push_back(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    // SRCAND keeps the darker bits of both, so white in a picture leaves the sheet beneath
    // unchanged. The index i ties the area, its picture and its stop on the arrow together.
    DrawModulePicture(hdc, s->pictureModule, kBookletIds[kind - 1][column][i], r.left, r.top,
                      r.right - r.left, r.bottom - r.top, SRCAND);
  }
  // Comes after the pictures and before the fold, whose line the gutter's fill would otherwise
  // cover.
  if (s->bindingEdge) DrawGutter(hdc, sp, upright, pens);
  DrawFold(hdc, kind, sp, pens);
  int dx = 0, dy = 0;
  if (s->orientation == 2)
    dy = 1;
  else
    dx = s->rightToLeft ? -1 : 1;
  DrawOrderArrow(hdc, centres.data(), int(centres.size()), dx, dy);
}
