// A page description through client GDI: points to device pixels (origin
// at the top left of the printable area), PostScript-like fonts onto
// LOGFONTs, pictures through StretchDIBits.
#include <cmath>

#include "page_player/page_player.h"
#include "platform/internal/host.h"

namespace page_player {
namespace {

// Turns parsed pages into GDI calls on a device context and wraps them in one spooled document.
// PrintPages loads the pages before it opens the DC, then brackets DrawPage with the document and
// page calls. DrawPage builds a Mapper from that DC and hands each op to a drawing function. A
// failure stops the page and gains context on its way up: the call's name or the picture reader's
// message, then the element, then the page file.
struct Mapper {
  double sx, sy, heightPt;
  LONG offX, offY;
  LONG X(double x) const { return LONG(std::lround(x * sx)) - offX; }
  // Page y grows upwards and device y downwards, so y is taken from the page height: at 600 dpi on
  // a 792 pt page, y 720 is 72 pt from the top and gives 600 - offY.
  LONG Y(double y) const { return LONG(std::lround((heightPt - y) * sy)) - offY; }
};

COLORREF Rgb(const double c[3]) {
  // Components must lie in 0 to 1, as ParsePage leaves them, or the BYTE cast would wrap; 0.25
  // gives 63.75, rounded to 64.
  auto b = [](double v) { return BYTE(std::lround(v * 255)); };
  return RGB(b(c[0]), b(c[1]), b(c[2]));
}

std::u16string Utf16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    char32_t cp;
    // The lead byte's high bits give the sequence length, and 0 marks a byte that cannot start
    // one.
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A bad or cut-off sequence becomes U+FFFD and consumes one byte, so the loop still advances.
    if (n == 0 || i + n > s.size()) {
      cp = 0xFFFD;
      n = 1;
    } else {
      // Keeps the lead byte's payload bits: for C3 A9 the mask is 0x1F, leaving 3, and the next
      // step gives (3 << 6) | 0x29 = U+00E9.
      cp = n == 1 ? c : c & (0x7F >> n);
      for (int k = 1; k < n; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    i += n;
    if (cp >= 0x10000) {
      // Above U+FFFF a surrogate pair is needed: U+1F600 leaves 0xF600, giving D83D and DE00.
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
  // Width 0 is GDI's one-pixel cosmetic pen, so a hairline never disappears: 0.1 pt at 600 dpi
  // rounds to 1 and lands here, while 0.5 pt becomes a 4-pixel geometric pen.
  if (w <= 1) return CreatePen(PS_SOLID, 0, c);
  LOGBRUSH lb{BS_SOLID, c, 0};
  return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, DWORD(w), &lb, 0, nullptr);
}

// Each drawing function gives the name of the call that failed, or nullptr.
const char* DrawText(HDC hdc, const Op& op, const Mapper& m) {
  LOGFONTW lf{};
  // A negative height asks for the em height, without internal leading, which is what a point size
  // means: 9 pt at 600 dpi gives -75.
  lf.lfHeight = -LONG(std::lround(op.size * m.sy));
  // Cut to leave room for the terminator, which the zeroed LOGFONTW supplies.
  std::u16string face = Utf16(op.font).substr(0, LF_FACESIZE - 1);
  face.copy(lf.lfFaceName, face.size());
  lf.lfWeight = op.font.find("Bold") != std::string::npos ? 700 : 400;
  HFONT font = CreateFontIndirectW(&lf);
  if (!font) return "CreateFontIndirectW";
  HGDIOBJ old = SelectObject(hdc, font);
  SetTextColor(hdc, Rgb(op.rgb));
  std::u16string text = Utf16(op.text);
  BOOL ok = TextOutW(hdc, m.X(op.x), m.Y(op.y), text.c_str(), int(text.size()));
  // GDI objects must be selected out of the DC before they are deleted; the pens and brushes below
  // follow the same order.
  SelectObject(hdc, old);
  DeleteObject(font);
  return ok ? nullptr : "TextOutW";
}

const char* DrawPoly(HDC hdc, const Op& op, const Mapper& m) {
  std::vector<POINT> pts;
  for (auto& [x, y] : op.points) pts.push_back(POINT{m.X(x), m.Y(y)});
  if (op.kind == Op::FillPolygon) {
    HBRUSH brush = CreateSolidBrush(Rgb(op.rgb));
    if (!brush) return "CreateSolidBrush";
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    // Without the null pen, Polygon would also outline the shape with the DC's current pen.
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
    BOOL ok = Polygon(hdc, pts.data(), int(pts.size()));
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    DeleteObject(brush);
    return ok ? nullptr : "Polygon";
  }
  HPEN pen = LinePen(op.width, m, Rgb(op.rgb));
  if (!pen) return "CreatePen";
  HGDIOBJ old = SelectObject(hdc, pen);
  BOOL ok = Polyline(hdc, pts.data(), int(pts.size()));
  SelectObject(hdc, old);
  DeleteObject(pen);
  return ok ? nullptr : "Polyline";
}

const char* DrawRect(HDC hdc, const Op& op, const Mapper& m) {
  if (op.kind == Op::FillRect) {
    // An op's y is its lower edge, so y + h maps to the top. Both edges are mapped, not a width,
    // so rectangles that share an edge in points share it in pixels.
    RECT r{m.X(op.x), m.Y(op.y + op.h), m.X(op.x + op.w), m.Y(op.y)};
    HBRUSH brush = CreateSolidBrush(Rgb(op.rgb));
    if (!brush) return "CreateSolidBrush";
    int ok = FillRect(hdc, &r, brush);
    DeleteObject(brush);
    return ok ? nullptr : "FillRect";
  }
  // The outline is drawn as a five-point polyline back to its start; the copy carries the colour
  // and width along.
  Op outline = op;
  outline.kind = Op::Polyline;
  outline.points = {
      {op.x, op.y}, {op.x + op.w, op.y}, {op.x + op.w, op.y + op.h}, {op.x, op.y + op.h}, {op.x, op.y}};
  return DrawPoly(hdc, outline, m);
}

// A picture that cannot be read is named by its reader's message in `error`.
const char* DrawImage(HDC hdc, const Op& op, const Mapper& m, const std::string& baseDir, std::string* error) {
  DibPicture pic;
  // An empty name, unlike null, is still a failure: it tells DrawPage to use the message in
  // `error`.
  if (!ReadPictureDib(baseDir + "/" + op.file, &pic, error)) return "";
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = pic.width;
  // A negative height marks the rows as running from the top down, the order ReadPictureDib stores
  // them in.
  bmi.bmiHeader.biHeight = -pic.height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 24;
  LONG left = m.X(op.x), top = m.Y(op.y + op.h), right = m.X(op.x + op.w), bottom = m.Y(op.y);
  if (StretchDIBits(hdc, left, top, right - left, bottom - top, 0, 0, pic.width, pic.height, pic.bits.get(),
                    &bmi, DIB_RGB_COLORS, SRCCOPY) == 0)
    return "StretchDIBits";
  return nullptr;
}

// The op's name in the page description.
const char* KindName(Op::Kind kind) {
  switch (kind) {
    case Op::Text:
      return "text";
    case Op::FillRect:
      return "fill_rect";
    case Op::StrokeRect:
      return "stroke_rect";
    case Op::Polyline:
      return "polyline";
    case Op::FillPolygon:
      return "fill_polygon";
    case Op::Image:
      return "image";
  }
  return "?";
}

// "ops[3] (polyline)", with the image file for an image.
std::string ElementName(const Op& op, size_t index) {
  std::string name = "ops[" + std::to_string(index) + "] (" + KindName(op.kind);
  if (op.kind == Op::Image) name += " " + op.file;
  return name + ")";
}

}  // namespace

bool DrawPage(HDC hdc, const Page& page, const std::string& baseDir, std::string* error) {
  Mapper m{GetDeviceCaps(hdc, LOGPIXELSX) / 72.0, GetDeviceCaps(hdc, LOGPIXELSY) / 72.0, page.heightPt,
           GetDeviceCaps(hdc, PHYSICALOFFSETX), GetDeviceCaps(hdc, PHYSICALOFFSETY)};
  if (m.sx <= 0 || m.sy <= 0) {
    if (error) *error = "the printer reports no resolution";
    return false;
  }
  // Text ops give y as the baseline, not GDI's default top of the cell.
  SetTextAlign(hdc, TA_BASELINE);
  SetBkMode(hdc, TRANSPARENT);
  SetPolyFillMode(hdc, WINDING);
  for (size_t i = 0; i < page.ops.size(); ++i) {
    const Op& op = page.ops[i];
    std::string reason;
    const char* failed = nullptr;
    switch (op.kind) {
      case Op::Text:
        failed = DrawText(hdc, op, m);
        break;
      case Op::FillRect:
      case Op::StrokeRect:
        failed = DrawRect(hdc, op, m);
        break;
      case Op::Polyline:
      case Op::FillPolygon:
        failed = DrawPoly(hdc, op, m);
        break;
      case Op::Image:
        failed = DrawImage(hdc, op, m, baseDir, &reason);
        break;
    }
    if (failed) {
      if (error) *error = ElementName(op, i) + ": " + (*failed ? std::string(failed) + " failed" : reason);
      return false;
    }
  }
  return true;
}

namespace {

std::string PrinterName(const std::u16string& printer) {
  return "\"" + plat::ToUtf8(printer) + "\"";
}

// A document call that failed, with the system's error code.
bool CallFailed(const char* call, std::string* error) {
  // An earlier message is kept, which is why PrintPages clears `error` before the first document
  // call. The constant false result lets callers write `ok = call || CallFailed(...)`.
  if (error && error->empty()) *error = std::string(call) + " failed (" + std::to_string(GetLastError()) + ")";
  return false;
}

}  // namespace

bool PrintPages(const std::u16string& printer, const std::vector<std::string>& pagePaths,
                const std::u16string& docName, std::string* error, const DEVMODEW* devmode, DWORD* jobId) {
  // All pages are loaded first, so a bad description fails before any job exists.
  std::vector<Page> pages(pagePaths.size());
  for (size_t i = 0; i < pagePaths.size(); ++i)
    if (!LoadPage(pagePaths[i], &pages[i], error)) return false;
  HDC hdc = CreateDCW(nullptr, printer.c_str(), nullptr, devmode);
  if (!hdc) {
    // Read at once, before the string building below can change the last error.
    const DWORD code = GetLastError();
    if (error)
      *error = "cannot open a DC on the printer " + PrinterName(printer) +
               (code == ERROR_INVALID_PRINTER_NAME ? ": there is no printer of that name"
                                                   : " (" + std::to_string(code) + ")");
    return false;
  }
  if (error) error->clear();
  DOCINFOW di{sizeof(DOCINFOW), docName.c_str(), nullptr, nullptr, 0};
  const int job = StartDocW(hdc, &di);
  bool ok = job > 0 || CallFailed("StartDocW", error);
  // Set as soon as the job exists, so it may hold an id even when a later page fails.
  if (ok && jobId) *jobId = DWORD(job);
  for (size_t i = 0; ok && i < pages.size(); ++i) {
    // Keeps the trailing slash: "a/b.json" gives "a/". Without a slash, npos + 1 wraps to 0 and
    // the folder becomes ".".
    std::string dir = pagePaths[i].substr(0, pagePaths[i].find_last_of('/') + 1);
    if (dir.empty()) dir = ".";
    std::string drawError;
    ok = StartPage(hdc) > 0 || CallFailed("StartPage", error);
    if (ok && !DrawPage(hdc, pages[i], dir, &drawError)) {
      if (error) *error = pagePaths[i] + ": " + drawError;
      ok = false;
    }
    ok = ok && (EndPage(hdc) > 0 || CallFailed("EndPage", error));
  }
  if (ok) {
    ok = EndDoc(hdc) > 0 || CallFailed("EndDoc", error);
  } else {
    // One failed page drops the whole document, not just that page.
    AbortDoc(hdc);
  }
  DeleteDC(hdc);
  return ok;
}

}  // namespace page_player
