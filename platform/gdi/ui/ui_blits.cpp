// Blits on memory DCs with any ROP3 (pattern from the DC's brush), stretches
// by nearest pixel, DIBs set onto the DC, and the bitmaps UI code makes:
// compatible bitmaps and DIB sections.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ui_draw.h"

namespace plat::gdi::ui {

void NoteDibSection(HGDIOBJ h, const BITMAPINFOHEADER& header);

namespace {

bool NeedsSource(BYTE r3) {
  return ((r3 >> 2) & 0x33) != (r3 & 0x33);
}
bool NeedsPattern(BYTE r3) {
  return ((r3 >> 4) & 0x0F) != (r3 & 0x0F);
}

// A source pixel in the destination's colours: a monochrome source takes
// the destination DC's text colour for 0 and its background colour for 1.
COLORREF SourcePixel(const Canvas& src, const Dc* dst, LONG x, LONG y) {
  COLORREF s = src.Get(x, y);
  if (src.dib()->format == BMF_1BPP && !src.dib()->hasColors)
    return s ? Resolve(dst, dst->bkColor) : Resolve(dst, dst->textColor);
  return s;
}

// One destination pixel of a ROP3 blit.
void BlitPixel(Canvas& d, LONG x, LONG y, BYTE rop, const BrushAttrs& brush, bool hasSrc, COLORREF src) {
  if (!d.Inside(x, y)) return;
  COLORREF pat = 0;
  if (NeedsPattern(rop) && !d.BrushColor(brush, x, y, &pat)) {
    if (brush.Null()) return;  // a null brush paints nothing
    pat = Resolve(d.dc(), d.dc()->bkColor);
  }
  // Onto a monochrome bitmap a colour source counts as white where it has
  // the source DC's background colour (handled by Put's nearest match).
  COLORREF dst = d.Get(x, y);
  d.Put(x, y, Rop3(rop, pat, hasSrc ? src : 0, dst));
}

bool Stretch(Dc* dc, int xd, int yd, int wd, int hd, const Canvas* src, const Dc* srcDc, int xs, int ys,
             int ws, int hs, DWORD rop) {
  BYTE r3 = BYTE(rop >> 16);
  Canvas d(dc);
  if (!d.Valid() || wd == 0 || hd == 0) return true;
  if (NeedsSource(r3) && (!src || !src->Valid() || ws == 0 || hs == 0)) return false;
  BrushAttrs brush = CurrentBrush(dc);
  // Negative extents mirror; each destination pixel samples the source at
  // its centre.
  LONG ax = wd < 0 ? -1 : 1, ay = hd < 0 ? -1 : 1;
  LONG n = std::abs(wd), m = std::abs(hd);
  for (LONG j = 0; j < m; ++j) {
    LONG y = yd + (ay < 0 ? -1 - j : j);
    LONG sy = src ? ys + LONG(std::floor((j + 0.5) * hs / double(m))) : 0;
    if (hs < 0 && src) sy = ys + hs + LONG(std::floor((m - j - 0.5) * -hs / double(m)));
    for (LONG i = 0; i < n; ++i) {
      LONG x = xd + (ax < 0 ? -1 - i : i);
      COLORREF s = 0;
      bool has = NeedsSource(r3);
      if (has) {
        LONG sx = xs + LONG(std::floor((i + 0.5) * ws / double(n)));
        if (ws < 0) sx = xs + ws + LONG(std::floor((n - i - 0.5) * -ws / double(n)));
        if (!src->Inside(sx, sy)) continue;  // outside the source nothing is copied
        s = SourcePixel(*src, dc, sx, sy);
      }
      BlitPixel(d, x, y, r3, brush, has, s);
    }
  }
  (void)srcDc;
  return true;
}

// A DIB's pixels as a Dib (top-down, 24 bits).
std::shared_ptr<Dib> FromDib(const BITMAPINFO* bmi, const void* bits, UINT startScan, UINT lines) {
  return client::DibFromBitmapInfo(bmi, bits, startScan, lines);
}

HBITMAP Register(std::shared_ptr<Dib> dib) {
  // A bitmap object around a Dib made here: CreateBitmap makes the record.
  HBITMAP h = CreateBitmap(1, 1, 1, 1, nullptr);
  if (auto* o = client::ObjectOf(h)) o->bitmap = std::move(dib);
  return h;
}

}  // namespace

BOOL PatBlt(Dc* dc, int x, int y, int w, int h, DWORD rop) {
  if (NeedsSource(BYTE(rop >> 16))) return FALSE;
  return Stretch(dc, x, y, w, h, nullptr, nullptr, 0, 0, 0, 0, rop) ? TRUE : FALSE;
}

BOOL BitBlt(Dc* dc, int x, int y, int cx, int cy, HDC hsrc, int x1, int y1, DWORD rop) {
  if (!NeedsSource(BYTE(rop >> 16))) return Stretch(dc, x, y, cx, cy, nullptr, nullptr, 0, 0, 0, 0, rop);
  Dc* s = MemoryDc(hsrc);
  if (!s) return FALSE;
  Canvas src(s);
  return Stretch(dc, x, y, cx, cy, &src, s, x1, y1, cx, cy, rop) ? TRUE : FALSE;
}

int StretchDIBits(Dc* dc, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const void* bits,
                  const BITMAPINFO* bmi, UINT usage, DWORD rop) {
  if (usage != DIB_RGB_COLORS || !bmi) return 0;
  auto dib = FromDib(bmi, bits, 0, 0);
  if (!dib) return 0;
  // Source rows count from the bottom of a bottom-up DIB.
  int top = bmi->bmiHeader.biHeight > 0 ? dib->cy - (ys + hs) : ys;
  Dc tmp;
  tmp.memoryDc = true;
  tmp.selectedBitmap = dib;
  Canvas src(&tmp);
  return Stretch(dc, xd, yd, wd, hd, &src, &tmp, xs, top, ws, hs, rop) ? std::abs(hs) : 0;
}

int SetDIBitsToDevice(Dc* dc, int xd, int yd, DWORD w, DWORD h, int xs, int ys, UINT startScan, UINT lines,
                      const void* bits, const BITMAPINFO* bmi, UINT usage) {
  if (usage != DIB_RGB_COLORS || !bmi) return 0;
  auto dib = FromDib(bmi, bits, startScan, lines);
  if (!dib) return 0;
  int top = bmi->bmiHeader.biHeight > 0 ? dib->cy - (ys + int(h)) : ys;
  Dc tmp;
  tmp.memoryDc = true;
  tmp.selectedBitmap = dib;
  Canvas src(&tmp);
  Stretch(dc, xd, yd, int(w), int(h), &src, &tmp, xs, top, int(w), int(h), SRCCOPY);
  return int(lines);
}

}  // namespace plat::gdi::ui

