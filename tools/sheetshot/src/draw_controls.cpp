// Standard controls drawn plainly: frames, texts, check marks, lists and
// the positions of trackbars and scroll bars, in the system colours.
#include "draw_controls.h"

#include <algorithm>
#include <vector>

namespace sheetshot {
namespace {

// Compares class names without regard to case, on lowered copies. Only A to Z are folded; other
// letters must match exactly.
bool Is(const std::u16string& a, const char16_t* b) {
  std::u16string x = a, y = b;
  auto low = [](std::u16string& s) {
    for (auto& c : s)
      if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  };
  low(x), low(y);
  return x == y;
}

std::u16string TextOf(HWND h) {
  int n = GetWindowTextLengthW(h);
  // One unit more than the length, for the terminating zero GetWindowTextW writes; the resize
  // below drops it again, so size() is the text's length.
  std::u16string s(size_t(std::max(n, 0)) + 1, u'\0');
  GetWindowTextW(h, s.data(), n + 1);
  s.resize(size_t(std::max(n, 0)));
  return s;
}

// FillRect leaves out the right and bottom edge, so RECT{0, 0, cx, cy} covers exactly a control of
// that size.
void Fill(HDC dc, RECT r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// LineTo leaves out its end point, so callers pass one past the last pixel they want. The pen is
// selected out before DeleteObject, as GDI objects must not be deleted while a DC holds them.
void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF c) {
  HPEN pen = CreatePen(PS_SOLID, 0, c);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// A 3D edge: raised (buttons) or sunken (fields).
void Edge(HDC dc, RECT r, bool sunken) {
  COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
  COLORREF tl = sunken ? dark : light, br = sunken ? light : dark;
  // The top and left lines stop a pixel short, so the top right and bottom left corners take the
  // colour of the other two. All four lines lie inside r, at right - 1 and bottom - 1 on the far
  // sides.
  Line(dc, r.left, r.top, r.right - 1, r.top, tl);
  Line(dc, r.left, r.top, r.left, r.bottom - 1, tl);
  Line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1, br);
  Line(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1, br);
}

// h only chooses the colour, grey when disabled; the font is whatever the caller selected into dc.
// Transparent mode keeps the background drawn earlier visible between the letters.
void Text(HDC dc, HWND h, const std::u16string& s, RECT r, UINT fmt) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  DrawTextW(dc, s.c_str(), int(s.size()), &r, fmt);
}

void Arrow(HDC dc, RECT r, bool down) {
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // Around a centre of (10, 10) the down arrow has its base from x 7 to 14 at y 9 and its tip at y
  // 13; the up arrow has its base at y 12 and its tip at y 8.
  POINT tri[3] = {
      {cx - 3, down ? cy - 1 : cy + 2}, {cx + 4, down ? cy - 1 : cy + 2}, {cx, down ? cy + 3 : cy - 2}};
  HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, GetStockObject(NULL_PEN));
  Polygon(dc, tri, 3);
  SelectObject(dc, ob), SelectObject(dc, op);
  DeleteObject(b);
}

// Asks the parent to draw the whole item. SendMessageW returns only after the parent has handled
// it, so the structure can live on the stack and the caller may go on drawing into dc afterwards.
void OwnerDraw(HWND h, UINT type, UINT item, UINT state, HDC dc, RECT r, ULONG_PTR data) {
  DRAWITEMSTRUCT dis{type, UINT(GetDlgCtrlID(h)), item, ODA_DRAWENTIRE, state, h, dc, r, data};
  if (!IsWindowEnabled(h)) dis.itemState |= ODS_DISABLED;
  SendMessageW(GetParent(h), WM_DRAWITEM, WPARAM(dis.CtlID), LPARAM(&dis));
}

