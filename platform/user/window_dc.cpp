// Window DCs: GetDC hands out a memory DC over a bitmap of the window's
// client size (or the paint target a tool set for the window), counted
// until ReleaseDC; BeginPaint takes the same road.
#include <algorithm>
#include <map>

#include "user_internal.h"

namespace plat::user {
namespace {

struct Handed {
  HWND window;
  HBITMAP bitmap;  // ours, deleted at release; null for a paint target
};

std::map<HDC, Handed>& Out() {
  static auto* m = new std::map<HDC, Handed>;
  return *m;
}

std::map<HWND, HDC>& Targets() {
  static auto* m = new std::map<HWND, HDC>;
  return *m;
}

}  // namespace

void SetPaintTarget(HWND window, HDC target) {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  if (target)
    Targets()[window] = target;
  else
    Targets().erase(window);
}

size_t LiveWindowDcCount() {
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  return Out().size();
}

HDC TakeWindowDc(HWND h) {
  {
    std::lock_guard<std::recursive_mutex> lock(UserLock());
    auto t = Targets().find(h);
    if (t != Targets().end()) {
      Out()[t->second] = Handed{h, nullptr};
      return t->second;
    }
  }
  if (h && !IsWindow(h)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  RECT rc{0, 0, 1, 1};
  if (h) GetClientRect(h, &rc);
  HDC dc = CreateCompatibleDC(nullptr);
  // A true-colour bitmap: the screen's format (a bare memory DC is
  // monochrome until a bitmap is selected).
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = std::max<LONG>(rc.right, 1);
  bmi.bmiHeader.biHeight = -std::max<LONG>(rc.bottom, 1);
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  HBITMAP bm = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, nullptr, nullptr, 0);
  if (!dc || !bm) {
    if (bm) DeleteObject(bm);
    if (dc) DeleteDC(dc);
    return nullptr;
  }
  SelectObject(dc, bm);
  RECT all{0, 0, bmi.bmiHeader.biWidth, -bmi.bmiHeader.biHeight};
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  std::lock_guard<std::recursive_mutex> lock(UserLock());
  Out()[dc] = Handed{h, bm};
  return dc;
}

bool GiveBackWindowDc(HDC dc) {
  Handed handed;
  {
    std::lock_guard<std::recursive_mutex> lock(UserLock());
    auto it = Out().find(dc);
    if (it == Out().end()) return false;
    handed = it->second;
    Out().erase(it);
  }
  if (handed.bitmap) {
    DeleteDC(dc);
    DeleteObject(handed.bitmap);
  }
  return true;
}

void ResetWindowDcs() {
  std::vector<HDC> left;
  {
    std::lock_guard<std::recursive_mutex> lock(UserLock());
    for (auto& [dc, h] : Out()) left.push_back(dc);
    Targets().clear();
  }
  for (HDC dc : left) GiveBackWindowDc(dc);
}

}  // namespace plat::user

using namespace plat::user;

PLATAPI HDC WINAPI GetDC(HWND h) {
  return TakeWindowDc(h);
}

PLATAPI HDC WINAPI GetWindowDC(HWND h) {
  return TakeWindowDc(h);
}

PLATAPI int WINAPI ReleaseDC(HWND, HDC dc) {
  return GiveBackWindowDc(dc) ? 1 : 0;
}
