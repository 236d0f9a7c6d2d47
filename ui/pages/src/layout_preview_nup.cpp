// The N-up picture of the layout preview: the output sheet against its
// reference frame, the folded duplex corner, the binding gutter, the page
// cells with their pictures and numbers, staple, punch holes and the order
// arrow.
#include <algorithm>
#include <vector>

#include "ui_pages/layout_preview.h"

namespace {

// Draws the output sheet in miniature with its grid of page cells. DrawNupPicture looks up the
// grid, then MeasureSheet fixes the sheet's pixel box and scale, which the later steps share
// through Sheet. DrawGutter returns the area the binding margin leaves, LayCells divides it, and
// the pictures, page numbers and order arrow work from that cell list. Later steps paint over
// earlier ones, so the order of calls matters: the folded corner is cleared and drawn last.
struct NupRow {
  int pages, orientation;
  BOOL turned;
  int columns, rows;
};
// Each page count has a row for orientation 1 and one for 2. Where turned is TRUE the sheet's
// sides are swapped: two pages of orientation 1 stand side by side on a sheet lying on its long
// side.
const NupRow kNupRows[12] = {
    {1, 1, FALSE, 1, 1}, {1, 2, FALSE, 1, 1}, {2, 1, TRUE, 2, 1},   {2, 2, TRUE, 1, 2},
    {4, 1, FALSE, 2, 2}, {4, 2, FALSE, 2, 2}, {6, 1, TRUE, 3, 2},   {6, 2, TRUE, 2, 3},
    {9, 1, FALSE, 3, 3}, {9, 2, FALSE, 3, 3}, {16, 1, FALSE, 4, 4}, {16, 2, FALSE, 4, 4},
};

constexpr int kA3Width = 2970;
constexpr int kA3Height = 4200;
constexpr int kFold = 20;
constexpr int kCellGap = 3;

enum Corner { kTopLeft = 1, kTopRight = 2, kBottomRight = 3, kBottomLeft = 4 };

// The sheet as drawn, in client pixels, with the 0.1 mm units behind it.
struct Sheet {
  int scale = 100;  // percent the output paper was shrunk by
  // Zero until MeasureSheet succeeds. Px divides by it, so Px must not be called before that.
  int ratio = 0;    // 0.1 mm x 100 per pixel
  int x0, y0, x1, y1, w, h;
  int foldCorner = 0;  // 0: no duplex fold
  // Lengths shrink with the paper. With scale 100 and ratio 2100, 130 tenths give 6 pixels.
  // Negative lengths round toward zero.
  int Px(int tenths) const { return int((long long)tenths * 100 / scale * 100 / ratio); }
};

bool MeasureSheet(const LayoutPreviewState* s, const NupLayout& layout, const RECT* rc, Sheet* sh) {
  int refW = kA3Width, refH = kA3Height;
  int ow = s->outputWidth, oh = s->outputHeight;
  bool landscape = s->orientation == 2;
  int longer = landscape ? ow : oh;
  // Paper longer than the A3 reference is measured against the largest sheet instead, and shrunk
  // until its longer side equals that sheet's. A side of 8400 on a 4200 sheet gives scale 200 and
  // halves the other side.
  if (longer > kA3Height) {
    refW = s->maxSheetWidth, refH = s->maxSheetHeight;
    int side = landscape ? s->maxSheetWidth : s->maxSheetHeight;
    if (side <= 0) return false;
    sh->scale = int((long long)longer * 100 / side);
    if (sh->scale <= 0) return false;
    if (landscape)
      ow = side, oh = int((long long)oh * 100 / sh->scale);
    else
      oh = side, ow = int((long long)ow * 100 / sh->scale);
  }
  // Both pairs swap together, and only after the shrinking, which reads the sides in their
  // unturned order.
  if (layout.turned) std::swap(refW, refH), std::swap(ow, oh);
  int cw = rc->right - rc->left, ch = rc->bottom - rc->top;
  // Leaves at least 12 pixels on each side for a sheet of the reference size. A window too small
  // for that gets no sheet at all.
  int room = std::min(cw, ch) - 24;
  if (room <= 0) return false;
  // The ratio comes from the reference, not from the paper, so smaller paper looks smaller. With
  // room 100 and the A3 reference it is 4200, and a 2100 by 2970 sheet becomes 50 by 70 pixels.
  sh->ratio = std::max(refW, refH) * 100 / room;
  if (sh->ratio <= 0) return false;
  sh->w = int((long long)ow * 100 / sh->ratio), sh->h = int((long long)oh * 100 / sh->ratio);
  if (sh->w <= 0 || sh->h <= 0) return false;
  sh->x0 = rc->left + (cw - sh->w) / 2, sh->y0 = rc->top + (ch - sh->h) / 2;
  sh->x1 = sh->x0 + sh->w, sh->y1 = sh->y0 + sh->h;
  return true;
}

// Keeps the fold away from the bound edge and the staple: binding on the right moves it to the
// bottom left, binding at the bottom to the top right. Otherwise it sits at the bottom right,
// unless the staple is there. Zero means no duplex and no fold.
int FoldCorner(const LayoutPreviewState* s) {
  if (!s->duplexMode) return 0;
  if (s->bindingEdge == 3) return kBottomLeft;
  if (s->bindingEdge == 4) return kTopRight;
  return s->stapleCorner == kBottomRight ? kBottomLeft : kBottomRight;
}

// Mirrors a point drawn for the bottom-right corner onto the fold's corner.
POINT Mirror(const Sheet& sh, int corner, int x, int y) {
  // The right edge is exclusive, hence the -1: with x0 10 and x1 60, x 59 maps to 10.
  if (corner == kBottomLeft) x = sh.x0 + sh.x1 - 1 - x;
  if (corner == kTopRight) y = sh.y0 + sh.y1 - 1 - y;
  return POINT{x, y};
}

void DrawPlainSheet(HDC hdc, const Sheet& sh) {
  Rectangle(hdc, sh.x0, sh.y0, sh.x1, sh.y1);
  // These two lines run just outside the rectangle, which ends at x1 - 1 and y1 - 1, and give the
  // sheet a one pixel shadow on the right and below.
  MoveToEx(hdc, sh.x1, sh.y0 + 1, nullptr);
  LineTo(hdc, sh.x1, sh.y1);
  LineTo(hdc, sh.x0, sh.y1);
}

void DrawFoldedSheet(HDC hdc, const Sheet& sh) {
  int x0 = sh.x0, y0 = sh.y0, x1 = sh.x1, y1 = sh.y1, c = sh.foldCorner;
  // The polygon is filled with the caller's brush. DrawNupPicture calls this with white to lay the
  // sheet and again with NULL_BRUSH to renew the outline without covering the cells.
  POINT outline[5] = {Mirror(sh, c, x0, y0), Mirror(sh, c, x0, y1 - 1), Mirror(sh, c, x1 - kFold - 1, y1 - 1),
                      Mirror(sh, c, x1 - 1, y1 - kFold - 1), Mirror(sh, c, x1 - 1, y0)};
  Polygon(hdc, outline, 5);
  // The shadow stays right of and below the sheet whichever corner is folded, so it is written out
  // for each case and not mirrored.
  if (c == kBottomRight) {
    POINT shadow[4] = {{x0, y1}, {x1 - kFold - 1, y1}, {x1, y1 - kFold - 1}, {x1, y0}};
    Polyline(hdc, shadow, 4);
  } else if (c == kBottomLeft) {
    POINT shadow[4] = {{x0 + kFold, y1}, {x1, y1}, {x1, y0 + 1}};
    Polyline(hdc, shadow, 3);
  } else {
    POINT shadow[3] = {{x0 + 1, y1}, {x1, y1}, {x1, y0 + kFold}};
    Polyline(hdc, shadow, 3);
  }
}

// The flap: its triangle outlined and hatched with vertical lines 3 pixels
// apart from 17 pixels inside the far edges, each line cut at the fold.
void DrawFoldFlap(HDC hdc, const Sheet& sh) {
  int x1 = sh.x1, y1 = sh.y1, c = sh.foldCorner;
  // The fourth point repeats the first, so that Polyline closes the triangle; Polygon closes it by
  // itself and takes three.
  POINT flap[4] = {Mirror(sh, c, x1 - kFold - 1, y1 - 1), Mirror(sh, c, x1 - kFold - 1, y1 - kFold - 1),
                   Mirror(sh, c, x1 - 1, y1 - kFold - 1), Mirror(sh, c, x1 - kFold - 1, y1 - 1)};
  HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  Polygon(hdc, flap, 3);
  SelectObject(hdc, oldBrush);
  Polyline(hdc, flap, 4);
  // Worked out for the bottom-right corner and mirrored afterwards. The lines end at y1 - 5, y1 -
  // 8, y1 - 11 and y1 - 14; at x1 - 5 the cut reaches y1 - 17, the top, and the loop stops.
  for (int x = x1 - 17; x < x1; x += 3) {
    // The flap's column runs down to the cut: y1 - 1 - (x - (x1 - 21)).
    int bottom = y1 - 1 - (x - (x1 - kFold - 1));
    int top = y1 - 17;
    if (bottom <= top) break;
    POINT a = Mirror(sh, c, x, top), b = Mirror(sh, c, x, bottom);
    MoveToEx(hdc, a.x, a.y, nullptr);
    LineTo(hdc, b.x, b.y);
  }
}

// Wipes what the cells left beyond the cut corner.
void ClearCutCorner(HDC hdc, const Sheet& sh, const PreviewPens* pens) {
  int x1 = sh.x1, y1 = sh.y1, c = sh.foldCorner;
  // The points lie on x1 and y1, one pixel outside the sheet, so that the shadow at the corner is
  // wiped too.
  POINT cut[3] = {Mirror(sh, c, x1 - kFold, y1), Mirror(sh, c, x1, y1), Mirror(sh, c, x1, y1 - kFold)};
  // A system brush owned by Windows, so it is not deleted here.
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  HGDIOBJ oldBrush = SelectObject(hdc, face);
  HGDIOBJ oldPen = SelectObject(hdc, pens->face);
  Polygon(hdc, cut, 3);
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldBrush);
}