void DrawButton(HWND h, HDC dc, LONG cx, LONG cy) {
  DWORD style = DWORD(GetWindowLongPtrW(h, GWL_STYLE));
  // Button types are numbers, not flags, so the masked value is compared whole.
  DWORD type = style & BS_TYPEMASK;
  RECT all{0, 0, cx, cy};
  std::u16string text = TextOf(h);
  LRESULT check = SendMessageW(h, BM_GETCHECK, 0, 0);
  switch (type) {
    case BS_OWNERDRAW:
      OwnerDraw(h, ODT_BUTTON, 0, check ? ODS_SELECTED : 0, dc, all, 0);
      return;
    case BS_GROUPBOX: {
      // The frame starts at y 6 to run behind the middle of the 14 pixel caption. A raised edge
      // one pixel inside a sunken one looks like an etched groove.
      Edge(dc, RECT{0, 6, cx, cy}, true);
      Edge(dc, RECT{1, 7, cx - 1, cy - 1}, false);
      SIZE ext{};
      GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &ext);
      // Wipes the frame behind the caption, which starts at x 8: the strip from 6 to 10 + ext.cx
      // leaves two pixels free on either side. It has to come after the edges and before the text.
      Fill(dc, RECT{6, 0, 10 + ext.cx, 14}, GetSysColor(COLOR_BTNFACE));
      Text(dc, h, text, RECT{8, 0, cx, 14}, DT_SINGLELINE);
      return;
    }
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: {
      // Centres the 13 pixel box: a control 21 high gives top 4, so the box takes rows 4 to 16.
      LONG top = (cy - 13) / 2;
      Fill(dc, RECT{0, top, 13, top + 13}, GetSysColor(COLOR_WINDOW));
      Edge(dc, RECT{0, top, 13, top + 13}, true);
      if (check) {
        POINT mark[3] = {{3, top + 6}, {5, top + 9}, {10, top + 3}};
        // The same two strokes again one row lower, which makes the mark two pixels thick.
        for (int k = 0; k < 2; ++k) {
          Line(dc, mark[0].x, mark[0].y + k, mark[1].x, mark[1].y + k, GetSysColor(COLOR_WINDOWTEXT));
          Line(dc, mark[1].x, mark[1].y + k, mark[2].x, mark[2].y + k, GetSysColor(COLOR_WINDOWTEXT));
        }
      }
      Text(dc, h, text, RECT{17, 0, cx, cy}, DT_SINGLELINE | DT_VCENTER);
      return;
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
      LONG top = (cy - 12) / 2;
      HBRUSH white = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
      HPEN pen = CreatePen(PS_SOLID, 0, GetSysColor(COLOR_BTNSHADOW));
      HGDIOBJ ob = SelectObject(dc, white), op = SelectObject(dc, pen);
      Ellipse(dc, 0, top, 12, top + 12);
      if (check) {
        HBRUSH dot = CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT));
        SelectObject(dc, dot);
        SelectObject(dc, GetStockObject(NULL_PEN));
        Ellipse(dc, 3, top + 3, 9, top + 9);
        // The dot's brush has to leave the DC before it is deleted; the white one is still alive
        // and takes its place until ob returns below.
        SelectObject(dc, white);
        DeleteObject(dot);
      }
      SelectObject(dc, ob), SelectObject(dc, op);
      DeleteObject(white), DeleteObject(pen);
      Text(dc, h, text, RECT{16, 0, cx, cy}, DT_SINGLELINE | DT_VCENTER);
      return;
    }
    default:
      // Push buttons and the types without a case of their own; a nonzero check state shows as
      // pressed in.
      Edge(dc, all, check != 0);
      if (type == BS_DEFPUSHBUTTON) {
        // The outline of a default button covers the outermost pixels of the edge; NULL_BRUSH
        // keeps Rectangle from filling the inside.
        HGDIOBJ ob = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, 0, 0, cx, cy);
        SelectObject(dc, ob);
      }
      Text(dc, h, text, all, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  }
}

void DrawStatic(HWND h, HDC dc, LONG cx, LONG cy) {
  DWORD style = DWORD(GetWindowLongPtrW(h, GWL_STYLE));
  RECT all{0, 0, cx, cy};
  switch (style & SS_TYPEMASK) {
    case SS_OWNERDRAW:
      OwnerDraw(h, ODT_STATIC, 0, 0, dc, all, 0);
      return;
    case SS_BLACKRECT:
      Fill(dc, all, GetSysColor(COLOR_WINDOWFRAME));
      return;
    case SS_ETCHEDFRAME:
      Edge(dc, all, true);
      Edge(dc, RECT{1, 1, cx - 1, cy - 1}, false);
      return;
    // Only a frame marks the place of an image; the image itself is not drawn.
    case SS_ICON:
    case SS_BITMAP:
      Edge(dc, all, true);
      return;
  }
  UINT fmt = DT_WORDBREAK;
  if ((style & SS_TYPEMASK) == SS_CENTER) fmt |= DT_CENTER;
  if ((style & SS_TYPEMASK) == SS_RIGHT) fmt |= DT_RIGHT;
  // SS_SUNKEN is a flag outside SS_TYPEMASK, so it can accompany a text type and is tested by
  // itself.
  if (style & SS_SUNKEN) Edge(dc, all, true);
  Text(dc, h, TextOf(h), all, fmt);
}

