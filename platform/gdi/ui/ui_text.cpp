// Text on memory DCs: FreeType glyphs of the DC's font, alignment, opaque
// boxes and clipping, DrawTextW's lines, word breaks and prefixes, and the
// metrics dialogs measure with.
#include <algorithm>
#include <cmath>
#include <set>

#include "platform/winuser.h"
#include "ui_draw.h"

namespace plat::gdi::ui {
namespace {

// Draws and measures text by realizing the DC's font into a face, laying out a run of glyphs and
// putting their one-bit bitmaps on the canvas pixel by pixel. ExtTextOut does the drawing in a
// fixed order: alignment, background, glyphs, underline. DrawTextW cuts its text into lines,
// places each and hands it on, or only measures under DT_CALCRECT. Both measure through LayoutRun,
// so widths agree with what is drawn. A DC whose font handle is no font object gets a bold font of
// height 16.
LOGFONTW FontOf(const Dc* dc) {
  auto* o = client::ObjectOf(dc->font);
  if (o && o->kind == client::ObjKind::Font) return o->font;
  // The system font of a new DC.
  LOGFONTW lf{};
  lf.lfHeight = 16;
  lf.lfWeight = FW_BOLD;
  return lf;
}

struct Metrics {
  LONG ascent = 0, descent = 0;
};

// Lays out an empty run at the origin and reads the font's extent from its box. y grows downwards,
// so the top is negative: a box from -13 to 3 means ascent 13 and descent 3.
Metrics MetricsOf(client::FontFace* face) {
  std::vector<client::Glyph> none;
  RECTL box{};
  client::LayoutRun(face, u"", 0, false, nullptr, 0, 0, &none, &box);
  return Metrics{-box.top, box.bottom};
}

// A run that can't be laid out counts as 0 wide.
LONG Width(client::FontFace* face, const std::u16string& s) {
  std::vector<client::Glyph> g;
  RECTL box{};
  if (!client::LayoutRun(face, s.data(), UINT(s.size()), false, nullptr, 0, 0, &g, &box)) return 0;
  return box.right - box.left;
}

// Right and bottom are out. If the clip leaves nothing, the edges cross and the loops don't run.
void Fill(Canvas& c, RECTL r, COLORREF colour, const RECT* clip) {
  if (clip) {
    r.left = std::max(r.left, LONG(clip->left)), r.top = std::max(r.top, LONG(clip->top));
    r.right = std::min(r.right, LONG(clip->right)), r.bottom = std::min(r.bottom, LONG(clip->bottom));
  }
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x) c.Put(x, y, colour);
}

bool InClip(const RECT* clip, LONG x, LONG y) {
  return !clip || (x >= clip->left && x < clip->right && y >= clip->top && y < clip->bottom);
}

void DrawGlyph(Canvas& c, FONTOBJ* fo, const client::Glyph& g, COLORREF colour, const RECT* clip) {
  HGLYPH hg = g.hg;
  GLYPHDATA* gd = nullptr;
  if (FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<void**>(&gd)) != 1 || !gd || !gd->gdf.pgb)
    return;
  const GLYPHBITS* gb = gd->gdf.pgb;
  // Bitmap rows are padded to whole bytes: 10 pixels take 2.
  LONG stride = (gb->sizlBitmap.cx + 7) / 8;
  for (LONG y = 0; y < gb->sizlBitmap.cy; ++y)
    for (LONG x = 0; x < gb->sizlBitmap.cx; ++x) {
      // The leftmost pixel is a byte's highest bit: x = 10 is byte 1, bit 7 - 2 = 5.
      if (!((gb->aj[y * stride + x / 8] >> (7 - x % 8)) & 1)) continue;
      LONG px = g.at.x + gb->ptlOrigin.x + x, py = g.at.y + gb->ptlOrigin.y + y;
      if (InClip(clip, px, py)) c.Put(px, py, colour);
    }
}