using namespace plat::gdi::ui;
namespace client = plat::gdi::client;

PLATAPI BOOL WINAPI StretchBlt(HDC hdcDest, int xd, int yd, int wd, int hd, HDC hdcSrc, int xs, int ys,
                               int ws, int hs, DWORD rop) {
  Dc* dc = MemoryDc(hdcDest);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Dc* s = MemoryDc(hdcSrc);
  if (!s) return PatBlt(dc, xd, yd, wd, hd, rop);
  Canvas src(s);
  return Stretch(dc, xd, yd, wd, hd, &src, s, xs, ys, ws, hs, rop) ? TRUE : FALSE;
}

PLATAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  Dc* dc = MemoryDc(hdc);
  if (!dc || cx <= 0 || cy <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Compatible with the DC's bitmap: a memory DC that still holds its 1x1
  // monochrome bitmap gives a monochrome one, as on Windows.
  ULONG format = dc->selectedBitmap ? dc->selectedBitmap->format : BMF_1BPP;
  if (format == BMF_1BPP) return CreateBitmap(cx, cy, 1, 1, nullptr);
  auto dib = std::make_shared<Dib>();
  dib->cx = cx, dib->cy = cy, dib->format = format;
  dib->stride = ((cx * (format == BMF_32BPP ? 32 : 24) + 31) / 32) * 4;
  if (size_t(dib->stride) * size_t(cy) > (size_t(1) << 30)) return nullptr;
  dib->bits.assign(size_t(dib->stride) * size_t(cy), 0);
  return Register(std::move(dib));
}

PLATAPI HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO* bmi, UINT usage, void** ppvBits,
                                        HANDLE hSection, DWORD) {
  if (ppvBits) *ppvBits = nullptr;
  if (!bmi || usage != DIB_RGB_COLORS || hSection || bmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  LONG cx = h.biWidth, cy = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  ULONG format = h.biBitCount == 1    ? BMF_1BPP
                 : h.biBitCount == 24 ? BMF_24BPP
                 : h.biBitCount == 32 ? BMF_32BPP
                                      : 0;
  if (!format || h.biPlanes != 1 || (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) ||
      cx <= 0 || cy <= 0 || cx > 65536 || cy > 65536) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto dib = std::make_shared<Dib>();
  dib->cx = cx, dib->cy = cy, dib->format = format;
  dib->bottomUp = h.biHeight > 0;
  dib->stride = ((cx * h.biBitCount + 31) / 32) * 4;
  if (size_t(dib->stride) * size_t(cy) > (size_t(1) << 30)) return nullptr;
  dib->bits.assign(size_t(dib->stride) * size_t(cy), 0);
  if (format == BMF_1BPP) {
    // The colour table gives the two colours.
    dib->hasColors = true;
    auto* pal = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(bmi) + h.biSize);
    for (int i = 0; i < 2; ++i) {
      const RGBQUAD& q = pal[i];
      dib->colors[i] = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
  }
  if (ppvBits) *ppvBits = dib->bits.data();
  HBITMAP out = Register(std::move(dib));
  if (out) NoteDibSection(out, h);
  return out;
}