// The sunken background that edits, combo boxes, list boxes and list views draw first; their
// contents go on top.
void Field(HDC dc, LONG cx, LONG cy) {
  Fill(dc, RECT{0, 0, cx, cy}, GetSysColor(COLOR_WINDOW));
  Edge(dc, RECT{0, 0, cx, cy}, true);
}

void DrawEdit(HWND h, HDC dc, LONG cx, LONG cy) {
  DWORD style = DWORD(GetWindowLongPtrW(h, GWL_STYLE));
  Field(dc, cx, cy);
  if (!IsWindowEnabled(h) || (style & ES_READONLY))
    Fill(dc, RECT{1, 1, cx - 1, cy - 1}, GetSysColor(COLOR_BTNFACE));
  std::u16string text = TextOf(h);
  // One asterisk for each UTF-16 unit, so the picture shows the length but not the text.
  if (style & ES_PASSWORD) text.assign(text.size(), u'*');
  UINT fmt = DT_SINGLELINE | DT_VCENTER | ((style & ES_CENTER) ? DT_CENTER : 0) |
             ((style & ES_RIGHT) ? DT_RIGHT : 0);
  // Multiline text wraps from the top; DT_VCENTER works only together with DT_SINGLELINE, so the
  // whole format is replaced.
  if (style & ES_MULTILINE) fmt = DT_WORDBREAK;
  Text(dc, h, text, RECT{3, 1, cx - 3, cy - 1}, fmt);
}

