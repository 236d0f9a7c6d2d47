// What a picture of a window must not show: a custom control that left its
// area as the dialog face, a list item without a text, and a text cut by
// its control's edge or covered by another control.
#include <algorithm>
#include <string>
#include <vector>

#include "draw_controls.h"
#include "text_checks.h"
#include "sheetshot/sheetshot.h"

namespace sheetshot {
namespace {

std::vector<HWND> VisibleDescendants(HWND root) {
  std::vector<HWND> out;
  for (HWND c : Descendants(root))
    if (IsWindowVisible(c)) out.push_back(c);
  return out;
}

bool Is(const std::u16string& cls, LPCWSTR name) {
  return lstrcmpiW(cls.c_str(), name) == 0;
}

std::string Name(HWND h) {
  return "control " + std::to_string(GetDlgCtrlID(h));
}

// The control's area in the picture is the dialog face throughout.
bool OnlyFace(HWND root, HWND h, const Picture& picture) {
  RECT rr, wr;
  GetWindowRect(root, &rr);
  GetWindowRect(h, &wr);
  LONG x0 = std::max<LONG>(wr.left - rr.left, 0), y0 = std::max<LONG>(wr.top - rr.top, 0);
  LONG x1 = std::min<LONG>(wr.right - rr.left, picture.cx), y1 = std::min<LONG>(wr.bottom - rr.top, picture.cy);
  if (x0 >= x1 || y0 >= y1) return false;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  for (LONG y = y0; y < y1; ++y)
    for (LONG x = x0; x < x1; ++x)
      if (picture.At(x, y) != face) return false;
  return true;
}

// Items of a list or combo box that holds strings and whose text is empty.
int EmptyItems(HWND h, const std::u16string& cls) {
  const LONG style = GetWindowLongW(h, GWL_STYLE);
  const bool combo = Is(cls, u"ComboBox");
  const LONG ownerDraw = combo ? (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)
                               : (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
  const LONG hasStrings = combo ? CBS_HASSTRINGS : LBS_HASSTRINGS;
  if ((style & ownerDraw) && !(style & hasStrings)) return 0;
  const LRESULT n = SendMessageW(h, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
  int empty = 0;
  for (LRESULT i = 0; i < n; ++i)
    empty += SendMessageW(h, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, WPARAM(i), 0) == 0;
  return empty;
}

}  // namespace

std::vector<std::string> CheckPicture(HWND root, const Picture& picture) {
  std::vector<std::string> faults;
  const std::vector<HWND> visible = VisibleDescendants(root);
  for (HWND h : visible) {
    const std::u16string cls = ClassOf(h);
    if (Is(cls, u"ComboBox") || Is(cls, u"ListBox")) {
      if (int n = EmptyItems(h, cls)) faults.push_back(Name(h) + ": " + std::to_string(n) + " empty items");
    } else if (!IsStandardClass(cls) && OnlyFace(root, h, picture)) {
      faults.push_back(Name(h) + ": nothing drawn");
    }
  }
  for (std::string& f : CheckTexts(root, visible)) faults.push_back(std::move(f));
  return faults;
}

}  // namespace sheetshot