// Glyphs of a font with an escapement: their pixels gathered upright, then
// each target pixel of the turned box sampled back from them, turning
// counter-clockwise about the reference point (x, y).
void DrawTurnedGlyphs(Canvas& c, FONTOBJ* fo, const std::vector<client::Glyph>& glyphs, LONG x, LONG y,
                      LONG tenths, COLORREF colour, const RECT* clip) {
  // Lit pixels as offsets from the reference point, which makes that point the origin of the turn.
  std::set<std::pair<LONG, LONG>> on;
  for (const auto& g : glyphs) {
    HGLYPH hg = g.hg;
    GLYPHDATA* gd = nullptr;
    if (FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<void**>(&gd)) != 1 || !gd || !gd->gdf.pgb)
      continue;
    const GLYPHBITS* gb = gd->gdf.pgb;
    LONG stride = (gb->sizlBitmap.cx + 7) / 8;
    for (LONG gy = 0; gy < gb->sizlBitmap.cy; ++gy)
      for (LONG gx = 0; gx < gb->sizlBitmap.cx; ++gx)
        if ((gb->aj[gy * stride + gx / 8] >> (7 - gx % 8)) & 1)
          on.insert({g.at.x + gb->ptlOrigin.x + gx - x, g.at.y + gb->ptlOrigin.y + gy - y});
  }
  if (on.empty()) return;
  // The escapement is in tenths of a degree: 900 gives a quarter turn, cos 0 and sin 1, and the
  // offset (10, 0) goes to (0, -10), straight up on the screen.
  double a = double(tenths) * 3.14159265358979323846 / 1800.0, cs = std::cos(a), sn = std::sin(a);
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  bool first = true;
  for (const auto& p : on)
    for (int k = 0; k < 4; ++k) {
      // All four corners of each pixel are turned, not just its position, so the box covers whole
      // pixels.
      double px = p.first + (k & 1), py = p.second + (k >> 1);
      double tx = px * cs + py * sn, ty = -px * sn + py * cs;
      if (first) minX = maxX = tx, minY = maxY = ty, first = false;
      minX = std::min(minX, tx), maxX = std::max(maxX, tx), minY = std::min(minY, ty), maxY = std::max(maxY, ty);
    }
  for (LONG ty = LONG(std::floor(minY)); ty <= LONG(std::ceil(maxY)); ++ty)
    for (LONG tx = LONG(std::floor(minX)); tx <= LONG(std::ceil(maxX)); ++tx) {
      // The inverse turn, taken at the target pixel's centre. Going from target to source asks
      // about each target pixel once and leaves no holes, which turning source pixels forward
      // would.
      double cx = tx + 0.5, cy = ty + 0.5;
      LONG sx = LONG(std::floor(cx * cs - cy * sn)), sy = LONG(std::floor(cx * sn + cy * cs));
      if (on.count({sx, sy}) && InClip(clip, x + tx, y + ty)) c.Put(x + tx, y + ty, colour);
    }
}

// DrawTextW's text without its prefix marks: "&&" is "&", "&x" is "x".
std::u16string StripPrefix(const std::u16string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Skips the mark and keeps whatever follows, so the second '&' of a pair is not read as a mark
    // itself: "a&&b" gives "a&b". A lone '&' at the end is dropped.
    if (s[i] == u'&' && i + 1 < s.size())
      ++i;
    else if (s[i] == u'&')
      continue;
    out.push_back(s[i]);
  }
  return out;
}

// Lines of DrawTextW: breaks at line ends, and at blanks to fit the width
// when asked.
std::vector<std::u16string> Lines(client::FontFace* face, const std::u16string& text, UINT fmt, LONG width) {
  std::vector<std::u16string> raw;
  // Line ends vanish without a blank in their place: "a\nb" becomes "ab".
  if (fmt & DT_SINGLELINE) {
    std::u16string one;
    for (char16_t ch : text)
      if (ch != u'\r' && ch != u'\n') one.push_back(ch);
    raw.push_back(one);
  } else {
    std::u16string cur;
    for (size_t i = 0; i < text.size(); ++i) {
      // Drops the CR of a CR LF pair so the pair ends one line, not two; a CR or LF alone ends a
      // line by itself.
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
      if (text[i] == u'\n' || text[i] == u'\r') {
        raw.push_back(cur);
        cur.clear();
      } else {
        cur.push_back(text[i]);
      }
    }
    // Pushed even when empty, so there is at least one line, and text ending in a line end has an
    // empty line after it.
    raw.push_back(cur);
  }
  if (!(fmt & DT_WORDBREAK) || (fmt & DT_SINGLELINE)) return raw;
  std::vector<std::u16string> out;
  for (const std::u16string& line : raw) {
    std::u16string cur;
    size_t i = 0;
    while (i < line.size()) {
      size_t j = line.find(u' ', i);
      std::u16string word = line.substr(i, j == std::u16string::npos ? std::u16string::npos : j - i);
      std::u16string tryLine = cur.empty() ? word : cur + u" " + word;
      // Greedy fill: the word that would overflow starts the next line and the blank before it is
      // dropped. A word too wide by itself still gets a line, since an empty line is never broken.
      if (!cur.empty() && Width(face, tryLine) > width) {
        out.push_back(cur);
        cur = word;
      } else {
        cur = tryLine;
      }
      if (j == std::u16string::npos) break;
      i = j + 1;
    }
    out.push_back(cur);
  }
  return out;
}

