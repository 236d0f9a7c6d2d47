// System colours of the default Windows scheme, their brushes, and the
// focus rectangle.
#include "../gdi/ui/ui_canvas.h"
#include "user_internal.h"

namespace {

// Serves system colours from a fixed table, keeps one brush for each entry, and draws the focus
// rectangle. A colour's index is its position here, so entries must not be reordered.
// DrawFocusRect ignores the table and inverts pixels of a memory DC.
constexpr COLORREF kColors[] = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
    RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
    RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(0, 120, 215),
    RGB(240, 240, 240)};
constexpr int kCount = int(sizeof(kColors) / sizeof(kColors[0]));

}  // namespace

PLATAPI DWORD WINAPI GetSysColor(int i) {
  return i >= 0 && i < kCount ? kColors[i] : 0;
}

PLATAPI HBRUSH WINAPI GetSysColorBrush(int i) {
  if (i < 0 || i >= kCount) return nullptr;
  // Made once and kept: system brushes are never deleted.
  static HBRUSH brushes[kCount] = {};
  static std::once_flag once;
  std::call_once(once, [] {
    for (int k = 0; k < kCount; ++k) {
      brushes[k] = CreateSolidBrush(kColors[k]);
      // Marks the brush as stock, since all callers share it.
      if (auto* o = plat::gdi::client::ObjectOf(brushes[k])) o->stock = true;
    }
  });
  return brushes[i];
}

PLATAPI BOOL WINAPI DrawFocusRect(HDC hdc, const RECT* rc) {
  using namespace plat::gdi::ui;
  Dc* dc = MemoryDc(hdc);
  if (!dc || !rc) return FALSE;
  Canvas c(dc);
  // Every other pixel of the frame inverted, so a second call takes it away.
  auto flip = [&](LONG x, LONG y) {
    // Clipped per pixel, so a rectangle may reach outside the canvas. Inverting within 24 bits
    // turns white into 0 and back.
    if (((x + y) & 1) == 0 && c.Inside(x, y)) c.Put(x, y, ~c.Get(x, y) & 0xFFFFFF);
  };
  if (rc->right <= rc->left || rc->bottom <= rc->top) return TRUE;
  for (LONG x = rc->left; x < rc->right; ++x) {
    flip(x, rc->top);
    // In a rectangle one pixel high, top and bottom coincide; flipping twice would erase the line.
    if (rc->bottom - 1 > rc->top) flip(x, rc->bottom - 1);
  }
  // Skips the corner rows, which are already flipped.
  for (LONG y = rc->top + 1; y < rc->bottom - 1; ++y) {
    flip(rc->left, y);
    if (rc->right - 1 > rc->left) flip(rc->right - 1, y);
  }
  return TRUE;
}
