// The region selection control's window procedure: regions owned in the
// state block, hit-tests on press and release, arrow keys, and the picture
// with its dotted selection.
#include "ui_pages/region_select.h"

#include "ui_core/process_state.h"
#include "ui_pages/control_classes.h"
#include "ui_pages/mem_bitmap.h"
#include "ui_pages/mem_bitmap_platform.h"

namespace {

using State = RegionControlState;

// Turns mouse presses, arrow keys and private messages into a selected region, tells the parent
// when the user changes it, and redraws through an off-screen canvas. RgnSelectWndProc locks the
// per-window state block, passes it to Dispatch and unlocks it afterwards; SetRegions alone swaps
// the block in between. The selection, tracking and hot fields count from 1 with 0 for none, while
// the array and the indexes exchanged with the parent count from 0. The block lives from
// WM_NCCREATE to WM_NCDESTROY, where the regions, the palette and the theme handle are released.
void OpenTheme(HWND hwnd, State* s) {
  if (themesAvailable && ThemeFunctions.pfnOpenThemeData)
    s->hTheme = ThemeFunctions.pfnOpenThemeData(hwnd, u"Tab");
}
// The handle is cleared after closing, so a reopening that finds no themes leaves null instead of
// a dead handle.
void CloseTheme(State* s) {
  if (s->hTheme && ThemeFunctions.pfnCloseThemeData) ThemeFunctions.pfnCloseThemeData(s->hTheme);
  s->hTheme = nullptr;
}

void DeleteRegions(State* s) {
  for (int i = 0; i < s->regionCount; ++i)
    if (s->regions[i]) DeleteObject(s->regions[i]);
  s->regionCount = 0;
}

// Indexes past the regions no longer name one.
void ClampIndexes(State* s) {
  // Zero is in range and means none: with three regions a stale 5 falls back to 0, while 3 stays.
  if (s->selection > s->regionCount || s->selection < 0) s->selection = 0;
  if (s->tracking > s->regionCount || s->tracking < 0) s->tracking = 0;
  if (s->hot > s->regionCount || s->hot < 0) s->hot = 0;
}

// UpdateWindow sends WM_PAINT at once, so every field the picture depends on must be set before
// this call.
void Repaint(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
}

// Region 3 goes out as 2. Callers set a selection of at least 1 first, as 0 would wrap to 65535.
void Notify(HWND hwnd, const State* s) {
  SendMessageW(GetParent(hwnd), WM_COMMAND, WPARAM(GetDlgCtrlID(hwnd)), LPARAM(WORD(s->selection - 1)));
}

// The region numbered n (1-based) holds the point.
bool Hit(const State* s, int n, LPARAM lParam) {
  // The SHORT casts keep the sign: with the mouse captured, a point left of the control arrives as
  // 0xFFFB and must read as -5, not 65531.
  return n >= 1 && n <= s->regionCount && s->regions[n - 1] &&
         PtInRegion(s->regions[n - 1], SHORT(LOWORD(lParam)), SHORT(HIWORD(lParam)));
}

// Takes the handed regions: the block is resized to hold them; a block
// that cannot grow leaves the control without regions and the handed ones
// deleted, as the caller no longer owns them.
LRESULT SetRegions(HWND hwnd, State*& s, WPARAM wParam, LPARAM lParam) {
  // The old regions go before the arguments are checked, so a refused call also leaves the control
  // empty.
  DeleteRegions(s);
  INT_PTR n = INT_PTR(wParam);
  auto* handed = reinterpret_cast<const HRGN*>(lParam);
  if (n < 0 || n > 0x10000 || (n > 0 && !handed)) {
    ClampIndexes(s);
    return 0;
  }
  // Resizing may move the block, so the lock is dropped first and s is fetched anew through the
  // reference. One unlock and one lock keep the balance with the unlock in RgnSelectWndProc.
  HGLOBAL h = ControlStateHandle(hwnd);
  UnlockControlState(hwnd);
  HGLOBAL grown = GlobalReAlloc(h, REGION_STATE_SIZE(n > 0 ? n : 1), GMEM_MOVEABLE | GMEM_ZEROINIT);
  // A failed GlobalReAlloc leaves the old block valid, so the handle is replaced only on success
  // and the relock works either way.
  if (grown) SetWindowLongPtrW(hwnd, 0, LONG_PTR(grown));
  s = static_cast<State*>(LockControlState(hwnd));
  if (!grown) {
    for (INT_PTR i = 0; i < n; ++i)
      if (handed[i]) DeleteObject(handed[i]);
    ClampIndexes(s);
    return 0;
  }
  for (INT_PTR i = 0; i < n; ++i) s->regions[i] = handed[i];
  s->regionCount = INT(n);
  ClampIndexes(s);
  return 1;
}

void SetBitmap(HWND hwnd, State* s, HMODULE module, LPARAM lParam) {
  if (s->hPalette) DeleteObject(s->hPalette);
  s->hPalette = nullptr;
  s->hBitmap = nullptr;
  // Everything is cleared first, so a resource that cannot be loaded leaves hBitmap null and only
  // the background is painted.
  s->resourceSize = 0;
  s->hModule = module;
  if (module) {
    s->bitmapParam = lParam;
    HGLOBAL data;
    DWORD cb;
    if (LoadPictureResource(module, LOWORD(lParam), &data, &cb)) {
      s->hBitmap = data;
      s->resourceSize = cb;
      s->hPalette = BuildPictureTable(LockResource(data), cb, nullptr);
    }
  } else {
    // A plain value is kept, never deleted: the control did not make it.
    s->hBitmap = reinterpret_cast<HANDLE>(ULONG_PTR(LOWORD(lParam)));
  }
  Repaint(hwnd);
}

void OnButtonDown(HWND hwnd, State* s, LPARAM lParam) {
  s->tracking = 0;
  // The loop runs on after a hit, so where regions overlap the highest number wins.
  for (int n = 1; n <= s->regionCount; ++n) {
    if (!Hit(s, n, lParam)) continue;
    s->tracking = s->hot = n;
    // Taking the focus repaints through WM_SETFOCUS; a direct repaint is needed only when the
    // focus is already here.
    if (GetFocus() != hwnd)
      SetFocus(hwnd);
    else
      Repaint(hwnd);
    SetCapture(hwnd);
  }
}

void OnMouseMove(HWND hwnd, State* s, LPARAM lParam) {
  if (!s->tracking) return;
  // The frame shows only while the pointer is over the pressed region, and returns when the
  // pointer comes back.
  INT hot = Hit(s, s->tracking, lParam) ? s->tracking : 0;
  if (hot == s->hot) return;
  s->hot = hot;
  Repaint(hwnd);
}

void OnButtonUp(HWND hwnd, State* s, LPARAM lParam) {
  // hot is either the pressed region or 0, so a selection needs press and release in the same
  // region.
  if (s->hot && Hit(s, s->hot, lParam)) {
    s->selection = s->hot;
    Notify(hwnd, s);
    s->hot = 0;
    Repaint(hwnd);
  }
  s->tracking = s->hot = 0;
  ReleaseCapture();
}

void OnKeyUp(HWND hwnd, State* s, WPARAM key) {
  // Without regions there is nothing to name.
  if (s->regionCount <= 0) return;
  if (key == VK_LEFT || key == VK_UP) {
    // The selection wraps: of four regions, left from 1 gives 4 and right from 4 gives 1. From 0,
    // left gives 4 and right gives 1.
    s->selection = s->selection <= 1 ? s->regionCount : s->selection - 1;
  } else if (key == VK_RIGHT || key == VK_DOWN) {
    s->selection = s->selection >= s->regionCount ? 1 : s->selection + 1;
  } else {
    return;
  }
  Notify(hwnd, s);
  Repaint(hwnd);
}

// ---- Painting ---------------------------------------------------------------

HBRUSH CheckerBrush() {
  DWORD px[64];
  // Column plus row decides the colour: pixels 0 and 9 are white, 1 and 8 black.
  for (int i = 0; i < 64; ++i) px[i] = ((i % 8 + i / 8) & 1) ? 0x000000 : 0xFFFFFF;
  HBITMAP bm = CreateBitmap(8, 8, 1, 32, px);
  HBRUSH b = CreatePatternBrush(bm);
  DeleteObject(bm);
  return b;
}

void DrawBackground(HWND hwnd, HDC dc, const State* s, int cx, int cy) {
  if (themesAvailable && s->hTheme) {
    // The tab body over the page's dialog, so the picture sits on the
    // page's own face.
    HWND page = GetParent(hwnd);
    RECT pr{};
    GetClientRect(page, &pr);
    RECT self = RectInParent(hwnd);
    // The page's rectangle is shifted into the control's coordinates: for a 400 by 300 page and a
    // control at (20, 30), the body runs from (-20, -30) to (380, 570).
    RECT body{pr.left - self.left, pr.top - self.top, pr.right - self.left, pr.bottom * 2 - self.top};
    ThemeFunctions.pfnDrawThemeBackground(s->hTheme, dc, TABP_BODY, 0, &body, nullptr);
    return;
  }
  COLORREF c = s->backgroundColor ? s->backgroundColor : GetSysColor(COLOR_BTNFACE);
  HBRUSH b = CreateSolidBrush(c);
  HPEN p = CreatePen(PS_SOLID, 1, c);
  HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, p);
  Rectangle(dc, 0, 0, cx, cy);
  SelectObject(dc, ob);
  SelectObject(dc, op);
  DeleteObject(b);
  DeleteObject(p);
}

