// The watermark preview's picture: the miniature page, the watermark text
// turned by its angle at its position or tiled over the page, and its
// circle or box frames, drawn off-screen and copied onto the page.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ui_pages/layout_preview.h"
#include "ui_pages/watermark_preview.h"

namespace {

// Text sizes above this get thicker frame pens and a wider gap between the two frames.
constexpr int kBigText = 221;

void Shift(RECT* r, int dx, int dy) {
  r->left += dx, r->right += dx, r->top += dy, r->bottom += dy;
}

struct Turn {
  int sin, cos;  // x 10000
};

// The cosine is taken as the sine of the complement, so SineOfDegree also receives negative
// angles: 315 degrees asks for the sine of -225.
Turn TurnOf(int degrees) {
  return Turn{SineOfDegree(degrees), SineOfDegree(90 - degrees)};
}

// A point of text space (x right along the baseline, y down) turned
// counter-clockwise on the screen.
POINT Rotate(const Turn& t, int x, int y) {
  // The sine is negated in the second row because y grows downwards. At 90 degrees the point (10,
  // 0) becomes (0, -10), straight up on the screen.
  return POINT{int(std::lround((double(x) * t.cos + double(y) * t.sin) / 10000.0)),
               int(std::lround((-double(x) * t.sin + double(y) * t.cos) / 10000.0))};
}

// The bounding box of a w x h rectangle turned about its top-left corner.
RECT TurnedBox(const Turn& t, int left, int top, int w, int h) {
  // The corners are turned about the origin and shifted afterwards, so the box may reach left of
  // or above the given corner. A 100 x 20 text at 90 degrees spans x 0 to 20 and y -100 to 0.
  POINT c[4] = {Rotate(t, 0, 0), Rotate(t, w, 0), Rotate(t, 0, h), Rotate(t, w, h)};
  RECT r{c[0].x, c[0].y, c[0].x, c[0].y};
  for (const POINT& p : c)
    r.left = std::min(r.left, p.x), r.top = std::min(r.top, p.y), r.right = std::max(r.right, p.x),
    r.bottom = std::max(r.bottom, p.y);
  Shift(&r, left, top);
  return r;
}

int Width(const RECT& r) {
  return r.right - r.left;
}
int Height(const RECT& r) {
  return r.bottom - r.top;
}

// Sizes of the inner and outer frames (unturned).
SIZE InnerFrame(int w, int h) {
  // The padding grows with the text height. A text of 100 x 20 gives 100 + 8 + 4 = 112 by 24 + 4 =
  // 28.
  return SIZE{w + h * 4 / 10 + 4, h * 12 / 10 + 4};
}
SIZE OuterFrame(const WatermarkPreviewState* s, int w, int h) {
  SIZE in = InnerFrame(w, h);
  int grow = s->textSize > kBigText ? 8 : 6;
  // The gap is added on both sides, so the 112 x 28 inner frame gets an outer one of 124 x 40 for
  // smaller text.
  return SIZE{in.cx + 2 * grow, in.cy + 2 * grow};
}

// Diameter of the circle that holds the text at every angle, so a circled watermark keeps its size
// when it is turned.
int Diagonal(int w, int h) {
  return int(std::lround(std::sqrt(double(w) * w + double(h) * h)));
}

// The outline of a w x h box turned about its centre c.
void TurnedOutline(const Turn& t, POINT c, SIZE size, POINT* pts) {
  int hw = size.cx / 2, hh = size.cy / 2;
  // The outline's far edges lie on the box's last pixels.
  int r = size.cx - 1 - hw, b = size.cy - 1 - hh;
  POINT corners[4] = {{-hw, -hh}, {r, -hh}, {r, b}, {-hw, b}};
  for (int i = 0; i < 4; ++i) {
    POINT p = Rotate(t, corners[i].x, corners[i].y);
    pts[i] = POINT{c.x + p.x, c.y + p.y};
  }
  // Polyline does not close a figure, so the first corner is repeated. The caller's array needs
  // room for five points.
  pts[4] = pts[0];
}

bool NeedsPalette(HDC hdc, const WatermarkPreviewState* s) {
  // An existing palette is kept. One is considered only on a palette device that cannot show the
  // colour exactly.
  if (s->hPalette || !(GetDeviceCaps(hdc, RASTERCAPS) & RC_PALETTE)) return false;
  return GetNearestColor(hdc, s->textColor) != s->textColor;
}

// A palette of the display's size from the system entries, its middle
// entry the watermark's colour.
HPALETTE BuildPalette(HDC hdc, COLORREF color) {
  int size = GetDeviceCaps(hdc, SIZEPALETTE);
  // A null result is no failure for the paint, which then uses the plain text colour.
  if (size <= 0 || size > 256) return nullptr;
  std::vector<BYTE> bytes(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * size_t(size), 0);
  auto* lp = reinterpret_cast<LOGPALETTE*>(bytes.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = WORD(size);
  GetSystemPaletteEntries(hdc, 0, UINT(size), lp->palPalEntry);
  PALETTEENTRY& mid = lp->palPalEntry[size / 2];
  mid.peRed = GetRValue(color), mid.peGreen = GetGValue(color), mid.peBlue = GetBValue(color);
  // The flag keeps other windows from matching their colours to this entry.
  mid.peFlags = PC_RESERVED;
  return CreatePalette(lp);
}

void DrawPageOutline(HDC hdc, const RECT& page, HPEN black) {
  HGDIOBJ oldPen = SelectObject(hdc, black);
  HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
  // The border lies just outside the page rectangle, so the later copy of the page does not cover
  // it. The two lines that follow thicken the right and bottom sides.
  Rectangle(hdc, page.left - 1, page.top - 1, page.right + 1, page.bottom + 1);
  MoveToEx(hdc, page.right + 1, page.top, nullptr);
  LineTo(hdc, page.right + 1, page.bottom + 1);
  LineTo(hdc, page.left, page.bottom + 1);
  SelectObject(hdc, oldBrush);
  SelectObject(hdc, oldPen);
}

void DrawFrames(HDC hdc, const WatermarkPreviewState* s, const WatermarkPlacement& p, const Turn& t) {
  // Any other style draws no frame.
  if (s->frameStyle < 1 || s->frameStyle > 3) return;
  bool big = s->textSize > kBigText;
  HPEN inner = CreatePen(PS_SOLID, big ? 3 : 2, s->textColor);
  HGDIOBJ oldPen = SelectObject(hdc, inner);
  HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
  // The frames are turned about the middle of the placing box, which PlaceWatermarkText must have
  // filled in before.
  POINT centre{(p.placing.left + p.placing.right) / 2, (p.placing.top + p.placing.bottom) / 2};
  if (s->frameStyle == 1) {
    Ellipse(hdc, p.placing.left - 2, p.placing.top - 2, p.placing.right + 2, p.placing.bottom + 2);
  } else {
    POINT pts[5];
    TurnedOutline(t, centre, InnerFrame(p.textWidth, p.textHeight), pts);
    Polyline(hdc, pts, 5);
    if (s->frameStyle == 3) {
      HPEN outer = CreatePen(PS_SOLID, big ? 2 : 1, s->textColor);
      SelectObject(hdc, outer);
      TurnedOutline(t, centre, OuterFrame(s, p.textWidth, p.textHeight), pts);
      Polyline(hdc, pts, 5);
      // The outer pen has to be out of the device context before it can be deleted.
      SelectObject(hdc, inner);
      DeleteObject(outer);
    }
  }
  SelectObject(hdc, oldBrush);
  SelectObject(hdc, oldPen);
  DeleteObject(inner);
}

// Rectangles that merely touch along an edge do not meet.
bool Meets(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Copies of the text along the baseline (a) and from line to line (b),
// from the page's top-left corner less the paper margins, every copy whose
// turned box meets the page.
void TileText(HDC hdc, const WatermarkPreviewState* s, const WatermarkPlacement& p, const Turn& t, int len) {
  int w = p.textWidth, h = p.textHeight;
  // An empty extent would divide by zero in the index ranges below.
  if (w <= 0 || h <= 0) return;
  int pmx = s->paperMarginX * 100 / p.ratio, pmy = s->paperMarginY * 100 / p.ratio;
  POINT origin{p.page.left + pmx, p.page.top + pmy};
  // The page's corners in the (a, b) frame give the copies' index ranges.
  double ax = t.cos / 10000.0, ay = -t.sin / 10000.0, bx = t.sin / 10000.0, by = t.cos / 10000.0;
  double minA = 1e9, maxA = -1e9, minB = 1e9, maxB = -1e9;
  POINT corners[4] = {{p.page.left, p.page.top},
                      {p.page.right, p.page.top},
                      {p.page.left, p.page.bottom},
                      {p.page.right, p.page.bottom}};
  for (const POINT& c : corners) {
    double dx = c.x - origin.x, dy = c.y - origin.y;
    double pa = dx * ax + dy * ay, pb = dx * bx + dy * by;
    minA = std::min(minA, pa), maxA = std::max(maxA, pa), minB = std::min(minB, pb),
    maxB = std::max(maxB, pb);
  }
  // One more copy on each side covers rounding and boxes that reach over their corner. With copies
  // 50 wide and a range of 0 to 200, i runs from -1 to 5, and Meets drops those off the page.
  int iFirst = int(std::floor(minA / w)) - 1, iLast = int(std::ceil(maxA / w)) + 1;
  int jFirst = int(std::floor(minB / h)) - 1, jLast = int(std::ceil(maxB / h)) + 1;
  RECT unturned = TurnedBox(t, 0, 0, w, h);  // offsets of the box from the top-left corner
  POINT toStart = Rotate(t, 0, h);
  for (int j = jFirst; j <= jLast; ++j)
    for (int i = iFirst; i <= iLast; ++i) {
      // The copy's top-left corner (text space) and its bottom-left start.
      double cx = origin.x + i * w * ax + j * h * bx, cy = origin.y + i * w * ay + j * h * by;
      POINT topLeft{int(std::lround(cx)), int(std::lround(cy))};
      RECT box = unturned;
      Shift(&box, topLeft.x, topLeft.y);
      if (!Meets(box, p.page)) continue;
      ExtTextOutW(hdc, topLeft.x + toStart.x, topLeft.y + toStart.y, 0, nullptr, s->text, UINT(len), nullptr);
    }
}

int TextLength(const WatermarkPreviewState* s) {
  int n = 0;
  while (n < WATERMARK_TEXT_CCH && s->text[n]) ++n;
  return n;
}

}  // namespace

BOOL PlaceWatermarkPage(const WatermarkPreviewState* s, const RECT* client, WatermarkPlacement* out) {
  // Each FALSE comes before *out is written, so a failed call leaves it untouched.
  if (s->pageWidth <= 0 || s->pageHeight <= 0) return FALSE;
  int cw = client->right - client->left, ch = client->bottom - client->top;
  // Taking 16 off leaves at least about 8 pixels on each side of the page.
  int room = std::min(cw, ch) - 16;
  if (room <= 0) return FALSE;
  // Page units per pixel, times 100. For a page of 2100 x 2970 in a 200 x 200 client the room is
  // 184, the ratio 1614 and the miniature 130 x 184.
  int ratio = std::max(s->pageWidth, s->pageHeight) * 100 / room;
  if (ratio <= 0) return FALSE;
  int wp = s->pageWidth * 100 / ratio, hp = s->pageHeight * 100 / ratio;
  if (wp <= 0 || hp <= 0) return FALSE;
  *out = WatermarkPlacement{};
  out->ratio = ratio;
  out->page.left = client->left + (cw - wp) / 2;
  out->page.top = client->top + (ch - hp) / 2;
  out->page.right = out->page.left + wp;
  out->page.bottom = out->page.top + hp;
  return TRUE;
}

// Needs the page and the ratio from PlaceWatermarkPage, since every length is divided by that
// ratio.
void PlaceWatermarkText(const WatermarkPreviewState* s, int w, int h, WatermarkPlacement* p) {
  bool tiled = s->position == WATERMARK_TILED;
  Turn t = TurnOf(s->angle);
  p->textWidth = w, p->textHeight = h;
  auto px = [&](int units) { return units * 100 / p->ratio; };
  // A single watermark keeps clear of the larger of the paper and model margins. A tiled one uses
  // the paper margins and no offsets.
  int mx = px(tiled ? s->paperMarginX : std::max(s->paperMarginX, s->modelMarginX));
  int my = px(tiled ? s->paperMarginY : std::max(s->paperMarginY, s->modelMarginY));
  int ox = tiled ? 0 : px(s->offsetX), oy = tiled ? 0 : px(s->offsetY);
  RECT text = TurnedBox(t, 0, 0, w, h);
  int bw = Width(text), bh = Height(text);
  // With a frame, the frame's own turned box is what gets placed, so a corner position keeps the
  // frame inside the margins and not just the text.
  if (s->frameStyle == 1) {
    bw = bh = Diagonal(w, h);
  } else if (s->frameStyle == 2 || s->frameStyle == 3) {
    SIZE f = s->frameStyle == 2 ? InnerFrame(w, h) : OuterFrame(s, w, h);
    RECT r = TurnedBox(t, 0, 0, f.cx, f.cy);
    bw = Width(r), bh = Height(r);
  }
  int ax = p->page.left + mx + ox, ay = p->page.top + my + oy;
  int aw = Width(p->page) - 2 * mx, ah = Height(p->page) - 2 * my;
  int col = 1, row = 1;  // 0 left/top, 1 centre/middle, 2 right/bottom
  // Positions 0 to 2 are the top row and 4 to 6 the bottom row, both from left to right. 3 and
  // everything outside 0 to 6 stay in the centre.
  if (s->position >= 0 && s->position <= 6 && s->position != 3) {
    col = s->position % 4 == 0 ? 0 : (s->position == 1 || s->position == 5) ? 1 : 2;
    row = s->position <= 2 ? 0 : 2;
  }
  int bx = ax + (col == 0 ? 0 : col == 1 ? (aw - bw) / 2 : aw - bw);
  int by = ay + (row == 0 ? 0 : row == 1 ? (ah - bh) / 2 : ah - bh);
  p->placing = RECT{bx, by, bx + bw, by + bh};
  // The turned text centred in the placing box; its start point sits where
  // the unturned bottom-left corner lands.
  int tx = bx + (bw - Width(text)) / 2, ty = by + (bh - Height(text)) / 2;
  p->textBox = RECT{tx, ty, tx + Width(text), ty + Height(text)};
  POINT bottomLeft = Rotate(t, 0, h);
  // Subtracting the box's left and top gives the pivot, the text's own top-left corner. For 100 x
  // 20 at 90 degrees the top is -100, so with ty 50 the pivot lies at y 150 and the start is 20
  // pixels to its right.
  p->start = POINT{tx - text.left + bottomLeft.x, ty - text.top + bottomLeft.y};
}

void PaintWatermarkPreview(HDC hdc, WatermarkPreviewState* s, const RECT* client) {
  HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  PreviewPens pens{black, CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT)),
                   CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW)), nullptr};
  DrawPreviewFrame(hdc, client, &pens);
  WatermarkPlacement p{};
  bool hasPage = PlaceWatermarkPage(s, client, &p);
  int cw = client->right - client->left, ch = client->bottom - client->top;
  HDC mem = CreateCompatibleDC(hdc);
  // At least one pixel each way, because a zero size would give a monochrome bitmap.
  HBITMAP bitmap = CreateCompatibleBitmap(hdc, std::max(cw, 1), std::max(ch, 1));
  HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
  PatBlt(mem, 0, 0, cw, ch, WHITENESS);
  if (!hasPage) {
    // Only the frame and a white client area.
    BitBlt(hdc, client->left + 1, client->top + 1, cw - 2, ch - 2, mem, 1, 1, SRCCOPY);
  } else {
    // Drawn straight onto the target, as it lies outside the rectangle copied from the off-screen
    // bitmap.
    DrawPageOutline(hdc, p.page, black);
    // The palette stays in the state for later paints, until the colour changes or the window is
    // destroyed.
    if (NeedsPalette(hdc, s)) s->hPalette = BuildPalette(hdc, s->textColor);
    int paletteMid = 0;
    // Half the entry count is the index where BuildPalette put the watermark's colour.
    if (s->hPalette) paletteMid = int(GetPaletteEntries(s->hPalette, 0, 0, nullptr)) / 2;
    LOGFONTW lf = s->logFont;
    lf.lfWidth = 0;
    // The size is scaled to pixels with rounding, then 2 is added. Size 720 at ratio 1614 is 44.6
    // pixels, so 45 and finally 47.
    lf.lfHeight = (s->textSize * 200 + p.ratio) / (2 * p.ratio) + 2;
    // GDI counts tenths of a degree counter-clockwise, the same direction as Rotate. Both angles
    // must agree in the default graphics mode.
    lf.lfEscapement = s->angle * 10;
    lf.lfOrientation = lf.lfEscapement;
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ oldFont = SelectObject(mem, font);
    HPALETTE oldMemPal = s->hPalette ? SelectPalette(mem, s->hPalette, FALSE) : nullptr;
    if (s->hPalette) RealizePalette(mem);
    SetBkMode(mem, TRANSPARENT);
    // The start points are the turned bottom-left corners, so the text has to be anchored there.
    SetTextAlign(mem, TA_LEFT | TA_BOTTOM);
    SetTextColor(mem, s->hPalette ? PALETTEINDEX(paletteMid) : s->textColor);
    int len = TextLength(s);
    SIZE extent{};
    // The extent is measured along the baseline whatever the escapement, which is the unturned
    // size PlaceWatermarkText expects.
    GetTextExtentPoint32W(mem, s->text, len, &extent);
    if (s->position == WATERMARK_TILED) {
      SIZE blank{};
      GetTextExtentPoint32W(mem, u" ", 1, &blank);
      // One blank's width separates neighbouring copies along the line.
      extent.cx += blank.cx;
    }
    PlaceWatermarkText(s, extent.cx, extent.cy, &p);
    Turn t = TurnOf(s->angle);
    if (len > 0) DrawFrames(mem, s, p, t);
    // Text of size 4 or less is left out, though its frame is still drawn.
    if (len > 0 && s->textSize > 4) {
      if (s->position == WATERMARK_TILED) {
        TileText(mem, s, p, t, len);
      } else {
        int pmx = s->paperMarginX * 100 / p.ratio, pmy = s->paperMarginY * 100 / p.ratio;
        // A single watermark is cut off at the paper margins, so an offset can push part of it out
        // of view.
        RECT clip{p.page.left + pmx, p.page.top + pmy, p.page.right - pmx, p.page.bottom - pmy};
        ExtTextOutW(mem, p.start.x, p.start.y, ETO_CLIPPED, &clip, s->text, UINT(len), nullptr);
      }
    }
    HPALETTE oldPal = s->hPalette ? SelectPalette(hdc, s->hPalette, FALSE) : nullptr;
    if (s->hPalette) RealizePalette(hdc);
    BitBlt(hdc, p.page.left, p.page.top, Width(p.page), Height(p.page), mem, p.page.left, p.page.top,
           SRCCOPY);
    if (s->hPalette) SelectPalette(hdc, oldPal, FALSE);
    // The palette and the font must leave the memory context before it goes: a selected font
    // cannot be deleted, and the palette lives on in the state.
    if (s->hPalette) SelectPalette(mem, oldMemPal, FALSE);
    SelectObject(mem, oldFont);
    DeleteObject(font);
  }
  SelectObject(mem, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(mem);
  DeleteObject(pens.black);
  DeleteObject(pens.highlight);
  DeleteObject(pens.shadow);
}
