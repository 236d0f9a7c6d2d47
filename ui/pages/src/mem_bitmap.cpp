// The bitmap control's window procedure: layout, input and painting.
#include "ui_pages/mem_bitmap.h"

#include "ui_core/process_state.h"
#include "ui_pages/control_classes.h"
#include "ui_pages/mem_bitmap_platform.h"

namespace {

using State = BitmapControlState;

bool Themed(const State* s) {
  return themesAvailable && s->hTheme;
}

void OpenTheme(HWND hwnd, State* s) {
  if (themesAvailable && ThemeFunctions.pfnOpenThemeData)
    s->hTheme = ThemeFunctions.pfnOpenThemeData(hwnd, u"Button");
}
// Clearing the handle makes a second call harmless and turns Themed false until OpenTheme succeeds
// again.
void CloseTheme(State* s) {
  if (s->hTheme && ThemeFunctions.pfnCloseThemeData) ThemeFunctions.pfnCloseThemeData(s->hTheme);
  s->hTheme = nullptr;
}

// The picture's own size: the resource header, the object, or 2 x 2.
SIZE PictureSize(const State* s) {
  ResourceDib dib;
  // hModule decides what hBitmap holds: with a module it is loaded resource data, without one a
  // GDI bitmap. Each reader of hBitmap has to make the same choice.
  if (s->hModule && s->hBitmap && ReadResourceDib(LockResource(s->hBitmap), s->resourceSize, &dib))
    return SIZE{dib.width, dib.height};
  BITMAP bm{};
  if (!s->hModule && s->hBitmap && GetObjectW(s->hBitmap, sizeof bm, &bm) == sizeof bm)
    return SIZE{bm.bmWidth, bm.bmHeight};
  return SIZE{2, 2};
}

// Measures with the parent's font, the one DrawCaption uses, so the stored rectangle fits the
// drawn text. The buffer must hold MBM_CAPTION_CCH characters. An empty caption has no width but
// still one line of height.
SIZE CaptionSize(HWND hwnd, WCHAR* text) {
  SIZE sz{0, 0};
  int n = GetWindowTextW(hwnd, text, MBM_CAPTION_CCH);
  HDC dc = GetDC(hwnd);
  if (!dc) return sz;
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(GetParent(hwnd), WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  if (n > 0) {
    GetTextExtentPoint32W(dc, text, n, &sz);
  } else {
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    sz.cy = tm.tmHeight;
  }
  if (old) SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return sz;
}

// Places one axis: whole (0), start (1), centre (2), end (3).
void PlaceAxis(int mode, LONG lo, LONG hi, LONG size, INT* at, INT* extent) {
  switch (mode) {
    case 0:
      *at = lo, *extent = hi - lo;
      break;
    case 1:
      *at = lo, *extent = size;
      break;
    // With lo 2, hi 22 and size 10 the picture starts at 7. A size of 30 gives 2 + (-10) / 2 = -3,
    // so an oversized picture overhangs both sides and Layout cuts it.
    case 2:
      *at = lo + (hi - lo - size) / 2, *extent = size;
      break;
    default:
      *at = hi - size, *extent = size;
      break;
  }
}

RECT Inflated(const RECT& r, int d) {
  return RECT{r.left - d, r.top - d, r.right + d, r.bottom + d};
}
// Rectangles that do not meet give an empty result with zero width or height, so later
// subtractions never yield a negative extent.
RECT Intersected(const RECT& a, const RECT& b) {
  RECT r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
         a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// Runs after both axes are placed, because it reads the picture's position and may move it.
// Without a caption row style only the clip is cleared.
void PlaceCaption(HWND hwnd, State* s, const RECT& area) {
  s->captionClip = RECT{0, 0, 0, 0};
  if (!(s->style & MBS_CAPTION_ROW_MASK)) return;
  WCHAR text[MBM_CAPTION_CCH];
  SIZE t = CaptionSize(hwnd, text);
  int v = s->style & MBS_VMASK, h = s->style & MBS_HMASK;
  switch (s->style & MBS_CAPTION_ROW_MASK) {
    case MBS_CAPTION_ABOVE:
      s->captionY = area.top;
      // The picture gives way only when it is aligned to the same edge as the caption. A caption
      // 13 high moves it down by 14, which leaves one pixel between them.
      if (v == MBS_TOP) s->pictureY += t.cy + 1;
      break;
    case MBS_CAPTION_BELOW:
      s->captionY = area.bottom - t.cy;
      if (v == MBS_BOTTOM) s->pictureY -= t.cy + 1;
      break;
    default:
      s->captionY = s->pictureY + (s->pictureHeight - t.cy) / 2;
      break;
  }
  switch (s->style & MBS_CAPTION_COLUMN_MASK) {
    case MBS_CAPTION_LEFT:
      s->captionX = area.left;
      if (h == MBS_LEFT) s->pictureX += t.cx + 1;
      break;
    case MBS_CAPTION_RIGHT:
      s->captionX = area.right - t.cx;
      if (h == MBS_RIGHT) s->pictureX -= t.cx + 1;
      break;
    case MBS_CAPTION_CENTER:
    default:
      s->captionX = s->pictureX + (s->pictureWidth - t.cx) / 2;
      break;
  }
  // The clip is kept apart from the position, so a caption too large for the area is cut off by
  // DrawCaption and not moved.
  s->captionClip = Intersected(RECT{s->captionX, s->captionY, s->captionX + t.cx, s->captionY + t.cy}, area);
}

// Computes the rectangles that input and painting share. It must run again when the bitmap or the
// inset changes, since Paint and the mouse handlers only read the stored results.
void Layout(HWND hwnd, State* s) {
  int inset = 0;
  if (s->style & MBS_BUTTONFRAME) inset = Themed(s) ? 5 : 2;
  // A themed button with an outer frame keeps 5 + 1 = 6 pixels free on each side, a classic one 2
  // + 1 = 3.
  int m = inset + ((s->style & MBS_OUTERFRAME) ? 1 : 0);
  RECT client{};
  GetClientRect(hwnd, &client);
  RECT area{client.left + m, client.top + m, client.right - m, client.bottom - m};
  SIZE pic = PictureSize(s);
  // The shift brings the horizontal bits down to the same 0..3 codes that PlaceAxis takes for the
  // vertical ones.
  int v = s->style & MBS_VMASK, h = (s->style & MBS_HMASK) >> 2;
  PlaceAxis(v, area.top, area.bottom, pic.cy, &s->pictureY, &s->pictureHeight);
  PlaceAxis(h, area.left, area.right, pic.cx, &s->pictureX, &s->pictureWidth);
  PlaceCaption(hwnd, s, area);
  // A placed axis cuts the bitmap at the area's edge; a whole axis
  // stretches all of it.
  RECT box{s->pictureX, s->pictureY, s->pictureX + s->pictureWidth, s->pictureY + s->pictureHeight};
  s->hitRect = Intersected(box, area);
  // Whatever the area cuts off on the left is skipped in the source as well. A picture 30 wide at
  // -3 in an area from 2 to 22 gets sourceX 5 and visibleWidth 20, so it is clipped and not
  // squeezed.
  s->sourceX = h ? s->hitRect.left - s->pictureX : 0;
  s->visibleWidth = h ? s->hitRect.right - s->hitRect.left : pic.cx;
  s->sourceY = v ? s->hitRect.top - s->pictureY : 0;
  s->visibleHeight = v ? s->hitRect.bottom - s->hitRect.top : pic.cy;
  s->buttonRect = (s->style & MBS_BUTTONFRAME) ? Inflated(s->hitRect, inset) : RECT{0, 0, 0, 0};
  s->outerRect = (s->style & MBS_OUTERFRAME) ? Inflated(s->hitRect, m) : RECT{0, 0, 0, 0};
  // With a button frame the focus rectangle lies one pixel outside the picture when themed (5 - 4)
  // and two pixels inside it when classic (2 - 4). Without a frame it lies one pixel inside.
  s->focusRect = (s->style & MBS_BUTTONFRAME) ? Inflated(s->buttonRect, -4) : Inflated(s->hitRect, -1);
}

// Paints at once through UpdateWindow. A framed button covers its own background, so it is
// invalidated without erasing. An unframed one lets the parent paint its place first, because
// Paint starts from the pixels already on the target.
void Repaint(HWND hwnd, const State* s) {
  if (s->style & MBS_BUTTONFRAME) {
    RECT r;
    if (Themed(s)) {
      r = Inflated(s->buttonRect, -1);
      InvalidateRect(hwnd, &r, FALSE);
    } else {
      InvalidateRect(hwnd, nullptr, FALSE);
    }
    UpdateWindow(hwnd);
    return;
  }
  HWND parent = GetParent(hwnd);
  if (!parent) {
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
    return;
  }
  RECT r = RectInParent(hwnd);
  InvalidateRect(parent, &r, TRUE);
  UpdateWindow(parent);
  // The parent's repaint leaves the control's own face to the control.
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
}

void ReleaseBitmap(State* s) {
  // A resource needs no freeing; a plain value given without a module was
  // never ours, so it is not deleted.
  s->hBitmap = nullptr;
  s->resourceSize = 0;
  // The palette, unlike the bitmap, was created by BuildPictureTable for this control and is freed
  // here. Paint has to deselect it from both DCs for this to work.
  if (s->hPalette) DeleteObject(s->hPalette);
  s->hPalette = nullptr;
}

// Replaces the picture and then lays out and repaints. hModule is set before Layout because
// PictureSize uses it to interpret hBitmap. If the resource cannot be loaded, hBitmap stays null,
// the size falls back to 2 x 2 and Paint draws no picture.
void SetBitmap(HWND hwnd, State* s, HMODULE module, LPARAM lParam) {
  ReleaseBitmap(s);
  s->hModule = module;
  if (module) {
    s->bitmapParam = lParam;
    HGLOBAL data;
    DWORD cb;
    if (LoadPictureResource(module, LOWORD(lParam), &data, &cb)) {
      s->hBitmap = data;
      s->resourceSize = cb;
      // The colour adjustment is worked into this palette, from which BuildPicture later takes the
      // colours. Resources without a colour table give no palette.
      s->hPalette =
          BuildPictureTable(LockResource(data), cb, (s->style & MBS_COLORADJUST) ? &s->colorAdjust : nullptr);
    }
  } else {
    s->hBitmap = reinterpret_cast<HANDLE>(ULONG_PTR(LOWORD(lParam)));
  }
  Layout(hwnd, s);
  Repaint(hwnd, s);
}

void NotifyClick(HWND hwnd) {
  // SendMessageW returns only after the parent has handled the click, so the caller's repaint
  // shows any value the parent set meanwhile.
  SendMessageW(GetParent(hwnd), WM_COMMAND, WPARAM(GetDlgCtrlID(hwnd)), MBN_CLICKED);
}

bool Inside(const RECT& r, LPARAM lParam) {
  // The casts through SHORT keep the sign. During capture the mouse may be left of the window, and
  // 0xFFFB must read as -5, not 65531.
  int x = SHORT(LOWORD(lParam)), y = SHORT(HIWORD(lParam));
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

bool Interactive(const State* s) {
  return (s->style & MBS_PUSHBUTTON) && !s->disabled;
}

void OnButtonDown(HWND hwnd, State* s, LPARAM lParam) {
  if (!Interactive(s) || !Inside(s->hitRect, lParam)) return;
  // The flags are set before SetFocus, which sends WM_SETFOCUS straight away. That handler paints,
  // so the button already appears pressed and no second repaint is needed.
  s->focused = s->pressed = s->tracking = 1;
  if (GetFocus() != hwnd)
    SetFocus(hwnd);
  else
    Repaint(hwnd, s);
  // Capture brings the button-up message here even when the mouse is released outside the window.
  // OnButtonUp gives it back.
  SetCapture(hwnd);
}

void OnMouseMove(HWND hwnd, State* s, LPARAM lParam) {
  if (!Interactive(s)) return;
  bool changed = false;
  // While the button is held, leaving the picture raises it and coming back presses it again. The
  // repaint is limited to real changes, as mouse moves arrive in quick succession.
  if (s->tracking && s->focused) {
    INT inside = Inside(s->hitRect, lParam) ? 1 : 0;
    changed = inside != s->pressed;
    s->pressed = inside;
  }
  // A leave request is good for one WM_MOUSELEAVE. hover records that one is pending, and the
  // leave message clears it so that the next move asks again.
  if (!s->hover && pfnTrackMouseEvent) {
    TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, hwnd, 0};
    pfnTrackMouseEvent(&t);
    s->hover = 1;
    changed = true;
  }
  if (changed) Repaint(hwnd, s);
}

void OnButtonUp(HWND hwnd, State* s, LPARAM lParam) {
  // A focused control that was disabled during the press still gets through, so the capture is
  // released and the flags are reset, but the click test below fails for it.
  if (Interactive(s) || s->focused) {
    ReleaseCapture();
    // The click is decided before the flags are cleared, since it depends on tracking. pressed is
    // then reset before the parent is told, so a repaint during the notification no longer shows a
    // held button.
    bool click = Inside(s->hitRect, lParam) && s->focused && s->tracking && Interactive(s);
    s->pressed = 0;
    s->tracking = 0;
    if (click) NotifyClick(hwnd);
    Repaint(hwnd, s);
  }
  s->tracking = 0;
}

// ---- Painting ---------------------------------------------------------------

void Line(HDC dc, COLORREF color, const POINT* pts, int n) {
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, pts[0].x, pts[0].y, nullptr);
  for (int i = 1; i < n; ++i) LineTo(dc, pts[i].x, pts[i].y);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// An 8 x 8 brush whose alternate pixels take the second colour.
HBRUSH CheckerBrush(COLORREF clear, COLORREF set) {
  DWORD px[64];
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Equal colours give a plain brush, which is how DrawClassicFrame fills a button whose value
      // is 0.
      COLORREF c = ((x + y) & 1) ? set : clear;
      // COLORREF has red in the low byte while a 32-bit pixel has blue there, so RGB(1, 2, 3),
      // stored as 0x030201, becomes 0x010203.
      px[y * 8 + x] = DWORD(GetBValue(c)) | DWORD(GetGValue(c)) << 8 | DWORD(GetRValue(c)) << 16;
    }
  HBITMAP bm = CreateBitmap(8, 8, 1, 32, px);
  HBRUSH b = CreatePatternBrush(bm);
  DeleteObject(bm);
  return b;
}

void DrawClassicFrame(HDC dc, const State* s) {
  const RECT& r = s->buttonRect;
  LONG L = r.left, T = r.top, R = r.right, B = r.bottom;
  COLORREF face = GetSysColor(COLOR_BTNFACE), hi = GetSysColor(COLOR_BTNHIGHLIGHT);
  COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), frame = GetSysColor(COLOR_WINDOWFRAME);
  HBRUSH fill = CheckerBrush(face, s->value ? hi : face);
  FillRect(dc, &r, fill);
  DeleteObject(fill);
  const POINT outerTL[] = {{R - 1, T}, {L, T}, {L, B - 1}};
  // The right edge ends at T - 1 so that the pixel at T is still drawn. It takes the top right
  // corner over from outerTL, which is why the order of the lines matters.
  const POINT outerBR[] = {{L, B - 1}, {R - 1, B - 1}, {R - 1, T - 1}};
  const POINT innerTL[] = {{R - 2, T + 1}, {L + 1, T + 1}, {L + 1, B - 2}};
  const POINT innerBR[] = {{L + 1, B - 2}, {R - 2, B - 2}, {R - 2, T}};
  bool sunken = s->value || s->pressed;
  if (!(s->style & MBS_OUTERFRAME)) {
    Line(dc, sunken ? shadow : face, outerTL, 3);
    Line(dc, sunken ? hi : frame, outerBR, 3);
    Line(dc, sunken ? frame : hi, innerTL, 3);
    Line(dc, sunken ? face : shadow, innerBR, 3);
  } else if (sunken) {
    Line(dc, shadow, outerTL, 3);
  } else {
    Line(dc, hi, outerTL, 3);
    Line(dc, shadow, outerBR, 3);
    Line(dc, shadow, innerBR, 3);
  }
}

// The order of the tests sets the priority. A held button wins, the mouse over an enabled button
// hides its checked look, and a disabled button with a value still looks pressed.
int ThemeState(const State* s) {
  if (s->pressed) return PBS_PRESSED;
  if (s->hover && !s->disabled) return PBS_HOT;
  if (s->value) return PBS_PRESSED;
  if (s->disabled) return PBS_DISABLED;
  return PBS_NORMAL;
}

// Fails when no bitmap is set, and Paint then draws the frame and caption alone. A resource is
// decoded anew for each paint.
bool LoadPicture(const State* s, PictureSource* pic) {
  if (!s->hBitmap) return false;
  if (s->hModule) return BuildPicture(LockResource(s->hBitmap), s->resourceSize, s->hPalette, pic);
  return BuildPictureFromObject(static_cast<HBITMAP>(s->hBitmap), pic);
}

void DrawCaption(HWND hwnd, HDC dc, const State* s) {
  WCHAR text[MBM_CAPTION_CCH];
  int n = GetWindowTextW(hwnd, text, MBM_CAPTION_CCH);
  if (n <= 0) return;
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(GetParent(hwnd), WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  ExtTextOutW(dc, s->captionX, s->captionY, ETO_CLIPPED, &s->captionClip, text, UINT(n), nullptr);
  if (old) SelectObject(dc, old);
}

// Draws everything on a memory bitmap and copies it to the target in one step, which avoids
// flicker. From back to front it draws the frame, picture, focus rectangle, caption and selected
// look, using the rectangles Layout stored.
void Paint(HWND hwnd, HDC target, const State* s) {
  RECT client{};
  GetClientRect(hwnd, &client);
  int cx = client.right, cy = client.bottom;
  if (cx <= 0 || cy <= 0) return;
  HDC dc = CreateCompatibleDC(target);
  HBITMAP canvas = CreateCompatibleBitmap(target, cx, cy);
  HGDIOBJ oldCanvas = SelectObject(dc, canvas);
  // The canvas starts as a copy of the target, so transparent pixels and the space around the
  // picture keep what was there. Without it they would show an uninitialised bitmap.
  BitBlt(dc, 0, 0, cx, cy, target, 0, 0, SRCCOPY);
  HPALETTE oldPal = nullptr;
  if (s->hPalette) {
    oldPal = SelectPalette(dc, s->hPalette, FALSE);
    RealizePalette(dc);
  }

  if (Themed(s)) {
    ThemeFunctions.pfnDrawThemeBackground(s->hTheme, dc, BP_PUSHBUTTON, ThemeState(s), &s->buttonRect,
                                          nullptr);
  } else {
    if (s->style & MBS_BUTTONFRAME) DrawClassicFrame(dc, s);
    if (s->style & MBS_OUTERFRAME) FrameWithBrush(dc, s->outerRect, GetSysColorBrush(COLOR_WINDOWFRAME));
  }

  PictureSource pic;
  bool have = LoadPicture(s, &pic);
  RECT at = s->hitRect;
  if ((s->style & MBS_PUSHBUTTON) && (s->pressed || s->value)) {
    at.left += 1, at.top += 1;
  }
  int w = at.right - at.left, h = at.bottom - at.top;
  // Moving the left edge already took one pixel from the width, and this takes another. A picture
  // at 10..26 is drawn from 11 with width 14, so it ends before column 25.
  if ((s->style & MBS_PUSHBUTTON) && (s->pressed || s->value)) w -= 1, h -= 1;
  if (have)
    DrawPicture(dc, pic, at.left, at.top, w, h, s->sourceX, s->sourceY, s->visibleWidth, s->visibleHeight,
                (s->style & MBS_OPAQUE) != 0, s->disabled != 0);

  if ((s->style & MBS_FOCUSRECT) && s->focused && !s->disabled) DrawFocusRect(dc, &s->focusRect);
  if (s->style & MBS_CAPTION_ROW_MASK) DrawCaption(hwnd, dc, s);
  if ((s->style & MBS_SELECTEDLOOK) && s->value && have)
    BlendPicture(dc, pic, at.left, at.top, w, h, s->sourceX, s->sourceY, s->visibleWidth, s->visibleHeight,
                 0x00990066);

  HPALETTE oldTargetPal = nullptr;
  if (s->hPalette) {
    oldTargetPal = SelectPalette(target, s->hPalette, FALSE);
    RealizePalette(target);
  }
  BitBlt(target, 0, 0, cx, cy, dc, 0, 0, SRCCOPY);
  // The palettes and the canvas are deselected first, because GDI does not properly delete an
  // object that is still selected in a DC.
  if (s->hPalette) {
    SelectPalette(target, oldTargetPal, FALSE);
    SelectPalette(dc, oldPal, FALSE);
  }
  SelectObject(dc, oldCanvas);
  DeleteObject(canvas);
  DeleteDC(dc);
}

// Handles one message with the state already locked by MemBmpWndProc. Cases that return end here,
// and messages without a case reach DefWindowProcW.
LRESULT Dispatch(HWND hwnd, State* s, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      // The low 16 bits of a window style belong to the control's class, and the MBS bits are
      // there. The copy is renewed for a new bitmap and for each paint, so a style changed later
      // is noticed.
      s->style = DWORD(GetWindowLongW(hwnd, GWL_STYLE)) & 0xFFFF;
      OpenTheme(hwnd, s);
      Layout(hwnd, s);
      return 0;
    case MBM_SETBITMAP:
      s->style = DWORD(GetWindowLongW(hwnd, GWL_STYLE)) & 0xFFFF;
      SetBitmap(hwnd, s, reinterpret_cast<HMODULE>(wParam), lParam);
      return 0;
    case MBM_GETBITMAPID:
      return LRESULT(LOWORD(ULONG_PTR(s->hModule ? s->bitmapParam : ULONG_PTR(s->hBitmap))));
    case MBM_SETVALUE:
      s->value = INT(wParam);
      // A zero lParam stores the value without a repaint, which lets a caller change several
      // things before anything is drawn.
      if (lParam) Repaint(hwnd, s);
      return 0;
    case MBM_GETVALUE:
      return s->value;
    case MBM_ISPICTURE:
      // DefWindowProcW answers 0 to messages it does not know, so the 1 lets a sender recognise
      // this control.
      return 1;
    case MBM_SETVALUE2:
      // Despite the message's name this is the disabled flag: nonzero stops clicks and draws the
      // picture greyed.
      s->disabled = INT(wParam);
      if (lParam) Repaint(hwnd, s);
      return 0;
    case MBM_SETCOLORADJUST:
      if (lParam) s->colorAdjust = *reinterpret_cast<const ColorAdjustRecord*>(lParam);
      Repaint(hwnd, s);
      return 0;
    case WM_SETFOCUS: {
      s->focused = 1;
      HWND parent = GetParent(hwnd);
      if (parent) {
        RECT r = RectInParent(hwnd);
        InvalidateRect(parent, &r, FALSE);
        UpdateWindow(parent);
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      UpdateWindow(hwnd);
      return 0;
    }
    case WM_KILLFOCUS:
      s->focused = 0;
      // Losing the focus cancels a press. A later button-up finds focused and tracking at 0 and
      // sends no click.
      s->pressed = s->tracking = 0;
      if (s->style & MBS_FOCUSRECT) Repaint(hwnd, s);
      return 0;
    case WM_KEYUP:
      // Acting on key-up gives one click per press, since a held key repeats only its key-down
      // message.
      if (wParam == VK_SPACE && Interactive(s)) {
        NotifyClick(hwnd);
        Repaint(hwnd, s);
      }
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
    case WM_MOUSELEAVE:
      s->hover = 0;
      Repaint(hwnd, s);
      return 0;
    case WM_QUERYNEWPALETTE:
      return RealizeControlPalette(hwnd, s->hPalette);
    case WM_THEMECHANGED:
      if (themesAvailable) {
        // The old handle belongs to the previous theme and has to be closed before its field is
        // overwritten.
        CloseTheme(s);
        OpenTheme(hwnd, s);
        if (!s->hTheme || !s->hBitmap) Layout(hwnd, s);
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      s->style = DWORD(GetWindowLongW(hwnd, GWL_STYLE)) & 0xFFFF;
      if (dc) Paint(hwnd, dc, s);
      // EndPaint must follow BeginPaint even without a DC, as the pair marks the window's update
      // region as painted.
      EndPaint(hwnd, &ps);
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

RECT RectInParent(HWND hwnd) {
  RECT self{}, parent{};
  GetWindowRect(hwnd, &self);
  GetWindowRect(GetParent(hwnd), &parent);
  return RECT{self.left - parent.left, self.top - parent.top, self.right - parent.left,
              self.bottom - parent.top};
}

void FrameWithBrush(HDC hdc, const RECT& rc, HBRUSH brush) {
  // An empty rectangle draws nothing. Without this test the strips below would still paint lines
  // for it. The brush stays the caller's.
  if (rc.right <= rc.left || rc.bottom <= rc.top) return;
  RECT edges[4] = {{rc.left, rc.top, rc.right, rc.top + 1},
                   {rc.left, rc.bottom - 1, rc.right, rc.bottom},
                   {rc.left, rc.top, rc.left + 1, rc.bottom},
                   {rc.right - 1, rc.top, rc.right, rc.bottom}};
  for (const RECT& e : edges) FillRect(hdc, &e, brush);
}

// Ties the state to the window's life: WM_NCCREATE creates it, WM_NCDESTROY frees it, and other
// messages lock it around Dispatch. Dispatch can cause nested messages, for instance through
// SetFocus, so the lock is taken again while it is held.
LRESULT CALLBACK MemBmpWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    if (!CreateControlState(hwnd, sizeof(BitmapControlState))) return FALSE;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  if (msg == WM_NCDESTROY) {
    if (auto* s = static_cast<State*>(LockControlState(hwnd))) {
      // The palette and theme handles are stored in the state, so they are released before
      // DestroyControlState removes it.
      ReleaseBitmap(s);
      CloseTheme(s);
      UnlockControlState(hwnd);
    }
    DestroyControlState(hwnd);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  if (msg == WM_DESTROY) return DefWindowProcW(hwnd, msg, wParam, lParam);
  auto* s = static_cast<State*>(LockControlState(hwnd));
  // Windows sends some messages before WM_NCCREATE, when no state exists yet. They get default
  // handling, while painting and the control's own messages return 0.
  if (!s) return msg == WM_PAINT || msg >= WM_USER ? 0 : DefWindowProcW(hwnd, msg, wParam, lParam);
  LRESULT r = Dispatch(hwnd, s, msg, wParam, lParam);
  UnlockControlState(hwnd);
  return r;
}
