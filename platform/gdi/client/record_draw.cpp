// Drawing calls on a printer DC: each becomes an op of the page's display
// list, in device pixels, with the DC's objects as they are now.
#include <algorithm>
#include <cstdint>

#include "../ui/ui_draw.h"
#include "client.h"

namespace plat::gdi::client {
namespace {

// The exported calls draw nothing on a page: they check their arguments, build a DrawOp and append
// it to dc->page for playback later. Entry points that also serve memory DCs pass those to ui::
// first, since PageDc refuses them. Lines and shapes go through AddPath, unscaled blits through
// AddBlt, while text and stretches fill in their op themselves. The op's bounds matter most, as
// playback skips and clips by them. Success means the call was accepted, not that a driver has
// drawn it.
Dc* PageDc(HDC hdc) {
  Dc* dc = DcOf(hdc);
  // An unknown handle reports ERROR_INVALID_HANDLE; a known DC that is a memory DC or is not
  // within a page reports ERROR_INVALID_PARAMETER.
  if (!dc || dc->memoryDc || !dc->inPage) {
    SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return dc;
}

// Returns the attributes by value, so selecting another pen later does not change ops already
// recorded. A handle that is missing or not a pen gives the default attributes.
PenAttrs CurrentPen(const Dc* dc) {
  GdiObject* o = ObjectOf(dc->pen);
  return o && o->kind == ObjKind::Pen ? o->pen : PenAttrs{};
}

// Takes a handle rather than the DC, with the same fallback as CurrentPen when the object is
// missing or of another kind.
BrushAttrs BrushOf(HGDIOBJ h) {
  GdiObject* o = ObjectOf(h);
  return o && o->kind == ObjKind::Brush ? o->brush : BrushAttrs{};
}

// Device pixels to the DDI's 28.4 fixed point: 10 becomes 160.
POINTFIX Fix(LONG x, LONG y) {
  return POINTFIX{LTOFX(x), LTOFX(y)};
}

// Gives whole pixels with exclusive right and bottom edges. A single point at x = 10 with grow 1
// yields left 10 - 1 = 9 and right 10 + 1 + 1 = 12. The path needs at least one real point, or the
// start values remain.
RECTL PathBounds(const std::vector<PathPoint>& path, LONG grow) {
  RECTL r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const PathPoint& p : path) {
    // A close entry holds a dummy (0, 0); counting it would stretch the bounds to the page origin.
    if (p.kind == 3) continue;
    r.left = std::min(r.left, FXTOLFLOOR(p.pt.x));
    r.top = std::min(r.top, FXTOLFLOOR(p.pt.y));
    r.right = std::max(r.right, FXTOLCEILING(p.pt.x) + 1);
    r.bottom = std::max(r.bottom, FXTOLCEILING(p.pt.y) + 1);
  }
  return RECTL{r.left - grow, r.top - grow, r.right + grow, r.bottom + grow};
}

void Add(Dc* dc, DrawOp op) {
  dc->page.push_back(std::move(op));
}

// The fill and stroke arguments say what the shape allows; a null brush or null pen then switches
// its part off. With both off nothing is recorded, yet the call succeeds.
bool AddPath(Dc* dc, std::vector<PathPoint> path, bool fill, bool stroke) {
  DrawOp op;
  op.kind = OpKind::Path;
  op.pen = CurrentPen(dc);
  op.brush = BrushOf(dc->brush);
  op.fill = fill && !op.brush.Null();
  op.stroke = stroke && !op.pen.Null();
  if (!op.fill && !op.stroke) return true;
  op.fillMode = dc->fillMode;
  op.fore = op.brush.color;
  op.back = dc->bkColor;
  op.path = std::move(path);
  // A stroke reaches outside the points by half the pen width, with 2 pixels to spare: width 5
  // grows the bounds by 5 / 2 + 2 = 4. A fill alone gets 1.
  op.bounds = PathBounds(op.path, op.stroke ? op.pen.width / 2 + 2 : 1);
  Add(dc, std::move(op));
  return true;
}

// The first point becomes a move and the rest lines; closing adds a kind 3 entry. A closed
// triangle has kinds 0, 1, 1, 3.
std::vector<PathPoint> Figure(const POINT* apt, int count, bool close) {
  std::vector<PathPoint> path;
  for (int i = 0; i < count; ++i) path.push_back(PathPoint{Fix(apt[i].x, apt[i].y), BYTE(i ? 1 : 0)});
  if (close) path.push_back(PathPoint{{0, 0}, 3});
  return path;
}

bool NeedsSource(BYTE r3) {
  // Compares the ROP3 results for source bit 1 with those for source bit 0. SRCCOPY, 0xCC, gives
  // 0x33 against 0x00, so it needs a source; PATCOPY, 0xF0, gives 0x30 both times, so it does not.
  return ((r3 >> 2) & 0x33) != (r3 & 0x33);
}

// The DDI ROP4 of a ROP3: the same ROP3 for set and clear mask bits.
ROP4 Rop4Of(DWORD rop) {
  // PATCOPY carries 0xF0 in bits 16 to 23, and 0xF0 * 0x101 = 0xF0F0. SRCCOPY becomes 0xCCCC, the
  // value playback tests for to use the plain copy calls.
  return ROP4(((rop >> 16) & 0xFF) * 0x101);
}

bool AddBlt(Dc* dc, RECTL dst, DWORD rop4, std::shared_ptr<Dib> src, POINTL srcAt, std::shared_ptr<Dib> mask,
            POINTL maskAt) {
  // An empty or reversed rectangle records nothing and still succeeds. Callers that accept
  // negative extents have to order the rectangle first.
  if (dst.right <= dst.left || dst.bottom <= dst.top) return true;
  DrawOp op;
  op.kind = OpKind::Blt;
  op.dst = dst;
  op.bounds = dst;
  op.rop4 = rop4;
  op.source = std::move(src);
  op.srcAt = srcAt;
  op.mask = std::move(mask);
  op.maskAt = maskAt;
  // The brush is read from the DC at this moment, which is what lets FillRect put its own brush
  // there for a single call.
  op.brush = BrushOf(dc->brush);
  op.fore = op.brush.color;
  op.back = dc->bkColor;
  op.textColor = dc->textColor;
  op.bkColor = dc->bkColor;
  Add(dc, std::move(op));
  return true;
}

// A negative extent runs to the left or upwards: x = 10 with w = -4 gives 6 to 10.
RECTL Normal(LONG x, LONG y, LONG w, LONG h) {
  RECTL r{x, y, x + w, y + h};
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

}  // namespace
}  // namespace plat::gdi::client

using namespace plat::gdi;
using namespace plat::gdi::client;

PLATAPI BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  if (Dc* m = ui::MemoryDc(hdc)) return ui::LineTo(m, x, y);
  Dc* dc = PageDc(hdc);
  if (!dc) return FALSE;
  // The old position is saved as the start point before cur moves. cur moves even when a null pen
  // means no op is recorded.
  POINT pts[2] = {dc->cur, POINT{x, y}};
  dc->cur = POINT{x, y};
  return AddPath(dc, Figure(pts, 2, false), false, true);
}