struct Area {
  int x, y, w, h;
};

Area DrawGutter(HDC hdc, const LayoutPreviewState* s, const Sheet& sh, const NupLayout& layout,
                const PreviewPens* pens, HBRUSH lightGray) {
  Area a{sh.x0, sh.y0, sh.w, sh.h};
  // Without a binding edge the cells get the whole sheet.
  if (s->bindingEdge < 1 || s->bindingEdge > 4) return a;
  int m = sh.Px(s->bindingMargin);
  // The band runs a few pixels past the margin, into the gap LayCells leaves before the first
  // cell. It is one pixel narrower when page numbers are shown.
  int k = layout.pages > 1 && s->pageOrder != 0 ? 3 : 4;
  HGDIOBJ oldPen = SelectObject(hdc, pens->face);
  HGDIOBJ oldBrush = SelectObject(hdc, lightGray);
  switch (s->bindingEdge) {
    case 1:
      Rectangle(hdc, sh.x0 + 2, sh.y0 + 2, sh.x0 + m + k, sh.y1 - 2);
      break;
    case 2:
      Rectangle(hdc, sh.x0 + 2, sh.y0 + 2, sh.x1 - 2, sh.y0 + m + k);
      break;
    case 3:
      Rectangle(hdc, sh.x1 - m - k, sh.y0 + 2, sh.x1 - 2, sh.y1 - 2);
      break;
    case 4:
      Rectangle(hdc, sh.x0 + 2, sh.y1 - m - k, sh.x1 - 2, sh.y1 - 2);
      break;
  }
  SelectObject(hdc, oldBrush);
  SelectObject(hdc, oldPen);
  if (s->bindingEdge == 1 || s->bindingEdge == 3) {
    // The other side shrinks by the same percentage, so the area keeps the sheet's proportions. On
    // a sheet of 100 by 140 with a margin of 10, the area is 90 by 126 and moves down 7 pixels to
    // stay centred.
    int pct = sh.w > 0 ? (sh.w - m) * 100 / sh.w : 0;
    a.w = sh.w - m;
    a.h = sh.h * pct / 100;
    a.y = sh.y0 + (sh.h - a.h) / 2;
    if (s->bindingEdge == 1) a.x = sh.x0 + m;
  } else {
    int pct = sh.h > 0 ? (sh.h - m) * 100 / sh.h : 0;
    a.h = sh.h - m;
    a.w = sh.w * pct / 100;
    a.x = sh.x0 + (sh.w - a.w) / 2;
    if (s->bindingEdge == 2) a.y = sh.y0 + m;
  }
  return a;
}

