// A preview control painted for probing: a child window of the control's
// window procedure under a plain parent, painted through WM_PAINT into a
// 32-bit surface that starts in a colour no picture uses.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/internal/user_host.h"
#include "platform/windows.h"
#include "sheetshot/sheetshot.h"

namespace pagestest {

// The colour of the surface before the control paints.
constexpr COLORREF kUnpainted = RGB(0x12, 0x34, 0x56);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kTeal = RGB(0x40, 0x80, 0x80);
constexpr COLORREF kLightGray = RGB(0xC0, 0xC0, 0xC0);

class Surface {
 public:
  Surface(int cx, int cy, COLORREF fill) : cx_(cx), cy_(cy) {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = cx;
    bmi.bmiHeader.biHeight = -cy;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bm_ = CreateDIBSection(dc_, &bmi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    old_ = SelectObject(dc_, bm_);
    HBRUSH b = CreateSolidBrush(fill);
    RECT all{0, 0, cx, cy};
    FillRect(dc_, &all, b);
    DeleteObject(b);
  }
  ~Surface() {
    SelectObject(dc_, old_);
    DeleteObject(bm_);
    DeleteDC(dc_);
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  HDC dc() const { return dc_; }
  int cx() const { return cx_; }
  int cy() const { return cy_; }
  COLORREF At(int x, int y) const {
    if (x < 0 || y < 0 || x >= cx_ || y >= cy_) return CLR_INVALID;
    const BYTE* p = bits_ + (size_t(y) * size_t(cx_) + size_t(x)) * 4;
    return RGB(p[2], p[1], p[0]);
  }
  sheetshot::Picture Picture() const {
    sheetshot::Picture p;
    p.cx = cx_, p.cy = cy_;
    for (int y = 0; y < cy_; ++y)
      for (int x = 0; x < cx_; ++x) p.pixels.push_back(At(x, y));
    return p;
  }

 private:
  int cx_, cy_;
  HDC dc_ = nullptr;
  HBITMAP bm_ = nullptr;
  HGDIOBJ old_ = nullptr;
  BYTE* bits_ = nullptr;
};

class PreviewWindow {
 public:
  PreviewWindow(WNDPROC proc, const char16_t* className, int cx, int cy) : cx_(cx), cy_(cy) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = 8;
    wc.lpszClassName = className;
    RegisterClassW(&wc);  // kept from an earlier test when registered already
    parent_ = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, cx + 40, cy + 40, nullptr, nullptr, nullptr,
                              nullptr);
    hwnd_ = CreateWindowExW(0, className, u"", WS_CHILD | WS_VISIBLE, 10, 10, cx, cy, parent_,
                            reinterpret_cast<HMENU>(INT_PTR(30)), nullptr, nullptr);
  }
  ~PreviewWindow() {
    if (parent_) DestroyWindow(parent_);
  }
  PreviewWindow(const PreviewWindow&) = delete;
  PreviewWindow& operator=(const PreviewWindow&) = delete;
  HWND hwnd() const { return hwnd_; }
  LRESULT Send(UINT msg, WPARAM wp, LPARAM lp) { return SendMessageW(hwnd_, msg, wp, lp); }
  // A fresh paint of the control onto a surface of colour fill.
  const Surface& Paint(COLORREF fill = kUnpainted) {
    surface_ = std::make_unique<Surface>(cx_, cy_, fill);
    plat::user::SetPaintTarget(hwnd_, surface_->dc());
    SendMessageW(hwnd_, WM_PAINT, 0, 0);
    plat::user::SetPaintTarget(hwnd_, nullptr);
    return *surface_;
  }
  const Surface& Last() const { return *surface_; }

 private:
  int cx_, cy_;
  HWND parent_ = nullptr, hwnd_ = nullptr;
  std::unique_ptr<Surface> surface_;
};

// Pixels of colour c in [x0, x1) x [y0, y1).
inline int CountColor(const Surface& s, COLORREF c, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += s.At(x, y) == c;
  return n;
}

// Whether every pixel strictly inside the one-pixel frame is still
// unpainted.
inline bool InsideUnpainted(const Surface& s) {
  for (int y = 1; y < s.cy() - 1; ++y)
    for (int x = 1; x < s.cx() - 1; ++x)
      if (s.At(x, y) != kUnpainted) return false;
  return true;
}

// The order arrow's head at the path's end e points along (dx, dy): the
// head's body beside its axis, one pixel from its base, is teal, and the
// mirrored point behind the base is not.
inline bool HeadPointsTo(const Surface& s, POINT e, int dx, int dy) {
  auto teal = [&](int x, int y) { return s.At(x, y) == kTeal; };
  int sx = dy != 0 ? 3 : 0, sy = dx != 0 ? 3 : 0;  // sideways from the axis
  return teal(e.x + dx + sx, e.y + dy + sy) && teal(e.x + dx - sx, e.y + dy - sy) &&
         !teal(e.x - dx + sx, e.y - dy + sy);
}

// Writes the picture under out/pictures/preview/ for a person to look at.
inline void SavePicture(const Surface& s, const std::string& name) {
  std::string dir = std::string(VRDX_SOURCE_DIR) + "/out/pictures/preview";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::string error;
  EXPECT_TRUE(sheetshot::WritePng(s.Picture(), dir + "/" + name + ".png", &error)) << error;
}

}  // namespace pagestest
