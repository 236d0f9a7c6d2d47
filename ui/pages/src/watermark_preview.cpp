// The watermark preview's window procedure: the state block, the values the
// watermark dialogs send, the palette and the paint.
#include "ui_pages/watermark_preview.h"

#include "ui_pages/control_classes.h"

namespace {

// Lo and Hi read the halves as signed, so a packed offset of 0xFFFB comes back as -5.
SHORT Lo(LPARAM l) {
  return SHORT(LOWORD(l));
}
SHORT Hi(LPARAM l) {
  return SHORT(HIWORD(l));
}

COLORREF ColorOfIndex(int index) {
  if (index == 0) return RGB(255, 255, 255);
  if (index == 50) return RGB(128, 128, 128);
  return RGB(0, 0, 0);
}

// A null pointer or a lone exclamation mark clears the text. Longer text is cut to leave room for
// the terminator.
void SetText(WatermarkPreviewState* s, LPCWSTR text) {
  s->text[0] = 0;
  if (!text || (text[0] == u'!' && text[1] == 0)) return;
  int n = 0;
  while (n < WATERMARK_TEXT_CCH - 1 && text[n]) s->text[n] = text[n], ++n;
  s->text[n] = 0;
}

void SetColor(WatermarkPreviewState* s, COLORREF color) {
  // The palette's middle entry holds the old colour, so it is dropped here and the next paint
  // builds another if the display needs one.
  if (s->hPalette && color != s->textColor) {
    DeleteObject(s->hPalette);
    s->hPalette = nullptr;
  }
  s->textColor = color;
}

LRESULT RealizeOwnPalette(HWND hwnd, WatermarkPreviewState* s) {
  if (s->hPalette) {
    HDC hdc = GetDC(hwnd);
    HPALETTE old = SelectPalette(hdc, s->hPalette, FALSE);
    UINT changed = RealizePalette(hdc);
    SelectPalette(hdc, old, FALSE);
    ReleaseDC(hwnd, hdc);
    // A repaint is needed only if realizing the palette changed entries; GDI_ERROR is not a count.
    if (changed > 0 && changed != UINT(GDI_ERROR)) InvalidateRect(hwnd, nullptr, TRUE);
  }
  return LRESULT(s->textColor);
}

// Stores one private message; false for a message not ours.
bool Store(HWND hwnd, WatermarkPreviewState* s, UINT msg, LPARAM lp, LRESULT* result) {
  *result = 0;
  switch (msg) {
    case WMKM_SETPAGESIZE:
      s->pageWidth = Lo(lp), s->pageHeight = Hi(lp);
      return true;
    case WMKM_SETOFFSET:
      s->offsetX = Lo(lp), s->offsetY = Hi(lp);
      return true;
    case WMKM_SETLOGFONT:
      // The structure is copied, so the sender may keep it on its stack.
      if (lp) s->logFont = *reinterpret_cast<const LOGFONTW*>(lp);
      return true;
    case WMKM_SETANGLE:
      // Taken as unsigned, so senders add 360 to a negative angle first.
      s->angle = LOWORD(lp);
      return true;
    case WMKM_SETSIZE:
      s->textSize = LOWORD(lp);
      return true;
    case WMKM_SETCOLORINDEX:
      SetColor(s, ColorOfIndex(Lo(lp)));
      return true;
    case WMKM_SETCOLOR:
      SetColor(s, COLORREF(lp));
      return true;
    case WMKM_REALIZEPALETTE:
      *result = RealizeOwnPalette(hwnd, s);
      return true;
    case WMKM_SETTEXT:
      SetText(s, reinterpret_cast<LPCWSTR>(lp));
      return true;
    case WMKM_SETKIND:
      s->position = Lo(lp);
      return true;
    case WMKM_SETPAPEREXTENT:
      s->paperMarginX = Lo(lp), s->paperMarginY = Hi(lp);
      return true;
    case WMKM_SETMODELEXTENT:
      s->modelMarginX = Lo(lp), s->modelMarginY = Hi(lp);
      return true;
    case WMKM_SETSTYLE:
      s->frameStyle = Lo(lp);
      return true;
  }
  return false;
}

// Decides before the state is locked which messages reach Store. A new message has to be added in
// both places.
bool IsOwnMessage(UINT msg) {
  return (msg >= WMKM_SETPAGESIZE && msg <= WMKM_SETTEXT) ||
         (msg >= WMKM_SETKIND && msg <= WMKM_SETMODELEXTENT) || msg == WMKM_SETSTYLE;
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  auto* s = static_cast<WatermarkPreviewState*>(LockControlState(hwnd));
  // Without a state nothing is drawn, but BeginPaint and EndPaint still run; otherwise the window
  // would stay invalid and WM_PAINT would keep coming.
  if (s) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    PaintWatermarkPreview(hdc, s, &rc);
    UnlockControlState(hwnd);
  }
  EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT CALLBACK WatermarkProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      if (!CreateControlState(hwnd, sizeof(WatermarkPreviewState))) {
        SendMessageW(hwnd, WM_CLOSE, 0, 0);
        return 1;
      }
      return 0;
    case WM_DESTROY:
      if (auto* s = static_cast<WatermarkPreviewState*>(LockControlState(hwnd))) {
        // The palette's handle lives in the state block, so it has to be deleted before the block
        // is destroyed.
        if (s->hPalette) DeleteObject(s->hPalette);
        s->hPalette = nullptr;
        UnlockControlState(hwnd);
      }
      DestroyControlState(hwnd);
      return 0;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
  }
  if (!IsOwnMessage(msg)) return DefWindowProcW(hwnd, msg, wp, lp);
  auto* s = static_cast<WatermarkPreviewState*>(LockControlState(hwnd));
  if (!s) return 0;
  LRESULT result = 0;
  Store(hwnd, s, msg, lp, &result);
  UnlockControlState(hwnd);
  // wParam is the redraw flag. Senders can pass 0 for a run of values and 1 with the last, which
  // gives one repaint.
  if (wp) InvalidateRect(hwnd, nullptr, TRUE);
  return result;
}