struct Cell {
  RECT rc;
  int number;
};

std::vector<Cell> LayCells(const LayoutPreviewState* s, const NupLayout& layout, const Area& a) {
  std::vector<Cell> cells;
  int C = layout.columns, R = layout.rows;
  // C columns need C + 1 gaps. The minimum of 1 keeps the divisions for f from dividing by zero in
  // a tiny area.
  int cw = std::max(1, (a.w - kCellGap * C - kCellGap) / C);
  int rh = std::max(1, (a.h - kCellGap * R - kCellGap) / R);
  // Pixels the division left over. Column c moves right by c + 1 of them until they run out: width
  // 100 in 3 columns gives cells of 29 and one spare pixel.
  int lw = a.w - C * (cw + kCellGap) - kCellGap, lh = a.h - R * (rh + kCellGap) - kCellGap;
  // The larger ratio wins, so the page fits the cell both ways. A 2100 by 2970 page in a 29 by 42
  // cell gives 7241 and is drawn 29 by 41.
  int f = std::max(s->outputWidth * 100 / cw, s->outputHeight * 100 / rh);
  if (f <= 0) return cells;
  int pw = s->outputWidth * 100 / f, ph = s->outputHeight * 100 / f;
  // Cells are stored row by row, so cell (c, r) has index r * C + c. OrderPath finds the corners
  // by that rule.
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c) {
      int x = a.x + kCellGap + c * (cw + kCellGap) + (cw - pw) / 2 + std::min(c + 1, lw);
      int y = a.y + kCellGap + r * (rh + kCellGap) + (rh - ph) / 2 + std::min(r + 1, lh);
      cells.push_back(Cell{RECT{x, y, x + pw, y + ph}, NupPageNumber(layout, s->pageOrder, c, r)});
    }
  return cells;
}