// Characters go from the end until the rest fits together with the dots; when not even the dots
// fit, they are returned alone.
std::u16string Ellipsis(client::FontFace* face, std::u16string line, LONG width) {
  if (Width(face, line) <= width) return line;
  while (!line.empty() && Width(face, line + u"...") > width) line.pop_back();
  return line + u"...";
}

}  // namespace

BOOL ExtTextOut(Dc* dc, int x, int y, UINT options, const RECT* rc, LPCWSTR text, UINT count, const INT* dx) {
  if (count && !text) return FALSE;
  LOGFONTW lf = FontOf(dc);
  auto face = client::RealizeFont(lf);
  if (!face) return FALSE;
  Metrics m = MetricsOf(face.get());
  // TA_BASELINE includes the TA_BOTTOM bit, so the masked value is compared whole instead of
  // testing single bits.
  UINT va = dc->textAlign & (TA_BASELINE | TA_BOTTOM);
  // With y = 100, ascent 13 and descent 3, the baseline is 100 for TA_BASELINE, 97 for TA_BOTTOM
  // and 113 for top alignment.
  LONG baseline = va == TA_BASELINE ? y : va == TA_BOTTOM ? y - m.descent : y + m.ascent;
  std::vector<client::Glyph> glyphs;
  RECTL box{};
  if (!client::LayoutRun(face.get(), text, count, (options & ETO_GLYPH_INDEX) != 0, dx, x, baseline, &glyphs,
                         &box))
    return FALSE;
  LONG w = box.right - box.left;
  // TA_CENTER includes the TA_RIGHT bit, so it must be tested first and in full. A run 40 wide
  // moves by -20 when centred, by -40 when right-aligned.
  LONG shift = (dc->textAlign & TA_CENTER) == TA_CENTER ? -w / 2 : (dc->textAlign & TA_RIGHT) ? -w : 0;
  // The run was laid out from x as if left-aligned; glyphs and box move together so the background
  // stays under the text.
  for (auto& g : glyphs) g.at.x += shift;
  box.left += shift, box.right += shift;
  Canvas c(dc);
  const RECT* clip = (options & ETO_CLIPPED) && rc ? rc : nullptr;
  COLORREF bk = Resolve(dc, dc->bkColor);
  // An ETO_OPAQUE rectangle is filled whole and takes the place of the text box that an opaque
  // background mode would fill.
  if ((options & ETO_OPAQUE) && rc)
    Fill(c, RECTL{rc->left, rc->top, rc->right, rc->bottom}, bk, nullptr);
  else if (dc->bkMode == OPAQUE)
    Fill(c, box, bk, clip);
  COLORREF fg = Resolve(dc, dc->textColor);
  FONTOBJ* fo = client::FaceFontObject(face.get());
  // Whole turns count as upright.
  if (lf.lfEscapement % 3600) {
    DrawTurnedGlyphs(c, fo, glyphs, x, y, lf.lfEscapement, fg, clip);
    return TRUE;
  }
  for (const auto& g : glyphs) DrawGlyph(c, fo, g, fg, clip);
  if (lf.lfUnderline) {
    // Half the descent below the baseline, at least one pixel: descent 3 gives 1, descent 6 gives
    // 3.
    LONG uy = baseline + std::max<LONG>(1, m.descent / 2);
    for (LONG px = box.left; px < box.right; ++px)
      if (InClip(clip, px, uy)) c.Put(px, uy, fg);
  }
  return TRUE;
}

}  // namespace plat::gdi::ui

using namespace plat::gdi::ui;
namespace client = plat::gdi::client;

PLATAPI BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR s, int n, LPSIZE size) {
  Dc* dc = client::DcOf(hdc);
  if (!dc || !size || n < 0 || (n && !s)) return FALSE;
  auto face = client::RealizeFont(FontOf(dc));
  if (!face) return FALSE;
  Metrics m = MetricsOf(face.get());
  size->cx = Width(face.get(), std::u16string(s, size_t(n)));
  // Height comes from the font and not the string, so empty text still has a line's height.
  size->cy = m.ascent + m.descent;
  return TRUE;
}