PLATAPI BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  if (Dc* m = ui::MemoryDc(hdc)) return ui::Rectangle(m, left, top, right, bottom);
  Dc* dc = PageDc(hdc);
  if (!dc) return FALSE;
  // The edges are put in order so that right - 1 and bottom - 1 below fall inside the rectangle.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (right - left < 2 || bottom - top < 2) return TRUE;
  // The outline runs on the last column and row inside the rectangle; the
  // fill takes what lies within it.
  POINT pts[4] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
  bool stroke = !CurrentPen(dc).Null();
  if (!stroke) {
    // With no outline the fill uses the full edges: for 0 to 10 the corners are at 0 and 10, where
    // an outlined rectangle has them at 0 and 9.
    POINT full[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    return AddPath(dc, Figure(full, 4, true), true, false);
  }
  return AddPath(dc, Figure(pts, 4, true), true, true);
}

PLATAPI int WINAPI FillRect(HDC hdc, const RECT* lprc, HBRUSH hbr) {
  if (Dc* m = ui::MemoryDc(hdc)) return ui::FillRect(m, lprc, hbr);
  Dc* dc = PageDc(hdc);
  if (!dc || !lprc || !ObjectOf(hbr)) return FALSE;
  // AddBlt takes its brush from the DC, so hbr is swapped in for the call and the selected brush
  // put back afterwards. Nothing between the two lines may return early.
  HGDIOBJ saved = dc->brush;
  dc->brush = hbr;
  AddBlt(dc, RECTL{lprc->left, lprc->top, lprc->right, lprc->bottom}, Rop4Of(PATCOPY), nullptr, {}, nullptr,
         {});
  dc->brush = saved;
  return TRUE;
}

