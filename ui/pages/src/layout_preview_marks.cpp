// Marks the preview pictures share: the sunken frame, the page pictures of
// the picture module, the order arrow and the whole-degree sine table.
#include "ui_pages/layout_preview.h"
#include "ui_pages/mem_bitmap.h"

namespace {

// Supplies integer trigonometry and the GDI marks that the preview's pictures are built from. The
// table holds the sine of 0 to 90 degrees times 10000; SineOfDegree folds other angles into it,
// and BookletRaiseAngle searches it the other way, from a value to an angle. The frame and the
// arrow select their own tools into the caller's device context and put the old ones back before
// returning.
const short kSine[91] = {0,    175,  349,  523,  698,  872,  1045, 1219, 1392, 1564, 1736, 1908, 2079,
                         2250, 2419, 2588, 2756, 2924, 3090, 3256, 3420, 3584, 3746, 3907, 4067, 4226,
                         4384, 4540, 4695, 4848, 5000, 5150, 5299, 5446, 5592, 5736, 5878, 6018, 6157,
                         6293, 6428, 6561, 6691, 6820, 6947, 7071, 7193, 7314, 7431, 7547, 7660, 7771,
                         7880, 7986, 8090, 8192, 8290, 8387, 8480, 8572, 8660, 8746, 8829, 8910, 8988,
                         9063, 9135, 9205, 9272, 9336, 9397, 9455, 9511, 9563, 9613, 9659, 9703, 9744,
                         9781, 9816, 9848, 9877, 9903, 9925, 9945, 9962, 9976, 9986, 9994, 9998, 10000};

constexpr int kHeadLength = 5;
constexpr int kDotRadius = 5;

}  // namespace

int SineOfDegree(int degrees) {
  // The second modulo brings negative angles into 0 to 359: -30 becomes 330, which returns
  // -kSine[30], or -5000.
  int d = ((degrees % 360) + 360) % 360;
  if (d <= 90) return kSine[d];
  if (d <= 180) return kSine[180 - d];
  if (d <= 270) return -kSine[d - 180];
  return -kSine[360 - d];
}

int BookletRaiseAngle(int along, int across) {
  if (across <= 0) return 90;
  // The result is on the table's scale of 10000. For along 10 and across 100 it is 510, and the
  // first entry to reach that is 523, so the angle is 3 degrees. A need above 10000 falls through
  // to 90. The 64-bit product matters once along passes 2982.
  long long need = (long long)along * 720000 / ((long long)across * 141);
  for (int d = 0; d <= 90; ++d)
    if (kSine[d] >= need) return d;
  return 90;
}

void DrawPreviewFrame(HDC hdc, const RECT* rc, const PreviewPens* pens) {
  // LineTo leaves out its end point. Each stroke starts on the pixel the one before it left out,
  // so the corners close without gaps.
  int r = rc->right - 1, b = rc->bottom - 1;
  HGDIOBJ old = SelectObject(hdc, pens->shadow);
  MoveToEx(hdc, rc->left, b, nullptr);
  LineTo(hdc, rc->left, rc->top);
  LineTo(hdc, r, rc->top);
  SelectObject(hdc, pens->highlight);
  LineTo(hdc, r, b);
  LineTo(hdc, rc->left, b);
  SelectObject(hdc, old);
}

BOOL DrawModulePicture(HDC hdc, HMODULE module, UINT id, int x, int y, int cx, int cy, DWORD rop) {
  if (!module || cx <= 0 || cy <= 0) return FALSE;
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(id), RT_BITMAP);
  if (!res) return FALSE;
  HGLOBAL data = LoadResource(module, res);
  // Resource memory belongs to the module, so there is nothing to unlock or free.
  const void* packed = data ? LockResource(data) : nullptr;
  ResourceDib dib;
  if (!packed || !ReadResourceDib(packed, SizeofResource(module, res), &dib)) return FALSE;
  int lines = StretchDIBits(hdc, x, y, cx, cy, 0, 0, dib.width, dib.height, dib.bits,
                            static_cast<const BITMAPINFO*>(packed), DIB_RGB_COLORS, rop);
  return lines > 0;
}

void DrawOrderArrow(HDC hdc, const POINT* path, int count, int dx, int dy) {
  if (count < 1) return;
  HPEN pen = CreatePen(PS_SOLID, 3, LPV_ARROW_COLOR);
  HBRUSH brush = CreateSolidBrush(LPV_ARROW_COLOR);
  // R2_MASKPEN combines the arrow with what lies below by AND: white takes the arrow's colour,
  // while black lines and digits stay visible through it.
  int oldRop = SetROP2(hdc, R2_MASKPEN);
  HGDIOBJ oldPen = SelectObject(hdc, pen);
  HGDIOBJ oldBrush = SelectObject(hdc, brush);
  if (count > 1) Polyline(hdc, path, count);
  // The dot and the head are filled shapes; the 3 pixel pen would make them bigger.
  SelectObject(hdc, GetStockObject(NULL_PEN));
  const POINT& s = path[0];
  Ellipse(hdc, s.x - kDotRadius, s.y - kDotRadius, s.x + kDotRadius + 1, s.y + kDotRadius + 1);
  // One of dx and dy is expected to be 1 or -1 and the other 0. For an end at (50, 40) with dx 1,
  // the tip is (55, 40) and the base runs from (50, 45) to (50, 35).
  const POINT& e = path[count - 1];
  // The tip lies 5 pixels ahead of the end, the base 5 pixels to each side.
  POINT head[3] = {{e.x + dx * kHeadLength, e.y + dy * kHeadLength},
                   {e.x + dy * kHeadLength, e.y + dx * kHeadLength},
                   {e.x - dy * kHeadLength, e.y - dx * kHeadLength}};
  Polygon(hdc, head, 3);
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldBrush);
  SetROP2(hdc, oldRop);
  DeleteObject(pen);
  DeleteObject(brush);
}