PLATAPI BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW tm) {
  Dc* dc = client::DcOf(hdc);
  if (!dc || !tm) return FALSE;
  LOGFONTW lf = FontOf(dc);
  auto face = client::RealizeFont(lf);
  if (!face) return FALSE;
  Metrics m = MetricsOf(face.get());
  *tm = TEXTMETRICW{};
  tm->tmHeight = m.ascent + m.descent;
  tm->tmAscent = m.ascent;
  tm->tmDescent = m.descent;
  tm->tmAveCharWidth = Width(face.get(), u"x");
  tm->tmMaxCharWidth = LONG(client::FaceFontObject(face.get())->cxMax);
  // A weight of 0 means "don't care" in a LOGFONT, so the normal weight is reported.
  tm->tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
  tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 0x20, tm->tmLastChar = 0xFFFC, tm->tmDefaultChar = 0x1F, tm->tmBreakChar = 0x20;
  tm->tmItalic = lf.lfItalic, tm->tmUnderlined = lf.lfUnderline, tm->tmStruckOut = lf.lfStrikeOut;
  // TrueType, and "fixed pitch" set for variable-pitch faces, as Windows has it.
  tm->tmPitchAndFamily = BYTE(0x04 | ((lf.lfPitchAndFamily & 3) == FIXED_PITCH ? 0 : 0x01));
  tm->tmCharSet = lf.lfCharSet;
  return TRUE;
}

PLATAPI int WINAPI DrawTextW(HDC hdc, LPCWSTR text, int n, LPRECT rc, UINT fmt) {
  Dc* dc = client::DcOf(hdc);
  if (!dc || !rc || !text) return 0;
  std::u16string s = n < 0 ? std::u16string(text) : std::u16string(text, size_t(n));
  // Done before any measuring, so prefix marks take no width.
  if (!(fmt & DT_NOPREFIX)) s = StripPrefix(s);
  auto face = client::RealizeFont(FontOf(dc));
  if (!face) return 0;
  Metrics m = MetricsOf(face.get());
  LONG lineHeight = m.ascent + m.descent;
  LONG width = rc->right - rc->left;
  std::vector<std::u16string> lines = Lines(face.get(), s, fmt, width);
  if (fmt & DT_END_ELLIPSIS)
    for (auto& l : lines) l = Ellipsis(face.get(), l, width);
  LONG height = lineHeight * LONG(lines.size());
  // Nothing is drawn: the rectangle keeps its left and top and shrinks or grows to the widest line
  // and the total height.
  if (fmt & DT_CALCRECT) {
    LONG widest = 0;
    for (auto& l : lines) widest = std::max(widest, Width(face.get(), l));
    rc->right = rc->left + widest;
    rc->bottom = rc->top + height;
    return int(height);
  }
  LONG top = rc->top;
  if (fmt & DT_SINGLELINE) {
    // In a rectangle 40 high with 16-high lines, DT_VCENTER starts 12 down and DT_BOTTOM 24 down;
    // with both set the later test wins.
    if (fmt & DT_VCENTER) top = rc->top + (rc->bottom - rc->top - lineHeight) / 2;
    if (fmt & DT_BOTTOM) top = rc->bottom - lineHeight;
  }
  Dc* mem = MemoryDc(hdc);
  UINT savedAlign = dc->textAlign;
  // x and y below are already each line's upper left corner, so the DC's own alignment would shift
  // the text a second time. It is put back after the loop.
  dc->textAlign = TA_TOP;
  for (size_t i = 0; i < lines.size(); ++i) {
    LONG lw = Width(face.get(), lines[i]);
    LONG x = (fmt & DT_CENTER) ? rc->left + (width - lw) / 2 : (fmt & DT_RIGHT) ? rc->right - lw : rc->left;
    LONG y = top + LONG(i) * lineHeight;
    UINT opts = (fmt & DT_NOCLIP) ? 0 : ETO_CLIPPED;
    // Memory DCs are drawn on directly; for other DCs each line goes through the public call.
    if (mem)
      ExtTextOut(mem, x, y, opts, rc, lines[i].data(), UINT(lines[i].size()), nullptr);
    else
      ExtTextOutW(hdc, x, y, opts, rc, lines[i].data(), UINT(lines[i].size()), nullptr);
  }
  dc->textAlign = savedAlign;
  // Measured from the rectangle's top to the end of the last line, so the 12 pixels of offset
  // above a centred 16-high line make it 28.
  return int(top - rc->top + height);
}