PLATAPI BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt) {
  if (Dc* m = ui::MemoryDc(hdc)) return ui::Polyline(m, apt, cpt);
  Dc* dc = PageDc(hdc);
  if (!dc || !apt || cpt < 2) return FALSE;
  return AddPath(dc, Figure(apt, cpt, false), false, true);
}

PLATAPI BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt) {
  if (Dc* m = ui::MemoryDc(hdc)) return ui::Polygon(m, apt, cpt);
  Dc* dc = PageDc(hdc);
  if (!dc || !apt || cpt < 2) return FALSE;
  // Unlike Polyline, the figure is closed and may be filled as well as outlined.
  return AddPath(dc, Figure(apt, cpt, true), true, true);
}

PLATAPI BOOL WINAPI PolyBezier(HDC hdc, const POINT* apt, DWORD cpt) {
  Dc* dc = PageDc(hdc);
  // One start point plus three per curve: 4, 7 or 10 points are valid, 5 is not. This keeps the
  // Bezier run a multiple of three, so BuildPath drops no points.
  if (!dc || !apt || cpt < 4 || (cpt - 1) % 3 != 0) return FALSE;
  std::vector<PathPoint> path;
  path.push_back(PathPoint{Fix(apt[0].x, apt[0].y), 0});
  for (DWORD i = 1; i < cpt; ++i) path.push_back(PathPoint{Fix(apt[i].x, apt[i].y), 2});
  return AddPath(dc, std::move(path), false, true);
}

