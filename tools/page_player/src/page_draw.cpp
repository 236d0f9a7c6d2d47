// A page description through client GDI: points to device pixels (origin
// at the top left of the printable area), PostScript-like fonts onto
// LOGFONTs, pictures through StretchDIBits.
#include <cmath>

#include "page_player/page_player.h"

namespace page_player {
namespace {

struct Mapper {
  double sx, sy, heightPt;
  LONG offX, offY;
  LONG X(double x) const { return LONG(std::lround(x * sx)) - offX; }
  LONG Y(double y) const { return LONG(std::lround((heightPt - y) * sy)) - offY; }
};

COLORREF Rgb(const double c[3]) {
  auto b = [](double v) { return BYTE(std::lround(v * 255)); };
  return RGB(b(c[0]), b(c[1]), b(c[2]));
}

std::u16string Utf16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    char32_t cp;
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
      cp = 0xFFFD;
      n = 1;
    } else {
      cp = n == 1 ? c : c & (0x7F >> n);
      for (int k = 1; k < n; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    i += n;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += char16_t(0xD800 + (cp >> 10));
      out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      out += char16_t(cp);
    }
  }
  return out;
}

HPEN LinePen(double widthPt, const Mapper& m, COLORREF c) {
  LONG w = LONG(std::lround(widthPt * m.sx));
  if (w <= 1) return CreatePen(PS_SOLID, 0, c);
  LOGBRUSH lb{BS_SOLID, c, 0};
  return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, DWORD(w), &lb, 0, nullptr);
}

bool DrawText(HDC hdc, const Op& op, const Mapper& m) {
  LOGFONTW lf{};
  lf.lfHeight = -LONG(std::lround(op.size * m.sy));
  std::u16string face = Utf16(op.font).substr(0, LF_FACESIZE - 1);
  face.copy(lf.lfFaceName, face.size());
  lf.lfWeight = op.font.find("Bold") != std::string::npos ? 700 : 400;
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(hdc, font);
  SetTextColor(hdc, Rgb(op.rgb));
  std::u16string text = Utf16(op.text);
  BOOL ok = TextOutW(hdc, m.X(op.x), m.Y(op.y), text.c_str(), int(text.size()));
  SelectObject(hdc, old);
  DeleteObject(font);
  return ok;
}

bool DrawPoly(HDC hdc, const Op& op, const Mapper& m) {
  std::vector<POINT> pts;
  for (auto& [x, y] : op.points) pts.push_back(POINT{m.X(x), m.Y(y)});
  if (op.kind == Op::FillPolygon) {
    HBRUSH brush = CreateSolidBrush(Rgb(op.rgb));
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
    BOOL ok = Polygon(hdc, pts.data(), int(pts.size()));
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    DeleteObject(brush);
    return ok;
  }
  HPEN pen = LinePen(op.width, m, Rgb(op.rgb));
  HGDIOBJ old = SelectObject(hdc, pen);
  BOOL ok = Polyline(hdc, pts.data(), int(pts.size()));
  SelectObject(hdc, old);
  DeleteObject(pen);
  return ok;
}

bool DrawRect(HDC hdc, const Op& op, const Mapper& m) {
  if (op.kind == Op::FillRect) {
    RECT r{m.X(op.x), m.Y(op.y + op.h), m.X(op.x + op.w), m.Y(op.y)};
    HBRUSH brush = CreateSolidBrush(Rgb(op.rgb));
    int ok = FillRect(hdc, &r, brush);
    DeleteObject(brush);
    return ok;
  }
  Op outline = op;
  outline.kind = Op::Polyline;
  outline.points = {
      {op.x, op.y}, {op.x + op.w, op.y}, {op.x + op.w, op.y + op.h}, {op.x, op.y + op.h}, {op.x, op.y}};
  return DrawPoly(hdc, outline, m);
}

bool DrawImage(HDC hdc, const Op& op, const Mapper& m, const std::string& baseDir, std::string* error) {
  DibPicture pic;
  if (!ReadPictureDib(baseDir + "/" + op.file, &pic, error)) return false;
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = pic.width;
  bmi.bmiHeader.biHeight = -pic.height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 24;
  LONG left = m.X(op.x), top = m.Y(op.y + op.h), right = m.X(op.x + op.w), bottom = m.Y(op.y);
  if (StretchDIBits(hdc, left, top, right - left, bottom - top, 0, 0, pic.width, pic.height, pic.bits.get(),
                    &bmi, DIB_RGB_COLORS, SRCCOPY) == 0) {
    if (error) *error = "StretchDIBits failed for " + op.file;
    return false;
  }
  return true;
}

}  // namespace

bool DrawPage(HDC hdc, const Page& page, const std::string& baseDir, std::string* error) {
  Mapper m{GetDeviceCaps(hdc, LOGPIXELSX) / 72.0, GetDeviceCaps(hdc, LOGPIXELSY) / 72.0, page.heightPt,
           GetDeviceCaps(hdc, PHYSICALOFFSETX), GetDeviceCaps(hdc, PHYSICALOFFSETY)};
  if (m.sx <= 0 || m.sy <= 0) {
    if (error) *error = "the printer reports no resolution";
    return false;
  }
  SetTextAlign(hdc, TA_BASELINE);
  SetBkMode(hdc, TRANSPARENT);
  SetPolyFillMode(hdc, WINDING);
  for (const Op& op : page.ops) {
    bool ok = true;
    switch (op.kind) {
      case Op::Text:
        ok = DrawText(hdc, op, m);
        break;
      case Op::FillRect:
      case Op::StrokeRect:
        ok = DrawRect(hdc, op, m);
        break;
      case Op::Polyline:
      case Op::FillPolygon:
        ok = DrawPoly(hdc, op, m);
        break;
      case Op::Image:
        if (!DrawImage(hdc, op, m, baseDir, error)) return false;
        break;
    }
    if (!ok) {
      if (error) *error = "a drawing call failed";
      return false;
    }
  }
  return true;
}

bool PrintPages(const std::u16string& printer, const std::vector<std::string>& pagePaths,
                const std::u16string& docName, std::string* error, const DEVMODEW* devmode) {
  std::vector<Page> pages(pagePaths.size());
  for (size_t i = 0; i < pagePaths.size(); ++i)
    if (!LoadPage(pagePaths[i], &pages[i], error)) return false;
  HDC hdc = CreateDCW(nullptr, printer.c_str(), nullptr, devmode);
  if (!hdc) {
    if (error) *error = "cannot open a DC on the printer (" + std::to_string(GetLastError()) + ")";
    return false;
  }
  DOCINFOW di{sizeof(DOCINFOW), docName.c_str(), nullptr, nullptr, 0};
  bool ok = StartDocW(hdc, &di) > 0;
  for (size_t i = 0; ok && i < pages.size(); ++i) {
    std::string dir = pagePaths[i].substr(0, pagePaths[i].find_last_of('/') + 1);
    if (dir.empty()) dir = ".";
    ok = StartPage(hdc) > 0 && DrawPage(hdc, pages[i], dir, error) && EndPage(hdc) > 0;
  }
  if (ok) {
    ok = EndDoc(hdc) > 0;
  } else {
    AbortDoc(hdc);
  }
  DeleteDC(hdc);
  if (!ok && error && error->empty()) *error = "printing failed";
  return ok;
}

}  // namespace page_player