UINT PagePictureId(const LayoutPreviewState* s, int number) {
  UINT id = number == 1 ? (s->colorPictures ? LPV_BMP_FIRST_COLOR : LPV_BMP_FIRST_MONO)
                        : (s->colorPictures ? LPV_BMP_LATER_COLOR : LPV_BMP_LATER_MONO);
  // Relies on each orientation 2 picture having the id right after its orientation 1 counterpart.
  return s->orientation == 2 ? id + 1 : id;
}

void DrawCells(HDC hdc, const LayoutPreviewState* s, const NupLayout& layout, const std::vector<Cell>& cells,
               const PreviewPens* pens) {
  bool many = layout.pages > 1;
  // With borders off the lines are still drawn, but in the dialog's face colour.
  HGDIOBJ oldPen = SelectObject(hdc, s->showPageBorders ? pens->shadow : pens->face);
  for (const Cell& cell : cells) {
    const RECT& r = cell.rc;
    if (many) {
      Rectangle(hdc, r.left, r.top, r.right, r.bottom);
      MoveToEx(hdc, r.right, r.top + 1, nullptr);
      LineTo(hdc, r.right, r.bottom);
      LineTo(hdc, r.left, r.bottom);
    }
    // Inset by one pixel so the picture doesn't cover the border. A single page takes the first
    // page's picture whatever its number. If the picture can't be drawn, the cell stays as it is.
    DrawModulePicture(hdc, s->pictureModule, PagePictureId(s, many ? cell.number : 1), r.left + 1, r.top + 1,
                      r.right - r.left - 2, r.bottom - r.top - 2, SRCCOPY);
  }
  SelectObject(hdc, oldPen);
}