PLATAPI BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString,
                                UINT c, const INT* lpDx) {
  if (Dc* m = ui::MemoryDc(hdc)) return ui::ExtTextOut(m, x, y, options, lprect, lpString, c, lpDx);
  Dc* dc = PageDc(hdc);
  if (!dc || (c && !lpString)) return FALSE;
  GdiObject* fontObj = ObjectOf(dc->font);
  LOGFONTW lf{};
  if (fontObj && fontObj->kind == ObjKind::Font) lf = fontObj->font;
  DrawOp op;
  op.kind = OpKind::Text;
  op.face = RealizeFont(lf);
  if (!op.face) return FALSE;
  // TA_BASELINE shares a bit with TA_BOTTOM, so the whole value is compared, not just tested for
  // nonzero. Without it y is the top of the text, and the ascent is added to reach the baseline.
  LONG baseline = (dc->textAlign & TA_BASELINE) == TA_BASELINE ? y : y + FontAscent(op.face.get());
  if (!LayoutRun(op.face.get(), lpString, c, (options & ETO_GLYPH_INDEX) != 0, lpDx, x, baseline, &op.glyphs,
                 &op.textBox))
    return FALSE;
  op.textColor = dc->textColor;
  op.bkColor = dc->bkColor;
  op.opaque = dc->bkMode == OPAQUE;
  // ETO_OPAQUE with a rectangle paints that box even in transparent background mode. Otherwise an
  // opaque background covers just the text's own box.
  if ((options & ETO_OPAQUE) && lprect) {
    op.opaque = true;
    op.opaqueRect = RECTL{lprect->left, lprect->top, lprect->right, lprect->bottom};
  } else {
    op.opaqueRect = op.textBox;
  }
  op.bounds = op.textBox;
  // Glyph ink may reach past the layout box, so the bounds grow by the font's largest width on
  // both sides and by the box height above and below: a box 20 high gets bounds 60 high.
  op.bounds.left -= op.face ? LONG(FaceFontObject(op.face.get())->cxMax) : 0;
  op.bounds.right += op.face ? LONG(FaceFontObject(op.face.get())->cxMax) : 0;
  op.bounds.top -= op.textBox.bottom - op.textBox.top;
  op.bounds.bottom += op.textBox.bottom - op.textBox.top;
  if (op.opaque) {
    op.bounds.left = std::min(op.bounds.left, op.opaqueRect.left);
    op.bounds.top = std::min(op.bounds.top, op.opaqueRect.top);
    op.bounds.right = std::max(op.bounds.right, op.opaqueRect.right);
    op.bounds.bottom = std::max(op.bounds.bottom, op.opaqueRect.bottom);
  }
  // Clipping comes last; growing the bounds afterwards would undo it. If nothing is left the
  // bounds are empty, and playback skips the op.
  if ((options & ETO_CLIPPED) && lprect) {
    op.bounds.left = std::max(op.bounds.left, LONG(lprect->left));
    op.bounds.top = std::max(op.bounds.top, LONG(lprect->top));
    op.bounds.right = std::min(op.bounds.right, LONG(lprect->right));
    op.bounds.bottom = std::min(op.bounds.bottom, LONG(lprect->bottom));
  }
  Add(dc, std::move(op));
  return TRUE;
}

PLATAPI BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
  // A negative count would turn into a huge unsigned length in the call below.
  if (c < 0) return FALSE;
  return ExtTextOutW(hdc, x, y, 0, nullptr, lpString, UINT(c), nullptr);
}

PLATAPI BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  if (Dc* m = ui::MemoryDc(hdc)) return ui::PatBlt(m, x, y, w, h, rop);
  Dc* dc = PageDc(hdc);
  // There is no source DC here, so a ROP that depends on one is refused.
  if (!dc || NeedsSource(BYTE(rop >> 16))) return FALSE;
  return AddBlt(dc, Normal(x, y, w, h), Rop4Of(rop), nullptr, {}, nullptr, {});
}

PLATAPI BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  if (Dc* m = ui::MemoryDc(hdc)) return ui::BitBlt(m, x, y, cx, cy, hdcSrc, x1, y1, rop);
  Dc* dc = PageDc(hdc);
  if (!dc) return FALSE;
  std::shared_ptr<Dib> src;
  // The source DC is looked at only when the ROP uses it, so hdcSrc may be null for PATCOPY. When
  // it is used, it must be a memory DC with a bitmap selected.
  if (NeedsSource(BYTE(rop >> 16))) {
    Dc* s = DcOf(hdcSrc);
    if (!s || !s->memoryDc || !s->selectedBitmap) return FALSE;
    src = s->selectedBitmap;
  }
  return AddBlt(dc, RECTL{x, y, x + cx, y + cy}, Rop4Of(rop), src, POINTL{x1, y1}, nullptr, {});
}