bool LoadPicture(const State* s, PictureSource* pic) {
  if (!s->hBitmap) return false;
  if (s->hModule) return BuildPicture(LockResource(s->hBitmap), s->resourceSize, s->hPalette, pic);
  return BuildPictureFromObject(static_cast<HBITMAP>(s->hBitmap), pic);
}

// The selected region dotted: its checkerboard ANDed onto the picture.
void DotRegion(HDC dc, HRGN rgn, int cx, int cy) {
  HDC mask = CreateCompatibleDC(dc);
  HBITMAP bm = CreateCompatibleBitmap(dc, cx, cy);
  HGDIOBJ old = SelectObject(mask, bm);
  RECT all{0, 0, cx, cy};
  // White leaves the destination unchanged under SRCAND, so only the black checker pixels inside
  // the region darken the picture.
  FillRect(mask, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HBRUSH checker = CheckerBrush();
  FillRgn(mask, rgn, checker);
  DeleteObject(checker);
  BitBlt(dc, 0, 0, cx, cy, mask, 0, 0, SRCAND);
  SelectObject(mask, old);
  DeleteObject(bm);
  DeleteDC(mask);
}

void Paint(HWND hwnd, HDC target, const State* s) {
  RECT client{};
  GetClientRect(hwnd, &client);
  int cx = client.right, cy = client.bottom;
  if (cx <= 0 || cy <= 0) return;
  HDC dc = CreateCompatibleDC(target);
  HBITMAP canvas = CreateCompatibleBitmap(target, cx, cy);
  HGDIOBJ oldCanvas = SelectObject(dc, canvas);
  BitBlt(dc, 0, 0, cx, cy, target, 0, 0, SRCCOPY);
  DrawBackground(hwnd, dc, s, cx, cy);
  PictureSource pic;
  if (LoadPicture(s, &pic)) {
    if (s->style & RSS_OWNSIZE) {
      // Unscaled and cropped: a 120 by 80 picture in a 100 by 100 control draws 100 by 80, with
      // the background below it.
      int w = pic.cx < cx ? pic.cx : cx, h = pic.cy < cy ? pic.cy : cy;
      DrawPicture(dc, pic, 0, 0, w, h, 0, 0, w, h, false, false);
    } else {
      DrawPicture(dc, pic, 0, 0, cx, cy, 0, 0, pic.cx, pic.cy, false, false);
    }
  }
  if (s->regionCount > 0) {
    if (s->focused && !(s->style & RSS_NOFOCUSRECT)) {
      RECT f{2, 2, cx - 2, cy - 2};
      DrawFocusRect(dc, &f);
    }
    if (s->selection >= 1 && s->selection <= s->regionCount && s->regions[s->selection - 1])
      DotRegion(dc, s->regions[s->selection - 1], cx, cy);
    if (s->hot >= 1 && s->hot <= s->regionCount && s->regions[s->hot - 1])
      FrameRgn(dc, s->regions[s->hot - 1], static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 2, 2);
  }
  HPALETTE oldPal = nullptr;
  if (s->hPalette) {
    oldPal = SelectPalette(target, s->hPalette, FALSE);
    RealizePalette(target);
  }
  BitBlt(target, 0, 0, cx, cy, dc, 0, 0, SRCCOPY);
  if (s->hPalette) SelectPalette(target, oldPal, FALSE);
  // A bitmap cannot be deleted while selected into a DC, so the old one goes back first.
  SelectObject(dc, oldCanvas);
  DeleteObject(canvas);
  DeleteDC(dc);
}

LRESULT Dispatch(HWND hwnd, State*& s, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      s->style = INT(GetWindowLongW(hwnd, GWL_STYLE));
      OpenTheme(hwnd, s);
      return 0;
    case RSM_SETREGIONS:
      return SetRegions(hwnd, s, wParam, lParam);
    case RSM_SETBITMAP:
      SetBitmap(hwnd, s, reinterpret_cast<HMODULE>(wParam), lParam);
      return 1;
    case RSM_SETVALUE:
      s->backgroundColor = COLORREF(lParam);
      Repaint(hwnd);
      return 1;
    case RSM_SETSELECTION: {
      INT_PTR index = INT_PTR(wParam);
      // The zero-based index is stored plus one: of three regions, 2 gives 3, while 5 or -1 gives
      // 1. Without regions the next line turns the 1 into 0.
      s->selection = index >= 0 && index + 1 <= s->regionCount ? INT(index + 1) : 1;
      if (s->selection > s->regionCount) s->selection = s->regionCount > 0 ? 1 : 0;
      Repaint(hwnd);
      return 1;
    }
    case RSM_SETSTYLE:
      if (wParam != 1) return -1;
      if (lParam & 3) {
        LONG style = (GetWindowLongW(hwnd, GWL_STYLE) & ~3) | LONG(lParam & 3);
        SetWindowLongW(hwnd, GWL_STYLE, style);
        s->style = (s->style & ~3) | INT(lParam & 3);
      }
      Repaint(hwnd);
      return 1;
    case WM_GETDLGCODE:
      // Without this the dialog manager would use the arrows to move the focus, and OnKeyUp would
      // not see them.
      return DLGC_WANTARROWS;
    case WM_QUERYNEWPALETTE:
      return RealizeControlPalette(hwnd, s->hPalette);
    case WM_THEMECHANGED:
      CloseTheme(s);
      OpenTheme(hwnd, s);
      return 0;
    case WM_SETFOCUS:
      s->focused = 1;
      Repaint(hwnd);
      return 0;
    case WM_KILLFOCUS:
      // Losing the focus also cancels a press in progress, so the later release selects nothing.
      s->focused = s->tracking = s->hot = 0;
      if (!(s->style & RSS_NOFOCUSRECT)) Repaint(hwnd);
      return 0;
    case WM_KEYUP:
      OnKeyUp(hwnd, s, wParam);
      return 0;
    case WM_LBUTTONDOWN:
      OnButtonDown(hwnd, s, lParam);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(hwnd, s, lParam);
      return 0;
    case WM_LBUTTONUP:
      OnButtonUp(hwnd, s, lParam);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) Paint(hwnd, dc, s);
      EndPaint(hwnd, &ps);
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK RgnSelectWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    // Returning FALSE here makes the window's creation fail.
    if (!CreateControlState(hwnd, REGION_STATE_SIZE(1))) return FALSE;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  if (msg == WM_NCDESTROY) {
    if (auto* s = static_cast<State*>(LockControlState(hwnd))) {
      DeleteRegions(s);
      if (s->hPalette) DeleteObject(s->hPalette);
      CloseTheme(s);
      UnlockControlState(hwnd);
    }
    DestroyControlState(hwnd);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  auto* s = static_cast<State*>(LockControlState(hwnd));
  if (!s) return msg == WM_PAINT || msg >= WM_USER ? 0 : DefWindowProcW(hwnd, msg, wParam, lParam);
  LRESULT r = Dispatch(hwnd, s, msg, wParam, lParam);
  UnlockControlState(hwnd);
  return r;
}