void DrawPageNumbers(HDC hdc, HWND hwnd, const std::vector<Cell>& cells) {
  // The numbers use the dialog's font; if the parent returns none, the font already in the device
  // context stays.
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(GetParent(hwnd), WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = font ? SelectObject(hdc, font) : nullptr;
  UINT oldAlign = SetTextAlign(hdc, TA_LEFT | TA_TOP);
  COLORREF oldBk = SetBkColor(hdc, RGB(255, 255, 255));
  int oldMode = SetBkMode(hdc, OPAQUE);
  for (const Cell& cell : cells) {
    WCHAR text[12];
    int n = 0;
    char digits[12];
    int v = cell.number, d = 0;
    // Digits come out lowest first and are copied back in reverse: 16 is stored as 6, 1 and
    // printed as 16. Testing at the end lets 0 still give one digit.
    do digits[d++] = char('0' + v % 10), v /= 10;
    while (v > 0 && d < 11);
    while (d > 0) text[n++] = WCHAR(digits[--d]);
    ExtTextOutW(hdc, cell.rc.left + 1, cell.rc.top + 1, ETO_CLIPPED, &cell.rc, text, UINT(n), nullptr);
  }
  SetBkMode(hdc, oldMode);
  SetBkColor(hdc, oldBk);
  SetTextAlign(hdc, oldAlign);
  if (oldFont) SelectObject(hdc, oldFont);
}

POINT Centre(const RECT& r) {
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The corner cells' centres in the order's reading order; a grid of one row
// or column has fewer distinct corners and the path keeps each once.
std::vector<POINT> OrderPath(const LayoutPreviewState* s, const NupLayout& layout,
                             const std::vector<Cell>& cells) {
  std::vector<POINT> path;
  int C = layout.columns, R = layout.rows;
  // With two pages the path follows the printed numbers, so it agrees with NupPageNumber whether
  // the pair stands side by side or one above the other.
  if (layout.pages == 2) {
    for (int want = 1; want <= 2; ++want)
      for (const Cell& cell : cells)
        if (cell.number == want) path.push_back(Centre(cell.rc));
    return path;
  }
  // Needs a non-empty list holding the full grid; DrawNupPicture checks for an empty one first.
  const RECT& tl = cells[0].rc;
  const RECT& tr = cells[C - 1].rc;
  const RECT& bl = cells[size_t((R - 1) * C)].rc;
  const RECT& br = cells[size_t(R * C - 1)].rc;
  const RECT* order[4];
  switch (s->pageOrder) {
    case 2:
      order[0] = &tl, order[1] = &bl, order[2] = &tr, order[3] = &br;
      break;
    case 3:
      order[0] = &tr, order[1] = &tl, order[2] = &br, order[3] = &bl;
      break;
    case 4:
      order[0] = &tr, order[1] = &br, order[2] = &tl, order[3] = &bl;
      break;
    default:
      order[0] = &tl, order[1] = &tr, order[2] = &bl, order[3] = &br;
      break;
  }
  std::vector<const RECT*> seen;
  for (const RECT* r : order) {
    // Compares addresses, not coordinates: in a single row the top-left and bottom-left pointers
    // refer to the same element, and the second is skipped.
    if (std::find(seen.begin(), seen.end(), r) != seen.end()) continue;
    seen.push_back(r);
    path.push_back(Centre(*r));
  }
  return path;
}

void HeadDirection(const LayoutPreviewState* s, const NupLayout& layout, int* dx, int* dy) {
  *dx = 0, *dy = 0;
  bool back = s->pageOrder == 3 || s->pageOrder == 4;
  if (layout.pages == 2) {
    if (s->orientation == 2)
      *dy = back ? -1 : 1;
    else
      *dx = back ? -1 : 1;
    return;
  }
  // The head follows the last leg of OrderPath: order 1 ends along the bottom row to the right,
  // order 3 along it to the left, and orders 2 and 4 end going down a column.
  if (s->pageOrder == 1)
    *dx = 1;
  else if (s->pageOrder == 3)
    *dx = -1;
  else
    *dy = 1;
}

void DrawStaple(HDC hdc, const LayoutPreviewState* s, const Sheet& sh, const PreviewPens* pens) {
  // Both ends of the staple as x, y offsets from its corner in 0.1 mm, one row per Corner value.
  // The signs point into the sheet, so the bottom-right row is all negative.
  static const int kEnds[4][4] = {
      {60, 130, 130, 60}, {-130, 60, -60, 130}, {-130, -60, -60, -130}, {60, -130, 130, -60}};
  if (s->stapleCorner < 1 || s->stapleCorner > 4) return;
  const int* e = kEnds[s->stapleCorner - 1];
  int cx = s->stapleCorner == kTopRight || s->stapleCorner == kBottomRight ? sh.x1 : sh.x0;
  int cy = s->stapleCorner == kBottomRight || s->stapleCorner == kBottomLeft ? sh.y1 : sh.y0;
  HGDIOBJ oldPen = SelectObject(hdc, pens->black);
  // The second pass repeats the line one pixel lower to make it thicker.
  for (int pass = 0; pass < 2; ++pass) {
    MoveToEx(hdc, cx + sh.Px(e[0]), cy + sh.Px(e[1]) + pass, nullptr);
    LineTo(hdc, cx + sh.Px(e[2]), cy + sh.Px(e[3]) + pass);
  }
  SelectObject(hdc, oldPen);
}

void DrawPunchHoles(HDC hdc, const LayoutPreviewState* s, const Sheet& sh, const PreviewPens* pens,
                    HBRUSH lightGray) {
  // Hole positions from the middle of the edge in 0.1 mm, for two, three and four holes; the
  // two-hole row puts them 80 mm apart.
  static const int kOffsets[3][4] = {{-400, 400}, {-1080, 0, 1080}, {-1200, -400, 400, 1200}};
  int code = WORD(s->punchCode), holes = 0, edge = 0;
  // The place of the lowest non-zero hex digit gives the number of holes and its value the edge.
  // Code 0x30 has its digit in the second place, so it means three holes on edge 3, the right one.
  for (int n = 0; n < 3 && !edge; ++n)
    if (int nib = (code >> (4 * n)) & 0xF) holes = n + 2, edge = nib;
  if (edge < 1 || edge > 4) return;
  HGDIOBJ oldPen = SelectObject(hdc, pens->black);
  HGDIOBJ oldBrush = SelectObject(hdc, lightGray);
  bool vertical = edge == 1 || edge == 3;
  int midX = (sh.x0 + sh.x1) / 2, midY = (sh.y0 + sh.y1) / 2;
  for (int i = 0; i < holes; ++i) {
    // Half the 6 pixel circle is taken off, so the hole's centre and not its corner lies at the
    // offset.
    int along = sh.Px(kOffsets[holes - 2][i]) - 3;
    int x = vertical ? (edge == 1 ? sh.x0 + 2 : sh.x1 - 8) : midX + along;
    int y = vertical ? midY + along : (edge == 2 ? sh.y0 + 2 : sh.y1 - 8);
    // Holes beyond the sheet's ends are left out.
    if (x < sh.x0 || y < sh.y0 || x + 6 > sh.x1 + 1 || y + 6 > sh.y1 + 1) continue;
    Ellipse(hdc, x, y, x + 6, y + 6);
  }
  SelectObject(hdc, oldBrush);
  SelectObject(hdc, oldPen);
}

}  // namespace

NupLayout LookupNupLayout(WORD nupCode, int orientation) {
  // A zero byte counts as 1. Code 0x402 gives 4 columns, 2 rows and 8 pages on a turned sheet; a
  // square grid such as 0x505 is not turned.
  if (nupCode >= 256) {
    int columns = std::max(1, nupCode >> 8), rows = std::max(1, nupCode & 0xFF);
    return NupLayout{columns * rows, columns != rows, columns, rows};
  }
  for (const NupRow& row : kNupRows)
    if (row.pages == nupCode && row.orientation == orientation)
      return NupLayout{row.pages, row.turned, row.columns, row.rows};
  // An unknown count or orientation falls back to a single page.
  return NupLayout{1, FALSE, 1, 1};
}

int NupPageNumber(const NupLayout& layout, int order, int c, int r) {
  int C = layout.columns, R = layout.rows;
  // Orders 3 and 4 swap a pair even when it stands in one column, which the general formulas below
  // would not do for order 3.
  if (layout.pages == 2) {
    bool first = c == 0 && r == 0;
    return (order == 3 || order == 4) ? (first ? 2 : 1) : (first ? 1 : 2);
  }
  // Columns and rows count from 0, pages from 1. In a grid of 3 columns and 2 rows, the lower left
  // cell is page 4 by default, 2 in order 2, and 6 in orders 3 and 4.
  switch (order) {
    case 2:
      return c * R + r + 1;
    case 3:
      return (r + 1) * C - c;
    case 4:
      return (C - c - 1) * R + r + 1;
  }
  return r * C + c + 1;
}

void DrawNupPicture(HDC hdc, HWND hwnd, const LayoutPreviewState* s, const RECT* rc,
                    const PreviewPens* pens) {
  NupLayout layout = LookupNupLayout(s->nupCode, s->orientation);
  Sheet sh;
  // Returns before any brush is made or selected, so there is nothing to undo.
  if (!MeasureSheet(s, layout, rc, &sh)) return;
  sh.foldCorner = FoldCorner(s);
  HBRUSH lightGray = CreateSolidBrush(LPV_LIGHT_GRAY);
  HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  HGDIOBJ oldPen = SelectObject(hdc, pens->black);
  if (sh.foldCorner)
    DrawFoldedSheet(hdc, sh);
  else
    DrawPlainSheet(hdc, sh);
  Area area = DrawGutter(hdc, s, sh, layout, pens, lightGray);
  std::vector<Cell> cells = LayCells(s, layout, area);
  SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  DrawCells(hdc, s, layout, cells, pens);
  // Order 0 shows neither numbers nor arrow. The empty test protects OrderPath, which reads the
  // first cell.
  bool numbered = layout.pages > 1 && s->pageOrder != 0 && !cells.empty();
  if (numbered) DrawPageNumbers(hdc, hwnd, cells);
  DrawStaple(hdc, s, sh, pens);
  DrawPunchHoles(hdc, s, sh, pens, lightGray);
  if (numbered) {
    std::vector<POINT> path = OrderPath(s, layout, cells);
    int dx, dy;
    HeadDirection(s, layout, &dx, &dy);
    DrawOrderArrow(hdc, path.data(), int(path.size()), dx, dy);
  }
  // The fold lies over everything on the sheet, as a clip to the sheet's
  // outline without the flap would leave it.
  if (sh.foldCorner) {
    // The corner must be cleared before the outline and flap are drawn, or the wipe would erase
    // them.
    ClearCutCorner(hdc, sh, pens);
    SelectObject(hdc, pens->black);
    SelectObject(hdc, GetStockObject(NULL_BRUSH));
    DrawFoldedSheet(hdc, sh);
    DrawFoldFlap(hdc, sh);
  }
  // Putting the old tools back takes the pens out of the device context before the caller deletes
  // them.
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldBrush);
  DeleteObject(lightGray);
}
