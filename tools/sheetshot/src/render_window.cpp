// A window tree as on the screen: each visible window drawn into a memory
// DC of its size over what lies beneath it, then copied into place; parents
// before children, children in their order.
#include <algorithm>

#include "draw_controls.h"
#include "platform/internal/user_host.h"
#include "sheetshot/sheetshot.h"

namespace sheetshot {
namespace {

// A memory DC over a 32-bit DIB section.
class Surface {
 public:
  Surface(LONG cx, LONG cy) : cx_(std::max<LONG>(cx, 1)), cy_(std::max<LONG>(cy, 1)) {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = cx_;
    bmi.bmiHeader.biHeight = -cy_;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bm_ = CreateDIBSection(dc_, &bmi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    old_ = SelectObject(dc_, bm_);
  }
  ~Surface() {
    SelectObject(dc_, old_);
    DeleteObject(bm_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  Picture Take() const {
    Picture p;
    p.cx = cx_, p.cy = cy_;
    p.pixels.resize(size_t(cx_) * size_t(cy_));
    for (size_t i = 0; i < p.pixels.size(); ++i)
      p.pixels[i] = RGB(bits_[i * 4 + 2], bits_[i * 4 + 1], bits_[i * 4]);
    return p;
  }

 private:
  LONG cx_, cy_;
  HDC dc_ = nullptr;
  HBITMAP bm_ = nullptr;
  HGDIOBJ old_ = nullptr;
  BYTE* bits_ = nullptr;
};

HFONT FontOf(HWND h) {
  for (HWND w = h; w; w = GetParent(w))
    if (auto f = reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0))) return f;
  return nullptr;
}

std::vector<HWND> DirectChildren(HWND h) {
  std::vector<HWND> out;
  for (HWND c : Descendants(h))
    if (GetParent(c) == h) out.push_back(c);
  return out;
}

// One window at (x, y) of the canvas.
void DrawOne(HWND h, HDC canvas, LONG x, LONG y, bool root) {
  RECT rc;
  GetClientRect(h, &rc);
  LONG cx = rc.right, cy = rc.bottom;
  if (cx <= 0 || cy <= 0) return;
  Surface s(cx, cy);
  if (root) {
    RECT all{0, 0, cx, cy};
    FillRect(s.dc(), &all, GetSysColorBrush(COLOR_BTNFACE));
  } else {
    BitBlt(s.dc(), 0, 0, cx, cy, canvas, x, y, SRCCOPY);
  }
  HGDIOBJ oldFont = nullptr;
  if (HFONT f = FontOf(h)) oldFont = SelectObject(s.dc(), f);
  std::u16string cls = ClassOf(h);
  if (IsStandardClass(cls)) {
    DrawStandardControl(h, cls, s.dc(), cx, cy);
  } else {
    // A custom control paints itself, through BeginPaint, into our DC.
    plat::user::SetPaintTarget(h, s.dc());
    SendMessageW(h, WM_PAINT, 0, 0);
    plat::user::SetPaintTarget(h, nullptr);
  }
  if (oldFont) SelectObject(s.dc(), oldFont);
  BitBlt(canvas, x, y, cx, cy, s.dc(), 0, 0, SRCCOPY);
}

void DrawTree(HWND h, HDC canvas, const RECT& rootRect, bool root) {
  RECT wr;
  GetWindowRect(h, &wr);
  DrawOne(h, canvas, wr.left - rootRect.left, wr.top - rootRect.top, root);
  for (HWND c : DirectChildren(h))
    if (IsWindowVisible(c)) DrawTree(c, canvas, rootRect, false);
}

}  // namespace

Picture RenderWindow(HWND root) {
  RECT rc, wr;
  if (!GetClientRect(root, &rc) || !GetWindowRect(root, &wr)) return {};
  Surface canvas(rc.right, rc.bottom);
  DrawTree(root, canvas.dc(), wr, true);
  return canvas.Take();
}

}  // namespace sheetshot