void DrawCombo(HWND h, HDC dc, LONG cx, LONG cy) {
  DWORD style = DWORD(GetWindowLongPtrW(h, GWL_STYLE));
  // The closed box: the list's height in the template is only the drop-down's.
  LONG box = std::min<LONG>(cy, 21);
  Field(dc, cx, box);
  RECT button{cx - 18, 2, cx - 2, box - 2};
  Fill(dc, button, GetSysColor(COLOR_BTNFACE));
  Edge(dc, button, false);
  Arrow(dc, button, true);
  LRESULT cur = SendMessageW(h, CB_GETCURSEL, 0, 0);
  // Ends two pixels before the button: with cx 100 the item spans x 3 to 80 and the button 82 to
  // 98.
  RECT item{3, 3, cx - 20, box - 3};
  if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
    // Without a selection cur is negative: no item data is asked for, and the parent gets item -1,
    // the usual sign for an empty box. ODS_COMBOBOXEDIT tells it that this is the closed box's
    // field, not a row of the list.
    ULONG_PTR data = cur >= 0 ? ULONG_PTR(SendMessageW(h, CB_GETITEMDATA, WPARAM(cur), 0)) : 0;
    OwnerDraw(h, ODT_COMBOBOX, cur >= 0 ? UINT(cur) : UINT(-1), ODS_COMBOBOXEDIT, dc, item, data);
    return;
  }
  Text(dc, h, TextOf(h), item, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

void DrawListBox(HWND h, HDC dc, LONG cx, LONG cy) {
  Field(dc, cx, cy);
  LONG count = LONG(SendMessageW(h, LB_GETCOUNT, 0, 0));
  LONG top = LONG(SendMessageW(h, LB_GETTOPINDEX, 0, 0)), cur = LONG(SendMessageW(h, LB_GETCURSEL, 0, 0));
  // The height of item 0 serves for each row. The minimum of 8 also keeps y advancing in the loop
  // when the answer is zero or LB_ERR.
  LONG ih = std::max<LONG>(LONG(SendMessageW(h, LB_GETITEMHEIGHT, 0, 0)), 8);
  // Starts at the first scrolled-in item and cuts the last row at the field's edge: with cy 50 and
  // ih 16 the rows start at 2, 18 and 34, the third ending at 48.
  for (LONG i = top, y = 2; i < count && y < cy - 2; ++i, y += ih) {
    LONG len = LONG(SendMessageW(h, LB_GETTEXTLEN, WPARAM(i), 0));
    // LB_ERR is negative and counts as an empty text here.
    std::u16string s(size_t(std::max<LONG>(len, 0)) + 1, u'\0');
    if (len > 0) SendMessageW(h, LB_GETTEXT, WPARAM(i), LPARAM(s.data()));
    s.resize(size_t(std::max<LONG>(len, 0)));
    RECT r{2, y, cx - 2, std::min(y + ih, cy - 2)};
    if (i == cur) Fill(dc, r, GetSysColor(COLOR_HIGHLIGHT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(i == cur ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT t{r.left + 2, r.top, r.right, r.bottom};
    DrawTextW(dc, s.c_str(), int(s.size()), &t, DT_SINGLELINE | DT_VCENTER);
  }
}

void DrawListView(HWND h, HDC dc, LONG cx, LONG cy) {
  Field(dc, cx, cy);
  DWORD style = DWORD(GetWindowLongPtrW(h, GWL_STYLE));
  std::vector<std::pair<int, std::u16string>> cols;
  // Columns are asked for by index until the control refuses one.
  for (int i = 0;; ++i) {
    WCHAR buf[128] = {};
    LVCOLUMNW col{};
    col.mask = LVCF_WIDTH | LVCF_TEXT;
    col.pszText = buf;
    col.cchTextMax = 128;
    if (!SendMessageW(h, LVM_GETCOLUMNW, WPARAM(i), LPARAM(&col))) break;
    cols.emplace_back(col.cx, buf);
  }
  // A list without columns gets one untitled column of full width, so the item loop below still
  // draws its texts.
  if (cols.empty()) cols.emplace_back(cx, u"");
  LONG y = 2;
  if (!(style & LVS_NOCOLUMNHEADER)) {
    LONG x = 2;
    for (auto& [w, title] : cols) {
      RECT r{x, 2, x + w, 24};
      Fill(dc, r, GetSysColor(COLOR_BTNFACE));
      Edge(dc, r, false);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      RECT t{r.left + 4, r.top, r.right, r.bottom};
      DrawTextW(dc, title.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
      x += w;
    }
    y = 24;
  }
  LONG count = LONG(SendMessageW(h, LVM_GETITEMCOUNT, 0, 0));
  // Rows are 17 high and start under the header, or at 2 without one. With cy 100 and a header
  // they start at 24, 41, 58, 75 and 92, the last cut at 98.
  for (LONG i = LONG(SendMessageW(h, LVM_GETTOPINDEX, 0, 0)); i < count && y < cy - 2; ++i, y += 17) {
    bool selected = SendMessageW(h, LVM_GETITEMSTATE, WPARAM(i), LVIS_SELECTED) != 0;
    if (selected) Fill(dc, RECT{2, y, cx - 2, std::min(y + 17, cy - 2)}, GetSysColor(COLOR_HIGHLIGHT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    LONG x = 2;
    for (size_t c = 0; c < cols.size(); ++c) {
      WCHAR buf[260] = {};
      LVITEMW it{};
      // Subitem 0 is the item's own text, so the column index serves directly as the subitem
      // index.
      it.iSubItem = int(c);
      it.pszText = buf;
      it.cchTextMax = 260;
      SendMessageW(h, LVM_GETITEMTEXTW, WPARAM(i), LPARAM(&it));
      RECT t{x + 4, y, std::min<LONG>(x + cols[c].first, cx - 2), std::min(y + 17, cy - 2)};
      DrawTextW(dc, buf, -1, &t, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
      x += cols[c].first;
    }
  }
}

void DrawTrackbar(HWND h, HDC dc, LONG cx, LONG cy) {
  LONG lo = LONG(SendMessageW(h, TBM_GETRANGEMIN, 0, 0)), hi = LONG(SendMessageW(h, TBM_GETRANGEMAX, 0, 0));
  LONG pos = LONG(SendMessageW(h, TBM_GETPOS, 0, 0));
  LONG mid = cy / 2;
  Edge(dc, RECT{8, mid - 2, cx - 8, mid + 2}, true);
  // Multiplies before dividing to keep the fraction: with cx 116, range 0 to 100 and pos 25, x is
  // 8 + 100 * 25 / 100 = 33 and the thumb spans 28 to 39. An empty range puts the thumb at the
  // left end instead of dividing by zero.
  LONG x = hi > lo ? 8 + (cx - 16) * (pos - lo) / (hi - lo) : 8;
  RECT thumb{x - 5, mid - 9, x + 6, mid + 9};
  Fill(dc, thumb, GetSysColor(COLOR_BTNFACE));
  Edge(dc, thumb, false);
}

void DrawUpDown(HDC dc, LONG cx, LONG cy) {
  // With an odd height the lower half gets the extra row: cy 15 splits into 7 and 8.
  RECT up{0, 0, cx, cy / 2}, down{0, cy / 2, cx, cy};
  for (RECT r : {up, down}) {
    Fill(dc, r, GetSysColor(COLOR_BTNFACE));
    Edge(dc, r, false);
  }
  Arrow(dc, up, false);
  Arrow(dc, down, true);
}

void DrawScrollBar(HWND h, HDC dc, LONG cx, LONG cy) {
  Fill(dc, RECT{0, 0, cx, cy}, GetSysColor(COLOR_SCROLLBAR));
  int lo = 0, hi = 0;
  SendMessageW(h, SBM_GETRANGE, WPARAM(&lo), LPARAM(&hi));
  LONG pos = LONG(SendMessageW(h, SBM_GETPOS, 0, 0));
  bool vert = (GetWindowLongPtrW(h, GWL_STYLE) & SBS_VERT) != 0;
  LONG len = vert ? cy : cx, thick = vert ? cx : cy;
  // The thumb is a square of side thick, and a square of that size stays free at either end, hence
  // 3 * thick. With len 200, thick 16, range 0 to 100 and pos 50, at is 16 + 152 * 50 / 100 = 92.
  LONG at = hi > lo ? thick + (len - 3 * thick) * (pos - lo) / (hi - lo) : thick;
  RECT thumb = vert ? RECT{0, at, cx, at + thick} : RECT{at, 0, at + thick, cy};
  Fill(dc, thumb, GetSysColor(COLOR_BTNFACE));
  Edge(dc, thumb, false);
}

}  // namespace

std::u16string ClassOf(HWND h) {
  // Zeroed, so a failed call gives an empty name, which matches no standard class.
  WCHAR buf[128] = {};
  GetClassNameW(h, buf, 128);
  return buf;
}

// The dialog and sheet frame classes are listed although nothing is drawn for them: this keeps
// DrawOne from sending them WM_PAINT and CheckPicture from reporting them as not drawn.
bool IsStandardClass(const std::u16string& cls) {
  for (const char16_t* k :
       {u"Button", u"Static", u"Edit", u"ComboBox", u"ListBox", u"SysListView32", u"msctls_trackbar32",
        u"msctls_updown32", u"ScrollBar", u"#32770", u"PlatPropertySheet"})
    if (Is(cls, k)) return true;
  return false;
}

// Expects dc to hold the background already and to have the control's font selected, as DrawOne
// prepares it. A class added to IsStandardClass needs a branch here too, or it stays undrawn.
void DrawStandardControl(HWND h, const std::u16string& cls, HDC dc, LONG cx, LONG cy) {
  if (Is(cls, u"Button"))
    DrawButton(h, dc, cx, cy);
  else if (Is(cls, u"Static"))
    DrawStatic(h, dc, cx, cy);
  else if (Is(cls, u"Edit"))
    DrawEdit(h, dc, cx, cy);
  else if (Is(cls, u"ComboBox"))
    DrawCombo(h, dc, cx, cy);
  else if (Is(cls, u"ListBox"))
    DrawListBox(h, dc, cx, cy);
  else if (Is(cls, u"SysListView32"))
    DrawListView(h, dc, cx, cy);
  else if (Is(cls, u"msctls_trackbar32"))
    DrawTrackbar(h, dc, cx, cy);
  else if (Is(cls, u"msctls_updown32"))
    DrawUpDown(dc, cx, cy);
  else if (Is(cls, u"ScrollBar"))
    DrawScrollBar(h, dc, cx, cy);
  // Dialogs and the sheet frame: their face colour, already there.
}

}  // namespace sheetshot