PLATAPI BOOL WINAPI MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc,
                            int ySrc, HBITMAP hbmMask, int xMask, int yMask, DWORD rop) {
  Dc* dc = PageDc(hdcDest);
  if (!dc) return FALSE;
  std::shared_ptr<Dib> mask;
  if (hbmMask) {
    GdiObject* m = ObjectOf(hbmMask);
    // The mask picks one of two ROPs per pixel, so only a 1-bit bitmap is accepted.
    if (!m || m->kind != ObjKind::Bitmap || m->bitmap->format != BMF_1BPP) return FALSE;
    mask = m->bitmap;
  }
  // MAKEROP4 keeps the background ROP3 in the top byte; without a mask only
  // the foreground ROP3 counts.
  BYTE fore = BYTE(rop >> 16), back = mask ? BYTE(rop >> 24) : fore;
  // The foreground ROP3 goes into the low byte, the background into the next: a rop of 0xF0CC0020
  // becomes 0xF0CC. Without a mask both bytes are the same, as from Rop4Of.
  ROP4 r4 = ROP4(fore) | (ROP4(back) << 8);
  std::shared_ptr<Dib> src;
  // One of the two ROPs using the source is enough to require it.
  if (NeedsSource(fore) || NeedsSource(back)) {
    Dc* s = DcOf(hdcSrc);
    if (!s || !s->memoryDc || !s->selectedBitmap) return FALSE;
    src = s->selectedBitmap;
  }
  return AddBlt(dc, RECTL{xDest, yDest, xDest + width, yDest + height}, r4, src, POINTL{xSrc, ySrc}, mask,
                POINTL{xMask, yMask});
}

PLATAPI int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc,
                                 int ySrc, int SrcWidth, int SrcHeight, const VOID* lpBits,
                                 const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop) {
  if (Dc* m = ui::MemoryDc(hdc)) return ui::StretchDIBits(m, xDest, yDest, DestWidth, DestHeight, xSrc, ySrc, SrcWidth, SrcHeight, lpBits, lpbmi, iUsage, rop);
  Dc* dc = PageDc(hdc);
  if (!dc || iUsage != DIB_RGB_COLORS) return 0;
  auto dib = DibFromBitmapInfo(lpbmi, lpBits, 0, 0);
  if (!dib) return 0;
  // Source rows count from the bottom of a bottom-up DIB.
  LONG top = lpbmi->bmiHeader.biHeight > 0 ? dib->cy - (ySrc + SrcHeight) : ySrc;
  DrawOp op;
  op.kind = OpKind::Stretch;
  // The destination keeps its direction, so a negative width or height reaches playback as a
  // mirrored stretch. Only the bounds are put in order, because the overlap tests need that.
  op.dst = RECTL{xDest, yDest, xDest + DestWidth, yDest + DestHeight};
  op.src = RECTL{xSrc, top, xSrc + SrcWidth, top + SrcHeight};
  op.rop4 = Rop4Of(rop);
  op.source = dib;
  op.brush = BrushOf(dc->brush);
  op.bounds = Normal(xDest, yDest, DestWidth, DestHeight);
  Add(dc, std::move(op));
  return SrcHeight < 0 ? -SrcHeight : SrcHeight;
}

PLATAPI int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                                     UINT StartScan, UINT cLines, const VOID* lpvBits,
                                     const BITMAPINFO* lpbmi, UINT ColorUse) {
  if (Dc* m = ui::MemoryDc(hdc)) return ui::SetDIBitsToDevice(m, xDest, yDest, w, h, xSrc, ySrc, StartScan, cLines, lpvBits, lpbmi, ColorUse);
  Dc* dc = PageDc(hdc);
  if (!dc || ColorUse != DIB_RGB_COLORS || !lpbmi) return 0;
  auto dib = DibFromBitmapInfo(lpbmi, lpvBits, StartScan, cLines);
  if (!dib) return 0;
  // As in StretchDIBits, a bottom-up origin is turned into a row from the top: with dib->cy 100,
  // ySrc 0 and h 30 the copy starts at row 70.
  LONG top = lpbmi->bmiHeader.biHeight > 0 ? dib->cy - (ySrc + LONG(h)) : ySrc;
  if (AddBlt(dc, RECTL{xDest, yDest, xDest + LONG(w), yDest + LONG(h)}, Rop4Of(SRCCOPY), dib,
             POINTL{xSrc, top}, nullptr, {}))
    return int(cLines);
  return 0;
}
