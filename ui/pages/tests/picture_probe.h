// Probes of a window's picture: the part a child control covers, and the
// pixels of a colour in it.
#pragma once

#include <string>
#include <vector>

#include "platform/windows.h"
#include "sheetshot/sheetshot.h"

namespace pagestest {

// The pixels of the picture of root under child, row by row.
inline std::vector<COLORREF> AreaOf(const sheetshot::Picture& picture, HWND root, HWND child) {
  std::vector<COLORREF> out;
  RECT rr, cr;
  if (!child || !GetWindowRect(root, &rr) || !GetWindowRect(child, &cr)) return out;
  for (LONG y = cr.top - rr.top; y < cr.bottom - rr.top; ++y)
    for (LONG x = cr.left - rr.left; x < cr.right - rr.left; ++x)
      if (x >= 0 && y >= 0 && x < picture.cx && y < picture.cy) out.push_back(picture.At(x, y));
  return out;
}

// The picture controls under root that drew nothing (the list checks of
// CheckPicture left out: the fixture model's source and paper-type names
// are empty).
inline std::vector<std::string> BlankPictureControls(HWND root, const sheetshot::Picture& picture) {
  std::vector<std::string> blank;
  for (const std::string& f : sheetshot::CheckPicture(root, picture))
    if (f.find("nothing drawn") != std::string::npos) blank.push_back(f);
  return blank;
}

inline int CountIn(const std::vector<COLORREF>& area, COLORREF c) {
  int n = 0;
  for (COLORREF p : area) n += p == c;
  return n;
}

inline int Lightness(COLORREF c) {
  return (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3;
}

// Pixels clearly darker than the dialog face: the ink of a text.
inline int InkIn(const std::vector<COLORREF>& area) {
  const int face = Lightness(GetSysColor(COLOR_BTNFACE));
  int n = 0;
  for (COLORREF p : area) n += Lightness(p) + 64 < face;
  return n;
}

// The visible buttons and static texts under root whose text left no ink
// in the picture, by control id.
inline std::vector<int> TextsNotDrawn(const sheetshot::Picture& picture, HWND root) {
  std::vector<int> missing;
  for (HWND h : sheetshot::Descendants(root)) {
    WCHAR cls[32] = {}, text[8] = {};
    GetClassNameW(h, cls, 32);
    if (!IsWindowVisible(h) || !GetWindowTextW(h, text, 8)) continue;
    if (lstrcmpiW(cls, u"Button") != 0 && lstrcmpiW(cls, u"Static") != 0) continue;
    if (InkIn(AreaOf(picture, root, h)) == 0) missing.push_back(GetDlgCtrlID(h));
  }
  return missing;
}

}  // namespace pagestest
